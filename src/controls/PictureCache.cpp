/*
 * Get compares the file's current stamp with the cached entry's on every call, decoding again only
 * when they differ.
 */
#include "controls/PictureCache.h"

IGPBitmap TPictureCache::Get(const std::string& path) {
  if (path.empty()) return nullptr;
  const auto stamp = rtl::FileStampOf(path);
  // A file that is gone or unstamped also drops its entry.
  if (!stamp) {
    fEntries.erase(path);
    return nullptr;
  }
  auto it = fEntries.find(path);
  if (it != fEntries.end() && it->second.Stamp == *stamp) return it->second.Picture;
  ++fDecodes;
  IGPBitmap picture = gp::TGPBitmap::FromFile(path);
  fEntries[path] = {*stamp, picture};
  return picture;
}
