// Private to this layer: what the layer knows about each socket it was asked to do more with
// than plain calls (associate with a port, select events), kept by descriptor.
//
// Lock order: the table, then one socket's state, then a port's or an event's own lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/CompletionPort.h"
#include "platform/net/NetEvents.h"

namespace net::detail {

struct TEventCore {
  TEventCore();
  ~TEventCore();
  void Set();
  void Reset();
  bool IsSet();
  // Makes a waiter look again (its set of sockets to watch changed) without signalling.
  void Wake();
  void DrainWake();

  std::mutex Lock;
  bool Signalled = false;
  int WakeFd = -1;  // eventfd a waiter polls beside the sockets
  // The socket selected on this event, if any.
  int BoundFd = -1;
  uint32_t BoundGen = 0;
};

struct TPortCore {
  TPortCore();
  ~TPortCore();
  void Enqueue(const TCompletion& c);
  void EnqueueAll(const std::vector<TCompletion>& list);
  // For operations that finished at once when they were started: a thread that is handling a
  // completion of this port takes them itself when it comes back, so nobody is woken for them.
  void EnqueueStarted(const std::vector<TCompletion>& list);
  void WakePoller();

  int Epfd = -1;
  int WakeFd = -1;
  int CreateError = 0;
  std::mutex Lock;
  std::condition_variable Cv;
  std::deque<TCompletion> Queue;
  bool Closed = false;
  bool Polling = false;
  int IdleWaiters = 0;
};

struct TPendingOp {
  TOverlapped* Overlapped = nullptr;
  char* Buf = nullptr;
  uint32_t Len = 0;
  TSocket* AcceptSocket = nullptr;
};

struct TSocketState {
  int Fd = -1;
  uint32_t Gen = 0;
  std::mutex Lock;
  bool Closed = false;

  // Completion port association.
  std::shared_ptr<TPortCore> Port;
  uintptr_t Key = 0;
  std::optional<TPendingOp> RecvOp;
  std::optional<TPendingOp> SendOp;
  std::deque<TPendingOp> AcceptOps;
  bool Listening = false;
  // False once a receive found the socket drained; the next edge sets it again. A receive
  // started while it is false waits for that edge without trying.
  bool ReadReady = true;
  // The peer ended its side (or the connection broke): no edge will come after the one that
  // said so, and a receive always finishes at once from then on (data, the end, or the error).
  bool PeerClosed = false;

  // Event selection.
  std::shared_ptr<TEventCore> Event;
  long EventMask = 0;
  long Recorded = 0;
  int CloseError = 0;
  bool ReadArmed = true;
  bool WriteArmed = true;
  bool CloseReported = false;

  // Records events (under Lock) and signals the selected event when any of them is selected.
  void Record(long events, int closeError = 0);
};

// The state of fd, created when absent.
std::shared_ptr<TSocketState> ObtainState(int fd);

// The port whose completion this thread took last and is still handling, or null.
extern thread_local const TPortCore* t_HandlingPort;
// The state of fd, or null.
std::shared_ptr<TSocketState> FindState(int fd);
// The state of fd if it is still the one of that generation, or null.
std::shared_ptr<TSocketState> FindState(int fd, uint32_t gen);
// Forgets fd and closes it while the table and its state are locked, so its number cannot be
// reissued to a new socket before its state is gone and no one still uses the old descriptor.
// The pending operations come back as failed completions for port; event is the one selected.
int CloseAndForget(int fd, std::vector<TCompletion>& failed, std::shared_ptr<TPortCore>& port,
                   std::shared_ptr<TEventCore>& event);

// Completes op on the state's port (Port must be set).
TCompletion MakeCompletion(const TSocketState& st, const TPendingOp& op, uint32_t bytes, int error);

// For the completion port: runs what became possible on a socket after epoll reported events.
void HandleReadiness(TSocketState& st, uint32_t epollEvents, std::vector<TCompletion>& done);

enum class TOpKind { Recv, Send, Accept };
// With st.Lock held: tries the operation at once and keeps it pending when the socket is not
// ready. False when a second receive or send was asked for.
bool StartOpLocked(TSocketState& st, TOpKind kind, const TPendingOp& op, std::vector<TCompletion>& done);

}  // namespace net::detail
