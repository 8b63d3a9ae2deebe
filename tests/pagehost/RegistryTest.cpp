// The tab registry: open-URL, start, show/hide, close and the navigation commands, as the shell
// sends them, seen through what the fake plugs and pages were asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagehost/PageHostFixture.h"

using namespace pagehost;

using ::testing::ElementsAre;

TEST_F(PageHostTest, OpenURLForANewTabMakesAPlugAndAPageAndNavigatesOnce) {
  OpenURL(7, "http://a.example/", 707);
  PBrRecord r = form->FindBr(7);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Style, tttURL);
  EXPECT_EQ(r->BrFrmHandle, 707);
  EXPECT_EQ(r->URL, "http://a.example/");
  ASSERT_NE(r->Plug, nullptr);
  EXPECT_EQ(r->Plug->Socket(), 707u);
  EXPECT_THAT(LogOf("page1 Navigate"), ElementsAre("page1 Navigate http://a.example/"));
  EXPECT_TRUE(URLFrm(7)->FrameShowing());
  EXPECT_EQ(URLFrm(7)->m_iW, 800);
  EXPECT_EQ(URLFrm(7)->m_iH, 600);
  EXPECT_EQ(form->m_HotTabID, 7);
  // The page sits in its own tab's plug.
  EXPECT_TRUE(static_cast<TFakePlug*>(r->Plug.get())->Contains(Page(7)->Widget()));
}

TEST_F(PageHostTest, TheSameAddressAgainRefreshesInsteadOfNavigating) {
  OpenURL(1, "http://a.example/x");
  Page(1)->Events.OnLoadCommitted("http://a.example/x");
  // Letter case of the scheme and host and surrounding blanks do not make another address.
  OpenURL(1, "  HTTP://A.EXAMPLE/x ");
  EXPECT_EQ(LogOf("page1 Navigate").size(), 1u);
  EXPECT_EQ(LogOf("page1 Refresh").size(), 1u);
  EXPECT_EQ(factory.livePages.size(), 1u);
}

// Only the address the page shows now refreshes: the page's own links, forms and redirects move
// it on from the last address the shell sent, and a page still loading shows the old one.
TEST_F(PageHostTest, OnlyTheAddressOnShowRefreshes) {
  struct {
    const char* name;
    const char* sent;       // the tab's open-URL before
    const char* shown;      // what the page committed since; empty: nothing yet
    const char* typed;
    bool refreshes;
  } cases[] = {
      {"a link moved the page on: its old address opens again", "http://a.example/a", "http://a.example/b",
       "http://a.example/a", false},
      {"the same without the scheme", "a.example/a", "http://a.example/b", "a.example/a", false},
      {"the page on show, with its scheme", "http://a.example/a", "http://a.example/b", "http://a.example/b", true},
      {"the page on show, as typed without the scheme", "http://a.example/a", "http://a.example/b",
       " A.EXAMPLE/b ", true},
      {"a host without its slash", "http://a.example/x", "http://a.example/", "http://a.example", true},
      {"a form's answer: its form page opens, nothing is posted", "http://a.example/form",
       "http://a.example/answer", "http://a.example/form", false},
      {"still loading: nothing is on show yet", "http://a.example/a", "", "http://a.example/a", false},
      {"another path by its letter case: /Doc after /doc", "http://a.example/doc", "http://a.example/doc",
       "http://a.example/Doc", false},
      {"another query by its letter case", "http://a.example/f?q=a", "http://a.example/f?q=a",
       "http://a.example/f?q=A", false},
      {"the host in capitals is the same server", "http://a.example/doc", "http://a.example/doc",
       "HTTP://A.Example/doc", true},
  };
  int32_t tab = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenURL(++tab, c.sent);
    if (*c.shown) Page(tab)->Events.OnLoadCommitted(c.shown);
    const std::string page = Page(tab)->Name();
    factory.log.clear();
    OpenURL(tab, c.typed);
    Pump();
    EXPECT_EQ(LogOf(page + " Refresh").size(), c.refreshes ? 1u : 0u);
    EXPECT_EQ(LogOf(page + " Navigate").size(), c.refreshes ? 0u : 1u);
  }
}

// The answer to a posted form on show: its address typed loads it afresh, never a reload that
// would ask to post the form again.
TEST_F(PageHostTest, AFormsAnswerOnShowIsLoadedAfreshWhenItsAddressIsTyped) {
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "a posted form's answer" : "a page got by its address");
    const int32_t tab = answer ? 31 : 30;
    OpenURL(tab, "http://a.example/form");
    Page(tab)->formAnswer = answer;
    Page(tab)->Events.OnLoadCommitted("http://a.example/post");
    const std::string page = Page(tab)->Name();
    factory.log.clear();
    OpenURL(tab, "http://a.example/post");
    Pump();
    EXPECT_EQ(LogOf(page + " Refresh").size(), answer ? 0u : 1u);
    EXPECT_EQ(LogOf(page + " Navigate").size(), answer ? 1u : 0u);
  }
}

// Within the page (a fragment, history.pushState) the address on show follows.
TEST_F(PageHostTest, AMoveWithinThePageIsTheAddressOnShow) {
  OpenURL(1, "http://a.example/a");
  Page(1)->Events.OnLoadCommitted("http://a.example/a");
  Page(1)->Events.OnAddressChanged("http://a.example/a#part");
  factory.log.clear();
  OpenURL(1, "http://a.example/a");
  EXPECT_EQ(LogOf("page1 Navigate").size(), 1u);
  OpenURL(1, "http://a.example/a#part");
  Page(1)->Events.OnAddressChanged("http://a.example/a#part");
  factory.log.clear();
  OpenURL(1, "http://a.example/a#part");
  Pump();
  EXPECT_EQ(LogOf("page1 Refresh").size(), 1u);
}

TEST_F(PageHostTest, ABAOnOneTabNavigatesThreeTimes) {
  OpenURL(1, "http://a.example/");
  OpenURL(1, "http://b.example/");
  OpenURL(1, "http://a.example/");
  EXPECT_THAT(LogOf("page1 Navigate"),
              ElementsAre("page1 Navigate http://a.example/", "page1 Navigate http://b.example/",
                          "page1 Navigate http://a.example/"));
  EXPECT_EQ(LogOf("page1 Refresh").size(), 0u);
  EXPECT_EQ(form->FindBr(1)->URL, "http://a.example/");
}

TEST_F(PageHostTest, URLToStartAndBackDestroysTheURLFrameAndKeepsTheStartPage) {
  OpenURL(3, "http://a.example/");
  Start(3);
  PBrRecord r = form->FindBr(3);
  EXPECT_EQ(r->Style, tttStart);
  EXPECT_EQ(r->URLFrm, nullptr);
  ASSERT_NE(r->StartFrm, nullptr);
  EXPECT_TRUE(r->StartFrm->FrameShowing());
  EXPECT_EQ(LogOf("page1 Destroyed").size(), 1u);

  OpenURL(3, "http://a.example/");
  EXPECT_EQ(r->Style, tttURL);
  ASSERT_NE(r->URLFrm, nullptr);
  EXPECT_THAT(LogOf("page2 Navigate"), ElementsAre("page2 Navigate http://a.example/"));
  EXPECT_TRUE(r->URLFrm->FrameShowing());
  // Hidden, not freed: the same sheet comes back on the next start.
  ASSERT_NE(r->StartFrm, nullptr);
  EXPECT_FALSE(r->StartFrm->FrameShowing());
  TStartFrm* kept = r->StartFrm.get();
  Start(3);
  EXPECT_EQ(r->StartFrm.get(), kept);
  EXPECT_EQ(LogOf("start2").size(), 0u);
}

TEST_F(PageHostTest, StartForANewTabShowsTheStartPageAndNavigatesNothing) {
  Start(4);
  PBrRecord r = form->FindBr(4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Style, tttStart);
  EXPECT_EQ(r->URL, "");
  ASSERT_NE(r->StartFrm, nullptr);
  EXPECT_TRUE(r->StartFrm->FrameShowing());
  EXPECT_EQ(r->StartFrm->m_iW, 800);
  EXPECT_TRUE(factory.livePages.empty());
}

TEST_F(PageHostTest, ATabSheetOfZeroIsRefusedAndNoRecordIsMade) {
  OpenURL(5, "http://a.example/", 0);
  Start(6, 0);
  EXPECT_EQ(form->FindBr(5), nullptr);
  EXPECT_EQ(form->FindBr(6), nullptr);
  EXPECT_EQ(form->RecordCount(), 0);
  EXPECT_TRUE(factory.livePages.empty());
  // A tile's open-URL (tab sheet 0) for a tab that exists re-points it as usual.
  Start(6);
  OpenURL(6, "http://tile.example/", 0);
  EXPECT_EQ(form->FindBr(6)->Style, tttURL);
  EXPECT_EQ(LogOf("page1 Navigate").size(), 1u);
}

TEST_F(PageHostTest, ShowHideShowsOneTabAndHidesTheOthersAfterTheHandlerReturns) {
  OpenURL(1, "http://a.example/");
  OpenURL(2, "http://b.example/");
  Start(3);
  // Every new tab showed itself; show/hide decides.
  for (vcl::UINT msg : {WM_BR_SHOWHIDE, WM_BR_SHOW2HIDE}) {
    ShowHide(2, 3, msg);
    EXPECT_EQ(form->m_HotTabID, 2);
    EXPECT_FALSE(URLFrm(1)->FrameShowing());
    EXPECT_TRUE(URLFrm(2)->FrameShowing());
    EXPECT_FALSE(StartFrm(3)->FrameShowing());
    ShowHide(3, 2, msg);
    EXPECT_EQ(form->m_HotTabID, 3);
    EXPECT_FALSE(URLFrm(1)->FrameShowing());
    EXPECT_FALSE(URLFrm(2)->FrameShowing());
    EXPECT_TRUE(StartFrm(3)->FrameShowing());
  }
  // Posted, not sent: the handler returns with every frame as it was, the queue does the rest.
  form->MsgBrShowHide(std::make_unique<TShowHideBlock>(TShowHideBlock{1, 3}));
  EXPECT_EQ(form->m_HotTabID, 1);
  EXPECT_FALSE(URLFrm(1)->FrameShowing());
  EXPECT_TRUE(StartFrm(3)->FrameShowing());
  Pump();
  EXPECT_TRUE(URLFrm(1)->FrameShowing());
  EXPECT_FALSE(StartFrm(3)->FrameShowing());
}

TEST_F(PageHostTest, ShowHideOfAnUnknownTabChangesNothing) {
  OpenURL(1, "http://a.example/");
  OpenURL(2, "http://b.example/");
  ShowHide(1);
  size_t logSize = factory.log.size();
  ShowHide(99, 1);
  EXPECT_EQ(form->m_HotTabID, 1);
  EXPECT_TRUE(URLFrm(1)->FrameShowing());
  EXPECT_EQ(factory.log.size(), logSize);
}

TEST_F(PageHostTest, CloseTabFreesItsFramesThenItsPlugAndUnknownTabsAreIgnored) {
  OpenURL(1, "http://a.example/");
  Start(1);
  OpenURL(1, "http://b.example/");  // a record with both frames
  OpenURL(2, "http://c.example/");
  Command(WM_BR_CLOSEBR, 42);
  EXPECT_EQ(form->RecordCount(), 2);
  factory.log.clear();
  Command(WM_BR_CLOSEBR, 1);
  EXPECT_EQ(form->FindBr(1), nullptr);
  EXPECT_EQ(form->RecordCount(), 1);
  EXPECT_THAT(LogOf("plug101"), ElementsAre("plug101 Remove bar2", "plug101 Remove page2", "plug101 Remove start1",
                                            "plug101 Destroyed with 0 children"));
  EXPECT_NE(form->FindBr(2), nullptr);
  EXPECT_EQ(factory.livePlugs.count(101), 0u);
}

TEST_F(PageHostTest, BackAndForwardFollowThePageStateAndPauseAndStopNeedNoFlag) {
  OpenURL(1, "http://a.example/");
  TFakePage* page = Page(1);
  page->busy = false;
  factory.log.clear();
  Command(WM_BR_BACK, 1);
  Command(WM_BR_FORWARD, 1);
  EXPECT_TRUE(LogOf("page1 Go").empty());

  page->Events.OnBackForwardChanged(true, false);
  EXPECT_TRUE(form->FindBr(1)->bBack);
  EXPECT_FALSE(form->FindBr(1)->bForward);
  URLFrm(1)->m_Complete = true;
  Command(WM_BR_BACK, 1);
  Command(WM_BR_FORWARD, 1);
  EXPECT_THAT(LogOf("page1 Go"), ElementsAre("page1 GoBack"));
  EXPECT_FALSE(URLFrm(1)->m_Complete);

  factory.log.clear();
  page->busy = true;
  Command(WM_BR_PAUSE, 1);
  Command(WM_BR_STOP, 1);
  Command(WM_BR_REF, 1);
  // Busy: stopped first; pause and stop then stop again.
  EXPECT_THAT(factory.log, ElementsAre("page1 Stop", "page1 Stop", "page1 Stop", "page1 Refresh"));
  // Commands for a tab that has no record do nothing.
  factory.log.clear();
  for (vcl::UINT msg : {WM_BR_BACK, WM_BR_FORWARD, WM_BR_PAUSE, WM_BR_REF, WM_BR_STOP, WM_BR_MOVE,
                        WM_BR_SETFOCUS, WM_BR_SHOWSOURCE, WM_BR_FIND})
    Command(msg, 55);
  EXPECT_TRUE(factory.log.empty());
}

TEST_F(PageHostTest, MoveFitsAShowingFrameToTheNewAreaAndLeavesAHiddenOneAlone) {
  OpenURL(1, "http://a.example/");
  OpenURL(2, "http://b.example/");
  ShowHide(2);
  form->PageArea().StoreMove(TIPCRect{5, 6, 1024, 700});
  Command(WM_BR_MOVE, 2);
  Command(WM_BR_MOVE, 1);
  EXPECT_EQ(URLFrm(2)->m_iW, 1024);
  EXPECT_EQ(URLFrm(2)->m_iH, 700);
  EXPECT_EQ(URLFrm(1)->m_iW, 800);
  EXPECT_FALSE(URLFrm(1)->FrameShowing());
  // The page area is read as one unit.
  pagehost::TPageAreaValues a = form->Area();
  EXPECT_EQ(a.m_iX, 5);
  EXPECT_EQ(a.m_iY, 6);
}

TEST_F(PageHostTest, SetFocusFocusesAPageThatHasADocument) {
  OpenURL(1, "http://a.example/");
  TFakePage* page = Page(1);
  int before = page->focusCount;
  Command(WM_BR_SETFOCUS, 1);
  EXPECT_EQ(page->focusCount, before + 1);
  page->hasDocument = false;
  Command(WM_BR_SETFOCUS, 1);
  EXPECT_EQ(page->focusCount, before + 1);
}

TEST_F(PageHostTest, SaveWebGoesToTheHotTabsPage) {
  OpenURL(1, "http://a.example/");
  OpenURL(2, "http://b.example/doc");
  factory.desktop.chooserAnswer = folder + "/saved.mhtml";
  Command(WM_BR_SAVEWEB, 0);
  EXPECT_THAT(LogOf("page2 SaveToFile"), ElementsAre("page2 SaveToFile " + folder + "/saved.mhtml"));
  EXPECT_TRUE(LogOf("page1 SaveToFile").empty());
}

TEST_F(PageHostTest, AFailingFrameIsSwallowedAndTheRegistryKeepsWhatWasChanged) {
  factory.throwOnPage = true;
  OpenURL(1, "http://a.example/");
  // The record was added before its frame failed; it stays, without a frame.
  ASSERT_NE(form->FindBr(1), nullptr);
  EXPECT_EQ(form->FindBr(1)->URLFrm, nullptr);
  // The next command is handled as usual: the failure of the last one left nothing behind.
  factory.throwOnPage = false;
  OpenURL(1, "http://a.example/");
  ASSERT_NE(URLFrm(1), nullptr);
  EXPECT_EQ(LogOf("page1 Navigate").size(), 1u);
  factory.throwOnPage = true;
  Start(1);
  OpenURL(1, "http://b.example/");  // needs a new page: fails inside the handler
  EXPECT_EQ(form->FindBr(1)->Style, tttURL);
  EXPECT_EQ(URLFrm(1), nullptr);
}
