// Loopback figures of the completion-port transport beside plain blocking sockets on the
// same machine: throughput of one connection (client to server), the round trip of a 20-byte
// message, and accepts per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/uCompeletionport.h"
#include "platform/net/Winsock.h"

namespace {

// Spins, yielding the thread, until the count that other threads raise with release-ordered
// fetch_add reaches target. The acquire load pairs with those stores. There is no timeout, so the
// caller waits for as long as the count stays short.
void WaitFor(const std::atomic<int64_t>& value, int64_t target) {
  while (value.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

// A blocking loopback pair: client and accepted server end.
struct TPlainPair {
  // The client connects before AcceptBlocking is called, so the accept finds the connection
  // already pending and returns at once.
  TPlainPair() {
    int error = 0;
    // Port 0 lets the system pick a free port, which GetLocalPort then reads back for the client.
    listen = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
    net::ListenSocket(listen);
    net::SetNonBlocking(listen, false);
    client = net::CreateConnectSocket("127.0.0.1", net::GetLocalPort(listen), 5, &error);
    net::SetNonBlocking(client, false);
    server = net::AcceptBlocking(listen, &error);
  }
  ~TPlainPair() {
    net::CloseSocket(client);
    net::CloseSocket(server);
    net::CloseSocket(listen);
  }
  net::TSocket listen, client, server;
};

// A server-mode TSocketServer and a client-mode one connected to it. The server counts what
// it receives, or echoes it back when asked; the client counts what comes back.
struct TTransportPair {
  // With echo set, each server-side client sends every chunk it receives back to its sender. The
  // counters are atomics because the benchmark thread reads them through WaitFor.
  explicit TTransportPair(bool echo) {
    server.OnCreateClientSocket = [this, echo]() -> std::unique_ptr<TSocketClient> {
      auto c = std::make_unique<TSocketClient>();
      TSocketClient* self = c.get();
      // self is a raw pointer to the client that owns this callback, so it is valid whenever the
      // callback runs on that client.
      c->OnRecive = [this, self, echo](const char* p, int32_t n) {
        // The echo is queued before serverGot is raised, so a waiter that sees the new count knows
        // the reply is already on its way.
        if (echo) server.SendData(p, n, self->GetSocketHandle());
        serverGot.fetch_add(n, std::memory_order_release);
        return true;
      };
      return c;
    };
    client.OnCreateClientSocket = [this]() -> std::unique_ptr<TSocketClient> {
      auto c = std::make_unique<TSocketClient>();
      c->OnRecive = [this](const char*, int32_t n) {
        clientGot.fetch_add(n, std::memory_order_release);
        return true;
      };
      return c;
    };
    server.StartServer("127.0.0.1", 0);
    TSocketClient* c = client.StartClient("127.0.0.1", server.GetListenPort(), 5);
    // handle is -1 when StartClient returns null.
    handle = c ? c->GetSocketHandle() : -1;
    while (server.GetClientCount() < 1) std::this_thread::yield();
  }
  std::atomic<int64_t> serverGot{0};
  std::atomic<int64_t> clientGot{0};
  // Members are destroyed in reverse order, so both TSocketServer objects go before the counters
  // their callbacks write to.
  TSocketServer server{0};
  TSocketServer client{0};
  int32_t handle = -1;
};

// Each iteration sends one block and waits for the running total. With a size of 65536, after
// three iterations expected is 196608, and serverGot must reach that value.
void BM_Throughput_TSocketServer(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  std::string block(static_cast<size_t>(size), 'x');
  TTransportPair pair(false);
  int64_t expected = 0;
  for (auto _ : state) {
    expected += size;
    // A short return ends the run with an error instead of waiting in WaitFor for bytes that were
    // never sent.
    if (pair.client.SendData(block.data(), size, pair.handle) != size) {
      state.SkipWithError("SendData refused");
      break;
    }
    WaitFor(pair.serverGot, expected);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_Throughput_PlainBlocking(benchmark::State& state) {
  const auto size = static_cast<int>(state.range(0));
  std::string block(static_cast<size_t>(size), 'x');
  TPlainPair pair;
  std::atomic<int64_t> got{0};
  // The reader drains the server end in 64 KiB reads and exits on a return of 0 or an error.
  std::thread reader([&] {
    std::string buf(65536, '\0');
    int error = 0;
    for (;;) {
      int n = net::RecvBlocking(pair.server, buf.data(), static_cast<int>(buf.size()), &error);
      if (n <= 0) return;
      got.fetch_add(n, std::memory_order_release);
    }
  });
  int64_t expected = 0;
  int error = 0;
  for (auto _ : state) {
    expected += size;
    net::SendAll(pair.client, block.data(), size, &error);
    WaitFor(got, expected);
  }
  // Shutting the client makes the reader's blocking receive return 0, so the thread can end and
  // join returns.
  net::ShutdownSocket(pair.client);
  reader.join();
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_RoundTrip20_TSocketServer(benchmark::State& state) {
  TTransportPair pair(true);
  // The 19 characters plus the terminator fill exactly 20 bytes.
  char msg[20] = "twenty bytes, ping!";
  int64_t expected = 0;
  for (auto _ : state) {
    // The total is cumulative, so an echo that arrives in several pieces still completes the wait.
    expected += 20;
    pair.client.SendData(msg, 20, pair.handle);
    WaitFor(pair.clientGot, expected);
  }
}

void BM_RoundTrip20_PlainBlocking(benchmark::State& state) {
  TPlainPair pair;
  std::thread echo([&] {
    char buf[64];
    int error = 0;
    for (;;) {
      int n = net::RecvBlocking(pair.server, buf, sizeof buf, &error);
      if (n <= 0) return;
      net::SendAll(pair.server, buf, n, &error);
    }
  });
  char msg[20] = "twenty bytes, ping!";
  char back[20];
  int error = 0;
  for (auto _ : state) {
    net::SendAll(pair.client, msg, 20, &error);
    // A stream receive may return fewer than 20 bytes, so the loop gathers the whole echo before
    // the next send.
    for (int got = 0; got < 20;) {
      int n = net::RecvBlocking(pair.client, back + got, 20 - got, &error);
      if (n <= 0) break;
      got += n;
    }
  }
  net::ShutdownSocket(pair.client);
  echo.join();
}

void BM_Accept_TSocketServer(benchmark::State& state) {
  std::atomic<int64_t> accepted{0};
  TSocketServer server(0);
  // accepted is declared before server, so it outlives the callback that captures it.
  server.OnConect = [&](const std::string&, int32_t) { accepted.fetch_add(1, std::memory_order_release); };
  server.StartServer("127.0.0.1", 0);
  int port = server.GetListenPort();
  int64_t expected = 0;
  int error = 0;
  for (auto _ : state) {
    net::TSocket s = net::CreateConnectSocket("127.0.0.1", port, 5, &error);
    // The pre-increment waits for this connection's accept before the socket is closed.
    WaitFor(accepted, ++expected);
    net::CloseSocket(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Accept_PlainBlocking(benchmark::State& state) {
  int error = 0;
  net::TSocket listen = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
  net::ListenSocket(listen);
  net::SetNonBlocking(listen, false);
  int port = net::GetLocalPort(listen);
  std::atomic<int64_t> accepted{0};
  std::atomic<bool> stop{false};
  std::thread acceptor([&] {
    int e = 0;
    // stop is read only between accepts, so a thread blocked in AcceptBlocking has to be woken.
    while (!stop) {
      net::TSocket s = net::AcceptBlocking(listen, &e);
      if (s == net::INVALID_SOCKET) return;
      net::CloseSocket(s);
      accepted.fetch_add(1, std::memory_order_release);
    }
  });
  int64_t expected = 0;
  for (auto _ : state) {
    net::TSocket s = net::CreateConnectSocket("127.0.0.1", port, 5, &error);
    WaitFor(accepted, ++expected);
    net::CloseSocket(s);
  }
  stop = true;
  // One more connection ends the blocked accept, and the loop then sees stop and returns.
  net::TSocket wake = net::CreateConnectSocket("127.0.0.1", port, 5, &error);
  acceptor.join();
  net::CloseSocket(wake);
  net::CloseSocket(listen);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The blocks are 65536 and 1048576 bytes. Real time is measured because the work runs on other
// threads.
BENCHMARK(BM_Throughput_TSocketServer)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_Throughput_PlainBlocking)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_RoundTrip20_TSocketServer)->UseRealTime();
BENCHMARK(BM_RoundTrip20_PlainBlocking)->UseRealTime();
// A fixed count: every connection leaves a port in TIME_WAIT.
BENCHMARK(BM_Accept_TSocketServer)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_Accept_PlainBlocking)->Iterations(3000)->UseRealTime();
