#include "shell/uHistoryFile.h"

#include <algorithm>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFields.h"

namespace {


std::string Decode(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  return rtl::GbkToUtf8(bytes);
}

void AppendEntry(std::string& utf8, const THistoryItem& item) {
  utf8 += '[';
  utf8 += item.sURL;
  utf8 += "]\r\nURL=";
  utf8 += item.sURL;
  utf8 += "\r\nTitle=";
  utf8 += item.sTitle;
  utf8 += "\r\n";
}

}  // namespace

std::unique_ptr<THistoryItem> MakeHistoryItem(std::string_view sTitle, std::string_view sURL) {
  auto item = std::make_unique<THistoryItem>();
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

std::vector<THistoryRecord> ParseHistoryText(std::string_view bytes) {
  const std::string text = Decode(bytes);
  std::vector<THistoryRecord> out;
  // One section per entry: room for them all at once, so a long history is not moved again
  // and again as it grows.
  out.reserve(size_t(std::count(text.begin(), text.end(), '[')));
  bool inSection = false, haveURL = false, haveTitle = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = rtl::Trim(line);
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed.front() == '[' && trimmed.find(']') != std::string::npos) {
      out.emplace_back();
      inSection = true;
      haveURL = haveTitle = false;
      continue;
    }
    if (!inSection) continue;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = rtl::Trim(std::string_view(trimmed).substr(0, eq));
    const std::string value = rtl::Trim(std::string_view(trimmed).substr(eq + 1));
    if (!haveURL && rtl::SameTextAscii(key, "URL")) {
      out.back().URL = value;
      haveURL = true;
    } else if (!haveTitle && rtl::SameTextAscii(key, "Title")) {
      out.back().Title = value;
      haveTitle = true;
    }
  }
  return out;
}

std::string FormatHistoryText(const std::vector<const THistoryItem*>& items) {
  std::string utf8;
  for (const THistoryItem* item : items) AppendEntry(utf8, *item);
  return rtl::Utf8ToGbk(utf8);
}

std::string FormatHistoryEntry(const THistoryItem& item) {
  std::string utf8;
  AppendEntry(utf8, item);
  return rtl::Utf8ToGbk(utf8);
}

bool THistoryIndex::Insert(std::string_view key, void* item) { return m_Map.emplace(std::string(key), item).second; }

bool THistoryIndex::Find(std::string_view key, void*& item) const {
  item = nullptr;
  // As THashLineClass: a blank key names nothing.
  bool blank = true;
  for (char c : key) blank = blank && static_cast<unsigned char>(c) <= ' ';
  if (blank) return false;
  const auto it = m_Map.find(key);
  if (it == m_Map.end()) return false;
  item = it->second;
  return true;
}

bool THistoryIndex::Delete(std::string_view key) {
  const auto it = m_Map.find(key);
  if (it == m_Map.end()) return false;
  m_Map.erase(it);
  return true;
}
