// The listener's rules for connections that have not logged in yet, so that a local program
// can neither hold the shell's port nor slow the page host's link. Called from the transport's
// workers (admission, frames, closes) and from the pump (time-outs); one lock guards it. Times
// are tick counts passed in by the caller, so tests drive it on their own clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "link/uIPCDefine.h"

class TLoginGate {
 public:
  // A connection that has not logged in within this time is closed.
  static constexpr uint32_t kLoginTimeOutMs = 5000;
  // At most this many connections wait for their login at once; a further one is closed at accept.
  static constexpr size_t kMaxWaiting = 16;
  // A Login payload is a session and a tab number: anything larger is not a page host.
  static constexpr int32_t kMaxLoginPayload = 1024;

  enum class TVerdict {
    Pass,   // the pump may see it (a logged-in connection's frame, or a keep-alive)
    Login,  // a Login to check
    Close,  // breaks the rules: close the connection
  };

  // A connection was accepted at now; false when it must be closed at once.
  bool Admit(int32_t handle, uint32_t now);
  // The same for the page host's own connection: it never waits behind others for a place.
  void AdmitHost(int32_t handle, uint32_t now);
  // What to do with a frame's header from a connection.
  TVerdict Frame(int32_t handle, const TOutPacketed& header) const;
  // The connection logged in: its frames pass from now on, and it no longer counts as waiting.
  void LoggedIn(int32_t handle);
  // A login was refused or a rule broken: every later frame of the connection closes it, until
  // it has closed. False when it was refused already.
  bool Refused(int32_t handle);
  void Closed(int32_t handle);
  // The waiting connections whose time ran out by now; they are forgotten here.
  std::vector<int32_t> TakeExpired(uint32_t now);

  size_t Waiting() const;
  bool IsLoggedIn(int32_t handle) const;

 private:
  mutable std::mutex m_Lock;
  std::unordered_map<int32_t, uint32_t> m_Waiting;  // handle -> tick it was accepted
  std::unordered_set<int32_t> m_LoggedIn;
  std::unordered_set<int32_t> m_Refused;
};
