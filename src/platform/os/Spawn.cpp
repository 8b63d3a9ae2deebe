#include "platform/os/Spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rtl/ProgramEnvironment.h"

extern char** environ;

namespace os {

namespace {

// A process group a child of ours leads. While the leader is not reaped its number names that
// group and no other; after it, only the pidfds taken while it was a zombie name what it left.
struct TLedGroup {
  bool LeaderRunning = true;
  bool Terminated = false;  // asked to end: what its leader leaves is asked too, and not kept
  std::vector<std::pair<int32_t, int>> Left;  // pid and pidfd of each member left at its end
};

struct TChildTable {
  std::mutex Lock;
  std::condition_variable Ended;
  std::map<int32_t, int> ExitCodes;  // children that ended
  std::map<int32_t, bool> Running;   // children whose waiter still waits
  std::map<int32_t, TLedGroup> Groups;  // groups our children lead, until their members are ended
};

TChildTable& Children() {
  // Never destroyed: waiter threads may still run while the process ends.
  static TChildTable* table = new TChildTable;
  return *table;
}

int PidfdOpen(int32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool PidfdSignal(int fd, int sig) { return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0; }

// Process group and state of a process, from /proc/<pid>/stat; false when it is gone.
bool ReadGroupAndState(int32_t pid, int32_t& group, char& state) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  int32_t ppid = 0;
  return std::sscanf(line.c_str() + close + 2, "%c %d %d", &state, &ppid, &group) == 3;
}

bool InGroup(int32_t pid, int32_t group) {
  int32_t pgrp = 0;
  char state = 0;
  return ReadGroupAndState(pid, pgrp, state) && pgrp == group && state != 'Z';
}

// Every live process of group but its leader, each with a pidfd opened before its group was
// checked, so the fd names a process that was in the group (not one that took its pid later).
std::vector<std::pair<int32_t, int>> OpenGroupMembers(int32_t group) {
  std::vector<std::pair<int32_t, int>> members;
  DIR* proc = ::opendir("/proc");
  if (!proc) return members;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 1 || *end != '\0' || pid == group || pid == ::getpid()) continue;
    if (!InGroup(static_cast<int32_t>(pid), group)) continue;
    const int fd = PidfdOpen(static_cast<int32_t>(pid));
    if (fd < 0) continue;
    if (InGroup(static_cast<int32_t>(pid), group))
      members.emplace_back(static_cast<int32_t>(pid), fd);
    else
      ::close(fd);
  }
  ::closedir(proc);
  return members;
}

void CloseMembers(std::vector<std::pair<int32_t, int>>& members) {
  for (auto& [pid, fd] : members) ::close(fd);
  members.clear();
}

// A pidfd turns readable once its process has ended.
bool Ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// Closes the handles of members that have ended since; a group whose leader has ended and that
// has no member left is forgotten. Under the table's lock.
void PruneGroups(std::map<int32_t, TLedGroup>& groups) {
  for (auto it = groups.begin(); it != groups.end();) {
    std::vector<std::pair<int32_t, int>>& left = it->second.Left;
    std::erase_if(left, [](const std::pair<int32_t, int>& m) {
      if (!Ended(m.second)) return false;
      ::close(m.second);
      return true;
    });
    if (!it->second.LeaderRunning && left.empty())
      it = groups.erase(it);
    else
      ++it;
  }
}

// Sends sig to what an ended leader left, then closes its handles and forgets the group.
void SignalAndForget(std::map<int32_t, TLedGroup>& groups, std::map<int32_t, TLedGroup>::iterator it, int sig,
                     bool* any = nullptr) {
  for (const auto& [pid, fd] : it->second.Left) {
    const bool sent = PidfdSignal(fd, sig);
    if (any) *any = sent || *any;
  }
  CloseMembers(it->second.Left);
  groups.erase(it);
}

int ExitCodeOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return info.si_status;
  return 128 + info.si_status;
}

void ReapChild(int32_t pid) {
  TChildTable& t = Children();
  siginfo_t info{};
  int code = -1;
  int r = 0;
  // Seen ended but left a zombie: its pid, and so its group's number, cannot be taken by
  // another process until it is reaped below.
  while ((r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
  }
  const bool seen = r == 0;  // else ECHILD: someone else reaped it (or SIGCHLD is ignored)
  if (seen) code = ExitCodeOf(info);
  bool leads = false;
  {
    std::lock_guard<std::mutex> lock(t.Lock);
    leads = t.Groups.count(pid) > 0;
  }
  std::vector<std::pair<int32_t, int>> left;
  if (leads && seen) left = OpenGroupMembers(pid);
  {
    // Reaped under the lock, with the table brought up to date before it is let go: the pid is
    // free once reaped, and a child that takes it must find its entries, not this one's end.
    std::lock_guard<std::mutex> lock(t.Lock);
    if (auto g = t.Groups.find(pid); g != t.Groups.end()) {
      g->second.LeaderRunning = false;
      CloseMembers(g->second.Left);
      g->second.Left = std::move(left);
      // A group asked to end was asked whole: what is left of it is asked again and not kept.
      if (g->second.Terminated)
        SignalAndForget(t.Groups, g, SIGTERM);
    } else {
      CloseMembers(left);
    }
    PruneGroups(t.Groups);
    if (seen) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    t.Running.erase(pid);
    t.ExitCodes[pid] = code;
  }
  t.Ended.notify_all();
}

}  // namespace

std::vector<std::string> UserProgramEnvironment(const std::vector<TEnvEntry>& extraEnv) {
  std::vector<TEnvEntry> entries;
  std::vector<std::string> dropped;
  for (const auto& [name, value] : rtl::UserEnvironment()) {
    if (value) entries.emplace_back(name, *value);
    else dropped.push_back(name);
  }
  for (const TEnvEntry& e : extraEnv) {
    std::erase_if(entries, [&](const TEnvEntry& u) { return u.first == e.first; });
    std::erase(dropped, e.first);
    entries.push_back(e);
  }
  auto named = [](const char* entry, size_t nameLen, const std::string& name) {
    return name.size() == nameLen && std::strncmp(entry, name.data(), nameLen) == 0;
  };
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const size_t nameLen = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
    bool replaced = false;
    for (const auto& [name, value] : entries) replaced = replaced || named(*e, nameLen, name);
    for (const std::string& name : dropped) replaced = replaced || named(*e, nameLen, name);
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [name, value] : entries) env.push_back(name + "=" + value);
  return env;
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

int32_t Spawn(const std::string& program, const std::vector<std::string>& argv,
              const std::string& workingFolder, const std::vector<TEnvEntry>& extraEnv,
              uint32_t flags) {
  if (program.empty()) return -ENOENT;
  // Fail here rather than in the child, where only an exit code 127 would tell.
  if (::access(program.c_str(), X_OK) != 0) return -errno;
  if (!workingFolder.empty() && ::access(workingFolder.c_str(), X_OK) != 0) return -errno;

  std::vector<std::string> args = argv.empty() ? std::vector<std::string>{program} : argv;
  std::vector<std::string> env = UserProgramEnvironment(extraEnv);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  if (flags & spQuiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Whatever of ours was opened without close-on-exec (a library's file, a socket, a download
  // another thread opens at this moment) stays ours: the child gets 0, 1 and 2 only.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and an empty mask, whatever ours are.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short spawnFlags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (flags & spDetached) spawnFlags |= POSIX_SPAWN_SETSID;
  if ((flags & spOwnGroup) && !(flags & spDetached)) {
    spawnFlags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);  // 0: the child's own pid
  }
  posix_spawnattr_setflags(&attr, spawnFlags);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -rc;

  {
    TChildTable& t = Children();
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Running[pid] = true;
    t.ExitCodes.erase(pid);
    // A number taken again: whatever the table still held under it named an ended group.
    if (auto old = t.Groups.find(pid); old != t.Groups.end()) {
      CloseMembers(old->second.Left);
      t.Groups.erase(old);
    }
    PruneGroups(t.Groups);
    if ((flags & spOwnGroup) && !(flags & spDetached)) t.Groups[pid] = TLedGroup{};
  }
  std::thread(ReapChild, static_cast<int32_t>(pid)).detach();
  return pid;
}

bool WaitForChild(int32_t pid, uint32_t timeoutMs, int* exitCode) {
  TChildTable& t = Children();
  std::unique_lock<std::mutex> lock(t.Lock);
  auto ended = [&] { return t.ExitCodes.count(pid) > 0; };
  if (!t.Running.count(pid) && !ended()) return false;
  if (!t.Ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) return false;
  if (exitCode) *exitCode = t.ExitCodes[pid];
  return true;
}

bool ChildRunning(int32_t pid) {
  TChildTable& t = Children();
  std::lock_guard<std::mutex> lock(t.Lock);
  return t.Running.count(pid) > 0;
}

namespace {

std::string ProgramName(int32_t pid) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string path(target, static_cast<size_t>(n));
  // A program file replaced on disk while it runs.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    path.resize(path.size() - kDeleted.size());
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Listed(const std::string& name, const std::vector<std::string>& programs) {
  for (const std::string& p : programs)
    if (!name.empty() && name == p) return true;
  return false;
}

// Kills those of members still in group and running one of programs. The name is read by pid,
// so the pidfd is asked afterwards whether that pid is still the process it was opened on.
int KillListed(int32_t group, const std::vector<std::pair<int32_t, int>>& members,
               const std::vector<std::string>& programs) {
  int killed = 0;
  for (const auto& [pid, fd] : members) {
    if (!InGroup(pid, group) || !Listed(ProgramName(pid), programs)) continue;
    if (PidfdSignal(fd, 0) && PidfdSignal(fd, SIGKILL)) ++killed;
  }
  return killed;
}

}  // namespace

int EndGroupMembers(int32_t group, const std::vector<std::string>& programs) {
  TChildTable& t = Children();
  std::lock_guard<std::mutex> lock(t.Lock);
  auto it = t.Groups.find(group);
  // Only a group a child of ours leads: any other number may be anybody's.
  if (it == t.Groups.end()) return 0;
  if (it->second.LeaderRunning) {
    // Its leader is not reaped while we hold the lock, so the number is its group's.
    std::vector<std::pair<int32_t, int>> members = OpenGroupMembers(group);
    const int killed = KillListed(group, members, programs);
    CloseMembers(members);
    return killed;
  }
  const int killed = KillListed(group, it->second.Left, programs);
  CloseMembers(it->second.Left);
  t.Groups.erase(it);
  PruneGroups(t.Groups);
  return killed;
}

bool TerminateGroup(int32_t group) {
  TChildTable& t = Children();
  std::lock_guard<std::mutex> lock(t.Lock);
  auto it = t.Groups.find(group);
  if (it == t.Groups.end()) return false;
  // Its leader is not reaped while we hold the lock: the number names its group and no other.
  if (it->second.LeaderRunning) {
    it->second.Terminated = true;
    return ::kill(-static_cast<pid_t>(group), SIGTERM) == 0;
  }
  // Once asked, the group is nobody's to sweep later: its handles go now.
  bool any = false;
  SignalAndForget(t.Groups, it, SIGTERM, &any);
  PruneGroups(t.Groups);
  return any;
}

size_t HeldGroupHandles() {
  TChildTable& t = Children();
  std::lock_guard<std::mutex> lock(t.Lock);
  size_t n = 0;
  for (const auto& [group, g] : t.Groups) n += g.Left.size();
  return n;
}

}  // namespace os
