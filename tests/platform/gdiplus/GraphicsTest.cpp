// Drawing pictures: at their size, scaled, from a part, onto a parallelogram, translucent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdiplus/GdiPlus.h"

using namespace gp;

namespace {

// Opaque colours packed with alpha in the top byte, then red, green and blue, so tests compare
// GetPixel results with them directly or build others with MakeARGB in the same alpha-first order.
constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// A strip of flat cells side by side, cellWidth x height each.
IGPBitmap Strip(std::initializer_list<ARGB> colours, int cellWidth, int height) {
  // Cell i covers columns i * cellWidth to (i + 1) * cellWidth - 1; for example, four colours with
  // cellWidth 4 give a strip 16 wide whose third cell spans columns 8 to 11.
  IGPBitmap b = TGPBitmap::Create(int(colours.size()) * cellWidth, height);
  int i = 0;
  for (ARGB c : colours) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < cellWidth; ++x) b->SetPixel(i * cellWidth + x, y, c);
    ++i;
  }
  return b;
}

// Checks each byte on its own (shift 0 blue, 8 green, 16 red, 24 alpha) and fails on the first
// that differs by more than tolerance; 0x80FF0000 against 0x7FFF0000 with tolerance 1 passes.
bool Near(ARGB got, ARGB want, int tolerance) {
  for (int shift : {0, 8, 16, 24})
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

TEST(GraphicsTest, ImageAtItsSizeLandsPixelForPixel) {
  // Two one-pixel cells two rows high give a 2 x 2 picture; the bottom-left pixel is then replaced
  // so each row can be told apart.
  IGPBitmap src = Strip({kRed, kGreen}, 1, 2);
  src->SetPixel(0, 1, MakeARGB(255, 10, 20, 30));
  IGPBitmap dst = TGPBitmap::Create(5, 5);
  {
    TGPGraphics g(*dst);
    // Source pixel (x, y) should land at (2 + x, 1 + y); the zero checks around it show nothing
    // spills to the left, the right or below.
    g.DrawImage(*src, 2, 1);
  }
  EXPECT_EQ(dst->GetPixel(2, 1), kRed);
  EXPECT_EQ(dst->GetPixel(3, 1), kGreen);
  EXPECT_EQ(dst->GetPixel(2, 2), MakeARGB(255, 10, 20, 30));
  EXPECT_EQ(dst->GetPixel(1, 1), 0u);
  EXPECT_EQ(dst->GetPixel(4, 1), 0u);
  EXPECT_EQ(dst->GetPixel(2, 3), 0u);
}

TEST(GraphicsTest, PartOfAStripScaledShowsOnlyThatCellUpToTheEdges) {
  // Cell 2 (blue) of a red-green-blue-white strip drawn into 12 x 9: every pixel blue, no
  // colour from the green or white neighbour at the edges.
  IGPBitmap strip = Strip({kRed, kGreen, kBlue, kWhite}, 4, 3);
  IGPBitmap dst = TGPBitmap::Create(14, 11);
  {
    TGPGraphics g(*dst);
    // The source rectangle is exactly cell 2, scaled by 3 each way into 12 x 9 at (1, 1); any
    // sampling across the cell's edge would pull in green or white.
    g.DrawImage(*strip, TGPRectF(1, 1, 12, 9), TGPRectF(8, 0, 4, 3));
  }
  // Walks exactly the destination rectangle, x 1 to 12 and y 1 to 9, and stops at the first wrong
  // pixel.
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x < 13; ++x) ASSERT_EQ(dst->GetPixel(x, y), kBlue) << x << "," << y;
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);
  EXPECT_EQ(dst->GetPixel(13, 10), 0u);
}

TEST(GraphicsTest, WholeImageScaledIntoARectangle) {
  // Red over blue, 1 x 2, stretched to 4 x 8: top rows red, bottom rows blue.
  IGPBitmap src = TGPBitmap::Create(1, 2);
  src->SetPixel(0, 0, kRed);
  src->SetPixel(0, 1, kBlue);
  IGPBitmap dst = TGPBitmap::Create(4, 8);
  {
    TGPGraphics g(*dst);
    // A scale of 4 each way sends source row 0 to rows 0 to 3 and row 1 to rows 4 to 7; the checks
    // use rows 1 and 6, away from the seam.
    g.DrawImage(*src, TGPRectF(0, 0, 4, 8));
  }
  EXPECT_EQ(dst->GetPixel(0, 0), kRed);
  EXPECT_EQ(dst->GetPixel(3, 1), kRed);
  EXPECT_EQ(dst->GetPixel(0, 7), kBlue);
  EXPECT_EQ(dst->GetPixel(3, 6), kBlue);
}

TEST(GraphicsTest, ParallelogramWithBottomCornersFirstFlipsVertically) {
  // Rows red, green, blue drawn onto (0, 3), (2, 3), (0, 0): blue on top, red at the bottom.
  IGPBitmap src = TGPBitmap::Create(2, 3);
  const ARGB rows[3] = {kRed, kGreen, kBlue};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) src->SetPixel(x, y, rows[y]);
  IGPBitmap dst = TGPBitmap::Create(2, 3);
  {
    TGPGraphics g(*dst);
    // The points are where the source's top-left, top-right and bottom-left corners go, so row 0
    // maps to y 3 and row 2 to y 0.
    const TGPPointF points[3] = {{0, 3}, {2, 3}, {0, 0}};
    g.DrawImage(*src, points);
  }
  for (int x = 0; x < 2; ++x) {
    EXPECT_EQ(dst->GetPixel(x, 0), kBlue);
    EXPECT_EQ(dst->GetPixel(x, 1), kGreen);
    EXPECT_EQ(dst->GetPixel(x, 2), kRed);
  }
}

TEST(GraphicsTest, AlphaScaleOfTheColourMatrixMakesThePictureTranslucent) {
  IGPBitmap src = Strip({kRed}, 2, 2);
  IGPBitmap dst = TGPBitmap::Create(2, 2);
  {
    TGPGraphics g(*dst);
    TGPImageAttributes attributes;
    // Alpha is scaled by 0.5: 255 becomes 127.5, so a result of either 127 or 128 passes with
    // tolerance 1.
    attributes.SetColorMatrix(TGPColorMatrix::AlphaScale(0.5f));
    g.DrawImage(*src, TGPRectF(0, 0, 2, 2), TGPRectF(0, 0, 2, 2), TUnit::Pixel, &attributes);
  }
  EXPECT_TRUE(Near(dst->GetPixel(1, 1), MakeARGB(128, 255, 0, 0), 1)) << std::hex << dst->GetPixel(1, 1);
}

TEST(GraphicsTest, GeneralColourMatrixMapsChannels) {
  // Red goes to blue: [r g b a 1] * M with M[0][2] = 1 and no red output.
  IGPBitmap src = Strip({kRed}, 1, 1);
  IGPBitmap dst = TGPBitmap::Create(1, 1);
  TGPColorMatrix m;
  // Row 0 holds the red input's weights: clearing M[0][0] drops red from red output, and M[0][2] =
  // 1 sends it to blue, leaving alpha at 255.
  m.M[0][0] = 0;
  m.M[0][2] = 1;
  TGPImageAttributes attributes;
  attributes.SetColorMatrix(m);
  {
    TGPGraphics g(*dst);
    g.DrawImage(*src, TGPRectF(0, 0, 1, 1), TGPRectF(0, 0, 1, 1), TUnit::Pixel, &attributes);
  }
  EXPECT_EQ(dst->GetPixel(0, 0), kBlue);
}

TEST(GraphicsTest, SourceReachingOutsideTheImageDrawsOnlyItsInsidePart) {
  // A 2 x 2 red picture, source (0, 0, 4, 4) into (0, 0, 8, 8): the picture's part covers the
  // top-left 4 x 4, the rest stays as it was.
  IGPBitmap src = Strip({kRed}, 2, 2);
  IGPBitmap dst = TGPBitmap::Create(8, 8);
  {
    TGPGraphics g(*dst);
    // The source rectangle is four times the picture's area and drawn at twice its size, so only
    // the picture's real 2 x 2 pixels land, on destination 0 to 3.
    g.DrawImage(*src, TGPRectF(0, 0, 8, 8), TGPRectF(0, 0, 4, 4));
  }
  EXPECT_EQ(dst->GetPixel(0, 0), kRed);
  EXPECT_EQ(dst->GetPixel(3, 3), kRed);
  EXPECT_EQ(dst->GetPixel(4, 4), 0u);
  EXPECT_EQ(dst->GetPixel(7, 0), 0u);
}

TEST(GraphicsTest, ZeroAndNegativeSizesDrawNothingAndLaterDrawingStillWorks) {
  IGPBitmap src = Strip({kRed}, 2, 2);
  IGPBitmap dst = TGPBitmap::Create(4, 4);
  TGPGraphics g(*dst);
  struct {
    TGPRectF dest, src;
  } cases[] = {
      {{0, 0, 0, 4}, {0, 0, 2, 2}}, {{0, 0, 4, -1}, {0, 0, 2, 2}}, {{0, 0, 4, 4}, {0, 0, 0, 2}},
      {{0, 0, 4, 4}, {0, 0, 2, -3}}, {{0, 0, 1e30f, 4}, {0, 0, 2, 2}},
  };
  // Zero, negative and overflowing sides each give InvalidParameter, including a width of 1e30.
  for (auto& c : cases) {
    g.DrawImage(*src, c.dest, c.src);
    EXPECT_EQ(g.GetLastStatus(), TStatus::InvalidParameter);
  }
  // Three collinear points make a parallelogram with no height; only the untouched pixel shows
  // this drew nothing.
  const TGPPointF flat[3] = {{0, 0}, {4, 0}, {8, 0}};
  g.DrawImage(*src, flat);
  g.FillRectangle(kBlue, TGPRectF(0, 0, 0, 3));
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);

  // The same graphics object still draws, with status Ok, after every refused call above.
  g.DrawImage(*src, TGPRectF(0, 0, 4, 4));
  EXPECT_EQ(g.GetLastStatus(), TStatus::Ok);
  EXPECT_EQ(dst->GetPixel(3, 3), kRed);
}

TEST(GraphicsTest, FillsClearsAndSourceCopy) {
  IGPBitmap dst = TGPBitmap::Create(4, 4);
  TGPGraphics g(*dst);
  g.Clear(kWhite);
  g.FillRectangle(MakeARGB(255, 1, 2, 3), TGPRectF(1, 1, 2, 2));
  EXPECT_EQ(dst->GetPixel(0, 0), kWhite);
  EXPECT_EQ(dst->GetPixel(1, 1), MakeARGB(255, 1, 2, 3));
  EXPECT_EQ(dst->GetPixel(2, 2), MakeARGB(255, 1, 2, 3));
  EXPECT_EQ(dst->GetPixel(3, 3), kWhite);
  // SourceCopy puts a transparent picture's pixels in place instead of blending them.
  g.SetCompositingMode(TCompositingMode::SourceCopy);
  IGPBitmap clear = TGPBitmap::Create(1, 1);
  g.DrawImage(*clear, 0, 0);
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);
}

TEST(GraphicsTest, OutlineCoversTheEdgePixelsOnly) {
  // DrawRectangle (1, 1, 3, 2) with a 1-pixel pen: columns 1 and 4, rows 1 and 3.
  IGPBitmap dst = TGPBitmap::Create(6, 5);
  {
    TGPGraphics g(*dst);
    // With a 1-pixel pen the edges fall on x 1 and x 1 + 3 = 4, and on y 1 and y 1 + 2 = 3; the
    // inside (2, 2) and the outside (5, 1) stay empty.
    g.DrawRectangle(kBlue, 1, TGPRectF(1, 1, 3, 2));
  }
  EXPECT_EQ(dst->GetPixel(1, 1), kBlue);
  EXPECT_EQ(dst->GetPixel(4, 1), kBlue);
  EXPECT_EQ(dst->GetPixel(1, 3), kBlue);
  EXPECT_EQ(dst->GetPixel(4, 3), kBlue);
  EXPECT_EQ(dst->GetPixel(2, 2), 0u);
  EXPECT_EQ(dst->GetPixel(5, 1), 0u);
  EXPECT_EQ(dst->GetPixel(0, 0), 0u);
}

TEST(GraphicsTest, TranslateAndClipShiftAndBoundDrawing) {
  IGPBitmap dst = TGPBitmap::Create(6, 6);
  {
    TGPGraphics g(*dst);
    g.TranslateTransform(2, 2);
    // The clip is given after the translation, so it bounds device pixels 2 to 3 each way, and the
    // oversized fill reaches only those.
    g.IntersectClip(TGPRectF(0, 0, 2, 2));
    g.FillRectangle(kGreen, TGPRectF(-2, -2, 10, 10));
  }
  EXPECT_EQ(dst->GetPixel(1, 1), 0u);
  EXPECT_EQ(dst->GetPixel(2, 2), kGreen);
  EXPECT_EQ(dst->GetPixel(3, 3), kGreen);
  EXPECT_EQ(dst->GetPixel(4, 4), 0u);
}

TEST(GraphicsTest, ImageCanBeDrawnIntoItself) {
  IGPBitmap b = Strip({kRed, kBlue}, 1, 1);
  {
    TGPGraphics g(*b);
    // Source and target are the same bitmap: cell 0 (red) is copied onto cell 1, so the read must
    // see red before blue is overwritten.
    g.DrawImage(*b, TGPRectF(1, 0, 1, 1), TGPRectF(0, 0, 1, 1));
  }
  EXPECT_EQ(b->GetPixel(1, 0), kRed);
}

TEST(GraphicsTest, AlphaScaleAboveOneMakesTranslucentPixelsMoreOpaque) {
  IGPBitmap src = TGPBitmap::Create(1, 1);
  src->SetPixel(0, 0, MakeARGB(100, 255, 0, 0));
  IGPBitmap dst = TGPBitmap::Create(1, 1);
  {
    TGPGraphics g(*dst);
    TGPImageAttributes attributes;
    // Scaling alpha by 2 takes 100 to 200, while the red channel stays at 255.
    attributes.SetColorMatrix(TGPColorMatrix::AlphaScale(2.0f));
    g.DrawImage(*src, TGPRectF(0, 0, 1, 1), TGPRectF(0, 0, 1, 1), TUnit::Pixel, &attributes);
  }
  EXPECT_TRUE(Near(dst->GetPixel(0, 0), MakeARGB(200, 255, 0, 0), 1)) << std::hex << dst->GetPixel(0, 0);
}

TEST(GraphicsTest, EmptyBitmapsAreHarmlessAsTargetAndSource) {
  IGPBitmap empty = TGPBitmap::Create(0, 0);
  IGPBitmap red = Strip({kRed}, 2, 2);
  {
    // An empty target: clearing, drawing and text must each return without fault; no pixel is
    // checked because none exists.
    TGPGraphics g(*empty);
    g.Clear(kWhite);
    g.DrawImage(*red, 0, 0);
    g.DrawString("x", TGPFont("宋体", 9), TGPRectF(0, 0, 10, 10), TGPStringFormat(), kRed);
  }
  IGPBitmap dst = TGPBitmap::Create(2, 2);
  {
    TGPGraphics g(*dst);
    g.DrawImage(*empty, 0, 0);
    g.DrawImage(*empty, TGPRectF(0, 0, 2, 2));
    g.DrawImage(*red, 0, 0);
  }
  EXPECT_EQ(dst->GetPixel(1, 1), kRed);
  // An empty bitmap refuses to save, so the file is never written.
  EXPECT_FALSE(empty->SaveToFile("/tmp/never-written.png", TImageFileFormat::Png));
}
