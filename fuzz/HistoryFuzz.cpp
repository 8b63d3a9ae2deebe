// The URL history's file (Recent.ini, GBK or UTF-8 after a byte-order mark) read as the shell
// reads it at start-up: every entry cut to its limit and on one line, and the file written back
// from those entries reads back as the same entries where GBK holds their characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Strings.h"
#include "shell/uHistoryFile.h"

namespace {

bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Whether the text comes back the same from GBK.
bool GbkHolds(const std::string& s) { return rtl::GbkToUtf8(rtl::Utf8ToGbk(s)) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::unique_ptr<THistoryItem>> items;
  std::set<std::string> titles, urls;
  size_t lengthened = 0;
  for (const THistoryRecord& r : ParseHistoryText(bytes)) {
    if (rtl::Trim(r.URL).empty()) continue;
    // The first texts again past the limit, so that whatever they hold meets the cut.
    if (lengthened++ < 4) {
      std::string longTitle = r.Title + ' ', longURL = r.URL + ' ';
      while (rtl::Utf16Length(longURL) <= kHistoryTextUnits + 2) longURL += longURL;
      while (rtl::Utf16Length(longTitle) <= kHistoryTextUnits + 2) longTitle += longTitle;
      const std::unique_ptr<THistoryItem> cut = MakeHistoryItem(longTitle, longURL);
      if (rtl::Utf16Length(cut->sURL) > kHistoryTextUnits || rtl::Utf16Length(cut->sTitle) > kHistoryTextUnits)
        std::abort();
      if (cut->sURL != rtl::Trim(cut->sURL) || cut->sTitle != rtl::Trim(cut->sTitle)) std::abort();
    }
    std::unique_ptr<THistoryItem> item = MakeHistoryItem(r.Title, r.URL);
    if (rtl::Utf16Length(item->sURL) > kHistoryTextUnits || rtl::Utf16Length(item->sTitle) > kHistoryTextUnits)
      std::abort();
    if (!OneLine(item->sURL) || !OneLine(item->sTitle) || item->sURL != rtl::Trim(item->sURL)) std::abort();
    if (item->sTitle != rtl::Trim(item->sTitle)) std::abort();
    // A known page is never added again (the shell's two indexes).
    if (titles.count(item->sTitle) || urls.count(item->sURL)) continue;
    titles.insert(item->sTitle);
    urls.insert(item->sURL);
    items.push_back(std::move(item));
  }
  std::vector<const THistoryItem*> order;
  for (const auto& item : items) order.push_back(item.get());
  const std::string text = FormatHistoryText(order);
  const std::vector<THistoryRecord> again = ParseHistoryText(text);
  if (again.size() != items.size()) std::abort();
  for (size_t i = 0; i < items.size(); ++i) {
    if (GbkHolds(items[i]->sURL) && again[i].URL != items[i]->sURL) std::abort();
    if (GbkHolds(items[i]->sTitle) && again[i].Title != items[i]->sTitle) std::abort();
  }
  return 0;
}
