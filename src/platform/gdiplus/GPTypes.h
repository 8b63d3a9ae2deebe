// Plain values of the drawing layer: colours, rectangles, points and the enumerations that keep
// the numbers of the classic 2D-graphics API the controls were written against.
#pragma once

#include <cstdint>

namespace gp {

// A colour as 0xAARRGGBB, alpha not premultiplied.
using ARGB = uint32_t;

constexpr ARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
}
constexpr uint8_t AlphaOf(ARGB c) { return uint8_t(c >> 24); }
constexpr uint8_t RedOf(ARGB c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(ARGB c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(ARGB c) { return uint8_t(c); }

// 32 bits per pixel, straight alpha, bytes in memory blue, green, red, alpha.
enum TPixelFormat : int32_t { PixelFormat32bppARGB = 0x26200A };

struct TGPPoint {
  int X = 0, Y = 0;
};
struct TGPPointF {
  float X = 0, Y = 0;
};
struct TGPSizeF {
  float Width = 0, Height = 0;
};

struct TGPRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int Right() const { return X + Width; }
  int Bottom() const { return Y + Height; }
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  bool operator==(const TGPRect&) const = default;
};

struct TGPRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  TGPRectF() = default;
  TGPRectF(float x, float y, float w, float h) : X(x), Y(y), Width(w), Height(h) {}
  TGPRectF(const TGPRect& r) : X(float(r.X)), Y(float(r.Y)), Width(float(r.Width)), Height(float(r.Height)) {}
  float Right() const { return X + Width; }
  float Bottom() const { return Y + Height; }
  bool operator==(const TGPRectF&) const = default;
};

enum class TStatus {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  FileNotFound = 10,
  UnknownImageFormat = 13,
};

enum class TUnit { World = 0, Display = 1, Pixel = 2, Point = 3 };

// Font style bits, the same values as the class library's style set.
enum TFontStyleBits : int {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum class TStringAlignment { Near = 0, Center = 1, Far = 2 };

enum class TStringTrimming {
  None = 0,
  Character = 1,
  Word = 2,
  EllipsisCharacter = 3,
  EllipsisWord = 4,
  EllipsisPath = 5,
};

enum TStringFormatFlags : int {
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};

enum class TTextRenderingHint {
  SystemDefault = 0,
  SingleBitPerPixelGridFit = 1,
  SingleBitPerPixel = 2,
  AntiAliasGridFit = 3,
  AntiAlias = 4,
  ClearTypeGridFit = 5,
};

enum class TSmoothingMode { Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, AntiAlias = 4 };

enum class TInterpolationMode { Default = 0, NearestNeighbor = 5, Bilinear = 3, HighQualityBilinear = 6 };

// SourceOver blends; SourceCopy replaces the destination's pixels, alpha included.
enum class TCompositingMode { SourceOver = 0, SourceCopy = 1 };

}  // namespace gp
