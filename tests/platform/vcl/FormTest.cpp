// Top-level windows: title, show and hide, modal loops, close, window states, limits, layout.
#include "VclTestSupport.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

using FormTest = HeadlessTest;

TEST_F(FormTest, CaptionIsTheWindowTitleAndShowHideReachTheWindow) {
  TForm f;
  f.SetCaption("Vantri浏览器");
  EXPECT_FALSE(hl::WindowOf(f).Exists);  // nothing native before the first show
  f.SetBounds(10, 20, 300, 200);
  f.Show();
  auto w = hl::WindowOf(f);
  EXPECT_TRUE(w.Visible);
  EXPECT_EQ(w.Title, "Vantri浏览器");
  EXPECT_EQ(w.Bounds, Bounds(10, 20, 300, 200));
  f.SetCaption("新标题");
  EXPECT_EQ(hl::WindowOf(f).Title, "新标题");
  f.Hide();
  EXPECT_FALSE(hl::WindowOf(f).Visible);
}

// A panel that counts the native sides made for it.
class TCountingPanel : public TWinControl {
 public:
  int PeersMade = 0;

 protected:
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override {
    ++PeersMade;
    return TWinControl::CreatePeer(backend, parentPeer);
  }
};

// The first native side asked for is a socket deep in the tree, before the form was shown: the
// form's side makes the panel's with all its children, and the panel's must not be made again
// over it (that would drop the edit's native widget with the first one).
TEST_F(FormTest, NativeSideAskedForDeepInTheTreeIsMadeOncePerControl) {
  TForm f;
  f.SetBounds(0, 0, 300, 200);
  auto& panel = f.Make<TCountingPanel>();
  panel.SetBounds(0, 0, 300, 200);
  auto& edit = panel.Make<TEdit>();
  auto& area = panel.Make<TCountingPanel>();
  auto& socket = area.Make<TEmbedSocket>();
  EXPECT_NE(socket.BrHandle(), 0u);
  EXPECT_EQ(panel.PeersMade, 1);
  EXPECT_EQ(area.PeersMade, 1);
  TWidgetPeer* editPeer = edit.Peer();
  ASSERT_NE(editPeer, nullptr);
  f.Show();
  EXPECT_EQ(edit.Peer(), editPeer);
  EXPECT_EQ(panel.PeersMade, 1);
}

TEST_F(FormTest, KeepAboveAndOwner) {
  TForm main, dialog;
  dialog.SetOwnerForm(&main);
  dialog.SetKeepAbove(true);
  dialog.Show();
  EXPECT_TRUE(hl::WindowOf(dialog).KeepAbove);
  EXPECT_EQ(hl::WindowOf(dialog).TransientFor, &main);
}

// With no window manager nothing keeps a transient window above its owner: bringing the owner
// to the front (its activation does) brings the shown windows it owns after it, each above its
// own owner, without handing them the focus; hidden and unowned windows stay where they are.
TEST_F(FormTest, BringingAFormToTheFrontBringsTheShownFormsItOwnsAboveIt) {
  TForm main, dialog, inner, hidden, other;
  dialog.SetOwnerForm(&main);
  inner.SetOwnerForm(&dialog);
  hidden.SetOwnerForm(&main);
  for (TForm* f : {&main, &dialog, &inner, &other}) f->Show();
  hidden.Show();
  hidden.Hide();
  const int presents = hl::WindowOf(dialog).PresentCount;
  EXPECT_GT(hl::WindowOf(dialog).Stacking, hl::WindowOf(main).Stacking);  // shown after it
  main.Show();
  const int mainAt = hl::WindowOf(main).Stacking;
  EXPECT_GT(hl::WindowOf(dialog).Stacking, mainAt);
  EXPECT_GT(hl::WindowOf(inner).Stacking, hl::WindowOf(dialog).Stacking);
  EXPECT_LT(hl::WindowOf(other).Stacking, mainAt);
  EXPECT_LT(hl::WindowOf(hidden).Stacking, mainAt);
  EXPECT_EQ(hl::WindowOf(dialog).PresentCount, presents);  // the focus stays with main
  // Owners in a ring: the raising still ends.
  main.SetOwnerForm(&inner);
  main.Show();
  EXPECT_TRUE(hl::WindowOf(main).Visible);
  main.SetOwnerForm(nullptr);
}

// The control model keeps its focused control while a widget it does not know (an embedded
// page) holds the keyboard; focusing that control again must reach the native side again.
TEST_F(FormTest, FocusingTheFocusedControlAgainTakesTheKeyboardBackWithoutAnotherEnter) {
  TForm f;
  f.SetBounds(0, 0, 300, 200);
  auto& edit = f.Make<TEdit>();
  edit.SetBounds(10, 10, 100, 20);
  int enters = 0;
  edit.OnEnter = [&](TObject*) { ++enters; };
  f.Show();
  edit.SetFocus();
  EXPECT_EQ(hl::FocusGrabCount(edit), 1);
  edit.SetFocus();
  EXPECT_EQ(hl::FocusGrabCount(edit), 2);
  EXPECT_EQ(enters, 1);
}

TEST_F(FormTest, MaximiseFillsTheWorkAreaAndRestoreGoesBack) {
  hl::SetWorkArea(Rect(0, 30, 1280, 1000));  // a panel at the top
  TForm f;
  f.SetBounds(100, 100, 800, 600);
  f.Show();
  f.Perform(WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(f.WindowState(), wsMaximized);
  EXPECT_EQ(f.BoundsRect(), Rect(0, 30, 1280, 1000));
  EXPECT_EQ(hl::WindowOf(f).Bounds, Rect(0, 30, 1280, 1000));
  f.Restore();
  EXPECT_EQ(f.WindowState(), wsNormal);
  EXPECT_EQ(f.BoundsRect(), Bounds(100, 100, 800, 600));
  f.Minimize();
  EXPECT_TRUE(hl::WindowOf(f).Minimized);
  f.Restore();
  EXPECT_FALSE(hl::WindowOf(f).Minimized);
  EXPECT_EQ(f.BoundsRect(), Bounds(100, 100, 800, 600));
}

TEST_F(FormTest, MinimumSizeAndCanResizeLimitEveryResize) {
  TForm f;
  f.SetMinSize(200, 100);
  f.SetBounds(0, 0, 50, 50);
  EXPECT_EQ(f.Width(), 200);
  EXPECT_EQ(f.Height(), 100);
  f.OnCanResize = [](TObject*, int& w, int& h, bool&) {
    if (w < 800) w = 800;
    if (h < 600) h = 600;
  };
  f.SetBounds(0, 0, 640, 480);
  EXPECT_EQ(f.BoundsRect(), Bounds(0, 0, 800, 600));
  f.Show();
  f.NativeBoundsChanged(Bounds(5, 5, 300, 300));  // the user dragged an edge
  EXPECT_EQ(f.BoundsRect(), Bounds(5, 5, 800, 600));
  EXPECT_EQ(hl::WindowOf(f).Bounds, Bounds(5, 5, 800, 600));
}

TEST_F(FormTest, ShowModalReturnsTheResultAndCloseQueryMayRefuse) {
  TForm dlg;
  int queries = 0;
  dlg.OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  hl::SetIdleHook([&] { dlg.SetModalResult(mrYes); });
  EXPECT_EQ(dlg.ShowModal(), mrYes);
  hl::SetIdleHook({});
  EXPECT_EQ(queries, 2);  // the first close was refused, the loop went on
  EXPECT_FALSE(dlg.Visible());
  EXPECT_FALSE(dlg.Modal());
}

TEST_F(FormTest, ClosingAModalFormGivesCancel) {
  TForm dlg;
  hl::SetIdleHook([&] { dlg.Close(); });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  hl::SetIdleHook({});
}

TEST_F(FormTest, ClosingTheMainFormEndsTheApplication) {
  TForm& main = app.CreateForm<TForm>();
  TForm& other = app.CreateForm<TForm>();
  EXPECT_EQ(app.MainForm(), &main);
  other.Show();
  other.Close();
  EXPECT_FALSE(other.Visible());
  EXPECT_FALSE(app.Terminated());
  main.Show();
  TCloseAction seen = caNone;
  main.OnClose = [&](TObject*, TCloseAction& a) { seen = a; };
  main.Perform(WM_CLOSE);
  EXPECT_EQ(seen, caHide);
  EXPECT_TRUE(app.Terminated());
  app.Run();  // returns at once
}

TEST_F(FormTest, CloseActionNoneKeepsTheFormAndFreeReleasesAnOwnedOne) {
  TForm keep;
  keep.Show();
  keep.OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
  keep.Close();
  EXPECT_TRUE(keep.Visible());
  app.CreateForm<TForm>();  // the main form
  TForm& freed = app.CreateForm<TForm>();
  auto life = freed.LifeToken();
  freed.OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  freed.Show();
  freed.Close();
  EXPECT_FALSE(life.expired());  // freed on the next turn, not under its own handler
  hl::ProcessMessages();
  EXPECT_TRUE(life.expired());
}

TEST_F(FormTest, AlignAndAnchorsFollowTheParentsSize) {
  TForm f;
  f.SetBounds(0, 0, 200, 100);
  TWinControl top, client;
  top.SetBounds(0, 0, 10, 20);
  top.SetAlign(alTop);
  top.SetParent(&f);
  client.SetAlign(alClient);
  client.SetParent(&f);
  TGraphicControl corner;
  corner.SetBounds(170, 70, 20, 20);  // 10 from the right and bottom edges
  corner.SetParent(&f);
  corner.SetAnchors({akRight, akBottom});
  EXPECT_EQ(top.BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(client.BoundsRect(), Rect(0, 20, 200, 100));
  f.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(top.BoundsRect(), Rect(0, 0, 300, 20));
  EXPECT_EQ(client.BoundsRect(), Rect(0, 20, 300, 150));
  EXPECT_EQ(corner.BoundsRect(), Bounds(270, 120, 20, 20));
}

TEST_F(FormTest, ScreenCoordinatesGoThroughEveryParent) {
  TForm f;
  f.SetBounds(100, 50, 300, 200);
  TWinControl panel;
  panel.SetBounds(10, 20, 100, 100);
  panel.SetParent(&f);
  TGraphicControl g;
  g.SetBounds(5, 6, 10, 10);
  g.SetParent(&panel);
  EXPECT_EQ(g.ClientToScreen({1, 2}), (TPoint{116, 78}));
  EXPECT_EQ(g.ScreenToClient({116, 78}), (TPoint{1, 2}));
  EXPECT_EQ(g.ParentForm(), &f);
  EXPECT_TRUE(g.Showing() == false);
  f.Show();
  EXPECT_TRUE(g.Showing());
}

TEST_F(FormTest, ActivationEventsAndApplicationDeactivation) {
  TForm a, b;
  a.Show();
  b.Show();
  std::vector<std::string> log;
  a.OnActivate = [&](TObject*) { log.push_back("a+"); };
  a.OnDeactivate = [&](TObject*) { log.push_back("a-"); };
  app.OnActivate = [&](TObject*) { log.push_back("app+"); };
  app.OnDeactivate = [&](TObject*) { log.push_back("app-"); };
  hl::Activate(a, true);
  // Focus moving to another of our windows does not deactivate the application.
  a.Input().Activated(false);
  b.Input().Activated(true);
  hl::ProcessMessages();
  hl::Activate(b, false);
  EXPECT_EQ(log, (std::vector<std::string>{"a+", "app+", "a-", "app-"}));
}

TEST_F(FormTest, SocketHasAnIdOnlyInsideAForm) {
  TEmbedSocket s;
  EXPECT_EQ(s.BrHandle(), 0u);
  TForm f;
  s.SetParent(&f);
  EXPECT_NE(s.BrHandle(), 0u);  // made at once, even while the form is hidden
  int removed = 0;
  s.OnPlugRemoved = [&](TObject*) { ++removed; };
  s.NativePlugAdded();
  EXPECT_TRUE(s.HasPlug());
  s.NativePlugRemoved();
  EXPECT_FALSE(s.HasPlug());
  EXPECT_EQ(removed, 1);
}

TEST_F(FormTest, ANativeControlHasItsNativeSideButNoWidgetHeadless) {
  TForm f;
  TNativeControl n;
  int asked = 0;
  n.OnCreateWidget = [&]() -> void* {
    ++asked;
    return nullptr;
  };
  n.SetParent(&f);
  f.Show();
  EXPECT_NE(n.Peer(), nullptr);
  EXPECT_EQ(n.Widget(), nullptr);
  EXPECT_EQ(asked, 0);
}

TEST_F(FormTest, ClipboardKeepsText) {
  EXPECT_FALSE(Clipboard().HasText());
  Clipboard().SetAsText("http://例子.cn/");
  EXPECT_EQ(Clipboard().AsText(), "http://例子.cn/");
}

TEST_F(FormTest, ControlsAddedAtRunTimeGetTheirNativeSideBeforeThePaint) {
  TForm f;
  f.Show();
  hl::ProcessMessages();
  auto& panel = f.Make<TWinControl>();
  EXPECT_EQ(panel.Peer(), nullptr);
  hl::ProcessMessages();
  EXPECT_NE(panel.Peer(), nullptr);
  panel.SetParent(nullptr);
  EXPECT_EQ(panel.Peer(), nullptr);
  panel.SetParent(&f);
}

TEST_F(FormTest, HintShowsAfterThePauseAndHidesOnTimeoutLeaveOrPress) {
  TForm f;
  f.SetBounds(100, 100, 200, 100);
  TGraphicControl tip, mute;
  tip.SetBounds(10, 10, 20, 20);
  tip.SetHint("最小化|Minimises the window");
  tip.SetShowHint(true);
  tip.SetParent(&f);
  mute.SetBounds(50, 10, 20, 20);
  mute.SetHint("never shown");
  mute.SetParent(&f);
  f.Show();
  app.HintPause = 500;
  app.HintHidePause = 2500;
  hl::MouseMove(f, 15, 15);
  hl::AdvanceTime(499);
  EXPECT_EQ(hl::HintShown(), "");
  hl::AdvanceTime(1);
  EXPECT_EQ(hl::HintShown(), "最小化");
  EXPECT_EQ(hl::HintPosition(), (TPoint{115, 135}));  // under the pointer
  hl::AdvanceTime(2500);
  EXPECT_EQ(hl::HintShown(), "");
  hl::AdvanceTime(10000);
  EXPECT_EQ(hl::HintShown(), "") << "a hint shows once per visit";
  hl::MouseMove(f, 55, 15);  // to the control that does not show hints
  hl::AdvanceTime(1000);
  EXPECT_EQ(hl::HintShown(), "");
  hl::MouseMove(f, 15, 15);
  hl::AdvanceTime(500);
  EXPECT_EQ(hl::HintShown(), "最小化");
  hl::MouseMove(f, 40, 40);
  EXPECT_EQ(hl::HintShown(), "");
  hl::MouseMove(f, 15, 15);
  hl::AdvanceTime(500);
  hl::MouseDown(f, mbLeft, 15, 15);
  EXPECT_EQ(hl::HintShown(), "");
  hl::MouseUp(f, mbLeft, 15, 15);
}

TEST_F(FormTest, ConstraintsLimitControlsAndAClientPanelKeepsTheFormFromShrinking) {
  TForm f;
  f.SetBounds(0, 0, 400, 300);
  TWinControl backdrop;
  backdrop.SetAlign(alClient);
  backdrop.SetParent(&f);
  backdrop.SetConstraints({300, 200, 0, 0});
  f.Show();
  EXPECT_EQ(hl::WindowOf(f).MinWidth, 300);
  EXPECT_EQ(hl::WindowOf(f).MinHeight, 200);
  f.SetBounds(0, 0, 100, 100);
  EXPECT_EQ(f.BoundsRect(), Rect(0, 0, 300, 200));
  EXPECT_EQ(backdrop.BoundsRect(), Rect(0, 0, 300, 200));
  TGraphicControl g;
  g.SetConstraints({0, 0, 50, 10});
  g.SetBounds(0, 0, 80, 80);
  EXPECT_EQ(g.BoundsRect(), Rect(0, 0, 50, 10));
}

}  // namespace
}  // namespace vcltest
