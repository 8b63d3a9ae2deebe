// The skin panel and the frame panel on a headless form: the 9-grid and 3-slice geometry with
// flat-colour regions, the stop rule, loading and repaint rules, and the overlays.
#include <gtest/gtest.h>

#include <string>

#include "ControlPictures.h"
#include "controls/LumoFramePanel.h"
#include "controls/LumoSkinPanel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

// A 240 x 120 form in light grey; the panels at (10, 10).
class LumoPanelTest : public ::testing::Test {
 protected:
  LumoPanelTest() : skin(form.Make<TLumoSkinPanel>()), frame(form.Make<TLumoFramePanel>()) {
    form.SetBounds(0, 0, 240, 120);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    skin.SetBounds(10, 10, 100, 60);
    frame.SetVisible(false);
    form.Show();
    hl::ProcessMessages();
  }
  // A pixel of the form as the user sees it, in the coordinates of the control c.
  ARGB At(vcl::TControl& c, int x, int y) {
    hl::ProcessMessages();
    return hl::PaintWindow(form).PixelARGB(c.Left() + x, c.Top() + y);
  }
  // True when every pixel of c shows the form's colour.
  bool OnlyParent(vcl::TControl& c) {
    hl::ProcessMessages();
    vcl::TBitmap shot = hl::PaintWindow(form);
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width(); ++x)
        if (shot.PixelARGB(c.Left() + x, c.Top() + y) != kBack) return false;
    return true;
  }
  int Repaints() {
    hl::ProcessMessages();
    return hl::InvalidateCount(form);
  }
  std::string File(const std::string& name) { return folder.Path() + "/" + name; }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm form;
  TLumoSkinPanel& skin;
  TLumoFramePanel& frame;
};

struct TProbe {
  int x, y;
  ARGB colour;
};

}  // namespace

TEST_F(LumoPanelTest, NineGridKeepsCornersAndStretchesEdgesAndCentre) {
  skin.ImgMain = NinePatch(30, 30, {5, 5, 25, 25});
  skin.SetTileRect({5, 5, 25, 25});
  skin.Invalidate();
  // 100 x 60: 5 x 5 corners, top and bottom edges 20 -> 90, sides 20 -> 50, centre 90 x 50.
  const TProbe probes[] = {
      {0, 0, kRed},      {4, 4, kRed},        {5, 0, kGreen},    {94, 4, kGreen},  {95, 0, kBlue},
      {99, 4, kBlue},    {0, 5, kYellow},     {4, 54, kYellow},  {5, 5, kWhite},   {94, 54, kWhite},
      {50, 30, kWhite},  {95, 5, kMagenta},   {99, 54, kMagenta}, {0, 55, kCyan},  {4, 59, kCyan},
      {5, 55, kOrange},  {94, 59, kOrange},   {95, 55, kGrey},   {99, 59, kGrey},
  };
  for (const TProbe& p : probes) EXPECT_EQ(At(skin, p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(At(skin, -1, -1), kBack);
  EXPECT_EQ(At(skin, 100, 60), kBack);
  EXPECT_TRUE(skin.LastPaintShown());
}

TEST_F(LumoPanelTest, StopRuleLeavesOnlyTheParent) {
  struct {
    const char* what;
    vcl::TRect tile;
    int height;
    bool withPicture;
  } cases[] = {
      {"no corner rectangle", {0, 0, 0, 0}, 60, true},
      {"lower than the bottom row", {5, 5, 25, 25}, 4, true},
      {"no picture", {5, 5, 25, 25}, 60, false},
  };
  for (const auto& c : cases) {
    skin.ImgMain = c.withPicture ? NinePatch(30, 30, {5, 5, 25, 25}) : nullptr;
    skin.SetTileRect(c.tile);
    skin.SetHeight(c.height);
    EXPECT_TRUE(OnlyParent(skin)) << c.what;
    EXPECT_FALSE(skin.LastPaintShown()) << c.what;
  }
}

TEST_F(LumoPanelTest, TileRectAloneDoesNotRepaint) {
  skin.ImgMain = NinePatch(30, 30, {5, 5, 25, 25});
  skin.SetTileRect({5, 5, 25, 25});
  skin.Invalidate();
  const int before = Repaints();
  skin.SetTileRect({0, 0, 0, 0});
  skin.SetTileStyle(ttsBetween);
  EXPECT_EQ(Repaints(), before);
  // The new values take effect at the next paint.
  skin.SetTileStyle(ttsCenter);
  skin.SetTileRect({5, 5, 25, 25});
  skin.Invalidate();
  EXPECT_EQ(At(skin, 0, 0), kRed);
}

TEST_F(LumoPanelTest, DivisionImgReloadsOnTheSkinPanelOnlyWhileTheFramePanelKeepsItsPicture) {
  const std::string file = File("back.png");
  ASSERT_TRUE(WriteFlatPng(file, 30, 30, kRed));
  skin.SetMainImg(file);
  frame.SetMainImg(file);
  skin.SetDivisionImg(true);
  frame.SetDivisionImg(true);
  ASSERT_TRUE(skin.ImgMain && frame.ImgMain);
  EXPECT_EQ(skin.ImgMain->GetPixel(0, 0), kRed);
  EXPECT_EQ(frame.ImgMain->GetPixel(0, 0), kRed);
  ASSERT_TRUE(WriteFlatPng(file, 30, 30, kGreen));
  skin.SetDivisionImg(true);
  frame.SetDivisionImg(true);
  EXPECT_EQ(skin.ImgMain->GetPixel(0, 0), kGreen);
  EXPECT_EQ(frame.ImgMain->GetPixel(0, 0), kRed);
}

TEST_F(LumoPanelTest, MissingFileLoadsNothingAndDoesNotRepaint) {
  IGPBitmap kept = Flat(30, 30, kBlue);
  skin.ImgMain = kept;
  skin.SetMainImg(File("missing.png"));
  frame.SetMainImg(File("missing.png"));
  const int before = Repaints();
  skin.SetDivisionImg(true);
  frame.SetDivisionImg(true);
  EXPECT_EQ(Repaints(), before);
  EXPECT_EQ(skin.ImgMain, kept);
  EXPECT_FALSE(frame.ImgMain);
}

TEST_F(LumoPanelTest, MainImgRepaintsTheSkinPanelOnly) {
  int before = Repaints();
  frame.SetMainImg(File("a.png"));
  EXPECT_EQ(Repaints(), before);
  skin.SetMainImg(File("a.png"));
  EXPECT_EQ(Repaints(), before + 1);
}

TEST_F(LumoPanelTest, FramePanelKeepsCapsAndStretchesTheMiddle) {
  skin.SetVisible(false);
  frame.SetVisible(true);
  frame.SetBounds(10, 10, 200, 27);
  // 30 x 27: left cap red (0-9), middle green (10-19), right cap blue (20-29).
  frame.ImgMain = NinePatch(30, 27, {10, 0, 20, 27});
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 30; ++x) frame.ImgMain->SetPixel(x, y, x < 10 ? kRed : x < 20 ? kGreen : kBlue);
  frame.SetTileRect({10, 0, 20, 0});
  frame.Invalidate();
  const TProbe probes[] = {{0, 0, kRed},     {9, 26, kRed},     {10, 0, kGreen},
                           {189, 26, kGreen}, {190, 0, kBlue},  {199, 26, kBlue}};
  for (const TProbe& p : probes) EXPECT_EQ(At(frame, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(LumoPanelTest, OverlaysStandAtTheirPlacesAndAloneWithTtsBetween) {
  skin.SetBounds(10, 10, 200, 100);
  skin.ImgMain = Flat(30, 30, kWhite);
  skin.SetTileRect({5, 5, 25, 25});
  // Plain functions, not pointers to members: GCC 12 with ASan and UBSan's vptr check builds a
  // call "(skin.*pmf)(...)" through a fixture's reference member with a wrong object address.
  using TSetter = void (*)(TLumoSkinPanel&, const std::string&);
  struct {
    const char* name;
    ARGB colour;
    TSetter set;
    int x, y;  // top-left corner on the 200 x 100 panel of a 10 x 10 overlay
  } overlays[] = {
      {"top.png", kRed, [](TLumoSkinPanel& p, const std::string& f) { p.SetTopShading(f); }, 5, 30},
      {"right.png", kGreen, [](TLumoSkinPanel& p, const std::string& f) { p.SetRightShading(f); }, 200 - 10 - 20, 60},
      {"bottom.png", kBlue, [](TLumoSkinPanel& p, const std::string& f) { p.SetBottomShading(f); }, 190, 90},
      {"show.png", kMagenta, [](TLumoSkinPanel& p, const std::string& f) { p.SetTopShowPic(f); }, 60, 15},
  };
  for (const auto& o : overlays) {
    ASSERT_TRUE(WriteFlatPng(File(o.name), 10, 10, o.colour));
    o.set(skin, File(o.name));
  }
  skin.Invalidate();
  for (const auto& o : overlays) {
    EXPECT_EQ(At(skin, o.x, o.y), o.colour) << o.name;
    EXPECT_EQ(At(skin, o.x + 9, o.y + 9), o.colour) << o.name;
    EXPECT_EQ(At(skin, o.x - 1, o.y - 1), kWhite) << o.name;
  }
  skin.SetTileStyle(ttsBetween);
  skin.Invalidate();
  EXPECT_EQ(At(skin, 0, 0), kBack);
  EXPECT_EQ(At(skin, 100, 45), kBack);
  for (const auto& o : overlays) EXPECT_EQ(At(skin, o.x, o.y), o.colour) << o.name;
  // An overlay file replaced on disk shows at the next paint.
  ASSERT_TRUE(WriteFlatPng(File("top.png"), 10, 10, kYellow));
  skin.Invalidate();
  EXPECT_EQ(At(skin, 5, 30), kYellow);
}

TEST_F(LumoPanelTest, DefaultsAndClone) {
  EXPECT_EQ(skin.Font().Name(), "仿宋");
  EXPECT_TRUE(skin.Font().Style().Contains(vcl::fsBold));
  EXPECT_EQ(skin.Font().Color(), vcl::clWhite);
  EXPECT_EQ(skin.Font().Size(), 9);
  TLumoSkinPanel& other = form.Make<TLumoSkinPanel>();
  EXPECT_EQ(other.Width(), 75);
  EXPECT_EQ(other.Height(), 25);
  skin.SetAlignment(taCenter);
  skin.Font().SetSize(14);
  frame.Clone(skin, true);
  EXPECT_EQ(frame.Alignment(), taCenter);
  EXPECT_EQ(frame.Font().Size(), 14);
}

TEST_F(LumoPanelTest, PiecesComeFromTheTiledCopyOfTheControlsExtent) {
  skin.ImgMain = NinePatch(30, 30, {5, 5, 25, 25});
  // Narrower than the picture: the copy is only 15 or 20 columns wide, so the top edge shows
  // its first 10 source columns squeezed into 5, and the top-right corner nothing.
  skin.SetBounds(10, 10, 20, 60);
  skin.SetTileRect({5, 5, 25, 25});
  skin.Invalidate();
  EXPECT_EQ(At(skin, 2, 2), kRed);
  EXPECT_EQ(At(skin, 7, 2), kGreen);
  EXPECT_EQ(At(skin, 12, 2), kBack);
  EXPECT_EQ(At(skin, 17, 2), kBack);
  // A corner rectangle reaching past the picture takes the picture repeated side by side.
  skin.SetBounds(10, 10, 100, 60);
  skin.SetTileRect({5, 5, 40, 25});
  skin.Invalidate();
  EXPECT_EQ(At(skin, 50, 2), kGreen);  // source column 20
  EXPECT_EQ(At(skin, 85, 2), kRed);    // source column 31: the copy's second round
}
