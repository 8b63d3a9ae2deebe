// Starting the page host. The shell starts it as its very first act, before its own toolkit and
// window: the page host's start-up (the engine's libraries, the toolkit with GL, the engine's
// processes) is the longest part of opening the window, and runs alongside the shell's own from
// then on. The listener it is told about is open from that moment, so its connection waits in
// the listener's queue until the pump takes the listener over and accepts it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/Winsock.h"

inline constexpr char kSkiffProgram[] = "Skiff";

// The page host program exeName in folder, found ignoring letter case (as it is named when
// nothing matches).
std::string PageHostProgram(const std::string& folder, const std::string& exeName);

// What every start of the page host takes, made in one place for the head start and the
// window's own starts: folder's page host program, found ignoring letter case, and a new session
// from the system's random source. Program is empty when there is no such program, Session when
// the random source failed (a built-in fallback would be a password every local program knows).
struct TPageHostLaunch {
  std::string Program;
  std::string Session;
  bool Ready() const { return !Program.empty() && !Session.empty(); }
};
TPageHostLaunch PreparePageHostLaunch(const std::string& folder);

// Starts program in folder with session in its environment and port on its command line,
// leading a process group of its own (its engine processes stay findable in that group after
// it has gone). firstAddress, when given, is the address the first tab will open, also in its
// environment: the page host starts the engine on it. The process id, or -errno when it could
// not be started.
int32_t SpawnPageHost(const std::string& program, const std::string& folder, const std::string& session,
                      int32_t port, const std::string& firstAddress = {});

class TPageHostHeadStart {
 public:
  TPageHostHeadStart() = default;
  // One never taken over (the window ended before it made its link): the listener closes and
  // the page host, which then cannot log in, is ended.
  ~TPageHostHeadStart();
  TPageHostHeadStart(TPageHostHeadStart&& other) noexcept;
  TPageHostHeadStart(const TPageHostHeadStart&) = delete;
  TPageHostHeadStart& operator=(const TPageHostHeadStart&) = delete;

  // Listens on 127.0.0.1 at the first free port from firstPort and starts folder's page host
  // there with a new session from the system's random source. Nothing is started (Started()
  // false) when the program is missing, no session can be made, no port can be opened or the
  // start fails: the window's own start then runs as it always has and tells the user.
  // firstAddress is the address the first tab will open, empty for the start page.
  static TPageHostHeadStart Start(const std::string& folder, int32_t firstPort,
                                  const std::string& firstAddress = {});

  bool Started() const { return m_Pid > 0; }
  int32_t Port() const { return m_Port; }
  const std::string& Session() const { return m_Session; }
  int32_t Pid() const { return m_Pid; }

  // The pump's take-over: the listener is the caller's from now on, and the page host its to
  // watch. INVALID_SOCKET when nothing was started or it was taken before.
  net::TSocket TakeOver();
  bool TakenOver() const { return m_TakenOver; }

 private:
  void Abandon();

  net::TSocket m_Listener = net::INVALID_SOCKET;
  int32_t m_Port = 0;
  std::string m_Session;
  int32_t m_Pid = 0;
  bool m_TakenOver = false;
};
