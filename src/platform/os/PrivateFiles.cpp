#include "platform/os/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <cstdlib>
#include <mutex>

namespace os {

namespace {
std::mutex g_lock;
std::string g_folder;  // the folder made, empty until then
}  // namespace

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::string& folder = g_folder;
  // Temporary-file cleaners may remove an idle folder: make a new one when it has gone.
  struct stat st{};
  if (!folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
    return folder;
  folder.clear();
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string templ = base + "/skiff-XXXXXX";
  // mkdtemp makes the folder with mode 0700 and a name no one else holds.
  if (mkdtemp(templ.data()) == nullptr) return {};
  folder = templ;
  return folder;
}

void RemovePrivateTempFolder() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_folder.empty()) return;
  // Only what is still ours: a folder replaced by someone else's link or file is left alone.
  struct stat st{};
  if (::lstat(g_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
  }
  g_folder.clear();
}

bool WritePrivateFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The umask may only narrow the mode, but make sure no wider one survives.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

std::string FindOnPath(std::string_view name, const char* path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  if (!path) path = std::getenv("PATH");
  if (!path || !*path) return {};
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      struct stat st{};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace os
