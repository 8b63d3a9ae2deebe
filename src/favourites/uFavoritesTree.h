// The local favourites in memory and in Favorites.xml, without any window.
//
// The tree is folders and items (TMemuNodeInfo) below a root (TFavoritesRecord); a folder owns
// its list and the nodes in it. TFavoritesStore keeps the tree and the XML document of the file
// between loads: a load numbers every entry 1..n in pre-order (iLoadID), a save rebuilds the
// document element's children from the tree and keeps the element and the declaration. Every
// node also has iKey, unique in the run and never saved, so a window can keep pointing at an
// entry across a save and reload (FindByKey). Text is UTF-8, every field cut to 200 GBK bytes.
// Window thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace favourites {

struct TMemuNodeInfo;
using PMemuNodeInfo = TMemuNodeInfo*;
using TNodeList = std::vector<std::unique_ptr<TMemuNodeInfo>>;

// Bytes a text field holds in the code page the file format was made for.
inline constexpr size_t kFieldBytes = 200;
// Folders nested deeper than this make a file unreadable (the load recurses).
inline constexpr int kMaxFolderDepth = 64;
// What a folder whose name is blank is written as, so it reads back as a folder.
inline constexpr char kNewFolderName[] = "新建文件夹";

// A new key, unique in the run (never 0).
uint64_t NewNodeKey();
// The text cut to kFieldBytes GBK bytes on a character boundary.
std::string CutField(std::string_view text);

struct TMemuNodeInfo {
  int32_t iLoadID = 0;
  bool bDir = false;
  std::string sName;
  std::unique_ptr<TNodeList> DirList;  // folders only
  std::string sTitle;
  std::string sUrl;
  std::string sIcon;
  bool bSort = false;
  uint64_t iKey = NewNodeKey();

  static std::unique_ptr<TMemuNodeInfo> NewFolder(std::string_view name, int32_t loadId);
  static std::unique_ptr<TMemuNodeInfo> NewItem(std::string_view title, std::string_view url, int32_t loadId);
};

struct TFavoritesRecord {
  TNodeList DirList;
};
using PFavoritesRecord = TFavoritesRecord*;

// ---- searches over a list and everything below it (depth-first, each list in order, a folder
// compared before its entries are searched) ----

// The entry with that number; detach takes it out of its list (the caller then owns it).
PMemuNodeInfo GetNode(TNodeList& list, int32_t id, bool detach, std::unique_ptr<TMemuNodeInfo>* detached = nullptr);
// Removes and frees the first entry with that number (a folder with its subtree); false when absent.
bool DelFavorites(TNodeList& list, int32_t id);
// Frees every entry of the folder.
void DelAllItem(TMemuNodeInfo& folder);
PMemuNodeInfo FindByKey(TNodeList& list, uint64_t key);
// Removes and frees the node with that key (a folder with its subtree); false when absent.
bool DeleteByKey(TNodeList& list, uint64_t key);
// The list that holds the node with that key (null when absent).
TNodeList* ListHolding(TNodeList& list, uint64_t key);
// The first folder with that number.
PMemuNodeInfo FindFolder(TNodeList& list, int32_t id);
// Names trimmed and compared ignoring ASCII case.
PMemuNodeInfo FindFolderByName(TNodeList& list, std::string_view name);
// URLs trimmed and compared ignoring ASCII case.
PMemuNodeInfo FindItemByUrl(TNodeList& list, std::string_view url);
// Whether the node with key `inner` is `outer` or lies below it.
bool IsInside(const TMemuNodeInfo& outer, uint64_t inner);
// The largest iLoadID at any depth (0 for an empty list).
int32_t MaxLoadID(const TNodeList& list);
// Entries at every depth.
int CountEntries(const TNodeList& list);
// The level of the node with that key (1 at the top of the list; 0 when absent).
int LevelOf(const TNodeList& list, uint64_t key);
// How deep folders nest in the list (0 without folders, 1 for folders without sub-folders).
int FolderDepth(const TNodeList& list);

// Damaged: the file is not well-formed; the tree holds what could be read of it (the entries
// before the damage), and the file's bytes are kept (DamagedBytes) until a copy is kept aside.
enum class TLoadResult { Loaded, Missing, Broken, Damaged };

class TFavoritesStore {
 public:
  // An empty tree and a document with a UTF-8 declaration and the root "Favorites", so every
  // operation works before any file exists.
  TFavoritesStore();

  TFavoritesRecord& Root() { return *m_pFavorites; }
  TNodeList& List() { return m_pFavorites->DirList; }

  // Missing: nothing changes. Broken (unreadable, folders too deep): the tree is a new empty
  // root, the document stays the last good one. Damaged (not XML): the tree is what could be
  // read. A file that declares no encoding and is GBK is read as GBK. keepKeys: a reload of what Save just
  // wrote hands every node the key of the node in the same place before (when both trees have
  // the same shape; fresh keys otherwise).
  TLoadResult Load(const std::string& path, bool keepKeys = false);
  // Writes the tree; a tree whose folders nest deeper than kMaxFolderDepth is not written (it
  // could not be read back). When the file on disk does not parse it is first renamed to
  // path + ".bad" (".bad.1", ... when taken); when that fails, or the file cannot be read,
  // nothing is written; a damaged file already kept aside (KeepDamagedCopy) is not kept twice.
  // A GBK file whose entries GBK cannot hold is written as UTF-8, its declaration changed so.
  // False when nothing was written; LastError() then holds the errno (0: the tree is too deep).
  bool Save(const std::string& path);
  int LastError() const { return m_LastError; }
  // Renumbers every entry 1..n in pre-order, as a load of the saved tree would (a save that
  // failed leaves the tree in memory, and the menus find entries by number).
  void Renumber();

  // The bytes of the damaged file the last load read (empty after a good load).
  const std::string& DamagedBytes() const { return m_DamagedBytes; }
  // Copies the damaged file's bytes to a free name beside path (path + ".bad", ...); the name,
  // or empty with *error set when the copy could not be written.
  std::string KeepDamagedCopy(const std::string& path, int* error);
  // The text Save writes.
  std::string SaveText();

  // Whether the last loaded file declared GBK (then it is written back in GBK).
  bool Gbk() const { return m_Gbk; }

 private:
  bool Rebuild();
  pugi::xml_document m_Favorites;
  std::unique_ptr<TFavoritesRecord> m_pFavorites;
  int32_t m_LoadID = 1;
  bool m_Gbk = false;
  int m_LastError = 0;
  std::string m_DamagedBytes;
  std::string m_KeptBytes;  // a damaged file's bytes that are already kept aside
  bool m_Kept = false;
};

}  // namespace favourites
