// The number readers: settings, link values and the skin's numbers, lists and rectangles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtl/Strings.h"
#include "skin/uSkinReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)rtl::StrToIntDef(text, 7);
  (void)skinxml::ReadNumber(text, 7);
  (void)skinxml::ReadList(text);
  (void)skinxml::ReadPair(text, {1, 2}, {3, 4});
  (void)skinxml::ReadWindowSize(text);
  (void)skinxml::ReadRect(text, {1, 2, 3, 4}, {5, 6, 7, 8});
  std::array<uint8_t, 4> list{};
  skinxml::ReadStateList(text, list);
  TStateList3 counted{};
  try {
    skinxml::ReadCountedStateList(text, size > 0 ? data[0] % 8 : 0, counted);
  } catch (const skinxml::ESkinLoadError&) {
    // a short counted list ends a skin's load by design
  }
  (void)skinxml::ReadText(text, 100);
  return 0;
}
