// The skinned button on a headless form: which cell each state shows (flat-colour strips make
// the cell visible in one pixel), the cut rules, placement, caption and the mouse state machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/LumoButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

using gp::ARGB;
using gp::TGPBitmap;
namespace hl = vcl::headless;

namespace {

constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00,
               kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kBack = 0xFFC8C8C8, kMagenta = 0xFFFF00FF;

// Flat cells, cellWidth x height each, side by side (or stacked).
IGPBitmap Strip(std::vector<ARGB> colours, int cellWidth, int height, bool stacked = false) {
  const int n = int(colours.size());
  IGPBitmap b = TGPBitmap::Create(stacked ? cellWidth : n * cellWidth, stacked ? n * height : height);
  for (int i = 0; i < n; ++i) {
    gp::TGPRect cell = stacked ? gp::TGPRect{0, i * height, cellWidth, height} : gp::TGPRect{i * cellWidth, 0, cellWidth, height};
    for (int y = cell.Y; y < cell.Bottom(); ++y)
      for (int x = cell.X; x < cell.Right(); ++x) b->SetPixel(x, y, colours[i]);
  }
  return b;
}

IGPBitmap Flat(int w, int h, ARGB c) { return Strip({c}, w, h); }

// Form 100 x 80 in a light grey; the button 30 x 30 at (10, 10).
class LumoButtonTest : public ::testing::Test {
 protected:
  LumoButtonTest() : btn(form.Make<TLumoButton>()) {
    form.SetBounds(0, 0, 100, 80);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    btn.SetBounds(10, 10, 30, 30);
    btn.OnClick = [this](vcl::TObject*) { ++clicks; };
    form.Show();
  }

  // The skin order a window uses: strip, DivisionImg, type, count, then up, hot, down, disabled.
  void ApplyFourCells() {
    btn.ImgMain = Strip({kRed, kGreen, kBlue, kYellow}, 30, 30);
    btn.SetDivisionImg(true);
    btn.DivisionType = 0;
    btn.DivisionCount = 4;
    btn.SetDivisionUp(0);
    btn.SetDivisionHot(1);
    btn.SetDivisionDown(2);
    btn.SetDivisionDisabled(3);
  }

  // The form's pixel at (x, y) as the user would see it now.
  ARGB At(int x, int y) {
    hl::ProcessMessages();
    return hl::PaintWindow(form).PixelARGB(x, y);
  }
  ARGB Centre() { return At(25, 25); }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  TLumoButton& btn;
  int clicks = 0;
};

}  // namespace

// ---- cells ----

TEST_F(LumoButtonTest, FourCellStripGivesFourPicturesFromTheirColumns) {
  // 120 x 30, four flat cells: up red (x 0), hot green (30), down blue (60), disabled yellow (90).
  ApplyFourCells();
  struct {
    const IGPBitmap& picture;
    ARGB colour;
  } cells[] = {{btn.ImgUp, kRed}, {btn.ImgHot, kGreen}, {btn.ImgDown, kBlue}, {btn.ImgDisabled, kYellow}};
  for (auto& c : cells) {
    ASSERT_TRUE(c.picture);
    EXPECT_EQ(c.picture->GetWidth(), 30);
    EXPECT_EQ(c.picture->GetHeight(), 30);
    EXPECT_EQ(c.picture->GetPixel(0, 0), c.colour);
    EXPECT_EQ(c.picture->GetPixel(29, 29), c.colour);
  }
}

TEST_F(LumoButtonTest, EachStateShowsItsCell) {
  ApplyFourCells();
  EXPECT_EQ(Centre(), kRed);  // up
  hl::MouseMove(form, 25, 25);
  EXPECT_EQ(btn.State(), bsExclusive);
  EXPECT_EQ(Centre(), kGreen);  // hot
  hl::MouseDown(form, vcl::mbLeft, 25, 25);
  EXPECT_EQ(btn.State(), bsDown);
  EXPECT_EQ(Centre(), kBlue);  // pressed
  hl::MouseUp(form, vcl::mbLeft, 25, 25);
  EXPECT_EQ(btn.State(), bsExclusive);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Centre(), kGreen);
  hl::MouseMove(form, 80, 70);
  EXPECT_EQ(btn.State(), bsUp);
  EXPECT_EQ(Centre(), kRed);
  btn.SetEnabled(false);
  EXPECT_EQ(Centre(), kYellow);  // disabled
  // Around the button the form's own colour stands.
  EXPECT_EQ(At(5, 5), kBack);
  EXPECT_EQ(At(45, 25), kBack);
}

TEST_F(LumoButtonTest, StackedCellsAreCutByRows) {
  btn.ImgMain = Strip({kRed, kGreen}, 30, 30, true);
  btn.SetDivisionImg(true);
  btn.DivisionType = 1;
  btn.DivisionCount = 2;
  btn.SetDivisionUp(1);
  ASSERT_TRUE(btn.ImgUp);
  EXPECT_EQ(btn.ImgUp->GetWidth(), 30);
  EXPECT_EQ(btn.ImgUp->GetHeight(), 30);
  EXPECT_EQ(btn.ImgUp->GetPixel(15, 15), kGreen);
}

TEST_F(LumoButtonTest, MissingHotAndDownFallBackToUp) {
  btn.ImgMain = Strip({kRed, kGreen, kBlue, kYellow}, 30, 30);
  btn.SetDivisionImg(true);
  btn.DivisionCount = 4;
  btn.SetDivisionUp(0);
  btn.SetDivisionHot(-1);
  btn.SetDivisionDown(-1);
  EXPECT_FALSE(btn.ImgHot);
  EXPECT_FALSE(btn.ImgDown);
  hl::MouseMove(form, 25, 25);
  EXPECT_EQ(Centre(), kRed);
  hl::MouseDown(form, vcl::mbLeft, 25, 25);
  EXPECT_EQ(btn.State(), bsDown);
  EXPECT_EQ(Centre(), kRed);
}

TEST_F(LumoButtonTest, CellsSetWhileDivisionImgIsFalseCutNothing) {
  btn.ImgMain = Strip({kRed, kGreen}, 30, 30);
  btn.DivisionCount = 2;
  btn.SetDivisionUp(0);
  btn.SetDivisionHot(1);
  EXPECT_FALSE(btn.ImgUp);
  EXPECT_FALSE(btn.ImgHot);
  btn.SetDivisionImg(true);  // does not cut either
  EXPECT_FALSE(btn.ImgUp);
  EXPECT_EQ(Centre(), kBack);  // no picture: the form shows through
  btn.SetDivisionUp(0);
  EXPECT_EQ(Centre(), kRed);
}

TEST_F(LumoButtonTest, CellNumberAtOrPastTheCountCutsATransparentPicture) {
  btn.ImgMain = Strip({kRed, kGreen}, 30, 30);
  btn.SetDivisionImg(true);
  btn.DivisionCount = 2;
  for (int n : {2, 5}) {
    btn.SetDivisionUp(n);
    ASSERT_TRUE(btn.ImgUp);
    EXPECT_EQ(btn.ImgUp->GetWidth(), 30);
    EXPECT_EQ(btn.ImgUp->GetPixel(15, 15), 0u) << n;
    EXPECT_EQ(Centre(), kBack) << n;
  }
}

TEST_F(LumoButtonTest, SelectedCutsOnlyOnAChangeWhileUpCutsAgain) {
  btn.ImgMain = Strip({kRed, kGreen}, 30, 30);
  btn.SetDivisionImg(true);
  btn.DivisionCount = 2;
  btn.SetDivisionSelected(1);
  btn.SetDivisionUp(0);
  btn.ImgMain = Strip({kBlue, kYellow}, 30, 30);  // a new skin
  btn.SetDivisionSelected(1);
  btn.SetDivisionUp(0);
  EXPECT_EQ(btn.ImgSelected->GetPixel(0, 0), kGreen);  // the old selected picture
  EXPECT_EQ(btn.ImgUp->GetPixel(0, 0), kBlue);
}

TEST_F(LumoButtonTest, DivisionCountBelowOneCutsTheWholeStrip) {
  btn.ImgMain = Strip({kRed, kGreen}, 30, 30);
  btn.SetDivisionImg(true);
  btn.DivisionCount = 0;
  btn.SetDivisionUp(0);
  ASSERT_TRUE(btn.ImgUp);
  EXPECT_EQ(btn.ImgUp->GetWidth(), 60);
}

// ---- derived pictures ----

TEST_F(LumoButtonTest, CloneSharesPicturesAndKeepsThemAfterTheSourceCutsAgain) {
  ApplyFourCells();
  btn.SetAlignment(taCenter);
  btn.SetLayout(tlBottom);
  btn.SetCenter(false);
  btn.Font().SetName("仿宋");
  TLumoButton& copy = form.Make<TLumoButton>();
  copy.Clone(btn, true);
  EXPECT_EQ(copy.ImgUp, btn.ImgUp);  // the same bitmap, not a copy
  EXPECT_EQ(copy.ImgDisabled, btn.ImgDisabled);
  EXPECT_EQ(copy.Alignment(), taCenter);
  EXPECT_EQ(copy.Layout(), tlBottom);
  EXPECT_FALSE(copy.Center());
  EXPECT_EQ(copy.Font().Name(), "仿宋");
  IGPBitmap old = copy.ImgUp;
  btn.SetDivisionUp(2);
  EXPECT_NE(btn.ImgUp, old);
  EXPECT_EQ(copy.ImgUp, old);
  EXPECT_EQ(copy.ImgUp->GetPixel(0, 0), kRed);
}

TEST_F(LumoButtonTest, CreateDisabledImgGreysUp) {
  btn.CreateDisabledImg();  // no ImgUp: nothing
  EXPECT_FALSE(btn.ImgDisabled);
  EXPECT_FALSE(btn.IsCreateDisabledImg());
  btn.ImgUp = Flat(30, 30, kRed);
  btn.CreateDisabledImg();
  EXPECT_TRUE(btn.IsCreateDisabledImg());
  ASSERT_TRUE(btn.ImgDisabled);
  EXPECT_EQ(btn.ImgDisabled->GetPixel(3, 3), gp::MakeARGB(255, 28, 28, 28));
  EXPECT_EQ(btn.ImgUp->GetPixel(3, 3), kRed);
  btn.SetEnabled(false);
  EXPECT_EQ(Centre(), gp::MakeARGB(255, 28, 28, 28));
}

TEST_F(LumoButtonTest, ThreeSliceWidensEveryCellToTheControl) {
  // A 10-pixel cell: columns 0-1 red, 2-7 green, 8-9 blue; caps 2 and 2 on a 30-pixel button:
  // red at 0-1, green repeated over 2-27, blue at 28-29.
  IGPBitmap cell = TGPBitmap::Create(10, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 10; ++x) cell->SetPixel(x, y, x < 2 ? kRed : x < 8 ? kGreen : kBlue);
  btn.ImgMain = cell;
  btn.SetDivisionImg(true);
  btn.SetReSizeLeft(2);
  btn.SetReSizeRight(2);
  btn.SetDivisionUp(0);
  ASSERT_TRUE(btn.ImgUp);
  EXPECT_EQ(btn.ImgUp->GetWidth(), 30);
  EXPECT_EQ(btn.ImgUp->GetPixel(1, 5), kRed);
  EXPECT_EQ(btn.ImgUp->GetPixel(2, 5), kGreen);
  EXPECT_EQ(btn.ImgUp->GetPixel(27, 5), kGreen);
  EXPECT_EQ(btn.ImgUp->GetPixel(28, 5), kBlue);
  // Setting a cap re-slices pictures that code assigned as well.
  btn.ImgHot = cell;
  btn.SetReSizeRight(2);
  EXPECT_EQ(btn.ImgHot->GetWidth(), 30);
}

TEST_F(LumoButtonTest, ReflectionIsDrawnUnderThePicture) {
  // Button 30 x 60 with BtnPoint.Y 30: the picture box is the top 30 x 30; the reflection of a
  // red-over-blue picture stands below it, blue first, fading.
  btn.SetBounds(10, 10, 30, 60);
  btn.SetBtnPoint({0, 30});
  IGPBitmap up = TGPBitmap::Create(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) up->SetPixel(x, y, y < 15 ? kRed : kBlue);
  btn.ImgUp = up;
  btn.SetMirrorHeight(30);
  btn.SetMirrorAlphaHeight(30);
  btn.SetMirrorIcon(true);
  ASSERT_TRUE(btn.ImgMirror);
  EXPECT_EQ(btn.ImgMirror->GetHeight(), 30);
  EXPECT_EQ(At(25, 15), kRed);
  EXPECT_EQ(At(25, 35), kBlue);
  ARGB reflection = At(25, 40);  // the first mirror row: blue, alpha 254 over grey
  EXPECT_GT(gp::BlueOf(reflection), 0xF0);
  EXPECT_LT(gp::RedOf(reflection), 0x08);
  ARGB faded = At(25, 68);  // near the end of the fade: mostly the form's grey
  EXPECT_NEAR(gp::RedOf(faded), 0xC8, 0x20);
}

// ---- placement ----

TEST_F(LumoButtonTest, ButtonDownOffMovesThePressedPictureOnePixel) {
  // A 10 x 10 picture unscaled at the top-left (no stretch, no centring).
  btn.ImgUp = Flat(10, 10, kRed);
  btn.ImgDown = Flat(10, 10, kBlue);
  btn.SetStretch(false);
  btn.SetCenter(false);
  btn.SetButtonDownOff(true);
  EXPECT_EQ(At(10, 10), kRed);
  hl::MouseMove(form, 25, 25);
  hl::MouseDown(form, vcl::mbLeft, 25, 25);
  EXPECT_EQ(At(10, 10), kBack);
  EXPECT_EQ(At(11, 11), kBlue);
  EXPECT_EQ(At(20, 20), kBlue);
}

TEST_F(LumoButtonTest, CentredUnstretchedPictureAndIconBox) {
  // Neither stretched: a 10 x 10 picture centred across the 30-pixel width, at the top.
  btn.ImgUp = Flat(10, 10, kRed);
  btn.SetStretch(false);
  EXPECT_EQ(At(20, 10), kRed);
  EXPECT_EQ(At(19, 10), kBack);
  EXPECT_EQ(At(29, 19), kRed);
  EXPECT_EQ(At(30, 10), kBack);
  // Stretched into a 16-pixel icon box centred across the width: (7, 0) to (23, 16).
  btn.SetStretch(true);
  btn.SetAutoSize(false);
  btn.SetIconSize(16);
  EXPECT_EQ(At(17, 10), kRed);
  EXPECT_EQ(At(32, 25), kRed);
  EXPECT_EQ(At(16, 10), kBack);
  EXPECT_EQ(At(33, 10), kBack);
  EXPECT_EQ(At(20, 26), kBack);
}

TEST_F(LumoButtonTest, TranslucentPictureAndTransparentCellsShowTheParent) {
  // The left half of the picture is transparent: the form shows there; AlphaDrawImg 50 mixes
  // the red half with the grey.
  IGPBitmap up = TGPBitmap::Create(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 15; x < 30; ++x) up->SetPixel(x, y, kRed);
  btn.ImgUp = up;
  EXPECT_EQ(At(15, 20), kBack);
  EXPECT_EQ(At(35, 20), kRed);
  btn.SetAlphaDrawImg(50);
  ARGB mixed = At(35, 20);
  EXPECT_NEAR(gp::RedOf(mixed), (0xFF + 0xC8) / 2, 2);
  EXPECT_NEAR(gp::GreenOf(mixed), 0xC8 / 2, 2);
}

TEST_F(LumoButtonTest, PaintsOverWhatASiblingBelowPainted) {
  // A windowless sibling under the button paints magenta; the transparent picture shows it.
  struct TFill : vcl::TGraphicControl {
    void Paint() override {
      Canvas()->Brush().Color = vcl::RGB(0xFF, 0, 0xFF);
      Canvas()->FillRect(ClientRect());
    }
  };
  auto& under = form.Make<TFill>();
  under.SetBounds(0, 0, 100, 80);
  under.SendToBack();
  btn.ImgUp = TGPBitmap::Create(30, 30);
  EXPECT_EQ(Centre(), kMagenta);
}

TEST_F(LumoButtonTest, FrameAndDrawEvents) {
  ApplyFourCells();
  btn.SetDrawFrame(true);
  btn.SetDrawFrameColor(vcl::clBlack);
  std::vector<TButtonState> before, after;
  btn.OnDrawBefore = [&](vcl::TObject*, vcl::TCanvas& c, TButtonState s) {
    before.push_back(s);
    c.Brush().Color = vcl::clWhite;
    c.FillRect(vcl::Rect(0, 0, 30, 30));  // covered by the picture
  };
  btn.OnDrawAfter = [&](vcl::TObject*, vcl::TCanvas& c, TButtonState s) {
    after.push_back(s);
    c.Brush().Color = vcl::clWhite;
    c.FillRect(vcl::Rect(5, 5, 6, 6));  // over everything
  };
  EXPECT_EQ(At(10, 10), kBlack);
  EXPECT_EQ(At(39, 39), kBlack);
  EXPECT_EQ(At(11, 11), kRed);
  EXPECT_EQ(At(15, 15), kWhite);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back(), bsUp);
  hl::MouseMove(form, 25, 25);
  At(0, 0);
  EXPECT_EQ(after.back(), bsExclusive);
}

// ---- caption ----

TEST(LumoButtonCaptionTest, CaptionRectangleByStyle) {
  // 40 x 50 button, 20 x 12 caption.
  EXPECT_EQ(TLumoButton::CalcCaptionRect(tcssBottomCenter, 40, 50, 20, 12, {0, 0}), vcl::Rect(7, 38, 34, 54));
  EXPECT_EQ(TLumoButton::CalcCaptionRect(tcssTopCenter, 40, 50, 20, 12, {0, 0}), vcl::Rect(10, 0, 32, 12));
  EXPECT_EQ(TLumoButton::CalcCaptionRect(tcssCenter, 40, 50, 20, 12, {0, 0}), vcl::Rect(10, 19, 32, 31));
  // BtnPoint moves the centre by half of X (and of Y in the centre style).
  EXPECT_EQ(TLumoButton::CalcCaptionRect(tcssCenter, 40, 50, 20, 12, {10, 6}), vcl::Rect(15, 22, 37, 34));
  EXPECT_EQ(TLumoButton::CalcCaptionRect(tcssBottomCenter, 40, 50, 20, 12, {10, 6}), vcl::Rect(12, 38, 39, 54));
}

TEST_F(LumoButtonTest, CaptionIsDrawnWholeInItsRectangleAndDoesNotMoveWhenPressed) {
  btn.SetBounds(10, 10, 80, 30);
  btn.Font().SetName("宋体");
  btn.Font().SetHeight(-12);
  btn.Font().SetColor(vcl::clBlack);
  btn.SetCaption("确 定");
  btn.SetCaptionShowStyle(tcssCenter);
  btn.SetAlignment(taCenter);
  At(0, 0);
  const vcl::TSize text = btn.OffscreenBitmap().Canvas().TextExtent("确 定");
  const vcl::TRect r = btn.LastCaptionRect();
  EXPECT_EQ(r, TLumoButton::CalcCaptionRect(tcssCenter, 80, 30, text.cx, text.cy, {0, 0}));
  // Black ink inside the rectangle only, on the form's grey.
  vcl::TBitmap pic = hl::PaintWindow(form);
  int inkLeft = 1000, inkRight = -1;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      if (pic.PixelARGB(x, y) == kBlack) {
        EXPECT_TRUE(r.Offset(10, 10).Contains({x, y})) << x << "," << y;
        inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      }
  ASSERT_GE(inkRight, 0);
  // Both characters are drawn: the ink spans most of the measured width.
  EXPECT_GT(inkRight - inkLeft, text.cx * 2 / 3);
  hl::MouseMove(form, 50, 25);
  hl::MouseDown(form, vcl::mbLeft, 50, 25);
  At(0, 0);
  EXPECT_EQ(btn.LastCaptionRect(), r);
}

TEST_F(LumoButtonTest, FirstPaintMeasuresTheCaptionInTheFontItIsDrawnWith) {
  // Run alone (as ctest runs it) this is the process's first text: the canvas must already see
  // the aliases that make "宋体" Zen Hei, or the rectangle is cut for another face.
  btn.SetBounds(0, 0, 90, 30);
  btn.Font().SetName("宋体");
  btn.Font().SetHeight(-12);
  btn.SetCaption("Caption 确定");
  At(0, 0);
  const gp::TGPSizeF drawn = gp::MeasureText("Caption 确定", gp::TGPFont("宋体", 9));
  EXPECT_EQ(btn.LastCaptionRect().Width(), int(drawn.Width) + 2);
}

TEST_F(LumoButtonTest, DisabledButtonWithoutDisabledPictureShowsItsPictureAndAGreyCaption) {
  btn.SetBounds(10, 10, 80, 30);
  btn.ImgUp = Flat(80, 30, kWhite);
  btn.SetStretch(true);
  btn.SetCenter(false);
  btn.Font().SetName("宋体");
  btn.Font().SetHeight(-12);
  btn.SetCaption("取 消");
  btn.SetEnabled(false);
  hl::ProcessMessages();
  vcl::TBitmap pic = hl::PaintWindow(form);
  bool grey = false, black = false;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 90; ++x) {
      grey = grey || pic.PixelARGB(x, y) == 0xFF808080;
      black = black || pic.PixelARGB(x, y) == kBlack;
    }
  EXPECT_TRUE(grey);
  EXPECT_FALSE(black);
  EXPECT_EQ(pic.PixelARGB(12, 12), kWhite);
}

TEST_F(LumoButtonTest, CaptionHiddenWhenCaptionShowIsFalse) {
  btn.SetCaption("确 定");
  btn.SetCaptionShow(false);
  At(0, 0);
  EXPECT_TRUE(btn.LastCaptionRect().IsEmpty());
}

// ---- mouse ----

TEST_F(LumoButtonTest, PressLeaveReleaseOutsideGivesNoClickAndLeavesTheButtonUp) {
  ApplyFourCells();
  hl::MouseMove(form, 25, 25);
  hl::MouseDown(form, vcl::mbLeft, 25, 25);
  hl::MouseMove(form, 70, 60);
  hl::MouseUp(form, vcl::mbLeft, 70, 60);
  EXPECT_EQ(btn.State(), bsUp);
  EXPECT_FALSE(btn.MouseOverButton());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Centre(), kRed);
}

TEST_F(LumoButtonTest, SelectedButtonKeepsItsLookOnEnterAndTurnsHotOnMove) {
  ApplyFourCells();
  btn.ImgSelected = Flat(30, 30, kWhite);
  btn.SetSelected(true);
  EXPECT_EQ(Centre(), kWhite);
  int enters = 0;
  btn.OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  // The form sends enter and then the move; check the state between the two.
  hl::MouseMove(form, 25, 25);
  EXPECT_EQ(enters, 0);  // no enter handling for a selected button
  EXPECT_TRUE(btn.MouseOverButton());
  EXPECT_EQ(btn.State(), bsExclusive);  // the move made it hot
  EXPECT_EQ(Centre(), kGreen);          // ImgHot, no ImgSelectedHot
  btn.ImgSelectedHot = Flat(30, 30, kMagenta);
  EXPECT_EQ(Centre(), kMagenta);
}

TEST_F(LumoButtonTest, SelectedButtonEnteredWithoutAMoveStaysSelected) {
  // Enter alone (as when the button appears under a resting pointer): no state change.
  struct TProbe : TLumoButton {
    using TLumoButton::MouseEnter;
  };
  TProbe& probe = form.Make<TProbe>();
  probe.SetBounds(50, 10, 30, 30);
  probe.ImgUp = Flat(30, 30, kRed);
  probe.ImgSelected = Flat(30, 30, kWhite);
  probe.SetSelected(true);
  probe.MouseEnter();
  EXPECT_TRUE(probe.MouseOverButton());
  EXPECT_EQ(probe.State(), bsUp);
  EXPECT_EQ(At(65, 25), kWhite);
}

TEST_F(LumoButtonTest, DisabledButtonIgnoresPressesButFollowsEnterAndLeave) {
  ApplyFourCells();
  btn.SetEnabled(false);
  int enters = 0, leaves = 0;
  btn.OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  btn.OnMouseLeave = [&](vcl::TObject*) { ++leaves; };
  hl::MouseMove(form, 25, 25);
  EXPECT_EQ(enters, 1);  // entered although disabled
  EXPECT_TRUE(btn.MouseOverButton());
  EXPECT_EQ(btn.State(), bsExclusive);
  EXPECT_EQ(Centre(), kYellow);  // still the disabled picture
  hl::Click(form, 25, 25);
  EXPECT_EQ(clicks, 0);
  EXPECT_NE(btn.State(), bsDown);
  EXPECT_EQ(Centre(), kYellow);
  hl::MouseMove(form, 80, 70);
  EXPECT_EQ(leaves, 1);
  EXPECT_FALSE(btn.MouseOverButton());
  EXPECT_EQ(btn.State(), bsUp);
}

TEST_F(LumoButtonTest, ClickFiresOnceOnReleaseInside) {
  ApplyFourCells();
  hl::Click(form, 20, 20);
  EXPECT_EQ(clicks, 1);
  hl::MouseDown(form, vcl::mbRight, 20, 20);
  hl::MouseUp(form, vcl::mbRight, 20, 20);
  EXPECT_EQ(clicks, 1);  // the right button does not press it
}

TEST_F(LumoButtonTest, DefaultsAndGraphics) {
  TLumoButton& fresh = form.Make<TLumoButton>();
  EXPECT_EQ(fresh.Width(), 75);
  EXPECT_EQ(fresh.Height(), 25);
  EXPECT_EQ(fresh.DivisionCount, 1);
  EXPECT_EQ(fresh.DivisionUp(), -1);
  EXPECT_EQ(fresh.DivisionHighlight(), -1);
  EXPECT_TRUE(fresh.CaptionShow());
  EXPECT_EQ(fresh.CaptionShowStyle(), tcssCenter);
  EXPECT_TRUE(fresh.AutoSize());
  EXPECT_EQ(fresh.IconSize(), 32);
  EXPECT_TRUE(fresh.Stretch());
  EXPECT_TRUE(fresh.Center());
  EXPECT_EQ(fresh.AlphaDrawImg(), 100);
  EXPECT_EQ(fresh.MirrorStartAlpha(), 255);
  EXPECT_EQ(fresh.TextAlpha(), 255);
  EXPECT_TRUE(fresh.TabStyle());
  EXPECT_FALSE(fresh.IsFocused());
  EXPECT_FALSE(fresh.ControlStyle().Contains(vcl::csOpaque));
  EXPECT_TRUE(fresh.ControlStyle().Contains(vcl::csAcceptsControls));
  EXPECT_TRUE(fresh.ToGPGraphics() != nullptr);
}
