// The Skin.xml loader on any file: the loaders never read outside their records.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "skin/uSkinControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Created once per process; the process id in the name keeps parallel fuzzing processes from
  // writing the same file.
  static const std::string folder = [] {
    std::string f = "/tmp/qelm-fuzz-skin-" + std::to_string(::getpid());
    ::mkdir(f.c_str(), 0700);
    return f;
  }();
  {
    // The stream closes at the end of this block, so the bytes are on disk before either loader
    // reads them.
    std::ofstream out(folder + "/Skin.xml", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (TSkinLoadSet set : {lsShell, lsPageHost}) {
    TSkinControl skin(set);
    skin.SetSkinFolder(folder);
    (void)skin.LoadSkinXml();
  }
  return 0;
}
