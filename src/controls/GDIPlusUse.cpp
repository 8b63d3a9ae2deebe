/*
 * Converts between the class library's colour, style and rectangle types and the drawing layer's.
 * Derived bitmaps are built either by copying pixel blocks or by editing pixels through a
 * read-write lock, four bytes per pixel with alpha in the fourth. The translucent drawing helpers
 * scale alpha through a colour matrix. Text is drawn through a string format whose alignments come
 * from two small mapping functions.
 */
#include "controls/GDIPlusUse.h"

#include <cmath>

using gp::TBitmapLock;
using gp::TGPBitmap;
using gp::TLockMode;

// ---- conversions ----

int FontStyleToGP(vcl::TFontStyles Styles) { return Styles.Bits() & 0x0F; }

gp::ARGB MakeColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B) { return gp::MakeARGB(A, R, G, B); }

gp::ARGB ColorToARGB(vcl::TColor Color, uint8_t Alpha) {
  vcl::TColor rgb = vcl::ColorToRGB(Color);
  return MakeColor(Alpha, vcl::GetRValue(rgb), vcl::GetGValue(rgb), vcl::GetBValue(rgb));
}

gp::TGPRect MakeRect(const vcl::TRect& R) { return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }

gp::TGPRect MakeRect(int X, int Y, int Width, int Height) { return {X, Y, Width, Height}; }

gp::TGPRectF MakeRectF(float X, float Y, float Width, float Height) { return {X, Y, Width, Height}; }

// ---- picture builders ----

IGPBitmap CopyToArgbBitmap(const IGPImage& Source) {
  if (!Source) return nullptr;
  IGPBitmap result = TGPBitmap::Create(Source->GetWidth(), Source->GetHeight());
  if (result) gp::CopyPixels(*result, 0, 0, *Source, {0, 0, Source->GetWidth(), Source->GetHeight()});
  return result;
}

namespace {

// Grey from the weighted sum in hundredths (30 blue + 59 green + 11 red, at most 25500):
// exact halves go to the even neighbour.
struct TGreyTable {
  // One entry for each possible weighted sum, 0 to 25500 inclusive.
  uint8_t Value[25501];
  TGreyTable() {
    for (int sum = 0; sum <= 25500; ++sum) {
      int grey = sum / 100, rest = sum % 100;
      // Rounds to the nearest value; a remainder of exactly 50 rounds up only from an odd grey, so
      // 12850 gives 128 and 12950 gives 130.
      if (rest > 50 || (rest == 50 && (grey & 1))) ++grey;
      Value[sum] = uint8_t(grey > 255 ? 255 : grey);
    }
  }
};

}  // namespace

void MakeGrayImage(const IGPBitmap& Bitmap) {
  if (!Bitmap) return;
  // Built on first use and shared by all later calls.
  static const TGreyTable table;
  TBitmapLock lock(*Bitmap, TLockMode::ReadWrite);
  for (int y = 0; y < lock.Height; ++y) {
    uint8_t* p = lock.Row(y);
    for (int x = 0; x < lock.Width; ++x, p += 4) {
      // The weights apply to the bytes in memory order: 0.3 to blue, 0.59 to green, 0.11 to red.
      const uint8_t g = table.Value[30 * p[0] + 59 * p[1] + 11 * p[2]];
      p[0] = p[1] = p[2] = g;
    }
  }
}

IGPBitmap MakeMirrorBitmap(const IGPImage& Source, int Height, int FadeHeight, uint8_t StartAlpha) {
  if (!Source) return nullptr;
  const int width = Source->GetWidth();
  IGPBitmap result = TGPBitmap::Create(width, Height);
  if (!result || result->GetHeight() == 0 || width == 0) return result;
  {
    gp::TGPGraphics g(*result);
    // The three points are where Source's top-left, top-right and bottom-left corners land.
    // Putting the top edge on row Height and the bottom-left corner at the origin flips the
    // picture vertically and scales it to Height rows.
    const gp::TGPPointF points[3] = {{0, float(Height)}, {float(width), float(Height)}, {0, 0}};
    g.DrawImage(*Source, points);
  }
  // A fade over no rows leaves nothing visible (and no division by zero).
  const int32_t step = FadeHeight >= 1 ? int32_t(StartAlpha) * 1000 / FadeHeight : 0;
  TBitmapLock lock(*result, TLockMode::ReadWrite);
  for (int y = 0; y < lock.Height; ++y) {
    uint8_t* p = lock.Row(y);
    for (int x = 0; x < lock.Width; ++x, p += 4) {
      if (y >= FadeHeight) {
        p[3] = 0;
      } else {
        int32_t alpha = p[3];
        p[3] = uint8_t(((alpha * (FadeHeight - y) * step) >> 8) / 1000);
      }
    }
  }
  return result;
}

IGPBitmap MakeHStretchBitmap(const IGPImage& Source, const vcl::TRect& Dest, int LeftCap, int RightCap,
                             const TSpan& Span) {
  if (!Source) return nullptr;
  const int W = Source->GetWidth(), H = Source->GetHeight();
  const int DW = Dest.Right, DH = Dest.Bottom;
  IGPBitmap result = TGPBitmap::Create(DW, DH);
  if (!result) return nullptr;
  // T is the tile width; the tile is always read from x = LeftCap, not from Span.Start.
  const int T = Span.End - Span.Start;
  const int middle = DW - LeftCap - RightCap;
  if (T >= 1) {
    // Example: DW 105, both caps 10 and T 20 leave a middle of 85. That gives four whole tiles at
    // x 10, 30, 50 and 70, and a 5-column piece at 90.
    const int N = middle / T, Rm = middle % T;
    for (int i = 0; i < N; ++i) gp::CopyPixels(*result, LeftCap + i * T, 0, *Source, {LeftCap, 0, T, H});
    if (Rm > 0) gp::CopyPixels(*result, LeftCap + N * T, 0, *Source, {LeftCap, 0, Rm, H});
  }
  // The caps are copied after the tiles, so they cover any tile columns that run into them.
  gp::CopyPixels(*result, 0, 0, *Source, {0, 0, LeftCap, H});
  gp::CopyPixels(*result, DW - RightCap, 0, *Source, {W - RightCap, 0, RightCap, H});
  return result;
}

// ---- placement and drawing ----

vcl::TRect FitImageRect(int Width, int Height, int BoxWidth, int BoxHeight) {
  int w = 0, h = 0;
  // A picture without a side has no aspect ratio; it gets an empty rectangle.
  if (Width > 0 && Height > 0) {
    // Example: 200 x 100 into a 50 x 40 box gives ratio 2, width 50 and height 25, placed at (0,
    // 7); 100 x 200 into the same box gives height 40 and width 20, placed at (15, 0).
    const double ratio = double(Width) / double(Height);
    // A landscape picture fills the width first, and a square or portrait one fills the height
    // first; the other side is recomputed when it overflows the box.
    if (Height < Width) {
      w = BoxWidth;
      h = int(std::trunc(BoxWidth / ratio));
      if (h > BoxHeight) {
        h = BoxHeight;
        w = int(std::trunc(BoxHeight * ratio));
      }
    } else {
      h = BoxHeight;
      w = int(std::trunc(BoxHeight * ratio));
      if (w > BoxWidth) {
        w = BoxWidth;
        h = int(std::trunc(BoxWidth / ratio));
      }
    }
  }
  return vcl::Bounds((BoxWidth - w) / 2, (BoxHeight - h) / 2, w, h);
}

namespace {

void DrawWithAlpha(gp::TGPGraphics& Graphics, const TGPBitmap& Image, const gp::TGPRectF& Dest, int Percent) {
  gp::TGPImageAttributes attributes;
  // Percent 100 leaves alpha as it is; 50 halves it.
  attributes.SetColorMatrix(gp::TGPColorMatrix::AlphaScale(float(Percent) / 100.0f));
  // The source rectangle is the whole image in pixels, so the image is scaled into Dest.
  Graphics.DrawImage(Image, Dest, gp::TGPRectF(0, 0, float(Image.GetWidth()), float(Image.GetHeight())),
                     gp::TUnit::Pixel, &attributes);
}

gp::TStringAlignment ToStringAlignment(TAlignment a) {
  switch (a) {
    case taLeftJustify: return gp::TStringAlignment::Near;
    case taRightJustify: return gp::TStringAlignment::Far;
    case taCenter: return gp::TStringAlignment::Center;
  }
  return gp::TStringAlignment::Near;
}

gp::TStringAlignment ToLineAlignment(TTextLayout l) {
  switch (l) {
    case tlTop: return gp::TStringAlignment::Near;
    case tlCenter: return gp::TStringAlignment::Center;
    case tlBottom: return gp::TStringAlignment::Far;
  }
  return gp::TStringAlignment::Near;
}

}  // namespace

void DrawImageAlpha(gp::TGPGraphics& Graphics, const IGPImage& Image, int X, int Y, int Percent) {
  if (!Image) return;
  DrawWithAlpha(Graphics, *Image, gp::TGPRectF(float(X), float(Y), float(Image->GetWidth()), float(Image->GetHeight())),
                Percent);
}

void DrawImageAlphaRect(gp::TGPGraphics& Graphics, const IGPImage& Image, const vcl::TRect& R, int Percent) {
  if (!Image) return;
  DrawWithAlpha(Graphics, *Image, gp::TGPRectF(MakeRect(R)), Percent);
}

void DrawGPText(gp::TGPGraphics& Graphics, const std::string& FontName, const vcl::TRect& R, std::string_view Text,
                vcl::TColor Color, int Size, uint8_t Alpha, int Style, TAlignment Alignment, TTextLayout Layout,
                bool AntiAlias) {
  gp::TGPStringFormat format(gp::StringFormatFlagsLineLimit);
  format.SetAlignment(ToStringAlignment(Alignment));
  format.SetLineAlignment(ToLineAlignment(Layout));
  format.SetTrimming(gp::TStringTrimming::EllipsisCharacter);
  gp::TGPFont font(FontName, float(Size), Style, gp::TUnit::Point);
  // The caller's rendering hint is saved and restored, so a shared graphics object keeps its own
  // setting.
  const gp::TTextRenderingHint saved = Graphics.GetTextRenderingHint();
  Graphics.SetTextRenderingHint(AntiAlias ? gp::TTextRenderingHint::AntiAlias : gp::TTextRenderingHint::SystemDefault);
  Graphics.DrawString(Text, font, gp::TGPRectF(MakeRect(R)), format, ColorToARGB(Color, Alpha));
  Graphics.SetTextRenderingHint(saved);
}

void DrawGPText(vcl::TCanvas& DC, const std::string& FontName, const vcl::TRect& R, std::string_view Text,
                vcl::TColor Color, int Size, uint8_t Alpha, int Style, TAlignment Alignment, TTextLayout Layout,
                bool AntiAlias) {
  // A graphics object on the canvas's device handle, for this one call only.
  gp::TGPGraphics graphics(DC.Handle());
  DrawGPText(graphics, FontName, R, Text, Color, Size, Alpha, Style, Alignment, Layout, AntiAlias);
}
