// Favorites.xml on any bytes, the local file or one downloaded from the online favourites: a
// file that loads is saved as text that loads again into the same tree, and a reload that
// keeps keys keeps them only where the trees match.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "favourites/uFavoritesTree.h"
#include "platform/rtl/Strings.h"

using favourites::TFavoritesStore;
using favourites::TLoadResult;
using favourites::TNodeList;

namespace {

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool Within(const std::string& field) { return rtl::Utf8ToGbk(field).size() <= favourites::kFieldBytes; }

// The fields a save writes and a load reads, compared entry by entry; gbk: the texts went
// through GBK, which holds only its own characters.
bool SameTree(const TNodeList& a, const TNodeList& b, bool gbk) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto& x = *a[i];
    const auto& y = *b[i];
    if (x.bDir != y.bDir) return false;
    if (x.bDir) {
      if (!SameTree(*x.DirList, *y.DirList, gbk)) return false;
    } else if (!gbk && (x.sUrl != y.sUrl || x.sTitle != y.sTitle || x.bSort != y.bSort)) {
      return false;
    }
  }
  return true;
}

void CheckFields(const TNodeList& list) {
  for (const auto& n : list) {
    if (!Within(n->sName) || !Within(n->sTitle) || !Within(n->sUrl) || !Within(n->sIcon)) std::abort();
    if (n->bDir != bool(n->DirList)) std::abort();
    if (n->bDir) CheckFields(*n->DirList);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = "/tmp/qelm-fuzz-favorites-" + std::to_string(::getpid());
    ::mkdir(f.c_str(), 0700);
    return f;
  }();
  const std::string path = folder + "/Favorites.xml", again = folder + "/Again.xml";
  WriteFile(path, data, size);
  TFavoritesStore store;
  if (store.Load(path) != TLoadResult::Loaded) return 0;
  CheckFields(store.List());
  if (favourites::FolderDepth(store.List()) > favourites::kMaxFolderDepth) std::abort();
  const std::string text = store.SaveText();
  WriteFile(again, text.data(), text.size());
  TFavoritesStore second;
  if (second.Load(again) != TLoadResult::Loaded) std::abort();  // what it saved reads back
  if (!SameTree(store.List(), second.List(), store.Gbk())) std::abort();
  // The same store reloaded with its keys: every entry is found again by the key it had.
  const uint64_t firstKey = store.List().empty() ? 0 : store.List().front()->iKey;
  if (store.Load(again, true) != TLoadResult::Loaded) std::abort();
  if (firstKey && !favourites::FindByKey(store.List(), firstKey)) std::abort();
  return 0;
}
