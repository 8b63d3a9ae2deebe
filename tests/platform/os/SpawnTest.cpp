#include "platform/os/Spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/qelm-spawn-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

}  // namespace

TEST(Spawn, ArgumentsReachTheChildUnparsedInItsWorkingFolder) {
  TempFolder dir;
  // Text a shell would expand or split arrives exactly as given.
  const std::string tricky = "a b; $(touch pwned) 'q' \"d\" *";
  const int32_t pid = os::Spawn("/bin/sh",
                                {"sh", "-c", "printf '%s\\n' \"$1\" \"$PWD\" \"$QELM_X\" > out.txt",
                                 "sh", tricky},
                                dir.path, {{"QELM_X", "value=1"}});
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.Read("out.txt"), tricky + "\n" + dir.path + "\nvalue=1\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/pwned"));
}

TEST(Spawn, ExtraEntryReplacesOneOfTheSameName) {
  TempFolder dir;
  ::setenv("QELM_SPAWN_TEST", "old", 1);
  const int32_t pid = os::Spawn("/bin/sh", {"sh", "-c", "env > env.txt"}, dir.path,
                                {{"QELM_SPAWN_TEST", "new"}});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(os::WaitForChild(pid, 10000));
  const std::string env = dir.Read("env.txt");
  EXPECT_NE(env.find("QELM_SPAWN_TEST=new\n"), std::string::npos);
  EXPECT_EQ(env.find("QELM_SPAWN_TEST=old"), std::string::npos);
  ::unsetenv("QELM_SPAWN_TEST");
}

TEST(Spawn, ChildrenAreReapedAndExitCodesKept) {
  TempFolder dir;
  const int32_t pid = os::Spawn("/bin/sh", {"sh", "-c", "exit 3"}, dir.path);
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(os::ChildRunning(pid));
  // Reaped: no zombie entry is left.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST(Spawn, MissingProgramOrFolderIsAnError) {
  TempFolder dir;
  EXPECT_LT(os::Spawn(dir.path + "/nothing", {}, dir.path), 0);
  EXPECT_LT(os::Spawn("/bin/sh", {"sh", "-c", "true"}, dir.path + "/missing"), 0);
  EXPECT_LT(os::Spawn("", {}, ""), 0);
  EXPECT_FALSE(os::WaitForChild(999999, 10));
}

TEST(Spawn, DetachedChildHasASessionOfItsOwn) {
  TempFolder dir;
  const int32_t pid = os::Spawn("/bin/sh", {"sh", "-c", "sleep 0.3"}, dir.path, {}, os::spDetached);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_NE(::getsid(pid), ::getsid(0));
  EXPECT_TRUE(os::WaitForChild(pid, 10000));
  const int32_t attached = os::Spawn("/bin/sh", {"sh", "-c", "sleep 0.3"}, dir.path);
  ASSERT_GT(attached, 0);
  EXPECT_EQ(::getsid(attached), ::getsid(0));
  EXPECT_TRUE(os::WaitForChild(attached, 10000));
}

TEST(Spawn, ScriptWithoutInterpreterLineIsNotRun) {
  TempFolder dir;
  const std::string script = dir.path + "/setup.sh";
  {
    std::ofstream out(script);
    out << "touch ran\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  EXPECT_LT(os::Spawn(script, {script}, dir.path), 0);
  ::usleep(100000);
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/ran"));
}

// A quiet child's output goes nowhere; its exit code still comes back.
TEST(Spawn, QuietChildWritesNothingOfOurs) {
  TempFolder dir;
  const int32_t pid = os::Spawn("/bin/sh", {"sh", "-c", "sleep 1; echo chatter; echo more >&2; exit 4"}, dir.path,
                                {}, os::spQuiet);
  ASSERT_GT(pid, 0);
  for (int fd : {1, 2}) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0) << link;
    EXPECT_STREQ(target, "/dev/null") << fd;
  }
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 4);
}

namespace {

// Running, neither ended nor a zombie left for a parent that does not reap it.
bool Runs(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A forked child is its parent's program until it has exec'd: wait until pid runs program.
bool RunsProgram(int pid, const std::string& program) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int waited = 0; waited < 10000; waited += 20) {
    std::error_code ec;
    if (std::filesystem::read_symlink(exe, ec).filename() == program) return true;
    ::usleep(20000);
  }
  return false;
}

bool GoneWithin(int pid, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (!Runs(pid)) return true;
    ::usleep(20000);
  }
  return !Runs(pid);
}

}  // namespace

// A child in a group of its own starts two programs and ends: of what it left in its group,
// the programs named are killed and the others are not; the same program outside the group is
// left alone too.
TEST(Spawn, EndGroupMembersKillsOnlyTheNamedProgramsOfThatGroup) {
  TempFolder dir;
  const int32_t outsider = os::Spawn("/bin/sh", {"sh", "-c", "exec sleep 60"}, dir.path);
  ASSERT_GT(outsider, 0);
  const int32_t leader = os::Spawn(
      "/bin/sh", {"sh", "-c", "sleep 60 & echo $! > sleep.pid; tail -f /dev/null & echo $! > tail.pid; exit 0"},
      dir.path, {}, os::spOwnGroup);
  ASSERT_GT(leader, 0);
  ASSERT_TRUE(os::WaitForChild(leader, 10000));
  const int sleeper = std::atoi(dir.Read("sleep.pid").c_str());
  const int tailer = std::atoi(dir.Read("tail.pid").c_str());
  ASSERT_GT(sleeper, 0);
  ASSERT_GT(tailer, 0);
  EXPECT_EQ(::getpgid(sleeper), leader);
  EXPECT_EQ(::getpgid(tailer), leader);
  // Each is the shell until its exec: the sweep reads what the processes run by then.
  ASSERT_TRUE(RunsProgram(sleeper, "sleep"));
  ASSERT_TRUE(RunsProgram(tailer, "tail"));
  ASSERT_TRUE(RunsProgram(outsider, "sleep"));

  EXPECT_EQ(os::EndGroupMembers(leader, {"sleep", "WebKitWebProcess"}), 1);
  EXPECT_TRUE(GoneWithin(sleeper, 5000));
  EXPECT_TRUE(Runs(tailer)) << "a program not named was killed";
  EXPECT_TRUE(Runs(outsider)) << "a process of another group was killed";
  // Groups no child of ours leads are refused outright.
  EXPECT_EQ(os::EndGroupMembers(1, {"sleep"}), 0);
  EXPECT_EQ(os::EndGroupMembers(0, {"sleep"}), 0);

  ::kill(tailer, SIGKILL);
  ::kill(outsider, SIGKILL);
  EXPECT_TRUE(os::WaitForChild(outsider, 10000));
}

// Whatever we hold open without close-on-exec (a download's file, a socket, one far up the
// table) stays ours: the child gets standard input, output and error only.
TEST(Spawn, TheChildGetsStandardDescriptorsOnly) {
  TempFolder dir;
  const int file = ::open((dir.path + "/download.part").c_str(), O_RDWR | O_CREAT, 0600);
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(sock, 0);
  ASSERT_EQ(::dup2(file, 90), 90);
  const int32_t pid = os::Spawn(QELM_RECORD_LAUNCH, {QELM_RECORD_LAUNCH, dir.path}, dir.path);
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 0);
  std::istringstream fds(dir.Read("fds"));
  std::vector<std::string> numbers;
  for (std::string line; std::getline(fds, line);) numbers.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2"})) << dir.Read("fds");
  ::close(90);
  ::close(file);
  ::close(sock);
}
