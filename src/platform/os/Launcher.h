// The one way a program is started for the user (the source viewer, the opener of a file or a
// folder, the handler of a web address, the settings applet, the installer): as the desktop
// starts it. A desktop entry is launched through GIO, which expands its whole Exec line (an
// interpreter and its script, "env VAR=1 editor %f", a sandbox's runner) with the files; a
// program without one is started by path and argv. Either way the program gets the user's
// environment as it was at our start (UserProgramEnvironment: what we set for ourselves taken
// out) and no descriptor of ours but 0, 1 and 2. GLib reads the XDG folders once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Spawn.h"

namespace os {

// What to start: a desktop entry GIO knows (DesktopId, given Files as local paths), else the
// program Argv[0] (a full path) with Argv.
struct TUserProgram {
  std::string DesktopId;
  std::vector<std::string> Files;
  std::vector<std::string> Argv;
  bool Empty() const { return DesktopId.empty() && Argv.empty(); }
  bool operator==(const TUserProgram&) const = default;
};

struct TLaunchResult {
  bool Ok = false;
  // The child's process id when started by argv (WaitForChild answers for it); 0 for a
  // desktop entry, whose process GIO hands to the system and which we do not wait for.
  int32_t Pid = 0;
  std::string Error;
};

// Starts p in workingFolder (argv only; empty: ours). flags (Spawn's) apply to an argv start.
TLaunchResult LaunchUserProgram(const TUserProgram& p, const std::string& workingFolder = {},
                                uint32_t flags = spNone);

// Opens path (a file, or a folder in the file manager) with the desktop's default application
// for its content. False, with error, when there is none or it could not be started.
bool OpenWithDefaultApplication(const std::string& path, std::string* error = nullptr);

// Hands uri to the desktop's default handler of its scheme. The caller decides which schemes
// may be handed on.
bool OpenWithSchemeHandler(const std::string& uri, std::string* error = nullptr);

}  // namespace os
