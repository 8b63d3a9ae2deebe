/*
 * Implements colours, fonts, the canvas and bitmaps on Cairo and Pango. A TCanvas draws on a Cairo
 * surface given to Attach together with an origin and a clip, so all drawing calls use canvas
 * coordinates. Most drawing calls return at once unless CanDraw allows them, resolve system
 * colours through ColorToRGB, and then fill or stroke a Cairo path. Text goes through MakeLayout,
 * which builds a Pango layout from a TFont at the screen resolution. A TBitmap owns an ARGB32
 * image surface and keeps its own canvas attached to it. Direct pixel access converts between
 * straight and premultiplied pixels with the drawing layer's helpers.
 */
#include "platform/vcl/Graphics.h"

#include "platform/gdiplus/CairoInterop.h"
#include "platform/gdiplus/GPText.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vcl {

// ---- colours -------------------------------------------------------------------------------

namespace {
// The system colours, one fixed table (RGB as 0x00BBGGRR), indexed by the system colour number.
constexpr TColor kSystemColors[31] = {
    RGB(200, 200, 200) /*scroll bar*/,      RGB(0, 0, 0) /*desktop*/,
    RGB(153, 180, 209) /*active caption*/,  RGB(191, 205, 219) /*inactive caption*/,
    RGB(240, 240, 240) /*menu*/,            RGB(255, 255, 255) /*window*/,
    RGB(100, 100, 100) /*window frame*/,    RGB(0, 0, 0) /*menu text*/,
    RGB(0, 0, 0) /*window text*/,           RGB(0, 0, 0) /*caption text*/,
    RGB(180, 180, 180) /*active border*/,   RGB(244, 247, 252) /*inactive border*/,
    RGB(171, 171, 171) /*app workspace*/,   RGB(51, 153, 255) /*highlight*/,
    RGB(255, 255, 255) /*highlight text*/,  RGB(240, 240, 240) /*button face*/,
    RGB(160, 160, 160) /*button shadow*/,   RGB(109, 109, 109) /*grey text*/,
    RGB(0, 0, 0) /*button text*/,           RGB(67, 78, 84) /*inactive caption text*/,
    RGB(255, 255, 255) /*button highlight*/, RGB(105, 105, 105) /*3D dark shadow*/,
    RGB(227, 227, 227) /*3D light*/,        RGB(0, 0, 0) /*info text*/,
    RGB(255, 255, 225) /*info background*/, RGB(0, 0, 0) /*unused*/,
    RGB(0, 102, 204) /*hot light*/,         RGB(185, 209, 234) /*gradient active caption*/,
    RGB(215, 228, 242) /*gradient inactive*/, RGB(51, 153, 255) /*menu highlight*/,
    RGB(240, 240, 240) /*menu bar*/};
}  // namespace

// A colour whose high byte equals clSystemColor is an index into the fixed table in its low byte;
// an index past the table's 31 entries yields clBlack, and any other colour passes through
// unchanged.
TColor ColorToRGB(TColor color) {
  if ((color & 0xFF000000) == clSystemColor) {
    unsigned idx = color & 0xFF;
    return idx < std::size(kSystemColors) ? kSystemColors[idx] : clBlack;
  }
  return color;
}

// ---- font ----------------------------------------------------------------------------------

namespace {
// Computes a*b/c in 64 bits and rounds half away from zero: MulDiv(7,1,2) gives (7+1)/2 = 4, and
// MulDiv(-7,1,2) gives -4.
int MulDiv(int a, int b, int c) {
  long long p = (long long)a * b;
  long long half = c / 2;
  return int(p >= 0 ? (p + half) / c : -((-p + half) / c));
}
}  // namespace

TFont::TFont() : name_("宋体"), size_(9), color_(clWindowText) {}
// The copy takes the name, size, style and colour but not the OnChange listener, which stays
// empty.
TFont::TFont(const TFont& other)
    : name_(other.name_), size_(other.size_), style_(other.style_), color_(other.color_) {}
TFont& TFont::operator=(const TFont& other) {
  Assign(other);
  return *this;
}

void TFont::Assign(const TFont& other) {
  // An equal font is skipped, so assigning it does not fire OnChange.
  if (this == &other || *this == other) return;
  name_ = other.name_;
  size_ = other.size_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}

void TFont::SetName(std::string_view name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}
void TFont::SetSize(int points) {
  if (size_ == points) return;
  size_ = points;
  Changed();
}
// The height is negative in pixels: if ScreenPixelsPerInch were 96, size 9 gives -(9*96+36)/72 =
// -12. SetHeight(-12) turns back into (864+48)/96 = 9 points.
int TFont::Height() const { return -MulDiv(size_, ScreenPixelsPerInch, 72); }
void TFont::SetHeight(int height) { SetSize(-MulDiv(height, 72, ScreenPixelsPerInch)); }
void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
int TFont::PixelSize() const { return std::abs(Height()); }
void TFont::Changed() {
  if (OnChange) OnChange(*this);
}

// ---- canvas ---------------------------------------------------------------------------------

namespace {
// A context on a 1x1 surface for a canvas attached to nothing: text is still measured there.
cairo_t* ScratchContext() {
  // These are created once per thread and never freed, so measuring text without an attached
  // surface allocates nothing per call.
  thread_local cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  thread_local cairo_t* cr = cairo_create(s);
  return cr;
}

PangoLayout* MakeLayout(cairo_t* cr, const TFont& font, std::string_view text) {
  // Measure and draw in the same face gdiplus uses: the aliases must be loaded first.
  gp::InitFonts();
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Setting the resolution keeps Pango's sizes in the same pixels as PixelSize.
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), ScreenPixelsPerInch);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.Name().c_str());
  // An absolute size is given in device units, so the face is exactly PixelSize pixels tall,
  // whatever the points.
  pango_font_description_set_absolute_size(desc, double(font.PixelSize()) * PANGO_SCALE);
  TFontStyles st = font.Style();
  pango_font_description_set_weight(desc, st.Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, st.Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // Underline and strike-out are layout attributes rather than parts of the font description.
  // DrawText later copies this list to add its own access-key underline.
  if (st.Contains(fsUnderline) || st.Contains(fsStrikeOut)) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (st.Contains(fsUnderline)) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (st.Contains(fsStrikeOut)) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, text.data(), int(text.size()));
  return layout;
}

// The straight/premultiplied conversions are the drawing layer's, so both layers read a pixel alike.
using gp::Premultiply;
using gp::Unpremultiply;
}  // namespace

TCanvas::TCanvas() {
  // A new canvas fills with white until the brush is changed.
  brush_.Color = clWhite;
}

TCanvas::~TCanvas() { Detach(); }

void TCanvas::Attach(cairo_surface_t* target, TPoint origin, const TRect& clip) {
  // Re-attaching first drops the previous context, so a canvas holds at most one.
  Detach();
  target_ = target;
  origin_ = origin;
  clip_ = clip;
  cr_ = cairo_create(target);
  // The clip is set after the translation, so it is given in canvas coordinates, not in surface
  // coordinates.
  cairo_translate(cr_, origin.X, origin.Y);
  cairo_rectangle(cr_, clip.Left, clip.Top, clip.Width(), clip.Height());
  cairo_clip(cr_);
  // With antialiasing off, rectangles and lines land on whole pixels, as GDI drawing does.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
}

void TCanvas::Detach() {
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  target_ = nullptr;
  clip_ = {};
}

// A detached canvas still gets a context, the scratch one, so callers can measure with it.
cairo_t* TCanvas::Handle() { return cr_ ? cr_ : ScratchContext(); }

void TCanvas::SetSource(TColor c) {
  c = ColorToRGB(c);
  cairo_set_source_rgb(cr_, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void TCanvas::FillPixels(const TRect& r, TColor c) {
  if (!CanDraw() || r.IsEmpty()) return;
  SetSource(c);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(cr_);
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

// Bresenham from (x0, y0) towards (x1, y1), the end point left out, as GDI's LineTo.
void TCanvas::LinePixels(int x0, int y0, int x1, int y1) {
  // Straight lines are one rectangle: the same pixels, without a path of single pixels.
  if (y0 == y1 && x0 != x1) {
    // Going left, the rectangle starts at x1+1: a line from x=5 to x=2 covers pixels 3, 4 and 5,
    // the start included and the end left out.
    cairo_rectangle(cr_, x1 > x0 ? x0 : x1 + 1, y0, std::abs(x1 - x0), 1);
    return;
  }
  if (x0 == x1 && y0 != y1) {
    cairo_rectangle(cr_, x0, y1 > y0 ? y0 : y1 + 1, 1, std::abs(y1 - y0));
    return;
  }
  // The error term traced for (0,0) to (3,1): dx=3, dy=-1, err=2, and the pixels (0,0), (1,0) and
  // (2,1) are added before the loop reaches (3,1) and stops.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    cairo_rectangle(cr_, x0, y0, 1, 1);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void TCanvas::LineTo(int x, int y) {
  TPoint from = penPos_;
  penPos_ = {x, y};
  if (!CanDraw() || pen_.Style == psClear || pen_.Width <= 0) return;
  SetSource(pen_.Color);
  // A one-pixel pen builds its pixels as rectangles and fills them, so the pixels match GDI. Wider
  // pens are stroked through pixel centres with round caps.
  if (pen_.Width == 1) {
    LinePixels(from.X, from.Y, x, y);
    cairo_fill(cr_);
    return;
  }
  cairo_save(cr_);
  cairo_set_line_width(cr_, pen_.Width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr_, from.X + 0.5, from.Y + 0.5);
  cairo_line_to(cr_, x + 0.5, y + 0.5);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void TCanvas::FillRect(const TRect& r) {
  if (brush_.Style == bsClear) return;
  FillPixels(r, brush_.Color);
}

// The four one-pixel strips use the brush colour, not the pen. The corners are painted twice in
// the same colour.
void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  FillPixels({r.Left, r.Top, r.Right, r.Top + 1}, brush_.Color);
  FillPixels({r.Left, r.Bottom - 1, r.Right, r.Bottom}, brush_.Color);
  FillPixels({r.Left, r.Top, r.Left + 1, r.Bottom}, brush_.Color);
  FillPixels({r.Right - 1, r.Top, r.Right, r.Bottom}, brush_.Color);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  TRect r{left, top, right, bottom};
  if (r.IsEmpty()) return;
  bool pen = pen_.Style != psClear && pen_.Width > 0;
  if (!pen) {
    // GDI draws a pen-less rectangle one pixel smaller.
    if (brush_.Style != bsClear) FillPixels({left, top, right - 1, bottom - 1}, brush_.Color);
    return;
  }
  // The min and max clamps keep each border strip inside the rectangle: at 0,0,10,10 with w=2 the
  // fill covers 2..8 and each edge is two pixels thick, and a rectangle narrower than 2w comes out
  // all pen.
  int w = std::max(1, pen_.Width);
  if (brush_.Style != bsClear) FillPixels({left + w, top + w, right - w, bottom - w}, brush_.Color);
  FillPixels({left, top, right, std::min(bottom, top + w)}, pen_.Color);
  FillPixels({left, std::max(top, bottom - w), right, bottom}, pen_.Color);
  FillPixels({left, top, std::min(right, left + w), bottom}, pen_.Color);
  FillPixels({std::max(left, right - w), top, right, bottom}, pen_.Color);
}

// The current path: filled with the brush, outlined with the pen, then dropped.
void TCanvas::FillAndStrokePath() {
  if (brush_.Style != bsClear) {
    SetSource(brush_.Color);
    cairo_fill_preserve(cr_);
  }
  if (pen_.Style != psClear && pen_.Width > 0) {
    SetSource(pen_.Color);
    cairo_set_line_width(cr_, pen_.Width);
    cairo_stroke(cr_);
  }
  cairo_new_path(cr_);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (!CanDraw() || right <= left || bottom <= top) return;
  // The unit circle is scaled to the box, and the matrix is restored before the path is stroked.
  // Cairo keeps the path in device space, so the line width is not stretched with the ellipse.
  cairo_save(cr_);
  cairo_translate(cr_, (left + right) / 2.0, (top + bottom) / 2.0);
  cairo_scale(cr_, (right - left) / 2.0, (bottom - top) / 2.0);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  FillAndStrokePath();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) {
  if (!CanDraw() || right <= left || bottom <= top) return;
  // The corner radii are clamped to half the box. Edges are inset by half a pixel so that a
  // one-pixel pen lies on the boundary pixels.
  double rx = std::min(cornerW / 2.0, (right - left) / 2.0), ry = std::min(cornerH / 2.0, (bottom - top) / 2.0);
  double l = left + 0.5, t = top + 0.5, r = right - 0.5, b = bottom - 0.5;
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    // The scale has a floor of 0.01, so a zero corner size still gives an invertible matrix; such
    // a corner shrinks to a point.
    cairo_scale(cr_, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_arc(cr_, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr_);
  };
  cairo_new_path(cr_);
  // The arcs go clockwise from the top-right corner. Each cairo_arc joins the end of the previous
  // arc with a straight line, which draws the edges.
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr_);
  FillAndStrokePath();
}

void TCanvas::DrawText(std::string_view text, const TRect& r, TTextFlags flags) {
  // The text as shown, and the byte range of its access key.
  std::string shown;
  int keyAt = -1, keyLen = 0;
  // Line breaks become spaces, or are dropped with dtSingleLine. Tabs pad to the next multiple of
  // 8 bytes. "&&" yields a literal '&'. The first other '&' marks the next character as the access
  // key and is itself dropped, as is a trailing '&'. For "&File" the shown text is "File", with
  // keyAt 0.
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\n' || ch == '\r') {
      if (!flags.Contains(dtSingleLine)) shown += ' ';
      continue;
    }
    if (ch == '\t' && flags.Contains(dtExpandTabs)) {
      shown.append(8 - shown.size() % 8, ' ');
      continue;
    }
    if (ch == '&' && !flags.Contains(dtNoPrefix)) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      } else if (i + 1 < text.size() && keyAt < 0) {
        keyAt = int(shown.size());
        unsigned char c = static_cast<unsigned char>(text[i + 1]);
        // The key's byte length comes from its UTF-8 lead byte: below 0x80 is 1 byte, below 0xE0
        // is 2, below 0xF0 is 3, and anything else is 4.
        keyLen = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      }
      continue;
    }
    shown += ch;
  }
  if (!CanDraw()) return;
  if (brush_.Style != bsClear) FillPixels(r, brush_.Color);
  PangoLayout* layout = MakeLayout(cr_, font_, shown);
  if (keyAt >= 0) {
    PangoAttrList* attrs = pango_layout_get_attributes(layout);
    // The layout may already carry the font's underline or strike-out list, so a copy of it is
    // extended instead of being replaced.
    attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    u->start_index = guint(keyAt);
    u->end_index = guint(keyAt + keyLen);
    pango_attr_list_insert(attrs, u);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  if (flags.Contains(dtRtlReading)) pango_layout_set_auto_dir(layout, FALSE);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Only horizontal alignment is applied; the text always starts at r.Top. Centred, a 40-pixel
  // text in a 100-pixel box starting at Left 10 begins at x=40.
  int x = flags.Contains(dtRight) ? r.Right - w : flags.Contains(dtCenter) ? r.Left + (r.Width() - w) / 2 : r.Left;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_clip(cr_);
  SetSource(font_.Color());
  cairo_move_to(cr_, x, r.Top);
  pango_cairo_show_layout(cr_, layout);
  cairo_new_path(cr_);
  cairo_restore(cr_);
  g_object_unref(layout);
}

TSize TCanvas::TextExtent(std::string_view text) const {
  cairo_t* cr = cr_ ? cr_ : ScratchContext();
  PangoLayout* layout = MakeLayout(cr, font_, text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return {w, h};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (!CanDraw()) {
    // Even without a surface the pen advances past the text, so consecutive TextOut calls still
    // line up.
    penPos_ = {x + TextWidth(text), y};
    return;
  }
  PangoLayout* layout = MakeLayout(cr_, font_, text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // The brush fills only the text's own box, sized by the layout.
  if (brush_.Style != bsClear) FillPixels({x, y, x + w, y + h}, brush_.Color);
  SetSource(font_.Color());
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout);
  cairo_new_path(cr_);
  g_object_unref(layout);
  penPos_ = {x + w, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  if (!CanDraw()) return;
  if (brush_.Style != bsClear) FillPixels(r, brush_.Color);
  cairo_save(cr_);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_clip(cr_);
  TBrushStyle keep = brush_.Style;
  // The brush has already filled all of r, so it is cleared while TextOut runs to stop a second
  // fill of the text box. The clip keeps the text inside r.
  brush_.Style = bsClear;
  TextOut(x, y, text);
  brush_.Style = keep;
  cairo_restore(cr_);
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
  if (!CanDraw() || !bmp.Surface()) return;
  cairo_save(cr_);
  cairo_set_source_surface(cr_, bmp.Surface(), x, y);
  // The rectangle limits the fill to the bitmap's area at (x, y).
  cairo_rectangle(cr_, x, y, bmp.Width(), bmp.Height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bmp) {
  if (!CanDraw() || !bmp.Surface() || bmp.Width() <= 0 || bmp.Height() <= 0 || r.IsEmpty()) return;
  cairo_save(cr_);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, r.Left, r.Top);
  // The clip is set before scaling, so it stays in canvas pixels. The bitmap is then scaled to
  // fill r exactly.
  cairo_scale(cr_, double(r.Width()) / bmp.Width(), double(r.Height()) / bmp.Height());
  cairo_set_source_surface(cr_, bmp.Surface(), 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) {
  if (!CanDraw() || !src.target_ || dest.IsEmpty() || srcRect.IsEmpty()) return;
  cairo_surface_flush(src.target_);
  // Copy the source pixels out first: the source may be this very surface.
  int sx = srcRect.Left + src.origin_.X, sy = srcRect.Top + src.origin_.Y;
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, srcRect.Width(), srcRect.Height());
  cairo_t* tc = cairo_create(tmp);
  cairo_set_operator(tc, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(tc, src.target_, -sx, -sy);
  cairo_paint(tc);
  cairo_destroy(tc);
  cairo_save(cr_);
  cairo_rectangle(cr_, dest.Left, dest.Top, dest.Width(), dest.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, dest.Left, dest.Top);
  cairo_scale(cr_, double(dest.Width()) / srcRect.Width(), double(dest.Height()) / srcRect.Height());
  cairo_set_source_surface(cr_, tmp, 0, 0);
  // Nearest filtering copies pixels as blocks when the size changes: a 10x10 source into 20x20
  // gives each pixel a 2x2 square. SOURCE replaces the destination, alpha included, instead of
  // blending over it.
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(tmp);
}

TColor TCanvas::Pixel(int x, int y) const {
  // Points outside the clip or the surface yield clNone.
  if (!target_ || !clip_.Contains({x, y})) return clNone;
  int px = x + origin_.X, py = y + origin_.Y;
  if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(target_) ||
      py >= cairo_image_surface_get_height(target_))
    return clNone;
  cairo_surface_flush(target_);
  const unsigned char* data = cairo_image_surface_get_data(target_);
  uint32_t p;
  // Cairo stores ARGB32 as one native 32-bit word per pixel with alpha in the top byte. memcpy
  // reads it without assuming alignment, and the word is unpremultiplied before being repacked as
  // RGB.
  std::memcpy(&p, data + py * cairo_image_surface_get_stride(target_) + 4 * px, 4);
  p = Unpremultiply(p);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void TCanvas::SetPixel(int x, int y, TColor color) { FillPixels({x, y, x + 1, y + 1}, color); }

// ---- bitmap ---------------------------------------------------------------------------------

TBitmap::TBitmap() : TBitmap(0, 0) {}

TBitmap::TBitmap(int width, int height) : canvas_(std::make_unique<TCanvas>()) { SetSize(width, height); }

TBitmap::~TBitmap() { Reset(); }

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      surface_(std::exchange(other.surface_, nullptr)),
      canvas_(std::move(other.canvas_)) {
  // The moved-from bitmap is left at 0x0 with no surface but with a fresh detached canvas, so its
  // Canvas can still be used.
  other.canvas_ = std::make_unique<TCanvas>();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    Reset();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    surface_ = std::exchange(other.surface_, nullptr);
    canvas_ = std::move(other.canvas_);
    other.canvas_ = std::make_unique<TCanvas>();
  }
  return *this;
}

void TBitmap::Reset() {
  // The canvas is detached before the surface is destroyed, so it no longer refers to that
  // surface.
  if (canvas_) canvas_->Detach();
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  // Resizing to the same size keeps the pixels. Any other size, negative sizes counting as 0,
  // makes a new surface, which Cairo starts as transparent black.
  if (surface_ && width == width_ && height == height_) return;
  Reset();
  width_ = width;
  height_ = height;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  canvas_->Attach(surface_, {0, 0}, {0, 0, width, height});
}

uint32_t TBitmap::PixelARGB(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Pending drawing is flushed before the data is read directly. Out-of-range reads return 0.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  uint32_t p;
  std::memcpy(&p, data + y * cairo_image_surface_get_stride(surface_) + 4 * x, 4);
  return Unpremultiply(p);
}

void TBitmap::SetPixelARGB(int x, int y, uint32_t argb) {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  uint32_t p = Premultiply(argb);
  std::memcpy(data + y * cairo_image_surface_get_stride(surface_) + 4 * x, &p, 4);
  // The flush before the write and mark_dirty after it keep Cairo's drawing and this direct write
  // in step.
  cairo_surface_mark_dirty(surface_);
}

void TBitmap::Clear(uint32_t argb) {
  // Clearing writes every pixel through SetPixelARGB, each premultiplied the same way.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixelARGB(x, y, argb);
}

}  // namespace vcl
