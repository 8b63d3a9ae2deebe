/*
 * Draws a bitmap picture inside a windowless control, scaled or placed by four flags. Each setter
 * stores its flag and repaints only when the value changed. DestRect turns the picture size, the
 * control size and the flags into the rectangle the picture lands in. Paint clips to that
 * rectangle and draws the bitmap through cairo, scaled from the picture's size to the rectangle's
 * size.
 */
#include "platform/vcl/Image.h"

#include <cairo.h>

#include "platform/gdiplus/CairoInterop.h"

namespace vcl {

TImage::TImage() { SetBounds(0, 0, 105, 105); }

void TImage::SetPicture(gp::IGPBitmap picture) {
  picture_ = std::move(picture);
  Invalidate();
}

bool TImage::LoadFromFile(const std::string& path, std::string* error) {
  gp::IGPBitmap pic = gp::TGPBitmap::FromFile(path, error);
  // A failed load returns here, before SetPicture, so the current picture stays.
  if (!pic) return false;
  SetPicture(std::move(pic));
  return true;
}

void TImage::SetStretch(bool v) {
  if (stretch_ == v) return;
  stretch_ = v;
  Invalidate();
}

void TImage::SetCenter(bool v) {
  if (center_ == v) return;
  center_ = v;
  Invalidate();
}

void TImage::SetProportional(bool v) {
  if (proportional_ == v) return;
  proportional_ = v;
  Invalidate();
}

void TImage::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Invalidate();
}

TRect TImage::DestRect() const {
  // A null or zero-sized picture gives an empty rectangle, and Paint then draws nothing; this also
  // keeps the divisions below and in Paint off zero.
  if (!picture_ || picture_->GetWidth() <= 0 || picture_->GetHeight() <= 0) return {};
  const int pw = picture_->GetWidth(), ph = picture_->GetHeight();
  int w = pw, h = ph;
  if (stretch_) {
    w = Width();
    h = Height();
    if (proportional_) {
      // The largest size of the picture's shape that fits.
      if (int64_t(Width()) * ph > int64_t(Height()) * pw) {
        w = int(int64_t(Height()) * pw / ph);
      } else {
        h = int(int64_t(Width()) * ph / pw);
      }
    }
  }
  int x = 0, y = 0;
  if (center_) {
    // A picture larger than the control gives a negative offset here; Paint's first clip cuts off
    // whatever lies outside the bounds.
    x = (Width() - w) / 2;
    y = (Height() - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint() {
  const TRect d = DestRect();
  if (d.IsEmpty()) return;
  cairo_t* cr = Canvas()->Handle();
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, Width(), Height());
  cairo_clip(cr);
  // This second clip intersects with the first, so drawing stays inside both the control and the
  // destination rectangle.
  cairo_rectangle(cr, d.Left, d.Top, d.Width(), d.Height());
  cairo_clip(cr);
  cairo_translate(cr, d.Left, d.Top);
  // Maps picture pixels onto the rectangle; e.g. a 50-pixel-wide picture in a 100-pixel-wide
  // rectangle gets an x scale of 2.
  cairo_scale(cr, double(d.Width()) / picture_->GetWidth(), double(d.Height()) / picture_->GetHeight());
  cairo_set_source_surface(cr, gp::BitmapInterop::Surface(*picture_), 0, 0);
  // Pad: a scaled picture's edge pixels must not fade into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // At 1:1 size, nearest sampling copies pixels exactly; any scaling uses smoothing.
  cairo_pattern_set_filter(cairo_get_source(cr),
                           d.Width() == picture_->GetWidth() && d.Height() == picture_->GetHeight()
                               ? CAIRO_FILTER_NEAREST
                               : CAIRO_FILTER_GOOD);
  // SOURCE replaces the pixels beneath with the picture's, alpha included; OVER blends by alpha.
  cairo_set_operator(cr, transparent_ ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace vcl
