// The URL page frame: what each page event sends to the shell, the pop-up rules, the context
// menus and their commands, view source and save picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "pagehost/PageHostFixture.h"

using namespace pagehost;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class URLFrmTest : public PageHostTest {
 protected:
  void SetUp() override {
    PageHostTest::SetUp();
    OpenURL(1, "http://a.example/");
    OpenURL(2, "http://b.example/");
    ShowHide(1);  // tab 1 is hot, tab 2 in the background
    link->events.clear();
    factory.log.clear();
  }
  TFakePage& Hot() { return *Page(1); }
  TFakePage& Background() { return *Page(2); }
};

TEST_F(URLFrmTest, TitlesAndDocumentCompletionAreSentForEveryTab) {
  Hot().address = "http://a.example/";
  Background().address = "http://b.example/";
  Hot().Events.OnTitleChanged("Page A");
  Background().Events.OnTitleChanged("Page B");
  Background().Events.OnLoadFinished("http://b.example/");
  EXPECT_THAT(link->events, ElementsAre("Title 1 Page A http://a.example/", "Title 2 Page B http://b.example/",
                                        "DownloadComplete 2"));
  EXPECT_TRUE(URLFrm(2)->m_Complete);
}

// A page whose web process ended says so in its page area, and the tab stops loading.
TEST_F(URLFrmTest, ACrashedPageShowsTheNoticeAndEndsTheLoad) {
  Background().Events.OnLoadStarted("http://b.example/");
  link->events.clear();
  Background().Events.OnWebProcessTerminated(web::TTermination::Crashed);
  EXPECT_THAT(link->events, ElementsAre("DownloadComplete 2"));
  EXPECT_TRUE(URLFrm(2)->m_Complete);
  EXPECT_THAT(factory.log, ElementsAre(Background().Name() + " ShowNotice"));
  EXPECT_NE(Background().notice.find("网页已崩溃，请刷新。"), std::string::npos);
  EXPECT_NE(Background().notice.find("background:#fff"), std::string::npos);
  // Refresh reaches the page, which loads again.
  Background().busy = false;  // nothing loads in a page whose process is gone
  Command(WM_BR_REF, 2);
  EXPECT_THAT(factory.log, ElementsAre(Background().Name() + " ShowNotice", Background().Name() + " Refresh"));
}

// A page the engine ended for the memory it took says so, in Chinese; Refresh loads it again.
TEST_F(URLFrmTest, APageEndedForItsMemoryShowsThatReason) {
  Background().Events.OnLoadStarted("http://b.example/");
  Background().Events.OnWebProcessTerminated(web::TTermination::ExceededMemory);
  EXPECT_TRUE(URLFrm(2)->m_Complete);
  EXPECT_NE(Background().notice.find("网页占用的内存过多，已被停止。请刷新。"), std::string::npos) << Background().notice;
  Background().busy = false;
  Command(WM_BR_REF, 2);
  EXPECT_THAT(factory.log, ElementsAre(Background().Name() + " ShowNotice", Background().Name() + " Refresh"));
}

TEST_F(URLFrmTest, APageWithoutATitleIsNamedByItsAddress) {
  // The shell keeps a tab's text when a title is blank: an untitled page would go on showing
  // the title of the page before it.
  Hot().address = "http://a.example/untitled.txt";
  Hot().Events.OnTitleChanged("");
  Hot().Events.OnTitleChanged("  ");
  EXPECT_THAT(link->events, ElementsAre("Title 1 http://a.example/untitled.txt http://a.example/untitled.txt",
                                        "Title 1 http://a.example/untitled.txt http://a.example/untitled.txt"));
}

// A first page without a title of its own tells no change of its title: a moment after its load
// it is named by its address all the same.
TEST_F(URLFrmTest, APageThatNeverToldATitleIsNamedByItsAddressWhenLoaded) {
  Hot().address = "data:text/html,<p>untitled";
  Hot().title.clear();
  Hot().Events.OnLoadCommitted(Hot().address);
  link->events.clear();
  Hot().Events.OnLoadFinished(Hot().address);
  EXPECT_THAT(link->events, ElementsAre("DownloadComplete 1"));
  vcl::headless::AdvanceTime(1000);
  EXPECT_THAT(link->events, ElementsAre("DownloadComplete 1",
                                        "Title 1 data:text/html,<p>untitled data:text/html,<p>untitled"));
  // A page whose own title comes a little after its load: no stand-in before it.
  Hot().Events.OnLoadCommitted(Hot().address);
  link->events.clear();
  Hot().Events.OnLoadFinished(Hot().address);
  Hot().title = "Its own";
  Hot().Events.OnTitleChanged("Its own");
  vcl::headless::AdvanceTime(1000);
  EXPECT_THAT(link->events, ElementsAre("DownloadComplete 1", "Title 1 Its own data:text/html,<p>untitled"));
}

// The blank tab window.open('') made keeps the shell's own name for it.
TEST_F(URLFrmTest, ABlankPageKeepsTheTabsOwnName) {
  Hot().address = "about:blank";
  Hot().Events.OnTitleChanged("");
  EXPECT_THAT(link->events, IsEmpty());
  Hot().Events.OnTitleChanged("Named by its script");
  EXPECT_THAT(link->events, ElementsAre("Title 1 Named by its script about:blank"));
}

TEST_F(URLFrmTest, LoadStartAndAddressAreSentForTheHotTabOnlyAndTheAddressOnceEach) {
  Background().Events.OnLoadStarted("http://b.example/");
  Background().address = "http://b.example/next";
  Background().Events.OnLoadCommitted("http://b.example/next");
  EXPECT_THAT(link->events, IsEmpty());

  Hot().Events.OnLoadStarted("http://a.example/");
  Hot().address = "http://a.example/landing";
  Hot().Events.OnAddressChanged("http://a.example/landing");
  Hot().Events.OnLoadCommitted("http://a.example/landing");
  EXPECT_THAT(link->events, ElementsAre("StartURL 1", "Status 1 正在等待 a.example 的响应...",
                                        "Address 1 http://a.example/landing"));
  EXPECT_EQ(URLFrm(1)->m_Address, "http://a.example/landing");
}

// While a load waits for its server the status bar names the server, every time (not thinned
// out as the page's own status texts are).
TEST_F(URLFrmTest, ALoadWaitingForItsServerSaysWhomItWaitsFor) {
  URLFrm(1)->StatusCoin = [] { return false; };
  for (int i = 0; i < 3; ++i) Hot().Events.OnLoadStarted("http://127.0.0.1:8080/slow");
  EXPECT_EQ(std::count(link->events.begin(), link->events.end(), "Status 1 正在等待 127.0.0.1 的响应..."), 3);
  struct {
    const char* url;
    const char* host;
  } cases[] = {{"https://user:pw@www.example.com:8443/a?b#c", "www.example.com"},
               {"http://[::1]:8080/", "[::1]"},
               {"HTTP://Example.COM", "Example.COM"},
               {"file:///tmp/a.txt", ""},
               {"about:blank", ""},
               {"javascript:void(0)", ""}};
  for (const auto& c : cases) EXPECT_EQ(WaitedHost(c.url), c.host) << c.url;
}

TEST_F(URLFrmTest, StatusTextsAreThinnedWhileLoadingAndSentWhenComplete) {
  TURLFrm& frm = *URLFrm(1);
  bool coin = false;
  frm.StatusCoin = [&] { return coin; };
  frm.m_Complete = false;
  Hot().Events.OnStatusTextChanged("http://one/");   // loading, coin says no: dropped
  coin = true;
  Hot().Events.OnStatusTextChanged("http://two/");   // loading, coin says yes: sent
  Hot().Events.OnStatusTextChanged("http://two/");   // the same again: nothing
  Hot().Events.OnStatusTextChanged("   ");           // blank: nothing, not remembered
  coin = false;
  frm.m_Complete = true;
  Hot().Events.OnStatusTextChanged("http://three/");  // complete: always sent
  Background().Events.OnStatusTextChanged("http://bg/");  // not hot: remembered only
  EXPECT_THAT(link->events, ElementsAre("Status 1 http://two/", "Status 1 http://three/"));
  EXPECT_EQ(frm.m_StatusText, "http://three/");
  EXPECT_EQ(URLFrm(2)->m_StatusText, "http://bg/");
}

TEST_F(URLFrmTest, BackForwardStateGoesToTheShellTheMenuAndTheRecord) {
  Background().Events.OnBackForwardChanged(true, true);
  EXPECT_THAT(link->events, ElementsAre("Forward 2 1", "Back 2 1"));
  EXPECT_TRUE(form->FindBr(2)->bBack);
  EXPECT_TRUE(URLFrm(2)->m_BackEnabled);

  // Without a usable link the menu follows, the record and the shell do not.
  link->usable = false;
  link->events.clear();
  Background().Events.OnBackForwardChanged(false, false);
  EXPECT_THAT(link->events, IsEmpty());
  EXPECT_FALSE(URLFrm(2)->m_BackEnabled);
  EXPECT_TRUE(form->FindBr(2)->bBack);
}

// A reload that would post a form again asks first; 取消 loads nothing and ends the tab's
// loading, 重新提交 lets the engine send it.
TEST_F(URLFrmTest, AFormsResubmissionAsksFirstAndCancelEndsTheLoad) {
  std::vector<bool> answers;
  for (bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend" : "cancel");
    link->events.clear();
    Hot().Events.OnFormResubmission([&](bool r) { answers.push_back(r); });
    ASSERT_EQ(factory.desktop.resubmitQuestions.size(), 1u);
    EXPECT_TRUE(answers.empty()) << "the engine waits for the user";
    auto answer = std::move(factory.desktop.resubmitQuestions.front());
    factory.desktop.resubmitQuestions.clear();
    answer(resend);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], resend);
    answers.clear();
    const bool ended = std::count(link->events.begin(), link->events.end(), "DownloadComplete 1") == 1;
    EXPECT_EQ(ended, !resend);
  }
  // The question goes with its tab, unanswered: nothing is left on screen to answer.
  Hot().Events.OnFormResubmission([&](bool r) { answers.push_back(r); });
  link->events.clear();
  Command(WM_BR_CLOSEBR, 1);
  EXPECT_EQ(factory.desktop.resubmitClosed, 1);
  ASSERT_EQ(factory.desktop.resubmitQuestions.size(), 1u);
  EXPECT_FALSE(factory.desktop.resubmitQuestions.front()) << "the question outlived its tab";
  EXPECT_TRUE(answers.empty());
  EXPECT_THAT(link->events, IsEmpty());
}

// Closing a tab, or the window (0), asks the pages one at a time; the first that the user keeps
// keeps the tab or the window, and pages that let go answer for the rest.
TEST_F(URLFrmTest, ClosingAsksThePagesOneAtATime) {
  Command(WM_BR_ASKCLOSE, 2);
  ASSERT_EQ(Background().closeAnswers.size(), 1u);
  EXPECT_TRUE(Hot().closeAnswers.empty());
  Background().closeAnswers[0](false);
  Pump();
  EXPECT_THAT(link->events, ElementsAre("CloseAnswer 2 stay"));

  struct {
    const char* name;
    bool first, second;
    const char* answer;
  } cases[] = {
      {"both let go", true, true, "CloseAnswer 0 close"},
      {"the second keeps the window", true, false, "CloseAnswer 0 stay"},
      {"the first keeps it: the second is not asked", false, true, "CloseAnswer 0 stay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link->events.clear();
    Hot().closeAnswers.clear();
    Background().closeAnswers.clear();
    Command(WM_BR_ASKCLOSE, 0);
    ASSERT_EQ(Hot().closeAnswers.size(), 1u);
    EXPECT_TRUE(Background().closeAnswers.empty()) << "two questions at once";
    Hot().closeAnswers[0](c.first);
    Pump();
    if (c.first) {
      ASSERT_EQ(Background().closeAnswers.size(), 1u);
      Background().closeAnswers[0](c.second);
      Pump();
    } else {
      EXPECT_TRUE(Background().closeAnswers.empty());
    }
    EXPECT_THAT(link->events, ElementsAre(c.answer));
  }
}

// 取消 at the leave question of a typed address: the shell hears the page's own address again
// and that the load is over.
TEST_F(URLFrmTest, StayingOnThePageTellsItsAddressAndEndsTheLoad) {
  Hot().address = "http://a.example/";
  Hot().Events.OnLoadCommitted("http://a.example/");
  OpenURL(1, "http://elsewhere.example/");
  link->events.clear();
  Hot().address = "http://a.example/";  // the page stays where it was
  Hot().Events.OnLeaveRefused();
  EXPECT_THAT(link->events, ElementsAre("Address 1 http://a.example/", "DownloadComplete 1"));
}

// A new page: the find bar's counter and position of the old one are gone.
TEST_F(URLFrmTest, TheFindCounterResetsWhenThePageChanges) {
  TURLFrm& frm = *URLFrm(1);
  frm.ShowFindPanel();
  frm.SetFindCount(3, 1);
  frm.iBookCount = 1;
  ASSERT_EQ(frm.FindCountLabel.Caption(), "第1个/共3个");
  Hot().Events.OnAddressChanged("http://a.example/#part");  // a move within the page keeps it
  EXPECT_EQ(frm.FindCountLabel.Caption(), "第1个/共3个");
  Hot().Events.OnLoadCommitted("http://a.example/next");
  EXPECT_EQ(frm.FindCountLabel.Caption(), "");
  EXPECT_EQ(frm.iBookCount, 0);
}

// Ctrl+plus (also Ctrl+= and the keypad's +), Ctrl+minus and Ctrl+0 zoom the page and never
// reach it; other Ctrl keys stay the page's.
TEST_F(URLFrmTest, TheZoomKeys) {
  struct {
    unsigned keyval;
    bool shift;
    const char* logged;  // empty: the page's key
  } cases[] = {
      {'=', false, "page1 ZoomStep 1"}, {'+', true, "page1 ZoomStep 1"}, {0xffab, false, "page1 ZoomStep 1"},
      {'-', false, "page1 ZoomStep -1"}, {0xffad, false, "page1 ZoomStep -1"}, {'0', false, "page1 ZoomStep 0"},
      {0xffb0, false, "page1 ZoomStep 0"}, {'a', false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyval);
    factory.log.clear();
    web::TKeyEvent k;
    k.KeyVal = c.keyval;
    k.VirtualKey = c.keyval == '0' ? '0' : c.keyval == 'a' ? 'A' : 0;
    k.Ctrl = true;
    k.Shift = c.shift;
    const bool swallowed = Hot().Events.OnKeyDown(k);
    EXPECT_EQ(swallowed, *c.logged != 0);
    EXPECT_EQ(LogOf("page1 ZoomStep"), *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    k.Ctrl = false;
    factory.log.clear();
    Hot().Events.OnKeyDown(k);
    EXPECT_TRUE(LogOf("page1 ZoomStep").empty()) << "without Ctrl";
  }
}

// The page's own keys: F5 refreshes, Esc stops a load, Alt+Left goes back, Alt+Right forward and
// Ctrl+P prints as they are pressed (the page never sees them); Backspace goes back only once
// the page left it unused (an edit field deletes).
TEST_F(URLFrmTest, ThePagesOwnKeys) {
  auto key = [](int vk, bool ctrl = false, bool alt = false, bool shift = false) {
    web::TKeyEvent k;
    k.VirtualKey = vk;
    k.Ctrl = ctrl;
    k.Alt = alt;
    k.Shift = shift;
    return k;
  };
  enum TWhen { Pressed, Unused };
  struct {
    const char* name;
    web::TKeyEvent key;
    TWhen when;
    bool busy, back, forward;
    bool used;
    const char* command;  // what the page was asked last besides a stop; "" for nothing
  } cases[] = {
      {"F5", key(0x74), Pressed, false, false, false, true, "Refresh"},
      {"Ctrl+F5 while loading", key(0x74, true), Pressed, true, false, false, true, "Refresh"},
      {"Alt+Left", key(0x25, false, true), Pressed, false, true, false, true, "GoBack"},
      {"Alt+Left with nothing before", key(0x25, false, true), Pressed, false, false, true, false, ""},
      {"Alt+Right", key(0x27, false, true), Pressed, false, false, true, true, "GoForward"},
      {"Alt+Right with nothing after", key(0x27, false, true), Pressed, false, true, false, false, ""},
      {"Ctrl+P", key('P', true), Pressed, false, false, false, true, "Print"},
      {"Ctrl+N stays disabled", key('N', true), Pressed, false, false, false, false, ""},
      {"Backspace as pressed is the page's", key(0x08), Pressed, false, true, false, false, ""},
      {"Backspace left unused", key(0x08), Unused, true, true, false, true, "GoBack"},
      {"Backspace with nothing before", key(0x08), Unused, false, false, true, false, ""},
      {"Shift+Backspace", key(0x08, false, false, true), Unused, false, true, true, false, ""},
      {"Esc while loading", key(0x1B), Pressed, true, false, false, true, ""},
      {"Esc with nothing loading is the page's", key(0x1B), Pressed, false, false, false, false, ""},
      {"a plain letter", key('P'), Pressed, false, false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hot().busy = c.busy;
    URLFrm(1)->m_BackEnabled = c.back;
    URLFrm(1)->m_ForwardEnabled = c.forward;
    factory.log.clear();
    const bool used = c.when == Pressed ? Hot().Events.OnKeyDown(c.key) : Hot().Events.OnUnusedKey(c.key);
    EXPECT_EQ(used, c.used);
    std::string last;
    int stops = 0;
    for (const std::string& e : factory.log) {
      if (e == "page1 Stop") ++stops;
      else if (e.rfind("page1 ", 0) == 0) last = e.substr(6);
    }
    EXPECT_EQ(last, c.command);
    EXPECT_EQ(stops, c.used && c.busy ? 1 : 0);
  }
}

TEST_F(URLFrmTest, NothingIsSentWhenTheLinkIsNotUsable) {
  link->usable = false;
  Hot().Events.OnTitleChanged("x");
  Hot().Events.OnLoadStarted("u");
  Hot().address = "http://a.example/other";
  Hot().Events.OnLoadCommitted("u");
  Hot().Events.OnLoadFinished("u");
  Hot().Events.OnNewWindow({"http://popup/", true});
  Hot().Events.OnClick({});
  EXPECT_THAT(link->events, IsEmpty());
  EXPECT_TRUE(URLFrm(1)->m_Complete);
  EXPECT_EQ(URLFrm(1)->m_Address, "");
}

TEST_F(URLFrmTest, AClickInTheHotPageBringsTheShellToTheFront) {
  web::TMouseClick left;
  Hot().Events.OnClick(left);
  Background().Events.OnClick(left);
  web::TMouseClick right;
  right.Button = 3;
  Hot().Events.OnClick(right);
  EXPECT_THAT(link->events, ElementsAre("MostTop"));
}

// ---- pop-up rules --------------------------------------------------------------------------

struct TPopupCase {
  const char* name;
  bool isKillAD;
  bool hot;
  bool userGesture;
  bool urlIsStatusText;  // the request's address is what the status bar showed
  const char* url;
  const char* expected;  // event sent, or "" for none
};

class PopupRuleTest : public URLFrmTest, public ::testing::WithParamInterface<TPopupCase> {};

TEST_P(PopupRuleTest, NewWindowRequest) {
  const TPopupCase& c = GetParam();
  SetLogin(800, 600, c.isKillAD);
  int32_t tab = c.hot ? 1 : 2;
  TURLFrm& frm = *URLFrm(tab);
  frm.m_Complete = true;
  frm.m_StatusText = c.urlIsStatusText ? c.url : "http://elsewhere/";
  web::TNewWindowRequest request{c.url, c.userGesture};
  Page(tab)->Events.OnNewWindow(request);
  if (*c.expected)
    EXPECT_THAT(link->events, ElementsAre(c.expected));
  else
    EXPECT_THAT(link->events, IsEmpty());
  // The engine never opens a window of its own, whatever was sent.
  EXPECT_TRUE(factory.LogOf("page3").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PopupRuleTest,
    ::testing::Values(
        TPopupCase{"ClickedLinkInHotTab", false, true, true, true, "http://x.example/", "NewURL http://x.example/"},
        TPopupCase{"ScriptInHotTab", false, true, false, false, "http://ad.example/", "NewURL http://ad.example/"},
        TPopupCase{"ClickedLinkInBackgroundTab", false, false, true, true, "http://x.example/", ""},
        TPopupCase{"ScriptInBackgroundTab", false, false, false, false, "http://ad.example/", ""},
        // window.open(''): a blank tab, blocked as any other script's when blocking.
        TPopupCase{"EmptyAddress", false, true, true, false, "", "NewURL about:blank"},
        TPopupCase{"BlankAddressByScript", false, true, false, false, "  ", "NewURL about:blank"},
        TPopupCase{"BlockingEmptyAddressByScript", true, true, false, false, "", "KillAD 1 about:blank"},
        TPopupCase{"EmptyAddressInBackgroundTab", false, false, true, false, "", ""},
        TPopupCase{"BlockingStatusTextMatch", true, true, false, true, "http://x.example/", "NewURL http://x.example/"},
        TPopupCase{"BlockingUserGesture", true, true, true, false, "http://y.example/", "NewURL http://y.example/"},
        TPopupCase{"BlockingScript", true, true, false, false, "http://ad.example/", "KillAD 1 http://ad.example/"},
        TPopupCase{"BlockingBackgroundScript", true, false, false, false, "http://ad.example/", ""}),
    [](const ::testing::TestParamInfo<TPopupCase>& info) { return std::string(info.param.name); });

// ---- context menus ----------------------------------------------------------------------------

TEST_F(URLFrmTest, ContextMenusByWhatIsUnderThePointer) {
  IPageDesktop& d = factory.desktop;
  (void)d;
  web::THitTest plain;
  plain.RootX = 300;
  plain.RootY = 200;
  URLFrm(1)->m_BackEnabled = true;
  EXPECT_TRUE(Hot().Events.OnContextMenu(plain));
  ASSERT_EQ(factory.desktop.popups.size(), 1u);
  EXPECT_EQ(factory.desktop.popups[0].x, 300);
  std::vector<std::string> captions;
  for (const TMenuItem& i : factory.desktop.popups[0].items) captions.push_back(i.Caption);
  EXPECT_THAT(captions, ElementsAre("返回", "前进", "刷新", "-", "另存为", "打印", "查看源代码"));
  EXPECT_TRUE(factory.desktop.Item("返回")->Enabled);
  EXPECT_FALSE(factory.desktop.Item("前进")->Enabled);

  web::THitTest image;
  image.IsImage = true;
  image.IsLink = true;  // a picture inside a link is a picture
  image.ImageURL = "  http://a.example/p/cat.png  ";
  EXPECT_TRUE(Hot().Events.OnContextMenu(image));
  EXPECT_EQ(URLFrm(1)->m_ImageURL, "http://a.example/p/cat.png");
  EXPECT_NE(factory.desktop.Item("图片另存为"), nullptr);
  EXPECT_FALSE(factory.desktop.Item("复制图片")->Enabled);

  web::THitTest anchor;
  anchor.IsLink = true;
  anchor.LinkURL = "http://a.example/next ";
  EXPECT_TRUE(Hot().Events.OnContextMenu(anchor));
  EXPECT_EQ(URLFrm(1)->m_AnchorURL, "http://a.example/next");
  EXPECT_NE(factory.desktop.Item("在新标签页中打开链接"), nullptr);

  // Inside an edit field or a selection the engine's own menu appears.
  web::THitTest edit;
  edit.IsEditable = true;
  EXPECT_FALSE(Hot().Events.OnContextMenu(edit));
  web::THitTest selection;
  selection.IsSelection = true;
  EXPECT_FALSE(Hot().Events.OnContextMenu(selection));
  EXPECT_EQ(factory.desktop.popups.size(), 3u);
}

TEST_F(URLFrmTest, AMovingPictureShowsTheImageArtMenuWithoutCommands) {
  web::THitTest media;
  media.IsMedia = true;
  media.MediaURL = "http://a.example/clip.webm";
  media.RootX = 40;
  media.RootY = 50;
  EXPECT_TRUE(Hot().Events.OnContextMenu(media));
  ASSERT_EQ(factory.desktop.popups.size(), 1u);
  std::vector<std::string> captions;
  for (const TMenuItem& i : factory.desktop.popups[0].items) {
    captions.push_back(i.Caption);
    EXPECT_FALSE(i.OnClick) << i.Caption;
  }
  EXPECT_THAT(captions, ElementsAre("返回4", "前进", "刷新", "-", "另存为", "打印", "查看网页源代码"));
  // In an editable field the engine's menu stays, moving picture or not.
  media.IsEditable = true;
  EXPECT_FALSE(Hot().Events.OnContextMenu(media));
}

TEST_F(URLFrmTest, MenuCommandsCopyOpenAndNavigate) {
  web::THitTest anchor;
  anchor.IsLink = true;
  anchor.LinkURL = "http://a.example/next";
  Hot().Events.OnContextMenu(anchor);
  factory.desktop.Item("复制链接地址")->OnClick();
  factory.desktop.Item("在新标签页中打开链接")->OnClick();
  EXPECT_THAT(factory.desktop.clipboard, ElementsAre("http://a.example/next"));
  EXPECT_THAT(link->events, ElementsAre("NewURL http://a.example/next"));

  web::THitTest image;
  image.IsImage = true;
  image.ImageURL = "http://a.example/cat.png";
  Background().Events.OnContextMenu(image);
  factory.desktop.Item("复制图片地址")->OnClick();
  factory.desktop.Item("在新标签页中打开图片")->OnClick();  // not hot: nothing opens
  EXPECT_EQ(factory.desktop.clipboard.back(), "http://a.example/cat.png");
  EXPECT_EQ(link->events.size(), 1u);

  Hot().Events.OnContextMenu(web::THitTest{});
  factory.log.clear();
  Hot().busy = true;
  factory.desktop.Item("刷新")->OnClick();
  EXPECT_THAT(factory.log, ElementsAre("page1 Stop", "page1 Refresh"));
}

TEST_F(URLFrmTest, AMenuCommandOfAClosedTabDoesNothing) {
  Hot().Events.OnContextMenu(web::THitTest{});
  std::function<void()> refresh = factory.desktop.Item("刷新")->OnClick;
  std::function<void()> source = factory.desktop.Item("查看源代码")->OnClick;
  Command(WM_BR_CLOSEBR, 1);
  factory.log.clear();
  refresh();
  source();
  EXPECT_THAT(factory.log, IsEmpty());
}

// ---- view source and save picture -------------------------------------------------------------

TEST_F(URLFrmTest, ViewSourceWritesThePageIntoAPrivateFileAndStartsTheViewer) {
  factory.desktop.programs["gedit"] = "/usr/bin/gedit";
  factory.desktop.programs["xdg-open"] = "/usr/bin/xdg-open";
  factory.desktop.textViewer = "mousepad.desktop";
  Hot().mainBytes = std::string("<html>\xD6\xD0\0</html>", 16);
  Command(WM_BR_SHOWSOURCE, 1);
  ASSERT_EQ(factory.desktop.started.size(), 1u);
  const os::TUserProgram viewer = factory.desktop.started[0];
  // The desktop's viewer of plain text by its entry, with the file (the entry's whole Exec line
  // runs), preferred over an editor; never the desktop's opener, which hands markup to a web
  // browser.
  EXPECT_EQ(viewer.DesktopId, "mousepad.desktop");
  EXPECT_TRUE(viewer.Argv.empty());
  ASSERT_EQ(viewer.Files.size(), 1u);
  const std::string file = viewer.Files[0];
  EXPECT_EQ(ReadAll(file), Hot().mainBytes);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string dir = file.substr(0, file.rfind('/'));
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Twice: a second file, the first one untouched.
  Command(WM_BR_SHOWSOURCE, 1);
  ASSERT_EQ(factory.desktop.started.size(), 2u);
  ASSERT_EQ(factory.desktop.started[1].Files.size(), 1u);
  EXPECT_NE(factory.desktop.started[1].Files[0], file);
  std::remove(file.c_str());
  std::remove(factory.desktop.started[1].Files[0].c_str());
  // A folder removed meanwhile (a temporary-file cleaner) is made afresh.
  std::filesystem::remove(dir);
  Command(WM_BR_SHOWSOURCE, 1);
  ASSERT_EQ(factory.desktop.started.size(), 3u);
  const std::string third = factory.desktop.started[2].Files.at(0);
  EXPECT_EQ(ReadAll(third), Hot().mainBytes);
  std::filesystem::remove_all(third.substr(0, third.rfind('/')));
}

// Every way the source can fail to reach a viewer is told by the shell's prompt; a viewer that
// took the file tells nothing.
TEST_F(URLFrmTest, ViewSourceFallsBackToAnEditorAndTellsTheShellWhenNothingShowsIt) {
  const std::string told = "Prompt 1 " + std::to_string(IPC_PROMPT_VIEWSOURCE);
  link->events.clear();
  factory.desktop.programs["xdg-open"] = "/usr/bin/xdg-open";  // the opener is no viewer
  Command(WM_BR_SHOWSOURCE, 1);  // no viewer at all: nothing starts, not even the fetch
  EXPECT_TRUE(factory.desktop.started.empty());
  EXPECT_TRUE(LogOf("page1 GetMainResourceData").empty());
  EXPECT_THAT(link->events, ElementsAre(told));
  factory.desktop.programs["mousepad"] = "/opt/bin/mousepad";
  Hot().dataOk = false;  // a page whose bytes cannot be had: nothing starts
  Command(WM_BR_SHOWSOURCE, 1);
  EXPECT_TRUE(factory.desktop.started.empty());
  EXPECT_THAT(link->events, ElementsAre(told, told));
  Hot().dataOk = true;
  Command(WM_BR_SHOWSOURCE, 1);
  ASSERT_EQ(factory.desktop.started.size(), 1u);
  // An editor without an entry starts by its path, with the file as its one argument.
  const std::vector<std::string> argv = factory.desktop.started[0].Argv;
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], "/opt/bin/mousepad");
  EXPECT_TRUE(factory.desktop.started[0].DesktopId.empty());
  EXPECT_THAT(link->events, ElementsAre(told, told));
  factory.desktop.handedOver = false;  // the viewer found nothing to open the file with
  Command(WM_BR_SHOWSOURCE, 1);
  ASSERT_EQ(factory.desktop.started.size(), 2u);
  EXPECT_THAT(link->events, ElementsAre(told, told, told));
  link->usable = false;  // no link: nothing to tell it with
  Command(WM_BR_SHOWSOURCE, 1);
  EXPECT_THAT(link->events, ElementsAre(told, told, told));
  std::filesystem::remove_all(argv[1].substr(0, argv[1].rfind('/')));
}

TEST_F(URLFrmTest, SavePictureWritesThePicturesBytesWhereTheUserChose) {
  web::THitTest image;
  image.IsImage = true;
  image.ImageURL = "http://a.example/img/cat.png?size=2";
  Hot().Events.OnContextMenu(image);
  Hot().resourceBytes = std::string("\x89PNG\r\n\x1a\n....", 12);
  std::string target = folder + "/chosen.png";
  factory.desktop.chooserAnswer = target;
  factory.desktop.Item("图片另存为")->OnClick();
  EXPECT_THAT(factory.desktop.chooserNames, ElementsAre("cat.png"));
  EXPECT_THAT(factory.desktop.choseForPicture, ElementsAre(true));
  EXPECT_THAT(LogOf("page1 GetResourceData"), ElementsAre("page1 GetResourceData http://a.example/img/cat.png?size=2"));
  EXPECT_EQ(ReadAll(target), Hot().resourceBytes);

  // Cancelled: nothing fetched, nothing written.
  factory.desktop.chooserAnswer.clear();
  factory.desktop.Item("图片另存为")->OnClick();
  EXPECT_EQ(LogOf("page1 GetResourceData").size(), 1u);
}

// The page's 另存为 proposes the page's title as the archive's name, else its address's last
// segment with the archive's extension in place of its own.
TEST_F(URLFrmTest, SaveAsProposesThePagesTitleWithTheArchivesExtension) {
  struct {
    const char* title;
    const char* address;
    const char* proposed;
  } cases[] = {
      {"季度报告", "http://a.example/r/index.html", "季度报告.mhtml"},
      {"", "http://a.example/r/index.html", "index.mhtml"},
      {"  ", "http://a.example/", "page.mhtml"},
      {"a/b: c", "http://a.example/", "a_b_ c.mhtml"},
  };
  for (const auto& c : cases) {
    Hot().title = c.title;
    Hot().address = c.address;
    factory.desktop.chooserNames.clear();
    URLFrm(1)->SavePage();
    EXPECT_THAT(factory.desktop.chooserNames, ElementsAre(c.proposed)) << c.address;
  }
}

// ---- failed loads and file downloads ----------------------------------------------------------

// Every failure names the tab by the failing address (the error page's title stays the same
// from one failure to the next, so the engine tells no title), and the hot tab's address box.
TEST_F(URLFrmTest, EachFailedLoadNamesTheTabAndTheAddressBoxByTheFailingAddress) {
  Hot().Events.OnLoadFailed("http://127.0.0.1:9/", "服务器拒绝了连接。");
  Hot().Events.OnLoadFailed("http://no-such-host.invalid/", "找不到服务器，请检查地址是否正确。");
  Background().Events.OnLoadFailed("http://127.0.0.1:9/b", "服务器拒绝了连接。");
  EXPECT_THAT(link->events,
              ElementsAre("Title 1 http://127.0.0.1:9/ http://127.0.0.1:9/", "Address 1 http://127.0.0.1:9/",
                          "Title 1 http://no-such-host.invalid/ http://no-such-host.invalid/",
                          "Address 1 http://no-such-host.invalid/",
                          "Title 2 http://127.0.0.1:9/b http://127.0.0.1:9/b"));
}

namespace {

// A download as the engine hands it over, recording what the frame does with it.
class TFakeDownload : public web::TDownload {
 public:
  TFakeDownload(std::string url, std::string name, bool requested = false)
      : url_(std::move(url)), name_(std::move(name)), requested_(requested) {}
  std::string URL() const override { return url_; }
  std::string FileName() const override { return name_; }
  bool Requested() const override { return requested_; }
  void Start(const std::string& path) override { calls.push_back("Start " + path); }
  void Cancel() override { calls.push_back("Cancel"); }
  std::vector<std::string> calls;

 private:
  std::string url_, name_;
  bool requested_;
};

}  // namespace

TEST_F(URLFrmTest, ADownloadAsksWhereToSaveItAndTheStatusBarFollowsItToTheEnd) {
  auto zip = std::make_shared<TFakeDownload>("http://a.example/f/archive.zip", "archive.zip");
  factory.desktop.chooserAnswer = "/home/u/Downloads/mine.zip";
  Hot().Events.OnDownload(zip);
  EXPECT_THAT(factory.desktop.chooserNames, ElementsAre("archive.zip"));
  EXPECT_THAT(factory.desktop.choseForPicture, ElementsAre(false));
  EXPECT_THAT(zip->calls, ElementsAre("Start /home/u/Downloads/mine.zip"));
  // One text per percent, however many blocks of data come; the texts and the end name the
  // chosen file, and the transfer's own window hears every step.
  zip->OnProgress(100, 1000);
  zip->OnProgress(105, 1000);
  zip->OnProgress(1000, 1000);
  zip->OnEnded(web::TDownloadEnd::Finished, "");
  EXPECT_THAT(link->events, ElementsAre("Status 1 正在下载：mine.zip 10%", "Status 1 正在下载：mine.zip 100%",
                                        "Status 1 下载完成：mine.zip"));
  ASSERT_EQ(factory.desktop.downloadViews.size(), 1u);
  EXPECT_EQ(factory.desktop.downloadViews[0]->path, "/home/u/Downloads/mine.zip");
  EXPECT_THAT(factory.desktop.downloadViews[0]->calls,
              ElementsAre("Progress 100/1000", "Progress 105/1000", "Progress 1000/1000", "Ended finished"));

  // Cancel in the dialog cancels the transfer; a failure is told with its reason.
  link->events.clear();
  auto cancelled = std::make_shared<TFakeDownload>("http://a.example/b.bin", "b.bin");
  factory.desktop.chooserAnswer = "";
  Background().Events.OnDownload(cancelled);
  EXPECT_THAT(cancelled->calls, ElementsAre("Cancel"));
  EXPECT_FALSE(cancelled->OnEnded) << "a transfer never started has no end to tell";
  auto cut = std::make_shared<TFakeDownload>("http://a.example/c.bin", "c.bin");
  factory.desktop.chooserAnswer = "/tmp/c.bin";
  Hot().Events.OnDownload(cut);
  cut->OnProgress(3 * 1048576 / 2, 0);  // no size known: megabytes so far
  cut->OnEnded(web::TDownloadEnd::Failed, "连接中断，文件没有下载完整");
  EXPECT_THAT(link->events, ElementsAre("Status 2 已取消下载：b.bin", "Status 1 正在下载：c.bin 1.5 MB",
                                        "Status 1 下载失败：c.bin，连接中断，文件没有下载完整"));
}

TEST_F(URLFrmTest, SaveLinkAsDownloadsTheLinksTarget) {
  web::THitTest anchor;
  anchor.IsLink = true;
  anchor.LinkURL = " http://a.example/files/report.pdf ";
  ASSERT_TRUE(Hot().Events.OnContextMenu(anchor));
  const TMenuItem* save = factory.desktop.Item("链接另存为");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->Enabled);
  factory.log.clear();
  save->OnClick();
  EXPECT_THAT(factory.log, ElementsAre("page1 DownloadURL http://a.example/files/report.pdf"));
}

TEST_F(URLFrmTest, ADownloadOfAClosedTabGoesOnInItsWindowWithoutTellingTheShell) {
  auto zip = std::make_shared<TFakeDownload>("http://a.example/f.zip", "f.zip");
  factory.desktop.chooserAnswer = "/tmp/f.zip";
  Hot().Events.OnDownload(zip);
  Command(WM_BR_CLOSEBR, 1);
  link->events.clear();
  zip->OnProgress(5, 10);
  zip->OnEnded(web::TDownloadEnd::Finished, "");
  EXPECT_THAT(link->events, IsEmpty());
  EXPECT_THAT(zip->calls, ElementsAre("Start /tmp/f.zip"));
  ASSERT_EQ(factory.desktop.downloadViews.size(), 1u);
  EXPECT_THAT(factory.desktop.downloadViews[0]->calls, ElementsAre("Progress 5/10", "Ended finished"));
}

TEST_F(URLFrmTest, TheWindowsCancelEndsItsOwnTransferOnly) {
  auto a = std::make_shared<TFakeDownload>("http://a.example/a.zip", "a.zip");
  auto b = std::make_shared<TFakeDownload>("http://a.example/b.zip", "b.zip");
  factory.desktop.chooserAnswer = "/tmp/a.zip";
  Hot().Events.OnDownload(a);
  factory.desktop.chooserAnswer = "/tmp/b.zip";
  Hot().Events.OnDownload(b);
  ASSERT_EQ(factory.desktop.downloadViews.size(), 2u);
  factory.desktop.downloadViews[1]->cancel();
  EXPECT_THAT(a->calls, ElementsAre("Start /tmp/a.zip"));
  EXPECT_THAT(b->calls, ElementsAre("Start /tmp/b.zip", "Cancel"));
  b->OnEnded(web::TDownloadEnd::Cancelled, "");
  EXPECT_THAT(factory.desktop.downloadViews[1]->calls, ElementsAre("Ended cancelled"));
  EXPECT_THAT(link->events, ElementsAre("Status 1 已取消下载：b.zip"));
}

// Ten downloads a page starts with no click: one question at a time, three waiting, the rest
// dropped with a line each; a click in the page asks at once; the tab's close takes the open
// question and the waiting ones with it.
TEST_F(URLFrmTest, APageCannotStackSaveQuestionsAndTheyGoWithItsTab) {
  uint64_t now = 100000;
  URLFrm(1)->InputClock = [&] { return now; };
  factory.desktop.holdChooser = true;
  std::vector<std::shared_ptr<TFakeDownload>> d;
  for (int i = 0; i < 10; ++i) {
    d.push_back(std::make_shared<TFakeDownload>("http://a.example/f" + std::to_string(i), "f" + std::to_string(i)));
    Hot().Events.OnDownload(d.back());
  }
  EXPECT_EQ(factory.desktop.OpenChoosers(), 1u);
  EXPECT_EQ(URLFrm(1)->Downloads().Waiting(), TFrameDownloads::kMaxWaiting);
  for (int i = 4; i < 10; ++i) EXPECT_THAT(d[i]->calls, ElementsAre("Cancel")) << i;
  EXPECT_EQ(link->events.size(), 6u);
  EXPECT_EQ(link->events[0], "Status 1 已阻止下载：f4（网页同时要求下载的文件太多）");

  // The answer brings the next one; a click in the page makes the next download one asked for.
  factory.desktop.Answer(0, "/tmp/f0");
  EXPECT_THAT(d[0]->calls, ElementsAre("Start /tmp/f0"));
  EXPECT_EQ(factory.desktop.chooserNames.size(), 2u);
  EXPECT_EQ(factory.desktop.chooserNames[1], "f1");
  Hot().Events.OnClick(web::TMouseClick{});
  now += TFrameDownloads::kGestureMs;
  auto clicked = std::make_shared<TFakeDownload>("http://a.example/c", "clicked");
  Hot().Events.OnDownload(clicked);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 2u) << "the clicked one waited";
  // Later, or once a new page is in, a click long ago asks for nothing.
  now += 1;
  auto late = std::make_shared<TFakeDownload>("http://a.example/l", "late");
  Hot().Events.OnDownload(late);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 2u);
  Hot().Events.OnKeyDown(web::TKeyEvent{});
  Hot().Events.OnLoadCommitted("http://a.example/next");
  auto next = std::make_shared<TFakeDownload>("http://a.example/n", "next");
  Hot().Events.OnDownload(next);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 2u);
  // Another tab's downloads do not wait behind this one's.
  auto other = std::make_shared<TFakeDownload>("http://b.example/o", "other");
  Background().Events.OnDownload(other);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 3u);

  Command(WM_BR_CLOSEBR, 1);
  EXPECT_EQ(factory.desktop.closedChoosers, 2);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 1u) << "the other tab's question stays";
  for (const auto& w : {d[1], d[2], d[3], clicked, late, next}) EXPECT_THAT(w->calls, ElementsAre("Cancel"));
  EXPECT_THAT(other->calls, IsEmpty());
  EXPECT_EQ(factory.desktop.downloadViews.size(), 1u);
}

// One click lets one download ask: a burst of fifty right behind it gets the clicked one's
// question and the one question an unasked download may have, three wait, the rest are
// dropped. A save command's own download asks without a gesture and leaves none for the page.
TEST_F(URLFrmTest, OneClickLetsOneDownloadAskAndABurstBehindItWaits) {
  uint64_t now = 100000;
  URLFrm(1)->InputClock = [&] { return now; };
  factory.desktop.holdChooser = true;
  Hot().Events.OnClick(web::TMouseClick{});
  now += 10;
  std::vector<std::shared_ptr<TFakeDownload>> d;
  for (int i = 0; i < 50; ++i) {
    d.push_back(std::make_shared<TFakeDownload>("http://a.example/b" + std::to_string(i), "b" + std::to_string(i)));
    Hot().Events.OnDownload(d.back());
  }
  EXPECT_EQ(factory.desktop.OpenChoosers(), 2u);
  EXPECT_EQ(URLFrm(1)->Downloads().Waiting(), TFrameDownloads::kMaxWaiting);
  size_t dropped = 0;
  for (const auto& x : d) dropped += x->calls == std::vector<std::string>{"Cancel"};
  EXPECT_EQ(dropped, 50u - 2u - TFrameDownloads::kMaxWaiting);

  // A key is one more gesture, for one more download.
  Hot().Events.OnKeyDown(web::TKeyEvent{});
  auto keyed = std::make_shared<TFakeDownload>("http://a.example/k", "keyed");
  auto after = std::make_shared<TFakeDownload>("http://a.example/a", "after");
  Hot().Events.OnDownload(keyed);
  Hot().Events.OnDownload(after);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 3u);
  EXPECT_THAT(after->calls, ElementsAre("Cancel")) << "the queue was full";

  // The menu's save asks on its own; the page's next download finds no gesture left.
  auto saved = std::make_shared<TFakeDownload>("http://a.example/s", "saved", true);
  Hot().Events.OnDownload(saved);
  EXPECT_EQ(factory.desktop.OpenChoosers(), 4u);
  EXPECT_THAT(saved->calls, IsEmpty());
}

TEST(GetPictureNameTest, TheLastPartOfTheAddressAsAPlainFileName) {
  struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://a.example/img/cat.png", "cat.png"},
      {"http://a.example/img/cat.png?x=1#top", "cat.png"},
      {"http://a.example/", "picture"},
      {"http://a.example/..", "picture"},
      {"http://a.example/a\\..\\..\\evil.png", "a_.._.._evil.png"},
      {"http://a.example/.hidden.png", "hidden.png"},
      {"http://a.example/x%2F..png", "x_..png"},
      // As a download of the same address would name it: decoded, a host alone names nothing.
      {"http://a.example", "picture"},
      {"http://a.example/%E5%9B%BE%E7%89%87.png", "图片.png"},
      {"data:image/png;base64,AAAA", "png;base64,AAAA"},
      {"cat:1.png", "cat_1.png"},
      {"", "picture"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPictureName(c.url), c.name) << c.url;
}

TEST(GetPictureNameTest, ANameTooLongForTheFileSystemIsCutAndKeepsItsKind) {
  // A picture given inline or behind a long path would offer a name no folder takes, and the
  // save would fail without a word.
  struct {
    std::string url;
    std::string name;
  } cases[] = {
      {"http://a.example/" + std::string(300, 'a') + ".png", std::string(196, 'a') + ".png"},
      {"data:image/png;base64," + std::string(5000, 'Q'), "png;base64," + std::string(189, 'Q')},
      // Cut between characters, never inside one.
      {"http://a.example/" + [] { std::string s; for (int i = 0; i < 150; ++i) s += "图"; return s; }() + ".jpg",
       [] { std::string s; for (int i = 0; i < 65; ++i) s += "图"; return s; }() + ".jpg"},
      {"http://a.example/" + std::string(200, 'b'), std::string(200, 'b')},
  };
  for (const auto& c : cases) {
    std::string name = GetPictureName(c.url);
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name, c.name) << c.url.substr(0, 40);
  }
}
