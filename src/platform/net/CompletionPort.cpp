#include "platform/net/CompletionPort.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/net/SocketTable.h"

namespace net {

using detail::TPortCore;
using detail::TSocketState;

namespace {

constexpr int kMaxEvents = 64;

uint64_t EpollKey(const TSocketState& st) {
  return (static_cast<uint64_t>(st.Gen) << 32) | static_cast<uint32_t>(st.Fd);
}

// Runs what epoll reported; the thread that does this is whichever waiter found the queue
// empty and nobody else polling (so the data is moved by a thread that will usually also take
// its completion).
void Dispatch(TPortCore& core, const epoll_event* evs, int n, std::vector<TCompletion>& done) {
  for (int i = 0; i < n; ++i) {
    uint64_t key = evs[i].data.u64;
    if (key == 0) {
      uint64_t v;
      while (::read(core.WakeFd, &v, sizeof v) > 0) {
      }
      continue;
    }
    int fd = static_cast<int>(static_cast<uint32_t>(key));
    uint32_t gen = static_cast<uint32_t>(key >> 32);
    auto st = detail::FindState(fd, gen);
    if (st) detail::HandleReadiness(*st, evs[i].events, done);
  }
}

// bytesNow: when given, a successful operation that finishes at once queues no completion and
// its byte count lands there instead (it stays 0 otherwise).
int StartOp(TSocket s, detail::TOpKind kind, const detail::TPendingOp& op, uint32_t* bytesNow = nullptr) {
  if (bytesNow) *bytesNow = 0;
  auto st = detail::FindState(s);
  if (!st) return WSAENOTSOCK;
  std::vector<TCompletion> done;
  std::shared_ptr<TPortCore> port;
  {
    std::lock_guard<std::mutex> lock(st->Lock);
    if (st->Closed) return WSAENOTSOCK;
    if (!st->Port) return WSAEINVAL;
    if (kind == detail::TOpKind::Accept && !st->Listening) return WSAEINVAL;
    if (kind != detail::TOpKind::Accept && st->Listening) return WSAENOTCONN;
    if (!detail::StartOpLocked(*st, kind, op, done)) return WSAEALREADY;
    port = st->Port;
  }
  if (bytesNow && done.size() == 1 && done[0].Error == 0 && done[0].BytesTransferred > 0) {
    *bytesNow = done[0].BytesTransferred;
    return 0;
  }
  port->EnqueueStarted(done);
  return 0;
}

}  // namespace

TCompletionPort::TCompletionPort() : core_(std::make_shared<TPortCore>()) {
  createError_ = core_->CreateError;
}

TCompletionPort::~TCompletionPort() { Close(); }

int TCompletionPort::Associate(TSocket s, uintptr_t key) {
  if (createError_) return createError_;
  if (s < 0) return WSAENOTSOCK;
  auto st = detail::ObtainState(s);
  std::lock_guard<std::mutex> lock(st->Lock);
  if (st->Closed) return WSAENOTSOCK;
  if (st->Port) return WSAEINVAL;
  int listening = 0;
  socklen_t len = sizeof listening;
  if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0) return errno;
  int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  epoll_event ev{};
  // Edge-triggered: an operation is always tried at once when it is started, so an edge only
  // has to say "try the pending ones again".
  ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  ev.data.u64 = EpollKey(*st);
  if (::epoll_ctl(core_->Epfd, EPOLL_CTL_ADD, s, &ev) != 0) return errno;
  st->Port = core_;
  st->Key = key;
  st->Listening = listening != 0;
  return 0;
}

void TCompletionPort::Post(uint32_t bytes, uintptr_t key, TOverlapped* overlapped) {
  TCompletion c;
  c.BytesTransferred = bytes;
  c.Key = key;
  c.Overlapped = overlapped;
  core_->Enqueue(c);
}

bool TCompletionPort::GetQueuedCompletionStatus(TCompletion& completion, int timeoutMs) {
  TPortCore& c = *core_;
  if (createError_) return false;
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  detail::t_HandlingPort = nullptr;
  std::unique_lock<std::mutex> lock(c.Lock);
  for (;;) {
    if (c.Closed) return false;
    if (!c.Queue.empty()) {
      completion = c.Queue.front();
      c.Queue.pop_front();
      if (!c.Queue.empty() && c.IdleWaiters > 0) c.Cv.notify_one();
      detail::t_HandlingPort = &c;
      return true;
    }
    int left = -1;
    if (!forever) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (ms <= 0) {
        // Leaving for good: if nobody polls now, one of the waiters must.
        if (!c.Polling && c.IdleWaiters > 0) c.Cv.notify_one();
        return false;
      }
      left = static_cast<int>(ms);
    }
    if (!c.Polling) {
      c.Polling = true;
      lock.unlock();
      epoll_event evs[kMaxEvents];
      int n = ::epoll_wait(c.Epfd, evs, kMaxEvents, left);
      std::vector<TCompletion> done;
      if (n > 0) Dispatch(c, evs, n, done);
      lock.lock();
      c.Polling = false;
      if (!c.Closed)
        for (const auto& d : done) c.Queue.push_back(d);
      // This thread takes one completion itself and polls again when it comes back, so others
      // are woken only for what is left beyond that one. (A handler that blocks therefore
      // holds up the port's other sockets: handlers must not block.)
      if (c.IdleWaiters > 0 && c.Queue.size() > 1) {
        if (c.Queue.size() > 2)
          c.Cv.notify_all();
        else
          c.Cv.notify_one();
      }
      continue;
    }
    ++c.IdleWaiters;
    if (forever)
      c.Cv.wait(lock);
    else
      c.Cv.wait_until(lock, deadline);
    --c.IdleWaiters;
  }
}

void TCompletionPort::Close() {
  {
    std::lock_guard<std::mutex> lock(core_->Lock);
    if (core_->Closed) return;
    core_->Closed = true;
    core_->Queue.clear();
    core_->Cv.notify_all();
  }
  core_->WakePoller();
}

int StartRecv(TSocket s, void* buf, uint32_t len, TOverlapped* overlapped) {
  detail::TPendingOp op;
  op.Overlapped = overlapped;
  op.Buf = static_cast<char*>(buf);
  op.Len = len;
  return StartOp(s, detail::TOpKind::Recv, op);
}

int StartSend(TSocket s, const void* buf, uint32_t len, TOverlapped* overlapped, uint32_t* bytesNow) {
  detail::TPendingOp op;
  op.Overlapped = overlapped;
  op.Buf = const_cast<char*>(static_cast<const char*>(buf));
  op.Len = len;
  return StartOp(s, detail::TOpKind::Send, op, bytesNow);
}

int StartAccept(TSocket listenSocket, TSocket* acceptSocket, TOverlapped* overlapped) {
  if (!acceptSocket) return WSAEINVAL;
  detail::TPendingOp op;
  op.Overlapped = overlapped;
  op.AcceptSocket = acceptSocket;
  return StartOp(listenSocket, detail::TOpKind::Accept, op);
}

}  // namespace net
