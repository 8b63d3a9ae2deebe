// Inside this layer only: the premultiplied twin of a bitmap and the pixel conversions.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/gdiplus/GPText.h"

namespace gp::detail {

struct TSurfaceTwin {
  cairo_surface_t* Surface = nullptr;
  uint32_t* Data = nullptr;  // premultiplied 0xAARRGGBB
  int StridePixels = 0;
  ~TSurfaceTwin() {
    if (Surface) cairo_surface_destroy(Surface);
  }
};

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

// Text laid out for a rectangle: the layout, how many of its lines are shown (whole lines only
// under LineLimit), where its top-left corner goes and the logical size of the shown lines.
struct TShownText {
  PangoLayout* Layout = nullptr;
  int Lines = 0;
  double X = 0, Y = 0, Width = 0, Height = 0;
  TShownText() = default;
  TShownText(const TShownText&) = delete;
  TShownText& operator=(const TShownText&) = delete;
  TShownText(TShownText&& o) noexcept { *this = std::move(o); }
  TShownText& operator=(TShownText&& o) noexcept {
    std::swap(Layout, o.Layout);
    Lines = o.Lines, X = o.X, Y = o.Y, Width = o.Width, Height = o.Height;
    return *this;
  }
  ~TShownText() {
    if (Layout) g_object_unref(Layout);
  }
};

// The calling thread's Pango context, set up for the hint; with cr, matched to cr's transform
// for drawing (a separate context from the one used for measuring).
PangoContext* TextContext(TTextRenderingHint hint, cairo_t* cr);
TShownText LayoutText(PangoContext* context, std::string_view text, const TGPFont& font, const TGPRectF& rect,
                      const TGPStringFormat& format);

}  // namespace gp::detail
