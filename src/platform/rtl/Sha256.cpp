/*
 * Checks the text form of SHA-256 digests: the length and hex digits, then a comparison that
 * ignores case.
 */
#include "platform/rtl/Sha256.h"

namespace rtl {

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool SameSha256(std::string_view a, std::string_view b) {
  if (!IsSha256Hex(a) || !IsSha256Hex(b)) return false;
  for (size_t i = 0; i < 64; ++i) {
    char x = a[i], y = b[i];
    // Folding A-F to a-f is enough because both texts were checked to hold only hex digits; 'B'
    // and 'b' then compare equal.
    if (x >= 'A' && x <= 'F') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'F') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace rtl
