// Runs one launcher call in a process of its own (GLib reads the XDG folders once per process),
// as one of our programs would make it: our language, settings store and engine setting set
// over the user's, and descriptors of ours open without close-on-exec (a download's file, a
// socket), as a library may leave them.
//   viewer OUT          writes the desktop's viewer of plain text (its desktop id) into OUT
//   view FILE           shows FILE in that viewer
//   open PATH           opens PATH (a file or a folder) with the desktop's default application
//   run PROGRAM ARGS…   starts PROGRAM by its path
// Exits 0 when the call said it started something.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Launcher.h"
#include "platform/os/TextViewer.h"
#include "platform/rtl/ProgramEnvironment.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "viewer") {
    std::ofstream out(argv[2]);
    out << os::DefaultTextViewer();
    return out ? 0 : 1;
  }
  // The user's environment: French, no locale override, no bus (so we pick the memory store).
  for (const char* name : {"LC_ALL", "GSETTINGS_BACKEND", "WEBKIT_SKIA_ENABLE_CPU_RENDERING",
                           "DBUS_SESSION_BUS_ADDRESS"})
    ::unsetenv(name);
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime", 1);
  ::setenv("LANGUAGE", "fr_FR", 1);
  rtl::UseOwnProgramEnvironment();
  rtl::UseOwnSetting("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");

  // Ours, inheritable: the download being written, a socket, one far up the table.
  const std::string held = std::string(::getenv("LAUNCH_HELD_FILE") ? ::getenv("LAUNCH_HELD_FILE") : "/dev/null");
  const int file = ::open(held.c_str(), O_RDWR | O_CREAT, 0600);
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  if (file < 0 || sock < 0 || ::dup2(file, 77) != 77) return 3;

  std::string error;
  bool ok = false;
  if (mode == "view") {
    const std::string id = os::DefaultTextViewer();
    ok = !id.empty() && os::LaunchUserProgram({id, {argv[2]}, {}}, {}, 0).Ok;
  } else if (mode == "open") {
    ok = os::OpenWithDefaultApplication(argv[2], &error);
  } else if (mode == "run") {
    std::vector<std::string> args(argv + 2, argv + argc);
    const os::TLaunchResult r = os::LaunchUserProgram({{}, {}, args});
    int code = -1;
    ok = r.Ok && r.Pid > 0 && os::WaitForChild(r.Pid, 20000, &code) && code == 0;
  }
  if (!ok && !error.empty()) std::fprintf(stderr, "launcher child: %s\n", error.c_str());
  return ok ? 0 : 1;
}
