/*
 * Finds a session bus from its address variable or a socket in the runtime folder, and without one
 * sets the toolkit's settings backend to memory.
 */
#include "platform/rtl/SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace rtl {

bool HasSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  // A bus file that is not a socket does not count.
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void KeepToolkitSettingsWithoutBus() {
  if (const char* chosen = std::getenv("GSETTINGS_BACKEND"); chosen && *chosen) return;
  if (!HasSessionBus()) ::setenv("GSETTINGS_BACKEND", "memory", 1);
}

}  // namespace rtl
