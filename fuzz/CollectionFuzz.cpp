// Collection.xml, the recommended sites the shell downloads, on any bytes: only named folders,
// sites numbered 1, 2, 3 ... in file order, every text within its limit.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "shell/uCollectionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  std::vector<TCollectionFolderText> folders;
  const bool parsed = ParseCollectionText(std::string(reinterpret_cast<const char*>(data), size), doc, folders);
  if (!parsed && (!folders.empty() || doc.first_child())) std::abort();
  int32_t next = 1;
  for (const TCollectionFolderText& folder : folders) {
    if (folder.sDir.empty() || rtl::Utf8ToGbk(folder.sDir).size() > kCollectionTextBytes) std::abort();
    for (const auto& site : folder.Sites) {
      if (site->iTag != next++) std::abort();
      if (rtl::Utf8ToGbk(site->sTitle).size() > kCollectionTextBytes) std::abort();
      if (rtl::Utf8ToGbk(site->sIcon).size() > kCollectionTextBytes) std::abort();
      if (rtl::Utf16Length(site->sUrl) > kCollectionUrlUnits) std::abort();
    }
  }
  return 0;
}
