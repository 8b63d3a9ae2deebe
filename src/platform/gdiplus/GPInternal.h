// Inside this layer only: the premultiplied twin of a bitmap and the pixel conversions.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/gdiplus/CairoInterop.h"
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

// The pixel conversions are shared with the other platform layers.
using gp::Premultiply;
using gp::Unpremultiply;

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
