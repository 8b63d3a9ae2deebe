// Latency through both ends of the link on loopback: from the window thread's AddQueue
// (through the shell's command builder) to the page host's posted window message, with real
// sockets, the shell's pump and the page host's link thread in between; and the other way, a
// new-window request from the page host's builder to the shell's $2BD8. Reported with the
// median and the 99th percentile of the rounds.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "pagehost/uMainThread.h"
#include "pagehost/uSkiffIPC.h"
#include "shell/uMainThread.h"
#include "shell/uSkiffIPC.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shell-side window that ignores everything except two events: the page host's login, which sets
// loggedIn, and a new-URL block, whose arrival time it records for BM_EventLatency_NewURL.
class BenchWindow : public IShellWindow {
 public:
  void PostMessage(uint32_t Msg, uintptr_t, intptr_t) override {
    if (Msg == WM_IPC_LOGIN) {
      std::lock_guard<std::mutex> lock(m);
      loggedIn = true;
      cv.notify_all();
    }
  }
  void PostURLBlock(uint32_t, std::unique_ptr<TURLBlock>, intptr_t) override {}
  void PostADBlock(uint32_t, std::unique_ptr<TADBlock>) override {}
  void PostFrmBatch(uint32_t, std::unique_ptr<TFrmBatch>) override {}
  intptr_t SendURLBlock(uint32_t, std::unique_ptr<TURLBlock>) override {
    std::lock_guard<std::mutex> lock(m);
    newURLAt = Clock::now();
    newURL = true;
    cv.notify_all();
    return 0;
  }
  rtl::TCriticalSection& TabListCS() override { return cs; }
  TTabLinkState* FindTab(int32_t) override { return nullptr; }
  TIPCRect GetBrPostion() override { return {0, 0, 1024, 640}; }
  void SetIsKillAD(bool) override {}
  TShellLoginConfig GetLoginConfig() override { return {}; }

  std::mutex m;
  std::condition_variable cv;
  bool loggedIn = false;
  bool newURL = false;
  Clock::time_point newURLAt;
  rtl::TCriticalSection cs;
};

// Page-host form that records, under its mutex, when the one message id held in want arrives,
// whichever Post method delivered it.
class BenchForm : public pagehost::IHostForm {
 public:
  void PostMessage(uint32_t Msg, uintptr_t, intptr_t) override { Arrived(Msg); }
  void PostOpenURLBlock(uint32_t Msg, std::unique_ptr<pagehost::TOpenURLBlock>) override {
    Arrived(Msg);
  }
  void PostStartBlock(uint32_t Msg, std::unique_ptr<pagehost::TStartBlock>) override {
    Arrived(Msg);
  }
  void PostShowHideBlock(uint32_t Msg, std::unique_ptr<pagehost::TShowHideBlock>) override {
    Arrived(Msg);
  }
  pagehost::TPageArea& PageArea() override { return area; }

  void Arrived(uint32_t Msg) {
    if (Msg != want) return;
    std::lock_guard<std::mutex> lock(m);
    arrived = Clock::now();
    got = true;
    cv.notify_all();
  }

  // Starts as the login message so Link's constructor can wait for the host to log in. It is
  // atomic because the benchmark thread changes it while other threads may be calling Arrived.
  std::atomic<uint32_t> want{pagehost::HostMessage(IPC_Login)};
  std::mutex m;
  std::condition_variable cv;
  bool got = false;
  Clock::time_point arrived;
  pagehost::TPageArea area;
};

// Brings up both ends in order. The shell pump starts listening and its port is polled until
// non-zero; then the page host connects with the same session, and the constructor waits up to 10
// s for the login message.
struct Link {
  Link() {
    pump = std::make_unique<TMainThread>(win, 0);
    const std::string session = TMainThread::NewSession();
    pump->SetSession(session);
    pump->IPCControl->Self_StartNet();
    while (pump->GetMainPort() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host = std::make_unique<pagehost::TMainThread>(form);
    host->StartIPC(session, pump->GetMainPort());
    std::unique_lock<std::mutex> lock(form.m);
    form.cv.wait_for(lock, std::chrono::seconds(10), [&] { return form.got; });
  }
  // The page host is torn down before the shell pump. win and form are declared before both, so
  // they outlive them.
  ~Link() {
    host.reset();
    pump.reset();
  }
  BenchWindow win;
  BenchForm form;
  std::unique_ptr<TMainThread> pump;
  std::unique_ptr<pagehost::TMainThread> host;
};

// Local programs that keep trying the shell's port: each connects, sends a Login of 36 KB made
// of one section name repeated, and connects again once it is closed.
class Intruders {
 public:
  // Each thread reconnects in a loop. SOCK_CLOEXEC keeps the socket out of child processes, and
  // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
  Intruders(int port, int count) {
    std::string payload;
    while (payload.size() < 36000) payload += "[Login]\r\n";
    const std::string frame = EncodeIPCFrame(MakeOutPacketed(IPC_Login, 0, SIGN_IPC), payload);
    for (int i = 0; i < count; ++i)
      threads.emplace_back([this, port, frame] {
        while (!stop) {
          const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_port = htons(static_cast<uint16_t>(port));
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          // The socket is closed whether or not connect succeeded, and the next attempt starts at
          // once.
          if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            pollfd p{fd, POLLIN, 0};
            char buf[256];
            // Until the shell closes it, or at most a second.
            while (!stop && ::poll(&p, 1, 1000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0) {
            }
          }
          ::close(fd);
        }
      });
  }
  // Once stop is set, each thread ends within one poll timeout of a second and is then joined.
  ~Intruders() {
    stop = true;
    for (auto& t : threads) t.join();
  }

 private:
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
};

template <typename Send>
void RunLatency(benchmark::State& state, uint32_t wantMsg, Send send, int intruders = 0) {
  Link link;
  // Declared after link, so the intruders stop before the link is torn down.
  Intruders others(link.pump->GetMainPort(), intruders);
  if (!link.host->LoggedIn()) {
    state.SkipWithError("the page host did not log in");
    return;
  }
  link.form.want = wantMsg;
  std::vector<double> us;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(link.form.m);
      // got is cleared under the lock before start is read, so each round waits for its own
      // arrival.
      link.form.got = false;
    }
    const Clock::time_point start = Clock::now();
    send(*link.pump->IPCControl);
    std::unique_lock<std::mutex> lock(link.form.m);
    if (!link.form.cv.wait_for(lock, std::chrono::seconds(5), [&] { return link.form.got; })) {
      state.SkipWithError("command lost");
      break;
    }
    // The interval ends at the receiver's own timestamp, so the time this thread takes to wake up
    // is not counted.
    us.push_back(std::chrono::duration<double, std::micro>(link.form.arrived - start).count());
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  // p50 is the middle of the sorted rounds. p99 takes index size * 99 / 100, capped at the last
  // element: 1000 rounds give index 990, while 50 rounds give 49, which is the maximum.
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["max_us"] = us.back();
}

void BM_CommandLatency_Back(benchmark::State& state) {
  RunLatency(state, pagehost::HostMessage(IPC_Back), [](TIPCControl& c) { c.IPC_Back(7); });
}
BENCHMARK(BM_CommandLatency_Back)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CommandLatency_OpenURL(benchmark::State& state) {
  const std::string url = "http://news.example.com/2026/12/16/" + std::string(200, 'p');
  RunLatency(state, pagehost::HostMessage(IPC_OpenURL),
             [&](TIPCControl& c) { c.IPC_OpenURL(3, url, 0x3A00001); });
}
BENCHMARK(BM_CommandLatency_OpenURL)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CommandLatency_Move(benchmark::State& state) {
  RunLatency(state, pagehost::HostMessage(IPC_Move),
             [](TIPCControl& c) { c.IPC_Move(3, 0, 60, 1024, 640); });
}
BENCHMARK(BM_CommandLatency_Move)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same command while 20 local programs keep sending oversized Logins. Goal: p99 at most 10 ms.
void BM_CommandLatency_Back_TwentyIntruders(benchmark::State& state) {
  RunLatency(state, pagehost::HostMessage(IPC_Back), [](TIPCControl& c) { c.IPC_Back(7); }, 20);
}
BENCHMARK(BM_CommandLatency_Back_TwentyIntruders)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The one event that reaches the main window at once rather than in a batch.
void BM_EventLatency_NewURL(benchmark::State& state) {
  Link link;
  if (!link.host->LoggedIn()) {
    state.SkipWithError("the page host did not log in");
    return;
  }
  std::vector<double> us;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(link.win.m);
      link.win.newURL = false;
    }
    const Clock::time_point start = Clock::now();
    // This is the reverse direction: the page host's builder sends, and the end time is the stamp
    // taken in the shell window's SendURLBlock.
    link.host->m_IPCControl->IPC_NewURL("http://new.example.com/window");
    std::unique_lock<std::mutex> lock(link.win.m);
    if (!link.win.cv.wait_for(lock, std::chrono::seconds(5), [&] { return link.win.newURL; })) {
      state.SkipWithError("event lost");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(link.win.newURLAt - start).count());
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_EventLatency_NewURL)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
