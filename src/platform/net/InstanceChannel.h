// One running program per folder and user: the first start claims a local name (an abstract
// Unix socket named after the user and the folder); a later start hands its message (the
// address it was given) to the one running and ends. Both sides check that the other end is
// the same user, so another user's process can neither take the messages nor send any.
//
// Threads: Claim runs on the caller's thread; the listener has a thread of its own and calls
// the handler there. Refuse, from any thread, makes later messages wait for the next owner.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace net {

class TInstanceChannel {
 public:
  enum class TClaim {
    Owner,       // this process holds the name: Listen
    HandedOver,  // the running process took the message: end
    Unavailable  // neither (another user holds the name, or the running one never answered)
  };
  // Messages longer than this are refused.
  static constexpr size_t kMaxMessage = 64 * 1024;

  // The name for a program in folder (its real path), for the running user.
  static std::string NameFor(const std::string& program, const std::string& folder);

  // Claims the name, or hands message over to the process that holds it. A holder that is
  // closing answers so and the claim is tried again, for up to waitMs in all.
  static TClaim Claim(const std::string& name, const std::string& message, int waitMs,
                      std::unique_ptr<TInstanceChannel>& owner);

  ~TInstanceChannel();
  TInstanceChannel(const TInstanceChannel&) = delete;
  TInstanceChannel& operator=(const TInstanceChannel&) = delete;

  // Starts the listener: onMessage(text) for each message of the same user, on the listener's
  // thread; it returns whether the message was taken (the sender ends only then).
  void Listen(std::function<bool(const std::string&)> onMessage);
  // From now on every message is answered "closing": its sender waits for the name to be free.
  // When this returns no handler call is under way and none follows.
  void Refuse();

 private:
  explicit TInstanceChannel(int fd);
  void Run();

  int m_Fd = -1;
  int m_Wake[2] = {-1, -1};
  std::mutex m_Lock;  // held around each handler call and by Refuse
  bool m_Refusing = false;
  std::function<bool(const std::string&)> m_OnMessage;
  std::thread m_Thread;
};

}  // namespace net
