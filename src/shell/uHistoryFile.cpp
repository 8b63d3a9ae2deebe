/*
 * Converts between Recent.ini's bytes, the history's entries and the 16384-byte message block, and
 * keeps the hash index that maps a title or an address to its entry. Parsing walks the decoded
 * text line by line and hands each section's URL and Title to a callback as views, without
 * copying. Writing builds UTF-8 lines and converts them to GBK in one step. The index is an
 * open-addressing table with linear probing; it stores views of each entry's own strings, so an
 * entry must outlive its keys in the index.
 */
#include "shell/uHistoryFile.h"

#include <algorithm>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFields.h"

// substr clamps, so input shorter than three bytes just compares unequal.
bool HistoryTextHasMark(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

namespace {

// Every byte up to the space counts as blank, control bytes included; the unsigned cast keeps GBK
// and UTF-8 high bytes from ever counting as blank.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// After the mark, the rest is taken as UTF-8 unchanged; without it, the whole input is converted
// from GBK.
std::string Decode(std::string_view bytes) {
  if (HistoryTextHasMark(bytes)) return std::string(bytes.substr(3));
  return rtl::GbkToUtf8(bytes);
}

// LoadHistoryFile checks the file against exactly these pieces in this order, so a change here
// must be matched there.
void AppendEntry(std::string& utf8, const THistoryItem& item) {
  utf8 += '[';
  utf8 += item.sURL;
  utf8 += "]\r\nURL=";
  utf8 += item.sURL;
  utf8 += "\r\nTitle=";
  utf8 += item.sTitle;
  utf8 += "\r\n";
}

// A text that the cut, the line end and the trim would leave as it is (a UTF-16 unit takes at
// least one byte): what nearly every entry read from the file is.
bool Clean(std::string_view s) {
  // For example, a 4095-byte ASCII address passes, but one of 4096 bytes takes the slow path and
  // is cut to 4095 units.
  return s.size() <= kHistoryTextUnits && (s.empty() || (!Blank(s.front()) && !Blank(s.back()))) &&
         s.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

std::unique_ptr<THistoryItem> MakeHistoryItem(std::string_view sTitle, std::string_view sURL) {
  auto item = std::make_unique<THistoryItem>();
  // Fast path: no line cut, trim or UTF-16 count is needed, so the texts are copied as they are.
  if (Clean(sTitle) && Clean(sURL)) {
    item->sTitle = sTitle;
    item->sURL = sURL;
    return item;
  }
  // Trimmed again after the cut: a blank where the cut falls would come back from the file trimmed.
  item->sTitle = rtl::TrimRight(rtl::CutToUtf16Units(rtl::Trim(rtl::FirstLine(sTitle)), kHistoryTextUnits));
  item->sURL = rtl::TrimRight(rtl::CutToUtf16Units(rtl::Trim(rtl::FirstLine(sURL)), kHistoryTextUnits));
  return item;
}

std::unique_ptr<THistoryBlock> MakeHistoryBlock(std::string_view sTitle, std::string_view sURL) {
  auto block = std::make_unique<THistoryBlock>();
  rtl::FillUtf16Field(block->sTitle, kHistoryTextUnits + 1, sTitle);
  rtl::FillUtf16Field(block->sURL, kHistoryTextUnits + 1, sURL);
  return block;
}

std::string HistoryBlockTitle(const THistoryBlock& block) {
  return rtl::ReadUtf16Field(block.sTitle, kHistoryTextUnits + 1);
}

std::string HistoryBlockURL(const THistoryBlock& block) {
  return rtl::ReadUtf16Field(block.sURL, kHistoryTextUnits + 1);
}

bool PostHistoryBlock(vcl::HWND wnd, vcl::UINT msg, std::string_view sTitle, std::string_view sURL) {
  return vcl::PostMessage(wnd, msg, 0, vcl::TBlock(MakeHistoryBlock(sTitle, sURL)));
}

std::string DecodeHistoryText(std::string_view bytes) { return Decode(bytes); }

namespace {

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// A section starts at a line that begins with '[' and holds a ']'; its name is never read. Its
// values come only from its keys.
bool ForEachHistorySection(std::string_view text,
                           const std::function<bool(std::string_view url, std::string_view title)>& f) {
  // Views into the text only: a long history is read without a string per line.
  bool inSection = false, haveURL = false, haveTitle = false;
  std::string_view url, title;
  size_t pos = 0;
  // The test is <= so that a last line without a line end is still read; a text that ends in LF
  // yields one empty last line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = TrimView(line);
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
      // A section is handed over only when the next header or the end is reached; f returning
      // false stops the walk at once.
      if (inSection && !f(url, title)) return false;
      inSection = true;
      haveURL = haveTitle = false;
      url = title = {};
      continue;
    }
    if (!inSection) continue;
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = TrimView(trimmed.substr(0, eq));
    const std::string_view value = TrimView(trimmed.substr(eq + 1));
    // Only the first URL and the first Title of a section count; later repeats fall through both
    // tests.
    if (!haveURL && rtl::SameTextAscii(key, "URL")) {
      url = value;
      haveURL = true;
    } else if (!haveTitle && rtl::SameTextAscii(key, "Title")) {
      title = value;
      haveTitle = true;
    }
  }
  // A text with no section makes no call and returns true.
  return !inSection || f(url, title);
}

std::vector<THistoryRecord> ParseHistoryText(std::string_view bytes) {
  const std::string text = Decode(bytes);
  std::vector<THistoryRecord> out;
  // The views point into the local decoded text, so they are copied before it goes.
  ForEachHistorySection(text, [&](std::string_view url, std::string_view title) {
    out.push_back({std::string(url), std::string(title)});
    return true;
  });
  return out;
}

std::string FormatHistoryText(const std::vector<const THistoryItem*>& items) {
  std::string utf8;
  for (const THistoryItem* item : items) AppendEntry(utf8, *item);
  // The entries are joined in UTF-8 and converted to GBK once for the whole text.
  return rtl::Utf8ToGbk(utf8);
}

std::string FormatHistoryEntry(const THistoryItem& item) {
  std::string utf8;
  AppendEntry(utf8, item);
  return rtl::Utf8ToGbk(utf8);
}

uint32_t THistoryIndex::HashOf(std::string_view key) {
  // The size_t hash is cut to 32 bits; the home slot takes only its low bits through the mask.
  return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

size_t THistoryIndex::Locate(std::string_view key, uint32_t hash) const {
  // Linear probing: the loop always ends, because Insert grows the table before it is three
  // quarters full, so a free slot always exists.
  const size_t mask = m_Slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = m_Slots[i];
    if (!slot.Item) return i;
    if (slot.Hash == hash && std::string_view(slot.Key, slot.Size) == key) return i;
  }
}

void THistoryIndex::Rebuild(size_t capacity) {
  // Keys are already distinct, so they are placed without comparing; capacity must be a power of
  // two for the mask to work.
  std::vector<TSlot> old(capacity);
  old.swap(m_Slots);
  const size_t mask = m_Slots.size() - 1;
  for (const TSlot& slot : old) {
    if (!slot.Item) continue;
    size_t i = slot.Hash & mask;
    while (m_Slots[i].Item) i = (i + 1) & mask;
    m_Slots[i] = slot;
  }
}

void THistoryIndex::Reserve(size_t count) {
  // For example, a count of 1024 needs 2048 slots: 1024 slots give only 768 before growing.
  size_t capacity = 16;
  while (capacity / 4 * 3 < count) capacity *= 2;
  if (capacity > m_Slots.size()) Rebuild(capacity);
}

void THistoryIndex::Clear() {
  m_Slots.assign(16, TSlot{});
  m_Count = 0;
}

bool THistoryIndex::Insert(std::string_view key, void* item) {
  if (!item) return false;
  // The growth check runs before the lookup, so a duplicate key can still grow the table; with 16
  // slots, a 13th insert finds 12 keys and grows to 32 first.
  if (m_Slots.size() / 4 * 3 <= m_Count) Rebuild(m_Slots.empty() ? 16 : m_Slots.size() * 2);
  const uint32_t hash = HashOf(key);
  TSlot& slot = m_Slots[Locate(key, hash)];
  if (slot.Item) return false;
  // Only the view is kept: the key's bytes must stay put while the key is indexed.
  slot = TSlot{hash, uint32_t(key.size()), key.data(), item};
  ++m_Count;
  return true;
}

bool THistoryIndex::Find(std::string_view key, void*& item) const {
  item = nullptr;
  // As THashLineClass: a blank key names nothing.
  bool blank = true;
  for (char c : key) blank = blank && static_cast<unsigned char>(c) <= ' ';
  if (blank || m_Slots.empty()) return false;
  const TSlot& slot = m_Slots[Locate(key, HashOf(key))];
  if (!slot.Item) return false;
  item = slot.Item;
  return true;
}

bool THistoryIndex::Delete(std::string_view key) {
  if (m_Slots.empty()) return false;
  const size_t mask = m_Slots.size() - 1;
  size_t hole = Locate(key, HashOf(key));
  if (!m_Slots[hole].Item) return false;
  // The keys after it in its run move back over the hole unless that would put one before its
  // home slot: every key stays reachable from its home without a marker left behind.
  for (size_t j = (hole + 1) & mask; m_Slots[j].Item; j = (j + 1) & mask) {
    const size_t home = m_Slots[j].Hash & mask;
    // A key stays when its home lies cyclically in (hole, j]. With 16 slots, hole 14 and j 1: a
    // key homed at 15 stays, while one homed at 14 moves into the hole.
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    m_Slots[hole] = m_Slots[j];
    hole = j;
  }
  // The last slot vacated by the shifts becomes the free one.
  m_Slots[hole] = TSlot{};
  --m_Count;
  return true;
}

bool HistoryKnows(const THistoryIndex& titles, const THistoryIndex& addresses, std::string_view title,
                  std::string_view url) {
  void* found = nullptr;
  // A blank title never matches, so it falls through to the address.
  return titles.Find(title, found) || addresses.Find(url, found);
}

bool IndexHistoryItem(THistoryIndex& titles, THistoryIndex& addresses, PHistoryItem item) {
  // The address goes in first; when it is known, the call returns with nothing inserted.
  if (!addresses.Insert(item->sURL, item)) return false;
  // A blank title is never found, so it is no key: a second untitled page must not fail the
  // insert and leave the index short of an entry.
  if (TrimView(item->sTitle).empty() || titles.Insert(item->sTitle, item)) return true;
  // Undoes the address insert, so that a known title also leaves both indexes unchanged.
  addresses.Delete(item->sURL);
  return false;
}
