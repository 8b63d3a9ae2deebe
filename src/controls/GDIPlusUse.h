// Drawing helpers shared by every skinned control: colour, style and rectangle conversions,
// derived pictures (3-slice strip, grey copy, faded reflection), fitting a picture into a box,
// translucent drawing and captions.
//
// Every picture a helper makes is a new 32-bit straight-alpha bitmap; the source is never changed,
// except by MakeGrayImage, which works in place. Window thread only; nothing is cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdiplus/GdiPlus.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

using gp::IGPBitmap;
using gp::IGPImage;
// A graphics object of its own, as ToGPGraphics hands them out.
using IGPGraphics = std::unique_ptr<gp::TGPGraphics>;

// The class library's text placement values.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// A pair of x coordinates of a picture: the repeated tile of MakeHStretchBitmap is End - Start wide.
struct TSpan {
  int Start = 0;
  int End = 0;
};

// ---- conversions ----

// The style set's bits (bold 1, italic 2, underline 4, strike-out 8) are the drawing layer's.
int FontStyleToGP(vcl::TFontStyles Styles);
gp::ARGB MakeColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B);
// System colours are resolved to their RGB value first.
gp::ARGB ColorToARGB(vcl::TColor Color, uint8_t Alpha = 255);
gp::TGPRect MakeRect(const vcl::TRect& R);
gp::TGPRect MakeRect(int X, int Y, int Width, int Height);
gp::TGPRectF MakeRectF(float X, float Y, float Width, float Height);

// ---- picture builders ----

// A new bitmap of Source's size holding Source's pixels; nullptr for no source.
IGPBitmap CopyToArgbBitmap(const IGPImage& Source);
// Greys Bitmap in place: grey = 0.3 blue + 0.59 green + 0.11 red, rounded half to even; alpha kept.
void MakeGrayImage(const IGPBitmap& Bitmap);
// Source upside down, Height rows high, its alpha fading from StartAlpha to nothing over
// FadeHeight rows (the top row shows the bottom of Source). A FadeHeight below 1 fades over no
// rows: the result is fully transparent.
IGPBitmap MakeMirrorBitmap(const IGPImage& Source, int Height, int FadeHeight, uint8_t StartAlpha);
// A picture Dest.Right x Dest.Bottom: Source's left cap (LeftCap columns), its right cap
// (RightCap columns) and between them the tile x = LeftCap, Span.End - Span.Start wide,
// repeated and cut to fit; all at Source's height, unscaled. A tile below 1 pixel adds nothing.
IGPBitmap MakeHStretchBitmap(const IGPImage& Source, const vcl::TRect& Dest, int LeftCap, int RightCap,
                             const TSpan& Span);

// ---- placement and drawing ----

// The largest rectangle of the picture's aspect ratio inside a BoxWidth x BoxHeight box, centred.
// A picture without width or height gives an empty rectangle at the box's centre.
vcl::TRect FitImageRect(int Width, int Height, int BoxWidth, int BoxHeight);
// The whole Image at its size at (X, Y), its alpha multiplied by Percent / 100.
void DrawImageAlpha(gp::TGPGraphics& Graphics, const IGPImage& Image, int X, int Y, int Percent);
// The whole Image scaled into R, its alpha multiplied by Percent / 100.
void DrawImageAlphaRect(gp::TGPGraphics& Graphics, const IGPImage& Image, const vcl::TRect& R, int Percent);

// Text inside R in FontName at Size points with Style (FontStyleToGP bits): whole lines only,
// the last one shown ending with an ellipsis when the text is longer; aligned by Alignment and
// Layout; anti-aliased only when AntiAlias.
void DrawGPText(vcl::TCanvas& DC, const std::string& FontName, const vcl::TRect& R, std::string_view Text,
                vcl::TColor Color, int Size, uint8_t Alpha, int Style, TAlignment Alignment, TTextLayout Layout,
                bool AntiAlias);
void DrawGPText(gp::TGPGraphics& Graphics, const std::string& FontName, const vcl::TRect& R, std::string_view Text,
                vcl::TColor Color, int Size, uint8_t Alpha, int Style, TAlignment Alignment, TTextLayout Layout,
                bool AntiAlias);
