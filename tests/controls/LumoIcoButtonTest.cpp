// The icon button on a headless form: the 9-grid of its state picture, the stop rule, the icon
// and caption placement, the text shadow, the IcoString rule and the shared state machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ControlPictures.h"
#include "controls/LumoIcoButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

// Each test gets a headless application, a temporary folder, and a 120 x 60 grey form with an 80 x
// 24 button at (10, 10). Members are built in declaration order, so the application exists before
// the form and the form before the button made from it.
class LumoIcoButtonTest : public ::testing::Test {
 protected:
  // The form makes the button and keeps it, so btn is only a reference into the form.
  LumoIcoButtonTest() : btn(form.Make<TLumoIcoButton>()) {
    form.SetBounds(0, 0, 120, 60);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    btn.SetBounds(10, 10, 80, 24);
    form.Show();
  }
  // Pending messages are processed first so that queued invalidations are painted before the whole
  // form is captured.
  vcl::TBitmap Shot() {
    hl::ProcessMessages();
    return hl::PaintWindow(form);
  }
  // Takes button-local coordinates, shifted by the button's (10, 10) origin on the form, and each
  // call paints a new shot.
  ARGB At(int x, int y) { return Shot().PixelARGB(10 + x, 10 + y); }
  // Pixels of the button that are near-black and near-white.
  static bool Dark(ARGB c) { return ((c >> 16) & 0xFF) < 60 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }
  static bool Light(ARGB c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; }
  // Scans only the button's 80 x 24 area of a form-sized shot and returns how many pixels pass the
  // test.
  int CountIn(const vcl::TBitmap& shot, bool (*test)(ARGB)) {
    int n = 0;
    for (int y = 0; y < btn.Height(); ++y)
      for (int x = 0; x < btn.Width(); ++x) n += test(shot.PixelARGB(10 + x, 10 + y));
    return n;
  }
  // A caption in white over a flat blue state picture.
  void WhiteCaptionOnBlue() {
    // A 60 x 20 flat blue picture with corner rectangle {4, 4, 56, 16}, so its corners and edges
    // are 4 pixels wide.
    btn.ImgUp = Flat(60, 20, kBlue);
    btn.SetDivisionRect({4, 4, 56, 16});
    btn.SetCaption("确定OK");
    btn.Font().SetColor(vcl::clWhite);
    btn.Font().SetSize(12);
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm form;
  TLumoIcoButton& btn;
};

}  // namespace

// Each of the nine regions is probed at its first and last pixel. The right column starts at 80 -
// 4 = 76 and the bottom row at 24 - 4 = 20.
TEST_F(LumoIcoButtonTest, StatePictureIsANineGridOverTheButton) {
  btn.ImgUp = NinePatch(60, 20, {4, 4, 56, 16});
  btn.SetDivisionRect({4, 4, 56, 16});
  // 80 x 24: corners 4 x 4 unscaled, the centre 52 x 12 shown 72 x 16.
  struct {
    int x, y;
    ARGB colour;
  } probes[] = {{0, 0, kRed},      {3, 3, kRed},      {4, 0, kGreen},    {75, 3, kGreen}, {76, 0, kBlue},
                {79, 3, kBlue},    {0, 4, kYellow},   {3, 19, kYellow},  {4, 4, kWhite},  {75, 19, kWhite},
                {76, 4, kMagenta}, {79, 19, kMagenta}, {0, 20, kCyan},   {3, 23, kCyan},  {4, 20, kOrange},
                {75, 23, kOrange}, {76, 20, kGrey},   {79, 23, kGrey}};
  vcl::TBitmap shot = Shot();
  for (const auto& p : probes) EXPECT_EQ(shot.PixelARGB(10 + p.x, 10 + p.y), p.colour) << p.x << "," << p.y;
}

// A zero rectangle gives no corner rectangle, so every pixel of the 80 x 24 area must be the
// form's colour even though a caption is set.
TEST_F(LumoIcoButtonTest, NoCornerRectangleShowsOnlyTheParentWithoutCaption) {
  WhiteCaptionOnBlue();
  btn.SetDivisionRect({0, 0, 0, 0});
  vcl::TBitmap shot = Shot();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(shot.PixelARGB(10 + x, 10 + y), kBack) << x << "," << y;
}

// The 16 x 16 icon covers button pixels (3, 4) to (18, 19), and the probes just outside it show
// blue. The caption rectangle then starts at 19, right after the icon.
TEST_F(LumoIcoButtonTest, IconAtTheLeftEdgeMovesTheCaption) {
  btn.ImgUp = Flat(60, 20, kBlue);
  btn.SetDivisionRect({4, 4, 56, 16});
  btn.ImgIcon = Flat(16, 16, kRed);
  btn.SetCaption("OK");
  vcl::TBitmap shot = Shot();
  EXPECT_EQ(shot.PixelARGB(10 + 3, 10 + 4), kRed);
  EXPECT_EQ(shot.PixelARGB(10 + 18, 10 + 19), kRed);
  EXPECT_EQ(shot.PixelARGB(10 + 2, 10 + 4), kBlue);
  EXPECT_EQ(shot.PixelARGB(10 + 3, 10 + 3), kBlue);
  EXPECT_EQ(shot.PixelARGB(10 + 19, 10 + 20), kBlue);
  EXPECT_EQ(btn.LastCaptionRect().Left, 19);
  // The caption offsets move it.
  btn.SetCaptionOffX(5);
  btn.SetCaptionOffY(-2);
  // Painted only so that LastCaptionRect reflects the new offsets.
  Shot();
  const vcl::TRect r = btn.LastCaptionRect();
  // Left goes from 19 to 24 with the x offset of 5. Right 85 and Bottom 22 fit the same rectangle
  // moved 5 right and 2 up.
  EXPECT_EQ(r.Left, 24);
  EXPECT_EQ(r.Right, 85);
  EXPECT_EQ(r.Bottom, 22);
}

// Icon and caption as one group: as far from the left edge as the caption's ink from the right
// edge, the caption IconGap right of the icon; the plain rule is kept otherwise.
TEST_F(LumoIcoButtonTest, IconAndCaptionCentredTogether) {
  btn.ImgUp = Flat(60, 20, kBlue);
  btn.SetDivisionRect({4, 4, 56, 16});
  btn.ImgIcon = Flat(12, 12, kRed);
  btn.SetCaption("取消");
  btn.SetAlignment(taCenter);
  btn.Font().SetColor(vcl::clWhite);
  // Two font sizes give two caption widths, so the centring is checked for more than one group
  // width.
  for (int size : {9, 12}) {
    btn.Font().SetSize(size);
    // Set on each pass because the end of the previous pass turned it off.
    btn.SetCenterIconAndCaption(true);
    vcl::TBitmap shot = Shot();
    const vcl::TRect icon = btn.LastIconRect();
    // The search starts at the icon's right edge and looks for light caption ink only; width and
    // -1 mean no ink found.
    int inkLeft = btn.Width(), inkRight = -1;
    for (int y = 0; y < btn.Height(); ++y)
      for (int x = icon.Right; x < btn.Width(); ++x)
        if (Light(shot.PixelARGB(10 + x, 10 + y))) {
          inkLeft = std::min(inkLeft, x);
          inkRight = std::max(inkRight, x);
        }
    ASSERT_GE(inkRight, 0) << size;
    EXPECT_EQ(shot.PixelARGB(10 + icon.Left, 10 + icon.Top), kRed) << size;
    EXPECT_EQ(btn.LastCaptionRect().Left, icon.Right + TLumoIcoButton::IconGap) << size;
    // The icon's left margin must match, within 3 pixels, the count of columns right of the last
    // ink pixel.
    EXPECT_LE(std::abs(icon.Left - (btn.Width() - 1 - inkRight)), 3) << size << ": " << icon.Left << " " << inkRight;
    EXPECT_GE(inkLeft, icon.Right + 1) << size;
    btn.SetCenterIconAndCaption(false);
    Shot();
    // With centring off, the icon goes back to the plain position at x = 3.
    EXPECT_EQ(btn.LastIconRect().Left, 3) << size;
  }
}

TEST_F(LumoIcoButtonTest, ShadowOneRightAndDownUnderTheTextNoneWhileDisabled) {
  WhiteCaptionOnBlue();
  vcl::TBitmap plain = Shot();
  EXPECT_EQ(CountIn(plain, Dark), 0);
  btn.SetTextShadow(true);
  btn.SetTextShadowColor(vcl::clBlack);
  vcl::TBitmap shadowed = Shot();
  int text = 0, dark = 0;
  // The loops stop one short of the right and bottom edges, so the pixel one right and down stays
  // inside the button.
  for (int y = 0; y + 1 < 24; ++y)
    for (int x = 0; x + 1 < 80; ++x) {
      if (plain.PixelARGB(10 + x, 10 + y) != kWhite) continue;
      ++text;
      // The white text stays; under it, one pixel right and down, the shadow or more text.
      EXPECT_EQ(shadowed.PixelARGB(10 + x, 10 + y), kWhite);
      const ARGB below = shadowed.PixelARGB(11 + x, 11 + y);
      // Where white text continues diagonally, the pixel below-right is more text, not shadow, so
      // either dark or light is accepted.
      EXPECT_TRUE(Dark(below) || Light(below)) << x << "," << y;
      dark += Dark(below);
    }
  EXPECT_GT(text, 10);
  EXPECT_GT(dark, 5);
  // Once disabled, not one near-black pixel may remain on the button.
  btn.SetEnabled(false);
  EXPECT_EQ(CountIn(Shot(), Dark), 0);
}

TEST_F(LumoIcoButtonTest, SecondIcoStringKeepsTheFirstIcon) {
  const std::string red = folder.Path() + "/red.png", green = folder.Path() + "/green.png";
  ASSERT_TRUE(WriteFlatPng(red, 16, 16, kRed));
  ASSERT_TRUE(WriteFlatPng(green, 16, 16, kGreen));
  // Flushes pending repaints so that the count only reflects SetIcoString.
  hl::ProcessMessages();
  const int before = hl::InvalidateCount(form);
  btn.SetIcoString(folder.Path() + "/missing.png");
  hl::ProcessMessages();
  EXPECT_FALSE(btn.ImgIcon);
  EXPECT_EQ(hl::InvalidateCount(form), before + 1);  // repaints in every case
  btn.SetIcoString(red);
  ASSERT_TRUE(btn.ImgIcon);
  btn.SetIcoString(green);
  EXPECT_EQ(btn.IcoString(), green);
  // The icon still holds the first file's red even though the property now reads the green path.
  EXPECT_EQ(btn.ImgIcon->GetPixel(0, 0), kRed);
}

// The 120 x 20 strip is red in columns 0-59 and green in 60-119. With two divisions each cell is
// 60 wide, so cell 0 is red and cell 1 is green.
TEST_F(LumoIcoButtonTest, DialogSkinOrderCutsCellsAndOnlyThePressChangesTheLook) {
  // Up and hot share the first cell, the press shows the second.
  IGPBitmap strip = gp::TGPBitmap::Create(120, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) strip->SetPixel(x, y, x < 60 ? kRed : kGreen);
  btn.ImgMain = strip;
  btn.SetDivisionRect({4, 4, 56, 16});
  btn.SetDivisionImg(true);
  btn.DivisionCount = 2;
  btn.SetDivisionUp(0);
  btn.SetDivisionHot(0);
  btn.SetDivisionDown(1);
  // Button point (40, 12) lies in the stretched centre region, so it shows the cell's colour.
  EXPECT_EQ(At(40, 12), kRed);
  // Form point (50, 20) is inside the button, which spans x 10-89 and y 10-33.
  hl::MouseMove(form, 50, 20);
  EXPECT_EQ(btn.State(), bsIcoExclusive);
  EXPECT_EQ(At(40, 12), kRed);
  hl::MouseDown(form, vcl::mbLeft, 50, 20);
  EXPECT_EQ(btn.State(), bsIcoDown);
  EXPECT_EQ(At(40, 12), kGreen);
  hl::MouseUp(form, vcl::mbLeft, 50, 20);
  // The release returns the button to the hover state because the pointer is still over it.
  EXPECT_EQ(btn.State(), bsIcoExclusive);
  // Clone shares the cut pictures.
  TLumoIcoButton& other = form.Make<TLumoIcoButton>();
  other.Clone(btn, false);
  // The clone's down picture handle compares equal to the source's.
  EXPECT_EQ(other.ImgDown, btn.ImgDown);
}

TEST_F(LumoIcoButtonTest, DrawEventsAreNeverCalled) {
  int calls = 0;
  btn.OnDrawBefore = [&](vcl::TObject*, vcl::TCanvas&, TButtonState) { ++calls; };
  btn.OnDrawAfter = [&](vcl::TObject*, vcl::TCanvas&, TButtonState) { ++calls; };
  WhiteCaptionOnBlue();
  Shot();
  EXPECT_EQ(calls, 0);
}
