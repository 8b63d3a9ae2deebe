#include "platform/os/Spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace os {

namespace {

struct TChildTable {
  std::mutex Lock;
  std::condition_variable Ended;
  std::map<int32_t, int> ExitCodes;  // children that ended
  std::map<int32_t, bool> Running;   // children whose waiter still waits
};

TChildTable& Children() {
  // Never destroyed: waiter threads may still run while the process ends.
  static TChildTable* table = new TChildTable;
  return *table;
}

void ReapChild(int32_t pid) {
  int status = 0;
  int code = -1;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      break;
    }
    if (r < 0 && errno == EINTR) continue;
    break;  // ECHILD: someone else reaped it (or SIGCHLD is ignored)
  }
  TChildTable& t = Children();
  {
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Running.erase(pid);
    t.ExitCodes[pid] = code;
  }
  t.Ended.notify_all();
}

// The caller's environment with extra entries replacing those of the same name.
std::vector<std::string> BuildEnvironment(const std::vector<TEnvEntry>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const size_t nameLen = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
    bool replaced = false;
    for (const auto& [name, value] : extraEnv)
      if (name.size() == nameLen && std::strncmp(*e, name.data(), nameLen) == 0) replaced = true;
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
  return env;
}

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
  std::vector<std::string> env = BuildEnvironment(extraEnv);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  if (flags & spQuiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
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

}  // namespace

int EndGroupMembers(int32_t group, const std::vector<std::string>& programs) {
  // Group 1 or less would be init's or every process's.
  if (group <= 1) return 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  int killed = 0;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 1 || *end != '\0' || pid == ::getpid()) continue;
    int32_t pgrp = 0;
    char state = 0;
    if (!ReadGroupAndState(static_cast<int32_t>(pid), pgrp, state) || pgrp != group || state == 'Z') continue;
    const std::string name = ProgramName(static_cast<int32_t>(pid));
    bool listed = false;
    for (const std::string& p : programs) listed = listed || (!name.empty() && name == p);
    if (listed && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
  }
  ::closedir(proc);
  return killed;
}

bool TerminateGroup(int32_t group) {
  // Group 1 or less would be init's or every process's.
  return group > 1 && ::kill(-static_cast<pid_t>(group), SIGTERM) == 0;
}

}  // namespace os
