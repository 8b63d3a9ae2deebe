/*
 * Converts between UTF-8 strings and the link's fixed, zero-terminated UTF-16 URL fields, and sets
 * the tab record's teardown order.
 */
#include "pagehost/uPageHostTypes.h"

#include <algorithm>

#include "pagehost/uFrameFactory.h"
#include "pagehost/uStartFrm.h"
#include "pagehost/uURLFrm.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace pagehost {

std::string CutURLField(std::string_view utf8) { return rtl::CutToUtf16Units(utf8, BR_URL_UNITS); }

std::string ReadURLField(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return rtl::Utf16ToUtf8(std::u16string_view(field, n));
}

void FillURLField(char16_t* field, size_t units, std::string_view utf8) {
  std::memset(field, 0, units * sizeof(char16_t));
  if (units == 0) return;
  // Cut to units - 1 so that the last unit stays zero, e.g. units 4 and "abcdef" store "abc" and
  // then a zero.
  std::u16string text = rtl::Utf8ToUtf16(rtl::CutToUtf16Units(utf8, units - 1));
  std::memcpy(field, text.data(), std::min(text.size(), units - 1) * sizeof(char16_t));
}

TBrRecord::TBrRecord() = default;

TBrRecord::~TBrRecord() {
  // The frames take their pages out of the plug, so they go before it.
  URLFrm.reset();
  StartFrm.reset();
  Plug.reset();
}

}  // namespace pagehost
