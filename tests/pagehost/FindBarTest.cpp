// The find bar of the URL page frame over a recording page that answers counts: the search
// steps as a table of actions -> counter and the match asked for, the generations that drop
// late replies, showing and hiding, the events of the bar's controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagehost/PageHostFixture.h"

using namespace pagehost;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace hl = vcl::headless;

// Fixture for the bar tests: tab 1 is opened and shown, and its fake page answers counts from a
// table. Act drives one user action and then pumps, so each check sees the bar after all queued
// messages and replies have run.
class FindBarTest : public PageHostTest {
 protected:
  // The base SetUp must run first, because OpenURL, URLFrm and Page use the host it builds. The
  // log is cleared last, so the page calls made while opening the tab never appear in a test's
  // expectations.
  void SetUp() override {
    PageHostTest::SetUp();
    OpenURL(1, "http://a.example/");
    ShowHide(1);
    frm = URLFrm(1);
    page = Page(1);
    // Each text maps to the number of matches the fake page reports for it. By the step cases, a
    // text missing from the table, such as "zz" or " ab ", gets a count of 0.
    page->counts = {{"ab", 3}, {"a", 5}, {"cd", 2}};
    factory.log.clear();
  }

  // One user action on the bar.
  void Act(const std::string& action) {
    // This is a prefix test. substr(5) keeps everything after "type ", so "type " sets an empty
    // text and "type   " sets two blanks.
    if (action.rfind("type ", 0) == 0) {
      frm->FindEdt.SetText(action.substr(5));
    } else if (action == "next") {
      // "next" clicks LastBut, whose caption is 下一个, and "prev" clicks FirstBut, whose caption is
      // 上一个.
      ClickAt(frm->LastBut);
    } else if (action == "find") {
      ClickAt(frm->FindBut);
    } else if (action == "prev") {
      ClickAt(frm->FirstBut);
    } else if (action == "ctrl+f") {
      // Virtual key 70 with Ctrl goes through the page's own key handler, not the bar. Returning
      // true means the page took the key.
      web::TKeyEvent key;
      key.VirtualKey = 70;
      key.Ctrl = true;
      EXPECT_TRUE(page->Events.OnKeyDown(key));
    } else if (action == "refresh") {
      vcl::SendMessage(frm->Handle(), WM_BR_REF);
    } else if (action == "navigate") {
      // The new URL is set before the message, because the open message is what makes the frame
      // act on it.
      frm->m_URL = "http://b.example/";
      vcl::SendMessage(frm->Handle(), WM_BR_OPENURL);
    } else {
      ADD_FAILURE() << "unknown action " << action;
    }
    Pump();
  }
  void ClickAt(vcl::TControl& c) {
    const vcl::TRect r = c.BoundsRect();
    hl::AdvanceTime(1000);  // separate clicks, never a double click
    // The click lands on the integer centre of the control's bounds in the bar's coordinates. For
    // LastBut at (538, 4, 599, 31), that is (568, 17).
    hl::Click(frm->FindForm, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  std::string Counter() const { return frm->FindCountLabel.Caption(); }
  // The match numbers asked of the page since the log was cleared.
  std::vector<std::string> Asked() { return LogOf("page1 FindToTxt"); }
  // These are the count requests sent to the page. Each log entry ends with the searched text.
  std::vector<std::string> Counted() { return LogOf("page1 FindCount"); }

  TURLFrm* frm = nullptr;
  TFakePage* page = nullptr;
};

TEST_F(FindBarTest, HiddenAtCreationAboveThePageThirtyFiveHigh) {
  auto& plug = *factory.livePlugs.at(101);
  // The bar has its height on the plug before it is ever shown.
  EXPECT_EQ(plug.HeightOf(frm->FindForm.NativeWidget()), 35);
  EXPECT_FALSE(frm->FindBarVisible());
  EXPECT_FALSE(frm->m_bFindShowing);
  EXPECT_EQ(frm->FindEdt.Text(), "");
  EXPECT_EQ(frm->FindSkinPanel.Align(), vcl::alTop);
  EXPECT_EQ(frm->FindSkinPanel.Height(), 35);
  EXPECT_EQ(frm->FindSkinPanel.TopBorderColor, vcl::TColor(12949760));
  EXPECT_EQ(frm->FindBut.Caption(), "查找");
  EXPECT_EQ(frm->FirstBut.Caption(), "上一个");
  EXPECT_EQ(frm->LastBut.Caption(), "下一个");
  // This is the designed place of the last button: 61 wide and 27 high.
  EXPECT_EQ(frm->LastBut.BoundsRect(), vcl::Rect(538, 4, 599, 31));
  EXPECT_EQ(frm->CloseFindPanelBut.BoundsRect(), vcl::Rect(25, 10, 41, 26));
  // The layout inside the frame panel at (51, 3).
  EXPECT_EQ(frm->FindCountLabel.Top(), 9);
  EXPECT_EQ(frm->FindCountLabel.Alignment(), vcl::taRightJustify);
  EXPECT_EQ(frm->IcoImage.Top(), 10);
  EXPECT_EQ(frm->IcoImage.Left(), 61);
  EXPECT_EQ(frm->FindEdt.Top(), 9);
  EXPECT_EQ(frm->FindEdt.Left(), 86);
  ASSERT_TRUE(frm->IcoImage.ImgMain);  // the magnifier stored in the program
  EXPECT_EQ(frm->IcoImage.ImgMain->GetWidth(), 15u);
}

// The counter's text ends clear of the frame's border and starts clear of the edit.
TEST_F(FindBarTest, CounterTouchesNeitherTheFramesBorderNorTheEdit) {
  const vcl::TRect frame = frm->FindFramePanel.BoundsRect(), label = frm->FindCountLabel.BoundsRect();
  EXPECT_GE(frame.Right - label.Right, 6);
  EXPECT_GE(label.Left - frm->FindEdt.BoundsRect().Right, 4);
  // The edit ends at 280, so the counter starts 6 pixels clear of it, which is more than the 4
  // required.
  EXPECT_EQ(label.Left, 286);
  frm->SetFindCount(99, 99);
  vcl::TCanvas& c = *frm->FindForm.Canvas();
  c.Font().Assign(frm->FindCountLabel.Font());
  // The caption is measured with the label's own font, on the bar's canvas.
  EXPECT_LE(c.TextExtent(frm->FindCountLabel.Caption()).cx, label.Width());  // two-digit counts fit
}

// One table row. The name becomes the test's suffix, the actions go through Act in order, and the
// last two fields are the expected counter and match numbers.
struct TStepCase {
  const char* name;
  std::vector<std::string> actions;
  std::string counter;
  std::vector<int> asked;  // n of every FindToTxt, in order
};

class FindStepsTest : public FindBarTest, public ::testing::WithParamInterface<TStepCase> {};

TEST_P(FindStepsTest, CounterAndMatchAsked) {
  const TStepCase& c = GetParam();
  // Ctrl+F shows the bar before the log is cleared, so only the row's own actions are checked.
  Act("ctrl+f");
  factory.log.clear();
  for (const std::string& a : c.actions) Act(a);
  EXPECT_EQ(Counter(), c.counter);
  std::vector<std::string> asked = Asked();
  ASSERT_EQ(asked.size(), c.asked.size()) << ::testing::PrintToString(asked);
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(asked[i].substr(asked[i].rfind(' ') + 1), std::to_string(c.asked[i])) << asked[i];
}

// Traces with "ab" counting 3: typing asks 1, and each next adds one, wrapping from 3 back to 1.
// Prev right after typing steps back from 1 to the last match, 3. Refresh or navigate make the
// next step ask 1 again.
INSTANTIATE_TEST_SUITE_P(
    Steps, FindStepsTest,
    ::testing::Values(
        TStepCase{"TypingFindsTheFirstOfThreeIgnoringCase", {"type ab"}, "第1个/共3个", {1}},
        TStepCase{"NextThreeTimesWraps", {"type ab", "next", "next", "next"}, "第1个/共3个", {1, 2, 3, 1}},
        TStepCase{"FindButtonIsNext", {"type ab", "find"}, "第2个/共3个", {1, 2}},
        TStepCase{"PreviousRightAfterTypingIsTheLast", {"type ab", "prev"}, "第3个/共3个", {1, 3}},
        TStepCase{"AnotherWordRestartsAtOne", {"type ab", "next", "type cd"}, "第1个/共2个", {1, 2, 1}},
        TStepCase{"TextNotFoundIsZeroOfZero", {"type zz"}, "第0个/共0个", {0}},
        TStepCase{"EmptyingClearsTheCounter", {"type ab", "type "}, "", {1}},
        TStepCase{"BlanksAreNotSearched", {"type   ", "next", "prev", "find"}, "", {}},
        TStepCase{"RefreshStartsTheNextFindAtOne", {"type ab", "next", "refresh", "next"}, "第1个/共3个", {1, 2, 1}},
        TStepCase{"NavigateStartsTheNextFindAtOne", {"type ab", "next", "navigate", "next"}, "第1个/共3个",
                  {1, 2, 1}},
        TStepCase{"SearchedTextIsNotTrimmed", {"type  ab "}, "第0个/共0个", {0}}),
    [](const ::testing::TestParamInfo<TStepCase>& info) { return info.param.name; });

TEST_F(FindBarTest, EmptyingAndBlanksClearTheHighlightsAndSearchNothing) {
  Act("ctrl+f");
  Act("type ab");
  factory.log.clear();
  Act("type ");
  // Emptying the text sends the page only the clear call, and no count.
  EXPECT_THAT(LogOf("page1"), ElementsAre("page1 ClearFindElement"));
  EXPECT_THAT(frm->m_FindElementList, IsEmpty());
  factory.log.clear();
  Act("type   ");
  Act("next");
  // After blank text, a next sends no count request either.
  EXPECT_THAT(Counted(), IsEmpty());
}

TEST_F(FindBarTest, HighlightsAreRecordedInMatchOrder) {
  Act("ctrl+f");
  Act("type ab");
  Act("next");
  ASSERT_EQ(frm->m_FindElementList.size(), 3u);
  EXPECT_FALSE(frm->m_FindElementList[0].Current);
  // After typing and one next, the second match is current. The recorded Index values run from 1,
  // so the third entry holds 3.
  EXPECT_TRUE(frm->m_FindElementList[1].Current);
  EXPECT_EQ(frm->m_FindElementList[2].Index, 3);
}

TEST_F(FindBarTest, CtrlFHidesClearingEverythingAndShowsAnEmptyBarAgain) {
  auto& plug = *factory.livePlugs.at(101);
  Act("ctrl+f");
  EXPECT_TRUE(frm->m_bFindShowing);
  EXPECT_TRUE(plug.IsVisible(frm->FindForm.NativeWidget()));
  EXPECT_TRUE(frm->FindEdt.Focused());
  Act("type ab");
  factory.log.clear();
  const int focusBefore = page->focusCount;
  // A second Ctrl+F toggles the bar off. It clears the text, the counter, the count and the
  // current text, and gives focus back to the page, as the grown focusCount shows.
  Act("ctrl+f");
  EXPECT_FALSE(frm->m_bFindShowing);
  EXPECT_FALSE(plug.IsVisible(frm->FindForm.NativeWidget()));  // the page has the whole plug
  EXPECT_EQ(frm->FindEdt.Text(), "");
  EXPECT_EQ(Counter(), "");
  EXPECT_EQ(frm->iBookCount, 0);
  EXPECT_EQ(frm->sCurrFindTxt, "");
  EXPECT_THAT(LogOf("page1"), ElementsAre("page1 ClearFindElement"));
  EXPECT_GT(page->focusCount, focusBefore);
  Act("ctrl+f");
  EXPECT_TRUE(plug.IsVisible(frm->FindForm.NativeWidget()));
  EXPECT_EQ(frm->FindEdt.Text(), "");
  EXPECT_EQ(Counter(), "");
}

TEST_F(FindBarTest, CtrlFInTheEditIsSwallowedAndHides) {
  Act("ctrl+f");
  frm->FindEdt.SetText("ab");
  Pump();
  // Here Ctrl+F arrives at the bar's form, where the edit has focus, not at the page.
  hl::KeyDown(frm->FindForm, 70, {vcl::ssCtrl});
  Pump();
  EXPECT_FALSE(frm->m_bFindShowing);
  EXPECT_EQ(frm->FindEdt.Text(), "");
  // Other keys of the page stay with the page.
  web::TKeyEvent plain;
  plain.VirtualKey = 70;
  // The page handler returns false for F without Ctrl and for Ctrl+G, leaving both keys with the
  // page.
  EXPECT_FALSE(page->Events.OnKeyDown(plain));
  web::TKeyEvent ctrlG;
  ctrlG.VirtualKey = 71;
  ctrlG.Ctrl = true;
  EXPECT_FALSE(page->Events.OnKeyDown(ctrlG));
}

TEST_F(FindBarTest, TheHostsFindCommandShowsTheBarWithTheEditFocused) {
  Command(WM_BR_FIND, 1);
  EXPECT_TRUE(frm->m_bFindShowing);
  EXPECT_TRUE(frm->FindBarVisible());
  EXPECT_TRUE(frm->FindEdt.Focused());
  // Unlike Ctrl+F, the host's find command does not toggle the bar.
  Command(WM_BR_FIND, 1);  // a second one keeps it shown
  EXPECT_TRUE(frm->FindBarVisible());
}

TEST_F(FindBarTest, CloseButtonHides) {
  Act("ctrl+f");
  Act("type ab");
  ClickAt(frm->CloseFindPanelBut);
  Pump();
  EXPECT_FALSE(frm->m_bFindShowing);
  EXPECT_FALSE(frm->FindBarVisible());
  EXPECT_EQ(Counter(), "");
}

TEST_F(FindBarTest, IconAndCounterClicksFocusTheEditAndSelectAll) {
  Act("ctrl+f");
  Act("type ab");
  for (vcl::TControl* c : {static_cast<vcl::TControl*>(&frm->IcoImage), static_cast<vcl::TControl*>(&frm->FindCountLabel)}) {
    frm->FindEdt.SetSelStart(1);
    ClickAt(*c);
    Pump();
    EXPECT_TRUE(frm->FindEdt.Focused());
    EXPECT_EQ(frm->FindEdt.SelStart(), 0);
    EXPECT_EQ(frm->FindEdt.SelLength(), 2);
  }
}

TEST_F(FindBarTest, TheBarFollowsTheTabBetweenShowAndHide) {
  auto& plug = *factory.livePlugs.at(101);
  Act("ctrl+f");
  vcl::SendMessage(frm->Handle(), WM_FRM_HIDE);
  EXPECT_FALSE(plug.IsVisible(frm->FindForm.NativeWidget()));
  vcl::SendMessage(frm->Handle(), WM_FRM_SHOW);
  EXPECT_TRUE(plug.IsVisible(frm->FindForm.NativeWidget()));
  // The find command for a tab whose page is hidden: the bar waits for the page.
  Act("ctrl+f");
  vcl::SendMessage(frm->Handle(), WM_FRM_HIDE);
  vcl::SendMessage(frm->Handle(), WM_BR_FIND);
  EXPECT_TRUE(frm->m_bFindShowing);
  EXPECT_FALSE(plug.IsVisible(frm->FindForm.NativeWidget()));
  vcl::SendMessage(frm->Handle(), WM_FRM_SHOW);
  EXPECT_TRUE(plug.IsVisible(frm->FindForm.NativeWidget()));
}

TEST_F(FindBarTest, LateRepliesAndRepliesForAnOldTextAreDropped) {
  Act("ctrl+f");
  page->holdFindReplies = true;
  Act("type a");
  Act("type ab");
  EXPECT_THAT(Counted(), ElementsAre("page1 FindCount a", "page1 FindCount ab"));
  // Held replies are released by index: the reply for "ab" first, then the late one for "a". The
  // count of 5 for "a" is dropped because the text has changed, so only match 1 of "ab" is asked.
  page->ReplyFind({1, 0});  // the newer first, then the late one of the old text
  page->holdFindReplies = false;
  EXPECT_EQ(Counter(), "第1个/共3个");
  EXPECT_THAT(Asked(), ElementsAre("page1 FindToTxt ab 1"));
}

TEST_F(FindBarTest, ARepliedCountAfterEmptyingIsDropped) {
  Act("ctrl+f");
  page->holdFindReplies = true;
  Act("type ab");
  Act("type ");
  // The held count for "ab" arrives after the text was emptied. It neither sets the counter nor
  // asks for a highlight.
  page->ReplyFind();
  EXPECT_EQ(Counter(), "");
  EXPECT_THAT(Asked(), IsEmpty());
}

TEST_F(FindBarTest, RepliesOfOneTextApplyInTheOrderSent) {
  Act("ctrl+f");
  Act("type ab");
  page->holdFindReplies = true;
  Act("next");
  Act("next");
  ASSERT_EQ(page->heldReplies.size(), 2u) << ::testing::PrintToString(factory.log);
  // The two held steps are released in reverse, yet they ask 2 and then 3, so the counter ends at
  // the third match.
  page->ReplyFind({1, 0});  // the engine answered out of order: still two steps, in order
  page->holdFindReplies = false;
  EXPECT_EQ(Counter(), "第3个/共3个");
  std::vector<std::string> asked = Asked();
  EXPECT_THAT(asked, ElementsAre("page1 FindToTxt ab 1", "page1 FindToTxt ab 2", "page1 FindToTxt ab 3"));
}

TEST_F(FindBarTest, ALateCountOfTheOldPageIsDroppedAfterNavigation) {
  Act("ctrl+f");
  Act("type ab");
  page->holdFindReplies = true;
  Act("next");
  Act("navigate");
  // A count sent before the navigation is released after it. It leaves the count at 0, and the
  // next step starts again at 1 of 3.
  page->ReplyFind();
  page->holdFindReplies = false;
  EXPECT_EQ(frm->iBookCount, 0);
  Act("next");
  EXPECT_EQ(Counter(), "第1个/共3个");
}

TEST_F(FindBarTest, PreviousAfterThePageLostMatchesGoesToTheLastOne) {
  Act("ctrl+f");
  Act("type ab");
  Act("next");
  Act("next");
  EXPECT_EQ(Counter(), "第3个/共3个");
  page->counts["ab"] = 1;
  // The count has shrunk from 3 to 1 while the current step is 3. Prev lands on match 1 of 1, and
  // that is the number asked.
  Act("prev");
  EXPECT_EQ(Counter(), "第1个/共1个");
  EXPECT_EQ(Asked().back(), "page1 FindToTxt ab 1");
}

// A search the page could not answer (-1) says so, is no count of 0 and asks no highlight; the
// next try counts again from where the steps were.
TEST_F(FindBarTest, AFailedSearchIsSaidAndNotCountedAsZero) {
  Act("ctrl+f");
  Act("type ab");
  EXPECT_EQ(Counter(), "第1个/共3个");
  page->counts["ab"] = -1;
  factory.log.clear();
  Act("next");
  EXPECT_EQ(Counter(), "查找失败，请重试");
  EXPECT_THAT(Asked(), IsEmpty());
  page->counts["ab"] = 3;
  // The failed step did not move the position, so this next goes from 1 to 2.
  Act("next");
  EXPECT_EQ(Counter(), "第2个/共3个");
  EXPECT_EQ(Asked().back(), "page1 FindToTxt ab 2");
}

TEST_F(FindBarTest, APageWithoutADocumentIsNotSearched) {
  page->hasDocument = false;
  Act("ctrl+f");
  Act("type ab");
  // With no document, the counter shows zero of zero, and the page gets no find or clear call at
  // all.
  EXPECT_EQ(Counter(), "第0个/共0个");
  Act("next");
  EXPECT_EQ(Counter(), "第0个/共0个");
  Act("type ");
  EXPECT_THAT(LogOf("page1 Find"), IsEmpty());
  EXPECT_THAT(LogOf("page1 Clear"), IsEmpty());
}

TEST_F(FindBarTest, TypingIntoTheFocusedEditSearchesAtOnce) {
  Act("ctrl+f");
  // Real key input into the focused edit searches without any SetText call.
  hl::TypeText(frm->FindForm, "ab");
  Pump();
  EXPECT_EQ(frm->FindEdt.Text(), "ab");
  EXPECT_EQ(Counter(), "第1个/共3个");
  EXPECT_EQ(Asked().back(), "page1 FindToTxt ab 1");
}

// The bar spans the page's width through every resize of the window: maximised, its band reaches
// the right edge; restored, it is no wider than the page.
TEST_F(FindBarTest, TheBarSpansThePageThroughEveryResize) {
  Act("ctrl+f");
  for (const int width : {1278, 798, 1600, 640}) {
    SCOPED_TRACE(width);
    TIPCRect rect;
    rect.W = width;
    rect.H = 500;
    // The page area stores the new size, and the block-move message makes the frame apply it to
    // the bar. The widths grow and then shrink, so both directions are checked.
    form->PageArea().StoreMove(rect);
    vcl::SendMessage(frm->Handle(), WM_FRM_BLOCKMOVE);
    EXPECT_EQ(frm->FindForm.Width(), width);
    EXPECT_EQ(frm->FindSkinPanel.Width(), width);
  }
}
