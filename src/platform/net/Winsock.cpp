/*
 * Implements the socket helpers over POSIX sockets: creation, options, connect with a time-out,
 * one-shot and blocking transfers, address queries and a /proc lookup of a peer's process. Results
 * come back as 0 or an errno value, or as -1 or INVALID_SOCKET with the errno in *error through
 * Fail. CloseSocket goes through the socket table so pending overlapped operations fail on their
 * port and the selected event's waiter is woken. Recv, Send and AcceptPending call Rearm after the
 * calls the event-select rules count, so the read, accept or write notification of a selected
 * socket is armed again.
 */
#include "platform/net/Winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/SocketTable.h"

namespace net {

namespace {

// IPv4 socket address: any address for "0.0.0.0", else the dotted address. False for text
// that is not a dotted address (the caller reports WSAEINVAL rather than binding somewhere).
bool FillSockAddr(const std::string& text, int port, sockaddr_in& addr) {
  // Zeroing first leaves sin_zero clear. The port is narrowed to 16 bits without a check here;
  // every caller checks 0..65535 first.
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (text == "0.0.0.0") {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  return inet_pton(AF_INET, text.c_str(), &addr.sin_addr) == 1;
}

std::string Dotted(const sockaddr_in& addr) {
  char buf[INET_ADDRSTRLEN] = {};
  // Empty when the address cannot be formatted.
  if (!inet_ntop(AF_INET, &addr.sin_addr, buf, sizeof buf)) return {};
  return buf;
}

// Stores code in *error only when the caller gave a pointer, and returns it so callers can report
// and return in one step.
int Fail(int* error, int code) {
  if (error) *error = code;
  return code;
}

// Re-arms the read or write event of a selected socket after a call that the event-select
// rules count (a receive; a send that found the buffer full).
void Rearm(TSocket s, bool read, bool write) {
  // Only sockets with table state can have a selected event; others return at once.
  auto st = detail::FindState(s);
  if (!st) return;
  std::shared_ptr<detail::TEventCore> ev;
  {
    std::lock_guard<std::mutex> lock(st->Lock);
    if (st->Closed || !st->Event) return;
    bool changed = false;
    // A flag is only ever raised from false to true; changed tells whether anything was, so an
    // already armed socket causes no wake.
    if (read && !st->ReadArmed) st->ReadArmed = changed = true;
    if (write && !st->WriteArmed) st->WriteArmed = changed = true;
    if (changed) ev = st->Event;
  }
  // ev is copied out so the eventfd write happens after st->Lock is released.
  if (ev) ev->Wake();
}

}  // namespace

int GetProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency answers 0 when it cannot tell; 1 is reported then.
  return n == 0 ? 1 : static_cast<int>(n);
}

bool IsPortFree(int port) {
  if (port < 0 || port > 65535) return false;
  // Tests by binding and listening on a throwaway socket without address reuse, then closing it.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in addr;
  FillSockAddr("0.0.0.0", port, addr);
  bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(s, 1) == 0;
  ::close(s);
  return ok;
}

TSocket CreateOverlappedSocket(const std::string& address, int port, TSocketType type, int* error) {
  int kind = type == TSocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
  // Every socket made here is non-blocking from the start.
  int s = ::socket(AF_INET, kind | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    Fail(error, errno);
    return INVALID_SOCKET;
  }
  if (type == TSocketType::Datagram) {
    int off = 0;
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &off, sizeof off);
  }
  // An empty address leaves the socket unbound, which the listen and connect helpers rely on.
  if (!address.empty()) {
    int rc = BindSocket(s, address, port);
    if (rc != 0) {
      ::close(s);
      Fail(error, rc);
      return INVALID_SOCKET;
    }
  }
  if (error) *error = 0;
  return s;
}

TSocket CreateListenSocket(const std::string& address, int port, int* error) {
  // Created unbound so address reuse is set before the bind, where it takes effect.
  TSocket s = CreateOverlappedSocket("", 0, TSocketType::Stream, error);
  if (s == INVALID_SOCKET) return s;
  SetReuseAddress(s, true);
  SetDontLinger(s);
  int rc = BindSocket(s, address, port);
  // listen runs only after a successful bind; either failure closes the socket and reports that
  // code.
  if (rc == 0) rc = ListenSocket(s);
  if (rc != 0) {
    ::close(s);
    Fail(error, rc);
    return INVALID_SOCKET;
  }
  if (error) *error = 0;
  return s;
}

TSocket CreateConnectSocket(const std::string& address, int port, int timeoutSeconds, int* error) {
  TSocket s = CreateOverlappedSocket("", 0, TSocketType::Stream, error);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  SetDontLinger(s);
  // ConnectWithTimeout fills *error itself, so only the socket is closed here.
  if (!ConnectWithTimeout(s, address, port, timeoutSeconds, error)) {
    ::close(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool ConnectWithTimeout(TSocket s, const std::string& address, int port, int timeoutSeconds,
                        int* error) {
  sockaddr_in addr;
  // A bad port or text that is not a dotted address gives WSAEINVAL before any connect.
  if (port < 0 || port > 65535 || !FillSockAddr(address, port, addr)) {
    Fail(error, WSAEINVAL);
    return false;
  }
  // Non-blocking so connect returns EINPROGRESS and the wait is bounded by poll; the socket stays
  // non-blocking afterwards.
  SetNonBlocking(s, true);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    if (error) *error = 0;
    return true;
  }
  if (errno != EINPROGRESS) {
    Fail(error, errno);
    return false;
  }
  // Negative time-outs count as 0, so poll checks once. The deadline is fixed, so an EINTR retry
  // waits only the time left, e.g. 5 s with 1.2 s used waits about 3800 ms.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds < 0 ? 0 : timeoutSeconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{s, POLLOUT, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(error, errno);
      return false;
    }
    // Zero ready descriptors means the deadline passed with the connect still in progress.
    if (n == 0) {
      Fail(error, WSAETIMEDOUT);
      return false;
    }
    // Writable or failed: the socket's own error says which (a refusal shows here at once).
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError != 0) {
      Fail(error, soError);
      return false;
    }
    if (error) *error = 0;
    return true;
  }
}

int CloseSocket(TSocket s) {
  // Negative descriptors are rejected before the table is locked.
  if (s < 0) return WSAENOTSOCK;
  std::vector<TCompletion> failed;
  std::shared_ptr<detail::TPortCore> port;
  std::shared_ptr<detail::TEventCore> event;
  // CloseAndForget hands back the port and event, so the cancelled completions are queued and the
  // waiter woken here, after the table and socket locks are released.
  int rc = detail::CloseAndForget(s, failed, port, event);
  if (port) port->EnqueueAll(failed);
  if (event) event->Wake();
  return rc;
}

int SetReuseAddress(TSocket s, bool on) {
  int v = on ? 1 : 0;
  return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0 ? 0 : errno;
}

int SetDontLinger(TSocket s) {
  linger l{};
  // l_onoff 0 gives the default close: it returns at once and the system finishes sending the
  // remaining data.
  l.l_onoff = 0;
  return ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : errno;
}

int SetAbortiveClose(TSocket s) {
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  return ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : errno;
}

int SetNonBlocking(TSocket s, bool on) {
  // Read-modify-write keeps the other status flags as they are.
  int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0) return errno;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(s, F_SETFL, flags) == 0 ? 0 : errno;
}

int SetNoDelay(TSocket s, bool on) {
  int v = on ? 1 : 0;
  return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) == 0 ? 0 : errno;
}

int BindSocket(TSocket s, const std::string& address, int port) {
  sockaddr_in addr;
  if (port < 0 || port > 65535 || !FillSockAddr(address, port, addr)) return WSAEINVAL;
  return ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
}

int ListenSocket(TSocket s) { return ::listen(s, SOMAXCONN) == 0 ? 0 : errno; }

int ShutdownSocket(TSocket s) { return ::shutdown(s, SHUT_RDWR) == 0 ? 0 : errno; }

int Recv(TSocket s, void* buf, int len, int* error) {
  // Negative lengths are treated as 0.
  if (len < 0) len = 0;
  ssize_t n;
  do {
    n = ::recv(s, buf, static_cast<size_t>(len), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  // errno is saved before Rearm, whose calls may change it.
  int err = n < 0 ? errno : 0;
  // Every receive, successful or not, re-arms the read notification, as the event-select rules
  // count each receive call.
  Rearm(s, true, false);
  if (n < 0) {
    if (err == EBADF) err = WSAENOTSOCK;
    // Only EAGAIN is mapped; on Linux it has the same value as EWOULDBLOCK.
    Fail(error, err == EAGAIN ? WSAEWOULDBLOCK : err);
    return -1;
  }
  if (error) *error = 0;
  return static_cast<int>(n);
}

int Send(TSocket s, const void* buf, int len, int* error) {
  if (len < 0) len = 0;
  ssize_t n;
  do {
    n = ::send(s, buf, static_cast<size_t>(len), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    // Only a send that found the buffer full re-arms the write notification; a successful send
    // leaves it as it is.
    if (err == EAGAIN || err == EWOULDBLOCK) {
      Rearm(s, false, true);
      err = WSAEWOULDBLOCK;
    }
    if (err == EBADF) err = WSAENOTSOCK;
    Fail(error, err);
    return -1;
  }
  if (error) *error = 0;
  return static_cast<int>(n);
}

int SendAll(TSocket s, const void* buf, int len, int* error) {
  const char* p = static_cast<const char*>(buf);
  int done = 0;
  // A blocking send may still write part of the buffer, so the loop continues from done until all
  // len bytes are out; a len of 0 or less sends nothing and returns 0.
  while (done < len) {
    ssize_t n = ::send(s, p + done, static_cast<size_t>(len - done), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(error, errno);
      return -1;
    }
    done += static_cast<int>(n);
  }
  if (error) *error = 0;
  return done;
}

int RecvBlocking(TSocket s, void* buf, int len, int* error) {
  ssize_t n;
  do {
    n = ::recv(s, buf, static_cast<size_t>(len < 0 ? 0 : len), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    Fail(error, errno);
    return -1;
  }
  if (error) *error = 0;
  return static_cast<int>(n);
}

TSocket AcceptBlocking(TSocket listenSocket, int* error) {
  int fd;
  do {
    fd = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
  if (fd < 0) {
    Fail(error, errno);
    return INVALID_SOCKET;
  }
  if (error) *error = 0;
  return fd;
}

TSocket AcceptPending(TSocket listenSocket, int* error) {
  int fd;
  do {
    fd = ::accept4(listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
  // errno is saved before Rearm may change it.
  int err = fd < 0 ? errno : 0;
  // Each accept call, whether a connection waited or not, re-arms the accept notification through
  // the read flag.
  Rearm(listenSocket, true, false);
  if (fd < 0) {
    Fail(error, err == EAGAIN ? WSAEWOULDBLOCK : err);
    return INVALID_SOCKET;
  }
  if (error) *error = 0;
  return fd;
}

std::string GetPeerAddress(TSocket s) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // A peer that is not IPv4 gives an empty string, as a failed call does.
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return {};
  return Dotted(addr);
}

std::string GetLocalAddress(TSocket s) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return {};
  return Dotted(addr);
}

int GetLocalPort(TSocket s) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return -1;
  return ntohs(addr.sin_port);
}

namespace {

// The inode of the socket whose local end is local and remote end remote, from /proc/net/tcp;
// 0 when there is none. Addresses there are hexadecimal in the host's byte order.
unsigned long TcpSocketInode(const sockaddr_in& local, const sockaddr_in& remote) {
  std::ifstream f("/proc/net/tcp");
  std::string line;
  std::getline(f, line);  // the heading
  while (std::getline(f, line)) {
    unsigned la = 0, lp = 0, ra = 0, rp = 0;
    unsigned long inode = 0;
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line.c_str(), " %*d: %X:%X %X:%X %*X %*X:%*X %*X:%*X %*X %*u %*u %lu", &la, &lp, &ra, &rp,
                    &inode) != 5)
      continue;
    // The raw s_addr is compared with the parsed hex value, which the file writes as the host
    // reads that 32-bit word; ports there are plain numbers, so the socket's ports go through
    // ntohs.
    if (la == local.sin_addr.s_addr && lp == ntohs(local.sin_port) && ra == remote.sin_addr.s_addr &&
        rp == ntohs(remote.sin_port))
      return inode;
  }
  return 0;
}

}  // namespace

bool PeerIsProcess(TSocket s, int32_t pid) {
  // Non-positive pids never match.
  if (pid <= 0) return false;
  sockaddr_in ours{}, peer{};
  socklen_t len = sizeof ours;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&ours), &len) != 0 || ours.sin_family != AF_INET) return false;
  len = sizeof peer;
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) return false;
  // The peer's socket has our ends the other way round.
  const unsigned long inode = TcpSocketInode(peer, ours);
  if (inode == 0) return false;
  // A socket descriptor's link under /proc/<pid>/fd reads socket:[inode].
  const std::string want = "socket:[" + std::to_string(inode) + "]";
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(fds.c_str());
  // A descriptor list that cannot be opened, for a missing process or one this user may not read,
  // counts as not the peer.
  if (!d) return false;
  bool found = false;
  char target[64];
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // readlink does not terminate the text, so exactly n bytes are compared with the whole of
    // want; a link cut at 63 bytes therefore never matches.
    const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n > 0 && want.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool IsDottedAddress(const std::string& text) {
  in_addr a;
  // Accepts only what inet_pton parses as an IPv4 address.
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace net
