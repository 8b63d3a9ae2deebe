/*
 * Keeps the per-descriptor socket state behind the completion-port and event-select layers, plus
 * the event and port cores they wake. ObtainState creates an entry with a fresh generation,
 * FindState looks it up, and CloseAndForget removes it, turning each pending operation into an
 * ECANCELED completion for the socket's port. StartOpLocked tries a receive, send or accept at
 * once and parks it in the state when the socket is not ready; HandleReadiness, run after epoll
 * reports events, retries the parked ones. Finished operations are appended to a vector the caller
 * passes rather than queued here, and Record signals a selected event when no parked operation
 * takes the readiness.
 */
#include "platform/net/SocketTable.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unordered_map>

namespace net::detail {

namespace {

// Guards g_Table and g_NextGen; it is taken before any socket's own Lock, as CloseAndForget does.
std::mutex g_TableLock;
std::unordered_map<int, std::shared_ptr<TSocketState>> g_Table;
// Generation counter that lets FindState(fd, gen) tell a reused descriptor number from the socket
// it once named. It starts at 1 and skips 0 on wrap-around, so 0 is never a live generation.
uint32_t g_NextGen = 1;

// Adds 1 to an eventfd counter, making it readable so whoever polls it wakes; a negative fd, left
// by a failed eventfd call, is ignored.
void WriteWake(int fd) {
  if (fd < 0) return;
  uint64_t one = 1;
  // A full counter already means "wake up"; nothing to do when the write cannot go in.
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

// Empties the non-blocking eventfd so its next poll blocks again; the loop ends at the first read
// that fails, which is EAGAIN once the counter is zero.
void DrainFd(int fd) {
  if (fd < 0) return;
  uint64_t v;
  while (::read(fd, &v, sizeof v) > 0) {
  }
}

}  // namespace

// ---- events ----

TEventCore::TEventCore() { WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

TEventCore::~TEventCore() {
  if (WakeFd >= 0) ::close(WakeFd);
}

// Only the change from unsignalled to signalled writes the eventfd, so repeated Set calls add no
// extra wake-ups; the write happens after Lock is released.
void TEventCore::Set() {
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (Signalled) return;
    Signalled = true;
  }
  WriteWake(WakeFd);
}

// Clears only the flag; a wake already written to WakeFd stays until DrainWake.
void TEventCore::Reset() {
  std::lock_guard<std::mutex> lock(Lock);
  Signalled = false;
}

bool TEventCore::IsSet() {
  std::lock_guard<std::mutex> lock(Lock);
  return Signalled;
}

void TEventCore::Wake() { WriteWake(WakeFd); }

void TEventCore::DrainWake() { DrainFd(WakeFd); }

// ---- ports ----

TPortCore::TPortCore() {
  // Each step stops at its first failure and leaves errno in CreateError; descriptors already made
  // stay non-negative, so the destructor closes them.
  Epfd = ::epoll_create1(EPOLL_CLOEXEC);
  if (Epfd < 0) {
    CreateError = errno;
    return;
  }
  WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (WakeFd < 0) {
    CreateError = errno;
    return;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;  // the wake-up descriptor; sockets never use 0
  if (::epoll_ctl(Epfd, EPOLL_CTL_ADD, WakeFd, &ev) != 0) CreateError = errno;
}

TPortCore::~TPortCore() {
  if (WakeFd >= 0) ::close(WakeFd);
  if (Epfd >= 0) ::close(Epfd);
}

void TPortCore::WakePoller() { WriteWake(WakeFd); }

// Drops the completion once the port is closed. Otherwise it wakes one thread blocked on Cv when
// any is idle, and only when none is does it write the poller's eventfd, outside Lock, so the
// polling thread comes out to take it.
void TPortCore::Enqueue(const TCompletion& c) {
  bool wakePoller = false;
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (Closed) return;
    Queue.push_back(c);
    if (IdleWaiters > 0)
      Cv.notify_one();
    else if (Polling)
      wakePoller = true;
  }
  if (wakePoller) WakePoller();
}

void TPortCore::EnqueueAll(const std::vector<TCompletion>& list) {
  for (const auto& c : list) Enqueue(c);
}

thread_local const TPortCore* t_HandlingPort = nullptr;

// Only when this thread is the one handling this port (t_HandlingPort == this) is the list queued
// without notifying Cv or the poller; any other thread goes through Enqueue, which wakes someone
// per completion.
void TPortCore::EnqueueStarted(const std::vector<TCompletion>& list) {
  if (list.empty()) return;
  if (t_HandlingPort != this) {
    EnqueueAll(list);
    return;
  }
  std::lock_guard<std::mutex> lock(Lock);
  if (Closed) return;
  for (const auto& c : list) Queue.push_back(c);
}

// ---- the table ----

void TSocketState::Record(long events, int closeError) {
  // Only selected events are kept; nothing selected, or no event bound, makes this a no-op. Bits
  // accumulate in Recorded, e.g. FD_READ then FD_CLOSE leaves 0x21, and Set ignores the second
  // signal.
  long selected = events & EventMask;
  if (!selected || !Event) return;
  Recorded |= selected;
  if (selected & FD_CLOSE) CloseError = closeError;
  Event->Set();
}

std::shared_ptr<TSocketState> ObtainState(int fd) {
  std::lock_guard<std::mutex> lock(g_TableLock);
  // operator[] inserts an empty slot for an unknown fd, which is filled here; a known fd keeps its
  // existing state and generation.
  auto& slot = g_Table[fd];
  if (!slot) {
    slot = std::make_shared<TSocketState>();
    slot->Fd = fd;
    slot->Gen = g_NextGen++;
    if (g_NextGen == 0) g_NextGen = 1;
  }
  return slot;
}

std::shared_ptr<TSocketState> FindState(int fd) {
  std::lock_guard<std::mutex> lock(g_TableLock);
  auto it = g_Table.find(fd);
  return it == g_Table.end() ? nullptr : it->second;
}

std::shared_ptr<TSocketState> FindState(int fd, uint32_t gen) {
  std::lock_guard<std::mutex> lock(g_TableLock);
  auto it = g_Table.find(fd);
  if (it == g_Table.end() || it->second->Gen != gen) return nullptr;
  return it->second;
}

TCompletion MakeCompletion(const TSocketState& st, const TPendingOp& op, uint32_t bytes, int error) {
  // The result goes into the caller's overlapped structure (Internal = error, InternalHigh =
  // bytes) as well as into the returned completion, tagged with the socket's Key.
  op.Overlapped->Internal = error;
  op.Overlapped->InternalHigh = bytes;
  TCompletion c;
  c.BytesTransferred = bytes;
  c.Key = st.Key;
  c.Overlapped = op.Overlapped;
  c.Error = error;
  return c;
}

int CloseAndForget(int fd, std::vector<TCompletion>& failed, std::shared_ptr<TPortCore>& port,
                   std::shared_ptr<TEventCore>& event) {
  std::lock_guard<std::mutex> tableLock(g_TableLock);
  auto it = g_Table.find(fd);
  if (it == g_Table.end()) return ::close(fd) == 0 ? 0 : errno;
  std::shared_ptr<TSocketState> st = it->second;
  // Erasing while g_TableLock is held means a later ObtainState for the same number gets a new
  // state with a new generation.
  g_Table.erase(it);
  std::lock_guard<std::mutex> lock(st->Lock);
  // Closed is set under the socket's lock, so a HandleReadiness call that takes the lock
  // afterwards returns without touching the closed descriptor.
  st->Closed = true;
  port = st->Port;
  event = st->Event;
  // Cancelled completions are made only when a port is associated; without one the pending
  // operations are simply dropped below.
  if (port) {
    if (st->RecvOp) failed.push_back(MakeCompletion(*st, *st->RecvOp, 0, ECANCELED));
    if (st->SendOp) failed.push_back(MakeCompletion(*st, *st->SendOp, 0, ECANCELED));
    for (auto& op : st->AcceptOps) failed.push_back(MakeCompletion(*st, op, 0, ECANCELED));
    ::epoll_ctl(port->Epfd, EPOLL_CTL_DEL, fd, nullptr);
  }
  st->RecvOp.reset();
  st->SendOp.reset();
  st->AcceptOps.clear();
  st->Event.reset();
  return ::close(fd) == 0 ? 0 : errno;
}

// ---- readiness ----

namespace {

// One receive attempt for op; true when it finished (completion added).
bool TryRecv(TSocketState& st, const TPendingOp& op, std::vector<TCompletion>& done) {
  for (;;) {
    // EINTR retries; EAGAIN marks the socket drained and leaves op pending; any other error
    // completes op with that errno and zero bytes. n == 0 completes op with 0 bytes, the end of
    // the stream.
    ssize_t n = ::recv(st.Fd, op.Buf, op.Len, MSG_DONTWAIT);
    if (n >= 0) {
      // Less than asked for: the queue is empty now, and new data brings a new edge; but the
      // end of a peer that closed came in the edge already taken, and is read next time.
      if (n > 0 && static_cast<uint32_t>(n) < op.Len && !st.PeerClosed) st.ReadReady = false;
      done.push_back(MakeCompletion(st, op, static_cast<uint32_t>(n), 0));
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      st.ReadReady = false;
      return false;
    }
    done.push_back(MakeCompletion(st, op, 0, errno));
    return true;
  }
}

// Same pattern as TryRecv without a readiness flag: a full buffer leaves op pending for the next
// EPOLLOUT. A partial send still completes op with the count sent, e.g. Len 8192 with 3000
// accepted completes with 3000.
bool TrySend(TSocketState& st, const TPendingOp& op, std::vector<TCompletion>& done) {
  for (;;) {
    ssize_t n = ::send(st.Fd, op.Buf, op.Len, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      done.push_back(MakeCompletion(st, op, static_cast<uint32_t>(n), 0));
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    done.push_back(MakeCompletion(st, op, 0, errno));
    return true;
  }
}

// One accept attempt for op; true when it finished.
bool TryAccept(TSocketState& st, const TPendingOp& op, std::vector<TCompletion>& done) {
  for (;;) {
    int fd = ::accept4(st.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      *op.AcceptSocket = fd;
      // The new descriptor reaches the caller only through op.AcceptSocket; the completion carries
      // 0 bytes.
      done.push_back(MakeCompletion(st, op, 0, 0));
      return true;
    }
    // A peer that gave up before we took it is not an error of the accept.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    done.push_back(MakeCompletion(st, op, 0, errno));
    return true;
  }
}

}  // namespace

// Listening sockets only run accepts and return before the receive and send part. Accepts are
// taken in start order until the backlog answers EAGAIN or none is left.
void HandleReadiness(TSocketState& st, uint32_t ev, std::vector<TCompletion>& done) {
  std::lock_guard<std::mutex> lock(st.Lock);
  if (st.Closed) return;
  if (st.Listening) {
    if (!(ev & (EPOLLIN | EPOLLERR | EPOLLHUP))) return;
    for (;;) {
      if (st.AcceptOps.empty()) {
        // A connection waits and no accept is pending: tell whoever selected FD_ACCEPT.
        st.Record(FD_ACCEPT);
        return;
      }
      if (!TryAccept(st, st.AcceptOps.front(), done)) return;
      st.AcceptOps.pop_front();
    }
  }
  if (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
    if (ev & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) st.PeerClosed = true;
    // Any read-side event marks the socket readable again, so a receive started later tries at
    // once.
    st.ReadReady = true;
    if (st.RecvOp && TryRecv(st, *st.RecvOp, done)) st.RecvOp.reset();
  }
  // A send runs on EPOLLOUT, and also on HUP or ERR so it finishes with the socket's error instead
  // of waiting.
  if (st.SendOp && (ev & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
    if (TrySend(st, *st.SendOp, done)) st.SendOp.reset();
  }
}

// False, with no state changed, only for a second receive or send; accepts queue without a limit.
bool StartOpLocked(TSocketState& st, TOpKind kind, const TPendingOp& op, std::vector<TCompletion>& done) {
  switch (kind) {
    case TOpKind::Recv:
      if (st.RecvOp) return false;
      // A receive is tried at once only while ReadReady; otherwise it is parked with no recv call
      // until HandleReadiness sees the next edge.
      if (!st.ReadReady || !TryRecv(st, op, done)) st.RecvOp = op;
      return true;
    case TOpKind::Send:
      if (st.SendOp) return false;
      // A send is always tried before it is parked.
      if (!TrySend(st, op, done)) st.SendOp = op;
      return true;
    default:
      // Keep accepts in the order they were started.
      if (!st.AcceptOps.empty() || !TryAccept(st, op, done)) {
        st.AcceptOps.push_back(op);
      } else if (st.EventMask & FD_ACCEPT) {
        // Taken from the backlog at once: if more connections wait there, no new edge will
        // tell about them, so say it now (as accepting re-enables the accept event).
        pollfd p{st.Fd, POLLIN, 0};
        // A zero-timeout poll only peeks at the backlog; FD_ACCEPT is recorded when another
        // connection waits there.
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) st.Record(FD_ACCEPT);
      }
      return true;
  }
}

}  // namespace net::detail
