// The menu-bar button's sticky pressed mode and the tab-style button's owner-driven states,
// with flat-colour cells on a headless form.
#include <gtest/gtest.h>

#include <string>

#include "ControlPictures.h"
#include "controls/LumoMemuButton.h"
#include "controls/LumoTabButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/Messages.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

// Three flat cells side by side, each cellWidth x height.
IGPBitmap ThreeCells(int cellWidth, int height, ARGB a, ARGB b, ARGB c) {
  // Cell i covers columns i * cellWidth to (i + 1) * cellWidth - 1, filled with a, b and c.
  IGPBitmap strip = gp::TGPBitmap::Create(3 * cellWidth, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * cellWidth; ++x) strip->SetPixel(x, y, x < cellWidth ? a : x < 2 * cellWidth ? b : c);
  return strip;
}

class ButtonFormTest : public ::testing::Test {
 protected:
  ButtonFormTest() {
    form.SetBounds(0, 0, 300, 80);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
  }
  // Unlike the icon button fixture, this takes form coordinates and paints a fresh shot on each
  // call.
  ARGB At(int x, int y) {
    hl::ProcessMessages();
    return hl::PaintWindow(form).PixelARGB(x, y);
  }
  // A menu-bar entry at (left, 10), 60 x 20, up red, down green, hot blue.
  TLumoMemuButton& Entry(int left, bool withHot = true) {
    TLumoMemuButton& b = form.Make<TLumoMemuButton>();
    b.SetBounds(left, 10, 60, 20);
    b.ImgMain = ThreeCells(20, 20, kRed, kGreen, kBlue);
    b.SetDivisionRect({2, 2, 18, 18});
    b.DivisionImg = true;
    b.DivisionCount = 3;
    b.SetDivisionUp(0);
    b.SetDivisionDown(1);
    b.SetDivisionHot(withHot ? 2 : -1);
    return b;
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm form;
};

}  // namespace

// Form point (40, 20) is inside the entry at x 10-69.
TEST_F(ButtonFormTest, MenuEntryStaysPressedUntilTheOwnerReleasesIt) {
  TLumoMemuButton& entry = Entry(10);
  form.Show();
  EXPECT_EQ(At(40, 20), kRed);
  hl::MouseMove(form, 40, 20);
  EXPECT_EQ(At(40, 20), kBlue);
  hl::MouseDown(form, vcl::mbLeft, 40, 20);
  EXPECT_EQ(entry.MemuState(), msSelected);
  EXPECT_EQ(At(40, 20), kGreen);
  hl::MouseUp(form, vcl::mbLeft, 40, 20);
  // The release keeps the pressed look.
  EXPECT_EQ(At(40, 20), kGreen);  // the release keeps the pressed look
  // Moving off the entry leaves it in bsMemuDown with the green cell showing.
  hl::MouseMove(form, 200, 60);
  EXPECT_EQ(entry.State(), bsMemuDown);
  EXPECT_EQ(At(40, 20), kGreen);
  hl::MouseMove(form, 40, 20);
  EXPECT_EQ(At(40, 20), kGreen);
  // Only the owner's call releases it. The red up cell shows even with the pointer over the entry,
  // until a new move arrives.
  entry.SetMemuState(msNone);
  EXPECT_EQ(At(40, 20), kRed);  // up until the mouse moves over it again
  // Moves one pixel so that a new move event reaches the entry.
  hl::MouseMove(form, 41, 20);
  EXPECT_EQ(At(40, 20), kBlue);
}

TEST_F(ButtonFormTest, MenuEntryWithoutHotCellHoversWithTheUpPicture) {
  Entry(10, false);
  form.Show();
  hl::MouseMove(form, 40, 20);
  // With no hot cell, hovering shows the red up cell.
  EXPECT_EQ(At(40, 20), kRed);
}

TEST_F(ButtonFormTest, ReleasingEveryEntryOnEachPressKeepsOnlyThePressedOneSelected) {
  TLumoMemuButton& a = Entry(10);
  TLumoMemuButton& b = Entry(80);
  form.Show();
  // The hook clears both entries on every left or right press, before the press reaches the entry,
  // so only the clicked entry ends up msSelected.
  app.OnMessage = [&](vcl::TMsg& msg, bool&) {
    if (msg.message == vcl::WM_LBUTTONDOWN || msg.message == vcl::WM_RBUTTONDOWN) {
      a.SetMemuState(msNone);
      b.SetMemuState(msNone);
    }
  };
  hl::Click(form, 40, 20);
  EXPECT_EQ(a.MemuState(), msSelected);
  hl::Click(form, 110, 20);
  EXPECT_EQ(a.MemuState(), msNone);
  EXPECT_EQ(b.MemuState(), msSelected);
  EXPECT_EQ(At(40, 20), kRed);
  EXPECT_EQ(At(110, 20), kGreen);
  // Cleared so the hook, which captures this test's locals, is not called after the test ends.
  app.OnMessage = nullptr;
}

TEST_F(ButtonFormTest, MenuEntryIconRulesAndStopRule) {
  TLumoMemuButton& entry = Entry(10);
  form.Show();
  const std::string red = folder.Path() + "/red.png", green = folder.Path() + "/green.png";
  ASSERT_TRUE(WriteFlatPng(red, 8, 8, kWhite));
  ASSERT_TRUE(WriteFlatPng(green, 8, 8, kBlack));
  entry.SetIcoString(red);
  // Unlike the icon button, every existing file replaces the icon, so the black picture wins.
  entry.SetIcoString(green);  // every existing file replaces the icon
  ASSERT_TRUE(entry.ImgIcon);
  EXPECT_EQ(entry.ImgIcon->GetPixel(0, 0), kBlack);
  EXPECT_EQ(At(10 + 3, 10 + 6), kBlack);
  hl::ProcessMessages();
  const int before = hl::InvalidateCount(form);
  // A missing file keeps the current icon and triggers no repaint.
  entry.SetIcoString(folder.Path() + "/missing.png");
  hl::ProcessMessages();
  EXPECT_EQ(hl::InvalidateCount(form), before);
  EXPECT_EQ(entry.ImgIcon->GetPixel(0, 0), kBlack);
  // No corner rectangle: only the parent, no caption.
  entry.SetCaption("文件");
  entry.SetDivisionRect({0, 0, 0, 0});
  // Invalidated explicitly so that the zero rectangle is painted.
  entry.Invalidate();
  EXPECT_EQ(At(40, 20), kBack);
  // Button point (3, 6), where the icon was drawn, now shows the form too.
  EXPECT_EQ(At(13, 16), kBack);
  // Defaults.
  TLumoMemuButton& fresh = form.Make<TLumoMemuButton>();
  EXPECT_EQ(fresh.BoundsRect(), vcl::Bounds(100, 10, 75, 25));
  fresh.CreateDisabledImg();
  EXPECT_TRUE(fresh.IsCreateDisabledImg());
}

TEST_F(ButtonFormTest, TabStyleCellsComeFromEvenOrigins) {
  struct {
    int stripWidth;
    int x2;  // where cell 2 starts
    int cellWidth;
  } cases[] = {{66, 44, 22}, {65, 43, 21}};
  for (const auto& c : cases) {
    TLumoTabButton& b = form.Make<TLumoTabButton>();
    b.SetBounds(0, 0, c.cellWidth, 20);
    IGPBitmap strip = gp::TGPBitmap::Create(c.stripWidth, 20);
    for (int x = 0; x < c.stripWidth; ++x)
      for (int y = 0; y < 20; ++y) strip->SetPixel(x, y, x < c.x2 ? kRed : kGreen);
    b.ImgMain = strip;
    b.DivisionImg = true;
    b.DivisionCount = 3;
    b.SetDivisionUp(0);
    b.SetDivisionHot(1);
    b.SetDivisionDown(2);
    // Each of the three cut pictures must be the strip width divided by 3, rounded down: 66 gives
    // 22 and 65 gives 21.
    for (const IGPBitmap* p : {&b.ImgUp, &b.ImgHot, &b.ImgDown}) {
      ASSERT_TRUE(*p);
      EXPECT_EQ((*p)->GetWidth(), c.cellWidth) << c.stripWidth;
    }
    EXPECT_EQ(b.ImgDown->GetPixel(0, 0), kGreen) << c.stripWidth;
    EXPECT_EQ(b.ImgHot->GetPixel(c.cellWidth - 1, 0), kRed) << c.stripWidth;
  }
}

TEST_F(ButtonFormTest, TabStyleButtonTakesAPressOnlyOnceItsOwnerMadeItHot) {
  TLumoTabButton& b = form.Make<TLumoTabButton>();
  b.SetBounds(10, 10, 60, 20);
  b.ImgMain = ThreeCells(60, 20, kRed, kGreen, kBlue);
  b.DivisionImg = true;
  b.DivisionCount = 3;
  b.SetDivisionUp(0);
  b.SetDivisionHot(1);
  b.SetDivisionDown(2);
  form.Show();
  // A click on a button in the up state is ignored, and it stays bsTabUp.
  hl::Click(form, 40, 20);
  EXPECT_EQ(b.State(), bsTabUp);
  EXPECT_EQ(At(40, 20), kRed);
  // The owner makes the button hot, and only then does a press take it to bsTabDown.
  b.SetState(bsTabHot);
  EXPECT_EQ(At(40, 20), kGreen);
  hl::MouseDown(form, vcl::mbLeft, 40, 20);
  EXPECT_EQ(b.State(), bsTabDown);
  hl::MouseUp(form, vcl::mbLeft, 40, 20);
  // The release keeps it down and blue.
  EXPECT_EQ(b.State(), bsTabDown);
  EXPECT_EQ(At(40, 20), kBlue);
}

TEST_F(ButtonFormTest, TabStyleCellSetterWithoutDivisionImgOnlyWidens) {
  TLumoTabButton& b = form.Make<TLumoTabButton>();
  b.SetBounds(10, 10, 60, 20);
  b.ImgMain = ThreeCells(20, 20, kRed, kGreen, kBlue);
  b.ImgUp = Flat(20, 20, kYellow);
  // Without DivisionImg the setter does not cut ImgMain. It widens the existing ImgUp from 20 to
  // 60 columns, so column 59 still shows yellow.
  b.SetDivisionUp(1);
  ASSERT_TRUE(b.ImgUp);
  EXPECT_EQ(b.ImgUp->GetWidth(), 60);
  EXPECT_EQ(b.ImgUp->GetPixel(59, 0), kYellow);
  b.SetDivisionHot(1);
  // With no hot picture there is nothing to widen, so ImgHot stays empty.
  EXPECT_FALSE(b.ImgHot);
}

TEST_F(ButtonFormTest, TabStyleButtonWithoutPictureShowsBackgroundAndCaption) {
  TLumoTabButton& b = form.Make<TLumoTabButton>();
  b.SetBounds(10, 10, 100, 30);
  b.SetCaption("收藏夹");
  b.Font().SetColor(vcl::clBlack);
  b.Font().SetSize(12);
  form.Show();
  hl::ProcessMessages();
  vcl::TBitmap shot = hl::PaintWindow(form);
  int text = 0, other = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 110; ++x) {
      const ARGB c = shot.PixelARGB(x, y);
      // A pixel that differs from the background counts as text if its red channel is below the
      // form grey's 0xC8. Any other difference counts as other and must not occur.
      if (c != kBack) (((c >> 16) & 0xFF) < 0xC8 ? text : other)++;
    }
  EXPECT_GT(text, 10);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(b.LastCaptionRect().Left, 0);
}
