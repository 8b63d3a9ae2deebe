// Event objects with network-event bits, as the event-select transport and the completion-port
// transport's accept watch use them. An event is manual-reset. Selecting a socket on it makes
// the socket's network events (read, write, accept, close) record themselves and signal it:
// read and accept once per receive or accept call, write once at selection and then once after
// each send that found the buffer full, close once. A wait covers up to 64 events.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/Winsock.h"

namespace net {

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

inline constexpr uint32_t WSA_MAXIMUM_WAIT_EVENTS = 64;
inline constexpr uint32_t WSA_WAIT_EVENT_0 = 0;
inline constexpr uint32_t WSA_WAIT_TIMEOUT = 258;
inline constexpr uint32_t WSA_WAIT_FAILED = 0xFFFFFFFFu;

namespace detail {
struct TEventCore;
}

class TNetEvent {
 public:
  TNetEvent();
  ~TNetEvent();
  TNetEvent(const TNetEvent&) = delete;
  TNetEvent& operator=(const TNetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  const std::shared_ptr<detail::TEventCore>& Core() const { return core_; }

 private:
  std::shared_ptr<detail::TEventCore> core_;
};

struct TNetworkEvents {
  long lNetworkEvents = 0;
  int iCloseError = 0;  // the socket's error when FD_CLOSE came from a reset
};

// Selects the events of mask on the socket (mask 0 or a null event: none). 0 or the error code.
int WSAEventSelect(TSocket s, TNetEvent* event, long mask);

// The events recorded on the socket since the last call; resets the event. 0 or the error code.
int WSAEnumNetworkEvents(TSocket s, TNetEvent* event, TNetworkEvents& events);

// Waits until one of count events (at most 64) is signalled: WSA_WAIT_EVENT_0 + the lowest
// index of a signalled one, WSA_WAIT_TIMEOUT, or WSA_WAIT_FAILED for a bad argument.
uint32_t WSAWaitForMultipleEvents(uint32_t count, TNetEvent* const* events, int timeoutMs);

}  // namespace net
