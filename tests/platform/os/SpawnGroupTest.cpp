// Signals to process groups reach only groups a child of ours leads, and only the processes that
// were in them: never a process that took over a number after the child was reaped.
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/os/Spawn.h"
#include "support/TestProcess.h"
#include "support/TestSkin.h"

namespace {

using TempFolder = testsupport::TTempProgramFolder;

using testsupport::ProcessRuns;

// A number a child wrote into folder/name, 0 until it has.
int NumberIn(const TempFolder& dir, const std::string& name) {
  return std::atoi(testsupport::ReadAll(dir.Path() + "/" + name).c_str());
}

bool PollUntil(const std::function<bool()>& done) { return testsupport::PollUntil(done, 10000, 20); }

bool RunsProgram(int pid, const std::string& name) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == name;
}

// A child of this test (not of Spawn) leading a group of its own and running sleep: pid, or -errno.
// wantPid, when given, is the pid it must have (clone3's set_tid, which needs CAP_SYS_ADMIN).
int StartStranger(pid_t wantPid = 0) {
  clone_args args{};
  args.exit_signal = SIGCHLD;
  pid_t tid = wantPid;
  if (wantPid > 0) {
    args.set_tid = reinterpret_cast<uintptr_t>(&tid);
    args.set_tid_size = 1;
  }
  const long pid = ::syscall(SYS_clone3, &args, sizeof args);
  if (pid == 0) {
    // Only async-signal-safe calls between the clone and exec.
    ::setpgid(0, 0);
    char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    ::execv("/bin/sleep", argv);
    ::_exit(127);
  }
  if (pid < 0) return -errno;
  return static_cast<int>(pid);
}

void EndStranger(int pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

// The leader of a group of ours ends and is reaped; another process takes its number and leads
// a group of that number: neither the group signal nor the sweep reaches it.
TEST(SpawnGroup, ReapedLeadersNumberTakenByAnotherIsNotSignalled) {
  TempFolder dir;
  const int32_t leader = os::Spawn("/bin/sh", {"sh", "-c", "exit 0"}, dir.Path(), {}, os::spOwnGroup);
  ASSERT_GT(leader, 0);
  ASSERT_TRUE(os::WaitForChild(leader, 10000));
  const int stranger = StartStranger(leader);
  if (stranger < 0) GTEST_SKIP() << "cannot start a process with a chosen pid: " << std::strerror(-stranger);
  ASSERT_EQ(stranger, leader);
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(stranger, "sleep"); }));
  ASSERT_EQ(::getpgid(stranger), leader);

  EXPECT_FALSE(os::TerminateGroup(leader));
  EXPECT_EQ(os::EndGroupMembers(leader, {"sleep"}), 0);
  // A signal, had one been sent, has reached it by the time the program answers again.
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(stranger, "sleep"); }));
  EXPECT_TRUE(ProcessRuns(stranger)) << "a process that took the reaped leader's number was signalled";
  EndStranger(stranger);
}

// A group led by a process that Spawn did not start is nobody's to end.
TEST(SpawnGroup, GroupsNoChildOfOursLeadsAreRefused) {
  const int stranger = StartStranger();
  ASSERT_GT(stranger, 0);
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(stranger, "sleep") && ::getpgid(stranger) == stranger; }));

  EXPECT_EQ(os::EndGroupMembers(stranger, {"sleep"}), 0);
  EXPECT_FALSE(os::TerminateGroup(stranger));
  EXPECT_FALSE(os::TerminateGroup(::getpgrp())) << "our own group is not a child's";
  EXPECT_TRUE(ProcessRuns(stranger)) << "a group no child of ours leads was signalled";
  EndStranger(stranger);
}

// While the leader runs, the whole group is asked to end; once it has ended, what it left in
// its group still is.
TEST(SpawnGroup, TerminateGroupReachesTheGroupAndWhatAnEndedLeaderLeft) {
  TempFolder dir;
  const int32_t running = os::Spawn("/bin/sh", {"sh", "-c", "sleep 60 & echo $! > a.pid; wait"}, dir.Path(), {},
                                    os::spOwnGroup);
  ASSERT_GT(running, 0);
  ASSERT_TRUE(PollUntil([&] { return NumberIn(dir, "a.pid") > 0; }));
  const int member = NumberIn(dir, "a.pid");
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(member, "sleep"); }));
  EXPECT_TRUE(os::TerminateGroup(running));
  EXPECT_TRUE(os::WaitForChild(running, 10000));
  EXPECT_TRUE(PollUntil([&] { return !ProcessRuns(member); }));

  const int32_t ended = os::Spawn("/bin/sh", {"sh", "-c", "sleep 60 & echo $! > b.pid; exit 0"}, dir.Path(), {},
                                  os::spOwnGroup);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(os::WaitForChild(ended, 10000));
  const int left = NumberIn(dir, "b.pid");
  ASSERT_GT(left, 0);
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(left, "sleep"); }));
  EXPECT_TRUE(os::TerminateGroup(ended));
  EXPECT_TRUE(PollUntil([&] { return !ProcessRuns(left); }));
}
