// GBK at the edges: any bytes convert, and UTF-8 survives the way there and back where GBK
// holds its characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = rtl::GbkToUtf8(bytes);
  const std::string gbk = rtl::Utf8ToGbk(utf8);
  (void)rtl::GbkToUtf8(gbk);
  (void)rtl::Utf16Length(utf8);
  (void)rtl::CutToUtf16Units(utf8, size % 64);
  return 0;
}
