// The find bar's auto-size button on small bitmaps: the pressed caption moves exactly one pixel
// right and down over a still state picture, the drawing events run before and after, and a
// caption change repaints the button's own rectangle within the same loop turn.
#include <gtest/gtest.h>

#include "controls/ControlPictures.h"
#include "pagehost/LumoAutoSizeButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

using namespace pagehost;

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

class AutoSizeButtonTest : public ::testing::Test {
 protected:
  AutoSizeButtonTest() : btn(form.Make<TLumoAutoSizeButton>()) {
    form.SetBounds(0, 0, 120, 60);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    btn.SetBounds(10, 10, 61, 27);
    btn.ImgUp = NinePatch(60, 20, {4, 4, 56, 16});
    btn.ImgDown = btn.ImgUp;
    btn.SetDivisionRect({4, 4, 56, 16});
    btn.SetAlignment(taCenter);
    btn.SetCaption("查找");
    btn.Font().SetColor(vcl::clBlack);
    btn.Font().SetSize(11);
    form.Show();
  }
  vcl::TBitmap Shot() {
    hl::ProcessMessages();
    return hl::PaintWindow(form);
  }
  static bool Dark(ARGB c) { return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  TLumoAutoSizeButton& btn;
};

}  // namespace

TEST_F(AutoSizeButtonTest, PressedCaptionMovesOnePixelRightAndDownOverAStillPicture) {
  for (int height : {27, 28}) {  // an odd and an even room above and below the caption
    SCOPED_TRACE(height);
    btn.SetHeight(height);
    hl::MouseMove(form, 200, 200);
    const vcl::TBitmap up = Shot();
    const vcl::TRect upRect = btn.LastCaptionRect();
    hl::MouseDown(form, vcl::mbLeft, 15, 15);
    ASSERT_EQ(btn.State(), bsDown);
    const vcl::TBitmap down = Shot();
    EXPECT_EQ(btn.LastCaptionRect(), upRect.Offset(1, 1));
    // The picture's border pieces are where they were.
    for (auto [x, y] : {std::pair{0, 0}, {60, 0}, {0, height - 1}, {60, height - 1}, {30, 1}, {1, 13}})
      EXPECT_EQ(down.PixelARGB(10 + x, 10 + y), up.PixelARGB(10 + x, 10 + y)) << x << "," << y;
    // Every dark pixel of the caption moved by exactly (1, 1).
    int dark = 0;
    for (int y = 4; y < height - 5; ++y)
      for (int x = 4; x < 55; ++x) {
        if (!Dark(up.PixelARGB(10 + x, 10 + y))) continue;
        ++dark;
        EXPECT_TRUE(Dark(down.PixelARGB(11 + x, 11 + y))) << x << "," << y;
      }
    EXPECT_GT(dark, 10);
    hl::MouseUp(form, vcl::mbLeft, 15, 15);
  }
}

TEST_F(AutoSizeButtonTest, DrawBeforeIsCoveredAndDrawAfterDrawsOnTop) {
  std::vector<TButtonState> before, after;
  btn.OnDrawBefore = [&](vcl::TObject* sender, vcl::TCanvas& c, TButtonState s) {
    EXPECT_EQ(sender, &btn);
    before.push_back(s);
    c.Brush().Color = vcl::clRed;
    c.FillRect(vcl::Rect(0, 0, 61, 27));
  };
  btn.OnDrawAfter = [&](vcl::TObject*, vcl::TCanvas& c, TButtonState s) {
    after.push_back(s);
    c.Brush().Color = vcl::clLime;
    c.FillRect(vcl::Rect(20, 10, 24, 14));  // over the picture's centre and the caption
  };
  btn.ImgUp = Flat(60, 20, kBlue);
  vcl::TBitmap shot = Shot();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.size(), after.size());
  EXPECT_EQ(before.back(), bsUp);
  int red = 0;
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 61; ++x) red += shot.PixelARGB(10 + x, 10 + y) == kRed;
  EXPECT_EQ(red, 0);
  EXPECT_EQ(shot.PixelARGB(10 + 21, 10 + 11), kGreen);
  EXPECT_EQ(shot.PixelARGB(10 + 2, 10 + 2), kBlue);
}

TEST_F(AutoSizeButtonTest, ACaptionChangeRepaintsOnlyTheButtonInTheSameTurn) {
  Shot();
  const int invalidations = hl::InvalidateCount(form);
  btn.SetCaption("下一个");
  hl::ProcessMessages();  // one loop turn: the repaint request has reached the window
  EXPECT_EQ(hl::InvalidateCount(form), invalidations + 1);
  EXPECT_EQ(hl::LastInvalidRect(form), btn.BoundsRect());
  // The caption starts at the left edge: no room for an icon.
  btn.SetAlignment(taLeftJustify);
  Shot();
  EXPECT_EQ(btn.LastCaptionRect().Left, 0);
}
