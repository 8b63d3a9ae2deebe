#include "platform/os/Folders.h"

#include <filesystem>
#include <system_error>

namespace os {

bool EmptyFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The folder itself may be a link: then only what lies in its target's real folder would be
  // at stake, and that is not ours.
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || !fs::exists(st)) return true;
  if (!fs::is_directory(st)) return false;
  bool ok = true;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    std::error_code rec;
    // remove_all looks at each entry with symlink_status: a link is unlinked, never followed.
    fs::remove_all(it->path(), rec);
    if (rec) ok = false;
  }
  return ok;
}

}  // namespace os
