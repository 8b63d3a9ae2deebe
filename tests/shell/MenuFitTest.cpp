// Every popup menu of the main window and the add-to-favourites dialog's folder menu, in both
// shipped skins and at the smallest and largest usual User.ini [FONT] sizes: each is drawn by
// the skinned painter and each caption lies inside its level with the painter's margins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "FakeSkiffLink.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/MenuFit.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;

namespace {

// A folder (a submenu) and titles longer than any fixed caption.
constexpr char kFavorites[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Favorites>
  <dir id="1" name="新闻资讯频道合集" sort="0">
    <item><id>2</id><title>每日新闻早知道频道首页</title><url>http://daily/</url><icon/><sort>0</sort></item>
  </dir>
  <item><id>3</id><title>搜索引擎大全</title><url>http://search/</url><icon/><sort>0</sort></item>
</Favorites>
)";

using TFitCase = std::tuple<std::string, int>;  // skin folder, font size

class ShellMenuFitTest : public ::testing::TestWithParam<TFitCase> {
 protected:
  ShellMenuFitTest() {
    folder.MakeCurrent();
    const auto& [skin, size] = GetParam();
    std::filesystem::copy(std::string(QELM_SOURCE_DIR) + "/assets/Skin/" + skin, folder.SkinFolder(skin),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // User.ini is ANSI (GBK) text.
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                               rtl::Utf8ToGbk("[SKIN]\r\nPATH=" + skin + "\r\n[FONT]\r\nNAME=宋体\r\nSIZE=" +
                                              std::to_string(size) + "\r\n"));
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Favorites.xml"), kFavorites);
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n");
  }
  ~ShellMenuFitTest() override {
    frm.reset();
    g_SkinControl.reset();
  }
  TMainFrm& Start(std::vector<std::string> args = {}) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.Args = std::move(args);
    o.FaviconService = "http://127.0.0.1:9";
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(std::make_unique<TFakeSkiffLink>(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    hl::ProcessMessages();
    return *frm;
  }

  testsupport::TTempProgramFolder folder;
  vcl::TApplication app{vcl::TBackendKind::Headless};
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

TEST_P(ShellMenuFitTest, EveryCaptionOfEveryMenuFitsItsLevel) {
  TMainFrm& f = Start();
  ASSERT_TRUE(f.LumoXPMenuActive);
  ASSERT_EQ(f.LumoXPMenuActive->Font().Size(), std::get<1>(GetParam()));
  f.CollectionMemu->Items().Add("推荐网址导航大全首页");
  f.LumoXPMenuActive->InitComponent(f.CollectionMemu.get());
  int opened = 0;
  // Twice round: the first pass leaves each menu's painting state behind for the next menu.
  for (int pass = 0; pass < 2; ++pass)
    for (vcl::TPopupMenu* m : f.Menus()) {
      if (!m || m->Items().Count() == 0) continue;
      ASSERT_TRUE(m->OwnerDraw);
      m->Popup(f.Left() + 40, f.Top() + 60);
      hl::ProcessMessages();
      auto levels = vcl::detail::OpenMenuLevels();
      ASSERT_FALSE(levels.empty());
      const std::string label = levels[0].Rows[0]->Caption + "...";
      for (std::string fault : testsupport::MenuFitFaults(*f.LumoXPMenuActive, label)) ADD_FAILURE() << fault;
      // Each submenu of the top level too.
      for (size_t i = 0; i < levels[0].Rows.size(); ++i) {
        if (levels[0].Rows[i]->Count() == 0) continue;
        const vcl::TRect r = levels[0].RowRects[i];
        hl::MouseMove(*levels[0].Form, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        hl::AdvanceTime(500);
        ASSERT_EQ(vcl::detail::OpenMenuLevels().size(), 2u) << levels[0].Rows[i]->Caption;
        for (std::string fault : testsupport::MenuFitFaults(*f.LumoXPMenuActive, label + levels[0].Rows[i]->Caption))
          ADD_FAILURE() << fault;
      }
      m->CloseMenu();
      hl::ProcessMessages();
      ++opened;
    }
  EXPECT_GE(opened, 2 * 8);
}

TEST_P(ShellMenuFitTest, TheAddDialogsFolderMenuIsSkinnedLikeTheWindowsMenusAndFits) {
  TMainFrm& f = Start({"http://page.test/"});
  vcl::PostMessage(f.Handle(), WM_IPC_LOGIN, 0, 0);  // the page host is there: the first tab opens
  hl::ProcessMessages();
  ASSERT_GE(f.m_HotTabPos, 0);
  PTabRecord tab = f.TabAt(f.m_HotTabPos);
  {
    rtl::TLockGuard lock(f.TabListCS());
    tab->TabText = "一个标题很长的网页";
    tab->URL = "http://page.test/";
  }
  f.addfavoritesbutClick();
  hl::ProcessMessages();
  TFavoritesFrm* dlg = f.FavoritesFrm();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(dlg->Visible());
  EXPECT_EQ(dlg->XPMenu.Font().Size(), std::get<1>(GetParam()));
  EXPECT_EQ(dlg->XPMenu.Font().Name(), "宋体");
  // A right click on the folder tree, as the user opens it.
  const vcl::TPoint at = dlg->DirTreeView.OriginIn(dlg);
  hl::Click(*dlg, at.X + 30, at.Y + 10, vcl::mbRight);
  hl::ProcessMessages();
  ASSERT_TRUE(dlg->ReNameMemu.IsOpen());
  EXPECT_TRUE(dlg->ReNameMemu.OwnerDraw);
  auto levels = vcl::detail::OpenMenuLevels();
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_EQ(levels[0].Rows.size(), 3u);
  for (std::string fault : testsupport::MenuFitFaults(dlg->XPMenu, "folder menu")) ADD_FAILURE() << fault;
  // The flat menu colour of the skin behind every row, the colour of the window's menus.
  const vcl::TColor menu = f.LumoXPMenuActive->FFColor;
  const uint32_t want = 0xFF000000u | (uint32_t(vcl::GetRValue(menu)) << 16) | (uint32_t(vcl::GetGValue(menu)) << 8) |
                        vcl::GetBValue(menu);
  EXPECT_EQ(dlg->XPMenu.FFColor, menu);
  vcl::TBitmap shot = hl::PaintWindow(*levels[0].Form);
  for (size_t i = 0; i < levels[0].Rows.size(); ++i) {
    if (int(i) == levels[0].Selected) continue;
    const vcl::TRect r = levels[0].RowRects[i];
    EXPECT_EQ(shot.PixelARGB(r.Right - 3, (r.Top + r.Bottom) / 2), want) << levels[0].Rows[i]->Caption;
  }
  dlg->ReNameMemu.CloseMenu();
  hl::ProcessMessages();
}

INSTANTIATE_TEST_SUITE_P(SkinsAndFonts, ShellMenuFitTest,
                         ::testing::Combine(::testing::Values("Default", "深蓝"), ::testing::Values(9, 12)),
                         [](const ::testing::TestParamInfo<TFitCase>& info) {
                           return std::string(std::get<0>(info.param) == "Default" ? "Default" : "DeepBlue") + "Font" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
