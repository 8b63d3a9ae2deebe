// The skinned popup menus: measuring, hooking, the skin's colour and corner, the selection
// 9-grid, check marks, colour routines, the frame of an open menu and the manager.
#include <gtest/gtest.h>

#include "controls/LumoXPMenu.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/MenuPopup.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace {

using namespace vcl;
namespace hl = vcl::headless;
using testsupport::TTempProgramFolder;

constexpr TColor kMenuColour = 0x00C0FFEE & 0xFFFFFF;

class LumoXPMenuTest : public ::testing::Test {
 protected:
  LumoXPMenuTest() {
    folder.MakeCurrent();
    testsupport::WriteSkinXml(folder.SkinFolder(), {{"normal/menu", "color", std::to_string(kMenuColour)},
                                                    {"normal/menuitem", "corner", "5,2,45,20"}});
    form.SetBounds(100, 100, 400, 300);
    form.Show();
  }
  ~LumoXPMenuTest() override { g_XPMenuManager.reset(); }
  TTempProgramFolder folder;
  TApplication app{TBackendKind::Headless};
  TForm form;
  TPopupMenu menu{&form};
};

TEST_F(LumoXPMenuTest, ReadsTheSkinsColourAndCornerAndFallsBack) {
  TLumoXPMenu xp(form);
  EXPECT_EQ(xp.Color, kMenuColour);
  EXPECT_EQ(xp.DivisionRect, (TRect{5, 2, 45, 20}));
  EXPECT_EQ(xp.SeparatorColor, TColor(0x0059AC));
  EXPECT_TRUE(g_XPMenuManager);
  testsupport::WriteSkinXml(folder.SkinFolder(), {{"normal/menuitem", "corner", "1,2,3"}});
  xp.SetActive(true);
  EXPECT_EQ(xp.Color, clWhite);
  EXPECT_EQ(xp.DivisionRect, (TRect{5, 2, 45, 20}));
  testsupport::WriteSkinXml(folder.SkinFolder(), {{"normal/menuitem", "corner", "7,,9,30"}});
  xp.SetActive(true);
  EXPECT_EQ(xp.DivisionRect, (TRect{7, 2, 9, 30}));
}

TEST_F(LumoXPMenuTest, WithoutSkinXmlNoManagerYetTheDefaultsAreSet) {
  TTempProgramFolder empty;
  empty.MakeCurrent();
  TLumoXPMenu xp(form);
  EXPECT_FALSE(g_XPMenuManager);
  EXPECT_EQ(xp.DisabledColor, clInactiveCaption);  // the mend: defaults with or without the file
  EXPECT_TRUE(xp.ImgBmp);
  menu.Items().Add("a");
  xp.SetActive(true);
  EXPECT_FALSE(menu.OwnerDraw);  // no file: the menus stay plain
  EXPECT_FALSE(menu.Items()[0].OnDrawItem);
}

TEST_F(LumoXPMenuTest, Measures) {
  TLumoXPMenu xp(form);
  xp.Font().SetHeight(-12);
  xp.SetActive(true);
  TMenuItem& line = menu.Items().Add("-");
  TMenuItem& plain = menu.Items().Add("Open");
  TMenuItem& sc = menu.Items().Add("Open");
  sc.ShortCut = ShortCut('O', scCtrl);
  TMenuItem& sub = menu.Items().Add("Open");
  sub.Add("x");
  TCanvas c;
  c.Font() = xp.Font();
  int w = 0, h = 0;
  xp.ItemMeasureHandler(&line, c, w, h);
  EXPECT_EQ(h, 4);
  w = h = 0;
  xp.ItemMeasureHandler(&plain, c, w, h);
  EXPECT_EQ(h, 30);  // 12 + 9 = 21, raised to 30
  // Never less than the measuring rule (text + 5, the icon column of the painter, + 5), and
  // wide enough for the caption where the painter puts it, with the right margin.
  int text = c.TextWidth("Open");
  EXPECT_GE(w, text + 5 + 8 + 5);  // no image list: the painter's column is 8
  EXPECT_LE(xp.TextLayout(plain, {0, 0, w, 30}).Caption.Right, w - TLumoXPMenu::kTextRightMargin);
  EXPECT_EQ(xp.TextLayout(plain, {0, 0, w, 30}).Caption.Left, 8 + 3);
  int ws = 0;
  h = 0;
  xp.ItemMeasureHandler(&sc, c, ws, h);
  EXPECT_GE(ws, c.TextWidth("OpenCtrl+OWWW") + 5 + 8 + 5);
  const TLumoXPMenu::TItemText st = xp.TextLayout(sc, {0, 0, ws, 30});
  EXPECT_LT(st.Caption.Right, st.ShortCut.Left);
  EXPECT_EQ(st.ShortCut.Right, ws - TLumoXPMenu::kTextRightMargin);
  int wsub = 0;
  xp.ItemMeasureHandler(&sub, c, wsub, h);
  EXPECT_EQ(wsub, w + 6);
  // The width does not hang on the icon column the last painted menu left in IconWidth.
  TImageList images(16, 16);
  menu.Images = &images;
  int wi24 = 0, wi8 = 0;
  xp.IconWidth = 24;
  xp.ItemMeasureHandler(&plain, c, wi24, h);
  xp.IconWidth = 8;
  xp.ItemMeasureHandler(&plain, c, wi8, h);
  EXPECT_EQ(wi8, wi24);
  EXPECT_GE(wi24, text + 5 + 24 + 5);
  EXPECT_LE(xp.TextLayout(plain, {0, 0, wi8, 30}).Caption.Right, wi8 - TLumoXPMenu::kTextRightMargin);
  plain.ImageIndex = 0;
  int wi = 0;
  xp.ItemMeasureHandler(&plain, c, wi, h);
  EXPECT_EQ(wi, wi24);  // a 16-wide image is raised to the column
}

TEST_F(LumoXPMenuTest, HooksSkipTag999AndKeepForeignHandlers) {
  TLumoXPMenu xp(form);
  TMenuItem& skip = menu.Items().Add("skip");
  skip.Tag = 999;
  TMenuItem& child = skip.Add("child");
  TMenuItem& foreign = menu.Items().Add("foreign");
  int foreignDraws = 0;
  foreign.OnDrawItem = [&](TObject*, TCanvas&, TRect, bool) { ++foreignDraws; };
  xp.SetActive(true);
  EXPECT_TRUE(menu.OwnerDraw);
  EXPECT_FALSE(skip.OnDrawItem);
  EXPECT_EQ(child.OnDrawItem.Owner(), &xp);
  EXPECT_EQ(child.OnMeasureItem.Owner(), &xp);
  EXPECT_EQ(foreign.OnDrawItem.Owner(), nullptr);
  EXPECT_EQ(foreign.OnMeasureItem.Owner(), &xp);
  xp.SetActive(false);
  EXPECT_FALSE(child.OnDrawItem);
  EXPECT_TRUE(foreign.OnDrawItem);
  EXPECT_FALSE(foreign.OnMeasureItem);
  // A menu made later is hooked through InitComponent.
  xp.SetActive(true);
  TPopupMenu later(&form);
  later.Items().Add("x");
  xp.InitComponent(&later);
  EXPECT_EQ(later.Items()[0].OnDrawItem.Owner(), &xp);
}

TEST(LumoXPMenuColours, Routines) {
  struct Case {
    TColor in;
    int n;
    TColor darken, lighten, grey;
  };
  const Case cases[] = {
      // 100 + round(46.5) rounds half to even
      {RGB(100, 100, 100), 30, RGB(70, 72, 70), RGB(146, 146, 146), RGB(130, 130, 130)},
      {RGB(10, 0, 250), 20, RGB(0, 0, 230), RGB(59, 51, 251), RGB(106, 106, 106)},
      {RGB(250, 250, 250), 10, RGB(240, 242, 240), RGB(250, 250, 250), RGB(240, 240, 240)},  // the 240 cap
      {RGB(0, 0, 0), 150, RGB(0, 0, 0), RGB(255, 255, 255), RGB(150, 150, 150)},  // p capped at 100
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLumoXPMenu::DarkenRGB(c.in, c.n), c.darken) << c.n;
    EXPECT_EQ(TLumoXPMenu::LightenRGB(c.in, c.n), c.lighten) << c.n;
    EXPECT_EQ(TLumoXPMenu::GreyLevelColor(c.in, c.n), c.grey) << c.n;
  }
  TBitmap b(2, 1);
  b.SetPixelARGB(0, 0, 0xFF646464);
  b.SetPixelARGB(1, 0, 0x80646464);
  TLumoXPMenu::GreyOutBitmap(b, 10);
  EXPECT_EQ(b.PixelARGB(0, 0), 0xFF6E6E6Eu);
  EXPECT_EQ(b.PixelARGB(1, 0) >> 24, 0x80u);  // alpha kept
}

// A 50 x 24 selection picture of nine flat colours, corner (5, 2, 45, 20), on a 30-pixel item.
TEST_F(LumoXPMenuTest, SelectionNineGridRowsAndColumns) {
  std::vector<uint32_t> px(50 * 24);
  auto cell = [](int x, int y) {
    int cx = x < 5 ? 0 : x < 45 ? 1 : 2, cy = y < 2 ? 0 : y < 20 ? 1 : 2;
    return 0xFF000000u | (uint32_t(40 + 80 * cx) << 16) | (uint32_t(40 + 80 * cy) << 8) | 0x10u;
  };
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 50; ++x) px[y * 50 + x] = cell(x, y);
  std::string pic = folder.Path() + "/sel.png";
  ASSERT_TRUE(testsupport::WritePng(pic, 50, 24, px));
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  xp.SetSelectedPic(pic);
  TMenuItem& item = menu.Items().Add("Open");
  TBitmap out(120, 40);
  TRect R{10, 5, 110, 35};  // 30 high
  xp.ItemDrawHandler(&item, out.Canvas(), R, true);
  // The selection area starts at (R.Left, R.Top + 1) and is 29 high, 99 wide:
  // rows 0-1 top, 2-24 middle (23), 25-28 bottom (4); columns 0-4 left, 94-98 right.
  auto at = [&](int dx, int dy) { return out.PixelARGB(R.Left + dx, R.Top + 1 + dy) & 0xFFFFFF; };
  EXPECT_EQ(at(2, 0), cell(0, 0) & 0xFFFFFF);
  EXPECT_EQ(at(2, 12), cell(0, 10) & 0xFFFFFF);
  EXPECT_EQ(at(50, 1), cell(20, 1) & 0xFFFFFF);
  EXPECT_EQ(at(50, 26), cell(20, 22) & 0xFFFFFF);
  EXPECT_EQ(at(96, 27), cell(47, 22) & 0xFFFFFF);
  EXPECT_EQ(at(96, 12), cell(47, 10) & 0xFFFFFF);
  // A corner with top 0 still paints the item.
  xp.DivisionRect = {5, 0, 45, 20};
  TBitmap out2(120, 40);
  xp.ItemDrawHandler(&item, out2.Canvas(), R, true);
  EXPECT_EQ(out2.PixelARGB(R.Left + 50, R.Top + 10) & 0xFFFFFF, cell(20, 10) & 0xFFFFFF);
}

TEST_F(LumoXPMenuTest, ATickBoxWithoutIconOrImageList) {
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  TMenuItem& item = menu.Items().Add("Checked");
  item.Checked = true;
  TBitmap out(120, 30);
  TRect R{0, 0, 120, 30};
  xp.ItemDrawHandler(&item, out.Canvas(), R, false);
  EXPECT_EQ(xp.IconWidth, 8);
  // d = (8 - 16) / 2 = -4; I.Left = 4 - 4 = 0 in the item bitmap, which lands at R.Left - 4;
  // the box (I.Left + 3, I.Top + 3, I.Left + 13, I.Top + 13) is outlined in black.
  int boxLeft = R.Left - 4 + 0 + 3, boxTop = 1 - 4 + 3;
  EXPECT_EQ(out.Pixel(boxLeft + 9, boxTop + 5), clBlack);  // its right edge
  EXPECT_EQ(out.Pixel(boxLeft + 5, boxTop + 9), clBlack);  // its bottom edge
}

TEST_F(LumoXPMenuTest, RadioDotDefaultShadeAndIcons) {
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  TRect R{0, 0, 120, 30};
  // Radio item without icon: an ellipse in C with a dot of the pen colour (FFSelectBorderColor).
  TMenuItem& radio = menu.Items().Add("Radio");
  radio.RadioItem = true;
  radio.Checked = true;
  TBitmap out(120, 30);
  xp.ItemDrawHandler(&radio, out.Canvas(), R, false);
  // C = (I.Left + 3, I.Top + 3, I.Left + 13, I.Top + 13) with I = (0, -3) in the item bitmap,
  // which lands 4 pixels to the left on the menu: the dot's centre is at (4, 5) on the menu.
  EXPECT_EQ(out.Pixel(4, 5), xp.FFSelectBorderColor);
  radio.Checked = false;
  TBitmap none(120, 30);
  xp.ItemDrawHandler(&radio, none.Canvas(), R, false);
  EXPECT_EQ(none.Pixel(4, 5), xp.FFColor);  // unchecked: no mark

  // A default item gets its darkened shade one pixel right and below the text.
  TMenuItem& def = menu.Items().Add("WWWW");
  TBitmap plain(120, 30), shaded(120, 30);
  xp.ItemDrawHandler(&def, plain.Canvas(), R, false);
  def.Default = true;
  xp.ItemDrawHandler(&def, shaded.Canvas(), R, false);
  int plainDark = 0, shadedDark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      plainDark += plain.Pixel(x, y) != xp.FFColor;
      shadedDark += shaded.Pixel(x, y) != xp.FFColor;
    }
  EXPECT_GT(shadedDark, plainDark);

  // Icons: a red picture in a 16 x 16 image list.
  TImageList images(16, 16);
  TBitmap red(16, 16);
  red.Clear(0xFFFF0000);
  red.SetPixelARGB(0, 15, 0xFF00FF00);  // no transparent pixel: the bottom-left colour becomes it
  images.Add(red);
  menu.Images = &images;
  TMenuItem& icon = menu.Items().Add("Icon");
  icon.ImageIndex = 0;
  // IconWidth 24: d = 4, I = (8, 5, 24, 21) in the item bitmap; the icon at
  // (I.Left + (24 - 16) / 2 - 1, I.Top + 3) = (11, 8), i.e. (7, 8) on the menu; selected and
  // enabled it lifts to (6, 7).
  auto redAt = [](TBitmap& b, int x, int y) { return b.Pixel(x, y) == clRed; };
  TBitmap selected(120, 30);
  xp.ItemDrawHandler(&icon, selected.Canvas(), R, true);
  EXPECT_TRUE(redAt(selected, 6, 7));
  EXPECT_FALSE(redAt(selected, 5, 7));
  EXPECT_TRUE(redAt(selected, 21, 22));
  EXPECT_FALSE(redAt(selected, 22, 23));
  EXPECT_EQ(selected.Pixel(6, 22), selected.Pixel(4, 22));  // the green corner was made transparent
  TBitmap idle(120, 30);
  xp.ItemDrawHandler(&icon, idle.Canvas(), R, false);
  EXPECT_EQ(idle.Pixel(7, 8), TLumoXPMenu::LightenRGB(clRed, 30));  // faded by DimLevel
  icon.Enabled = false;
  TBitmap disabled(120, 30);
  xp.ItemDrawHandler(&icon, disabled.Canvas(), R, false);
  TColor g = disabled.Pixel(9, 10);
  EXPECT_EQ(g, TLumoXPMenu::LightenRGB(TLumoXPMenu::GreyLevelColor(clRed, 10), 40));
  EXPECT_EQ(GetRValue(g), GetBValue(g));  // grey
}

TEST_F(LumoXPMenuTest, WithoutSkinXmlAnOpenMenuHasThePlainLook) {
  TTempProgramFolder empty;
  empty.MakeCurrent();
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  xp.Loaded();
  menu.Items().Add("One");
  menu.Popup(20, 20);
  auto levels = vcl::detail::OpenMenuLevels();
  ASSERT_EQ(levels.size(), 1u);
  TBitmap pic = hl::PaintWindow(*levels[0].Form);
  EXPECT_EQ(pic.Pixel(0, 0), ColorToRGB(clGray));  // the 1-pixel grey line
  EXPECT_EQ(pic.Pixel(1, 1), ColorToRGB(clMenu));
  EXPECT_EQ(pic.Pixel(5, pic.Height() / 2), ColorToRGB(clMenu));  // the default item look
  menu.CloseMenu();
}

TEST_F(LumoXPMenuTest, FrameOfAnOpenMenuAndTheManagersChoice) {
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  xp.Loaded();
  ASSERT_TRUE(g_XPMenuManager);
  EXPECT_EQ(g_XPMenuManager->ActiveXPMenu(), &xp);
  menu.Items().Add("One");
  menu.Items().Add("Two");
  menu.Popup(20, 20);
  auto levels = vcl::detail::OpenMenuLevels();
  ASSERT_EQ(levels.size(), 1u);
  TBitmap pic = hl::PaintWindow(*levels[0].Form);
  int w = pic.Width(), h = pic.Height();
  EXPECT_EQ(pic.Pixel(0, 0), clBlack);
  EXPECT_EQ(pic.Pixel(1, h / 2), kMenuColour);
  EXPECT_EQ(pic.Pixel(2, h / 2), kMenuColour);
  EXPECT_EQ(pic.Pixel(w - 3, h / 2), kMenuColour);
  EXPECT_EQ(pic.Pixel(w - 2, h / 2), kMenuColour);
  EXPECT_EQ(pic.Pixel(w / 2, 1), pic.Pixel(w / 2, 3));
  EXPECT_EQ(pic.Pixel(w / 2, 2), pic.Pixel(w / 2, 3));
  menu.CloseMenu();
}

TEST_F(LumoXPMenuTest, RightToLeftFrame) {
  TLumoXPMenu xp(form);
  xp.SetActive(true);
  TBitmap pic(60, 40);
  pic.Canvas().Brush().Color = clWhite;
  pic.Canvas().FillRect({0, 0, 60, 40});
  ASSERT_TRUE(xp.RenderPopupFrame(pic.Canvas(), 60, 40, true));
  EXPECT_EQ(pic.Pixel(0, 0), clBlack);
  EXPECT_EQ(pic.Pixel(59, 39), clBlack);
  EXPECT_EQ(pic.Pixel(57, 20), kMenuColour);
  EXPECT_EQ(pic.Pixel(58, 20), kMenuColour);
  EXPECT_EQ(pic.Pixel(1, 20), clWhite);  // the left columns are the items' own
  // Re-entry is refused while a frame is being painted.
  xp.FSettingWindowRng = true;
  EXPECT_FALSE(xp.RenderPopupFrame(pic.Canvas(), 60, 40, false));
}

TEST_F(LumoXPMenuTest, ManagerHandsOverAndGoesWithTheLastComponent) {
  TForm second, third;
  auto a = std::make_unique<TLumoXPMenu>(form);
  auto skipped = std::make_unique<TLumoXPMenu>(third);
  auto b = std::make_unique<TLumoXPMenu>(second);
  a->SetActive(true);
  skipped->SetActive(true);
  skipped->DisableSubclassing = true;
  b->SetActive(true);
  a->Loaded();
  skipped->Loaded();
  b->Loaded();
  EXPECT_EQ(g_XPMenuManager->ActiveXPMenu(), a.get());
  a.reset();
  ASSERT_TRUE(g_XPMenuManager);
  EXPECT_EQ(g_XPMenuManager->ActiveXPMenu(), b.get());
  g_XPMenuManager->DisableSubclassing = true;
  g_XPMenuManager->UpdateActiveXPMenu(nullptr);
  EXPECT_EQ(g_XPMenuManager->ActiveXPMenu(), nullptr);
  skipped.reset();
  ASSERT_TRUE(g_XPMenuManager);
  b.reset();
  EXPECT_FALSE(g_XPMenuManager);
}

}  // namespace
