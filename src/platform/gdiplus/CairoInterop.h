// For the other platform layers only (the GTK backend of vcl): the meeting point of this layer's
// bitmaps and graphics with Cairo. Subsystem code never includes this header; it stays free of
// Cairo and sees TCairoContext only as an opaque handle.
#pragma once

#include <cairo.h>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/gdiplus/GPGraphics.h"

namespace gp {

inline TCairoContext* AsContext(cairo_t* cr) { return reinterpret_cast<TCairoContext*>(cr); }
inline cairo_t* AsCairo(TCairoContext* cr) { return reinterpret_cast<cairo_t*>(cr); }

struct BitmapInterop {
  // The bitmap's premultiplied twin, brought in step with its straight pixels. The bitmap keeps
  // ownership; use it as a source (cairo_set_source_surface) while the bitmap lives. Drawing into
  // it directly needs MarkDrawn afterwards so the straight pixels are refreshed.
  static cairo_surface_t* Surface(const TGPBitmap& bitmap);
  // Tells the bitmap that the twin's pixels in (x, y, width, height) were drawn by Cairo.
  static void MarkDrawn(TGPBitmap& bitmap, int x, int y, int width, int height);
};

}  // namespace gp
