/*
 * Paints a progress bar by copying pieces of an 8 x 8 picture built in the constructor: a frame
 * drawn with lines, a trough whose middle column is stretched across the width, and a fill whose
 * width follows Position over Max. The setters only store a value and invalidate, and Paint does
 * all the drawing.
 */
#include "updater/SkinProgressBar.h"

#include <algorithm>
#include <cstdint>

namespace upgrade {

namespace {

// "SkinPROGRESSBAR", red-green-blue, row 0 at the top.
constexpr std::uint32_t kPicture[8][8] = {
    {0xF1F1F1, 0xF1F1F1, 0xFFFFFF, 0xF1F1F1, 0xF1F1F1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    {0xF9F9F9, 0xF9F9F9, 0xFFFFFF, 0xFFFFFF, 0xF9F9F9, 0xFAFFEA, 0xEEFFBE, 0xFAFFEA},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xDBF69A, 0xD7F58F, 0xDBF69A},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xBAE664, 0xBAE664, 0xBAE664},
    {0xFBFBFB, 0xF9F9F9, 0xF9F9F9, 0xF9F9F9, 0xF9F9F9, 0x81B428, 0x81B428, 0x81B428},
    {0xF8F8F8, 0xF5F5F5, 0xF5F5F5, 0xF5F5F5, 0xF5F5F5, 0x9AC649, 0x8FC035, 0x9AC649},
    {0xF4F4F4, 0xF9F9F9, 0xF9F9F9, 0xF9F9F9, 0xF3F3F3, 0xE2EFC8, 0xAFD85A, 0xE2EFC8},
    {0xF1F1F1, 0xF6F6F6, 0xFCFCFC, 0xF6F6F6, 0xF1F1F1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
};
constexpr int kPictureSize = 8;
constexpr vcl::TColor kFrameColor = vcl::RGB(0xBD, 0xBD, 0xBD);

}  // namespace

// Each table colour is stored with alpha 0xFF, so the picture is fully opaque; the 100 x 50 bounds
// hold until the parent sets its own.
TSkinProgressBar::TSkinProgressBar() : FBmp(kPictureSize, kPictureSize) {
  for (int y = 0; y < kPictureSize; ++y)
    for (int x = 0; x < kPictureSize; ++x) FBmp.SetPixelARGB(x, y, 0xFF000000u | kPicture[y][x]);
  SetBounds(0, 0, 100, 50);
}

TSkinProgressBar::~TSkinProgressBar() = default;

void TSkinProgressBar::SetMax(int value) {
  if (value <= 0 || value == FMax) return;
  FMax = value;
  Invalidate();
}

void TSkinProgressBar::SetPosition(int value) {
  if (value == FPosition) return;
  FPosition = value;
  Invalidate();
}

void TSkinProgressBar::Paint() {
  vcl::TCanvas& c = *Canvas();
  vcl::TCanvas& pic = FBmp.Canvas();
  const int w = Width(), h = Height();
  // SetMax keeps FMax positive, so the division by it below is defined.
  FPosition = std::clamp(FPosition, 0, FMax);

  // The frame is 10 pixels high whatever the height; its corner pixels stay undrawn.
  c.Pen().Color = kFrameColor;
  c.MoveTo(1, 0), c.LineTo(w - 1, 0);
  c.MoveTo(1, 9), c.LineTo(w - 1, 9);
  c.MoveTo(0, 1), c.LineTo(0, 9);
  c.MoveTo(w - 1, 1), c.LineTo(w - 1, 9);

  // Copies take at most the picture's rows: nothing is scaled vertically.
  const int rows = std::min(h - 2, kPictureSize);
  // A height of 2 or less leaves no row inside the frame, so nothing more is drawn.
  if (rows <= 0) return;
  // The left cap takes picture columns 0-1, the middle stretches the single column 2 over w - 6
  // pixels, and the right cap takes columns 3-4; at w = 100 they cover x 1-2, 3-96 and 97-98.
  c.CopyRect({1, 1, 3, 1 + rows}, pic, {0, 0, 2, rows});
  c.CopyRect({3, 1, w - 3, 1 + rows}, pic, {2, 0, 3, rows});
  c.CopyRect({w - 3, 1, w - 1, 1 + rows}, pic, {3, 0, 5, rows});
  if (FPosition == 0) return;

  // The product is taken in 64 bits so that a wide bar times a large Position cannot overflow; at
  // w = 106, Position 30 and Max 100, n = 100 * 30 / 100 = 30.
  const int n = static_cast<int>(static_cast<int64_t>(w - 6) * FPosition / FMax);
  const int fillRows = std::min(6, h - 2);
  if (fillRows <= 0) return;
  // The fill's left end is column 5 at x 2, its body is column 6 stretched over n pixels from x 3,
  // and its right end is column 7 at x n + 3, so with n = 30 the right end lands at x 33.
  c.CopyRect({2, 2, 3, 2 + fillRows}, pic, {5, 1, 6, 1 + fillRows});
  c.CopyRect({3, 2, 3 + n, 2 + fillRows}, pic, {6, 1, 7, 1 + fillRows});
  c.CopyRect({n + 3, 2, n + 4, 2 + fillRows}, pic, {7, 1, 8, 1 + fillRows});
}

}  // namespace upgrade
