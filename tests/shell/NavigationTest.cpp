// The toolbar, the address edit and the search box of the main window: what reaches the page
// host for the hot tab, and the search engines.
#include "NavFixture.h"

#include <unistd.h>

#include <filesystem>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/vcl/MenuPopup.h"

namespace hl = vcl::headless;

namespace {

class NavigationTest : public NavFixture {
 protected:
  // The hot tab becomes an address tab showing url, its load finished.
  int OpenURLTab(const std::string& url) {
    PTabRecord tab = frm->CreateTab(url, true, tttURL);
    frm->SettabIco(tab, true);
    Commands();
    return tab->TabID;
  }
  bool Loading(int tabID) {
    rtl::TLockGuard lock(frm->TabListCS());
    return !frm->FindTab(tabID)->ProgressComplete;
  }
};

}  // namespace

TEST_F(NavigationTest, GoSendsTheTextAsTypedForTheHotTab) {
  Start();
  const int start = HotTabID();
  frm->URLEdt->SetText("   ");
  frm->gobtnClick(nullptr);
  EXPECT_EQ(Commands(), std::vector<std::string>{});

  frm->URLEdt->SetText("  http://127.0.0.1/a  ");
  frm->SettabIco(frm->TabAt(0), true);
  ClickControl(*frm->gobtn);
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(start) + "   http://127.0.0.1/a   sheet"});
  PTabRecord tab = frm->TabAt(frm->m_HotTabPos);
  EXPECT_EQ(tab->TabType, tttURL);
  EXPECT_EQ(tab->URL, "  http://127.0.0.1/a  ");
  EXPECT_EQ(tab->Tab->URL(), "  http://127.0.0.1/a  ");
  EXPECT_TRUE(Loading(start));

  // Enter in the address edit goes too.
  frm->URLEdt->SetFocus();
  frm->URLEdt->SetText("http://127.0.0.1/b");
  hl::PressKey(*frm, vcl::VK_RETURN);
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(start) + " http://127.0.0.1/b sheet"});

  // A hot index off the list sends nothing.
  frm->m_HotTabPos = 5;
  frm->gobtnClick(nullptr);
  frm->m_HotTabPos = -1;
  frm->gobtnClick(nullptr);
  EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(NavigationTest, WithoutALinkNothingIsSentOrBroken) {
  noLink = true;
  Start(false);
  frm->CreateTab("", true, tttStart);
  frm->URLEdt->SetText("http://127.0.0.1/a");
  frm->gobtnClick(nullptr);
  frm->backbtnClick(nullptr);
  frm->stopbtnMouseUp(vcl::mbRight);
  frm->refreshbtnMouseUp(vcl::mbRight);
  EXPECT_EQ(frm->TabAt(0)->TabType, tttStart);
  EXPECT_TRUE(log.empty());
}

TEST_F(NavigationTest, BackAndForwardOnlyForAddressTabs) {
  Start();
  const int start = HotTabID();
  ClickControl(*frm->backbtn);
  frm->forwardbtnClick(nullptr);
  EXPECT_EQ(Commands(), std::vector<std::string>{});
  frm->TabAt(0)->TabType = tttURL;
  frm->backbtnClick(nullptr);
  frm->forwardbtnClick(nullptr);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Back " + Id(start), "Forward " + Id(start)}));
}

TEST_F(NavigationTest, StopAndRefreshTheHotTabOrEveryTab) {
  Start();
  const int start = HotTabID();
  const int a = OpenURLTab("http://a.test/");
  const int b = OpenURLTab("http://b.test/");
  // Left: the hot tab (b).
  frm->stopbtnMouseUp(vcl::mbLeft);
  frm->refreshbtnMouseUp(vcl::mbLeft);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Stop " + Id(b), "Ref " + Id(b)}));
  EXPECT_TRUE(Loading(b));
  EXPECT_FALSE(Loading(a));
  // Right: stop every tab, refresh every address tab (not the start tab).
  ClickControl(*frm->stopbtn, vcl::mbRight);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Stop " + Id(start), "Stop " + Id(a), "Stop " + Id(b)}));
  ClickControl(*frm->refreshbtn, vcl::mbRight);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Ref " + Id(a), "Ref " + Id(b)}));
  EXPECT_TRUE(Loading(a));
  // Left on a start tab refreshes nothing.
  frm->m_HotTabPos = 0;
  frm->refreshbtnMouseUp(vcl::mbLeft);
  EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(NavigationTest, HomeOpensAFrontTabUnlessTheStripIsFull) {
  Start();
  ClickControl(*frm->homebtn);
  ASSERT_EQ(frm->TabCount(), 2);
  EXPECT_EQ(frm->m_HotTabPos, 1);
  EXPECT_EQ(frm->TabAt(1)->URL, g_HomeURL);
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(frm->TabAt(1)->TabID) + " " + g_HomeURL + " sheet"});
  while (frm->TabCount() < frm->m_MaxTabCount) frm->CreateTab("", true, tttStart);
  Commands();
  const int n = frm->TabCount();
  frm->homebtnClick(nullptr);
  EXPECT_EQ(frm->TabCount(), n);
  EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(NavigationTest, SearchOpensAFrontTabWithTheEncodedText) {
  Start();
  // The placeholder shows from the start and is no search text.
  EXPECT_TRUE(frm->SearchPlaceholderShown());
  EXPECT_EQ(frm->SearchEdt->Text(), "搜索");
  EXPECT_EQ(frm->SearchEdt->Font().Color(), vcl::clGrayText);
  ClickControl(*frm->searchbtn);
  EXPECT_EQ(frm->TabCount(), 1);

  // Pressing the edit clears it; a typed "搜索" is searched.
  ClickControl(*frm->SearchEdt);
  EXPECT_EQ(frm->SearchEdt->Text(), "");
  EXPECT_EQ(frm->SearchEdt->Font().Color(), vcl::clWindowText);
  hl::TypeText(*frm, "搜索");
  hl::PressKey(*frm, vcl::VK_RETURN);
  ASSERT_EQ(frm->TabCount(), 2);
  EXPECT_EQ(frm->m_HotTabPos, 1);
  EXPECT_EQ(frm->TabAt(1)->URL, "https://www.baidu.com/s?wd=%E6%90%9C%E7%B4%A2");

  frm->N31Click();
  frm->SearchEdt->SetText("a b");
  frm->searchbtnClick(nullptr);
  ASSERT_EQ(frm->TabCount(), 3);
  EXPECT_EQ(frm->TabAt(2)->URL, "https://s.taobao.com/browse/search_auction.htm?q=a%20b");
  frm->SearchEdt->SetText("   ");
  frm->searchbtnClick(nullptr);
  EXPECT_EQ(frm->TabCount(), 3);
}

TEST_F(NavigationTest, TypingIntoThePlaceholderReplacesIt) {
  Start();
  frm->SearchEdt->SetFocus();
  hl::TypeText(*frm, "x");
  EXPECT_EQ(frm->SearchEdt->Text(), "x");
  EXPECT_FALSE(frm->SearchPlaceholderShown());
}

TEST_F(NavigationTest, EngineIconLoadsWhenTheSkinHasItAndStaysOtherwise) {
  // A copy of the shipped skin without Taobao's icon.
  const std::string skin = folder.SkinFolder("Default");
  for (const char* f : {"Skin.xml", "search_baidu.ico", "search_google.ico"})
    std::filesystem::copy_file(ShippedSkin() + "/" + f, skin + "/" + f);
  TMainFrmOptions o;
  o.ProgramFolder = folder.Path();
  o.FaviconService = "http://127.0.0.1:9";  // no favicon leaves the machine
  o.SkinFolder = skin;
  o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
  frm = std::make_unique<TMainFrm>(std::move(o));
  frm->FormCreate();
  auto pixel = [&] {
    IGPBitmap pic = frm->SearchIcoImg->Picture();
    return pic ? pic->GetPixel(8, 8) : 0u;
  };
  frm->Google2Click();
  EXPECT_EQ(frm->m_SreachWeb, swGoogle);
  const uint32_t google = pixel();
  EXPECT_NE(google, 0u);
  frm->N31Click();
  EXPECT_EQ(frm->m_SreachWeb, swTaobao);
  EXPECT_EQ(pixel(), google);
  frm->N30Click();
  EXPECT_EQ(frm->m_SreachWeb, swBaidu);
  EXPECT_NE(pixel(), google);
}

TEST_F(NavigationTest, EngineMenuOpensUnderTheIconAndChoosesTheEngine) {
  Start();
  const std::vector<vcl::TControl*> openers{frm->SearchIcoImg, frm->searchselbtn};
  for (vcl::TControl* opener : openers) {
    ClickControl(*opener);
    const auto levels = vcl::detail::OpenMenuLevels();
    ASSERT_EQ(levels.size(), 1u);
    const vcl::TPoint at = frm->SearchIcoImg->ClientToScreen({0, frm->SearchIcoImg->Height()});
    EXPECT_EQ(levels[0].Form->Left(), at.X);
    EXPECT_EQ(levels[0].Form->Top(), at.Y);
    ASSERT_EQ(levels[0].Rows.size(), 3u);
    EXPECT_EQ(levels[0].Rows[0]->Caption, " 百度搜索");
    EXPECT_EQ(levels[0].Rows[1]->Caption, "Google搜索");
    EXPECT_EQ(levels[0].Rows[2]->Caption, "淘宝搜索");
    EXPECT_EQ(levels[0].Rows[2]->ImageIndex, 2);
    EXPECT_EQ(frm->SreachImageList.Count(), 3);
    const vcl::TRect r = levels[0].RowRects[1];
    hl::Click(*levels[0].Form, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    hl::ProcessMessages();
    EXPECT_EQ(frm->m_SreachWeb, swGoogle);
    frm->m_SreachWeb = swBaidu;
  }
}

TEST_F(NavigationTest, DoubleClicksSelectTheAddressAndTheFrameTogglesToTheCaret) {
  Start();
  frm->ShowURLTxt("http://a.test/page");
  frm->URLEdtDblClick();
  EXPECT_EQ(frm->URLEdt->SelStart(), 0);
  EXPECT_EQ(frm->URLEdt->SelLength(), 18);
  // The frame's double-click: all selected -> caret at the end, focused; else all selected.
  frm->urlframeDblClick();
  EXPECT_EQ(frm->URLEdt->SelStart(), 18);
  EXPECT_EQ(frm->URLEdt->SelLength(), 0);
  EXPECT_TRUE(frm->URLEdt->Focused());
  frm->urlframeDblClick();
  EXPECT_EQ(frm->URLEdt->SelLength(), 18);
  // A press on the search frame focuses its edit; its double-click selects all of it.
  const vcl::TPoint p = frm->searchframe->OriginIn(frm.get());
  hl::Click(*frm, p.X + 1, p.Y + 1);
  EXPECT_TRUE(frm->SearchEdt->Focused());
  frm->SearchEdt->SetText("abc");
  frm->searchframe->OnDblClick(frm->searchframe);
  EXPECT_EQ(frm->SearchEdt->SelLength(), 3);
}

// An address longer than the box: while the box has the keyboard the caret stays where the user
// typed; once the keyboard is elsewhere (the page) the box shows the address from its start,
// also for the addresses the page host reports and for another tab's, until the box is
// focused again.
TEST_F(NavigationTest, AnAddressLongerThanTheBoxShowsItsStartWhileTheBoxHasNoKeyboard) {
  Start();
  const std::string typed = "http://127.0.0.1:8080/" + std::string(120, 'a') + ".html";
  frm->URLEdt->SetFocus();
  hl::TypeText(*frm, typed);
  ASSERT_EQ(frm->URLEdt->Text(), typed);
  EXPECT_EQ(frm->URLEdt->SelStart(), int(typed.size()));
  hl::PressKey(*frm, vcl::VK_RETURN);
  EXPECT_EQ(frm->URLEdt->SelStart(), int(typed.size()));  // still typing there
  // The page takes the keyboard (a press in it).
  const int first = HotTabID();
  frm->Input().FocusMoved(frm->TabAt(frm->m_HotTabPos)->Sheet.get());
  EXPECT_FALSE(frm->URLEdt->Focused());
  EXPECT_EQ(frm->URLEdt->SelStart(), 0);
  EXPECT_EQ(frm->URLEdt->SelLength(), 0);
  // The page host reports where the load went; another tab is shown and shown back.
  const std::string redirected = typed + "?from=" + std::string(60, 'b');
  {
    rtl::TLockGuard lock(frm->TabListCS());
    frm->FindTab(first)->URL = redirected;
  }
  frm->URLEdt->SetSelStart(40);  // wherever the last text had its caret
  frm->MsgAddress(first);  // the address event of the page host's batch
  EXPECT_EQ(frm->URLEdt->Text(), redirected);
  EXPECT_EQ(frm->URLEdt->SelStart(), 0);
  frm->CreateTab("http://127.0.0.1:8080/" + std::string(150, 'c'), true, tttURL);
  EXPECT_EQ(frm->URLEdt->SelStart(), 0);
  frm->URLEdt->SetSelStart(90);
  ClickControl(*frm->TabAt(0)->Tab);
  EXPECT_EQ(frm->URLEdt->Text(), redirected);
  EXPECT_EQ(frm->URLEdt->SelStart(), 0);
}

// A page that navigates itself over and over while the user types in the address box: the
// box keeps the user's text (and its caret) while it has the keyboard; the page's latest
// address shows once the keyboard goes elsewhere. Without edits of the user's, or after they
// were sent, the box follows the page at once.
TEST_F(NavigationTest, ThePagesAddressesWaitWhileTheUserEditsTheAddressBox) {
  Start();
  const int tab = HotTabID();
  auto pageMovesTo = [&](const std::string& url, uint16_t event) {
    {
      rtl::TLockGuard lock(frm->TabListCS());
      frm->FindTab(tab)->URL = url;
    }
    if (event == IPC_URLAddress)
      frm->MsgAddress(tab);
    else
      frm->MsgToolBarBack(tab);
  };
  frm->URLEdt->SetFocus();
  pageMovesTo("http://127.0.0.1/tick0", IPC_URLAddress);
  EXPECT_EQ(frm->URLEdt->Text(), "http://127.0.0.1/tick0") << "no edits yet: the box follows";
  frm->URLEdt->SelectAll();
  hl::TypeText(*frm, "example.test/mine");
  ASSERT_EQ(frm->URLEdt->Text(), "example.test/mine");
  for (int i = 1; i <= 5; ++i)
    pageMovesTo("http://127.0.0.1/tick" + std::to_string(i), i % 2 ? IPC_URLAddress : IPC_ToolBarBack);
  EXPECT_EQ(frm->URLEdt->Text(), "example.test/mine");
  EXPECT_EQ(frm->URLEdt->SelStart(), int(std::string("example.test/mine").size()));
  // The page takes the keyboard: its latest address.
  frm->Input().FocusMoved(frm->TabAt(frm->m_HotTabPos)->Sheet.get());
  EXPECT_EQ(frm->URLEdt->Text(), "http://127.0.0.1/tick5");
  // Typed and sent: the box follows the page again, also while it keeps the keyboard.
  frm->URLEdt->SetFocus();
  hl::TypeText(*frm, "x");
  hl::PressKey(*frm, vcl::VK_RETURN);
  ASSERT_TRUE(frm->URLEdt->Focused());
  pageMovesTo("http://127.0.0.1/after", IPC_URLAddress);
  EXPECT_EQ(frm->URLEdt->Text(), "http://127.0.0.1/after");
}
