// Without a session bus the toolkit's settings stay in memory; with one, or a store the user
// chose, nothing changes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rtl/SessionBus.h"

namespace {

struct TCase {
  const char* Name;
  const char* BusAddress;   // DBUS_SESSION_BUS_ADDRESS, or null
  bool RuntimeSocket;       // XDG_RUNTIME_DIR holds a "bus" socket
  bool RuntimePlainFile;    // XDG_RUNTIME_DIR holds a "bus" that is no socket
  const char* Chosen;       // GSETTINGS_BACKEND before the call, or null
  const char* Expected;     // GSETTINGS_BACKEND after it, or null
};

// In a child, so the test's own environment stays.
std::string BackendAfterCall(const TCase& c, const std::string& runtime) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND"}) ::unsetenv(name);
    if (c.BusAddress) ::setenv("DBUS_SESSION_BUS_ADDRESS", c.BusAddress, 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (c.Chosen) ::setenv("GSETTINGS_BACKEND", c.Chosen, 1);
    rtl::KeepToolkitSettingsWithoutBus();
    const char* v = std::getenv("GSETTINGS_BACKEND");
    const std::string text = v ? v : "(unset)";
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

std::string MakeRuntimeFolder(bool socketBus, bool plainBus) {
  char tmpl[] = "/tmp/qelm-runtime-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  const std::string bus = dir + "/bus";
  if (socketBus) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, bus.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  } else if (plainBus) {
    FILE* f = std::fopen(bus.c_str(), "w");
    if (f) std::fclose(f);
  }
  return dir;
}

TEST(SessionBusTest, TheToolkitKeepsItsSettingsInMemoryOnlyWithoutABus) {
  const TCase cases[] = {
      {"no bus at all", nullptr, false, false, nullptr, "memory"},
      {"a bus named by the environment", "unix:path=/nowhere", false, false, nullptr, "(unset)"},
      {"the runtime folder's bus", nullptr, true, false, nullptr, "(unset)"},
      {"a runtime 'bus' that is no socket", nullptr, false, true, nullptr, "memory"},
      {"the user's own store, no bus", nullptr, false, false, "keyfile", "keyfile"},
      {"the user's own store, a bus", "unix:path=/nowhere", false, false, "dconf", "dconf"},
  };
  for (const TCase& c : cases) {
    const std::string runtime = MakeRuntimeFolder(c.RuntimeSocket, c.RuntimePlainFile);
    EXPECT_EQ(BackendAfterCall(c, runtime), c.Expected) << c.Name;
    ::unlink((runtime + "/bus").c_str());
    ::rmdir(runtime.c_str());
  }
}

}  // namespace
