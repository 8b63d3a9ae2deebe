// The drawing helpers: conversions, grey copies, reflections, 3-slices, fitting, translucency
// and captions, on small bitmaps with chosen pixels.
#include <gtest/gtest.h>

#include "controls/GDIPlusUse.h"

using gp::ARGB;
using gp::MakeARGB;
using gp::TGPBitmap;

namespace {

constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000;

IGPBitmap Filled(int w, int h, ARGB c) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  b->Fill(c);
  return b;
}

// Column x has the colour (255, x, 0, 0): the column a pixel came from is its red byte.
IGPBitmap Columns(int w, int h) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, MakeARGB(255, uint8_t(x), 0, 0));
  return b;
}

// Row y has the colour (255, 0, y, 0).
IGPBitmap Rows(int w, int h) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, MakeARGB(255, 0, uint8_t(y * 10), 0));
  return b;
}

}  // namespace

// ---- conversions ----

TEST(GDIPlusUseTest, StyleBitsPassUnchanged) {
  EXPECT_EQ(FontStyleToGP({}), 0);
  EXPECT_EQ(FontStyleToGP({vcl::fsBold}), gp::FontStyleBold);
  EXPECT_EQ(FontStyleToGP({vcl::fsBold, vcl::fsUnderline}), gp::FontStyleBold | gp::FontStyleUnderline);
  EXPECT_EQ(FontStyleToGP({vcl::fsItalic, vcl::fsStrikeOut}), gp::FontStyleItalic | gp::FontStyleStrikeout);
}

TEST(GDIPlusUseTest, ColoursBecomeArgbWithSystemColoursResolved) {
  EXPECT_EQ(MakeColor(0x80, 1, 2, 3), 0x80010203u);
  // TColor keeps red in its lowest byte.
  EXPECT_EQ(ColorToARGB(vcl::clRed, 255), kRed);
  EXPECT_EQ(ColorToARGB(vcl::RGB(0x12, 0x34, 0x56), 0x40), 0x40123456u);
  const vcl::TColor window = vcl::ColorToRGB(vcl::clWindow);
  EXPECT_EQ(ColorToARGB(vcl::clWindow, 255),
            MakeARGB(255, vcl::GetRValue(window), vcl::GetGValue(window), vcl::GetBValue(window)));
}

TEST(GDIPlusUseTest, RectanglesCarryWidthAndHeight) {
  EXPECT_EQ(MakeRect(vcl::Rect(1, 2, 11, 22)), (gp::TGPRect{1, 2, 10, 20}));
  EXPECT_EQ(MakeRect(3, 4, 5, 6), (gp::TGPRect{3, 4, 5, 6}));
  EXPECT_EQ(MakeRectF(0.5f, 1, 2, 3), gp::TGPRectF(0.5f, 1, 2, 3));
}

// ---- grey ----

TEST(GDIPlusUseTest, GreyValuesWeighBlueMostAndKeepAlpha) {
  struct {
    ARGB in;
    uint8_t grey;
    uint8_t alpha;
  } cases[] = {
      {kRed, 28, 255},                        // 0.11 x 255
      {kGreen, 150, 255},                     // 0.59 x 255
      {kBlue, 76, 255},                       // 0.3 x 255 = 76.5, half to even
      {MakeARGB(255, 0, 0, 5), 2, 255},       // 1.5 goes to 2
      {kWhite, 255, 255},
      {kBlack, 0, 255},
      {MakeARGB(0x80, 0, 255, 0), 150, 0x80},  // alpha kept
      {0, 0, 0},                                // transparent stays transparent
  };
  IGPBitmap b = TGPBitmap::Create(int(std::size(cases)), 1);
  for (int i = 0; i < int(std::size(cases)); ++i) b->SetPixel(i, 0, cases[i].in);
  MakeGrayImage(b);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const uint8_t g = cases[i].grey;
    EXPECT_EQ(b->GetPixel(i, 0), MakeARGB(cases[i].alpha, g, g, g)) << i;
  }
}

TEST(GDIPlusUseTest, CopyToArgbBitmapIsAnExactCopyThatGreyingLeavesTheSourceAlone) {
  IGPBitmap src = Filled(3, 2, MakeARGB(0x33, 10, 200, 30));
  IGPBitmap copy = CopyToArgbBitmap(src);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, src);
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(copy->GetPixel(2, 1), MakeARGB(0x33, 10, 200, 30));
  MakeGrayImage(copy);
  EXPECT_EQ(src->GetPixel(2, 1), MakeARGB(0x33, 10, 200, 30));
  EXPECT_FALSE(CopyToArgbBitmap(nullptr));
  MakeGrayImage(nullptr);  // nothing to do
}

// ---- mirror ----

TEST(GDIPlusUseTest, MirrorIsUpsideDownAndFadesRowByRow) {
  // 2 x 4 source, rows green 0, 10, 20, 30; mirror 4 high fading over 2 rows from 255:
  // step = 255000 div 2; row 0 shows source row 3 with alpha 254, row 1 source row 2 with 127,
  // rows 2 and 3 are transparent.
  IGPBitmap mirror = MakeMirrorBitmap(Rows(2, 4), 4, 2, 255);
  ASSERT_TRUE(mirror);
  EXPECT_EQ(mirror->GetWidth(), 2);
  EXPECT_EQ(mirror->GetHeight(), 4);
  EXPECT_EQ(mirror->GetPixel(0, 0), MakeARGB(254, 0, 30, 0));
  EXPECT_EQ(mirror->GetPixel(1, 1), MakeARGB(127, 0, 20, 0));
  EXPECT_EQ(gp::AlphaOf(mirror->GetPixel(0, 2)), 0);
  EXPECT_EQ(gp::AlphaOf(mirror->GetPixel(1, 3)), 0);
}

TEST(GDIPlusUseTest, MirrorAlphaRowsForFadeHeights) {
  struct {
    int height, fade;
    uint8_t start;
    std::vector<int> alphas;  // per row, opaque source
  } cases[] = {
      {4, 1, 255, {254, 0, 0, 0}},          // only the top row keeps any alpha
      {2, 4, 255, {254, 190}},              // fade longer than the mirror: last row partly opaque
      {3, 3, 128, {127, 84, 42}},           // step 42666
      {3, 0, 255, {0, 0, 0}},               // no fade rows: nothing visible, no division by zero
      {3, -2, 255, {0, 0, 0}},
  };
  for (auto& c : cases) {
    IGPBitmap mirror = MakeMirrorBitmap(Filled(1, c.height, kWhite), c.height, c.fade, c.start);
    ASSERT_TRUE(mirror);
    for (int y = 0; y < c.height; ++y)
      EXPECT_EQ(gp::AlphaOf(mirror->GetPixel(0, y)), c.alphas[y]) << "fade " << c.fade << " row " << y;
  }
}

TEST(GDIPlusUseTest, MirrorScalesToItsHeightAndKeepsTransparency) {
  // A 1 x 2 source, red over blue, mirrored 6 rows high: blue on top, red at the bottom.
  IGPBitmap src = TGPBitmap::Create(1, 2);
  src->SetPixel(0, 0, kRed);
  src->SetPixel(0, 1, kBlue);
  IGPBitmap mirror = MakeMirrorBitmap(src, 6, 100, 255);
  EXPECT_EQ(mirror->GetPixel(0, 0) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(mirror->GetPixel(0, 5) & 0xFFFFFF, kRed & 0xFFFFFF);

  IGPBitmap clear = MakeMirrorBitmap(TGPBitmap::Create(3, 3), 3, 3, 255);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(gp::AlphaOf(clear->GetPixel(1, y)), 0);
  EXPECT_FALSE(MakeMirrorBitmap(nullptr, 3, 3, 255));
  EXPECT_EQ(MakeMirrorBitmap(src, 0, 3, 255)->GetHeight(), 0);
}

// ---- 3-slice ----

TEST(GDIPlusUseTest, HStretchWithoutCapsRepeatsTheWholeSource) {
  // 10-pixel source to 25: two whole copies and the first 5 columns; rows below the source's
  // height stay transparent.
  IGPBitmap out = MakeHStretchBitmap(Columns(10, 2), vcl::Rect(0, 0, 25, 3), 0, 0, {0, 10});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetWidth(), 25);
  EXPECT_EQ(out->GetHeight(), 3);
  for (int x = 0; x < 25; ++x) {
    EXPECT_EQ(out->GetPixel(x, 1), MakeARGB(255, uint8_t(x % 10), 0, 0)) << x;
    EXPECT_EQ(out->GetPixel(x, 2), 0u) << x;
  }
}

TEST(GDIPlusUseTest, HStretchKeepsCapsAndRepeatsTheTileBetween) {
  // Caps 2 and 3 of a 10-pixel source, tile x 2..6 (5 wide), to 19: tiles at 2..6 and 7..11,
  // a 4-column remainder 12..15 (source 2..5), the right cap's source 7..9 at 16..18.
  IGPBitmap out = MakeHStretchBitmap(Columns(10, 1), vcl::Rect(0, 0, 19, 1), 2, 3, {2, 7});
  const int want[19] = {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 3, 4, 5, 7, 8, 9};
  for (int x = 0; x < 19; ++x) EXPECT_EQ(gp::RedOf(out->GetPixel(x, 0)), want[x]) << x;
}

TEST(GDIPlusUseTest, HStretchWithoutTileWidthDrawsOnlyTheCaps) {
  IGPBitmap out = MakeHStretchBitmap(Columns(10, 1), vcl::Rect(0, 0, 12, 1), 2, 2, {4, 4});
  EXPECT_EQ(gp::RedOf(out->GetPixel(1, 0)), 1);
  EXPECT_EQ(out->GetPixel(5, 0), 0u);
  EXPECT_EQ(gp::RedOf(out->GetPixel(10, 0)), 8);
  IGPBitmap clear = MakeHStretchBitmap(TGPBitmap::Create(4, 2), vcl::Rect(0, 0, 9, 2), 0, 0, {0, 4});
  for (int x = 0; x < 9; ++x) EXPECT_EQ(clear->GetPixel(x, 1), 0u);
  // Narrower than the caps: the right cap overwrites the left one where they meet.
  IGPBitmap narrow = MakeHStretchBitmap(Columns(10, 1), vcl::Rect(0, 0, 3, 1), 2, 2, {2, 8});
  EXPECT_EQ(gp::RedOf(narrow->GetPixel(0, 0)), 0);
  EXPECT_EQ(gp::RedOf(narrow->GetPixel(1, 0)), 8);
  EXPECT_EQ(gp::RedOf(narrow->GetPixel(2, 0)), 9);
}

// ---- fit ----

TEST(GDIPlusUseTest, FitImageRectExamples) {
  struct {
    int w, h, bw, bh;
    vcl::TRect want;
  } cases[] = {
      {200, 100, 50, 50, vcl::Rect(0, 12, 50, 37)},
      {100, 200, 50, 50, vcl::Rect(12, 0, 37, 50)},
      {80, 80, 50, 30, vcl::Rect(10, 0, 40, 30)},  // a square fills the smaller side
      {80, 80, 30, 50, vcl::Rect(0, 10, 30, 40)},
      {300, 100, 60, 10, vcl::Rect(15, 0, 45, 10)},  // too high at full width: height decides
      {0, 100, 50, 50, vcl::Rect(25, 25, 25, 25)},   // no side: empty, at the centre
      {100, 0, 50, 50, vcl::Rect(25, 25, 25, 25)},
      {0, 0, 50, 40, vcl::Rect(25, 20, 25, 20)},
  };
  for (auto& c : cases) {
    vcl::TRect r = FitImageRect(c.w, c.h, c.bw, c.bh);
    EXPECT_EQ(r, c.want) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh << ": " << r.Left << "," << r.Top
                         << "," << r.Right << "," << r.Bottom;
  }
}

// ---- translucent drawing ----

TEST(GDIPlusUseTest, DrawImageAlphaScalesOpacity) {
  IGPBitmap dst = TGPBitmap::Create(8, 4);
  {
    gp::TGPGraphics g(*dst);
    DrawImageAlpha(g, Filled(2, 2, kRed), 0, 0, 100);
    DrawImageAlpha(g, Filled(2, 2, kRed), 2, 0, 50);
    DrawImageAlpha(g, Filled(2, 2, kRed), 4, 0, 0);
    DrawImageAlphaRect(g, Filled(1, 1, kBlue), vcl::Rect(6, 0, 8, 4), 50);
    DrawImageAlpha(g, nullptr, 0, 0, 50);
  }
  EXPECT_EQ(dst->GetPixel(1, 1), kRed);
  EXPECT_NEAR(gp::AlphaOf(dst->GetPixel(3, 1)), 128, 1);
  EXPECT_EQ(dst->GetPixel(4, 1), 0u);
  EXPECT_NEAR(gp::AlphaOf(dst->GetPixel(7, 3)), 128, 1);
  EXPECT_EQ(dst->GetPixel(7, 3) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(dst->GetPixel(2, 2), 0u);
}

// ---- captions ----

namespace {

struct TInk {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Any() const { return Right >= 0; }
};

TInk InkOf(const TGPBitmap& b, ARGB background) {
  TInk ink;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (b.GetPixel(x, y) != background) {
        ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

}  // namespace

TEST(GDIPlusUseTest, CaptionStaysInsideItsRectangleInItsColour) {
  // A two-word caption centred in (10, 5, 90, 25) of a white 100 x 40 picture: red pixels only
  // inside the rectangle, around its middle.
  IGPBitmap b = Filled(100, 40, kWhite);
  {
    gp::TGPGraphics g(*b);
    DrawGPText(g, "宋体", vcl::Rect(10, 5, 90, 25), "确 定", vcl::clRed, 9, 255, 0, taCenter, tlCenter, false);
  }
  TInk ink = InkOf(*b, kWhite);
  ASSERT_TRUE(ink.Any());
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 89);
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Bottom, 24);
  EXPECT_NEAR((ink.Left + ink.Right) / 2, 50, 3);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      ARGB p = b->GetPixel(x, y);
      ASSERT_TRUE(p == kWhite || p == kRed) << std::hex << p;  // no anti-aliasing
    }
}

TEST(GDIPlusUseTest, LongCaptionShowsWholeLinesEndingInAnEllipsis) {
  // Three lines would be needed; the rectangle holds one and a half. Only the first line is
  // drawn and nothing below it.
  const float line = gp::MeasureText("Ag", gp::TGPFont("宋体", 9)).Height;
  IGPBitmap b = Filled(60, 40, kWhite);
  {
    gp::TGPGraphics g(*b);
    DrawGPText(g, "宋体", vcl::Rect(0, 0, 60, int(line * 1.5f)), "alpha beta gamma delta epsilon", vcl::clBlack, 9,
               255, 0, taLeftJustify, tlTop, false);
  }
  TInk ink = InkOf(*b, kWhite);
  ASSERT_TRUE(ink.Any());
  EXPECT_LT(ink.Bottom, int(line) + 1);
  // The shown line ends with the ellipsis: it differs from the same whole-lines layout drawn
  // without trimming, and equals the one drawn with character-ellipsis trimming.
  auto drawn = [&](gp::TStringTrimming trimming) {
    IGPBitmap p = Filled(60, 40, kWhite);
    gp::TGPStringFormat format(gp::StringFormatFlagsLineLimit);
    format.SetTrimming(trimming);
    gp::TGPGraphics g(*p);
    g.DrawString("alpha beta gamma delta epsilon", gp::TGPFont("宋体", 9), gp::TGPRectF(0, 0, 60, float(int(line * 1.5f))),
                 format, kBlack);
    return p;
  };
  IGPBitmap plain = drawn(gp::TStringTrimming::None), trimmed = drawn(gp::TStringTrimming::EllipsisCharacter);
  auto same = [](const TGPBitmap& x, const TGPBitmap& y) {
    for (int py = 0; py < x.GetHeight(); ++py)
      for (int px = 0; px < x.GetWidth(); ++px)
        if (x.GetPixel(px, py) != y.GetPixel(px, py)) return false;
    return true;
  };
  EXPECT_FALSE(same(*b, *plain)) << "no ellipsis at the end of the shown line";
  EXPECT_TRUE(same(*b, *trimmed));
}

TEST(GDIPlusUseTest, CaptionOnACanvasAndAntiAliasing) {
  vcl::TBitmap bmp(60, 20);
  bmp.Clear(kWhite);
  DrawGPText(bmp.Canvas(), "宋体", vcl::Rect(0, 0, 60, 20), "Caption", vcl::clBlack, 10, 255, 0, taLeftJustify, tlTop,
             true);
  bool grey = false, dark = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      uint32_t p = bmp.PixelARGB(x, y);
      if (p != kWhite && p != kBlack) grey = true;
      if ((p & 0xFF) < 0x80) dark = true;
    }
  EXPECT_TRUE(dark);
  EXPECT_TRUE(grey);  // anti-aliased edges
}
