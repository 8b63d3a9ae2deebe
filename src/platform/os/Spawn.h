// Starting a program by its path: argv (no shell between, so no text is ever parsed as a
// command), a working folder and a few extra environment entries. The user's programs start
// through Launcher.h, which comes here for those without a desktop entry. Children are reaped
// by a waiter thread, so none is left a zombie; callers that care may wait for an exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace os {

// One environment entry: name and value ("SKIFF_SESSION", "{...}").
using TEnvEntry = std::pair<std::string, std::string>;

// How a child is started.
enum TSpawnFlags : uint32_t {
  spNone = 0,
  // In a session (and process group) of its own: it outlives us and no signal of our terminal
  // or group reaches it (an installer that must keep running after the updater has ended).
  spDetached = 1,
  // Its standard output and error go nowhere: a helper's chatter is not ours to print.
  spQuiet = 2,
  // In a process group of its own, which it leads: what it starts stays in that group after it
  // has ended, where EndGroupMembers finds it.
  spOwnGroup = 4,
};

// The environment a program started for the user gets: ours, with what rtl::UseOwnProgramEnvironment
// and rtl::UseOwnSetting set for our own programs given back as the user had it, plus extraEnv
// (an entry replaces one of the same name); "NAME=value" each.
std::vector<std::string> UserProgramEnvironment(const std::vector<TEnvEntry>& extraEnv = {});

// Starts program (a path) with argv (argv[0] included; empty: the program path alone) in
// workingFolder (empty: the caller's), with UserProgramEnvironment(extraEnv) and no descriptor
// of ours but 0, 1 and 2. Returns the child's process id, or -errno when it could not be started (a missing or non-executable program, a missing folder, a file the system cannot
// run, such as a script without "#!").
int32_t Spawn(const std::string& program, const std::vector<std::string>& argv,
              const std::string& workingFolder, const std::vector<TEnvEntry>& extraEnv = {},
              uint32_t flags = spNone);

// Waits up to timeoutMs for a child started by Spawn to end; true with its exit code (128 +
// signal number for a child killed by a signal) once it has. A child that was never started
// by Spawn answers false.
bool WaitForChild(int32_t pid, uint32_t timeoutMs, int* exitCode = nullptr);

// True while a child started by Spawn has not yet ended.
bool ChildRunning(int32_t pid);

// Kills (SIGKILL) every process still in process group `group` whose program file is named one
// of programs; others in the group are left alone. Only a group a child started with spOwnGroup
// leads: while that child runs, its group's members; once it has ended, those that were in its
// group when it ended (held by pidfd, so a process that later takes one's pid, or the group's
// number, is never hit). After its leader has ended a group is swept once and then forgotten,
// as it is once every member it left has ended. Returns how many were killed.
int EndGroupMembers(int32_t group, const std::vector<std::string>& programs);

// Asks every process of process group `group` to end (SIGTERM): a child started with spOwnGroup
// and what it has started; once that child has ended, only what it left in its group then. A
// group asked is not kept for a later EndGroupMembers: once its leader has ended (now or later)
// what it left is asked and forgotten. False when there was none to ask, or the group is not one
// a child of ours leads.
bool TerminateGroup(int32_t group);

// How many handles of processes left in ended groups the table holds (for tests).
size_t HeldGroupHandles();

}  // namespace os
