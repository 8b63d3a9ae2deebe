// The menu model and our own popup menu windows, headless: key and mouse rules, hover timing,
// placement in the work area, scrolling, closing, and the popup form kind without a grab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VclTestSupport.h"
#include "platform/vcl/MenuPopup.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;
using vcl::detail::OpenMenuLevels;

TEST(MenuModel, ShortCutTextAndAccessKeys) {
  EXPECT_EQ(ShortCutToText(ShortCut('C', scCtrl)), "Ctrl+C");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_F1 + 4, scShift | scCtrl)), "Shift+Ctrl+F5");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, scAlt)), "Alt+Del");
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(AccessKeyOf("&Open"), U'O');
  EXPECT_EQ(AccessKeyOf("Save &as"), U'A');
  EXPECT_EQ(AccessKeyOf("Fish && Chips"), 0u);
  EXPECT_EQ(AccessKeyOf("刷新(&R)"), U'R');
  EXPECT_EQ(StripAccessMarks("Fish && &Chips"), "Fish & Chips");
}

TEST(MenuModel, TreeOperationsKeepParentsAndIndexes) {
  TPopupMenu menu;
  TMenuItem& a = menu.Items().Add("a");
  TMenuItem& c = menu.Items().Add("c");
  auto b = std::make_unique<TMenuItem>();
  b->Caption = "b";
  TMenuItem& bref = menu.Items().Insert(1, std::move(b));
  EXPECT_EQ(menu.Items().Count(), 3);
  EXPECT_EQ(bref.MenuIndex(), 1);
  EXPECT_EQ(c.MenuIndex(), 2);
  EXPECT_EQ(a.Parent(), &menu.Items());
  TMenuItem& sub = c.Add("c1");
  EXPECT_EQ(sub.GetParentMenu(), &menu);
  menu.Items().Delete(0);
  EXPECT_EQ(menu.Items().IndexOf(&bref), 0);
  menu.Items().Clear();
  EXPECT_EQ(menu.Items().Count(), 0);
}

class PopupMenuTest : public HeadlessTest {
 protected:
  // "Open", "-", "Gone" (disabled), "More" > ("Sub 1", "Sub 2"), "Close"
  PopupMenuTest() {
    form.SetBounds(100, 100, 400, 300);
    form.Show();
    Add(menu.Items(), "&Open");
    Add(menu.Items(), "-");
    Add(menu.Items(), "&Gone").Enabled = false;
    TMenuItem& more = Add(menu.Items(), "&More");
    Add(more, "Sub &1");
    Add(more, "Sub &2");
    Add(menu.Items(), "&Close");
  }
  TMenuItem& Add(TMenuItem& parent, const std::string& caption) {
    return parent.Add(caption, [this, caption](TObject*) {
      clicks.push_back(caption + (hl::OpenPopups().empty() ? "" : " (menu still open)"));
    });
  }
  TForm& Level(size_t i) { return *hl::OpenPopups().at(i); }
  // Centre of row r of level i, in that level's client coordinates.
  TPoint RowCentre(size_t level, int row) {
    TRect r = OpenMenuLevels().at(level).RowRects.at(row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  int Selected(size_t level) { return OpenMenuLevels().at(level).Selected; }
  size_t Depth() { return OpenMenuLevels().size(); }

  TForm form;
  TPopupMenu menu{&form};
  std::vector<std::string> clicks;
};

TEST_F(PopupMenuTest, PopupFiresOnPopupAndShowsAGrabbingPopupWindowAtThePoint) {
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  menu.Popup(150, 160);
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(hl::OpenPopups().size(), 1u);
  hl::TWindowRecord w = hl::WindowOf(Level(0));
  EXPECT_TRUE(w.Popup);
  EXPECT_TRUE(w.Grab);
  EXPECT_EQ(w.Bounds.Left, 150);
  EXPECT_EQ(w.Bounds.Top, 160);
  EXPECT_EQ(w.PresentCount, 0);  // never focused
  EXPECT_TRUE(menu.IsOpen());
  EXPECT_EQ(Selected(0), -1);  // opened by the mouse: no selection
  // A second Popup closes the first.
  TPopupMenu other(&form);
  other.Items().Add("x");
  other.Popup(10, 10);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_TRUE(other.IsOpen());
  EXPECT_EQ(hl::OpenPopups().size(), 1u);
}

// Rows: 0 Open, 1 -, 2 Gone (disabled), 3 More >, 4 Close
struct KeyCase {
  const char* name;
  std::vector<std::uint16_t> keys;
  std::vector<std::string> clicks;
  size_t depth;       // levels open after the keys
  int selected;       // of the innermost level, when open
};

class PopupMenuKeys : public PopupMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PopupMenuKeys, KeySequence) {
  const KeyCase& k = GetParam();
  menu.Popup(150, 160);
  for (std::uint16_t key : k.keys) hl::PressKey(form, key);
  hl::ProcessMessages();
  EXPECT_EQ(clicks, k.clicks);
  EXPECT_EQ(Depth(), k.depth);
  if (k.depth) EXPECT_EQ(Selected(k.depth - 1), k.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PopupMenuKeys,
    ::testing::Values(
        KeyCase{"DownTakesTheFirst", {VK_DOWN}, {}, 1, 0},
        KeyCase{"UpTakesTheLast", {VK_UP}, {}, 1, 4},
        KeyCase{"DownSkipsTheSeparatorAndVisitsDisabled", {VK_DOWN, VK_DOWN}, {}, 1, 2},
        KeyCase{"DownWraps", {VK_UP, VK_DOWN}, {}, 1, 0},
        KeyCase{"UpWraps", {VK_DOWN, VK_UP}, {}, 1, 4},
        KeyCase{"HomeEnd", {VK_END, VK_HOME}, {}, 1, 0},
        KeyCase{"EnterChooses", {VK_DOWN, VK_RETURN}, {"&Open"}, 0, -1},
        KeyCase{"SpaceChooses", {VK_END, VK_SPACE}, {"&Close"}, 0, -1},
        KeyCase{"EnterOnDisabledDoesNothing", {VK_DOWN, VK_DOWN, VK_RETURN}, {}, 1, 2},
        KeyCase{"RightOpensOnItsFirstItem", {VK_END, VK_UP, VK_RIGHT}, {}, 2, 0},
        KeyCase{"EnterOpensTheSubmenu", {VK_END, VK_UP, VK_RETURN}, {}, 2, 0},
        KeyCase{"SubmenuChoice", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, {"Sub &2"}, 0, -1},
        KeyCase{"LeftClosesTheSubmenu", {VK_END, VK_UP, VK_RIGHT, VK_LEFT}, {}, 1, 3},
        KeyCase{"EscapeClosesOneLevel", {VK_END, VK_UP, VK_RIGHT, VK_ESCAPE}, {}, 1, 3},
        KeyCase{"EscapeOnTheTopCloses", {VK_DOWN, VK_ESCAPE}, {}, 0, -1},
        KeyCase{"AltClosesAll", {VK_END, VK_UP, VK_RIGHT, VK_MENU}, {}, 0, -1},
        KeyCase{"F10ClosesAll", {VK_END, VK_UP, VK_RIGHT, VK_F1 + 9}, {}, 0, -1},
        KeyCase{"AccessKeyChoosesTheOnlyOne", {'C'}, {"&Close"}, 0, -1},
        KeyCase{"AccessKeyOpensASubmenu", {'M', '2'}, {"Sub &2"}, 0, -1},
        KeyCase{"AccessKeyOfADisabledItemSelectsOnly", {'G'}, {}, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupMenuTest, TwoItemsWithOneAccessKeyAreSelectedInTurn) {
  Add(menu.Items(), "&Copy");  // row 5
  menu.Popup(150, 160);
  hl::PressKey(form, 'C');
  EXPECT_EQ(Selected(0), 4);
  hl::PressKey(form, 'C');
  EXPECT_EQ(Selected(0), 5);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PopupMenuTest, OnClickRunsOnceAfterEveryLevelIsHidden) {
  menu.Popup(150, 160);
  TPoint more = RowCentre(0, 3);
  hl::MouseMove(Level(0), more.X, more.Y);
  hl::MouseDown(Level(0), mbLeft, more.X, more.Y);  // a press opens the submenu at once
  ASSERT_EQ(Depth(), 2u);
  TPoint sub = RowCentre(1, 0);
  TForm& sublevel = Level(1);
  hl::MouseMove(sublevel, sub.X, sub.Y);
  hl::MouseUp(sublevel, mbLeft, sub.X, sub.Y);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Sub &1"}));
  EXPECT_FALSE(menu.IsOpen());
  hl::AdvanceTime(1000);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PopupMenuTest, AReleaseWithoutAPressInsideChoosesNothing) {
  menu.Popup(150, 160);
  TPoint open = RowCentre(0, 0);
  hl::MouseMove(Level(0), open.X, open.Y);
  EXPECT_EQ(Selected(0), 0);  // hover selects
  hl::MouseUp(Level(0), mbLeft, open.X, open.Y);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(menu.IsOpen());
  // Separator and disabled rows are never chosen.
  for (int row : {1, 2}) {
    TPoint p = RowCentre(0, row);
    hl::Click(Level(0), p.X, p.Y);
  }
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(Selected(0), 2);  // hovering the separator kept nothing, the disabled row is selected
}

TEST_F(PopupMenuTest, HoverOpensTheSubmenuAfter400msAndAnotherRowClosesIt) {
  menu.Popup(150, 160);
  TPoint more = RowCentre(0, 3);
  hl::MouseMove(Level(0), more.X, more.Y);
  hl::AdvanceTime(399);
  EXPECT_EQ(Depth(), 1u);
  hl::AdvanceTime(1);
  ASSERT_EQ(Depth(), 2u);
  EXPECT_EQ(Selected(1), -1);  // opened by the mouse
  TPoint open = RowCentre(0, 0);
  hl::MouseMove(Level(0), open.X, open.Y);
  hl::AdvanceTime(399);
  EXPECT_EQ(Depth(), 2u);
  hl::AdvanceTime(1);
  EXPECT_EQ(Depth(), 1u);
}

TEST_F(PopupMenuTest, PlacementFlipsAtTheWorkArea) {
  hl::SetWorkArea({0, 0, 640, 480});
  menu.Popup(630, 470);
  TRect b = hl::WindowOf(Level(0)).Bounds;
  EXPECT_EQ(b.Right, 630);  // flipped left
  EXPECT_EQ(b.Bottom, 470);  // and up
  // The submenu goes on the left when it does not fit on the right.
  hl::PressKey(form, VK_END);
  hl::PressKey(form, VK_UP);
  hl::PressKey(form, VK_RIGHT);
  ASSERT_EQ(Depth(), 2u);
  TRect s = hl::WindowOf(Level(1)).Bounds;
  EXPECT_LE(s.Right, b.Left + vcl::detail::kMenuFrame);
  EXPECT_LE(s.Bottom, 480);
  menu.CloseMenu();
  menu.Popup(10, 10);
  b = hl::WindowOf(Level(0)).Bounds;
  EXPECT_EQ(b.Left, 10);
  EXPECT_EQ(b.Top, 10);
  hl::PressKey(form, VK_END);
  hl::PressKey(form, VK_UP);
  hl::PressKey(form, VK_RIGHT);
  s = hl::WindowOf(Level(1)).Bounds;
  EXPECT_EQ(s.Left, b.Right - vcl::detail::kMenuFrame);  // beside its item, on the right
}

TEST_F(PopupMenuTest, SixtyItemsInA600HighWorkAreaScrollAndEndShowsTheLast) {
  hl::SetWorkArea({0, 0, 800, 600});
  TPopupMenu big(&form);
  for (int i = 0; i < 60; ++i) big.Items().Add("Item " + std::to_string(i));
  big.Popup(20, 20);
  auto levels = OpenMenuLevels();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_TRUE(levels[0].Scrolls);
  TRect b = hl::WindowOf(*levels[0].Form).Bounds;
  EXPECT_EQ(b.Top, 0);
  EXPECT_EQ(b.Height(), 600);
  hl::PressKey(form, VK_END);
  levels = OpenMenuLevels();
  EXPECT_EQ(levels[0].Selected, 59);
  EXPECT_FALSE(levels[0].RowRects[59].IsEmpty());
  EXPECT_LE(levels[0].RowRects[59].Bottom, 600 - vcl::detail::kMenuFrame - vcl::detail::kMenuScrollStrip);
  EXPECT_TRUE(levels[0].RowRects[0].IsEmpty());
  // The wheel scrolls back up.
  for (int i = 0; i < 30; ++i) hl::MouseWheel(*levels[0].Form, 50, 300, 1);
  EXPECT_EQ(OpenMenuLevels()[0].TopRow, 0);
}

TEST_F(PopupMenuTest, HoveringTheDownStripScrollsUntilTheEnd) {
  hl::SetWorkArea({0, 0, 800, 600});
  TPopupMenu big(&form);
  for (int i = 0; i < 60; ++i) big.Items().Add("Item " + std::to_string(i));
  big.Popup(20, 20);
  TForm& level = *OpenMenuLevels()[0].Form;
  int stripY = level.Height() - vcl::detail::kMenuFrame - vcl::detail::kMenuScrollStrip / 2;
  hl::MouseMove(level, 40, stripY);
  hl::AdvanceTime(60 * 5);
  int top = OpenMenuLevels()[0].TopRow;
  EXPECT_EQ(top, 5);
  hl::AdvanceTime(60 * 100);
  auto l = OpenMenuLevels()[0];
  EXPECT_FALSE(l.RowRects[59].IsEmpty());  // stopped at the end
  hl::MouseMove(level, 40, 300);  // off the strip: no more scrolling
  int stopped = OpenMenuLevels()[0].TopRow;
  hl::AdvanceTime(600);
  EXPECT_EQ(OpenMenuLevels()[0].TopRow, stopped);
}

TEST_F(PopupMenuTest, RightToLeftMenusOpenLeftwardsAndSwapLeftAndRight) {
  menu.BiDiMode = bdRightToLeft;
  menu.Popup(300, 160);
  TRect b = hl::WindowOf(Level(0)).Bounds;
  EXPECT_EQ(b.Right, 300);
  hl::PressKey(form, VK_END);
  hl::PressKey(form, VK_UP);
  hl::PressKey(form, VK_LEFT);  // opens, right to left
  ASSERT_EQ(Depth(), 2u);
  TRect s = hl::WindowOf(Level(1)).Bounds;
  EXPECT_EQ(s.Right, b.Left + vcl::detail::kMenuFrame);
  hl::PressKey(form, VK_RIGHT);  // closes
  EXPECT_EQ(Depth(), 1u);
}

TEST_F(PopupMenuTest, APressOutsideClosesAndReachesOnMessageAndTheWindowBelow) {
  std::vector<TMsg> seen;
  app.OnMessage = [&](TMsg& m, bool&) {
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP) seen.push_back(m);
  };
  menu.Popup(150, 160);
  hl::MouseDown(form, mbLeft, 350, 250);  // over the form, outside the menu
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_TRUE(hl::OpenPopups().empty());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(seen[0].hwnd, form.Handle());
  EXPECT_EQ(seen[0].pt, (TPoint{450, 350}));
  hl::MouseUp(form, mbLeft, 350, 250);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(PopupMenuTest, AMenuOpenedByAPressLeavesNoCaptureBehind) {
  // A menu-bar button opens its menu on the press; the grab takes the release, so the button
  // must not keep the capture: the next press outside would reach it and open the menu again.
  Log log;
  auto& button = form.Make<RecGraphic>(log, "B");
  button.SetBounds(10, 10, 60, 20);
  int opened = 0;
  button.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    ++opened;
    menu.Popup(110, 130);
  };
  hl::MouseMove(form, 20, 20);
  hl::MouseDown(form, mbLeft, 20, 20);
  hl::MouseUp(form, mbLeft, 20, 20);  // to the menu
  ASSERT_TRUE(menu.IsOpen());
  hl::MouseDown(form, mbLeft, 350, 250);
  hl::MouseUp(form, mbLeft, 350, 250);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(opened, 1);
}

TEST_F(PopupMenuTest, ClosesWithoutAChoiceWhenItsItemGoesItsOwnerHidesOrTheApplicationDeactivates) {
  menu.Popup(150, 160);
  menu.Items().Delete(0);
  EXPECT_FALSE(menu.IsOpen());

  menu.Popup(150, 160);
  form.Hide();
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_TRUE(hl::OpenPopups().empty());
  form.Show();

  hl::Activate(form, true);
  menu.Popup(150, 160);
  hl::Activate(form, false);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_TRUE(clicks.empty());

  {
    TPopupMenu doomed(&form);
    doomed.Items().Add("x");
    doomed.Popup(1, 1);
    EXPECT_EQ(hl::OpenPopups().size(), 1u);
  }
  EXPECT_TRUE(hl::OpenPopups().empty());
}

TEST_F(PopupMenuTest, OwnerDrawMeasuresAndDrawsEachRowAndTheFrameRendererFrames) {
  menu.OwnerDraw = true;
  std::vector<std::string> drawn;
  for (int i = 0; i < menu.Items().Count(); ++i) {
    TMenuItem& it = menu.Items()[i];
    it.OnMeasureItem = [](TObject*, TCanvas&, int& w, int& h) {
      w = 100;
      h = 20;
    };
    it.OnDrawItem = [&drawn](TObject* s, TCanvas& c, TRect r, bool sel) {
      c.Brush().Color = sel ? clRed : clBlue;
      c.FillRect(r);
      drawn.push_back(static_cast<TMenuItem*>(s)->Caption + (sel ? "*" : ""));
    };
  }
  menu.Popup(150, 160);
  TForm& l = Level(0);
  // 5 rows of 20, the frame 3 all round, the arrow column for "More".
  EXPECT_EQ(l.Height(), 5 * 20 + 6);
  EXPECT_EQ(l.Width(), 100 + vcl::detail::kMenuSubmenuArrow + 6);
  hl::PressKey(form, VK_DOWN);
  TBitmap pic = hl::PaintWindow(l);
  EXPECT_EQ(pic.Pixel(10, 3 + 10), clRed);      // the selected first row
  EXPECT_EQ(pic.Pixel(10, 3 + 30), clBlue);
  EXPECT_EQ(pic.Pixel(0, 0), ColorToRGB(clGray));  // the plain frame
  SetPopupFrameRenderer([](TCanvas& c, int w, int h, bool) {
    c.Brush().Color = clLime;
    c.FrameRect({0, 0, w, h});
    return true;
  });
  pic = hl::PaintWindow(l);
  SetPopupFrameRenderer(nullptr);
  EXPECT_EQ(pic.Pixel(0, 0), clLime);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "&Open*"), drawn.end());
}

TEST_F(PopupMenuTest, TheReleaseOfAKeyThatChoseAnItemNeverReachesAControl) {
  // An edit has the focus; Return chooses in the menu and closes it, so its release lands on
  // the form, where the edit would take it.
  TEdit& edit = form.Make<TEdit>();
  edit.SetBounds(0, 0, 100, 20);
  std::vector<std::uint16_t> downs, ups;
  edit.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) { downs.push_back(key); };
  edit.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) { ups.push_back(key); };
  hl::Activate(form, true);
  edit.SetFocus();
  menu.Popup(150, 160);
  hl::KeyDown(form, VK_DOWN);
  hl::KeyUp(form, VK_DOWN);
  hl::KeyDown(form, VK_RETURN);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(clicks, std::vector<std::string>{"&Open"});
  hl::KeyUp(form, VK_RETURN);
  EXPECT_TRUE(downs.empty());
  EXPECT_TRUE(ups.empty());
  // Swallowed once: the key's next press and release are the edit's again.
  hl::PressKey(form, VK_RETURN);
  EXPECT_EQ(downs, std::vector<std::uint16_t>{VK_RETURN});
  EXPECT_EQ(ups, std::vector<std::uint16_t>{VK_RETURN});
  // A release that never came (the key went up elsewhere) is forgotten at the next press.
  menu.Popup(150, 160);
  hl::KeyDown(form, VK_ESCAPE);
  EXPECT_EQ(Depth(), 0u);
  hl::PressKey(form, VK_ESCAPE);
  EXPECT_EQ(ups.back(), VK_ESCAPE);
}

TEST_F(PopupMenuTest, AClosingMenuGivesTheFocusBackToWhereItWas) {
  TEdit& first = form.Make<TEdit>();
  first.SetBounds(0, 0, 100, 20);
  TEdit& second = form.Make<TEdit>();
  second.SetBounds(0, 30, 100, 20);
  hl::Activate(form, true);
  second.SetFocus();
  for (std::uint16_t closer : {std::uint16_t(VK_RETURN), std::uint16_t(VK_ESCAPE)}) {
    menu.Popup(150, 160);
    // Something moves the focus while the menu is open (a control the menu's command or the
    // window system focused).
    first.SetFocus();
    hl::KeyDown(form, VK_DOWN);
    hl::KeyDown(form, closer);
    hl::ProcessMessages();
    EXPECT_EQ(Depth(), 0u);
    EXPECT_EQ(form.ActiveControl(), &second) << closer;
  }
  // A choice whose command moves the focus keeps that move.
  menu.Items()[0].OnClick = [&](TObject*) { first.SetFocus(); };
  menu.Popup(150, 160);
  hl::KeyDown(form, VK_DOWN);
  hl::KeyDown(form, VK_RETURN);
  hl::ProcessMessages();
  EXPECT_EQ(form.ActiveControl(), &first);
}

TEST_F(PopupMenuTest, APopupWithoutGrabLeavesKeysAndClicksWithTheForm) {
  // The suggestion-list use: shown above the form, never focused, no grab.
  TForm list;
  list.SetPopupKind(TPopupKind::Popup);
  list.SetOwnerForm(&form);
  list.SetBounds(120, 130, 200, 100);
  Log log;
  auto& edit = form.Make<RecWin>(log, "E");
  edit.SetBounds(0, 0, 100, 20);
  hl::Activate(form, true);
  list.Show();
  hl::TWindowRecord w = hl::WindowOf(list);
  EXPECT_TRUE(w.Popup);
  EXPECT_FALSE(w.Grab);
  EXPECT_EQ(w.PresentCount, 0);
  EXPECT_TRUE(form.Active());
  hl::Click(form, 5, 5);
  EXPECT_TRUE(list.Visible());
  EXPECT_NE(std::find(log.begin(), log.end(), "E:click"), log.end());
  form.Hide();
  EXPECT_FALSE(list.Visible());  // hides with its owner
}

}  // namespace
}  // namespace vcltest
