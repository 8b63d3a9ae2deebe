// The local favourites in the main window, headless with a recording link: the menu, the side
// panel, deleting, dropping, the add and rename dialogs and the shortcut folder's import, each
// checked against what Favorites.xml holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "favourites/uFavoritesFrm.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "shell/uMessageFrms.h"
#include "skin/uSkinControl.h"
#include "support/FileSizeLimit.h"
#include "support/TestSkin.h"

#include <sys/wait.h>
#include <unistd.h>

namespace hl = vcl::headless;
using favourites::TNodeList;

namespace {

// Folders first at the top (numbers are file order): 1 News[2 Daily, 3 Sub[4 Deep], 5 Empty[]],
// 6 Search, 7 Tools[8 Editor].
constexpr char kFavorites[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Favorites>
  <dir id="1" name="News" sort="0">
    <item><id>2</id><title>Daily</title><url>http://daily/</url><icon/><sort>0</sort></item>
    <dir id="3" name="Sub" sort="0">
      <item><id>4</id><title>Deep</title><url>http://deep/</url><icon/><sort>0</sort></item>
    </dir>
    <dir id="5" name="Empty" sort="0"/>
  </dir>
  <item><id>6</id><title>Search</title><url>http://search/</url><icon/><sort>0</sort></item>
  <dir id="7" name="Tools" sort="0">
    <item><id>8</id><title>Editor</title><url>http://editor/</url><icon/><sort>0</sort></item>
  </dir>
</Favorites>
)";

// Reads the whole file in binary mode, so the bytes compare exactly as stored. A missing file
// fails to open and yields an empty string.
std::string ReadBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Prints a list as the file holds it, in list order: items by title, folders as Name[children],
// recursing into each folder's DirList. For example, News holding Daily and an empty Empty prints
// "News[Daily,Empty[]]". A comma goes before every entry but the first.
std::string Dump(const TNodeList& list) {
  std::string out;
  for (const auto& n : list) {
    if (!out.empty()) out += ",";
    out += n->bDir ? n->sName + "[" + Dump(*n->DirList) + "]" : n->sTitle;
  }
  return out;
}

// Each test gets its own program folder, a headless application, a link that records every command
// into log, and prompts that land in prompts instead of on screen.
class MainFrmFavoritesTest : public ::testing::Test {
 protected:
  // Puts a file named Skiff, holding only a shell header, into the program folder before any
  // window is started in it.
  MainFrmFavoritesTest() { testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n"); }
  // The window goes first, while the global skin it was built with still exists. Destroying the
  // window is also where unsaved favourites get written (see
  // WhatNoSaveCouldWriteIsWrittenAsTheWindowCloses).
  ~MainFrmFavoritesTest() override {
    frm.reset();
    g_SkinControl.reset();
  }
  std::string FilePath() const { return rtl::PathJoin(folder.Path(), "Favorites.xml"); }
  void WriteFavorites(const std::string& text) { testsupport::WriteTextFile(FilePath(), text); }

  // The returned reference lives only as long as frm. A later Start or frm.reset() leaves any
  // earlier TMainFrm& dangling, which is why the tests take a fresh reference after each restart.
  TMainFrm& Start(std::vector<std::string> args = {"http://page.test/"}) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.SkinFolder = std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default";
    o.Args = std::move(args);
    // Every link the window asks for is a fake that appends to the fixture's log, so tests can
    // search the commands sent.
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(std::make_unique<TFakeSkiffLink>(log)); };
    // Fatal reports are dropped, so a failing start does not end the test process.
    o.OnFatal = [](const std::string&) {};
    o.OnPrompt = [this](const std::string& text) { prompts.push_back(text); };
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    // The history is read on a thread of its own: in before the test goes on.
    frm->FinishHistoryLoad();
    // The login message is posted and the queue pumped, so the window has handled it before the
    // test starts clicking.
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
    return *frm;
  }
  // The file as a tree (fresh keys, as any reader sees it).
  std::string File() {
    // A fresh store reads the file independently of the window, so the result shows what was
    // really written and not the window's in-memory tree.
    favourites::TFavoritesStore store;
    // Anything but a full load prints "<unreadable>", which no expected tree string equals, so the
    // comparison fails visibly.
    if (store.Load(FilePath()) != favourites::TLoadResult::Loaded) return "<unreadable>";
    return Dump(store.List());
  }
  // The hot tab shows a page with this title and address.
  void ShowPage(const std::string& title, const std::string& url) {
    // The tab record is written under the tab list's lock, because other threads may read the same
    // record.
    PTabRecord tab = frm->TabAt(frm->m_HotTabPos);
    rtl::TLockGuard lock(frm->TabListCS());
    tab->TabText = title;
    tab->URL = url;
  }
  // Lists each direct child as "Caption:Tag". In the expectations the fixed entries carry tag
  // 9999, and favourites carry their ids.
  std::vector<std::string> MenuCaptions(const vcl::TMenuItem& root) {
    std::vector<std::string> out;
    for (int i = 0; i < root.Count(); ++i) out.push_back(root[i].Caption + ":" + std::to_string(root[i].Tag));
    return out;
  }
  // Walks depth-first in GetNext order and returns the first node with that text. With duplicate
  // names the earliest wins, and an absent name gives null.
  vcl::TTreeNode* PanelNode(const std::string& text) {
    for (vcl::TTreeNode* n = frm->favoriteview->Items().GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  vcl::TTreeNode* DialogNode(const std::string& text) {
    for (vcl::TTreeNode* n = frm->FavoritesFrm()->DirTreeView.Items().GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  TFavoritesFrm& OpenAddDialog() {
    ShowPage("Added page", "http://added/");
    frm->addfavoritesbutClick();
    EXPECT_NE(frm->FavoritesFrm(), nullptr);
    return *frm->FavoritesFrm();
  }
  // A fresh start with User.ini [FONT] SIZE, then the add dialog.
  TFavoritesFrm& OpenAddDialogAtFontSize(int size) {
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[FONT]\nSIZE=" + std::to_string(size) + "\n");
    frm.reset();
    Start();
    return OpenAddDialog();
  }

  // Declared first, so the application outlives the program folder and the window, which are
  // destroyed before it.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log, prompts;
  std::unique_ptr<TMainFrm> frm;
};

// ---- the menu ---------------------------------------------------------------------------------

TEST_F(MainFrmFavoritesTest, MenuHasTheFixedEntriesThenFoldersBeforeItemsAtEveryLevel) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  // The menu's first five children are four fixed commands and a separator, so favourites start at
  // index 5.
  const vcl::TMenuItem& menu = f.FavoritesMemu->Items();
  // At the top, the folders News and Tools come in file order before the item Search. Each
  // favourite's tag is its id from the file.
  EXPECT_EQ(MenuCaptions(menu),
            (std::vector<std::string>{"添加至收藏夹:9999", "整理收藏夹:9999", "导入IE收藏夹:9999", "收藏夹导出到IE:9999",
                                      "-:9999", "News:1", "Tools:7", "Search:6"}));
  // menu[5] is News. Inside it the folders Sub and Empty precede the item Daily, although Daily
  // comes first in the file.
  EXPECT_EQ(MenuCaptions(menu[5]), (std::vector<std::string>{"Sub:3", "Empty:5", "Daily:2"}));
  // menu[5][0][0] is News/Sub/Deep, an item with image 0. Its parent Sub is a folder with image 1.
  EXPECT_EQ(menu[5][0][0].ImageIndex, 0);
  EXPECT_EQ(menu[5][0].ImageIndex, 1);
}

TEST_F(MainFrmFavoritesTest, LongTitlesAreCutAt200PixelsInMenuAndPanelAndKeptInTheFile) {
  // The file entry has neither an id nor an icon, so the load must fill defaults for it.
  const std::string title(150, 'W');
  WriteFavorites("<Favorites><item><title>" + title + "</title><url>http://w/</url></item></Favorites>");
  TMainFrm& f = Start();
  const std::string shown = f.FavoritesMemu->Items()[5].Caption;
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // kept is the title's shown part without the ellipsis. It must be a prefix of the title, fit in
  // 200 pixels, and be the longest such prefix: one more character passes 200.
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(title.rfind(kept, 0), 0u);
  EXPECT_LE(f.Canvas()->TextWidth(kept), 200);
  EXPECT_GT(f.Canvas()->TextWidth(title.substr(0, kept.size() + 1)), 200);
  // A title that already fits is returned unchanged, with no ellipsis.
  EXPECT_EQ(f.GetShowCaption("short"), "short");
  f.FavoritesShowButClick();
  EXPECT_EQ(f.favoriteview->Items().GetFirstNode()->Text(), shown);
  // Only the display is cut; the store still holds all 150 characters.
  EXPECT_EQ(File(), title);
}

TEST_F(MainFrmFavoritesTest, AClickPostsTheItemsTitleAndAddress) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  // News' children in menu order are Sub, Empty and Daily, so index 2 is Daily. Its click posts a
  // message, and the pump lets the address arrive.
  f.FavoritesMemu->Items()[5][2].Click();  // News / Daily
  hl::ProcessMessages();
  EXPECT_EQ(f.AddressText(), "http://daily/");
}

TEST_F(MainFrmFavoritesTest, TenThousandEntriesReloadedTwiceLeaveNoDuplicate) {
  std::string xml = "<Favorites>";
  // Ten thousand items without ids, so every id is assigned at load, and 9999 is among them.
  for (int i = 0; i < 10000; ++i) xml += "<item><title>t" + std::to_string(i) + "</title><url>u</url></item>";
  WriteFavorites(xml + "</Favorites>");
  TMainFrm& f = Start();
  // Entry 9999 is one of them: it must go on reload like every other.
  for (int round = 0; round < 2; ++round) f.SaveAndReloadFavorites();
  // After two rounds of save and reload there are still exactly 5 fixed entries plus 10000 items.
  // A reload that kept an old entry beside its new copy would raise the count.
  EXPECT_EQ(f.FavoritesMemu->Items().Count(), 5 + 10000);
  // The separator still sits at index 4, so the fixed entries were neither duplicated nor dropped.
  EXPECT_EQ(f.FavoritesMemu->Items()[4].Caption, "-");
  EXPECT_EQ(f.FavoritesMemu->Items()[5].Caption, "t0");
}

// ---- the panel --------------------------------------------------------------------------------

TEST_F(MainFrmFavoritesTest, PanelShowsFoldersFirstAtTheTopAndMovesThePageArea) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  // The page area's place with the panel hidden, compared again after the panel is hidden once
  // more.
  const TURLPos hidden = f.ComputeBrPostion();
  f.FavoritesShowButClick();
  ASSERT_TRUE(f.FavoritesFinishingPanel->Visible());
  std::string rows;
  // One row per visible node, prefixed by a dot per level. All folders come out expanded.
  for (vcl::TTreeNode* n : f.favoriteview->VisibleRows()) rows += std::string(size_t(n->Level()), '.') + n->Text() + " ";
  // Only the top level puts folders first: News and Tools before Search. Inside News, Daily keeps
  // its file place ahead of Sub and Empty.
  EXPECT_EQ(rows, "News .Daily .Sub ..Deep .Empty Tools .Editor Search ");
  const rtl::TPoint u = g_SkinControl->m_Distinctive.urlpanelstatuspos;
  // The panel is 316 pixels wide from the tab background's left edge. Its vertical span is taken
  // from the skin's status position and the skin panel's height.
  EXPECT_EQ(f.FavoritesFinishingPanel->BoundsRect(),
            (vcl::TRect{g_SkinControl->m_Tabbar.tabbkpanel.pos.Left, u.X, g_SkinControl->m_Tabbar.tabbkpanel.pos.Left + 316,
                        f.SkinPanel->Height() + u.Y}));
  const TURLPos shown = f.ComputeBrPostion();
  // The page area moves right by the panel's 316 pixels plus 4 and narrows by 316 plus 8. With a
  // client width of 1000, X is 320 and W is 676.
  EXPECT_EQ(shown.X, 316 + 4);
  EXPECT_EQ(shown.W, f.ClientWidth() - 316 - 8);
  // The tree sits 35 pixels in from the panel's left edge and is 37 pixels narrower than the
  // panel: 279 wide.
  EXPECT_EQ(f.favoriteview->Left(), f.FavoritesFinishingPanel->Left() + 35);
  EXPECT_EQ(f.favoriteview->Width(), 316 - 37);
  EXPECT_TRUE(f.favoriteview->Visible());
  f.HideSideButClick();
  EXPECT_FALSE(f.FavoritesFinishingPanel->Visible());
  EXPECT_FALSE(f.favoriteview->Visible());
  // Hiding the side bar gives back exactly the page area measured before the panel was shown.
  EXPECT_EQ(f.ComputeBrPostion().X, hidden.X);
  EXPECT_EQ(f.ComputeBrPostion().W, hidden.W);
}

// What the pointer resting on each favourites button shows, as the user sees it.
TEST_F(MainFrmFavoritesTest, TheFavouritesButtonsShowTheirHintsUnderThePointer) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  f.Show();
  hl::ProcessMessages();
  // Parks the pointer in the bottom-left corner for 3 seconds, so the previous hint ends. It then
  // moves to the control's centre, in form coordinates from OriginIn, and waits the application's
  // hint pause. It returns the hint text then on show.
  auto hintOver = [&](vcl::TControl* c) {
    hl::MouseMove(f, 1, f.ClientHeight() - 1);  // away first: a hint shows once per visit
    hl::AdvanceTime(3000);
    const vcl::TPoint o = c->OriginIn(&f);
    hl::MouseMove(f, o.X + c->Width() / 2, o.Y + c->Height() / 2);
    hl::AdvanceTime(vcl::Application->HintPause);
    return hl::HintShown();
  };
  ASSERT_TRUE(f.FavoritesShowBut->Visible());
  EXPECT_EQ(hintOver(f.FavoritesShowBut), "整理收藏夹");
  f.FavoritesShowButClick();
  ASSERT_TRUE(f.FavoritesFinishingPanel->Visible());
  // The side panel's button shows the same hint as the toolbar button that opens the panel.
  EXPECT_EQ(hintOver(f.side_favorite_But), "整理收藏夹");
  EXPECT_EQ(hintOver(f.HideSideBut), "隐藏侧边栏");
}

TEST_F(MainFrmFavoritesTest, DeleteTakesAFoldersSubtreeAndKeepsTheRestInOrder) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  f.FavoritesShowButClick();
  // Deleting the folder Sub also takes its item Deep. News keeps Daily and Empty in their order.
  f.favoriteview->SetSelected(PanelNode("Sub"));
  f.delfavoritesbutClick();
  EXPECT_EQ(File(), "News[Daily,Empty[]],Search,Tools[Editor]");
  f.favoriteview->SetSelected(PanelNode("Search"));
  f.delfavoritesbutClick();
  EXPECT_EQ(File(), "News[Daily,Empty[]],Tools[Editor]");
  // Five fixed entries plus the two remaining top-level favourites, News and Tools: the menu is
  // rebuilt after each delete.
  EXPECT_EQ(MenuCaptions(f.FavoritesMemu->Items()).size(), 5u + 2u);
}

// Each case starts a fresh window from kFavorites, selects the dragged row and drops at a point
// derived from the target's text rectangle. Then it compares the whole file.
TEST_F(MainFrmFavoritesTest, DropTable) {
  // kText is 4 pixels into the text, kIcon 8 pixels left of it, kIndent 5 pixels from the view's
  // left edge, kRight 3 pixels from its right edge, and kBelow 2 pixels above the view's bottom
  // with no target.
  enum TWhere { kText, kIcon, kIndent, kRight, kBelow };
  struct TCase {
    const char* dragged;
    const char* target;
    TWhere where;
    const char* file;
  } cases[] = {
      {"Search", "Tools", kText, "News[Daily,Sub[Deep],Empty[]],Tools[Editor,Search]"},
      {"Search", "Tools", kIcon, "News[Daily,Sub[Deep],Empty[]],Tools[Editor,Search]"},
      {"Editor", "Sub", kIndent, "News[Daily,Sub[Deep,Editor],Empty[]],Search,Tools[]"},
      {"Daily", "Tools", kText, "News[Sub[Deep],Empty[]],Search,Tools[Editor,Daily]"},
      // unchanged: below the rows, right of the text, onto an item, onto itself, a folder into
      // a folder inside it, onto an empty nested folder
      {"Search", nullptr, kBelow, nullptr},
      {"Search", "Tools", kRight, nullptr},
      {"Search", "Daily", kText, nullptr},
      {"Tools", "Tools", kText, nullptr},
      {"News", "Sub", kText, nullptr},
      {"Search", "Empty", kText, nullptr},
  };
  // kFavorites printed by Dump: the tree every refused drop must leave in place.
  const std::string unchanged = "News[Daily,Sub[Deep],Empty[]],Search,Tools[Editor]";
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + (c.target ? c.target : "-"));
    WriteFavorites(kFavorites);
    frm.reset();
    TMainFrm& f = Start();
    f.FavoritesShowButClick();
    vcl::TTreeView& view = *f.favoriteview;
    view.SetSelected(PanelNode(c.dragged));
    // Defaults to the kBelow point: 2 pixels above the bottom, under the last row.
    int x = 0, y = view.Height() - 2;
    if (c.target) {
      vcl::TTreeNode* t = PanelNode(c.target);
      const vcl::TRect text = t->DisplayRect(true);
      // y is 5 pixels below the top of the target's text, inside that row.
      y = text.Top + 5;
      x = c.where == kText ? text.Left + 4 : c.where == kIcon ? text.Left - 8 : c.where == kIndent ? 5 : view.Width() - 3;
      // A level-0 row has no indent, so a kIndent case aimed at one would really hit the row's
      // text; the case is failed instead.
      if (c.where == kIndent && t->Level() == 0) GTEST_FAIL() << "no indent at the top level";
    }
    f.favoriteviewDragDrop(x, y);
    // An accepted drop puts the dragged entry last in the target folder, for example
    // Tools[Editor,Search].
    EXPECT_EQ(File(), c.file ? c.file : unchanged);
  }
}

TEST_F(MainFrmFavoritesTest, NoDropNestsFoldersDeeperThanTheFileCanHold) {
  // d0 ... d61 nested, then a top-level Top[Sub[]] and an item: Top into d61 would reach 64,
  // into d62's place 65.
  std::string xml = "<Favorites>";
  // d0 to d61 nest 62 folders deep around one item. After them come Top holding Sub (2 levels) and
  // Top2 holding S holding T (3 levels).
  for (int i = 0; i < 62; ++i) xml += "<dir name='d" + std::to_string(i) + "'>";
  xml += "<item><title>x</title></item>";
  for (int i = 0; i < 62; ++i) xml += "</dir>";
  WriteFavorites(xml + "<dir name='Top'><dir name='Sub'/></dir><dir name='Top2'><dir name='S'><dir name='T'/></dir></dir></Favorites>");
  TMainFrm& f = Start();
  f.FavoritesShowButClick();
  vcl::TTreeView& view = *f.favoriteview;
  auto drop = [&](const char* dragged, const char* target) {
    view.SetSelected(PanelNode(dragged));
    // Scrolls so that only the last eight rows show. d61's row is among them, since only the item
    // x and the five rows of Top and Top2 follow it.
    view.SetTopRow(view.VisibleRows().size() > 8 ? int(view.VisibleRows().size()) - 8 : 0);
    vcl::TTreeNode* t = PanelNode(target);
    // The target row must be on screen, or a drop at its Y would land elsewhere.
    ASSERT_FALSE(t->DisplayRect(false).IsEmpty());
    // On the indent: the text of a node 61 levels deep lies far right of the panel.
    f.favoriteviewDragDrop(5, t->DisplayRect(false).Top + 5);
  };
  // The whole file before either drop. A refused drop must leave it identical.
  const std::string before = File();
  drop("Top2", "d61");  // 62 + 3 levels: refused
  EXPECT_EQ(File(), before);
  drop("Top", "d61");  // 62 + 2 = 64: taken
  EXPECT_NE(File(), before);
  // A fresh load of the written file measures 64 levels: the 62 of d0 to d61 plus Top and Sub.
  EXPECT_EQ(favourites::FolderDepth([&] {
              favourites::TFavoritesStore s;
              s.Load(FilePath());
              return std::move(s.List());
            }()),
            64);
}

TEST_F(MainFrmFavoritesTest, DoubleClickOnAnItemOpensItInANewTab) {
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  f.FavoritesShowButClick();
  const int tabs = f.TabCount();
  // A folder's double-click only toggles it, so the tab count stays put.
  f.favoriteview->SetSelected(PanelNode("News"));  // a folder: nothing
  f.favoriteviewDblClick();
  EXPECT_EQ(f.TabCount(), tabs);
  f.favoriteview->SetSelected(PanelNode("Deep"));
  // The log is emptied first, so only commands sent for this double-click are searched for the
  // address.
  log.clear();
  f.favoriteviewDblClick();
  hl::ProcessMessages();
  EXPECT_EQ(f.TabCount(), tabs + 1);
  bool opened = false;
  for (const std::string& l : log) opened |= l.find("http://deep/") != std::string::npos;
  EXPECT_TRUE(opened) << "no command carried the address";
}

// ---- adding -----------------------------------------------------------------------------------

TEST_F(MainFrmFavoritesTest, AddingIsRefusedWithoutATitleAndAddressAndOnTheStartPage) {
  WriteFavorites(kFavorites);
  // No arguments opens the start page, which has nothing to add, so no dialog is made.
  TMainFrm& f = Start({});  // the start page
  f.addfavoritesbutClick();
  EXPECT_EQ(f.FavoritesFrm(), nullptr);
  frm.reset();
  TMainFrm& g = Start();
  // A page with an address but an empty title is refused too.
  ShowPage("", "http://x/");
  g.addfavoritesbutClick();
  EXPECT_EQ(g.FavoritesFrm(), nullptr);
}

// No Favorites.xml exists, so the dialog's tree holds only its root node.
TEST_F(MainFrmFavoritesTest, WithoutAFileTheDialogShowsTheRootAndOkCreatesTheFile) {
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  EXPECT_TRUE(d.Visible());
  ASSERT_EQ(d.DirTreeView.Items().Count(), 1);
  EXPECT_EQ(d.DirTreeView.Items().GetFirstNode()->Text(), "收藏夹");
  EXPECT_EQ(d.NameEdt.Text(), "Added page");
  EXPECT_EQ(d.AddressEdt.Text(), "http://added/");
  // OK needs a chosen folder. Without one the dialog stays open and nothing is written.
  d.OKButClick();  // nothing chosen: nothing happens
  EXPECT_TRUE(d.Visible());
  d.DirTreeView.SetSelected(d.DirTreeView.Items().GetFirstNode());
  d.OKButClick();
  hl::ProcessMessages();
  EXPECT_FALSE(d.Visible());
  // Choosing the root writes a new file with the item at the top level.
  EXPECT_EQ(File(), "Added page");
}

TEST_F(MainFrmFavoritesTest, TheDialogIsAboveTheMainWindowSkinnedFromNormalAndDragged) {
  TMainFrm& f = Start();
  TFavoritesFrm& d = OpenAddDialog();
  hl::ProcessMessages();
  const hl::TWindowRecord w = hl::WindowOf(d);
  // The dialog stays above the main window and is tied to it as its transient.
  EXPECT_TRUE(w.KeepAbove);
  EXPECT_EQ(w.TransientFor, &f);
  EXPECT_EQ(d.ClientWidth(), 439);
  EXPECT_EQ(d.ClientHeight(), 392);
  const TNormal& n = g_SkinControl->m_Normal;
  // The skin's btnlist entries 1 and 2 give the push button cells. 255 there means no cell and is
  // reported as -1.
  EXPECT_EQ(d.PushUpCell(), n.btnlist[1] == 255 ? -1 : int(n.btnlist[1]));
  EXPECT_EQ(d.PushDownCell(), n.btnlist[2] == 255 ? -1 : int(n.btnlist[2]));
  // Of the two buttons checked, only OK carries an icon.
  EXPECT_EQ(d.CreateBut.ImgIcon, nullptr);
  EXPECT_NE(d.OKBut.ImgIcon, nullptr);
  // A press on the backdrop and a move with the button held: the window follows the pointer.
  const vcl::TRect before = d.BoundsRect();
  // A left press on the dialog's backdrop followed by moves with the button held must move the
  // window. Left changing is enough to prove it followed.
  hl::MouseDown(d, vcl::mbLeft, 200, 60);
  hl::MouseMove(d, 210, 70, {vcl::ssLeft});
  hl::MouseMove(d, 240, 90, {vcl::ssLeft});
  hl::MouseUp(d, vcl::mbLeft, 240, 90);
  EXPECT_NE(d.BoundsRect().Left, before.Left);
  d.CancelButClick();
  EXPECT_FALSE(d.Visible());
}

// Each label's caption in its own width, left of the edit or tree it names.
TEST_F(MainFrmFavoritesTest, LabelsHoldTheirCaptionsAtEveryFontSize) {
  // Each size restarts the window with that font size in User.ini, then opens a new dialog.
  for (int size : {9, 12}) {
    TFavoritesFrm& d = OpenAddDialogAtFontSize(size);
    const std::pair<TShellLabel*, vcl::TControl*> rows[] = {
        {&d.NameLabel, &d.NameEdt}, {&d.AddressLabel, &d.AddressEdt}, {&d.DirLabel, &d.DirTreeView},
        {&d.HintLabel, nullptr}, {&d.CaptionLabel, nullptr}};
    for (auto [label, named] : rows) {
      // A scratch bitmap measures each caption in the label's own font.
      vcl::TBitmap probe;
      probe.SetSize(10, 10);
      probe.Canvas().Font().Assign(label->Font());
      EXPECT_EQ(label->Font().Size(), size) << label->Caption();
      EXPECT_LE(probe.Canvas().TextWidth(label->Caption()), label->Width()) << label->Caption() << " at " << size;
      // A label's right edge must not reach into the control it names.
      if (named) EXPECT_LE(label->Left() + label->Width(), named->Left()) << label->Caption();
    }
    d.CancelButClick();
  }
}

// Each push button's caption lies inside the button (its ink found as what the caption adds
// to the button's picture), with a margin, at the fonts 9 and 12;
// the folder tree writes in the dialog's font.
TEST_F(MainFrmFavoritesTest, PushButtonCaptionsLieInsideTheirButtonsAtEveryFontSize) {
  // Each size restarts the window with that font, then opens a new dialog.
  for (int size : {9, 12}) {
    TFavoritesFrm& d = OpenAddDialogAtFontSize(size);
    hl::ProcessMessages();
    EXPECT_EQ(d.DirTreeView.Font().Name(), d.Font().Name());
    EXPECT_EQ(d.DirTreeView.Font().PixelSize(), d.Font().PixelSize());
    for (TLumoIcoButton* b : {&d.CreateBut, &d.OKBut, &d.CancelBut}) {
      // Paints the dialog with and without the button's caption. Pixels that differ between the
      // two are the caption's ink. The scan covers the button's rows and 8 pixels beyond each
      // side, so ink spilling out is also caught.
      const vcl::TBitmap with = hl::PaintWindow(d);
      b->SetCaptionShow(false);
      const vcl::TBitmap without = hl::PaintWindow(d);
      b->SetCaptionShow(true);
      int left = 1 << 20, right = -1;
      for (int y = b->Top(); y < b->Top() + b->Height(); ++y)
        for (int x = b->Left() - 8; x < b->Left() + b->Width() + 8; ++x)
          if (with.PixelARGB(x, y) != without.PixelARGB(x, y)) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      // right stays -1 if no pixel changed, meaning no caption was drawn at all.
      ASSERT_GE(right, 0) << b->Caption() << " at " << size;
      // At least 2 pixels from the left edge and 3 from the right.
      EXPECT_GE(left, b->Left() + 2) << b->Caption() << " at " << size;
      EXPECT_LE(right, b->Left() + b->Width() - 3) << b->Caption() << " at " << size;
      // The room left of the text is the icon's width plus a 3-pixel gap. A button without an icon
      // starts its room at its left edge.
      const int icon = b->ImgIcon ? 3 + int(b->ImgIcon->GetWidth()) : 0;
      // Centred in the room right of the icon.
      EXPECT_LE(std::abs((left - b->Left() - icon) - (b->Left() + b->Width() - 1 - right)), 3)
          << b->Caption() << " at " << size;
    }
    d.CancelButClick();
  }
}

TEST_F(MainFrmFavoritesTest, OkPutsTheItemLastInTheChosenFolderCutTo200Bytes) {
  WriteFavorites(kFavorites);
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  std::string folders;
  // Depth-first walk of the dialog's tree. Only the root and the folders appear.
  for (vcl::TTreeNode* n = d.DirTreeView.Items().GetFirstNode(); n; n = n->GetNext()) folders += n->Text() + " ";
  EXPECT_EQ(folders, "收藏夹 News Sub Empty Tools ");  // items are not shown
  EXPECT_EQ(d.DirTreeView.Selected(), nullptr);
  // 250 single-byte characters, so cutting to 200 bytes leaves 200 characters.
  d.NameEdt.SetText(std::string(250, 'n'));
  d.DirTreeView.SetSelected(DialogNode("Sub"));
  d.OKButClick();
  hl::ProcessMessages();
  // The new item goes last in Sub, after Deep, and the rest of the file keeps its order.
  EXPECT_EQ(File(), "News[Daily,Sub[Deep," + std::string(200, 'n') + "],Empty[]],Search,Tools[Editor]");
}

TEST_F(MainFrmFavoritesTest, StaleNumbersAfterTheReloadStillNameTheSameFolders) {
  WriteFavorites("<Favorites><dir name='A'/><dir name='B'/><dir name='C'/></Favorites>");
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  d.DirTreeView.SetSelected(DialogNode("A"));
  // Creating a folder saves and reloads at once. The new folder's node must stay in inline edit
  // through that reload.
  d.CreateButClick();  // a folder in A, at once, in its inline edit
  hl::ProcessMessages();  // the save and reload: B and C are numbered anew
  EXPECT_EQ(File(), "A[新建文件夹[]],B[],C[]");
  ASSERT_TRUE(d.DirTreeView.IsEditing());
  // The rename goes to the same folder even though ids were reassigned by the reload.
  d.DirTreeView.SetEditingText("X");
  d.DirTreeView.EndEdit(true);
  hl::ProcessMessages();
  EXPECT_EQ(File(), "A[X[]],B[],C[]");
  d.DirTreeView.SetSelected(DialogNode("X"));
  d.OKButClick();
  hl::ProcessMessages();
  // OK hides the dialog; it is shown again for the delete that follows.
  EXPECT_EQ(File(), "A[X[Added page]],B[],C[]");
  d.Show();
  d.DirTreeView.SetSelected(DialogNode("X"));
  d.N4Click();  // 删除
  hl::ProcessMessages();
  // Deleting X takes its item with it. A, B and C stay in order.
  EXPECT_EQ(File(), "A[],B[],C[]");
}

TEST_F(MainFrmFavoritesTest, CancelledNewFolderLeavesNoNodeAndTheNextRenameRenames) {
  WriteFavorites("<Favorites><dir name='A'/></Favorites>");
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  // With no folder chosen, the new folder's node is placed under the root node.
  d.N1Click();  // nothing chosen: under the root
  ASSERT_TRUE(d.DirTreeView.IsEditing());
  EXPECT_EQ(d.DirTreeView.EditingNode()->Parent(), d.DirTreeView.Items().GetFirstNode());
  // Cancelling the edit removes the new node and clears the pending-create flag, so the next edit
  // is an ordinary rename.
  d.DirTreeView.EndEdit(false);
  EXPECT_FALSE(d.m_bCreateDir);
  EXPECT_EQ(DialogNode("新建文件夹"), nullptr);
  d.DirTreeView.SetSelected(DialogNode("A"));
  d.DirTreeViewDblClick();
  d.DirTreeView.SetEditingText("Renamed");
  d.DirTreeView.EndEdit(true);
  hl::ProcessMessages();
  // The double-click starts a rename of A, and the rename is written.
  EXPECT_EQ(File(), "Renamed[]");
  // A new folder accepted blank keeps its name; a rename to blank keeps the old one.
  d.N1Click();  // under the chosen folder
  d.DirTreeView.SetEditingText("   ");
  d.DirTreeView.EndEdit(true);
  hl::ProcessMessages();
  EXPECT_EQ(File(), "Renamed[新建文件夹[]]");
  d.DirTreeView.SetSelected(DialogNode("Renamed"));
  d.DirTreeViewDblClick();
  d.DirTreeView.SetEditingText("  ");
  d.DirTreeView.EndEdit(true);
  hl::ProcessMessages();
  EXPECT_EQ(File(), "Renamed[新建文件夹[]]");
}

TEST_F(MainFrmFavoritesTest, NoNewFolderBelowTheDeepestLevelTheFileCanHold) {
  std::string xml = "<Favorites>";
  // Exactly kMaxFolderDepth folders nested, d0 the outermost, with nothing inside the innermost.
  for (int i = 0; i < favourites::kMaxFolderDepth; ++i) xml += "<dir name='d" + std::to_string(i) + "'>";
  for (int i = 0; i < favourites::kMaxFolderDepth; ++i) xml += "</dir>";
  WriteFavorites(xml + "</Favorites>");
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  vcl::TTreeNode* deepest = DialogNode("d" + std::to_string(favourites::kMaxFolderDepth - 1));
  ASSERT_NE(deepest, nullptr);
  d.DirTreeView.SetSelected(deepest);
  const std::string before = File();
  // Neither the button nor the context menu's entry may add a child below the deepest folder.
  d.CreateButClick();
  d.N1Click();
  hl::ProcessMessages();
  EXPECT_EQ(deepest->Count(), 0);
  EXPECT_FALSE(d.DirTreeView.IsEditing());
  EXPECT_EQ(File(), before);
}

TEST_F(MainFrmFavoritesTest, RenameDialogAndDeletingTheRootNode) {
  WriteFavorites("<Favorites><dir name='A'><dir name='Deep'/></dir></Favorites>");
  Start();
  TFavoritesFrm& d = OpenAddDialog();
  d.DirTreeView.SetSelected(DialogNode("Deep"));
  std::vector<std::string> answers = {"  ", "New name"};
  size_t round = 0;
  // Whenever the message loop idles with a rename dialog open, the hook fills in answers[round]
  // and presses OK. N2Click is expected to run such a loop until the dialog closes.
  hl::SetIdleHook([&] {
    if (TSetDirNameFrm* r = d.SetDirNameFrm()) {
      r->DirEdt.SetText(answers[round]);
      r->OKButClick();
    }
  });
  // A name of spaces only is refused, and the folder keeps its old name.
  d.N2Click();  // spaces only: nothing changes
  hl::ProcessMessages();
  EXPECT_EQ(File(), "A[Deep[]]");
  round = 1;
  d.DirTreeView.SetSelected(DialogNode("Deep"));
  d.N2Click();
  // The hook is cleared only after N2Click has returned, so it cannot answer a later dialog.
  hl::SetIdleHook(nullptr);
  hl::ProcessMessages();
  EXPECT_EQ(File(), "A[New name[]]");
  // The root node is not a favourite: removing it empties the view but leaves the file untouched.
  d.DirTreeView.SetSelected(d.DirTreeView.Items().GetFirstNode());
  d.N4Click();  // the root node: the view empties, the favourites stay
  hl::ProcessMessages();
  EXPECT_EQ(d.DirTreeView.Items().Count(), 0);
  EXPECT_EQ(File(), "A[New name[]]");
}

// ---- the shortcut folder ------------------------------------------------------------------------

TEST_F(MainFrmFavoritesTest, ImportRunsFiveSecondsAfterItsConfirmationAndNoDoesNothing) {
  const std::string ie = rtl::PathJoin(folder.Path(), "ie");
  // A subfolder of the shortcut folder holding one .url shortcut, and User.ini pointing the import
  // at that folder.
  std::filesystem::create_directories(ie + "/Folder");
  testsupport::WriteTextFile(ie + "/Folder/In.url", "[InternetShortcut]\r\nURL=http://in/\r\n");
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[OPTIONS]\nIEFAVORITES=" + ie + "\n");
  WriteFavorites(kFavorites);
  TMainFrm& f = Start();
  f.N55Click();
  ASSERT_NE(f.SelectIEFrm(), nullptr);
  EXPECT_TRUE(f.SelectIEFrm()->Visible());
  // Declining the confirmation imports nothing, even after 6 seconds.
  f.SelectIEFrm()->CancelButClick();  // 否
  hl::AdvanceTime(6000);
  EXPECT_EQ(File(), "News[Daily,Sub[Deep],Empty[]],Search,Tools[Editor]");
  f.N55Click();
  // After the second request nothing changes within 4 seconds. By 5.5 seconds the subfolder has
  // been added last, as a folder holding its shortcut's title.
  hl::AdvanceTime(4000);
  EXPECT_EQ(File(), "News[Daily,Sub[Deep],Empty[]],Search,Tools[Editor]");
  hl::AdvanceTime(1500);
  EXPECT_EQ(File(), "News[Daily,Sub[Deep],Empty[]],Search,Tools[Editor],Folder[In]");
}

TEST_F(MainFrmFavoritesTest, NoShortcutFolderSettingTellsTheUser) {
  // The setting is present but empty.
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[OPTIONS]\nIEFAVORITES=\n");
  TMainFrm& f = Start();
  // Import and export each tell the user the same text once, so exactly two prompts arrive.
  f.ImportIE();
  f.ExportIE();
  EXPECT_EQ(prompts, (std::vector<std::string>{"访问收藏夹主键错误！", "访问收藏夹主键错误！"}));
}

}  // namespace

// ---- the file cannot be written, or read ----

namespace {

// Tests where reading or writing Favorites.xml fails, on top of the same fixture.
class MainFrmFavoritesFileTest : public MainFrmFavoritesTest {
 protected:
  // Adds the page on show at the top level through the dialog's 确 定.
  void AddThroughDialog(const std::string& title, const std::string& url) {
    ShowPage(title, url);
    frm->addfavoritesbutClick();
    TFavoritesFrm& d = *frm->FavoritesFrm();
    // The root node is chosen, so the page is added at the top level.
    d.DirTreeView.SetSelected(d.DirTreeView.Items().GetFirstNode());
    d.OKButClick();
    hl::ProcessMessages();
  }
  // The menu's favourites only: entries from index 5, after the four fixed commands and the
  // separator.
  std::vector<std::string> TopMenu() {
    std::vector<std::string> out;
    const vcl::TMenuItem& m = frm->FavoritesMemu->Items();
    for (int i = 5; i < m.Count(); ++i) out.push_back(m[i].Caption + ":" + std::to_string(m[i].Tag));
    return out;
  }
};

TEST_F(MainFrmFavoritesFileTest, AFailedSaveIsToldAndTheEntryStaysUntilASaveWorks) {
  WriteFavorites("<Favorites><item><title>Old</title><url>http://old/</url></item></Favorites>");
  Start();
  // The exact bytes before the failed save. The file must come out unchanged, with no partial
  // write.
  const std::string before = ReadBytesOf(FilePath());
  {
    // The limit is scoped to the block, so the second add later runs without it.
    testsupport::TFileSizeLimit full(16);
    ASSERT_TRUE(full.Set());
    AddThroughDialog("Added page", "http://added/");
  }
  ASSERT_EQ(prompts.size(), 1u);
  // One prompt combining the failure text, the reason (the file passed the allowed size) and the
  // note that the entry is kept for the next save.
  EXPECT_EQ(prompts[0], std::string(kFavoritesSaveFailedText) + "（文件超过了允许的大小）。" + kKeptForNextSaveText);
  EXPECT_EQ(ReadBytesOf(FilePath()), before);
  // In the menu, numbered as a load would number it, and it opens.
  EXPECT_EQ(TopMenu(), (std::vector<std::string>{"Old:1", "Added page:2"}));
  EXPECT_TRUE(frm->FavoritesUnsaved());
  // Index 6 is the unsaved entry. Its click must open its address like any saved one.
  frm->FavoritesMemu->Items()[6].Click();
  hl::ProcessMessages();
  EXPECT_EQ(frm->AddressText(), "http://added/");
  // The next change that can be written writes both.
  AddThroughDialog("Second", "http://second/");
  // The next successful save writes the pending entry and the new one, in order, with no further
  // prompt.
  EXPECT_EQ(File(), "Old,Added page,Second");
  EXPECT_FALSE(frm->FavoritesUnsaved());
  EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(MainFrmFavoritesFileTest, WhatNoSaveCouldWriteIsWrittenAsTheWindowCloses) {
  Start();
  {
    testsupport::TFileSizeLimit full(16);
    AddThroughDialog("Added page", "http://added/");
  }
  // No file existed before, and the failed save created none.
  EXPECT_FALSE(rtl::FileExists(FilePath()));
  // Destroying the window writes the entry that no save managed to store.
  frm.reset();
  EXPECT_EQ(File(), "Added page");
}

TEST_F(MainFrmFavoritesFileTest, ADamagedFileIsToldAtStartKeptAsideAndWhatWasReadStays) {
  const std::string damaged =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites><item><title>Kept</title><url>http://kept/</url></item>"
      "<item><title>Cut in ha";
  WriteFavorites(damaged);
  Start();
  ASSERT_EQ(prompts.size(), 1u);
  // The prompt counts the items read before the break (here 1) and names the copy set aside.
  EXPECT_EQ(prompts[0], std::string(kFavoritesDamagedText) + "读出了损坏处之前的 1 项。原文件另存为 Favorites.xml.bad。");
  EXPECT_EQ(ReadBytesOf(FilePath() + ".bad"), damaged);
  // The damaged original stays in place, byte for byte, until a save replaces it.
  EXPECT_EQ(ReadBytesOf(FilePath()), damaged);
  EXPECT_EQ(TopMenu(), (std::vector<std::string>{"Kept:1"}));
  AddThroughDialog("Added page", "http://added/");
  // The first save writes only what was read plus the new entry.
  EXPECT_EQ(File(), "Kept,Added page");
  EXPECT_EQ(ReadBytesOf(FilePath() + ".bad"), damaged);
  // The copy set aside is not overwritten, and no second copy is made.
  EXPECT_FALSE(rtl::FileExists(FilePath() + ".bad.1"));
}

TEST_F(MainFrmFavoritesFileTest, GarbageIsToldAsUnreadableAndKept) {
  WriteFavorites("\x01\x02 not a favourites file \xff");
  Start();
  ASSERT_EQ(prompts.size(), 1u);
  // Nothing could be read, so the prompt carries no count, only the damage text and the name of
  // the copy.
  EXPECT_EQ(prompts[0], std::string(kFavoritesDamagedText) + "原文件另存为 Favorites.xml.bad。");
  EXPECT_EQ(TopMenu(), std::vector<std::string>{});
}

TEST_F(MainFrmFavoritesFileTest, TemporaryFilesOfKilledSavesAreClearedAtStart) {
  // A process that has ended: its pid is free.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string dead = rtl::PathJoin(folder.Path(), ".Favorites.xml.tmp" + std::to_string(child) + "-0");
  const std::string deadHistory = rtl::PathJoin(folder.Path(), ".Recent.ini.tmp" + std::to_string(child) + "-3");
  // A save under way in a process that still runs (this one), and a file of the user's.
  const std::string live = rtl::PathJoin(folder.Path(), ".Favorites.xml.tmp" + std::to_string(getpid()) + "-9");
  const std::string users = rtl::PathJoin(folder.Path(), ".notes.tmp-keep");
  for (const std::string& f : {dead, deadHistory, live, users}) ASSERT_TRUE(testsupport::WriteTextFile(f, "half"));
  Start();
  EXPECT_FALSE(rtl::FileExists(dead));
  EXPECT_FALSE(rtl::FileExists(deadHistory));
  EXPECT_TRUE(rtl::FileExists(live));
  EXPECT_TRUE(rtl::FileExists(users));
}

}  // namespace

namespace {

// The program folder is another user's: root ignores permission bits, so the window runs in a
// child process that gives them up first (nobody, over a folder it may read but not write).
TEST_F(MainFrmFavoritesFileTest, AReadOnlyFolderIsToldForTheFavouritesAndTheHistory) {
  WriteFavorites("<Favorites><item><title>Old</title><url>http://old/</url></item></Favorites>");
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Recent.ini"), "");
  // Every file becomes 0644 and every directory 0555, and then the folder itself 0555: readable
  // but not writable to anyone but root.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
    chmod(e.path().c_str(), e.is_directory() ? 0555 : 0644);
  chmod(folder.Path().c_str(), 0555);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As root, the child drops to uid and gid 65534 before starting, or exits with 10. Each later
    // check exits with its own code, which the parent reports.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    Start();
    AddThroughDialog("Added page", "http://added/");
    if (prompts.size() != 1) _exit(11);
    if (prompts[0] != std::string(kFavoritesSaveFailedText) + "（没有写入文件夹的权限）。" + kKeptForNextSaveText) _exit(12);
    if (TopMenu() != std::vector<std::string>{"Old:1", "Added page:2"}) _exit(13);
    frm->SaveURL("Visited", "http://visited/");
    // The history flush must report failure, and the failed write must be told as a second prompt.
    if (frm->FlushHistory()) _exit(14);
    hl::ProcessMessages();
    if (prompts.size() != 2 ||
        prompts[1] != std::string(kHistorySaveFailedText) + "（没有写入文件夹的权限）。" + kKeptForNextSaveText)
      _exit(15);
    // The visited page stays in memory, kept for a later save.
    if (frm->m_URLList.Count() != 1) _exit(16);
    // _exit skips destructors and exit handlers, so the child never runs the fixture's teardown or
    // the test framework's own exit work.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Write permission is given back before the checks, so a failed assertion still leaves a folder
  // that can be removed.
  chmod(folder.Path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
  // The failed save in the child wrote nothing: the file still holds only Old.
  EXPECT_EQ(File(), "Old");
}

}  // namespace
