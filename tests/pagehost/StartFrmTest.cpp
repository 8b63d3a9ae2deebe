// The start page on the headless backend: layout, Start.ini entries, search kinds and the
// requests it sends the shell, with the recording link.
#include <gmock/gmock.h>

#include <fstream>

#include "PageHostFixture.h"
#include "StartTestFiles.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace hl = vcl::headless;
using namespace starttest;

// Eight tiles from the eight-entry fixture, the search box's files, and the search endpoints
// pointing at a local address.
class StartFrmTest : public PageHostTest {
 protected:
  void PrepareFolder() override {
    WriteTileFiles(folder);
    WriteSearchFiles(folder);
    CopyFixture(StartIni(), folder + "/Start/Start.ini");
    std::ofstream(folder + "/User.ini") << "[FONT]\r\nNAME=DejaVu Sans\r\nSIZE=10\r\n"
                                        << "[ENDPOINTS]\r\nSEARCH_BAIDU=http://127.0.0.1:8001/\r\n"
                                        << "SEARCH_GOOGLE=http://127.0.0.1:8002\r\n" << UserIni();
  }
  // Subclasses override this to pick another Start.ini fixture.
  virtual std::string StartIni() const { return "Start-eight.ini"; }
  // These lines follow the ENDPOINTS lines with no section header of their own, so they land in
  // that section.
  virtual std::string UserIni() const { return ""; }

  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value.
  TStartFrm& Open(int32_t tab, int w, int h) {
    SetLogin(w, h, false);
    Start(tab);
    TStartFrm* f = StartFrm(tab);
    EXPECT_NE(f, nullptr);
    return *f;
  }
  // This is the position within the parent, which for tiles and search controls is the scroll box,
  // not the form.
  static vcl::TPoint At(const vcl::TControl& c) { return {c.Left(), c.Top()}; }
  // Where a control of the scroll box shows on the form.
  static vcl::TPoint Shown(TStartFrm& f, const vcl::TControl& c) {
    // The control's centre minus the scroll offset gives the point on the form; ClickOn aims
    // there.
    vcl::TPoint s = f.ScrollBoxBack.ScrollPos();
    return {c.Left() - s.X + c.Width() / 2, c.Top() - s.Y + c.Height() / 2};
  }
  // A click of its own, never the second half of a double-click.
  static void ClickOn(TStartFrm& f, const vcl::TControl& c) {
    vcl::TPoint p = Shown(f, c);
    // Moving the clock on a second first keeps two quick clicks from forming a double-click.
    hl::AdvanceTime(1000);
    hl::Click(f, p.X, p.Y);
  }
  static void ClickAt(TStartFrm& f, int x, int y) {
    hl::AdvanceTime(1000);
    hl::Click(f, x, y);
  }
};

// ---- layout ------------------------------------------------------------------------------------

TEST_F(StartFrmTest, LayoutAt1200x700) {
  // The expectations fit a block 1098 wide and 490 high, centred and offset by 10. At 1200 x 700
  // the offset is ((1200 - 1098) / 2, (700 - 490) / 2) = (51, 105). Tile 1 is then at (51 + 10,
  // 105 + 100) = (61, 205), and the search panel at (51 + 10 + (1098 - 473) / 2, 105 + 30) = (373,
  // 135).
  TStartFrm& f = Open(1, 1200, 700);
  ASSERT_EQ(f.TileCount(), 8);
  EXPECT_EQ(f.BoundsRect(), vcl::Rect(0, 0, 1200, 700));
  EXPECT_EQ(f.ScrollBoxBack.BoundsRect(), vcl::Rect(0, 0, 1200, 700));
  struct {
    int tile;
    vcl::TPoint at;
  } tiles[] = {{1, {61, 205}}, {2, {338, 205}}, {4, {892, 205}}, {5, {61, 415}}, {8, {892, 415}}};
  // Tiles are 277 apart across and 210 apart down, so tile 4 is at 61 + 3 * 277 = 892.
  for (auto& t : tiles) EXPECT_EQ(At(*f.Tile(t.tile - 1)), t.at) << "tile " << t.tile;
  EXPECT_EQ(At(f.SreachPanel), (vcl::TPoint{373, 135}));
  int kinds[] = {1, 2, 4, 5, 6};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(f.KindButton(kinds[i])), (vcl::TPoint{393 + 63 * i, 113})) << kinds[i];
  EXPECT_EQ(f.SreachBut.Left(), 746);
  // The top is 135 + 31 / 2 = 150 with integer division.
  EXPECT_EQ(f.SreachBut.Top(), 135 + (55 - 24) / 2);  // one tab_but.png cell high
  EXPECT_EQ(At(f.SreachEdit), (vcl::TPoint{508, 152}));
  EXPECT_EQ(At(f.SreachImagePanel), (vcl::TPoint{383, 145}));
  // The block fits inside 1200 x 700, so there is nothing to scroll.
  EXPECT_EQ(f.ScrollBoxBack.ScrollRange(), (vcl::TPoint{0, 0}));
}

TEST_F(StartFrmTest, ASmallPageAreaPutsTheBlockAtZeroAndScrolls) {
  // 800 x 400 is smaller than the block, so both offsets clamp to 0 and tile 1 sits at (10, 100).
  // The last tile ends at x 10 + 3 * 277 + 247 = 1088 and y 100 + 210 + 180 = 490, which leaves a
  // scroll range of (288, 90).
  TStartFrm& f = Open(1, 800, 400);
  EXPECT_EQ(At(*f.Tile(0)), (vcl::TPoint{10, 100}));
  EXPECT_EQ(At(f.SreachPanel), (vcl::TPoint{10 + (1098 - 473) / 2, 85 - 55}));
  EXPECT_EQ(f.ScrollBoxBack.ScrollRange(), (vcl::TPoint{288, 90}));
  f.ScrollBoxBack.SetScrollPos({288, 90});
  link->events.clear();
  // The viewport's bottom-right corner is tile 8's.
  ClickAt(f, 799, 399);
  EXPECT_THAT(link->events, ElementsAre("StartNewURL 1 http://tile8.example/p8"));
}

TEST_F(StartFrmTest, TheBlockFollowsTheNextSizeAndTheSameSizeDoesNotRelayout) {
  TStartFrm& f = Open(1, 1200, 700);
  // At 1000 x 600 the x offset clamps to 0 and the y offset is (600 - 490) / 2 = 55, so tile 1
  // goes to (10, 155).
  SetLogin(1000, 600, false);
  Command(WM_BR_MOVE, 1);
  EXPECT_EQ(f.m_iW, 1000);
  EXPECT_EQ(At(*f.Tile(0)), (vcl::TPoint{10, 155}));  // the row is wider than 1000: x offset 0
  // The tile is moved by hand, so a second layout at the same size would show as it being put
  // back.
  f.Tile(0)->SetLeft(3);
  Command(WM_BR_MOVE, 1);  // same size: nothing moves
  EXPECT_EQ(f.Tile(0)->Left(), 3);
}

// ---- Start.ini -----------------------------------------------------------------------------------

TEST_F(StartFrmTest, TilesTakeTheirEntriesTitlesHintsAndPictures) {
  TStartFrm& f = Open(1, 1200, 700);
  // Tile(1) is the second tile; its Tag carries the entry's ID.
  TLumoSquaredPanel& t = *f.Tile(1);
  EXPECT_EQ(t.Tag, 2);
  EXPECT_EQ(t.TitleCaption(), "站点2");
  EXPECT_EQ(t.Hint(), "站点2");
  EXPECT_TRUE(t.ShowHint());
  EXPECT_EQ(t.TitleRect(), vcl::Rect(8, 10, 200, 30));
  EXPECT_EQ(t.URLRect(), vcl::Rect(9, 33, 238, 171));
  EXPECT_EQ(t.NormalRect(), vcl::Rect(15, 40, 80, 90));
  ASSERT_NE(t.ImgURL, nullptr);
  EXPECT_EQ(t.ImgURL->GetPixel(5, 5), kSite);
  // The host's font (User.ini [FONT]) on tiles, kind buttons, search button and edit.
  EXPECT_EQ(form->m_FontName, "DejaVu Sans");
  // The font named in User.ini reaches tiles, kind buttons, the search button and the edit alike.
  for (const vcl::TControl* c : {static_cast<const vcl::TControl*>(&t), static_cast<const vcl::TControl*>(&f.SreachBut_4),
                                  static_cast<const vcl::TControl*>(&f.SreachBut),
                                  static_cast<const vcl::TControl*>(&f.SreachEdit)}) {
    EXPECT_EQ(c->Font().Name(), form->m_FontName) << c->Name();
    EXPECT_EQ(c->Font().Size(), form->m_FontSize) << c->Name();
  }
  EXPECT_EQ(f.Caption(), "起始页");
}

class StartFrmEdgeTest : public StartFrmTest {
 protected:
  std::string StartIni() const override { return "Start-edge.ini"; }
  void PrepareFolder() override {
    StartFrmTest::PrepareFolder();
    // This picture sits outside Start/; the expectations show that an entry reaching outside
    // Start/ gets no picture.
    WriteFlat(folder + "/x.jpg", 10, 10, 0xFF000000);
  }
};

TEST_F(StartFrmEdgeTest, EntriesAsTheFileHasThem) {
  TStartFrm& f = Open(1, 1200, 700);
  ASSERT_EQ(f.TileCount(), 8);
  // Two sections for 3: the first. An empty Name and a name leaving Start/: no picture. A name
  // in other letter case finds its file.
  EXPECT_EQ(f.Tile(2)->TitleCaption(), "第一个三");
  EXPECT_EQ(f.Tile(0)->TitleCaption(), "无图");
  EXPECT_EQ(f.Tile(0)->ImgURL, nullptr);
  EXPECT_EQ(f.Tile(1)->ImgURL, nullptr);
  EXPECT_EQ(f.Tile(1)->URLPic(), "");
  ASSERT_NE(f.Tile(3)->ImgURL, nullptr);
  // A number without entry: Default.jpg, no title, no hint. 9 is never shown.
  for (int i = 4; i < 8; ++i) {
    TLumoSquaredPanel& t = *f.Tile(i);
    EXPECT_EQ(t.TitleCaption(), "");
    EXPECT_EQ(t.Hint(), "");
    EXPECT_FALSE(t.ShowHint());
    // Tiles without an entry take a title rectangle 5 pixels higher than those with one.
    EXPECT_EQ(t.TitleRect(), vcl::Rect(8, 5, 200, 25));
    ASSERT_NE(t.ImgURL, nullptr);
    EXPECT_EQ(t.ImgURL->GetPixel(5, 5), kDefault);
  }
  for (int i = 0; i < 8; ++i) EXPECT_NE(f.Tile(i)->TitleCaption(), "九");
}

TEST_F(StartFrmEdgeTest, ATileWithoutAddressOrEntryDoesNothing) {
  TStartFrm& f = Open(1, 1200, 700);
  // Indexes 3, 4 and 7 are tiles 4, 5 and 8.
  for (int i : {3, 4, 7}) {  // empty URL, no entry, no entry
    ClickOn(f, *f.Tile(i));
    Pump();
    EXPECT_EQ(form->FindBr(1)->Style, tttStart) << "tile " << i + 1;
  }
  EXPECT_THAT(link->events, IsEmpty());
  EXPECT_TRUE(factory.livePages.empty());
  ClickOn(f, *f.Tile(2));
  EXPECT_THAT(link->events, ElementsAre("StartNewURL 1 http://first3.example/"));
}

// Addresses that are blanks only: one quoted (the file reader keeps blanks inside quotes) and a
// tab; tile 3 differs from them in its address alone.
class StartFrmBlankAddressTest : public StartFrmTest {
 protected:
  void PrepareFolder() override {
    StartFrmTest::PrepareFolder();
    // Binary mode keeps the "\r\n" line ends exactly as written.
    std::ofstream(folder + "/Start/Start.ini", std::ios::binary)
        << "[A]\r\nID=1\r\nName=site1.png\r\nCaption=a\r\nURL=\"   \"\r\n"
        << "[B]\r\nID=2\r\nName=site2.png\r\nCaption=b\r\nURL=\"\t\"\r\n"
        << "[C]\r\nID=3\r\nName=site3.png\r\nCaption=c\r\nURL=\"http://c.example/\"\r\n";
  }
};

TEST_F(StartFrmBlankAddressTest, ATileWhoseAddressIsBlanksDoesNothing) {
  TStartFrm& f = Open(1, 1200, 700);
  for (int i : {0, 1}) {
    // The click handler is called directly, so no mouse position or timing is involved.
    f.RecommendPanelOnClick(f.Tile(i));
    Pump();
    EXPECT_EQ(form->FindBr(1)->Style, tttStart) << "tile " << i + 1;
  }
  EXPECT_THAT(link->events, IsEmpty());
  f.RecommendPanelOnClick(f.Tile(2));
  EXPECT_THAT(link->events, ElementsAre("StartNewURL 1 http://c.example/"));
}

class StartFrmNoIniTest : public StartFrmTest {
 protected:
  // No Start.ini is written, so every tile falls back to the default picture and has no address.
  void PrepareFolder() override {
    WriteTileFiles(folder);
    WriteSearchFiles(folder);
  }
};

TEST_F(StartFrmNoIniTest, EightDefaultTilesWhoseClicksDoNothing) {
  TStartFrm& f = Open(1, 1200, 700);
  ASSERT_EQ(f.TileCount(), 8);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(f.Tile(i)->ImgURL, nullptr);
    EXPECT_EQ(f.Tile(i)->ImgURL->GetPixel(0, 0), kDefault);
    ClickOn(f, *f.Tile(i));
  }
  Pump();
  EXPECT_THAT(link->events, IsEmpty());
  EXPECT_EQ(form->FindBr(1)->Style, tttStart);
}

class StartFrmNoBackgroundsTest : public StartFrmTest {
 protected:
  void PrepareFolder() override {
    WriteTileFiles(folder, false);
    // The normal background exists but the hot one does not, and that alone leaves the page
    // without tiles.
    WriteFlat(folder + "/Skin/Default/squared_normal.png", 100, 100, kNormal);  // hot one missing
    WriteSearchFiles(folder);
    CopyFixture("Start-eight.ini", folder + "/Start/Start.ini");
  }
};

TEST_F(StartFrmNoBackgroundsTest, NoTilesAndTheBoxCentredAlone) {
  TStartFrm& f = Open(1, 1200, 700);
  EXPECT_EQ(f.TileCount(), 0);
  EXPECT_EQ(At(f.SreachPanel), (vcl::TPoint{374, 135}));
  // A skin change to a skin with both pictures leaves a page without tiles so.
  WriteFlat(folder + "/Skin/Default/squared_hot.png", 100, 100, kHot);
  // SendMessage is handled before it returns, so the tile count can be read right away.
  vcl::SendMessage(f.Handle(), WM_BR_RELOADSKIN);
  EXPECT_EQ(f.TileCount(), 0);
}

TEST_F(StartFrmTest, ReloadSkinTakesTheNewSkinsBackgroundsWhenBothExist) {
  TStartFrm& f = Open(1, 1200, 700);
  WriteFlat(folder + "/Skin/Other/squared_normal.png", 100, 100, 0xFF00FFFF);
  // The appended section moves the skin path to Other, and LoadConfig reads the changed User.ini.
  std::ofstream(folder + "/User.ini", std::ios::app) << "[SKIN]\r\nPATH=Other\r\n";
  form->LoadConfig();
  vcl::SendMessage(f.Handle(), WM_BR_RELOADSKIN);
  // Other has only a normal background, so the pair from the previous skin stays.
  EXPECT_EQ(f.Tile(0)->ImgNormal->GetPixel(0, 0), kNormal);  // the hot one is missing there
  WriteFlat(folder + "/Skin/Other/squared_hot.png", 100, 100, 0xFFFF00FF);
  vcl::SendMessage(f.Handle(), WM_BR_RELOADSKIN);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(f.Tile(i)->ImgNormal->GetPixel(0, 0), 0xFF00FFFFu);
    EXPECT_EQ(f.Tile(i)->ImgHot->GetPixel(0, 0), 0xFFFF00FFu);
    ASSERT_NE(f.Tile(i)->ImgURL, nullptr);
  }
}

// ---- tile clicks, background and search: what goes to the shell ---------------------------------

TEST_F(StartFrmTest, ATileClickPostsTheOpenURLThenTellsTheShell) {
  TStartFrm& f = Open(1, 1200, 700);
  // The shell hears at once; the switch of the tab's style waits until the posted block is handled
  // by Pump.
  f.RecommendPanelOnClick(f.Tile(1));
  // Sent at once; the tab switches when the posted block is handled.
  EXPECT_THAT(link->events, ElementsAre("StartNewURL 1 http://tile2.example/p2"));
  EXPECT_EQ(form->FindBr(1)->Style, tttStart);
  Pump();
  EXPECT_EQ(form->FindBr(1)->Style, tttURL);
  EXPECT_THAT(LogOf("page1 Navigate"), ElementsAre("page1 Navigate http://tile2.example/p2"));
  EXPECT_FALSE(f.FrameShowing());
  // The same through the mouse, on the way back to the start page.
  Start(1);
  link->events.clear();
  ClickOn(f, *f.Tile(4));
  Pump();
  EXPECT_THAT(link->events, ElementsAre("StartNewURL 1 http://tile5.example/p5"));
  EXPECT_EQ(form->FindBr(1)->URL, "http://tile5.example/p5");
}

TEST_F(StartFrmTest, NotHotOrNoLinkTheTabStillSwitchesAndNothingIsSent) {
  TStartFrm& f = Open(1, 1200, 700);
  // Starting tab 2 makes it the hot tab, so tab 1 is no longer hot.
  Start(2);  // tab 2 is hot now
  ClickOn(f, *f.Tile(0));
  Pump();
  EXPECT_EQ(form->FindBr(1)->Style, tttURL);
  EXPECT_THAT(LogOf("page1 Navigate"), ElementsAre("page1 Navigate http://tile1.example/p1"));
  TStartFrm& g = *StartFrm(2);
  link->usable = false;
  ClickOn(g, *g.Tile(2));
  Pump();
  EXPECT_EQ(form->FindBr(2)->Style, tttURL);
  // The link heard nothing from either click: not from tab 1, which was not hot, and not from tab
  // 2, whose link was unusable.
  EXPECT_THAT(link->events, IsEmpty());
}

TEST_F(StartFrmTest, BackgroundClickAndSearchSendOnlyWhenUsableAndHot) {
  TStartFrm& f = Open(1, 1200, 700);
  // The background click is sent only while the link is usable and this tab is hot. With the hot
  // tab set to 7, nothing is sent.
  ClickAt(f, 5, 5);  // the empty background
  EXPECT_THAT(link->events, ElementsAre("MostTop"));
  link->events.clear();
  link->usable = false;
  ClickAt(f, 5, 5);
  ClickOn(f, f.SreachBut);
  link->usable = true;
  form->m_HotTabID = 7;
  ClickAt(f, 5, 5);
  ClickOn(f, f.SreachBut);
  EXPECT_THAT(link->events, IsEmpty());
  form->m_HotTabID = 1;
  ClickOn(f, f.SreachBut);
  // The edit is empty, so the search address ends with an empty wd=.
  EXPECT_THAT(link->events, ElementsAre("NewURL http://127.0.0.1:8001/s?wd="));
}

TEST_F(StartFrmTest, EnterInTheEditSearchesWithTheTextAsTyped) {
  TStartFrm& f = Open(1, 1200, 700);
  ClickOn(f, f.SreachEdit);
  EXPECT_TRUE(f.SreachEdit.Focused());
  hl::TypeText(f, " a b");
  hl::PressKey(f, vcl::VK_RETURN);
  // Every byte is percent-encoded, letters included: " a b" becomes %20%61%20%62.
  EXPECT_THAT(link->events, ElementsAre("NewURL http://127.0.0.1:8001/s?wd=%20%61%20%62"));
  EXPECT_EQ(f.SreachEdit.Text(), " a b");  // the text stays
}

TEST_F(StartFrmTest, SelectingGoogleChangesButtonLogoAndTheNextSearch) {
  TStartFrm& f = Open(1, 1200, 700);
  EXPECT_EQ(f.SreachBut_1.State(), bsURLDown);
  EXPECT_EQ(f.SreachBut.Hint(), "搜索");
  EXPECT_TRUE(f.SreachBut.ShowHint());
  ClickOn(f, f.SreachBut_2);
  EXPECT_EQ(f.m_iSelectBut, 2);
  EXPECT_EQ(f.SreachBut.Caption(), "Google搜索");
  EXPECT_EQ(f.SreachBut.Hint(), "Google搜索");
  EXPECT_EQ(f.SreachImagePanel.ImgString(), folder + "/Sreach/google.gif");
  EXPECT_NE(f.SreachImagePanel.ImgMain, nullptr);
  EXPECT_EQ(f.SreachBut_2.State(), bsURLDown);
  for (int k : {1, 4, 5, 6}) EXPECT_EQ(f.KindButton(k).State(), bsURLUp) << k;
  f.SreachEdit.SetText("ab");
  ClickOn(f, f.SreachBut);
  EXPECT_THAT(link->events, ElementsAre("NewURL http://127.0.0.1:8002/search?q=%61%62"));
  // Back to a kind of the other provider: its caption and hint.
  ClickOn(f, f.SreachBut_6);
  EXPECT_EQ(f.SreachBut.Caption(), "百度一下");
  EXPECT_EQ(f.SreachBut.Hint(), "百度一下，你就知道");
  // Kind 6 has no endpoint in User.ini here, so its built-in host is used.
  EXPECT_EQ(f.getSelectURL("x"), "https://zhidao.baidu.com/q?word=%78&tn=ikaslist&ct=17");
}

TEST_F(StartFrmTest, AMissingLogoLeavesTheLogoEmpty) {
  TStartFrm& f = Open(1, 1200, 700);
  // Kind 5's logo file is removed before it is selected.
  std::filesystem::remove(folder + "/Sreach/pic.gif");
  ClickOn(f, f.SreachBut_5);
  EXPECT_EQ(f.SreachImagePanel.ImgMain, nullptr);
  EXPECT_EQ(f.m_iSelectBut, 5);
}

// ---- getSelectURL and the endpoints --------------------------------------------------------------

TEST(StartSearchURL, EncodesEveryGbkByte) {
  // Text is converted to GBK and every byte is written as %XX in capital hex. A character GBK
  // lacks becomes "?" (%3F), and a kind without a search path (3 here) gives an empty address.
  struct {
    int kind;
    const char* text;
    const char* url;
  } cases[] = {
      {1, "a b", "https://s.example/s?wd=%61%20%62"},
      {1, "\t", "https://s.example/s?wd=%09"},
      {1, "中文", "https://s.example/s?wd=%D6%D0%CE%C4"},
      {1, "\xF0\x9F\x98\x80", "https://s.example/s?wd=%3F"},  // an emoji: GBK has none
      {1, "", "https://s.example/s?wd="},
      {2, "Q", "https://s.example/search?q=%51"},
      {4, "1", "https://s.example/v?word=%31"},
      {5, "~", "https://s.example/i?word=%7E"},
      {6, "", "https://s.example/q?word=&tn=ikaslist&ct=17"},
      {3, "a", ""},  // there is no kind 3
  };
  for (auto& c : cases) EXPECT_EQ(StartSearchURL(c.kind, "https://s.example", c.text), c.url) << c.text;
}

class StartEndpointTest : public StartFrmTest {
 protected:
  // The kind-4 endpoint uses the file scheme and the kind-5 one the javascript scheme. The kind-6
  // one is http but carries a path, and the expectations show it refused as well.
  std::string UserIni() const override {
    return "SEARCH_VIDEO=file://x\r\nSEARCH_PICTURE=javascript:alert(1)\r\nSEARCH_QUESTION=http://h.example/path\r\n";
  }
};

TEST_F(StartEndpointTest, BadEndpointSettingsFallBackToTheDefaults) {
  TStartFrm& f = Open(1, 1200, 700);
  struct {
    int kind;
    const char* url;
  } cases[] = {{4, "https://v.baidu.com/v?word=%61"}, {5, "https://image.baidu.com/i?word=%61"},
               {6, "https://zhidao.baidu.com/q?word=%61&tn=ikaslist&ct=17"}, {1, "http://127.0.0.1:8001/s?wd=%61"}};
  // The valid local endpoint for kind 1 still holds next to the three that fell back to their
  // defaults.
  for (auto& c : cases) {
    f.SelectKind(c.kind);
    EXPECT_EQ(f.getSelectURL("a"), c.url);
  }
}

}  // namespace
