// The URL history's entry, the block the open-an-address messages carry, and the text of
// Recent.ini.
//
// Recent.ini is GBK text with CR LF line ends: one section per entry, named by its address, with
// the keys URL and Title. It is read by walking its sections in file order, each section giving
// its own URL and Title, and written whole from the history: never through a section looked up
// by name, because profile rules fold case and "http://h/Path" would overwrite "http://h/path".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uList.h"
#include "platform/vcl/Messages.h"

// Texts of an entry and of a block hold at most this many UTF-16 units.
inline constexpr size_t kHistoryTextUnits = 4095;

// One history entry (in memory: two strings, each cut to kHistoryTextUnits).
struct THistoryItem {
  std::string sTitle;
  std::string sURL;
};
using PHistoryItem = THistoryItem*;

// Calls f with every entry of a list of PHistoryItem, in order (the list's cursor moves).
template <class F>
void ForEachHistoryItem(TDoubleList& list, F&& f) {
  list.MoveBeforeFirst();
  for (list.MoveNext(); !list.IsAfterLast(); list.MoveNext()) f(static_cast<PHistoryItem>(list.Examine()));
}

// A new entry with both texts cut at their first CR or LF (a title can never add a line to the
// file), trimmed (the file's values come back trimmed: memory and file must agree), cut to
// kHistoryTextUnits and trimmed again where the cut left a blank at the end.
std::unique_ptr<THistoryItem> MakeHistoryItem(std::string_view sTitle, std::string_view sURL);

// The block of $0464 (open the address) and $0465 (show the address): title then address,
// 4096 UTF-16 units each, zero-terminated, zeroed.
struct THistoryBlock {
  char16_t sTitle[kHistoryTextUnits + 1] = {};
  char16_t sURL[kHistoryTextUnits + 1] = {};
};
static_assert(sizeof(THistoryBlock) == 16384);

std::unique_ptr<THistoryBlock> MakeHistoryBlock(std::string_view sTitle, std::string_view sURL);
std::string HistoryBlockTitle(const THistoryBlock& block);
std::string HistoryBlockURL(const THistoryBlock& block);
// Posts a new block of the two texts; false (the block freed) when the window is gone.
bool PostHistoryBlock(vcl::HWND wnd, vcl::UINT msg, std::string_view sTitle, std::string_view sURL);

// The history's index from a text (a title, an address) to its entry, with the calls of
// THashLineClass (a key that is empty or all blanks is never found) over a hash of the whole
// key. THashLineClass's text hash keeps only the last characters of a key, so addresses that
// share their ends, as a year of one site's pages do, fall into one chain: a 100 MB history
// took minutes to index before the window could show.
//
// An open-addressing table of the keys' views: a key's bytes are not copied and must stay as
// they are while it is in the index (they are its entry's own texts, which never change).
// Nodes and key copies of a node-based map cost a year of history some seconds to index.
class THistoryIndex {
 public:
  explicit THistoryIndex(int32_t size = 1024) { Reserve(size_t(size > 0 ? size : 0)); }
  // False when the key is present (the stored item stays).
  bool Insert(std::string_view key, void* item);
  bool Find(std::string_view key, void*& item) const;
  bool Delete(std::string_view key);
  void Clear();
  // Room for count keys without growing.
  void Reserve(size_t count);
  int32_t Count() const { return int32_t(m_Count); }

 private:
  struct TSlot {
    uint32_t Hash = 0;  // the low bits of the key's hash; the home slot is taken from them
    uint32_t Size = 0;
    const char* Key = nullptr;
    void* Item = nullptr;  // null: the slot is free
  };
  static uint32_t HashOf(std::string_view key);
  // The slot holding the key, or the free slot where it would go.
  size_t Locate(std::string_view key, uint32_t hash) const;
  void Rebuild(size_t capacity);
  std::vector<TSlot> m_Slots;  // a power of two, never more than three quarters full
  size_t m_Count = 0;
};

// One section of the file as read: its URL and Title values (empty when missing).
struct THistoryRecord {
  std::string URL;
  std::string Title;
};

// Whether a page is known to the history's indexes: its title or its address names an entry.
bool HistoryKnows(const THistoryIndex& titles, const THistoryIndex& addresses, std::string_view title,
                  std::string_view url);
// Puts an entry into the indexes under its address and, unless blank, its title; false, with
// nothing put, when the page is known (either names an entry already).
bool IndexHistoryItem(THistoryIndex& titles, THistoryIndex& addresses, PHistoryItem item);

// The file's bytes as text (GBK, or UTF-8 after a byte-order mark), and whether they begin with
// that mark.
std::string DecodeHistoryText(std::string_view bytes);
bool HistoryTextHasMark(std::string_view bytes);
// Calls f(URL, Title) with the values of every section of the text, in file order, as
// ParseHistoryText reads them; the views point into the text. f returns false to stop, and so
// does the call then.
bool ForEachHistorySection(std::string_view text,
                           const std::function<bool(std::string_view url, std::string_view title)>& f);

// The sections of the file's bytes, in file order. GBK, or UTF-8 after a byte-order mark. Key
// names match trimmed and ignoring ASCII case; values are trimmed; within a section the first
// of a key counts. Lines before the first section are ignored.
std::vector<THistoryRecord> ParseHistoryText(std::string_view bytes);

// The file's bytes for these entries, in order: "[" + address + "]", "URL=" + address,
// "Title=" + title, each line ended by CR LF, in GBK.
std::string FormatHistoryText(const std::vector<const THistoryItem*>& items);
// One entry's lines, in GBK.
std::string FormatHistoryEntry(const THistoryItem& item);
