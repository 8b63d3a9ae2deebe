/*
 * A vector of lines: Text joins each line with CR LF after it, and SetText rebuilds the vector by
 * splitting at any line end.
 */
#include "platform/rtl/Classes.h"

namespace rtl {

int TStringList::Add(std::string_view s) {
  lines_.emplace_back(s);
  return static_cast<int>(lines_.size()) - 1;
}

std::string TStringList::Text() const {
  std::string out;
  size_t total = 0;
  for (const auto& l : lines_) total += l.size() + 2;
  out.reserve(total);
  for (const auto& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines_.emplace_back(text.substr(start, i - start));
      // CR followed by LF is one line end, so "a\r\nb" gives "a" and "b" with no empty line
      // between them.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text after the last line end becomes a final line, so "a\nb" gives two lines.
  if (start < text.size()) lines_.emplace_back(text.substr(start));
}

}  // namespace rtl
