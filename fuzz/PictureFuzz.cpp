// The picture reader on any bytes. Favicons come from the network and the cache names every one
// ".png", so the reader goes by content: icons (their directories and pictures) and whatever the
// picture loaders recognise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdiplus/GPBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const gp::IGPBitmap bitmap = gp::TGPBitmap::FromMemory(data, size, &error);
  if (!bitmap) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w <= 0 || h <= 0 || w > gp::MaxBitmapSide || h > gp::MaxBitmapSide) std::abort();
  (void)bitmap->GetPixel(w - 1, h - 1);
  return 0;
}
