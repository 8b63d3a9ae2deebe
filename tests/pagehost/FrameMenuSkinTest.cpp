// The page frames' skinned menus: InitSkin gives them User.ini [FONT] and the skin's selection
// picture, again on every skin change; every caption of the four menus fits its level in both
// shipped skins at font sizes 9 and 12.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "PageHostFixture.h"
#include "pagehost/uFrameMenu.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "skin/uSkinControl.h"
#include "support/MenuFit.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace {

// Builds the path of a skin folder shipped in the source tree under assets/Skin, so tests copy
// real skins rather than made-up ones.
std::string ShippedSkin(const std::string& name) { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/" + name; }

class FrameMenuSkinTest : public PageHostTest {
 protected:
  // Writes User.ini as the host reads it at start-up. For example, Use("A", "Arial", 11) writes
  // "[SKIN]\r\nPATH=A\r\n[FONT]\r\nNAME=Arial\r\nSIZE=11\r\n", converted to GBK.
  void Use(const std::string& folderName, const std::string& fontName, int size) {
    // User.ini is ANSI (GBK) text.
    testsupport::WriteTextFile(rtl::PathJoin(folder, "User.ini"),
                               rtl::Utf8ToGbk("[SKIN]\r\nPATH=" + folderName + "\r\n[FONT]\r\nNAME=" + fontName +
                                              "\r\nSIZE=" + std::to_string(size) + "\r\n"));
  }
  // Copies a shipped skin into the program folder's Skin directory under a new name.
  // overwrite_existing lets the same skin be copied twice, as the reload test does for A and B.
  void CopySkin(const std::string& shipped, const std::string& as) {
    std::filesystem::create_directories(rtl::PathJoin(folder, "Skin"));
    std::filesystem::copy(ShippedSkin(shipped), rtl::PathJoin(rtl::PathJoin(folder, "Skin"), as),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  // The skin records as the host form loads them at start-up.
  void LoadSkin(const std::string& name) {
    // The program folder has to point at the temporary folder before the skin control is made, so
    // skin paths resolve inside it.
    rtl::SetProgramFolder(folder);
    g_SkinControl = std::make_unique<TSkinControl>(lsPageHost);
    g_SkinControl->SetSkinPath(name);
    g_SkinControl->SetSkinFolder(rtl::PathJoin(rtl::PathJoin(folder, "Skin"), name));
    // Falls back to the skin named "Skiff" when the chosen one cannot be loaded. The test stops if
    // neither is used.
    ASSERT_NE(g_SkinControl->LoadSkinOrDefault("Skiff"), TSkinControl::TSkinUse::None);
  }
  void TearDown() override {
    // The menu was built on *form, so it is freed before the base TearDown destroys the
    // application and its form. The skin control is freed after the menu.
    menu.reset();
    g_SkinControl.reset();
    PageHostTest::TearDown();
  }
  std::unique_ptr<TFrameMenu> menu;
};

using TFitCase = std::tuple<std::string, int>;
class FrameMenuFitTest : public FrameMenuSkinTest, public ::testing::WithParamInterface<TFitCase> {
 protected:
  // Runs from the base SetUp before the form is created, so the copied skin and User.ini exist
  // when the host starts.
  void PrepareFolder() override {
    const auto& [skin, size] = GetParam();
    CopySkin(skin, skin);
    Use(skin, "宋体", size);
  }
};

TEST_P(FrameMenuFitTest, EveryCaptionOfTheFourMenusFitsItsLevel) {
  const auto& [skin, size] = GetParam();
  // The form was created with LoadSkin off, so the skin is loaded here and the next OpenURL is
  // what hands the frame its menu skin.
  LoadSkin(skin);
  OpenURL(1, "http://a.example/");
  ASSERT_FALSE(factory.desktop.menuSkins.empty());
  // Takes the latest SetMenuSkin call, which is the one this URL frame's creation produced.
  const TFrameMenuSkin given = factory.desktop.menuSkins.back();
  EXPECT_EQ(given.FontName, "宋体");
  EXPECT_EQ(given.FontSize, size);
  EXPECT_EQ(given.SelectedPic, rtl::PathJoin(rtl::PathJoin(rtl::PathJoin(folder, "Skin"), skin), "menu_select.png"));

  menu = std::make_unique<TFrameMenu>(*form);
  menu->ApplySkin(given);
  EXPECT_EQ(menu->XPMenu().Font().Name(), "宋体");
  EXPECT_EQ(menu->XPMenu().Font().Size(), size);
  TURLFrm& frame = *URLFrm(1);
  frame.m_BackEnabled = true;
  // Each menu is popped up and pumped so its items are laid out, then measured, closed and pumped
  // again before the next one.
  for (auto items : {frame.DefaultMenu(), frame.ImageMenu(), frame.AnchorMenu(), frame.ImageArtMenu()}) {
    menu->Popup(items, form->Left() + 50, form->Top() + 50);
    Pump();
    // Each fault becomes its own non-fatal failure, so one overlong caption does not hide faults
    // in the other menus.
    for (const std::string& fault : testsupport::MenuFitFaults(menu->XPMenu(), items[0].Caption + "..."))
      ADD_FAILURE() << fault;
    menu->Menu().CloseMenu();
    Pump();
  }
}

// Combine yields four cases: two skins times sizes 9 and 12. gtest names may hold only letters,
// digits and underscores, so 深蓝 becomes DeepBlue, and ("深蓝", 12) is named DeepBlueFont12.
INSTANTIATE_TEST_SUITE_P(SkinsAndFonts, FrameMenuFitTest,
                         ::testing::Combine(::testing::Values("Default", "深蓝"), ::testing::Values(9, 12)),
                         [](const ::testing::TestParamInfo<TFitCase>& info) {
                           return std::string(std::get<0>(info.param) == "Default" ? "Default" : "DeepBlue") + "Font" +
                                  std::to_string(std::get<1>(info.param));
                         });

class FrameMenuReloadTest : public FrameMenuSkinTest {
 protected:
  void PrepareFolder() override {
    CopySkin("Default", "A");
    CopySkin("Default", "B");
    // B's selection picture: another file, one flat colour.
    const std::string b = rtl::PathJoin(rtl::PathJoin(folder, "Skin"), "B");
    // Skin B's Skin.xml gets a different statusimage file. If the attribute text is absent, find
    // returns npos and replace throws std::out_of_range.
    std::string xml;
    rtl::ReadFileContents(rtl::PathJoin(b, "Skin.xml"), xml);
    const std::string from = "statusimage=\"menu_select.png\"";
    xml.replace(xml.find(from), from.size(), "statusimage=\"menu_sel_b.png\"");
    testsupport::WriteTextFile(rtl::PathJoin(b, "Skin.xml"), xml);
    // A 50×24 picture with every pixel the same value. Any pixel, such as (25, 12), reads back as
    // 0xFF00FF00, which sets it apart from A's picture.
    testsupport::WritePng(rtl::PathJoin(b, "menu_sel_b.png"), 50, 24, std::vector<uint32_t>(50 * 24, 0xFF00FF00));
    // Start-up uses skin A with Arial 11. B is only reached through the reload.
    Use("A", "Arial", 11);
  }
};

TEST_F(FrameMenuReloadTest, TheSkinChangeGivesTheMenusTheNewSelectionPictureAndTheFont) {
  LoadSkin("A");
  OpenURL(1, "http://a.example/");
  ASSERT_EQ(factory.desktop.menuSkins.size(), 1u);
  EXPECT_EQ(factory.desktop.menuSkins[0].FontName, "Arial");
  EXPECT_EQ(factory.desktop.menuSkins[0].FontSize, 11);

  // The desktop's menu, made at the first right-click, then the skin change.
  TFrameMenuHolder holder;
  holder.SetSkin(factory.desktop.menuSkins[0]);
  holder.Popup(URLFrm(1)->DefaultMenu(), 10, 10);
  ASSERT_NE(holder.Menu(), nullptr);
  EXPECT_EQ(holder.Menu()->XPMenu().Font().Name(), "Arial");
  EXPECT_EQ(holder.Menu()->XPMenu().Font().Size(), 11);
  ASSERT_TRUE(holder.Menu()->XPMenu().ImgSelect);
  // Checks that skin A's picture differs from B's flat value at the same pixel, so the later
  // equality proves the picture was replaced.
  EXPECT_NE(holder.Menu()->XPMenu().ImgSelect->GetPixel(25, 12), 0xFF00FF00u);
  holder.Menu()->Menu().CloseMenu();

  // User.ini must point at B before the reload message, because the reload reads the skin and font
  // from it.
  Use("B", "宋体", 12);
  form->MsgBrReloadSkin();
  Pump();
  ASSERT_EQ(factory.desktop.menuSkins.size(), 2u);
  const TFrameMenuSkin reloaded = factory.desktop.menuSkins[1];
  EXPECT_EQ(reloaded.SelectedPic, rtl::PathJoin(rtl::PathJoin(rtl::PathJoin(folder, "Skin"), "B"), "menu_sel_b.png"));
  EXPECT_EQ(reloaded.FontSize, 12);
  // The holder already has a menu, so SetSkin has to restyle that existing menu, not only later
  // ones.
  holder.SetSkin(reloaded);
  EXPECT_EQ(holder.Menu()->XPMenu().SelectedPic(), reloaded.SelectedPic);
  ASSERT_TRUE(holder.Menu()->XPMenu().ImgSelect);
  EXPECT_EQ(holder.Menu()->XPMenu().ImgSelect->GetPixel(25, 12), 0xFF00FF00u);
  EXPECT_EQ(holder.Menu()->XPMenu().Font().Size(), 12);
  EXPECT_EQ(holder.Menu()->XPMenu().Font().Name(), "宋体");
}

}  // namespace
