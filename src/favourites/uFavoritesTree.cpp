/*
 * Implements the tree searches and the load and save of Favorites.xml for TFavoritesStore. Every
 * search runs on Walk, a pre-order recursion whose visitor returns true to stop; FindFirst,
 * GetNode, ListHolding, MaxLoadID and CountEntries are visitors over it. Load parses into a fresh
 * document and tree through ParseFavorites and ReadList, numbering entries as it reads, and copies
 * the document into m_Favorites only after a full parse. Save rebuilds the document element's
 * children from the tree with WriteList, then renames an unreadable file on disk before writing.
 * KeepDamagedCopy and Save share m_KeptBytes and m_Kept, so a damaged file already copied aside is
 * not renamed as well.
 */
#include "favourites/uFavoritesTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/XmlFile.h"

namespace favourites {

// Pre-increment makes the first key 1, so 0 is never handed out; the counter has no lock, so keys
// must be made on one thread.
uint64_t NewNodeKey() {
  static uint64_t s_next = 0;
  return ++s_next;
}

std::string CutField(std::string_view text) { return rtl::CutToGbkBytes(text, kFieldBytes); }

std::unique_ptr<TMemuNodeInfo> TMemuNodeInfo::NewFolder(std::string_view name, int32_t loadId) {
  auto node = std::make_unique<TMemuNodeInfo>();
  node->iLoadID = loadId;
  node->bDir = true;
  node->sName = CutField(name);
  node->DirList = std::make_unique<TNodeList>();
  return node;
}

std::unique_ptr<TMemuNodeInfo> TMemuNodeInfo::NewItem(std::string_view title, std::string_view url, int32_t loadId) {
  auto node = std::make_unique<TMemuNodeInfo>();
  node->iLoadID = loadId;
  node->sName = CutField(title);
  node->sTitle = node->sName;
  node->sUrl = CutField(url);
  return node;
}

// ---- searches ----

namespace {

// Visits every node in pre-order; visit(list, index) returns true to stop.
template <class Visit>
bool Walk(TNodeList& list, Visit&& visit) {
  for (size_t i = 0; i < list.size(); ++i) {
    // The visitor sees a node before its entries, which makes the order pre-order; a visitor that
    // erases list[i] must return true, because the next line would otherwise read the entry that
    // moved into that slot, or past the end.
    if (visit(list, i)) return true;
    TMemuNodeInfo& node = *list[i];
    if (node.bDir && node.DirList && Walk(*node.DirList, visit)) return true;
  }
  return false;
}

template <class Match>
PMemuNodeInfo FindFirst(TNodeList& list, Match&& match) {
  PMemuNodeInfo found = nullptr;
  // The first match in pre-order wins: a match inside a folder is found before a match in any
  // later sibling of that folder.
  Walk(list, [&](TNodeList& l, size_t i) {
    if (!match(*l[i])) return false;
    found = l[i].get();
    return true;
  });
  return found;
}

bool SameTrimmed(std::string_view a, std::string_view b) { return rtl::SameTextAscii(rtl::Trim(a), rtl::Trim(b)); }

}  // namespace

PMemuNodeInfo GetNode(TNodeList& list, int32_t id, bool detach, std::unique_ptr<TMemuNodeInfo>* detached) {
  PMemuNodeInfo found = nullptr;
  Walk(list, [&](TNodeList& l, size_t i) {
    if (l[i]->iLoadID != id) return false;
    found = l[i].get();
    if (detach) {
      // The node is moved out before the erase so the erase does not free it.
      std::unique_ptr<TMemuNodeInfo> taken = std::move(l[i]);
      l.erase(l.begin() + static_cast<ptrdiff_t>(i));
      if (detached) *detached = std::move(taken);
      else taken.release();  // the caller asked for the bare pointer: it owns the node now
    }
    return true;
  });
  return found;
}

bool DelFavorites(TNodeList& list, int32_t id) {
  std::unique_ptr<TMemuNodeInfo> taken;
  // taken owns the detached node and frees it, with the whole subtree, when this function returns.
  return GetNode(list, id, true, &taken) != nullptr;
}

void DelAllItem(TMemuNodeInfo& folder) {
  // Clearing the vector frees every entry and its subtree; an item, whose DirList is null, is left
  // as it is.
  if (folder.DirList) folder.DirList->clear();
}

PMemuNodeInfo FindByKey(TNodeList& list, uint64_t key) {
  return FindFirst(list, [&](const TMemuNodeInfo& n) { return n.iKey == key; });
}

bool DeleteByKey(TNodeList& list, uint64_t key) {
  // Two passes: ListHolding finds the list that holds the key, then a linear scan of that one list
  // erases the node, which frees its subtree.
  TNodeList* holder = ListHolding(list, key);
  if (!holder) return false;
  for (auto it = holder->begin(); it != holder->end(); ++it)
    if ((*it)->iKey == key) {
      holder->erase(it);
      return true;
    }
  return false;
}

TNodeList* ListHolding(TNodeList& list, uint64_t key) {
  TNodeList* holder = nullptr;
  Walk(list, [&](TNodeList& l, size_t i) {
    if (l[i]->iKey != key) return false;
    // l is the list that holds the match, either the top list or some folder's DirList.
    holder = &l;
    return true;
  });
  return holder;
}

PMemuNodeInfo FindFolder(TNodeList& list, int32_t id) {
  return FindFirst(list, [&](const TMemuNodeInfo& n) { return n.bDir && n.iLoadID == id; });
}

PMemuNodeInfo FindFolderByName(TNodeList& list, std::string_view name) {
  return FindFirst(list, [&](const TMemuNodeInfo& n) { return n.bDir && SameTrimmed(n.sName, name); });
}

PMemuNodeInfo FindItemByUrl(TNodeList& list, std::string_view url) {
  return FindFirst(list, [&](const TMemuNodeInfo& n) { return !n.bDir && SameTrimmed(n.sUrl, url); });
}

bool IsInside(const TMemuNodeInfo& outer, uint64_t inner) {
  // A node counts as inside itself, so IsInside(x, x.iKey) is true.
  if (outer.iKey == inner) return true;
  if (!outer.DirList) return false;
  return FindByKey(*outer.DirList, inner) != nullptr;
}

int32_t MaxLoadID(const TNodeList& list) {
  int32_t most = 0;
  // The visitor never returns true and never changes the list, so the const_cast serves only to
  // reuse Walk. Items 1 and 2 plus folder 3 holding item 4 give 4.
  Walk(const_cast<TNodeList&>(list), [&](TNodeList& l, size_t i) {
    most = std::max(most, l[i]->iLoadID);
    return false;
  });
  return most;
}

int CountEntries(const TNodeList& list) {
  int n = 0;
  Walk(const_cast<TNodeList&>(list), [&](TNodeList&, size_t) {
    ++n;
    return false;
  });
  return n;
}

// A key inside a top-level folder returns 1 from the folder's list, then 2 here; 0 means absent,
// which is why the test below can use it as false.
int LevelOf(const TNodeList& list, uint64_t key) {
  for (const auto& n : list) {
    if (n->iKey == key) return 1;
    if (n->bDir && n->DirList)
      if (const int below = LevelOf(*n->DirList, key)) return below + 1;
  }
  return 0;
}

// Items add nothing; an empty folder counts 1; a folder holding an empty folder counts 2.
int FolderDepth(const TNodeList& list) {
  int depth = 0;
  for (const auto& n : list)
    if (n->bDir) depth = std::max(depth, 1 + (n->DirList ? FolderDepth(*n->DirList) : 0));
  return depth;
}

// ---- the file ----

namespace {

constexpr char kDefaultDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites/>\n";
// parse_declaration keeps the declaration as a node, so SaveText can find it as the first child
// and change its encoding.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

std::string ChildText(const pugi::xml_node& node, const char* name) { return node.child(name).text().get(); }

// Reads the element children of `parent` into list; false when folders nest too deep.
bool ReadList(const pugi::xml_node& parent, TNodeList& list, int32_t& loadId, int depth) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    auto node = std::make_unique<TMemuNodeInfo>();
    // The number is taken before the recursion, so a folder comes before its entries: <dir
    // name="A"><item/></dir><item/> gives A=1, its item 2, the outer item 3, the same order Number
    // gives.
    node->iLoadID = loadId++;
    const std::string name = rtl::Trim(child.attribute("name").value());
    // An element's tag name is ignored: a non-blank name attribute makes a folder, anything else
    // an item.
    if (!name.empty()) {
      // The check runs before the folder is pushed; on false the list keeps what was read so far,
      // and callers drop the tree.
      if (depth >= kMaxFolderDepth) return false;
      node->bDir = true;
      node->sName = CutField(name);
      node->DirList = std::make_unique<TNodeList>();
      TNodeList& inner = *node->DirList;
      list.push_back(std::move(node));
      if (!ReadList(child, inner, loadId, depth + 1)) return false;
    } else {
      node->sTitle = CutField(rtl::Trim(ChildText(child, "title")));
      node->sName = node->sTitle;
      node->sUrl = CutField(ChildText(child, "url"));
      node->sIcon = CutField(ChildText(child, "icon"));
      // A missing or non-numeric sort reads as 0; any non-zero value sets bSort.
      node->bSort = rtl::StrToIntDef(ChildText(child, "sort"), 0) != 0;
      list.push_back(std::move(node));
    }
  }
  return true;
}

void WriteList(pugi::xml_node parent, const TNodeList& list) {
  for (const auto& node : list) {
    if (node->bDir) {
      pugi::xml_node dir = parent.append_child("dir");
      // The id written here is not read back: ReadList renumbers every entry.
      dir.append_attribute("id") = node->iLoadID;
      // A blank name would read back as an item and lose the folder's entries.
      const std::string name = rtl::Trim(node->sName).empty() ? std::string(kNewFolderName) : node->sName;
      dir.append_attribute("name") = name.c_str();
      dir.append_attribute("sort") = 0;
      if (node->DirList) WriteList(dir, *node->DirList);
    } else {
      pugi::xml_node item = parent.append_child("item");
      item.append_child("id").text() = node->iLoadID;
      item.append_child("title").text() = node->sTitle.c_str();
      item.append_child("url").text() = node->sUrl.c_str();
      item.append_child("icon").text() = node->sIcon.c_str();
      item.append_child("sort").text() = node->bSort ? 1 : 0;
    }
  }
}

// Hands the keys of `from` to `to` when both have the same shape; false (nothing changed
// beyond what matched) when they differ.
bool SameShape(const TNodeList& a, const TNodeList& b) {
  // Only sizes and whether each position is a folder are compared, recursively; names, titles and
  // URLs may differ.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->bDir != b[i]->bDir) return false;
    if (a[i]->bDir && !SameShape(*a[i]->DirList, *b[i]->DirList)) return false;
  }
  return true;
}

void CopyKeys(const TNodeList& from, TNodeList& to) {
  for (size_t i = 0; i < from.size(); ++i) {
    // Indexing to[i] by from's positions relies on SameShape having returned true for the same
    // pair.
    to[i]->iKey = from[i]->iKey;
    if (from[i]->bDir) CopyKeys(*from[i]->DirList, *to[i]->DirList);
  }
}

// A free name for the broken file beside `path`.
std::string BadName(const std::string& path) {
  std::string name = path + ".bad";
  // Tries .bad, then .bad.1 to .bad.9999; when every name is taken the result is empty and the
  // callers report EEXIST.
  for (int i = 1; rtl::FileExists(name) && i < 10000; ++i) name = path + ".bad." + std::to_string(i);
  return rtl::FileExists(name) ? std::string() : name;
}

// Parses a whole file into doc and tree; false when it is not XML or its folders nest too deep.
bool ParseFavorites(std::string data, pugi::xml_document& doc, TFavoritesRecord& tree, int32_t& loadId,
                    rtl::TXmlCharset* charset = nullptr) {
  // A text that parses but has no element counts as a failure, like text that is not XML.
  if (!rtl::ParseXmlText(std::move(data), doc, kParseOptions, true, charset) || !doc.document_element()) return false;
  return ReadList(doc.document_element(), tree.DirList, loadId, 0);
}

// The damage cut the last entry the parser saw: an item whose "url" it never reached is no
// entry of the user's (one whose url element is there, even empty, is kept).
void DropCutEntry(pugi::xml_node root) {
  pugi::xml_node last = root;
  for (;;) {
    pugi::xml_node child = last.last_child();
    while (child && child.type() != pugi::node_element) child = child.previous_sibling();
    if (!child) break;
    last = child;
    if (rtl::Trim(child.attribute("name").value()).empty()) break;  // an item: no entries below
  }
  // Only an item without a url element is removed; a cut folder stays, with whatever entries it
  // still holds.
  if (last != root && rtl::Trim(last.attribute("name").value()).empty() && !last.child("url"))
    last.parent().remove_child(last);
}

void Number(TNodeList& list, int32_t& loadId) {
  for (auto& n : list) {
    n->iLoadID = loadId++;
    if (n->bDir && n->DirList) Number(*n->DirList, loadId);
  }
}

}  // namespace

TFavoritesStore::TFavoritesStore() : m_pFavorites(std::make_unique<TFavoritesRecord>()) {
  m_Favorites.load_string(kDefaultDocument, kParseOptions);
}

TLoadResult TFavoritesStore::Load(const std::string& path, bool keepKeys) {
  // Missing returns before anything changes; past this point the tree is always replaced, so every
  // Broken return leaves an empty root while m_Favorites keeps the last good document.
  if (!rtl::FileExists(path)) return TLoadResult::Missing;
  m_LoadID = 1;
  auto previous = std::move(m_pFavorites);
  m_pFavorites = std::make_unique<TFavoritesRecord>();
  std::string data;
  pugi::xml_document doc;
  if (!rtl::ReadFileContents(path, data)) return TLoadResult::Broken;
  auto tree = std::make_unique<TFavoritesRecord>();
  rtl::TXmlCharset charset = rtl::TXmlCharset::Declared;
  if (!ParseFavorites(data, doc, *tree, m_LoadID, &charset)) {
    // A plain parse that succeeds means only ReadList failed, so the nesting is too deep; no bytes
    // are kept because nothing is damaged.
    if (pugi::xml_document probe; rtl::ParseXmlText(data, probe, kParseOptions, true)) {
      m_DamagedBytes.clear();
      return TLoadResult::Broken;  // well-formed, but too deep to read
    }
    // Not well-formed: what the parser still built before the damage.
    m_LoadID = 1;
    tree = std::make_unique<TFavoritesRecord>();
    pugi::xml_document prefix;
    // The prefix is read from number 1 again, since the failed full read has already used numbers.
    if (rtl::ParseXmlPrefix(data, prefix, kParseOptions, true)) {
      DropCutEntry(prefix.document_element());
      if (!ReadList(prefix.document_element(), tree->DirList, m_LoadID, 0)) tree = std::make_unique<TFavoritesRecord>();
    }
    m_pFavorites = std::move(tree);
    Renumber();
    // The document stays the previous one, so a later Save writes this partial tree under the old
    // root and declaration.
    m_DamagedBytes = std::move(data);
    return TLoadResult::Damaged;
  }
  // Nodes got fresh keys when they were built; they take the previous keys only when both trees
  // have the same shape, so a window's keys survive a save and reload.
  if (keepKeys && previous && SameShape(previous->DirList, tree->DirList)) CopyKeys(previous->DirList, tree->DirList);
  m_Favorites.reset(doc);
  m_pFavorites = std::move(tree);
  // A file that declared nothing is written back as UTF-8, which needs no declaration.
  m_Gbk = charset == rtl::TXmlCharset::DeclaredGbk;
  m_DamagedBytes.clear();
  return TLoadResult::Loaded;
}

void TFavoritesStore::Renumber() {
  m_LoadID = 1;
  Number(m_pFavorites->DirList, m_LoadID);
}

std::string TFavoritesStore::KeepDamagedCopy(const std::string& path, int* error) {
  *error = 0;
  const std::string bad = BadName(path);
  if (bad.empty()) {
    *error = EEXIST;
    return {};
  }
  if (!rtl::ReplaceFileContents(bad, m_DamagedBytes, error)) return {};
  // Save compares the file on disk with these bytes to tell that this damaged file is already kept
  // aside.
  m_KeptBytes = m_DamagedBytes;
  m_Kept = true;
  return bad;
}

bool TFavoritesStore::Rebuild() {
  pugi::xml_node root = m_Favorites.document_element();
  if (!root) root = m_Favorites.append_child("Favorites");
  while (root.first_child()) root.remove_child(root.first_child());
  WriteList(root, m_pFavorites->DirList);
  return true;
}

std::string TFavoritesStore::SaveText() {
  Rebuild();
  // The document is first written as UTF-8 only to test whether all of it fits GBK; when the first
  // node is not a declaration, none is changed.
  if (m_Gbk && !rtl::FitsGbk(rtl::XmlToText(m_Favorites, false))) {
    // GBK cannot hold every name: UTF-8, said so in the declaration, loses nothing.
    m_Gbk = false;
    pugi::xml_node decl = m_Favorites.first_child();
    if (decl.type() == pugi::node_declaration) {
      pugi::xml_attribute enc = decl.attribute("encoding");
      if (!enc) enc = decl.append_attribute("encoding");
      enc.set_value("UTF-8");
    }
  }
  return rtl::XmlToText(m_Favorites, m_Gbk);
}

bool TFavoritesStore::Save(const std::string& path) {
  m_LastError = 0;
  // The check comes before anything is written, leaving m_LastError at 0, which is how callers
  // tell a too-deep tree.
  if (FolderDepth(m_pFavorites->DirList) > kMaxFolderDepth) return false;
  const std::string text = SaveText();
  if (rtl::FileExists(path)) {
    std::string old;
    if (!rtl::ReadFileContents(path, old)) {
      m_LastError = errno;
      return false;
    }
    pugi::xml_document probe;
    TFavoritesRecord probeTree;
    int32_t probeId = 1;
    const bool kept = m_Kept && old == m_KeptBytes;
    // A file matching the kept bytes is neither parsed nor renamed again; any other file that does
    // not parse is moved aside first.
    if (!kept && !ParseFavorites(std::move(old), probe, probeTree, probeId)) {
      // Never overwrite a file we could not read: keep it beside the new one.
      const std::string bad = BadName(path);
      if (bad.empty() || std::rename(path.c_str(), bad.c_str()) != 0) {
        m_LastError = bad.empty() ? EEXIST : errno;
        return false;
      }
    }
  }
  if (!rtl::ReplaceFileContents(path, text, &m_LastError)) return false;
  // After a write the kept copy is forgotten, so a later file with those same bytes is moved aside
  // again.
  m_KeptBytes.clear();
  m_Kept = false;
  return true;
}

}  // namespace favourites
