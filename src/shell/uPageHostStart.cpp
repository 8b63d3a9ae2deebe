/*
 * Finds the page host program, starts it with a session and a port, and for the head start owns
 * the loopback listener it will connect to until the pump takes it. Start fills the object step by
 * step, so any failure leaves Started() false. TakeOver hands the listener out and marks the page
 * host as watched elsewhere. Otherwise the destructor closes the listener and ends the page host's
 * whole process group.
 */
#include "shell/uPageHostStart.h"

#include <utility>
#include <vector>

#include "link/uSkiffIPC.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"
#include "shell/uMainThread.h"

namespace {

// As the pump's own listener: a port found free may be taken before it is bound.
constexpr int kPortAttempts = 10;

}  // namespace

std::string PageHostProgram(const std::string& folder, const std::string& exeName) {
  std::string program = rtl::FindFileIgnoringCase(folder, exeName);
  // With no case-insensitive match the plainly joined path comes back, which the FileExists check
  // in PreparePageHostLaunch then rejects.
  return program.empty() ? rtl::PathJoin(folder, exeName) : program;
}

TPageHostLaunch PreparePageHostLaunch(const std::string& folder) {
  TPageHostLaunch launch;
  const std::string program = PageHostProgram(folder, kSkiffProgram);
  if (!rtl::FileExists(program)) return launch;
  launch.Program = program;
  launch.Session = rtl::CreateGuidString();
  return launch;
}

int32_t SpawnPageHost(const std::string& program, const std::string& folder, const std::string& session,
                      int32_t port, const std::string& firstAddress) {
  std::vector<os::TEnvEntry> env{{SKIFF_SESSION_ENV, session}};
  if (!firstAddress.empty()) env.push_back({SKIFF_FIRST_URL_ENV, firstAddress});
  // The command line is the program path followed by the port number as text.
  return os::Spawn(program, {program, std::to_string(port)}, folder, env, os::spOwnGroup);
}

TPageHostHeadStart TPageHostHeadStart::Start(const std::string& folder, int32_t firstPort,
                                             const std::string& firstAddress) {
  TPageHostHeadStart head;
  TPageHostLaunch launch = PreparePageHostLaunch(folder);
  if (!launch.Ready()) return head;
  head.m_Session = std::move(launch.Session);
  int32_t port = TMainThread::GetListenPort(firstPort);
  // Up to kPortAttempts binds; after a failure the search resumes one above the failed port, and a
  // port of 65534 or more sets port to 0, which ends the loop.
  for (int attempt = 0; attempt < kPortAttempts && port > 0; ++attempt) {
    head.m_Listener = net::CreateListenSocket("127.0.0.1", port, nullptr);
    if (head.m_Listener != net::INVALID_SOCKET) break;
    port = port < 65534 ? TMainThread::GetListenPort(port + 1) : 0;
  }
  if (head.m_Listener == net::INVALID_SOCKET) return head;
  head.m_Port = port;
  const int32_t pid = SpawnPageHost(launch.Program, folder, head.m_Session, port, firstAddress);
  // A failed spawn undoes the listener and port, leaving a head start that reports nothing
  // started.
  if (pid <= 0) {
    net::CloseSocket(std::exchange(head.m_Listener, net::INVALID_SOCKET));
    head.m_Port = 0;
    return head;
  }
  head.m_Pid = pid;
  return head;
}

// The moved-from object is left with no listener and pid 0, so its destructor closes and ends
// nothing.
TPageHostHeadStart::TPageHostHeadStart(TPageHostHeadStart&& other) noexcept
    : m_Listener(std::exchange(other.m_Listener, net::INVALID_SOCKET)),
      m_Port(std::exchange(other.m_Port, 0)),
      m_Session(std::move(other.m_Session)),
      m_Pid(std::exchange(other.m_Pid, 0)),
      m_TakenOver(std::exchange(other.m_TakenOver, false)) {}

TPageHostHeadStart::~TPageHostHeadStart() { Abandon(); }

net::TSocket TPageHostHeadStart::TakeOver() {
  if (!Started() || m_TakenOver) return net::INVALID_SOCKET;
  // Marking it taken stops Abandon from ending the page host's group.
  m_TakenOver = true;
  return std::exchange(m_Listener, net::INVALID_SOCKET);
}

void TPageHostHeadStart::Abandon() {
  if (m_Listener != net::INVALID_SOCKET) net::CloseSocket(std::exchange(m_Listener, net::INVALID_SOCKET));
  // Its group too: engine processes it may have started already have nobody to serve.
  if (Started() && !m_TakenOver) os::TerminateGroup(m_Pid);
  // Cleared so Started() is false afterwards and a second call terminates nothing.
  m_Pid = 0;
}
