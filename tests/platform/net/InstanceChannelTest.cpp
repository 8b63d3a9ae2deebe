// One running program per folder: the first claim owns the name, a later one hands its message
// over; a holder that is closing makes the next start wait for the name instead of losing it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/InstanceChannel.h"

namespace {

using net::TInstanceChannel;
using TClaim = TInstanceChannel::TClaim;

// A name of this test's own.
std::string TestName(const char* what) {
  // Names stay apart between runs through the process id and within a run through the counter, so
  // no test meets a name left by another; in process 4242 the first TestName("owner") gives
  // "QelmTest-owner-4242-0", the next "QelmTest-owner-4242-1".
  static std::atomic<int> n{0};
  return std::string("QelmTest-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

// Records what the owner's listener hears; the lock is there because the callback given to Listen
// can run on a thread other than the test's.
struct TInbox {
  std::mutex lock;
  std::vector<std::string> messages;
  // What Hear answers the channel for each message: true takes it, false makes the sender give up
  // after its wait.
  bool take = true;
  bool Hear(const std::string& m) {
    std::lock_guard<std::mutex> g(lock);
    messages.push_back(m);
    return take;
  }
  // Hands back a copy made under the lock, so a comparison never races a listener that is still
  // adding.
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> g(lock);
    return messages;
  }
};

TEST(InstanceChannel, TheFirstOwnsTheNameAndLaterStartsHandTheirAddressesOver) {
  const std::string name = TestName("owner");
  std::unique_ptr<TInstanceChannel> owner, none;
  // Only the first Claim of a name returns Owner and fills the pointer; each later Claim in the
  // loop hands its message over and leaves its pointer null.
  ASSERT_EQ(TInstanceChannel::Claim(name, "first", 1000, owner), TClaim::Owner);
  TInbox inbox;
  owner->Listen([&](const std::string& m) { return inbox.Hear(m); });
  // The empty string and a message of exactly kMaxMessage bytes are both ends of what is taken;
  // one byte more is refused in the next test.
  const std::string big(TInstanceChannel::kMaxMessage, 'x');
  for (const std::string& message : {std::string("http://a.test/page?q=1"), std::string(), big}) {
    EXPECT_EQ(TInstanceChannel::Claim(name, message, 1000, none), TClaim::HandedOver);
    EXPECT_EQ(none, nullptr);
  }
  // The messages are heard in the order they were handed over.
  EXPECT_EQ(inbox.Messages(), (std::vector<std::string>{"http://a.test/page?q=1", "", big}));
  // Another folder's name is another program's.
  std::unique_ptr<TInstanceChannel> other;
  // A name of its own makes this claimer an owner too, and the first owner still has only its
  // three messages.
  EXPECT_EQ(TInstanceChannel::Claim(TestName("other"), "x", 1000, other), TClaim::Owner);
  EXPECT_EQ(inbox.Messages().size(), 3u);
}

TEST(InstanceChannel, AMessageOverTheLimitIsNotTaken) {
  const std::string name = TestName("limit");
  std::unique_ptr<TInstanceChannel> owner, none;
  ASSERT_EQ(TInstanceChannel::Claim(name, "", 1000, owner), TClaim::Owner);
  TInbox inbox;
  owner->Listen([&](const std::string& m) { return inbox.Hear(m); });
  // One byte over the limit: Unavailable within the 300 ms wait, and the listener hears nothing.
  EXPECT_EQ(TInstanceChannel::Claim(name, std::string(TInstanceChannel::kMaxMessage + 1, 'x'), 300, none),
            TClaim::Unavailable);
  EXPECT_TRUE(inbox.Messages().empty());
}

TEST(InstanceChannel, AStartWhileTheOwnerClosesWaitsAndOwnsTheNameOnceItIsFree) {
  const std::string name = TestName("closing");
  std::unique_ptr<TInstanceChannel> owner;
  ASSERT_EQ(TInstanceChannel::Claim(name, "", 1000, owner), TClaim::Owner);
  TInbox inbox;
  owner->Listen([&](const std::string& m) { return inbox.Hear(m); });
  // Refused before the second start claims, so its message can never reach this owner.
  owner->Refuse();
  std::promise<void> asked;
  auto second = std::async(std::launch::async, [&] {
    std::unique_ptr<TInstanceChannel> mine;
    // Set just before Claim is called, so the 300 ms sleep below runs while the claim is under
    // way.
    asked.set_value();
    // The 20000 ms wait outlasts the 300 ms sleep and the owner's teardown, so the claim waits for
    // the name rather than giving up.
    const TClaim c = TInstanceChannel::Claim(name, "http://late.test/", 20000, mine);
    return c == TClaim::Owner && mine != nullptr;
  });
  asked.get_future().wait();
  // It is refused (never handed over to a window that is going) until the owner has gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Destroying the owner frees the name, and the waiting claim is expected to own it.
  owner.reset();
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(inbox.Messages().empty());  // refused before any window could hear of it
}

TEST(InstanceChannel, AHolderThatNeverTakesGivesUpAfterTheWait) {
  const std::string name = TestName("never");
  std::unique_ptr<TInstanceChannel> owner, none;
  ASSERT_EQ(TInstanceChannel::Claim(name, "", 1000, owner), TClaim::Owner);
  TInbox inbox;
  // Hear still records the message but answers false, so the claim ends Unavailable after its 300
  // ms.
  inbox.take = false;
  owner->Listen([&](const std::string& m) { return inbox.Hear(m); });
  EXPECT_EQ(TInstanceChannel::Claim(name, "u", 300, none), TClaim::Unavailable);
  EXPECT_EQ(none, nullptr);
}

TEST(InstanceChannel, TheNameIsTheUsersAndTheFolders) {
  // A trailing slash and a ".." that leads back give the same name; another folder gives another,
  // and the user id sits between dashes.
  const std::string a = TInstanceChannel::NameFor("Qelm", "/tmp");
  EXPECT_EQ(a, TInstanceChannel::NameFor("Qelm", "/tmp/"));
  EXPECT_EQ(a, TInstanceChannel::NameFor("Qelm", "/tmp/../tmp"));
  EXPECT_NE(a, TInstanceChannel::NameFor("Qelm", "/"));
  EXPECT_NE(a.find("-" + std::to_string(getuid()) + "-"), std::string::npos);
}

}  // namespace
