// For the other platform layers only (vcl's canvas and GTK backend): the meeting point of this
// layer's bitmaps with Cairo. Subsystem code never includes this header; it sees cairo_t only as
// an opaque handle.
#pragma once

#include <cairo.h>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/gdiplus/GPGraphics.h"

namespace gp {

struct BitmapInterop {
  // The bitmap's premultiplied twin, brought in step with its straight pixels. The bitmap keeps
  // ownership; use it as a source (cairo_set_source_surface) while the bitmap lives. Drawing into
  // it directly needs MarkDrawn afterwards so the straight pixels are refreshed.
  static cairo_surface_t* Surface(const TGPBitmap& bitmap);
  // Tells the bitmap that the twin's pixels in (x, y, width, height) were drawn by Cairo.
  static void MarkDrawn(TGPBitmap& bitmap, int x, int y, int width, int height);
};

}  // namespace gp
