// The INI reader of every link payload: any bytes parse, and the reads answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/uMemIni.h"
#include "platform/rtl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(data, static_cast<int32_t>(size));
  rtl::TStringList names;
  ini.ReadSections(names);
  for (int i = 0; i < names.Count() && i < 32; ++i) {
    (void)ini.MemIniReadString(names[i], "URL", "");
    (void)ini.MemIniReadInteger(names[i], "TabID", 0);
  }
  for (const auto& rec : ini.pSectionsList()) {
    TSectionsRecord copy = *rec;
    for (const TContentRecord& key : copy.Keys()) (void)copy.Find(key.Key);
  }
  return 0;
}
