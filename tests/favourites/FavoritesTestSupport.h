// Helpers of the favourites tests: a scratch folder, file bytes and a one-line form of a tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "favourites/uFavoritesTree.h"

namespace favtest {

namespace fs = std::filesystem;

inline std::string DataFile(const std::string& name) { return std::string(QELM_TEST_DATA) + "/" + name; }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder removed at the end of the test.
class TScratch {
 public:
  TScratch() {
    std::string tmpl = (fs::temp_directory_path() / "favXXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TScratch() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// "D1:name[...]" for a folder, "I2:title|url|icon|s" for an item (s = sort 0/1).
inline std::string Dump(const favourites::TNodeList& list) {
  std::string out;
  for (const auto& n : list) {
    if (!out.empty()) out += ",";
    out += (n->bDir ? "D" : "I") + std::to_string(n->iLoadID) + ":";
    if (n->bDir) {
      out += n->sName + "[" + Dump(*n->DirList) + "]";
    } else {
      out += n->sTitle + "|" + n->sUrl + "|" + n->sIcon + "|" + (n->bSort ? "1" : "0");
    }
  }
  return out;
}

}  // namespace favtest
