// A completion port over epoll: sockets are associated with a key; overlapped accept, receive
// and send are started on them and finish as completions that any number of threads take from
// the port, each with its byte count, its overlapped record and its key. Closing a socket makes
// its pending operations complete as failed (WSA_OPERATION_ABORTED); a reset fails them with
// the reset's error.
//
// Contract of the Start* calls: 0 means the operation was accepted and exactly one completion
// will arrive for it (success or failure); any other answer is an error code and no completion
// will arrive. A socket takes one receive and one send at a time; a second one answers
// WSAEALREADY. A listening socket takes any number of accepts.
//
// An operation that finishes at once, started by a thread that is handling a completion of
// the same port, is left for that thread: it takes it when it comes back for the next one
// (so a worker pumping a connection is not handed off to another thread on every piece).
// Threads that take completions must therefore come back for more, as workers do.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/Winsock.h"

namespace net {

// The overlapped record an operation is known by; the port fills in its outcome.
struct TOverlapped {
  int32_t Internal = 0;       // error code of the finished operation, 0 on success
  uint32_t InternalHigh = 0;  // bytes transferred
};

struct TCompletion {
  uint32_t BytesTransferred = 0;
  uintptr_t Key = 0;
  TOverlapped* Overlapped = nullptr;
  int Error = 0;  // 0: a successful completion
};

namespace detail {
struct TPortCore;
}

class TCompletionPort {
 public:
  TCompletionPort();
  ~TCompletionPort();
  TCompletionPort(const TCompletionPort&) = delete;
  TCompletionPort& operator=(const TCompletionPort&) = delete;

  // 0 when the port could be created, else the error code; a failed port answers every call
  // with that error.
  int CreateError() const { return createError_; }

  // Associates a socket with the port under key and makes it non-blocking. 0 or the error code.
  int Associate(TSocket s, uintptr_t key);

  // Queues a completion of the caller's own making (overlapped may be any marker value; it is
  // handed back as it is, never read).
  void Post(uint32_t bytes, uintptr_t key, TOverlapped* overlapped);

  // Waits for the next completion for at most timeoutMs (negative: without limit). False on
  // time-out or when the port is closed.
  bool GetQueuedCompletionStatus(TCompletion& completion, int timeoutMs);

  // Wakes every waiter (they answer false) and drops the completions still queued.
  void Close();

 private:
  std::shared_ptr<detail::TPortCore> core_;
  int createError_ = 0;
};

// Starts an overlapped receive of at most len bytes into buf. A receive that finds the peer
// closed completes successfully with 0 bytes.
int StartRecv(TSocket s, void* buf, uint32_t len, TOverlapped* overlapped);

// Starts an overlapped send of len bytes; it may complete with fewer bytes than asked.
// With bytesNow, a send that goes out at once queues no completion: *bytesNow holds its byte
// count (0 when a completion is to come), and the caller carries on as if it had completed.
int StartSend(TSocket s, const void* buf, uint32_t len, TOverlapped* overlapped,
              uint32_t* bytesNow = nullptr);

// Starts an overlapped accept on a listening socket associated with a port. When it completes
// successfully, *acceptSocket holds the new connection (non-blocking, not yet associated).
int StartAccept(TSocket listenSocket, TSocket* acceptSocket, TOverlapped* overlapped);

}  // namespace net
