/*
 * Draws shapes, images and text with Cairo, either into a bitmap's premultiplied twin or onto a
 * context the caller owns. Each drawing call checks its input and sets fLastStatus, then calls
 * TImpl::Begin so the target's twin first takes in any straight pixels written since. After
 * drawing, it reports the device-space box it covered through MarkDirty, so the bitmap knows its
 * straight pixels are stale there. Images are read either straight from the source bitmap's twin
 * or from a premultiplied copy passed through a colour matrix. Save depth is counted so the
 * destructor can unwind every Save that was never restored.
 */
#include "platform/gdiplus/GPGraphics.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/CairoInterop.h"
#include "platform/gdiplus/GPInternal.h"

namespace gp {

namespace {

// Values beyond this cannot be meant and would only risk Cairo's fixed-point range.
constexpr double kMaxCoordinate = 1e7;

// Rejects NaN, infinities and any magnitude of 1e7 or more; for example 2e7 fails even though it
// is finite.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }
bool FiniteRect(const TGPRectF& r) { return Finite(r.X) && Finite(r.Y) && Finite(r.Width) && Finite(r.Height); }

// Cairo takes straight (not premultiplied) components scaled to 0..1, so each 8-bit channel is
// divided by 255.
void SetColor(cairo_t* cr, ARGB c) {
  cairo_set_source_rgba(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0, AlphaOf(c) / 255.0);
}

// True when every entry except the alpha scale [3][3] equals the identity; the comparison is
// exact, so a diagonal of 0.9999 counts as a custom matrix.
bool IsIdentityExceptAlpha(const TGPColorMatrix& m) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      if (i == 3 && j == 3) continue;
      if (m.M[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    }
  return true;
}

// Straight pixels of image's area through the colour matrix, premultiplied, as a new surface.
cairo_surface_t* ApplyColorMatrix(const uint32_t* pixels, int stridePixels, int x0, int y0, int w, int h,
                                  const TGPColorMatrix& m) {
  // On failure the error surface itself is returned; the caller checks its status and destroys it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  uint32_t* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  // Cairo's stride is in bytes and may exceed w * 4, so rows are stepped by stride / 4 pixels
  // rather than by w.
  int outStride = cairo_image_surface_get_stride(surface) / 4;
  for (int y = 0; y < h; ++y) {
    // stridePixels is the image width because the bitmap's rows are packed; (x0, y0) selects the
    // area's first pixel.
    const uint32_t* s = pixels + ptrdiff_t(y0 + y) * stridePixels + x0;
    for (int x = 0; x < w; ++x) {
      float v[4] = {RedOf(s[x]) / 255.0f, GreenOf(s[x]) / 255.0f, BlueOf(s[x]) / 255.0f, AlphaOf(s[x]) / 255.0f};
      uint8_t c[4];
      for (int j = 0; j < 4; ++j) {
        // Column j of M yields output channel j of [r g b a 1] * M. For example, with the identity
        // and M[3][3] = 2, an alpha of 0.6 becomes 1.2, which clamps to 1 and so to 255.
        float r = v[0] * m.M[0][j] + v[1] * m.M[1][j] + v[2] * m.M[2][j] + v[3] * m.M[3][j] + m.M[4][j];
        c[j] = uint8_t(std::lround(std::clamp(r, 0.0f, 1.0f) * 255.0f));
      }
      // c holds r, g, b, a, while MakeARGB takes alpha first; the result is premultiplied because
      // Cairo's ARGB32 format stores premultiplied pixels.
      out[ptrdiff_t(y) * outStride + x] = detail::Premultiply(MakeARGB(c[3], c[0], c[1], c[2]));
    }
  }
  // Tells Cairo its pixel data was written directly, so any cached copy it holds is dropped.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

// Cr is a reference this object owns and releases in the destructor; Saved counts Save calls not
// yet matched by Restore.
struct TGPGraphics::TImpl {
  cairo_t* Cr = nullptr;
  TGPBitmap* Target = nullptr;  // null when drawing onto a caller's context
  int Saved = 0;

  // The context, with the target's twin brought in step with any straight pixels written since.
  cairo_t* Begin() {
    // Twin() is called only for its syncing side effect; the returned surface is not used.
    if (Target) Target->Twin();
    return Cr;
  }
  // A Cairo context stays in error once it fails, so every drawing call returns early, leaving
  // fLastStatus at Ok.
  bool Usable() const { return Cr && cairo_status(Cr) == CAIRO_STATUS_SUCCESS; }
};

// ---- construction ----

TGPGraphics::TGPGraphics(TGPBitmap& target) : f(std::make_unique<TImpl>()) {
  f->Target = &target;
  // Fetching the twin here also syncs it before the first drawing; Cairo then draws straight into
  // its surface.
  f->Cr = cairo_create(target.Twin().Surface);
  // Shapes are drawn without anti-aliasing unless asked, so edges land on whole pixels.
  cairo_set_antialias(f->Cr, CAIRO_ANTIALIAS_NONE);
}

TGPGraphics::TGPGraphics(cairo_t* target) : f(std::make_unique<TImpl>()) {
  // The extra reference keeps the caller's context alive until the destructor's cairo_destroy.
  f->Cr = cairo_reference(target);
  // This is the save the destructor restores when there is no target bitmap, undoing the operator
  // and anti-alias changes below along with any later state.
  cairo_save(f->Cr);
  // Start from this layer's defaults whatever the caller left set; transform and clip stay.
  cairo_new_path(f->Cr);
  cairo_set_operator(f->Cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(f->Cr, CAIRO_ANTIALIAS_NONE);
}

TGPGraphics::~TGPGraphics() {
  // Saves the caller left open are restored first, innermost first, so the constructor's own save
  // is undone last.
  while (f->Saved > 0) {
    cairo_restore(f->Cr);
    --f->Saved;
  }
  if (!f->Target) cairo_restore(f->Cr);
  cairo_destroy(f->Cr);
}

// ---- state ----

void TGPGraphics::SetSmoothingMode(TSmoothingMode mode) {
  // Every other mode, Default included, turns anti-aliasing off.
  bool smooth = mode == TSmoothingMode::AntiAlias || mode == TSmoothingMode::HighQuality;
  cairo_set_antialias(f->Cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void TGPGraphics::SetCompositingMode(TCompositingMode mode) {
  // Stored because DrawImageCore reads it: under SourceOver a fully transparent image is skipped,
  // while SourceCopy still paints.
  fCompositing = mode;
  cairo_set_operator(f->Cr, mode == TCompositingMode::SourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void TGPGraphics::TranslateTransform(float dx, float dy) {
  // A shift that is not finite is ignored silently; fLastStatus is not touched.
  if (!Finite(dx) || !Finite(dy)) return;
  cairo_translate(f->Cr, dx, dy);
}

void TGPGraphics::ResetTransform() { cairo_identity_matrix(f->Cr); }

void TGPGraphics::IntersectClip(const TGPRectF& rect) {
  if (!FiniteRect(rect)) return;
  // Clearing the path first keeps leftover segments out of the clip; a negative side becomes 0,
  // which clips everything away.
  cairo_new_path(f->Cr);
  cairo_rectangle(f->Cr, rect.X, rect.Y, std::max(rect.Width, 0.0f), std::max(rect.Height, 0.0f));
  cairo_clip(f->Cr);
}

void TGPGraphics::ResetClip() { cairo_reset_clip(f->Cr); }

void TGPGraphics::Save() {
  cairo_save(f->Cr);
  ++f->Saved;
}

void TGPGraphics::Restore() {
  // A Restore with no matching Save is ignored, so it can never pop the constructor's save on a
  // borrowed context.
  if (f->Saved == 0) return;
  cairo_restore(f->Cr);
  --f->Saved;
}

// Clips the user-space box to the clip extents and maps its four corners to device space, since
// the transform may scale or flip. It then takes their bounding box, widens it by one pixel and
// passes it to TwinWritten. Example: after translate(10, 5), the box (0, 0)-(4, 4) becomes (10,
// 5)-(14, 9), then (9, 4)-(15, 10).
void TGPGraphics::MarkDirty(double x0, double y0, double x1, double y1) {
  // Only a bitmap target keeps straight pixels that need marking stale.
  if (!f->Target) return;
  cairo_t* cr = f->Cr;
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  x0 = std::max(x0, cx0), y0 = std::max(y0, cy0);
  x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
  // Nothing of the box lies inside the clip.
  if (x0 >= x1 || y0 >= y1) return;
  double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  double dx0 = 1e18, dy0 = 1e18, dx1 = -1e18, dy1 = -1e18;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    dx0 = std::min(dx0, xs[i]), dy0 = std::min(dy0, ys[i]);
    dx1 = std::max(dx1, xs[i]), dy1 = std::max(dy1, ys[i]);
  }
  // One pixel more on each side for filtering and anti-aliased edges.
  auto clampInt = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
  // Clamping to ±1e9 before conversion keeps the double-to-int conversion defined for huge values.
  f->Target->TwinWritten(clampInt(std::floor(dx0)) - 1, clampInt(std::floor(dy0)) - 1,
                         clampInt(std::ceil(dx1)) + 1, clampInt(std::ceil(dy1)) + 1);
}

// ---- fills and lines ----

void TGPGraphics::Clear(ARGB color) {
  fLastStatus = TStatus::Ok;
  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;
  cairo_save(cr);
  // SOURCE replaces pixels, alpha included, instead of blending, so a transparent colour erases.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColor(cr, color);
  cairo_paint(cr);
  cairo_restore(cr);
  // The largest allowed box; MarkDirty cuts it down to the clip extents.
  MarkDirty(-kMaxCoordinate, -kMaxCoordinate, kMaxCoordinate, kMaxCoordinate);
}

void TGPGraphics::FillRectangle(ARGB color, const TGPRectF& rect) {
  fLastStatus = TStatus::Ok;
  if (!FiniteRect(rect) || rect.Width <= 0 || rect.Height <= 0) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.X, rect.Y, rect.Width, rect.Height);
  SetColor(cr, color);
  cairo_fill(cr);
  MarkDirty(rect.X, rect.Y, rect.Right(), rect.Bottom());
}

void TGPGraphics::DrawRectangle(ARGB color, float penWidth, const TGPRectF& rect) {
  fLastStatus = TStatus::Ok;
  if (!FiniteRect(rect) || !Finite(penWidth) || penWidth <= 0 || rect.Width < 0 || rect.Height < 0) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;
  // A pen of odd width centred on a pixel's middle covers whole pixels.
  double off = std::fmod(std::round(penWidth), 2.0) == 1.0 ? 0.5 : 0.0;
  cairo_new_path(cr);
  // Example: with width 1 at X = 2, the 0.5 offset centres the stroke at 2.5, so it covers exactly
  // column 2; with width 2 there is no offset and the stroke covers columns 1 and 2.
  cairo_rectangle(cr, rect.X + off, rect.Y + off, rect.Width, rect.Height);
  cairo_set_line_width(cr, penWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  SetColor(cr, color);
  cairo_stroke(cr);
  // Half the pen plus one pixel on every side; the extra 1 on the far side also covers the 0.5
  // offset.
  double h = penWidth / 2 + 1;
  MarkDirty(rect.X - h, rect.Y - h, rect.Right() + h + 1, rect.Bottom() + h + 1);
}

void TGPGraphics::DrawLine(ARGB color, float penWidth, float x1, float y1, float x2, float y2) {
  fLastStatus = TStatus::Ok;
  if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2) || !Finite(penWidth) || penWidth <= 0) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;
  // The same half-pixel shift for odd widths as in DrawRectangle.
  double off = std::fmod(std::round(penWidth), 2.0) == 1.0 ? 0.5 : 0.0;
  cairo_new_path(cr);
  cairo_move_to(cr, x1 + off, y1 + off);
  cairo_line_to(cr, x2 + off, y2 + off);
  cairo_set_line_width(cr, penWidth);
  // Square caps: both end pixels are covered.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  SetColor(cr, color);
  cairo_stroke(cr);
  double h = penWidth / 2 + 1;
  // The square caps reach half the pen past each end, which stays within the h margin.
  MarkDirty(std::min(x1, x2) - h, std::min(y1, y2) - h, std::max(x1, x2) + h + 1, std::max(y1, y2) + h + 1);
}

// ---- images ----

void TGPGraphics::DrawImage(const TGPBitmap& image, float x, float y) {
  // Unit scale, translated to (x, y).
  const double m[6] = {1, 0, 0, 1, x, y};
  DrawImageCore(image, TGPRectF(0, 0, float(image.GetWidth()), float(image.GetHeight())), m, nullptr);
}

void TGPGraphics::DrawImage(const TGPBitmap& image, const TGPRectF& dest) {
  DrawImage(image, dest, TGPRectF(0, 0, float(image.GetWidth()), float(image.GetHeight())), TUnit::Pixel, nullptr);
}

void TGPGraphics::DrawImage(const TGPBitmap& image, const TGPRectF& dest, const TGPRectF& src, TUnit unit,
                            const TGPImageAttributes* attributes) {
  if (!FiniteRect(dest) || !FiniteRect(src) || dest.Width <= 0 || dest.Height <= 0 || src.Width <= 0 ||
      src.Height <= 0 || unit != TUnit::Pixel) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  // Per-axis scale dest / src. Example: src 16 x 16 into dest 32 x 8 at (4, 4) gives m = {2, 0, 0,
  // 0.5, 4, 4}.
  const double m[6] = {dest.Width / double(src.Width), 0, 0, dest.Height / double(src.Height), dest.X, dest.Y};
  DrawImageCore(image, src, m, attributes);
}

void TGPGraphics::DrawImage(const TGPBitmap& image, const TGPPointF (&dest)[3]) {
  DrawImage(image, dest, TGPRectF(0, 0, float(image.GetWidth()), float(image.GetHeight())), TUnit::Pixel, nullptr);
}

void TGPGraphics::DrawImage(const TGPBitmap& image, const TGPPointF (&dest)[3], const TGPRectF& src, TUnit unit,
                            const TGPImageAttributes* attributes) {
  for (const TGPPointF& p : dest)
    if (!Finite(p.X) || !Finite(p.Y)) {
      fLastStatus = TStatus::InvalidParameter;
      return;
    }
  if (!FiniteRect(src) || src.Width <= 0 || src.Height <= 0 || unit != TUnit::Pixel) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  // One source pixel along x moves by (dest[1] - dest[0]) / src.Width, and one along y by (dest[2]
  // - dest[0]) / src.Height. For example, (0, h), (w, h), (0, 0) over a w x h source gives {1, 0,
  // 0, -1, 0, h}.
  const double m[6] = {(dest[1].X - dest[0].X) / double(src.Width), (dest[1].Y - dest[0].Y) / double(src.Width),
                       (dest[2].X - dest[0].X) / double(src.Height), (dest[2].Y - dest[0].Y) / double(src.Height),
                       dest[0].X, dest[0].Y};
  DrawImageCore(image, src, m, attributes);
}

// m maps source coordinates, relative to src's corner, to user space: x' = m0 x + m2 y + m4,
// y' = m1 x + m3 y + m5 (Cairo's order).
void TGPGraphics::DrawImageCore(const TGPBitmap& image, const TGPRectF& src, const double (&m)[6],
                                const TGPImageAttributes* attributes) {
  fLastStatus = TStatus::Ok;
  for (double v : m)
    if (!std::isfinite(v)) {
      fLastStatus = TStatus::InvalidParameter;
      return;
    }
  // The determinant of the linear part; near zero, the image would collapse to a line or a point.
  if (std::fabs(m[0] * m[3] - m[1] * m[2]) < 1e-12) {  // a flat parallelogram covers nothing
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  // Only the part of src inside the image is drawn.
  double ix0 = std::max<double>(src.X, 0), iy0 = std::max<double>(src.Y, 0);
  double ix1 = std::min<double>(src.Right(), image.GetWidth()), iy1 = std::min<double>(src.Bottom(), image.GetHeight());
  if (ix0 >= ix1 || iy0 >= iy1) return;
  // Fractional src edges round outwards so the source surface covers every sampled pixel.
  int sx0 = int(std::floor(ix0)), sy0 = int(std::floor(iy0));
  int sx1 = int(std::ceil(ix1)), sy1 = int(std::ceil(iy1));

  double alpha = 1.0;
  bool customMatrix = false;
  if (attributes && attributes->HasColorMatrix()) {
    // An alpha scale up to 1 is Cairo's paint-with-alpha; above 1 it must clamp per pixel.
    if (IsIdentityExceptAlpha(attributes->ColorMatrix()) && attributes->ColorMatrix().M[3][3] <= 1.0f) {
      // A negative alpha scale counts as 0.
      alpha = std::max<double>(attributes->ColorMatrix().M[3][3], 0.0);
    } else {
      customMatrix = true;
    }
  }
  // Under SourceOver a zero alpha changes nothing; SourceCopy goes on to paint.
  if (alpha <= 0 && fCompositing == TCompositingMode::SourceOver) return;

  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;

  // The source: the image's premultiplied twin, or a converted copy when the colours change or
  // the image is also the target.
  cairo_surface_t* source = nullptr;
  int originX = 0, originY = 0;
  // When the image is also the target, a separate copy is drawn from instead of the surface being
  // written to.
  if (customMatrix || &image == f->Target) {
    // The copy is built from straight pixels, so they must first catch up with the twin over this
    // area.
    image.SyncStraight(sx0, sy0, sx1, sy1);
    TGPColorMatrix identity;
    source = ApplyColorMatrix(image.fPixels.data(), image.GetWidth(), sx0, sy0, sx1 - sx0, sy1 - sy0,
                              customMatrix ? attributes->ColorMatrix() : identity);
    originX = sx0, originY = sy0;
  } else {
    // A view into the twin without copying; Twin() brings it in step first.
    source = cairo_surface_create_for_rectangle(image.Twin().Surface, sx0, sy0, sx1 - sx0, sy1 - sy0);
    // In both branches the surface's pixel (0, 0) is image pixel (sx0, sy0).
    originX = sx0, originY = sy0;
  }
  if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(source);
    fLastStatus = TStatus::OutOfMemory;
    return;
  }

  cairo_save(cr);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  cairo_transform(cr, &matrix);
  // With m and this shift applied, the origin and the ix/iy rectangle below are in image pixels.
  cairo_translate(cr, -src.X, -src.Y);  // user space is now the image's own pixel space
  cairo_set_source_surface(cr, source, originX, originY);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // Pad, so scaled edges repeat the edge pixels instead of fading into the neighbouring cell.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  // No scale or rotation and an integer offset, so nearest-neighbour sampling is exact.
  bool wholePixels = device.xx == 1 && device.yy == 1 && device.xy == 0 && device.yx == 0 &&
                     device.x0 == std::floor(device.x0) && device.y0 == std::floor(device.y0);
  cairo_filter_t filter = CAIRO_FILTER_GOOD;
  if (wholePixels || fInterpolation == TInterpolationMode::NearestNeighbor) filter = CAIRO_FILTER_NEAREST;
  cairo_pattern_set_filter(pattern, filter);
  cairo_new_path(cr);
  cairo_rectangle(cr, ix0, iy0, ix1 - ix0, iy1 - iy0);
  // Called while the image transform is active, so the box is mapped to device space through it.
  MarkDirty(ix0, iy0, ix1, iy1);
  if (alpha < 1.0) {
    // paint_with_alpha ignores the path, so the rectangle becomes the clip first.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // This drops this function's reference to the source surface.
  cairo_surface_destroy(source);
}

// ---- text ----

void TGPGraphics::DrawString(std::string_view text, const TGPFont& font, const TGPRectF& layout,
                             const TGPStringFormat& format, ARGB color) {
  fLastStatus = TStatus::Ok;
  if (!FiniteRect(layout) || !(font.Size() > 0)) {
    fLastStatus = TStatus::InvalidParameter;
    return;
  }
  // A rectangle turned inside out (a caption squeezed by its neighbours) shows nothing; a side
  // of 0 means no limit that way.
  if (text.empty() || layout.Width < 0 || layout.Height < 0) return;
  cairo_t* cr = f->Begin();
  if (!f->Usable()) return;
  PangoContext* context = detail::TextContext(fTextHint, cr);
  detail::TShownText shown = detail::LayoutText(context, text, font, layout, format);
  if (shown.Lines == 0) return;

  cairo_save(cr);
  // Clipping only when both sides are positive, since a side of 0 means no limit.
  bool clip = !(format.GetFormatFlags() & StringFormatFlagsNoClip) && layout.Width > 0 && layout.Height > 0;
  if (clip) {
    cairo_new_path(cr);
    cairo_rectangle(cr, layout.X, layout.Y, layout.Width, layout.Height);
    cairo_clip(cr);
  }
  SetColor(cr, color);
  PangoLayoutIter* iter = pango_layout_get_iter(shown.Layout);
  for (int i = 0; i < shown.Lines; ++i) {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle inLayout, inLine;
    pango_layout_iter_get_line_extents(iter, nullptr, &inLayout);
    pango_layout_line_get_extents(line, nullptr, &inLine);
    // Places the line where the layout puts it, corrected by the line's own logical x offset.
    double x = shown.X + double(inLayout.x - inLine.x) / PANGO_SCALE;
    // Moves to the line's baseline, which pango_cairo_show_layout_line draws from.
    double y = shown.Y + double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout_line(cr, line);
    if (!pango_layout_iter_next_line(iter)) break;
  }
  pango_layout_iter_free(iter);
  cairo_new_path(cr);

  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(shown.Layout, &ink, &logical);
  // Union of the ink and logical extents, widened by 2 pixels, so glyphs drawn past their logical
  // box are included.
  double x0 = shown.X + std::min(ink.x, logical.x), y0 = shown.Y + std::min(ink.y, logical.y);
  double x1 = shown.X + std::max(ink.x + ink.width, logical.x + logical.width);
  double y1 = shown.Y + std::max(ink.y + ink.height, logical.y + logical.height);
  MarkDirty(x0 - 2, y0 - 2, x1 + 2, y1 + 2);
  cairo_restore(cr);
}

TGPRectF TGPGraphics::MeasureString(std::string_view text, const TGPFont& font, const TGPRectF& layout,
                                    const TGPStringFormat& format) const {
  // Uses the stored rendering hint, so measurements match what DrawString draws with the same
  // hint.
  return MeasureText(text, font, layout, format, fTextHint);
}

}  // namespace gp
