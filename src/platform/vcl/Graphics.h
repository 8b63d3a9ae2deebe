// Colours, fonts, pens, brushes, the canvas with GDI geometry, and the off-screen bitmap.
//
// Geometry follows GDI: FillRect and Rectangle exclude the right and bottom edge, LineTo
// excludes its end point, 1-pixel pens hit whole pixels. Text is measured and drawn with the
// same font, so TextWidth is what TextOut covers.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

// ---- colours -------------------------------------------------------------------------------

// 0x00BBGGRR; 0xFF0000nn is the system colour nn, resolved by ColorToRGB from one fixed table.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7,
                 clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
                 clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
                 clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17,
                 clBtnText = clSystemColor | 18, clInactiveCaptionText = clSystemColor | 19,
                 clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                 cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24, clHotLight = clSystemColor | 26,
                 clGradientActiveCaption = clSystemColor | 27,
                 clGradientInactiveCaption = clSystemColor | 28, clMenuHighlight = clSystemColor | 29,
                 clMenuBar = clSystemColor | 30;

// A system colour becomes its RGB value from the fixed table; other colours pass unchanged.
TColor ColorToRGB(TColor color);
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline std::uint8_t GetRValue(TColor c) { return c & 0xFF; }
inline std::uint8_t GetGValue(TColor c) { return (c >> 8) & 0xFF; }
inline std::uint8_t GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// ---- font ----------------------------------------------------------------------------------

enum TFontStyle : std::uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// The style set as bits: bold bit 0, italic bit 1, underline bit 2, strike-out bit 3.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (auto s : styles) bits_ |= std::uint8_t(1u << s);
  }
  static constexpr TFontStyles FromBits(std::uint8_t bits) {
    TFontStyles s;
    s.bits_ = bits & 0x0F;
    return s;
  }
  constexpr bool Contains(TFontStyle s) const { return bits_ & (1u << s); }
  constexpr std::uint8_t Bits() const { return bits_; }
  void Include(TFontStyle s) { bits_ |= std::uint8_t(1u << s); }
  void Exclude(TFontStyle s) { bits_ &= std::uint8_t(~(1u << s)); }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

 private:
  std::uint8_t bits_ = 0;
};

constexpr int ScreenPixelsPerInch = 96;

class TFont {
 public:
  TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);  // as Assign: OnChange stays this font's own

  void Assign(const TFont& other);
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);
  // Points; Height is the character height in pixels, negative as the class library keeps it.
  int Size() const { return size_; }
  void SetSize(int points);
  int Height() const;
  void SetHeight(int height);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The character height in pixels at screen resolution (what drawing uses).
  int PixelSize() const;

  std::function<void(TFont&)> OnChange;
  friend bool operator==(const TFont& a, const TFont& b) {
    return a.name_ == b.name_ && a.size_ == b.size_ && a.style_ == b.style_ && a.color_ == b.color_;
  }

 private:
  void Changed();
  std::string name_;
  int size_;
  TFontStyles style_;
  TColor color_;
};

// ---- pen, brush -----------------------------------------------------------------------------

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// ---- canvas ---------------------------------------------------------------------------------

// How DrawText places its text (the class library's DT_ flags that we need).
enum TTextFlag : std::uint8_t { dtRight, dtCenter, dtSingleLine, dtExpandTabs, dtRtlReading, dtNoPrefix };
class TTextFlags {
 public:
  constexpr TTextFlags() = default;
  constexpr TTextFlags(std::initializer_list<TTextFlag> flags) {
    for (auto f : flags) bits_ |= std::uint8_t(1u << f);
  }
  constexpr bool Contains(TTextFlag f) const { return bits_ & (1u << f); }
  void Include(TTextFlag f) { bits_ |= std::uint8_t(1u << f); }
  void Exclude(TTextFlag f) { bits_ &= std::uint8_t(~(1u << f)); }

 private:
  std::uint8_t bits_ = 0;
};

class TBitmap;

// Draws into a 32-bit image surface at an origin, clipped. A canvas attached to nothing still
// measures text (with its font) and swallows drawing.
class TCanvas {
 public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // the end point is not drawn
  TPoint PenPos() const { return penPos_; }
  void FillRect(const TRect& r);   // brush; right and bottom edge excluded
  void FrameRect(const TRect& r);  // 1-pixel border in the brush colour
  void Rectangle(int left, int top, int right, int bottom);  // pen border, brush inside
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  // Pen border with corners rounded by an ellipse of cornerW x cornerH, brush inside.
  void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH);

  // Text at its top-left corner; the brush fills the text's box unless its style is bsClear.
  void TextOut(int x, int y, std::string_view text);
  // As TextOut, clipped to r; with an opaque brush r is filled first.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  // One line in r: left, right or centred; tabs expanded to 8 columns with dtExpandTabs; "&"
  // marks the access key (underlined; "&&" is a literal "&") unless dtNoPrefix; right-to-left
  // reading order with dtRtlReading. The brush fills r first unless its style is bsClear.
  void DrawText(std::string_view text, const TRect& r, TTextFlags flags);
  TSize TextExtent(std::string_view text) const;
  int TextWidth(std::string_view text) const { return TextExtent(text).cx; }
  int TextHeight(std::string_view text) const { return TextExtent(text).cy; }

  // Pictures are blended by their alpha.
  void Draw(int x, int y, const TBitmap& bmp);
  void StretchDraw(const TRect& r, const TBitmap& bmp);
  // Copies src's pixels (not blended) from srcRect to dest, scaling if the sizes differ.
  void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect);

  TColor Pixel(int x, int y) const;  // clNone outside the canvas or its clip
  void SetPixel(int x, int y, TColor color);

  // The Cairo context in this canvas's coordinates and clip, for drawing with other libraries
  // (the class library's Handle). Restore any state you change. Never null.
  cairo_t* Handle();
  // The clip in canvas coordinates.
  TRect ClipRect() const { return clip_; }
  bool Attached() const { return target_ != nullptr; }

  // Framework: draw into target (an image surface) with the canvas's (0, 0) at origin, clipped
  // to clip (canvas coordinates). Detach before the target goes.
  void Attach(cairo_surface_t* target, TPoint origin, const TRect& clip);
  void Detach();

 private:
  struct TTextLayout;
  void SetSource(TColor c);
  void FillPixels(const TRect& r, TColor c);
  void LinePixels(int x0, int y0, int x1, int y1);
  void FillAndStrokePath();
  bool CanDraw() const { return target_ != nullptr && !clip_.IsEmpty(); }

  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
  cairo_surface_t* target_ = nullptr;
  cairo_t* cr_ = nullptr;
  TPoint origin_;
  TRect clip_;
};

// ---- off-screen bitmap ------------------------------------------------------------------------

// A 32-bit picture with its own canvas. Pixels are kept premultiplied (as Cairo wants them);
// PixelARGB gives them straight, as 0xAARRGGBB.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size clears the picture to transparent; the same size keeps it.
  void SetSize(int width, int height);
  TCanvas& Canvas() { return *canvas_; }

  std::uint32_t PixelARGB(int x, int y) const;  // 0 outside
  void SetPixelARGB(int x, int y, std::uint32_t argb);
  TColor Pixel(int x, int y) const { return canvas_->Pixel(x, y); }
  void Clear(std::uint32_t argb = 0);

  cairo_surface_t* Surface() const { return surface_; }

 private:
  void Reset();
  int width_ = 0;
  int height_ = 0;
  cairo_surface_t* surface_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vcl
