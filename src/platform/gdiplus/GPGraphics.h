// A graphics object over Cairo: on a TGPBitmap, or on a Cairo context a GUI backend hands in.
//
// Coordinates are pixels; pixel (x, y) covers the square from (x, y) to (x + 1, y + 1), so a
// picture drawn at whole-pixel positions at its own size lands pixel for pixel. Calls that would
// put Cairo into an error state (zero or negative sizes, degenerate parallelograms, values that
// are not finite) draw nothing.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/gdiplus/GPText.h"
#include "platform/gdiplus/GPTypes.h"

// A Cairo context stays an opaque handle here, so code outside src/platform can pass one on
// (a vcl canvas's Handle) without seeing Cairo.
typedef struct _cairo cairo_t;

namespace gp {

// A 5 x 5 colour matrix applied to straight colours scaled to 0..1, row vector times matrix:
// [r g b a 1] * M; row 4 holds the translations. Identity by default.
struct TGPColorMatrix {
  float M[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
  // The identity with element [3][3] (the alpha scale) set to alpha.
  static TGPColorMatrix AlphaScale(float alpha) {
    TGPColorMatrix m;
    m.M[3][3] = alpha;
    return m;
  }
};

class TGPImageAttributes {
 public:
  void SetColorMatrix(const TGPColorMatrix& matrix) {
    fMatrix = matrix;
    fHasMatrix = true;
  }
  void ClearColorMatrix() { fHasMatrix = false; }
  bool HasColorMatrix() const { return fHasMatrix; }
  const TGPColorMatrix& ColorMatrix() const { return fMatrix; }

 private:
  TGPColorMatrix fMatrix;
  bool fHasMatrix = false;
};

class TGPGraphics {
 public:
  // Draws into target, which must outlive this object.
  explicit TGPGraphics(TGPBitmap& target);
  // Draws onto a Cairo context owned by the caller (a canvas, a window's surface in the GTK
  // backend). The context's state is saved here and restored when this object ends.
  explicit TGPGraphics(cairo_t* target);
  ~TGPGraphics();
  TGPGraphics(const TGPGraphics&) = delete;
  TGPGraphics& operator=(const TGPGraphics&) = delete;

  // ---- state ----
  void SetTextRenderingHint(TTextRenderingHint hint) { fTextHint = hint; }
  TTextRenderingHint GetTextRenderingHint() const { return fTextHint; }
  void SetSmoothingMode(TSmoothingMode mode);
  void SetInterpolationMode(TInterpolationMode mode) { fInterpolation = mode; }
  void SetCompositingMode(TCompositingMode mode);
  TCompositingMode GetCompositingMode() const { return fCompositing; }
  // Moves the origin; later drawing is shifted by (dx, dy).
  void TranslateTransform(float dx, float dy);
  void ResetTransform();
  // Narrows the drawing to rect (in the current coordinates); ResetClip allows everything again.
  void IntersectClip(const TGPRectF& rect);
  void ResetClip();
  // Saves transform and clip; Restore brings back the last saved state.
  void Save();
  void Restore();

  // ---- fills and lines ----
  void Clear(ARGB color);  // every pixel of the target (inside the clip) becomes color
  void FillRectangle(ARGB color, const TGPRectF& rect);
  // An outline of penWidth around rect: with width 1 at whole-pixel coordinates it covers the
  // pixel columns X and X + Width and the rows Y and Y + Height.
  void DrawRectangle(ARGB color, float penWidth, const TGPRectF& rect);
  void DrawLine(ARGB color, float penWidth, float x1, float y1, float x2, float y2);

  // ---- images ----
  // At its own size with its top-left corner at (x, y).
  void DrawImage(const TGPBitmap& image, float x, float y);
  // The whole image scaled into dest.
  void DrawImage(const TGPBitmap& image, const TGPRectF& dest);
  // The part src of the image scaled into dest. Of a src reaching outside the image only the
  // part inside it is drawn, where it would stand. unit must be TUnit::Pixel.
  void DrawImage(const TGPBitmap& image, const TGPRectF& dest, const TGPRectF& src, TUnit unit = TUnit::Pixel,
                 const TGPImageAttributes* attributes = nullptr);
  // The whole image onto the parallelogram whose top-left, top-right and bottom-left corners are
  // dest[0], dest[1], dest[2] (so (0, h), (w, h), (0, 0) flips it vertically).
  void DrawImage(const TGPBitmap& image, const TGPPointF (&dest)[3]);
  void DrawImage(const TGPBitmap& image, const TGPPointF (&dest)[3], const TGPRectF& src, TUnit unit = TUnit::Pixel,
                 const TGPImageAttributes* attributes = nullptr);

  // ---- text ----
  // Text (UTF-8) inside layout: a side of 0 sets no limit that way, a negative side shows nothing.
  void DrawString(std::string_view text, const TGPFont& font, const TGPRectF& layout, const TGPStringFormat& format,
                  ARGB color);
  TGPRectF MeasureString(std::string_view text, const TGPFont& font, const TGPRectF& layout,
                         const TGPStringFormat& format) const;

  // The last call's outcome: Ok, or InvalidParameter when it drew nothing for bad input.
  TStatus GetLastStatus() const { return fLastStatus; }

 private:
  struct TImpl;
  void DrawImageCore(const TGPBitmap& image, const TGPRectF& src, const double (&m)[6],
                     const TGPImageAttributes* attributes);
  void MarkDirty(double x0, double y0, double x1, double y1);  // user-space box drawn over

  std::unique_ptr<TImpl> f;
  TTextRenderingHint fTextHint = TTextRenderingHint::SystemDefault;
  TInterpolationMode fInterpolation = TInterpolationMode::Default;
  TCompositingMode fCompositing = TCompositingMode::SourceOver;
  TStatus fLastStatus = TStatus::Ok;
};

}  // namespace gp
