// The address suggestion window: filtering the history while typing, its place and size, the
// arrow keys, a row's click and close button, the drop-down button and presses elsewhere.
#include "NavFixture.h"

#include "controls/LumoAddressPanel.h"
#include "shell/uAddressFrm.h"

namespace hl = vcl::headless;

namespace {

class SuggestionTest : public NavFixture {
 protected:
  void SetUp() override {
    Start();
    for (const auto& [title, url] : pages) frm->SaveURL(title, url);
    frm->URLEdt->SetFocus();
  }
  TAddressFrm& Window() { return *frm->AddressFrm(); }
  bool Showing() { return frm->AddressFrm() && Window().Visible(); }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < Window().m_ShowList.Count(); ++i) out.push_back(Window().ShownItem(i)->sURL);
    return out;
  }
  // Each character typed and its key released (a letter's key code for every one of them).
  void Type(const std::string& text) {
    for (char32_t c : rtl::Utf8ToUtf32(text)) {
      hl::KeyPress(*frm, c);
      hl::KeyUp(*frm, 'A');
    }
    hl::ProcessMessages();
  }
  void Key(std::uint16_t key) {
    hl::PressKey(*frm, key);
    hl::ProcessMessages();
  }
  // A press at a screen point, as the window of the program under it would get it.
  void PressAtScreen(vcl::TForm& form, vcl::TPoint screen) {
    hl::MouseDown(form, vcl::mbLeft, screen.X - form.Left(), screen.Y - form.Top());
    hl::MouseUp(form, vcl::mbLeft, screen.X - form.Left(), screen.Y - form.Top());
    hl::ProcessMessages();
  }

  std::vector<std::pair<std::string, std::string>> pages{
      {"Page one", "http://abc.test/1"},  {"Upper", "http://ABC.test/"},    {"Page two", "http://x.test/abc"},
      {"Other", "http://other.test/"},    {"Case low", "http://h.test/p"},  {"Case up", "http://h.test/P"},
  };
};

}  // namespace

TEST_F(SuggestionTest, TypingFiltersCaseSensitivelyInHistoryOrderUnderTheAddressFrame) {
  Type("abc");
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"http://abc.test/1", "http://x.test/abc"}));
  EXPECT_TRUE(frm->bAddressState);
  const vcl::TPoint corner = frm->urlframe->ClientToScreen({0, frm->urlframe->Height()});
  EXPECT_EQ(Window().Left(), corner.X);
  EXPECT_EQ(Window().Top(), corner.Y);
  EXPECT_EQ(Window().Width(), frm->urlframe->Width());
  EXPECT_EQ(Window().Height(), 2 * 40 + 1);
  // The typing stays in the address edit, and the window is a popup that takes no focus.
  EXPECT_TRUE(frm->URLEdt->Focused());
  EXPECT_EQ(frm->URLEdt->Text(), "abc");
  EXPECT_TRUE(Window().IsPopup());
  EXPECT_FALSE(Window().Grabbed());
}

TEST_F(SuggestionTest, ElevenMatchesShowTenRowsAndNoMatchOneEmptyRow) {
  for (int i = 0; i < 11; ++i) frm->SaveURL("Many " + std::to_string(i), "http://many.test/" + std::to_string(i));
  Type("many");
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_EQ(Window().Height(), 401);
  EXPECT_EQ(Window().AddressBackPanel->ItemCount(), 10);
  EXPECT_FALSE(Window().AddressBackPanel->NoItem());
  Type("-nothing");
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Rows().size(), 0u);
  EXPECT_EQ(Window().Height(), 41);
  EXPECT_EQ(Window().AddressBackPanel->ItemCount(), 1);
  EXPECT_TRUE(Window().AddressBackPanel->NoItem());
}

TEST_F(SuggestionTest, SameCountOtherAddressesReplacesTheRows) {
  frm->SaveURL("Pa", "http://a.test/pa");
  frm->SaveURL("Pb", "http://b.test/pb");
  Type("http://a.test/");
  EXPECT_EQ(Rows(), std::vector<std::string>{"http://a.test/pa"});
  frm->URLEdt->SetText("");
  Type("http://b.test/");
  EXPECT_EQ(Rows(), std::vector<std::string>{"http://b.test/pb"});
}

TEST_F(SuggestionTest, ArrowsShowTheFocusedAddressInTheEdit) {
  // No list: the arrows do nothing.
  Key(vcl::VK_DOWN);
  EXPECT_EQ(frm->URLEdt->Text(), "");
  Type("abc");
  Key(vcl::VK_DOWN);
  EXPECT_EQ(Window().m_SelectedAddressID, 0);
  EXPECT_EQ(frm->URLEdt->Text(), "http://abc.test/1");
  EXPECT_TRUE(Showing());  // the arrow's release does not filter again
  Key(vcl::VK_DOWN);
  Key(vcl::VK_DOWN);  // stays on the last row
  EXPECT_EQ(Window().m_SelectedAddressID, 1);
  EXPECT_EQ(frm->URLEdt->Text(), "http://x.test/abc");
  Key(vcl::VK_UP);
  EXPECT_EQ(frm->URLEdt->Text(), "http://abc.test/1");
  // Enter hides the list and goes there.
  Commands();
  Key(vcl::VK_RETURN);
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(HotTabID()) + " http://abc.test/1 sheet"});
}

TEST_F(SuggestionTest, RowClickOpensItsAddressInTheHotTab) {
  Type("abc");
  Commands();
  Window().AddressBackPanelClickItem(nullptr, 1, "Page two", "http://x.test/abc");
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
  hl::ProcessMessages();
  EXPECT_EQ(frm->URLEdt->Text(), "http://x.test/abc");
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(HotTabID()) + " http://x.test/abc sheet"});
}

TEST_F(SuggestionTest, MouseOverARowSelectsItAndItsClickOpensIt) {
  Type("abc");
  Commands();
  const int x = Window().Width() / 3;
  hl::MouseMove(Window(), x, 40 + 20);
  EXPECT_EQ(Window().m_SelectedAddressID, 1);
  EXPECT_TRUE(Window().AddressBackPanel->Item(1)->bSelected);
  hl::Click(Window(), x, 40 + 20);
  hl::ProcessMessages();
  EXPECT_FALSE(Showing());
  EXPECT_EQ(frm->URLEdt->Text(), "http://x.test/abc");
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(HotTabID()) + " http://x.test/abc sheet"});
}

TEST_F(SuggestionTest, TheRowsCloseButtonUnderTheMouseRemovesTheRow) {
  Type("h.test");
  hl::MouseMove(Window(), 30, 20);
  TLumoAddressPanel& panel = *Window().AddressBackPanel;
  ASSERT_TRUE(panel.m_ImgMainClose);  // the shipped skin's list_close.png
  hl::PaintWindow(Window());          // as the user sees it before clicking
  const vcl::TRect close = panel.CloseRect(*panel.Item(0));
  ASSERT_FALSE(close.IsEmpty());
  const int cx = (close.Left + close.Right) / 2, cy = (close.Top + close.Bottom) / 2;
  hl::MouseMove(Window(), cx, cy);
  hl::Click(Window(), cx, cy);
  hl::ProcessMessages();
  EXPECT_EQ(Rows(), std::vector<std::string>{"http://h.test/P"});
  EXPECT_TRUE(Showing());
  EXPECT_EQ(Window().Height(), 41);
  ExpectHistoryAgrees();
}

TEST_F(SuggestionTest, CloseButtonRemovesExactlyItsRowFromWindowMemoryAndFile) {
  Type("h.test");
  ASSERT_EQ(Rows(), (std::vector<std::string>{"http://h.test/p", "http://h.test/P"}));
  const int before = Window().Height();
  Window().AddressBackPanelClickClose(nullptr, 0, "Case low", "http://h.test/p");
  EXPECT_EQ(Rows(), std::vector<std::string>{"http://h.test/P"});
  EXPECT_EQ(Window().Height(), before - 40);
  EXPECT_TRUE(Showing());
  void* found = nullptr;
  EXPECT_FALSE(frm->m_URLAddrHash.Find("http://h.test/p", found));
  EXPECT_TRUE(frm->m_URLAddrHash.Find("http://h.test/P", found));
  EXPECT_EQ(ReadHistoryFile().find("http://h.test/p]"), std::string::npos);
  EXPECT_NE(ReadHistoryFile().find("http://h.test/P]"), std::string::npos);
  ExpectHistoryAgrees();
  // The last row goes: the window keeps one row's height.
  Window().AddressBackPanelClickClose(nullptr, 0, "Case up", "http://h.test/P");
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  EXPECT_EQ(Window().Height(), 41);
  ExpectHistoryAgrees();
}

TEST_F(SuggestionTest, DropDownShowsEveryEntryAndHidesAgain) {
  ClickControl(*frm->dropdownbtn);
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Rows().size(), pages.size());
  EXPECT_TRUE(frm->bAddressState);
  ClickControl(*frm->dropdownbtn);
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
}

TEST_F(SuggestionTest, PressOnTheListOrTheDropDownKeepsItElsewhereHides) {
  Type("abc");
  ASSERT_TRUE(Showing());
  // Its edges count as inside.
  frm->TestingAddressFrm(Window().Left(), Window().Top());
  frm->TestingAddressFrm(Window().Left() + Window().Width(), Window().Top() + Window().Height());
  EXPECT_TRUE(Showing());
  const vcl::TPoint drop = frm->dropdownbtn->ClientToScreen({0, 0});
  frm->TestingAddressFrm(drop.X + frm->dropdownbtn->Width(), drop.Y);
  EXPECT_TRUE(Showing());
  // A press on the list window itself goes through the program's hook.
  PressAtScreen(Window(), {Window().Left() + 5, Window().Top() + 5});
  EXPECT_TRUE(Showing());
  // Elsewhere in the main window.
  PressAtScreen(*frm, frm->CaptionLabel->ClientToScreen({2, 2}));
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
}

TEST_F(SuggestionTest, LosingTheActivationHidesTheList) {
  hl::Activate(*frm, true);
  Type("abc");
  ASSERT_TRUE(Showing());
  hl::Activate(*frm, false);
  hl::ProcessMessages();
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
}

// A press in the page goes to the page host; the shell learns of it only as the page's sheet
// taking the focus, which hides the list as a press elsewhere does, and keys then go there.
TEST_F(SuggestionTest, ThePageTakingTheFocusHidesTheList) {
  Type("abc");
  ASSERT_TRUE(Showing());
  vcl::TEmbedSocket* sheet = frm->TabAt(frm->m_HotTabPos)->Sheet.get();
  ASSERT_NE(sheet, nullptr);
  frm->Input().FocusMoved(sheet);
  hl::ProcessMessages();
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(frm->bAddressState);
  EXPECT_EQ(frm->ActiveControl(), sheet);
  // Typing back in the address edit shows it again.
  frm->URLEdt->SetFocus();
  Type("d");
  EXPECT_TRUE(Showing());
}

// Run under the address sanitizer, these are what once read freed history entries.
TEST_F(SuggestionTest, ClearingTheHistoryUnderTheShownListFreesNothingItReads) {
  Type("abc");
  ASSERT_EQ(Rows().size(), 2u);
  frm->ClearHistory();
  EXPECT_FALSE(Showing());
  Window().isReShow(frm->m_URLList);
  Window().SetFocusItem(1);
  hl::ProcessMessages();
  Type("x");
  EXPECT_EQ(Rows().size(), 0u);
  Window().SetFocusItem(0);
  hl::ProcessMessages();
}

TEST_F(SuggestionTest, ClosingARowThenArrowingOntoItsCaseVariantReadsNoFreedEntry) {
  Type("h.test");
  Window().AddressBackPanelClickClose(nullptr, 0, "Case low", "http://h.test/p");
  Key(vcl::VK_DOWN);
  EXPECT_EQ(frm->URLEdt->Text(), "http://h.test/P");
  Key(vcl::VK_UP);
  EXPECT_EQ(frm->URLEdt->Text(), "http://h.test/P");
}

// A paste (or another shortcut, or a modifier's release) and the drop-down with nothing recorded
// show no empty box; a paste that matches shows its rows, and typing keeps the one empty row.
TEST_F(SuggestionTest, NoEmptyBoxAfterAPasteOrTheDropDownWithNothingToShow) {
  auto paste = [&](const std::string& text) {
    frm->URLEdt->SetText(text);
    hl::KeyUp(*frm, 'V', {vcl::ssCtrl});
    hl::KeyUp(*frm, vcl::VK_CONTROL);
    hl::ProcessMessages();
  };
  paste("http://nothing.test/");
  EXPECT_FALSE(Showing()) << "an empty box after a paste";
  paste("abc");
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"http://abc.test/1", "http://x.test/abc"}));
  paste("http://nothing.test/");
  EXPECT_FALSE(Showing()) << "the box stayed, emptied";
  Type("x");
  EXPECT_TRUE(Showing());  // typing that matches nothing: the one empty row
  Key(vcl::VK_ESCAPE);
  frm->ClearURL();
  frm->dropdownbtnMouseUp();
  hl::ProcessMessages();
  EXPECT_FALSE(Showing()) << "an empty box from the drop-down";
  EXPECT_FALSE(frm->bAddressState);
}

// The new matches have the titles of the rows on show, at the same places, and other
// addresses (the history was cleared and the same titles came back from other pages): the rows
// are the new ones, and a click on one opens its own address.
TEST_F(SuggestionTest, MatchesDifferingFromTheShownRowsInTheirAddressAloneReplaceThem) {
  frm->SaveURL("Same title", "http://first.test/zz");
  Type("zz");
  ASSERT_EQ(Rows(), std::vector<std::string>{"http://first.test/zz"});
  frm->ClearHistory();
  frm->SaveURL("Same title", "http://second.test/zz");
  frm->URLEdt->SetText("");
  Type("zz");
  ASSERT_TRUE(Showing());
  EXPECT_EQ(Rows(), std::vector<std::string>{"http://second.test/zz"});
  Commands();
  const int x = Window().Width() / 3;
  hl::MouseMove(Window(), x, 20);
  hl::Click(Window(), x, 20);
  hl::ProcessMessages();
  EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(HotTabID()) + " http://second.test/zz sheet"});
}
