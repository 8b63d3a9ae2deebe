/*
 * Recording test doubles for both ends of the page-host link, plus raw loopback sockets that stand
 * in for either peer. The shell window and the host form each append every post to a list guarded
 * by a mutex, and tests read back copies of that list. The host form also records the page area at
 * the moment of posting and wakes `WaitForPosts`. `SendURLBlock` can be held at a gate that the
 * test opens and closes. `RawConnection` polls its socket, feeds the received bytes to the link's
 * frame reader and queues whole frames, and `RawListener` hands each accepted socket to a
 * `RawConnection`.
 */
#include "link_e2e/LinkFakes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>

namespace linktest {

// Checks `pred` every 5 ms. After the deadline it calls `pred` once more, so a condition that
// became true during the last sleep still counts as met.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string LongText(size_t n, char c) { return std::string(n, c); }

// ---- FakeShellWindow ------------------------------------------------------------------------

FakeShellWindow::FakeShellWindow() = default;

// Every post variant goes through here. The mutex lets the link's threads post while a test copies
// `m_Posts`.
void FakeShellWindow::Record(TShellPost post) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Posts.push_back(std::move(post));
}

void FakeShellWindow::PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) {
  TShellPost p;
  p.Msg = Msg;
  p.WParam = wParam;
  p.LParam = lParam;
  Record(std::move(p));
}

void FakeShellWindow::PostURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block,
                                   intptr_t lParam) {
  TShellPost p;
  p.Msg = Msg;
  p.LParam = lParam;
  // Copies the block's value into the record, because the `unique_ptr` frees the block when this
  // method returns.
  p.URLBlock = *block;
  Record(std::move(p));
}

void FakeShellWindow::PostADBlock(uint32_t Msg, std::unique_ptr<TADBlock> block) {
  TShellPost p;
  p.Msg = Msg;
  p.ADBlock = *block;
  Record(std::move(p));
}

void FakeShellWindow::PostFrmBatch(uint32_t Msg, std::unique_ptr<TFrmBatch> batch) {
  TShellPost p;
  p.Msg = Msg;
  p.Batch = *batch;
  Record(std::move(p));
}

intptr_t FakeShellWindow::SendURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block) {
  // Set before waiting, so a test polling `InSend` can see that the caller is held at the gate. It
  // is cleared only after the record is made.
  m_InSend = true;
  {
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate covers spurious wakeups, and with the gate open (the default) it returns at
    // once. The scope ends before `Record`, which takes `m_Lock` itself, and `std::mutex` is not
    // recursive.
    m_GateCv.wait(lock, [this] { return m_GateOpen; });
  }
  TShellPost p;
  p.Msg = Msg;
  p.Sent = true;
  p.URLBlock = *block;
  Record(std::move(p));
  m_InSend = false;
  // Every send reports 1 to the caller.
  return 1;
}

void FakeShellWindow::CloseSendGate() {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_GateOpen = false;
}

void FakeShellWindow::OpenSendGate() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_GateOpen = true;
  }
  // Notifies after the lock is released, so woken senders can take it at once.
  m_GateCv.notify_all();
}

// Unlike `AddTab` and `Tab`, this takes no lock of its own; `TabListCS` hands out the same
// `m_TabCS` those two lock. The returned pointer points into `m_Tabs`, and inserting other keys
// into the `std::map` does not move it.
TTabLinkState* FakeShellWindow::FindTab(int32_t TabID) {
  auto it = m_Tabs.find(TabID);
  return it == m_Tabs.end() ? nullptr : &it->second;
}

void FakeShellWindow::AddTab(int32_t TabID, const TTabLinkState& state) {
  rtl::TLockGuard lock(m_TabCS);
  m_Tabs[TabID] = state;
}

TTabLinkState FakeShellWindow::Tab(int32_t TabID) {
  rtl::TLockGuard lock(m_TabCS);
  // `at` throws `std::out_of_range` for a tab that was never added.
  return m_Tabs.at(TabID);
}

std::vector<TShellPost> FakeShellWindow::Posts() {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Returns a copy, so callers iterate without holding the lock while the link keeps posting.
  return m_Posts;
}

std::vector<TShellPost> FakeShellWindow::PostsOf(uint32_t Msg) {
  std::vector<TShellPost> out;
  // Filters a fresh snapshot, so each `CountOf` call copies the whole list.
  for (auto& p : Posts())
    if (p.Msg == Msg) out.push_back(p);
  return out;
}

size_t FakeShellWindow::CountOf(uint32_t Msg) { return PostsOf(Msg).size(); }

std::vector<TOutPacketed> FakeShellWindow::Notifications() {
  std::vector<TOutPacketed> out;
  for (auto& p : PostsOf(WM_IPC_FRM))
    for (auto& f : *p.Batch) out.push_back(f.pOutpacket);
  return out;
}

// ---- FakeHostForm ---------------------------------------------------------------------------

void FakeHostForm::Record(THostPost post) {
  // Reads the page area before taking the lock, so `AreaAtPost` shows what the form would see when
  // the post arrives. This is how the tests check that the area was stored before posting.
  post.AreaAtPost = m_Area.Read();
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Posts.push_back(std::move(post));
  }
  // Wakes `WaitForPosts` after every post, so it can re-check its count.
  m_Cv.notify_all();
}

void FakeHostForm::PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) {
  THostPost p;
  p.Msg = Msg;
  p.WParam = wParam;
  p.LParam = lParam;
  Record(std::move(p));
}

void FakeHostForm::PostOpenURLBlock(uint32_t Msg, std::unique_ptr<pagehost::TOpenURLBlock> b) {
  THostPost p;
  p.Msg = Msg;
  p.OpenURL = *b;
  Record(std::move(p));
}

void FakeHostForm::PostStartBlock(uint32_t Msg, std::unique_ptr<pagehost::TStartBlock> b) {
  THostPost p;
  p.Msg = Msg;
  p.Start = *b;
  Record(std::move(p));
}

void FakeHostForm::PostShowHideBlock(uint32_t Msg, std::unique_ptr<pagehost::TShowHideBlock> b) {
  THostPost p;
  p.Msg = Msg;
  p.ShowHide = *b;
  Record(std::move(p));
}

std::vector<THostPost> FakeHostForm::Posts() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Posts;
}

size_t FakeHostForm::Count() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Posts.size();
}

size_t FakeHostForm::CountOf(uint32_t Msg) {
  size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (auto& p : Posts()) n += p.Msg == Msg;
  return n;
}

std::vector<THostPost> FakeHostForm::WaitForPosts(size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Lock);
  // Returns when at least `n` posts are in or the time runs out. Either way it returns all posts
  // so far, which may be more or fewer than `n`, so callers check the size.
  m_Cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_Posts.size() >= n; });
  return m_Posts;
}

void FakeHostForm::Clear() {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Only the post list is cleared; the page area keeps its values.
  m_Posts.clear();
}

// ---- RawConnection --------------------------------------------------------------------------

namespace {

// Port 0 lets the system choose a port when binding, which is how `RawListener` uses it.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // The address and port must be in network byte order.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Small writes leave at once, so a test can cut a frame where it likes.
void NoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

RawConnection::~RawConnection() { Close(); }

void RawConnection::Close() {
  // Setting -1 makes a second `Close`, or the destructor after `Close`, do nothing.
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
}

std::unique_ptr<RawConnection> RawConnection::Connect(int port) {
  // `SOCK_CLOEXEC` closes the socket in any program this process execs.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Returns `nullptr` on failure; after a failed connect the descriptor is closed first.
  if (fd < 0) return nullptr;
  sockaddr_in a = Loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return nullptr;
  }
  NoDelay(fd);
  return std::make_unique<RawConnection>(fd);
}

bool RawConnection::SendBytes(const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    // `MSG_NOSIGNAL` makes a send to a closed peer fail with an error instead of raising `SIGPIPE`
    // in the test process.
    ssize_t n = ::send(m_Fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A short write advances `off` and loops. A zero or failed send returns false, and earlier
    // parts of `bytes` may already have gone out.
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// One poll and at most one `recv` of up to 64 KiB per call.
bool RawConnection::Pump(int timeoutMs) {
  if (m_Fd < 0 || m_Eof) return false;
  pollfd p{m_Fd, POLLIN, 0};
  int r = ::poll(&p, 1, timeoutMs);
  // A timeout returns true because the link may still be open. A poll error returns false without
  // marking end of stream.
  if (r <= 0) return r == 0;  // time-out: still open
  char buf[65536];
  ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return true;
    // `recv` returning 0 is an orderly close. Errors such as a reset are marked as end of stream
    // too.
    m_Eof = true;
    return false;
  }
  // The reader calls back once for each frame it completes from these bytes. Each payload view is
  // copied into the packet's own string.
  const bool ok = m_Reader.Feed(buf, static_cast<size_t>(n),
                                [&](const TOutPacketed& h, std::string_view payload) {
                                  m_Frames.push_back(TIPCPacket{h, std::string(payload)});
                                });
  // A framing error is treated like end of stream, so later reads and `WaitClosed` stop at once.
  if (!ok) m_Eof = true;
  return ok;
}

std::optional<TIPCPacket> RawConnection::ReadFrame(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Each pass gives `Pump` only the time left. For example, with 100 ms and a first poll that
  // waited 40 ms, the next `Pump` gets about 60 ms.
  while (m_Frames.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return std::nullopt;
    // A queued frame is still returned even if `Pump` reports end of stream.
    if (!Pump(static_cast<int>(left)) && m_Frames.empty()) return std::nullopt;
  }
  TIPCPacket p = std::move(m_Frames.front());
  // Frames are taken first in, first out.
  m_Frames.erase(m_Frames.begin());
  return p;
}

std::optional<TIPCPacket> RawConnection::ReadFrameOf(uint16_t msg, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return std::nullopt;
    auto f = ReadFrame(static_cast<int>(left));
    if (!f) return std::nullopt;
    // Frames with another `MainMsg` are dropped, not kept for a later `ReadFrame`.
    if (f->Header.MainMsg == msg) return f;
  }
}

bool RawConnection::WaitClosed(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // `Pump`'s result is ignored, so this loops until end of stream or the deadline. Frames parsed
  // meanwhile stay queued.
  while (!m_Eof) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    Pump(static_cast<int>(left));
  }
  return true;
}

// ---- RawListener ----------------------------------------------------------------------------

RawListener::RawListener() {
  // Binds to loopback port 0; `getsockname` then reads back the port the system assigned, which
  // `Port` reports.
  m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(m_Fd, 8);
  socklen_t len = sizeof a;
  ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len);
  m_Port = ntohs(a.sin_port);
}

RawListener::~RawListener() {
  if (m_Fd >= 0) ::close(m_Fd);
}

std::unique_ptr<RawConnection> RawListener::Accept(int timeoutMs) {
  pollfd p{m_Fd, POLLIN, 0};
  // Returns `nullptr` on timeout or poll error.
  if (::poll(&p, 1, timeoutMs) <= 0) return nullptr;
  int fd = ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  NoDelay(fd);
  return std::make_unique<RawConnection>(fd);
}

FakeProgramFolder::FakeProgramFolder(const std::string& tail) {
  // `mkdtemp` rewrites the X's in place, which is why the template is a writable array rather than
  // a string literal.
  char tmpl[] = "/tmp/qelm-link-XXXXXX";
  folder = ::mkdtemp(tmpl);
  const std::string script = folder + "/Skiff";
  // The script writes to a temporary name, then renames it with `mv` in the same folder, so
  // `started.txt` appears whole. `${SKIFF_FIRST_URL-(none)}` prints `(none)` only when the
  // variable is unset, and prints nothing when it is set to an empty value.
  std::ofstream(script) << "#!/bin/sh\n"
                           "{ echo \"session=$SKIFF_SESSION\"; echo \"argc=$#\"; "
                           "echo \"arg1=$1\"; echo \"cwd=$(pwd)\"; echo \"first=${SKIFF_FIRST_URL-(none)}\"; } "
                           "> started.txt.tmp\n"
                           "mv started.txt.tmp started.txt\n"
                        << tail;
  // `owner_all` grants read, write and execute to the owner alone, which is enough to run the
  // script.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

FakeProgramFolder::~FakeProgramFolder() { std::filesystem::remove_all(folder); }

std::string FakeProgramFolder::Report() const {
  std::ifstream in(folder + "/started.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace linktest
