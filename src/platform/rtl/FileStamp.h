// What tells one version of a file from the next without reading it: modification time and
// size. Caches of decoded pictures key on it, so a replaced file shows at the next use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rtl {

struct TFileStamp {
  int64_t MTimeNs = 0;
  int64_t Size = 0;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of a regular file; nothing when there is no such file.
std::optional<TFileStamp> FileStampOf(std::string_view path);

}  // namespace rtl
