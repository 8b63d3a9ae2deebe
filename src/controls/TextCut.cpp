#include "controls/TextCut.h"

#include <vector>

namespace {

// Byte offsets just after each UTF-8 character of text.
std::vector<size_t> CharEnds(std::string_view text) {
  std::vector<size_t> ends;
  for (size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  if (!text.empty()) ends.push_back(text.size());
  return ends;
}

}  // namespace

std::string CutTextToWidth(std::string_view text, int Width, const TTextMeasurer& measure) {
  if (text.empty() || measure(text) < Width) return std::string(text);
  // Widths grow with every character: the last prefix that fits with the ellipsis, by halving.
  const std::vector<size_t> ends = CharEnds(text);
  auto fits = [&](size_t k) { return measure(std::string(text.substr(0, ends[k])) + kCutEllipsis) <= Width; };
  size_t lo = 0, hi = ends.size();  // prefixes [0, lo) fit; [hi, ...) do not
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (fits(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return measure(kCutEllipsis) <= Width ? std::string(kCutEllipsis) : std::string();
  return std::string(text.substr(0, ends[lo - 1])) + kCutEllipsis;
}
