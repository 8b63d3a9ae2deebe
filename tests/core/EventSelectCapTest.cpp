// The event-select side's cap on connections, checked twice: before connecting, and again when
// the new connection joins the wait set, for the ones that connected meanwhile. The second check
// is driven on its own by a connection started from inside the making of another.
#include "core/uIOEvent.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/TransportTestUtil.h"
#include "core/uCompeletionport.h"

using transport_test::WaitUntil;

TEST(EventSelectCapTest, AConnectionMadeMeanwhileTakesTheLastPlaceAndTheLaterOneIsRefused) {
  TSocketServer peer{4};
  ASSERT_TRUE(peer.StartServer("127.0.0.1", 0));
  const int port = peer.GetListenPort();
  TEventSocketServer client;
  std::vector<TEventSocketClient*> inner;
  bool reenter = false;
  client.OnCreateClientSocket = [&](int32_t) -> std::unique_ptr<TEventSocketClient> {
    if (reenter) {
      // The first check has passed for the outer one; this one takes the last place first.
      reenter = false;
      inner.push_back(client.StartClient("127.0.0.1", port, 5));
    }
    return std::make_unique<TEventSocketClient>();
  };
  for (int i = 0; i < TEventSocketServer::MAX_CLIENTS - 1; ++i)
    ASSERT_NE(client.StartClient("127.0.0.1", port, 5), nullptr) << "connection " << i;
  reenter = true;
  TEventSocketClient* outer = client.StartClient("127.0.0.1", port, 5);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_NE(inner[0], nullptr);
  EXPECT_EQ(outer, nullptr) << "a 63rd connection was let into the wait set";
  EXPECT_EQ(client.GetClientCount(), TEventSocketServer::MAX_CLIENTS);
  client.Destroy();
}

// The first check alone: with every place taken, a further connection is refused before any
// connection object is made for it (so before it ever reached the network).
TEST(EventSelectCapTest, WithEveryPlaceTakenNoConnectionIsStartedAtAll) {
  TSocketServer peer{4};
  ASSERT_TRUE(peer.StartServer("127.0.0.1", 0));
  const int port = peer.GetListenPort();
  TEventSocketServer client;
  int made = 0;
  client.OnCreateClientSocket = [&](int32_t) -> std::unique_ptr<TEventSocketClient> {
    ++made;
    return std::make_unique<TEventSocketClient>();
  };
  for (int i = 0; i < TEventSocketServer::MAX_CLIENTS; ++i)
    ASSERT_NE(client.StartClient("127.0.0.1", port, 5), nullptr) << "connection " << i;
  EXPECT_EQ(client.StartClient("127.0.0.1", port, 5), nullptr);
  EXPECT_EQ(made, TEventSocketServer::MAX_CLIENTS) << "a connection was started past the cap";
  client.Destroy();
}
