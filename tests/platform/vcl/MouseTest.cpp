// The class library's mouse rules, checked as the sequences a recording control hears.
#include "VclTestSupport.h"

#include "platform/vcl/Menus.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// Form 100 x 80 at (200, 100) on the screen:
//   A (10,10 20x20) and B (50,10 20x20) windowless; panel P (0,40 100x40) holding C (5,5 10x10).
class MouseTest : public HeadlessTest {
 protected:
  MouseTest() : form(log, "F"), a(log, "A"), b(log, "B"), p(log, "P"), c(log, "C") {
    form.SetBounds(200, 100, 100, 80);
    a.SetBounds(10, 10, 20, 20);
    a.SetParent(&form);
    b.SetBounds(50, 10, 20, 20);
    b.SetParent(&form);
    p.SetBounds(0, 40, 100, 40);
    p.SetParent(&form);
    c.SetBounds(5, 5, 10, 10);
    c.SetParent(&p);
    form.Show();
  }
  Log log;
  RecForm form;
  RecGraphic a, b;
  RecWin p;
  RecGraphic c;
};

TEST_F(MouseTest, ClickIsEnterMoveDownClickUp) {
  hl::Click(form, 15, 15);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:click", "A:up L 5,5"}));
}

TEST_F(MouseTest, CaptureSendsMovesAndReleaseToThePressedControlInItsCoordinates) {
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbLeft, 15, 15);
  hl::MouseMove(form, 55, 15);  // over B, but A holds the capture
  hl::MouseUp(form, mbLeft, 55, 15);
  // Only the capturing control hears leave; B hears enter once the capture is over. No click.
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:leave", "A:move 45,5", "A:up L 45,5",
                      "B:enter"}));
}

TEST_F(MouseTest, LeavingAndComingBackBeforeTheReleaseStillClicks) {
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbLeft, 15, 15);
  hl::MouseMove(form, 40, 15);
  hl::MouseMove(form, 20, 20);
  hl::MouseUp(form, mbLeft, 20, 20);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:leave", "A:move 30,5", "A:enter",
                      "A:move 10,10", "A:click", "A:up L 10,10"}));
}

TEST_F(MouseTest, DoubleClickIsDownUpClickDblClickDownUpWithoutSecondClick) {
  hl::DoubleClick(form, 15, 15);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:click", "A:up L 5,5", "A:move 5,5",
                      "A:dblclick", "A:down L 5,5 dbl", "A:up L 5,5"}));
}

TEST_F(MouseTest, SecondPressTooLateTooFarOrThirdIsAPlainClick) {
  struct Case {
    const char* name;
    std::uint64_t gap;
    int dx;
    int presses;
    int clicks, dbls;
  } cases[] = {
      {"in time and place", 100, 0, 2, 1, 1},
      {"too late", 600, 0, 2, 2, 0},
      {"too far", 100, 6, 2, 2, 0},
      {"triple", 100, 0, 3, 2, 1},  // the third press starts afresh
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int clicks = 0, dbls = 0;
    a.OnClick = [&](TObject*) { ++clicks; };
    a.OnDblClick = [&](TObject*) { ++dbls; };
    hl::AdvanceTime(10000);
    for (int i = 0; i < k.presses; ++i) {
      if (i) hl::AdvanceTime(k.gap);
      hl::Click(form, 12 + (i % 2) * k.dx, 15);
    }
    EXPECT_EQ(clicks, k.clicks);
    EXPECT_EQ(dbls, k.dbls);
  }
}

TEST_F(MouseTest, PressesFallThroughDisabledControlsWhichStillHearEnterAndLeave) {
  RecGraphic under(log, "U");
  under.SetBounds(10, 10, 20, 20);
  under.SetParent(&form);
  under.SendToBack();  // U lies under A
  a.SetEnabled(false);
  hl::Click(form, 15, 15);
  hl::MouseMove(form, 40, 5);
  EXPECT_EQ(log, (Log{"A:enter", "U:move 5,5", "U:down L 5,5", "U:click", "U:up L 5,5", "A:leave",
                      "F:enter", "F:move 40,5"}));
}

TEST_F(MouseTest, DisabledControlWithNothingUnderItLetsTheFormHaveThePress) {
  a.SetEnabled(false);
  hl::Click(form, 15, 15);
  EXPECT_EQ(log, (Log{"A:enter", "F:move 15,15", "F:down L 15,15", "F:click", "F:up L 15,15"}));
}

TEST_F(MouseTest, ChildrenOfAPanelGetTheirOwnCoordinates) {
  hl::Click(form, 10, 50);
  hl::MouseMove(form, 50, 60);
  EXPECT_EQ(log, (Log{"C:enter", "C:move 5,5", "C:down L 5,5", "C:click", "C:up L 5,5", "C:leave", "P:enter",
                      "P:move 50,20"}));
}

TEST_F(MouseTest, LeavingTheWindowLeavesUnlessTheCaptureLasts) {
  hl::MouseMove(form, 15, 15);
  hl::MouseLeave(form);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:leave"}));
  log.clear();
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbLeft, 15, 15);
  hl::MouseLeave(form);
  hl::MouseMove(form, 150, 15);  // outside the window, still captured
  hl::MouseUp(form, mbLeft, 150, 15);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down L 5,5", "A:leave", "A:move 140,5", "A:up L 140,5"}));
}

// How a window system reports the pointer's way out of a control, and what the control hears:
// a leave into a child finds what lies there, any other leave ends the hover wherever its point
// lies (the way into another process's plug is reported at a point inside the form), and an
// enter finds what the pointer came to.
TEST_F(MouseTest, CrossingsEndTheHoverAndItsHintOrFindWhatIsUnderThePointer) {
  a.SetHint("声音");
  a.SetShowHint(true);
  app.HintPause = 500;
  struct TCase {
    const char* name;
    detail::TCrossKind kind;
    TPoint at;
    Log heard;
  } cases[] = {
      {"into a child window over P", detail::TCrossKind::IntoChild, {30, 60}, {"A:leave", "P:enter"}},
      {"out of the window, the point inside it", detail::TCrossKind::Left, {15, 60}, {"A:leave"}},
      {"out of the window, the point outside", detail::TCrossKind::Left, {150, 15}, {"A:leave"}},
      {"a leave reported over A itself", detail::TCrossKind::Left, {15, 15}, {"A:leave"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    hl::MouseMove(form, 15, 15);
    hl::AdvanceTime(500);
    ASSERT_EQ(hl::HintShown(), "声音");
    log.clear();
    hl::PointerCrossed(form, c.kind, c.at.X, c.at.Y);
    EXPECT_EQ(log, c.heard);
    EXPECT_FALSE(a.MouseInControl());
    EXPECT_EQ(hl::HintShown(), "") << "the hint stays after the pointer went";
    hl::AdvanceTime(1000);
    EXPECT_EQ(hl::HintShown(), "") << "the hint came back without the pointer";
    hl::MouseLeave(form);
  }
  // Back in (the end of a grab, a window that went away): what lies under the pointer.
  log.clear();
  hl::PointerCrossed(form, detail::TCrossKind::Entered, 55, 15);
  EXPECT_EQ(log, (Log{"B:enter"}));
  // While a control holds the capture, a leave changes nothing.
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbLeft, 15, 15);
  log.clear();
  hl::PointerCrossed(form, detail::TCrossKind::Left, 15, 60);
  EXPECT_EQ(log, Log{});
  EXPECT_TRUE(a.MouseInControl());
}

// A click whose handler runs a nested loop (a modal dialog) while the pointer moves away: after
// the release the control under the pointer now is hot, not the one under the release.
TEST_F(MouseTest, AfterAClickThatRanANestedLoopTheHoverIsWhereThePointerIsNow) {
  a.SetHint("换肤");
  a.SetShowHint(true);
  app.HintPause = 500;
  a.OnClick = [&](TObject*) { hl::SetCursorPos({form.Left() + 55, form.Top() + 15}); };
  hl::Click(form, 15, 15);
  EXPECT_FALSE(a.MouseInControl());
  EXPECT_TRUE(b.MouseInControl());
  a.OnClick = [&](TObject*) { hl::SetCursorPos({form.Left() + 300, form.Top() + 15}); };  // off the form
  hl::AdvanceTime(600);  // no double-click
  hl::Click(form, 15, 15);
  EXPECT_FALSE(a.MouseInControl());
  hl::AdvanceTime(1000);
  EXPECT_EQ(hl::HintShown(), "");
}

TEST_F(MouseTest, AControlFreedByItsClickHearsNothingMore) {
  auto& doomed = form.Make<RecGraphic>(log, "D");
  doomed.SetBounds(80, 10, 10, 10);
  doomed.OnClick = [&](TObject*) { form.Free(&doomed); };
  hl::Click(form, 82, 12);
  hl::MouseMove(form, 83, 13);
  EXPECT_EQ(log, (Log{"D:enter", "D:move 2,2", "D:down L 2,2", "D:click", "F:enter", "F:move 83,13"}));
}

struct FakeMenu : TPopupMenu {
  std::vector<TPoint> shown;
  void Popup(int x, int y) override { shown.push_back({x, y}); }
};

TEST_F(MouseTest, RightButtonDoesNotCaptureOrClickAndOpensThePopupMenu) {
  FakeMenu menu;
  b.SetPopupMenu(&menu);
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbRight, 15, 15);
  hl::MouseMove(form, 55, 15);
  hl::MouseUp(form, mbRight, 55, 15);
  EXPECT_EQ(log, (Log{"A:enter", "A:move 5,5", "A:down R 5,5", "A:leave", "B:enter", "B:move 5,5", "B:up R 5,5"}));
  ASSERT_EQ(menu.shown.size(), 1u);
  EXPECT_EQ(menu.shown[0], (TPoint{255, 115}));
  EXPECT_EQ(menu.PopupComponent, &b);
}

TEST_F(MouseTest, ApplicationHookSeesPressesAndCanSwallowThem) {
  std::vector<TMsg> seen;
  bool swallow = true;
  app.OnMessage = [&](TMsg& m, bool& handled) {
    seen.push_back(m);
    handled = swallow;
  };
  hl::Click(form, 10, 50, mbRight);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_RBUTTONDOWN);
  EXPECT_EQ(seen[0].hwnd, p.Handle());  // the window under the press
  EXPECT_EQ(seen[0].pt, (TPoint{210, 150}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "C:down R 5,5"), 0);
  swallow = false;
  hl::Click(form, 10, 50, mbRight);
  EXPECT_EQ(std::count(log.begin(), log.end(), "C:down R 5,5"), 1);
}

TEST_F(MouseTest, MoveDragFromAControlMovesTheWindowUntilRelease) {
  a.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { form.BeginMoveDrag(); };
  hl::MouseMove(form, 15, 15);
  hl::MouseDown(form, mbLeft, 15, 15);
  hl::MouseMove(form, 45, 35);  // the pointer moved by (30, 20) on the screen
  EXPECT_EQ(form.BoundsRect(), Bounds(230, 120, 100, 80));
  hl::MouseMove(form, 15 + 5, 15 + 5);
  EXPECT_EQ(form.BoundsRect(), Bounds(235, 125, 100, 80));
  hl::MouseUp(form, mbLeft, 20, 20);
  hl::MouseMove(form, 60, 60);
  EXPECT_EQ(form.BoundsRect(), Bounds(235, 125, 100, 80));
  EXPECT_FALSE(form.Input().MoveDragging());
}

TEST_F(MouseTest, HiddenControlsAreNotHit) {
  a.Hide();
  hl::Click(form, 15, 15);
  EXPECT_EQ(log, (Log{"F:enter", "F:move 15,15", "F:down L 15,15", "F:click", "F:up L 15,15"}));
}

TEST_F(MouseTest, ModalFormBlocksInputToOtherForms) {
  RecForm dialog(log, "Dlg");
  dialog.SetBounds(0, 0, 50, 50);
  int turns = 0;
  hl::SetIdleHook([&] {
    if (++turns == 1) {
      hl::Click(form, 15, 15);    // blocked: the dialog is modal
      hl::Click(dialog, 5, 5);
      dialog.SetModalResult(mrOk);
    }
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  hl::SetIdleHook({});
  EXPECT_EQ(log, (Log{"Dlg:enter", "Dlg:move 5,5", "Dlg:down L 5,5", "Dlg:click", "Dlg:up L 5,5"}));
  EXPECT_FALSE(dialog.Visible());
}

}  // namespace
}  // namespace vcltest
