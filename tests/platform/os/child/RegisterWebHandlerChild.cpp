// Registers argv[1] as the web-link handler "qelm.desktop" in a process of its own (GLib reads
// HOME and the XDG folders once per process, so each test gives its child its own). Prints the
// defaults of both schemes afterwards; exit 0 when RegisterWebHandler answered true.
#include <cstdio>

#include "platform/os/DesktopIntegration.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  os::TWebHandlerEntry e;
  e.Name = "Vantri浏览器";
  e.ProgramPath = argv[1];
  std::string error;
  const bool ok = os::RegisterWebHandler(e, &error);
  std::printf("%s\nhttp=%s\nhttps=%s\n", ok ? "ok" : error.c_str(), os::DefaultHandlerOfScheme("http").c_str(),
              os::DefaultHandlerOfScheme("https").c_str());
  return ok ? 0 : 1;
}
