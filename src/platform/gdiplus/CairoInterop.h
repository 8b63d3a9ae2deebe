// For the other platform layers only (vcl's canvas and GTK backend): the meeting point of this
// layer's bitmaps with Cairo. Subsystem code never includes this header; it sees cairo_t only as
// an opaque handle.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/gdiplus/GPGraphics.h"

namespace gp {

// Cairo keeps its 32-bit pixels premultiplied. The one conversion of a 0xAARRGGBB pixel each
// way, rounded to nearest, so every layer reads a stored pixel alike.

// c * a / 255, rounded to nearest; exact for all 8-bit inputs.
inline uint32_t MulDiv255(uint32_t c, uint32_t a) {
  uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

inline uint32_t Premultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  return (a << 24) | (MulDiv255((p >> 16) & 0xFF, a) << 16) | (MulDiv255((p >> 8) & 0xFF, a) << 8) |
         MulDiv255(p & 0xFF, a);
}

inline uint32_t Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto one = [a](uint32_t c) {
    uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return (a << 24) | (one((p >> 16) & 0xFF) << 16) | (one((p >> 8) & 0xFF) << 8) | one(p & 0xFF);
}

struct BitmapInterop {
  // The bitmap's premultiplied twin, brought in step with its straight pixels. The bitmap keeps
  // ownership; use it as a source (cairo_set_source_surface) while the bitmap lives. Drawing into
  // it directly needs MarkDrawn afterwards so the straight pixels are refreshed.
  static cairo_surface_t* Surface(const TGPBitmap& bitmap);
  // Tells the bitmap that the twin's pixels in (x, y, width, height) were drawn by Cairo.
  static void MarkDrawn(TGPBitmap& bitmap, int x, int y, int width, int height);
};

}  // namespace gp
