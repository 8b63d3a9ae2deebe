// The scroll box and the embedded form, headless: children reaching past the box scroll into
// view, and painting, hit-testing, origins and invalidation follow the scroll position.
#include "VclTestSupport.h"

#include "platform/vcl/EmbeddedForm.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// A windowless control of one flat colour.
class Flat : public RecGraphic {
 public:
  Flat(Log& log, std::string name, TColor c) : RecGraphic(log, std::move(name)), colour(c) {}
  TColor colour;

 protected:
  void Paint() override {
    Canvas()->Brush().Color = colour;
    Canvas()->FillRect(ClientRect());
  }
};

// Form 200 x 100; box (10, 10, 100 x 50); children A (0, 0, 40 x 30) red and B (120, 60,
// 30 x 20) blue, which lies past the box's right and bottom edges.
class ScrollBoxTest : public HeadlessTest {
 protected:
  ScrollBoxTest() : a(log, "A", clRed), b(log, "B", clBlue) {
    form.SetBounds(0, 0, 200, 100);
    form.SetColor(clWhite);
    box.SetBounds(10, 10, 100, 50);
    box.SetColor(clLime);
    box.SetParent(&form);
    a.SetBounds(0, 0, 40, 30);
    a.SetParent(&box);
    b.SetBounds(120, 60, 30, 20);
    b.SetParent(&box);
    form.Show();
  }
  TColor Pixel(int x, int y) {
    TBitmap pic = hl::PaintWindow(form);
    return pic.Canvas().Pixel(x, y);
  }
  Log log;
  TForm form;
  TScrollBox box;
  Flat a, b;
};

TEST_F(ScrollBoxTest, RangeIsTheChildrenExtentPastTheClientArea) {
  EXPECT_EQ(box.ContentSize(), (TSize{150, 80}));
  EXPECT_EQ(box.ScrollRange(), (TPoint{50, 30}));
  // Moving a child or resizing the box changes the range; the position stays inside it.
  box.SetScrollPos({50, 30});
  b.SetBounds(110, 60, 30, 20);
  EXPECT_EQ(box.ScrollRange(), (TPoint{40, 30}));
  EXPECT_EQ(box.ScrollPos(), (TPoint{40, 30}));
  box.SetBounds(10, 10, 200, 90);
  EXPECT_EQ(box.ScrollRange(), (TPoint{0, 0}));
  EXPECT_EQ(box.ScrollPos(), (TPoint{0, 0}));
  // A hidden child does not count.
  b.Hide();
  EXPECT_EQ(box.ContentSize(), (TSize{40, 30}));
}

TEST_F(ScrollBoxTest, SetScrollPosIsClampedBothWays) {
  box.SetScrollPos({500, -7});
  EXPECT_EQ(box.ScrollPos(), (TPoint{50, 0}));
  box.SetScrollPos({-1, 400});
  EXPECT_EQ(box.ScrollPos(), (TPoint{0, 30}));
}

TEST_F(ScrollBoxTest, PaintingShowsTheScrolledPart) {
  // Unscrolled: A at the box's corner, B out of sight.
  EXPECT_EQ(Pixel(10, 10), clRed);
  EXPECT_EQ(Pixel(105, 55), clLime);
  box.SetScrollPos({50, 30});
  // B's (70, 30) part shows at the box's (70, 30); A is scrolled off.
  EXPECT_EQ(Pixel(10 + 70, 10 + 30), clBlue);
  EXPECT_EQ(Pixel(10 + 99, 10 + 49), clBlue);
  EXPECT_EQ(Pixel(10, 10), clLime);
  EXPECT_EQ(Pixel(10 + 69, 10 + 29), clLime);
  // Nothing of the box's content outside the box.
  EXPECT_EQ(Pixel(111, 55), clWhite);
}

TEST_F(ScrollBoxTest, HitTestingAndOriginsFollowTheScrollPosition) {
  box.SetScrollPos({50, 30});
  EXPECT_EQ(b.ClientToScreen({0, 0}), (TPoint{10 + 70, 10 + 30}));
  log.clear();
  hl::Click(form, 10 + 99, 10 + 49);  // the box's bottom-right pixel: B's (29, 19)
  EXPECT_EQ(log, (Log{"B:enter", "B:move 29,19", "B:down L 29,19", "B:click", "B:up L 29,19"}));
  log.clear();
  hl::Click(form, 10 + 5, 10 + 5);  // where A was: now the box itself
  EXPECT_TRUE(log.empty() || log.front() == "B:leave") << log.front();
  EXPECT_EQ(std::count(log.begin(), log.end(), "A:click"), 0);
}

TEST_F(ScrollBoxTest, AChildsRepaintLandsWhereItShows) {
  hl::ProcessMessages();
  box.SetScrollPos({50, 30});
  hl::ProcessMessages();
  b.Invalidate();
  box.TakeInvalidRect();
  b.Invalidate();
  EXPECT_EQ(box.TakeInvalidRect(), Rect(70, 30, 100, 50));
}

TEST_F(ScrollBoxTest, ANativeChildInsideScrollsWithTheRest) {
  TEdit edit;
  edit.SetBounds(60, 40, 50, 20);
  edit.SetParent(&box);
  box.SetScrollPos({50, 30});
  EXPECT_EQ(edit.ClientToScreen({0, 0}), (TPoint{10 + 10, 10 + 10}));
  hl::Click(form, 10 + 15, 10 + 15);
  EXPECT_TRUE(edit.Focused());
  hl::TypeText(form, "ab");
  EXPECT_EQ(edit.Text(), "ab");
}

// ---- the embedded form ----

class EmbeddedTest : public HeadlessTest {};

TEST_F(EmbeddedTest, HandsOutAStableSurfaceAndKeepsItsPlaceWhenSized) {
  TEmbeddedForm f;
  void* w = f.NativeWidget();
  ASSERT_NE(w, nullptr);
  f.SetBounds(30, 40, 300, 200);  // the holder places it: only the size counts
  EXPECT_EQ(f.BoundsRect(), Rect(0, 0, 300, 200));
  f.Show();
  EXPECT_EQ(f.NativeWidget(), w);
  // Window-only calls do nothing harmful; the surface is where it was last seen.
  f.SetKeepAbove(true);
  f.NativeOriginSeen({500, 600});
  EXPECT_EQ(f.BoundsRect(), Rect(500, 600, 800, 800));
  EXPECT_EQ(f.NativeWidget(), w);
}

TEST_F(EmbeddedTest, IsAnOrdinaryFormForInputAndPainting) {
  Log log;
  TEmbeddedForm f;
  f.SetBounds(0, 0, 100, 60);
  f.SetColor(clWhite);
  Flat a(log, "A", clRed);
  a.SetBounds(10, 10, 20, 20);
  a.SetParent(&f);
  TEdit edit;
  edit.SetBounds(40, 10, 50, 20);
  edit.SetParent(&f);
  f.Show();
  hl::Click(f, 15, 15);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:click", "A:up L 5,5"}));
  hl::Click(f, 50, 15);
  hl::TypeText(f, "x");
  EXPECT_EQ(edit.Text(), "x");
  TBitmap pic = hl::PaintWindow(f);
  EXPECT_EQ(pic.Canvas().Pixel(12, 12), clRed);
  EXPECT_EQ(pic.Canvas().Pixel(5, 50), clWhite);
}

}  // namespace
}  // namespace vcltest
