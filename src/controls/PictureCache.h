// Decoded pictures kept by path, modification time and size: a control that repaints often (the
// suggestion list on every mouse move, a backdrop on every resize) decodes each file once, and
// a file replaced on disk shows at the next paint.
#pragma once

#include <map>
#include <string>

#include "controls/GDIPlusUse.h"
#include "platform/rtl/FileStamp.h"

class TPictureCache {
 public:
  // The picture of the file as it is now; nullptr when it is missing or unreadable.
  IGPBitmap Get(const std::string& path);
  void Clear() { fEntries.clear(); }
  // Files decoded so far (a cache hit decodes nothing).
  int DecodeCount() const { return fDecodes; }

 private:
  struct TEntry {
    rtl::TFileStamp Stamp;
    IGPBitmap Picture;
  };
  std::map<std::string, TEntry> fEntries;
  int fDecodes = 0;
};
