// Signals to process groups reach only groups a child of ours leads, and only the processes that
// were in them: never a process that took over a number after the child was reaped.
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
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

namespace {

// Process handles (pidfds) this process holds open.
int OpenProcessHandles() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec).string() == "anon_inode:[pidfd]") ++n;
  }
  return n;
}

// A leader in a group of its own that leaves a sleep behind in it and ends; the sleep's pid.
int LeaderThatLeavesAMember(const TempFolder& dir, const std::string& name, int32_t* leaderOut = nullptr,
                            const std::string& seconds = "60") {
  const int32_t leader = os::Spawn("/bin/sh", {"sh", "-c", "sleep " + seconds + " & echo $! > " + name + "; exit 0"},
                                   dir.Path(), {}, os::spOwnGroup);
  EXPECT_GT(leader, 0);
  EXPECT_TRUE(os::WaitForChild(leader, 10000));
  if (leaderOut) *leaderOut = leader;
  const int member = NumberIn(dir, name);
  EXPECT_GT(member, 0);
  return member;
}

}  // namespace

// A group that ended and was asked to end keeps no handle: nobody will sweep it later.
TEST(SpawnGroup, AnEndedGroupAskedToEndKeepsNoHandles) {
  TempFolder dir;
  const int before = OpenProcessHandles();
  int32_t leader = 0;
  const int member = LeaderThatLeavesAMember(dir, "m.pid", &leader);
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(member, "sleep"); }));
  EXPECT_EQ(OpenProcessHandles(), before + 1) << "what the ended leader left is held for a sweep";
  EXPECT_TRUE(os::TerminateGroup(leader));
  EXPECT_EQ(OpenProcessHandles(), before);
  EXPECT_EQ(os::HeldGroupHandles(), 0u);
  EXPECT_TRUE(PollUntil([&] { return !ProcessRuns(member); }));
  EXPECT_FALSE(os::TerminateGroup(leader)) << "forgotten once asked";
}

// A head start abandoned while its page host ran: the group was asked whole, so what its
// leader leaves when it ends (here one that ignores the ask) is not held for the whole run.
TEST(SpawnGroup, AGroupAskedWhileItsLeaderRanIsForgottenWhenTheLeaderEnds) {
  TempFolder dir;
  const int before = OpenProcessHandles();
  const int32_t leader = os::Spawn("/bin/sh", {"sh", "-c", "(trap '' TERM; exec sleep 60) & echo $! > m.pid; wait"},
                                   dir.Path(), {}, os::spOwnGroup);
  ASSERT_GT(leader, 0);
  ASSERT_TRUE(PollUntil([&] { return NumberIn(dir, "m.pid") > 0; }));
  const int member = NumberIn(dir, "m.pid");
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(member, "sleep"); }));
  EXPECT_TRUE(os::TerminateGroup(leader));
  ASSERT_TRUE(os::WaitForChild(leader, 10000));
  EXPECT_TRUE(ProcessRuns(member)) << "it ignores the ask";
  EXPECT_EQ(OpenProcessHandles(), before);
  EXPECT_EQ(os::HeldGroupHandles(), 0u);
  ::kill(member, SIGKILL);
}

// Members that ended on their own give their handles back at the table's next use.
TEST(SpawnGroup, HandlesOfMembersThatEndedAreClosed) {
  TempFolder dir;
  const int before = OpenProcessHandles();
  const int member = LeaderThatLeavesAMember(dir, "m.pid");
  ASSERT_TRUE(PollUntil([&] { return RunsProgram(member, "sleep"); }));
  ASSERT_EQ(OpenProcessHandles(), before + 1);
  ::kill(member, SIGKILL);
  ASSERT_TRUE(PollUntil([&] { return !ProcessRuns(member); }));
  const int32_t next = os::Spawn("/bin/true", {"true"}, dir.Path());
  ASSERT_GT(next, 0);
  EXPECT_EQ(OpenProcessHandles(), before) << "an ended member's handle is still held";
  EXPECT_TRUE(os::WaitForChild(next, 10000));
}

// The number of an ended group taken again by a new child of ours: the old group's handles are
// closed, and the number names the new group.
TEST(SpawnGroup, AReusedNumberClosesTheEndedGroupsHandles) {
  // Orphans come to this process, so it can reap the old member and free the number.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempFolder dir;
  const int before = OpenProcessHandles();
  int32_t leader = 0;
  // The member ends soon after its leader, and stays unreaped (its group's number taken) until
  // this process reaps it.
  const int member = LeaderThatLeavesAMember(dir, "m.pid", &leader, "1");
  ASSERT_GT(member, 0);
  ASSERT_EQ(::waitpid(member, nullptr, 0), member);
  ASSERT_EQ(OpenProcessHandles(), before + 1);
  // Hold the table still: no other Spawn of this process prunes meanwhile.
  std::FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
  if (!last) GTEST_SKIP() << "cannot choose the next process number: " << std::strerror(errno);
  std::fprintf(last, "%d", leader - 1);
  const bool chosen = std::fclose(last) == 0;
  const int32_t again = os::Spawn("/bin/sh", {"sh", "-c", "sleep 60"}, dir.Path(), {}, os::spOwnGroup);
  ASSERT_GT(again, 0);
  if (!chosen || again != leader) {
    os::TerminateGroup(again);
    GTEST_SKIP() << "another process took the number first";
  }
  EXPECT_EQ(OpenProcessHandles(), before) << "the ended group's handles were kept under the new child";
  EXPECT_TRUE(os::TerminateGroup(again));
  int code = 0;
  EXPECT_TRUE(os::WaitForChild(again, 10000, &code));
  EXPECT_EQ(code, 128 + SIGTERM);
}
