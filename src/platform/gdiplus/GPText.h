// Fonts, string formats and text measuring over Pango, at 96 dots per inch.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/gdiplus/GPTypes.h"

namespace gp {

// Loads the font aliases of the program folder (fonts/aliases.conf) into fontconfig, once per
// process; so "宋体", "微软雅黑" and "仿宋" find WenQuanYi Zen Hei. Every text call does it on
// first use; a GUI backend calls it before the toolkit starts so the toolkit sees the aliases too.
void InitFonts();
// The alias file that InitFonts loaded, or empty when none was found.
std::string LoadedFontAliases();

class TGPFont {
 public:
  // size in points (96 DPI: 9 points are 12 pixels) or in pixels; style: TFontStyleBits.
  TGPFont(std::string family, float size, int style = FontStyleRegular, TUnit unit = TUnit::Point)
      : fFamily(std::move(family)), fSize(size), fStyle(style & 0x0F), fUnit(unit) {}

  const std::string& Family() const { return fFamily; }
  float Size() const { return fSize; }
  int Style() const { return fStyle; }
  TUnit Unit() const { return fUnit; }
  // The size in pixels at 96 DPI.
  float SizeInPixels() const { return fUnit == TUnit::Point ? fSize * 96.0f / 72.0f : fSize; }

 private:
  std::string fFamily;
  float fSize;
  int fStyle;
  TUnit fUnit;
};

class TGPStringFormat {
 public:
  explicit TGPStringFormat(int flags = 0) : fFlags(flags) {}

  void SetFormatFlags(int flags) { fFlags = flags; }
  int GetFormatFlags() const { return fFlags; }
  void SetAlignment(TStringAlignment a) { fAlignment = a; }
  TStringAlignment GetAlignment() const { return fAlignment; }
  void SetLineAlignment(TStringAlignment a) { fLineAlignment = a; }
  TStringAlignment GetLineAlignment() const { return fLineAlignment; }
  void SetTrimming(TStringTrimming t) { fTrimming = t; }
  TStringTrimming GetTrimming() const { return fTrimming; }

 private:
  int fFlags;
  TStringAlignment fAlignment = TStringAlignment::Near;
  TStringAlignment fLineAlignment = TStringAlignment::Near;
  TStringTrimming fTrimming = TStringTrimming::Character;
};

// The logical size of text (UTF-8; "\n" breaks lines) drawn unbounded with font: width of the
// widest line, height of all lines. Anti-aliasing changes hinting, so pass the hint the text
// will be drawn with.
TGPSizeF MeasureText(std::string_view text, const TGPFont& font,
                     TTextRenderingHint hint = TTextRenderingHint::SystemDefault);

// Where text would stand inside layout with format: the bounding box of the lines shown.
TGPRectF MeasureText(std::string_view text, const TGPFont& font, const TGPRectF& layout,
                     const TGPStringFormat& format, TTextRenderingHint hint = TTextRenderingHint::SystemDefault);

}  // namespace gp
