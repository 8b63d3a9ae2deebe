// GDI geometry of the canvas and the paint framework, as pixels of small bitmaps.
#include "VclTestSupport.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// "#" where the pixel has colour ink, "." elsewhere, one string per row.
std::vector<std::string> Picture(TBitmap& bmp, TColor ink) {
  // Compares exact colour values, so any blended or antialiased pixel shows as '.'.
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) row += bmp.Pixel(x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(CanvasGeometry, FillRectExcludesRightAndBottomEdge) {
  TBitmap bmp(6, 4);
  bmp.Canvas().Brush().Color = clRed;
  // The right and bottom edges are left out, so `Rect(1,1,4,3)` fills columns 1 to 3 and rows 1 to
  // 2.
  bmp.Canvas().FillRect(Rect(1, 1, 4, 3));
  EXPECT_EQ(Picture(bmp, clRed), (std::vector<std::string>{"......", ".###..", ".###..", "......"}));
}

TEST(CanvasGeometry, RectangleHasAOnePixelPenBorderAndBrushInside) {
  TBitmap bmp(7, 5);
  TCanvas& c = bmp.Canvas();
  c.Pen().Color = clBlue;
  c.Brush().Color = clRed;
  // The pen border covers columns 1 to 5 and rows 0 to 3, again leaving out the right and bottom
  // edges. The brush fills only columns 2 to 4 and rows 1 to 2.
  c.Rectangle(1, 0, 6, 4);
  EXPECT_EQ(Picture(bmp, clBlue), (std::vector<std::string>{".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
  EXPECT_EQ(Picture(bmp, clRed), (std::vector<std::string>{".......", "..###..", "..###..", ".......", "......."}));
  // Without a brush the inside keeps what was there.
  TBitmap clear(4, 4);
  clear.Canvas().Brush().Color = clGreen;
  clear.Canvas().FillRect(Rect(0, 0, 4, 4));
  clear.Canvas().Brush().Style = bsClear;
  clear.Canvas().Pen().Color = clBlack;
  clear.Canvas().Rectangle(0, 0, 4, 4);
  EXPECT_EQ(clear.Pixel(1, 1), clGreen);
  // (3,3) is the last pixel inside `Rectangle(0,0,4,4)`, so the border lands there.
  EXPECT_EQ(clear.Pixel(3, 3), clBlack);
}

TEST(CanvasGeometry, FrameRectUsesTheBrushColour) {
  TBitmap bmp(5, 4);
  bmp.Canvas().Brush().Color = clLime;
  // `FrameRect` draws its one-pixel frame in the brush colour, not the pen colour, over columns 0
  // to 3 and rows 0 to 2.
  bmp.Canvas().FrameRect(Rect(0, 0, 4, 3));
  EXPECT_EQ(Picture(bmp, clLime), (std::vector<std::string>{"####.", "#..#.", "####.", "....."}));
}

TEST(CanvasGeometry, LineToLeavesOutTheEndPoint) {
  struct Case {
    const char* name;
    TPoint from, to;
    std::vector<std::string> picture;
  } cases[] = {
      {"right", {0, 1}, {4, 1}, {".....", "####.", ".....", ".....", "....."}},
      {"left", {4, 1}, {0, 1}, {".....", ".####", ".....", ".....", "....."}},
      {"down", {2, 0}, {2, 3}, {"..#..", "..#..", "..#..", ".....", "....."}},
      {"up", {2, 3}, {2, 0}, {".....", "..#..", "..#..", "..#..", "....."}},
      {"diagonal", {0, 0}, {4, 4}, {"#....", ".#...", "..#..", "...#.", "....."}},
      {"one point", {2, 2}, {2, 2}, {".....", ".....", ".....", ".....", "....."}},
  };
  // The end point is never drawn: "right" colours x 0 to 3, "left" x 4 down to 1, and the diagonal
  // stops at (3,3). Equal points draw nothing, yet the pen position still moves to the end point.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TBitmap bmp(5, 5);
    bmp.Canvas().Pen().Color = clRed;
    bmp.Canvas().MoveTo(k.from.X, k.from.Y);
    bmp.Canvas().LineTo(k.to.X, k.to.Y);
    EXPECT_EQ(Picture(bmp, clRed), k.picture);
    EXPECT_EQ(bmp.Canvas().PenPos(), k.to);
  }
}

TEST(CanvasGeometry, ConnectedLinesDrawEveryCornerOnce) {
  TBitmap bmp(4, 4);
  TCanvas& c = bmp.Canvas();
  c.Pen().Color = clRed;
  c.MoveTo(0, 0);
  // Each segment leaves out its own end and the next segment starts there, so every corner is
  // drawn exactly once. The final `LineTo` leaves out (0,0), which the first segment already drew.
  c.LineTo(3, 0);
  c.LineTo(3, 3);
  c.LineTo(0, 3);
  c.LineTo(0, 0);
  EXPECT_EQ(Picture(bmp, clRed), (std::vector<std::string>{"####", "#..#", "#..#", "####"}));
}

TEST(CanvasText, TextOutCoversExactlyTheMeasuredBox) {
  TBitmap bmp(120, 40);
  TCanvas& c = bmp.Canvas();
  c.Brush().Color = clWhite;
  c.FillRect(Rect(0, 0, 120, 40));
  c.Font().SetSize(12);
  c.Font().SetColor(clBlack);
  c.Brush().Color = clYellow;
  const std::string text = "Hg 浏览器";
  // The extent is measured before drawing. `TextOut` at (5,3) with an opaque yellow brush must
  // then colour exactly columns 5 to 5+cx-1 and rows 3 to 3+cy-1.
  TSize ext = c.TextExtent(text);
  ASSERT_GT(ext.cx, 20);
  ASSERT_GT(ext.cy, 10);
  c.TextOut(5, 3, text);
  // The opaque brush fills exactly the measured box; ink lies inside it.
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      TColor p = bmp.Pixel(x, y);
      bool inBox = x >= 5 && x < 5 + ext.cx && y >= 3 && y < 3 + ext.cy;
      if (!inBox) {
        EXPECT_EQ(p, clWhite) << x << "," << y;
      }
      // Ink is counted as any non-yellow pixel inside the box, whatever shade the glyph edges
      // take.
      if (inBox && p != clYellow) ++ink;
    }
  EXPECT_GT(ink, 20);
  // After `TextOut` the pen sits at the right edge of the box, on the same y it started from.
  EXPECT_EQ(c.PenPos(), (TPoint{5 + ext.cx, 3}));
}

TEST(CanvasText, FontDecidesTheMeasure) {
  TCanvas c;  // attached to nothing: measures all the same
  c.Font().SetSize(9);
  int w9 = c.TextWidth("Hello world");
  // The negative height is the character height in pixels; 9 points at 96 pixels per inch gives 9
  // × 96 / 72 = 12.
  EXPECT_EQ(c.Font().Height(), -12);
  c.Font().SetSize(18);
  // Doubling the size must grow the width by more than half.
  EXPECT_GT(c.TextWidth("Hello world"), w9 * 3 / 2);
  c.Font().SetSize(9);
  c.Font().SetStyle({fsBold});
  EXPECT_GE(c.TextWidth("Hello world"), w9);
  EXPECT_EQ(c.TextWidth(""), 0);
}

TEST(CanvasPictures, DrawBlendsByAlphaAndCopyRectCopies) {
  TBitmap dst(4, 1);
  dst.Canvas().Brush().Color = clWhite;
  dst.Canvas().FillRect(Rect(0, 0, 4, 1));
  TBitmap src(2, 1);
  // The pixel values are ARGB. `Draw` blends by alpha, so the opaque blue replaces the white and
  // the fully transparent pixel leaves the white at (2,0) untouched.
  src.SetPixelARGB(0, 0, 0xFF0000FF);  // opaque blue
  src.SetPixelARGB(1, 0, 0x00000000);  // transparent
  dst.Canvas().Draw(1, 0, src);
  EXPECT_EQ(dst.Pixel(0, 0), clWhite);
  EXPECT_EQ(dst.Pixel(1, 0), clBlue);
  EXPECT_EQ(dst.Pixel(2, 0), clWhite);
  TBitmap copy(2, 1);
  // Copies dst columns 1 and 2 into copy columns 0 and 1, and they read back as opaque blue and
  // opaque white.
  copy.Canvas().CopyRect(Rect(0, 0, 2, 1), dst.Canvas(), Rect(1, 0, 3, 1));
  EXPECT_EQ(copy.PixelARGB(0, 0), 0xFF0000FFu);
  EXPECT_EQ(copy.PixelARGB(1, 0), 0xFFFFFFFFu);
}

TEST(CanvasPictures, TranslucentPixelsReadBackAsTheDrawingLayerReadsThem) {
  // Kept premultiplied, a translucent pixel comes back rounded to nearest, as the GDI+ layer
  // reads the same stored pixel; truncating would darken each of these by one step.
  const std::uint32_t cases[] = {0x80646464, 0xC84D4D4D, 0x80FF6420, 0xFF123456, 0x00000000};
  TBitmap bmp(int(std::size(cases)), 1);
  for (int i = 0; i < int(std::size(cases)); ++i) bmp.SetPixelARGB(i, 0, cases[i]);
  for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(bmp.PixelARGB(i, 0), cases[i]) << std::hex << cases[i];
  // The canvas reads the colour the same way.
  EXPECT_EQ(bmp.Canvas().Pixel(0, 0), RGB(0x64, 0x64, 0x64));
}

TEST(Colours, SystemColoursResolveFromTheFixedTable) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(51, 153, 255));
  // A plain RGB value that is not a system colour passes through unchanged. `RGB` puts red in the
  // low byte, as the two value checks below show.
  EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

// ---- the paint framework --------------------------------------------------------------------

class Square : public TGraphicControl {
 public:
  explicit Square(TColor c) : colour(c) {}
  TColor colour;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush().Color = colour;
    // Fills far past the control; only the clip set by the paint framework keeps the colour inside
    // the control's bounds.
    Canvas()->FillRect(Rect(-5, -5, 100, 100));  // far beyond its bounds: the clip holds it
  }
};

class PaintTest : public HeadlessTest {
 protected:
  PaintTest() {
    form.SetBounds(0, 0, 40, 30);
    form.SetColor(clWhite);
  }
  TForm form;
};

TEST_F(PaintTest, ChildrenPaintInZOrderClippedToTheirBoundsAndHiddenOnesAreSkipped) {
  Square red(clRed), blue(clBlue), hidden(clLime);
  red.SetBounds(5, 5, 10, 10);
  red.SetParent(&form);
  // Siblings stack in the order they are parented, so blue, added second, covers red at (10..14,
  // 10..14).
  blue.SetBounds(10, 10, 10, 10);  // above red where they overlap
  blue.SetParent(&form);
  hidden.SetBounds(0, 0, 40, 30);
  hidden.SetParent(&form);
  hidden.Hide();
  form.Show();
  TBitmap pic = hl::PaintWindow(form);
  // White form, red square at (5..14, 5..14), blue square at (10..19, 10..19) on top of it.
  EXPECT_EQ(pic.Pixel(4, 4), clWhite);
  EXPECT_EQ(pic.Pixel(5, 5), clRed);
  // (14,9) is still red because blue only begins at row 10.
  EXPECT_EQ(pic.Pixel(14, 9), clRed);
  EXPECT_EQ(pic.Pixel(12, 12), clBlue);
  EXPECT_EQ(pic.Pixel(19, 19), clBlue);
  // (19,19) is blue's last pixel, so (20,20) lies outside both squares.
  EXPECT_EQ(pic.Pixel(20, 20), clWhite);
  EXPECT_EQ(hidden.paints, 0);
}

TEST_F(PaintTest, WindowedChildLiesAboveWindowlessSiblingsAndPaintsItsOwnBackground) {
  TWinControl panel;
  panel.SetColor(clYellow);
  panel.SetBounds(20, 0, 20, 30);
  panel.SetParent(&form);
  // The red square covers x 15 to 24, but the panel from x 20 on hides it there: (16,6) is red and
  // (21,6) is the panel's yellow.
  Square late(clRed);  // added after the panel, still below it
  late.SetBounds(15, 5, 10, 10);
  late.SetParent(&form);
  Square inside(clBlue);
  inside.SetBounds(2, 2, 4, 4);
  // The position is relative to the panel, so on the form the square covers x 22 to 25 and y 2 to
  // 5, and (26,6) is yellow again.
  inside.SetParent(&panel);
  TBitmap pic = hl::PaintWindow(form);
  EXPECT_EQ(pic.Pixel(16, 6), clRed);
  EXPECT_EQ(pic.Pixel(21, 6), clYellow);
  EXPECT_EQ(pic.Pixel(22, 2), clBlue);
  EXPECT_EQ(pic.Pixel(25, 5), clBlue);
  EXPECT_EQ(pic.Pixel(26, 6), clYellow);
}

TEST_F(PaintTest, InvalidationsOfOneTurnReachTheWindowOnceAsTheirUnion) {
  Square a(clRed), b(clBlue);
  a.SetBounds(2, 2, 4, 4);
  a.SetParent(&form);
  b.SetBounds(20, 10, 5, 5);
  b.SetParent(&form);
  form.Show();
  hl::ProcessMessages();
  // Counts from the show and the first processing turn are taken as the baseline.
  int before = hl::InvalidateCount(form);
  a.Invalidate();
  b.Invalidate();
  a.Invalidate();  // inside a pending one: adds nothing
  hl::ProcessMessages();
  EXPECT_EQ(hl::InvalidateCount(form), before + 1);
  // a covers (2,2)–(6,6) and b covers (20,10)–(25,15), so their union is `Rect(2,2,25,15)`.
  EXPECT_EQ(hl::LastInvalidRect(form), Rect(2, 2, 25, 15));
  // A further turn with nothing pending must not invalidate again.
  hl::ProcessMessages();
  EXPECT_EQ(hl::InvalidateCount(form), before + 1);
}

TEST_F(PaintTest, AWindowPaintsIntoAStraightAlphaGdiPlusBitmap) {
  Square red(clRed);
  red.SetBounds(1, 2, 3, 4);
  red.SetParent(&form);
  gp::IGPBitmap pic = hl::PaintWindowBitmap(form);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->GetWidth(), 40);
  EXPECT_EQ(pic->GetHeight(), 30);
  EXPECT_EQ(pic->GetPixel(0, 0), 0xFFFFFFFFu);  // white form, opaque
  // Straight-alpha ARGB, so opaque red reads as `0xFFFF0000`; (4,5) lies just right of the square.
  EXPECT_EQ(pic->GetPixel(1, 2), 0xFFFF0000u);  // red square at (1..3, 2..5)
  EXPECT_EQ(pic->GetPixel(3, 5), 0xFFFF0000u);
  EXPECT_EQ(pic->GetPixel(4, 5), 0xFFFFFFFFu);
}

TEST_F(PaintTest, ParentFontIsFollowedUntilTheControlSetsItsOwn) {
  TWinControl panel;
  panel.SetParent(&form);
  Square s(clRed);
  s.SetParent(&panel);
  form.Font().SetName("微软雅黑");
  form.Font().SetSize(12);
  EXPECT_EQ(s.Font().Name(), "微软雅黑");
  EXPECT_EQ(s.Font().Size(), 12);
  EXPECT_TRUE(s.ParentFont());
  s.Font().SetSize(9);
  // Setting the control's own size clears `ParentFont`. Later changes to the form's font then
  // reach the panel but no longer the square.
  EXPECT_FALSE(s.ParentFont());
  form.Font().SetSize(14);
  EXPECT_EQ(s.Font().Size(), 9);
  EXPECT_EQ(panel.Font().Size(), 14);
}

}  // namespace
}  // namespace vcltest
