// Flat-colour pictures for the control tests: one pixel tells which piece of a picture a control
// drew where.
#pragma once

#include <string>
#include <vector>

#include "controls/GDIPlusUse.h"
#include "support/TestPng.h"

namespace ctltest {

constexpr gp::ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
                   kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kMagenta = 0xFFFF00FF, kCyan = 0xFF00FFFF,
                   kOrange = 0xFFFF8000, kGrey = 0xFF808080, kBack = 0xFFC8C8C8;

inline IGPBitmap Flat(int w, int h, gp::ARGB c) {
  IGPBitmap b = gp::TGPBitmap::Create(w, h);
  b->Fill(c);
  return b;
}

// The nine regions of a 9-grid by corner rectangle T, each its own colour: top-left red, top
// green, top-right blue, left yellow, centre white, right magenta, bottom-left cyan, bottom
// orange, bottom-right grey.
inline constexpr gp::ARGB kNine[9] = {kRed, kGreen, kBlue, kYellow, kWhite, kMagenta, kCyan, kOrange, kGrey};
inline IGPBitmap NinePatch(int w, int h, const vcl::TRect& T) {
  IGPBitmap b = gp::TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int col = x < T.Left ? 0 : x < T.Right ? 1 : 2;
      const int row = y < T.Top ? 0 : y < T.Bottom ? 1 : 2;
      b->SetPixel(x, y, kNine[row * 3 + col]);
    }
  return b;
}

inline bool WriteFlatPng(const std::string& path, int w, int h, gp::ARGB c) {
  return testsupport::WritePng(path, w, h, std::vector<uint32_t>(size_t(w) * h, c));
}

}  // namespace ctltest
