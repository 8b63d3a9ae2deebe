/*
 * Stamps a regular file from one stat call: modification time in nanoseconds, and size; any other
 * path gives nothing.
 */
#include "platform/rtl/FileStamp.h"

#include <sys/stat.h>

#include <string>

namespace rtl {

std::optional<TFileStamp> FileStampOf(std::string_view path) {
  struct stat st{};
  if (stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return TFileStamp{int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size)};
}

}  // namespace rtl
