/*
 * Paints the updater's icon in code at any size. Each pixel's alpha is its coverage by a
 * soft-edged rounded square, its colour is a vertical green gradient from Mix, and it turns white
 * where the down arrow's shaft, head or base bar lies. Pixels outside the square keep their
 * created value.
 */
#include "updater/uUpgradePictures.h"

#include <algorithm>
#include <cmath>

namespace upgrade {

namespace {

// Blends the three colour channels linearly and drops any alpha byte; t 0.5 between channels 0x9A
// and 0x4E gives 116.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int shift) {
    const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
    return uint32_t(std::lround(x)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

}  // namespace

gp::IGPBitmap UpgradeIcon(int size) {
  gp::IGPBitmap b = gp::TGPBitmap::Create(size, size);
  if (!b) return b;
  const double s = size;
  const double radius = s * 0.22;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Coverage of the rounded square, softened over one pixel.
      const double cx = std::clamp(px, radius, s - radius), cy = std::clamp(py, radius, s - radius);
      const double d = std::hypot(px - cx, py - cy);
      const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
      if (cover <= 0) continue;
      uint32_t rgb = Mix(0x9AD44A, 0x4E9A1E, py / s);
      // The arrow: a shaft and a head, in white.
      const double u = px / s, v = py / s;
      const bool shaft = std::fabs(u - 0.5) < 0.09 && v > 0.18 && v < 0.55;
      const bool head = v >= 0.5 && v < 0.8 && std::fabs(u - 0.5) < (0.8 - v) * 0.95;
      const bool bar = v > 0.84 && v < 0.9 && u > 0.22 && u < 0.78;
      if (shaft || head || bar) rgb = 0xFFFFFF;
      b->SetPixel(x, y, (uint32_t(std::lround(cover * 255)) << 24) | rgb);
    }
  return b;
}

}  // namespace upgrade
