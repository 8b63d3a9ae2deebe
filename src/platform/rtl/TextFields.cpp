/*
 * Moves text between UTF-8 strings and fixed, zero-terminated UTF-16 fields, cutting on character
 * boundaries.
 */
#include "platform/rtl/TextFields.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Strings.h"

namespace rtl {

void FillUtf16Field(char16_t* field, size_t units, std::string_view utf8) {
  if (units == 0) return;
  std::memset(field, 0, units * sizeof(char16_t));
  // Cutting to units-1 keeps surrogate pairs whole and leaves the last unit zero; a 4-unit field
  // holds at most 3 units of text.
  const std::u16string text = Utf8ToUtf16(CutToUtf16Units(utf8, units - 1));
  std::memcpy(field, text.data(), std::min(text.size(), units - 1) * sizeof(char16_t));
}

std::string ReadUtf16Field(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(field, n));
}

}  // namespace rtl
