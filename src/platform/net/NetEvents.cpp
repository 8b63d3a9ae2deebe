/*
 * Gives sockets event selection: a TNetEvent owns a shared core with a wake descriptor.
 * WSAEventSelect binds a socket's state to that core with a mask and arms the read, write and
 * close conditions. WSAWaitForMultipleEvents polls each event's wake descriptor plus its bound
 * socket, unless a completion port owns that socket, records the conditions that fired into the
 * socket state and disarms them. WSAEnumNetworkEvents hands out and clears the recorded bits.
 * State is guarded by the socket-state lock, then the event core's lock.
 */
#include "platform/net/NetEvents.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <vector>

#include "platform/net/SocketTable.h"

namespace net {

using detail::TEventCore;
using detail::TSocketState;

// The core is shared so a socket's state can keep it alive beyond the TNetEvent.
TNetEvent::TNetEvent() : core_(std::make_shared<TEventCore>()) {}

// Clearing BoundFd stops a waiter from finding the socket through this event.
TNetEvent::~TNetEvent() {
  std::lock_guard<std::mutex> lock(core_->Lock);
  core_->BoundFd = -1;
}

void TNetEvent::Set() { core_->Set(); }
void TNetEvent::Reset() { core_->Reset(); }
bool TNetEvent::IsSet() const { return core_->IsSet(); }

int WSAEventSelect(TSocket s, TNetEvent* event, long mask) {
  if (s < 0) return WSAENOTSOCK;
  auto st = detail::ObtainState(s);
  std::shared_ptr<TEventCore> old;
  std::shared_ptr<TEventCore> now;
  {
    std::lock_guard<std::mutex> lock(st->Lock);
    if (st->Closed) return WSAENOTSOCK;
    old = st->Event;
    // A null event or a zero mask unbinds the socket from any event.
    if (!event || mask == 0) {
      st->Event.reset();
      st->EventMask = 0;
    } else {
      // Associate has already made a port's socket non-blocking and set Listening; otherwise it is
      // done here.
      if (!st->Port) {
        int listening = 0;
        socklen_t len = sizeof listening;
        if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0) return errno;
        st->Listening = listening != 0;
        SetNonBlocking(s, true);
      }
      now = event->Core();
      st->Event = now;
      st->EventMask = mask;
      // A new selection starts fresh: nothing recorded and every condition armed, so a state that
      // already holds is reported again.
      st->Recorded = 0;
      st->CloseError = 0;
      st->ReadArmed = st->WriteArmed = true;
      st->CloseReported = false;
      std::lock_guard<std::mutex> evLock(now->Lock);
      now->BoundFd = s;
      now->BoundGen = st->Gen;
    }
  }
  // The old event is unbound only if it still points at this socket. Both events are woken so a
  // waiter rebuilds its poll set.
  if (old && old != now) {
    {
      std::lock_guard<std::mutex> lock(old->Lock);
      if (old->BoundFd == s) old->BoundFd = -1;
    }
    old->Wake();
  }
  if (now) now->Wake();
  return 0;
}

int WSAEnumNetworkEvents(TSocket s, TNetEvent* event, TNetworkEvents& events) {
  // Returns the bits recorded since the last call and clears them; a given event is reset too.
  events = {};
  auto st = detail::FindState(s);
  if (!st) return WSAENOTSOCK;
  std::lock_guard<std::mutex> lock(st->Lock);
  if (st->Closed) return WSAENOTSOCK;
  events.lNetworkEvents = st->Recorded;
  events.iCloseError = st->CloseError;
  st->Recorded = 0;
  st->CloseError = 0;
  if (event) event->Reset();
  return 0;
}

namespace {

struct TWatch {
  std::shared_ptr<TSocketState> St;
  size_t Pfd = 0;  // index of the socket's entry in the poll set
};

}  // namespace

uint32_t WSAWaitForMultipleEvents(uint32_t count, TNetEvent* const* events, int timeoutMs) {
  if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || !events) return WSA_WAIT_FAILED;
  for (uint32_t i = 0; i < count; ++i)
    if (!events[i]) return WSA_WAIT_FAILED;
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  std::vector<pollfd> pfds;
  std::vector<TWatch> watches;
  // wakeAt[i] is the index in pfds of event i's wake descriptor.
  std::vector<size_t> wakeAt(count);
  for (;;) {
    for (uint32_t i = 0; i < count; ++i)
      if (events[i]->IsSet()) return WSA_WAIT_EVENT_0 + i;

    // Each event's wake-up descriptor, and the sockets selected on events that no completion
    // port looks after, with only the conditions that are armed.
    pfds.clear();
    watches.clear();
    // The poll set is rebuilt on each pass because bindings and armed flags change between waits.
    for (uint32_t i = 0; i < count; ++i) {
      const auto& core = events[i]->Core();
      wakeAt[i] = pfds.size();
      pfds.push_back({core->WakeFd, POLLIN, 0});
      int fd;
      uint32_t gen;
      {
        std::lock_guard<std::mutex> lock(core->Lock);
        fd = core->BoundFd;
        gen = core->BoundGen;
      }
      if (fd < 0) continue;
      auto st = detail::FindState(fd, gen);
      if (!st) continue;
      short want = 0;
      {
        std::lock_guard<std::mutex> lock(st->Lock);
        // A socket on a completion port, or one now selected on another event, is not polled here.
        if (st->Closed || st->Port || st->Event != core) continue;
        if ((st->EventMask & (FD_READ | FD_ACCEPT)) && st->ReadArmed) want |= POLLIN;
        if ((st->EventMask & FD_WRITE) && st->WriteArmed) want |= POLLOUT;
        if ((st->EventMask & FD_CLOSE) && !st->CloseReported) want |= POLLRDHUP;
      }
      if (!want) continue;
      watches.push_back({st, pfds.size()});
      pfds.push_back({fd, want, 0});
    }

    int left = -1;
    if (!forever) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // An expired deadline still gives one poll without waiting; its zero result leads to
      // WSA_WAIT_TIMEOUT.
      left = ms < 0 ? 0 : static_cast<int>(ms);
    }
    int n = ::poll(pfds.data(), pfds.size(), left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WSA_WAIT_FAILED;
    }
    for (const auto& w : watches) {
      short re = pfds[w.Pfd].revents;
      if (!re) continue;
      TSocketState& st = *w.St;
      std::lock_guard<std::mutex> lock(st.Lock);
      if (st.Closed || !st.Event) continue;
      long rec = 0;
      int closeError = 0;
      // Hang-up and error count as readable, so the reader meets the failure in its receive. Each
      // condition is reported once and then disarmed.
      if ((re & (POLLIN | POLLHUP | POLLERR)) && st.ReadArmed && (st.EventMask & (FD_READ | FD_ACCEPT))) {
        rec |= st.Listening ? FD_ACCEPT : FD_READ;
        st.ReadArmed = false;
      }
      if ((re & (POLLOUT | POLLERR)) && st.WriteArmed && (st.EventMask & FD_WRITE)) {
        rec |= FD_WRITE;
        st.WriteArmed = false;
      }
      if ((re & (POLLRDHUP | POLLHUP | POLLERR)) && !st.CloseReported && (st.EventMask & FD_CLOSE)) {
        rec |= FD_CLOSE;
        st.CloseReported = true;
        socklen_t len = sizeof closeError;
        // SO_ERROR gives the pending error, 0 after an orderly close or when the query fails.
        if (::getsockopt(st.Fd, SOL_SOCKET, SO_ERROR, &closeError, &len) != 0) closeError = 0;
      }
      st.Record(rec, closeError);
    }
    for (uint32_t i = 0; i < count; ++i)
      if (pfds[wakeAt[i]].revents & POLLIN) events[i]->Core()->DrainWake();
    // The set check is repeated on a time-out; when n > 0 the loop goes round and its first check
    // returns.
    if (n == 0) {
      for (uint32_t i = 0; i < count; ++i)
        if (events[i]->IsSet()) return WSA_WAIT_EVENT_0 + i;
      return WSA_WAIT_TIMEOUT;
    }
  }
}

}  // namespace net
