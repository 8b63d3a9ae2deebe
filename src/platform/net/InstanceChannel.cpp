/*
 * Lets one process per name own an abstract Unix socket, while a later process hands its message
 * to that owner. Claim tries to bind the name; when the name is taken, HandOver connects, checks
 * that the peer is the same user, sends the message, shuts its writing side and waits for a
 * one-byte answer. On the owner's side, Run accepts each connection, checks the peer's user and
 * reads until the sender's end of stream. It then calls the handler under m_Lock and writes kTaken
 * or kClosing. A wake pipe lets the destructor end Run's poll.
 */
#include "platform/net/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace net {

namespace {

// Only kTaken ends a claim as HandedOver; kClosing, like a failed hand-over, makes Claim try the
// bind again.
constexpr char kTaken = '1';
constexpr char kClosing = '0';
// How long either side waits for the other to speak, and the sender for the answer (the
// window may be busy).
constexpr int kTalkMs = 5000;
constexpr int kAnswerMs = 15000;

// The name is cut to fit after the leading NUL, and len counts only the bytes used, because
// abstract names are matched by length: a 30-byte name gives the offset of sun_path plus 31.
sockaddr_un AddressOf(const std::string& name, socklen_t& len) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Abstract: a leading NUL, no file, gone with the process.
  const size_t n = std::min(name.size(), sizeof(a.sun_path) - 1);
  std::memcpy(a.sun_path + 1, name.data(), n);
  len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

// SO_PEERCRED gives the peer's user from when it connected; a failed query counts as another user.
bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// An interrupted poll starts over with the full ms; false means time-out or error.
bool WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Each piece waits up to kTalkMs for room. MSG_NOSIGNAL turns a vanished peer into an error
// instead of SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, kTalkMs)) return false;
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// The sender's side of one hand-over: true with the answer read.
bool HandOver(const std::string& name, const std::string& message, char& answer, bool& foreign) {
  // foreign is set only when the connect worked but the peer belongs to another user, so Claim
  // stops instead of retrying.
  foreign = false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t len;
  const sockaddr_un a = AddressOf(name, len);
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0;
  if (ok && !SameUser(fd)) {
    foreign = true;
    ok = false;
  }
  // Shutting the writing side is what marks the message complete; Run reads until recv returns 0,
  // and drops the message unanswered if that never comes within kTalkMs.
  ok = ok && SendAll(fd, message.data(), message.size()) && shutdown(fd, SHUT_WR) == 0 && WaitFor(fd, POLLIN, kAnswerMs);
  if (ok) ok = recv(fd, &answer, 1, 0) == 1;
  close(fd);
  return ok;
}

}  // namespace

std::string TInstanceChannel::NameFor(const std::string& program, const std::string& folder) {
  char real[PATH_MAX];
  // realpath makes different spellings of one folder give one name; if it fails, the text as given
  // is hashed.
  const std::string path = realpath(folder.c_str(), real) ? std::string(real) : folder;
  // FNV-1a of the path, two ways seeded: a name, not a secret, and no digest library at start.
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : path) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9e37ull;
  }
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  // The 24 hex digits are all 16 of a and the first 8 of b, giving e.g. "prog-1000-" followed by
  // 24 digits.
  return program + "-" + std::to_string(getuid()) + "-" + std::string(hex, 24);
}

TInstanceChannel::TClaim TInstanceChannel::Claim(const std::string& name, const std::string& message, int waitMs,
                                                 std::unique_ptr<TInstanceChannel>& owner) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // The listening socket is non-blocking, so an accept4 that finds no connection after poll
    // fails and Run simply polls again.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TClaim::Unavailable;
    socklen_t len;
    const sockaddr_un a = AddressOf(name, len);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0 && listen(fd, 16) == 0) {
      owner.reset(new TInstanceChannel(fd));
      return TClaim::Owner;
    }
    const int bindError = errno;
    close(fd);
    // Only EADDRINUSE means a holder exists; any other bind error gives up at once.
    if (bindError != EADDRINUSE) return TClaim::Unavailable;
    char answer = 0;
    bool foreign = false;
    if (HandOver(name, message, answer, foreign) && answer == kTaken) return TClaim::HandedOver;
    if (foreign) return TClaim::Unavailable;
    // Closing, or between its end and its socket's: the name is free again soon.
    if (std::chrono::steady_clock::now() >= end) return TClaim::Unavailable;
    // A holder that is closing, or a name that is not yet released, is retried every 100 ms until
    // waitMs has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TInstanceChannel::TInstanceChannel(int fd) : m_Fd(fd) {
  // If pipe2 fails, both ends stay -1 and Run polls the listening socket alone.
  if (pipe2(m_Wake, O_CLOEXEC) != 0) m_Wake[0] = m_Wake[1] = -1;
}

// Refuse comes first, so a message that arrives during shutdown is answered kClosing. The
// descriptors are closed only after join, so the thread never polls a closed one.
TInstanceChannel::~TInstanceChannel() {
  Refuse();
  if (m_Thread.joinable()) {
    if (m_Wake[1] >= 0) (void)!write(m_Wake[1], "x", 1);
    m_Thread.join();
  }
  for (int fd : {m_Fd, m_Wake[0], m_Wake[1]})
    if (fd >= 0) close(fd);
}

void TInstanceChannel::Listen(std::function<bool(const std::string&)> onMessage) {
  m_OnMessage = std::move(onMessage);
  m_Thread = std::thread([this] { Run(); });
}

// Run holds m_Lock across each handler call, so taking the lock here waits for a running call to
// end.
void TInstanceChannel::Refuse() {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Refusing = true;
}

void TInstanceChannel::Run() {
  for (;;) {
    pollfd p[2] = {{m_Fd, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
    if (poll(p, m_Wake[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any readiness of the wake pipe ends the thread; the byte is left unread.
    if (p[1].revents) return;
    const int c = accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::string message;
    // The loop ends at the sender's end of stream, an error, kTalkMs of silence, or a message over
    // kMaxMessage. Only a complete message from the same user is answered; any other connection is
    // closed without a reply, so the sender's HandOver fails.
    bool ok = SameUser(c), whole = false;
    char buf[4096];
    while (ok && !whole && WaitFor(c, POLLIN, kTalkMs)) {
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) whole = true;  // the sender shut its side: the message is complete
      message.append(buf, size_t(n));
      if (message.size() > kMaxMessage) ok = false;
    }
    if (ok && whole) {
      std::lock_guard<std::mutex> lock(m_Lock);
      // The answer is kTaken only when not refusing, a handler is set, and it returns true.
      const char answer = !m_Refusing && m_OnMessage && m_OnMessage(message) ? kTaken : kClosing;
      SendAll(c, &answer, 1);
    }
    close(c);
  }
}

}  // namespace net
