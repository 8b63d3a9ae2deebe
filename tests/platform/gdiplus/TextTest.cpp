// Text over Pango: the Chinese font aliases, measuring, alignment, whole lines and ellipsis.
#include <gtest/gtest.h>

#include <set>

#include "platform/gdiplus/GdiPlus.h"

using namespace gp;

namespace {

// InkOf treats any pixel that is not exactly kWhite as ink, so the grey edges of anti-aliased
// glyphs count as ink too.
constexpr ARGB kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

struct TInk {
  // Starting Left and Top high and Right and Bottom at -1 lets the first inked pixel set all four
  // sides through min and max; on a blank bitmap Right stays -1, so Any() returns false.
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive; Right < 0 when no ink
  bool Any() const { return Right >= 0; }
};

// The box of pixels that differ from the white background.
TInk InkOf(const TGPBitmap& b) {
  TInk ink;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (b.GetPixel(x, y) != kWhite) {
        ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

// Every pixel starts as kWhite, so InkOf finds only what the test draws.
IGPBitmap WhiteBitmap(int w, int h) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  b->Fill(kWhite);
  return b;
}

// The flags go to the constructor and trimming defaults to None; tests that care about line limits
// pass both explicitly.
TGPStringFormat Format(TStringAlignment h, TStringAlignment v, int flags = 0,
                       TStringTrimming trimming = TStringTrimming::None) {
  TGPStringFormat f(flags);
  f.SetAlignment(h);
  f.SetLineAlignment(v);
  f.SetTrimming(trimming);
  return f;
}

}  // namespace

TEST(TextTest, AliasFileIsLoaded) { EXPECT_FALSE(LoadedFontAliases().empty()); }

TEST(TextTest, SongTiMeasuresAsWenQuanYiZenHeiWithNonZeroCjkWidths) {
  TGPFont song("宋体", 9);
  TGPFont zenHei("WenQuanYi Zen Hei", 9);
  // One ideograph is measured against four; with a tolerance of 1 pixel, four glyphs of equal,
  // non-zero advance must give about four times the width.
  TGPSizeF one = MeasureText("中", song);
  TGPSizeF four = MeasureText("中文标题", song);
  EXPECT_GT(one.Width, 6);
  EXPECT_GT(one.Height, 6);
  EXPECT_NEAR(four.Width, 4 * one.Width, 1.0);
  // The alias makes Latin letters come from the same face, not only the Chinese fallback.
  for (const char* text : {"中文标题", "Caption 123"}) {
    // Exact equality, not nearness: the aliased family and Zen Hei must lay out with the same face
    // for both Chinese and Latin text.
    EXPECT_EQ(MeasureText(text, song).Width, MeasureText(text, zenHei).Width) << text;
  }
  for (const char* family : {"微软雅黑", "仿宋"}) {
    EXPECT_EQ(MeasureText("Caption 中文", TGPFont(family, 9)).Width, MeasureText("Caption 中文", zenHei).Width)
        << family;
  }
}

// An uninstalled family is expected to measure the same as DejaVu Sans; a match with Zen Hei
// widths would mean the alias leaked to every family.
TEST(TextTest, AliasesLeaveOtherFamiliesAlone) {
  // The default sans-serif list names some Chinese system fonts; the aliases must not make Zen Hei
  // the face of every family that is not installed.
  EXPECT_EQ(MeasureText("Caption 123", TGPFont("NoSuchFamilyAnywhere", 9)).Width,
            MeasureText("Caption 123", TGPFont("DejaVu Sans", 9)).Width);
}

TEST(TextTest, PointsAreAt96Dpi) {
  // 9 points are 12 pixels: the same text at 12 pixels measures the same.
  TGPSizeF points = MeasureText("中文", TGPFont("宋体", 9, FontStyleRegular, TUnit::Point));
  TGPSizeF pixels = MeasureText("中文", TGPFont("宋体", 12, FontStyleRegular, TUnit::Pixel));
  EXPECT_EQ(points.Width, pixels.Width);
  EXPECT_EQ(points.Height, pixels.Height);
  // A font built without a unit is in points: 9 gives 12 pixels.
  EXPECT_FLOAT_EQ(TGPFont("x", 9).SizeInPixels(), 12.0f);
}

TEST(TextTest, BoldIsWiderAndStylesPassAsBits) {
  // 0x30 sets bits outside the known styles; Style() must return only FontStyleBold, so these bits
  // are dropped.
  TGPFont regular("DejaVu Sans", 10), bold("DejaVu Sans", 10, FontStyleBold | 0x30);
  EXPECT_EQ(bold.Style(), FontStyleBold);
  EXPECT_GT(MeasureText("Caption", bold).Width, MeasureText("Caption", regular).Width);
}

struct TAlignCase {
  TStringAlignment h, v;
  const char* where;
};

class TextAlignTest : public ::testing::TestWithParam<TAlignCase> {};

// The rectangle spans x 10..109 and y 10..49, so its centre is (60, 30); each check allows about 4
// to 6 pixels between the ink and the edge or centre it is aligned to.
TEST_P(TextAlignTest, InkStandsWhereTheAlignmentSays) {
  // "Ab" in a 100 x 40 rectangle at (10, 10) of a 120 x 60 white bitmap.
  const TAlignCase& c = GetParam();
  IGPBitmap b = WhiteBitmap(120, 60);
  TGPFont font("宋体", 9);
  {
    TGPGraphics g(*b);
    g.DrawString("Ab", font, TGPRectF(10, 10, 100, 40), Format(c.h, c.v), kBlack);
  }
  TInk ink = InkOf(*b);
  ASSERT_TRUE(ink.Any());
  // Integer midpoint of the ink box, compared with the rectangle's centre within 4 pixels.
  int cx = (ink.Left + ink.Right) / 2, cy = (ink.Top + ink.Bottom) / 2;
  switch (c.h) {
    case TStringAlignment::Near: EXPECT_LT(ink.Left, 14); break;
    case TStringAlignment::Center: EXPECT_NEAR(cx, 60, 4); break;
    // Far horizontally: the right of the ink lies within 4 pixels of the last column, 109.
    case TStringAlignment::Far: EXPECT_GT(ink.Right, 105); break;
  }
  switch (c.v) {
    case TStringAlignment::Near: EXPECT_LT(ink.Top, 16); break;
    case TStringAlignment::Center: EXPECT_NEAR(cy, 30, 4); break;
    // Far vertically: the bottom of the ink lies within 6 pixels of the last row, 49, which leaves
    // room for the space below the glyphs.
    case TStringAlignment::Far: EXPECT_GT(ink.Bottom, 43); break;
  }
  // For every alignment the ink stays inside the rectangle's inclusive bounds.
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 109);
  EXPECT_GE(ink.Top, 10);
  EXPECT_LE(ink.Bottom, 49);
}

// Five of the nine combinations: the corners and the centre, one case for each branch of both
// switches.
INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignTest,
                         ::testing::Values(TAlignCase{TStringAlignment::Near, TStringAlignment::Near, "top left"},
                                           TAlignCase{TStringAlignment::Center, TStringAlignment::Center, "middle"},
                                           TAlignCase{TStringAlignment::Far, TStringAlignment::Far, "bottom right"},
                                           TAlignCase{TStringAlignment::Near, TStringAlignment::Far, "bottom left"},
                                           TAlignCase{TStringAlignment::Far, TStringAlignment::Near, "top right"}));

TEST(TextTest, LineLimitShowsWholeLinesOnlyAndEndsWithAnEllipsis) {
  // A long text in a rectangle 2.5 lines high: two whole lines, nothing of a third, and the second
  // line differs from the same layout without trimming (it ends with the ellipsis).
  TGPFont font("宋体", 9);
  // The height of "Ag" covers both the ascender and the descender, so it serves as the height of
  // one line.
  float line = MeasureText("Ag", font).Height;
  const std::string text = "one two three four five six seven eight nine ten eleven twelve thirteen";
  // For example, with a 16-pixel line the rectangle is 40 pixels high: two lines fit and 8 pixels
  // of a third do not.
  TGPRectF rect(0, 0, 80, line * 2.5f);
  const int flags = StringFormatFlagsLineLimit;
  auto ellipsis = Format(TStringAlignment::Near, TStringAlignment::Near, flags, TStringTrimming::EllipsisCharacter);
  auto plain = Format(TStringAlignment::Near, TStringAlignment::Near, flags, TStringTrimming::None);

  TGPRectF box = MeasureText(text, font, rect, ellipsis);
  // With or without the ellipsis, the line limit measures exactly two whole lines, within half a
  // pixel.
  EXPECT_NEAR(box.Height, 2 * line, 0.5);
  EXPECT_LE(box.Width, 80);
  EXPECT_NEAR(MeasureText(text, font, rect, plain).Height, 2 * line, 0.5);

  IGPBitmap a = WhiteBitmap(80, 60), b = WhiteBitmap(80, 60);
  {
    TGPGraphics g(*a);
    g.DrawString(text, font, rect, ellipsis, kBlack);
  }
  {
    TGPGraphics g(*b);
    g.DrawString(text, font, rect, plain, kBlack);
  }
  TInk ink = InkOf(*a);
  ASSERT_TRUE(ink.Any());
  // Nothing of the third line reaches the bitmap: no ink lies below the second line.
  EXPECT_LT(ink.Bottom, int(2 * line) + 1);
  bool secondLineDiffers = false, firstLineSame = true;
  // Rows [0, line) must match the untrimmed drawing pixel for pixel; some pixel in rows [line,
  // 2*line) must differ, because there the ellipsis replaces the rest of the text.
  for (int y = 0; y < int(2 * line); ++y)
    for (int x = 0; x < 80; ++x) {
      bool same = a->GetPixel(x, y) == b->GetPixel(x, y);
      if (y < int(line)) firstLineSame = firstLineSame && same;
      else secondLineDiffers = secondLineDiffers || !same;
    }
  EXPECT_TRUE(firstLineSame);
  EXPECT_TRUE(secondLineDiffers);
}

TEST(TextTest, RectangleLowerThanOneLineShowsNothingUnderLineLimit) {
  TGPFont font("宋体", 9);
  float line = MeasureText("Ag", font).Height;
  IGPBitmap b = WhiteBitmap(80, 30);
  {
    TGPGraphics g(*b);
    // Half a line: no whole line fits, so the line limit leaves the bitmap blank even with
    // trimming on.
    g.DrawString("Caption", font, TGPRectF(0, 0, 80, line / 2),
                 Format(TStringAlignment::Near, TStringAlignment::Near, StringFormatFlagsLineLimit,
                        TStringTrimming::EllipsisCharacter),
                 kBlack);
  }
  EXPECT_FALSE(InkOf(*b).Any());
}

// A caption box sized for a font whose line is a little lower than the one drawn still shows
// the caption when its glyphs fit: a tab's 20-pixel text box at the user's 12-point font.
TEST(TextTest, AFirstLineWhoseGlyphsFitIsShownUnderLineLimitThoughItsSpacingDoesNot) {
  TGPFont font("宋体", 12);
  const float line = MeasureText("起始页", font).Height;
  // The line must be taller than 18 pixels, so the 1.5-pixel cut leaves a box shorter than the
  // line spacing but still tall enough for the glyphs.
  ASSERT_GT(line, 18.f);
  IGPBitmap b = WhiteBitmap(80, 40);
  {
    TGPGraphics g(*b);
    g.DrawString("起始页", font, TGPRectF(0, 0, 80, line - 1.5f),
                 Format(TStringAlignment::Near, TStringAlignment::Near, StringFormatFlagsLineLimit,
                        TStringTrimming::EllipsisCharacter),
                 kBlack);
  }
  EXPECT_TRUE(InkOf(*b).Any());
}

TEST(TextTest, AntiAliasingOffDrawsOnlyTheTextColour) {
  // Collects every distinct colour in a bitmap drawn with the given hint.
  auto colours = [](TTextRenderingHint hint) {
    IGPBitmap b = WhiteBitmap(60, 20);
    {
      TGPGraphics g(*b);
      g.SetTextRenderingHint(hint);
      g.DrawString("Sample 中", TGPFont("宋体", 10), TGPRectF(0, 0, 60, 20), TGPStringFormat(), kBlack);
    }
    std::set<ARGB> seen;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) seen.insert(b->GetPixel(x, y));
    return seen;
  };
  // SystemDefault draws only pure black on white, with no grey edge pixels; AntiAlias must produce
  // at least one intermediate colour.
  EXPECT_EQ(colours(TTextRenderingHint::SystemDefault), (std::set<ARGB>{kBlack, kWhite}));
  EXPECT_GT(colours(TTextRenderingHint::AntiAlias).size(), 2u);
}

TEST(TextTest, TranslucentTextBlendsWithTheBackground) {
  IGPBitmap b = WhiteBitmap(40, 20);
  {
    TGPGraphics g(*b);
    // Black at alpha 128 over white gives 255 * (1 - 128 / 255) = 127, which can round to 127 or
    // 128; opaque black must never appear.
    g.DrawString("中中", TGPFont("宋体", 12), TGPRectF(0, 0, 40, 20), TGPStringFormat(), MakeARGB(128, 0, 0, 0));
  }
  std::set<ARGB> seen;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) seen.insert(b->GetPixel(x, y));
  EXPECT_TRUE(seen.count(MakeARGB(255, 127, 127, 127)) || seen.count(MakeARGB(255, 128, 128, 128)));
  EXPECT_FALSE(seen.count(kBlack));
}

TEST(TextTest, ZeroSidedRectangleSetsNoLimitAndANegativeOneShowsNothing) {
  IGPBitmap b = WhiteBitmap(80, 20);
  {
    TGPGraphics g(*b);
    // A negative width shows nothing, and the bitmap stays white, so the next InkOf sees only the
    // second drawing.
    g.DrawString("Caption", TGPFont("宋体", 9), TGPRectF(40, 0, -10, 20), TGPStringFormat(), kBlack);
  }
  EXPECT_FALSE(InkOf(*b).Any());
  {
    TGPGraphics g(*b);
    // A 0 x 0 rectangle sets no bounds: the text is laid out from (2, 2) without wrapping or
    // clipping.
    g.DrawString("Caption", TGPFont("宋体", 9), TGPRectF(2, 2, 0, 0), TGPStringFormat(), kBlack);
  }
  TInk ink = InkOf(*b);
  ASSERT_TRUE(ink.Any());
  EXPECT_GT(ink.Right - ink.Left, 20);  // the whole word, unwrapped and unclipped
}

TEST(TextTest, InvalidUtf8AndEmptyTextAreHarmless) {
  IGPBitmap b = WhiteBitmap(40, 20);
  TGPGraphics g(*b);
  // Empty text draws nothing. The test then passes two invalid leading bytes and checks that the
  // valid 'A' after them still draws.
  g.DrawString("", TGPFont("宋体", 9), TGPRectF(0, 0, 40, 20), TGPStringFormat(), kBlack);
  EXPECT_FALSE(InkOf(*b).Any());
  g.DrawString("\xff\xfe" "A", TGPFont("宋体", 9), TGPRectF(0, 0, 40, 20), TGPStringFormat(), kBlack);
  EXPECT_TRUE(InkOf(*b).Any());
  // A truncated multi-byte sequence still measures with a positive height.
  EXPECT_GT(MeasureText("\xc3", TGPFont("宋体", 9)).Height, 0);
}
