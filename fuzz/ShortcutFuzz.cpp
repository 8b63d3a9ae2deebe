// Internet shortcut (.url) files as the favourites import reads them from a folder: the bytes
// are one file's contents, its name one of a few real shapes (UTF-8, GBK, shorter than ".url",
// too long for a field). Every name and URL read stays on one line within its field, the import
// takes what it read, and the export's names for it are single safe path components.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "favourites/uFavoritesTree.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/XmlFile.h"
#include "shell/uIEFavorites.h"

namespace {

bool Within(const std::string& field) { return rtl::Utf8ToGbk(field).size() <= favourites::kFieldBytes; }

bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

void CheckComponent(std::string_view text, std::string_view suffix) {
  const std::string c = SafeComponent(text, suffix);
  if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos || c.find('\0') != std::string::npos)
    std::abort();
  if (c.size() > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = "/tmp/qelm-fuzz-shortcut-" + std::to_string(::getpid());
    ::mkdir(f.c_str(), 0700);
    return f;
  }();
  static const std::string kNames[] = {
      "新浪网.url", "\xD0\xC2\xC0\xCB\xCD\xF8.url", "a", "desktop.ini", std::string(250, 'x') + ".url",
  };
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string& name = kNames[size % std::size(kNames)];
  const std::string file = folder + "/" + name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  TIEFavoritesList list;
  const bool read = RecursiveIEDirFavorites(folder, list);
  ::unlink(file.c_str());
  if (!read || list.size() != 1) std::abort();
  const TIEFavoritesEntry& entry = *list.front();
  if (entry.bDir || !Within(entry.name) || !Within(entry.url) || !OneLine(entry.url)) std::abort();
  if (!rtl::IsValidUtf8(entry.name) || !rtl::IsValidUtf8(entry.url)) std::abort();
  const std::string direct = ReadShortcutUrl(text);
  if (!OneLine(direct) || direct != rtl::Trim(direct)) std::abort();

  favourites::TNodeList tree;
  TIEImportCount count;
  ImportIE(list, tree, &count);
  if (count.Added + count.Skipped != 1) std::abort();
  if (count.Added == 1 && (tree.size() != 1 || tree.front()->sUrl != entry.url)) std::abort();
  // The names an export would make of the texts: titles come from the favourites tree, which
  // the online favourites fill from a server.
  CheckComponent(text, ".url");
  CheckComponent(text, {});
  CheckComponent(entry.name, ".url");
  return 0;
}
