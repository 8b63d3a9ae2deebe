// A real window through the GTK backend, driven by real pointer input (xdotool).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "XTools.h"
#include "controls/LumoButton.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/StdCtrls.h"

namespace {

using namespace vcl;
using Clock = std::chrono::steady_clock;

// A user-range message that a worker thread posts to the form. The handler below records which
// thread ran it and whether WParam came through as 42.
constexpr UINT MsgFromWorker = WM_USER + 77;

using xtest::PumpFor;
using xtest::PumpUntil;
using Xdotool = xtest::TXdotool;

class GtkWindowTest : public ::testing::Test {
 protected:
  // Calling GTEST_SKIP here skips the whole suite when DISPLAY is unset. Each test still checks
  // again on its own.
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }
};

TEST_F(GtkWindowTest, RealClicksWorkerPostsAndTheSocketId) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
  // The backend is asked for by kind and then checked by name, so a run on any other backend fails
  // here rather than later.
  ASSERT_STREQ(app.Backend().Name(), "gtk");
  {
    TForm form;
    form.SetCaption("vcl integration");
    form.SetColor(clWhite);
    form.SetBounds(120, 90, 320, 240);
    TLumoButton button;
    button.SetBounds(40, 30, 120, 40);
    button.SetCaption("确定");
    button.SetParent(&form);
    int clicks = 0, dblClicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    button.OnDblClick = [&](TObject*) { ++dblClicks; };
    TEmbedSocket socket;
    socket.SetBounds(10, 100, 200, 120);
    socket.SetParent(&form);
    std::atomic<bool> posted{false};
    std::thread::id handlerThread;
    // The handler saves its thread id. Comparing it with the test thread afterwards shows that a
    // message posted from the worker is run on the loop's thread.
    form.SetMessageHandler(MsgFromWorker, [&](TMessage& m) {
      handlerThread = std::this_thread::get_id();
      posted = m.WParam == 42;
    });

    // The socket has its X window id before the form is ever shown.
    EXPECT_NE(socket.BrHandle(), 0u);
    // Another layer's widget is asked for when the native side is made.
    TNativeControl native;
    int made = 0;
    // The callback counts its calls and hands back no widget.
    native.OnCreateWidget = [&]() -> void* {
      ++made;
      return nullptr;  // an empty stand-in then
    };
    native.SetBounds(220, 100, 80, 80);
    native.SetParent(&form);

    form.Show();
    // Waits until the form reports either activation or a peer.
    ASSERT_TRUE(PumpUntil(app, [&] { return form.Active() || form.Peer(); }));
    PumpFor(app, 300);  // let the window map and settle where we placed it

    // The worker is joined before pumping, so the message is already queued when the loop next
    // runs.
    std::thread worker([&] { EXPECT_TRUE(PostMessage(form.Handle(), MsgFromWorker, 42, 0)); });
    worker.join();
    ASSERT_TRUE(PumpUntil(app, [&] { return posted.load(); }));
    // The callback ran exactly once between SetParent and here, and a null result still leaves the
    // control with a widget.
    EXPECT_EQ(made, 1);
    EXPECT_NE(native.Widget(), nullptr);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());

    // The middle of the 120x40 button, in screen coordinates.
    TPoint centre = button.ClientToScreen({60, 20});
    std::string at = std::to_string(centre.X) + " " + std::to_string(centre.Y);
    {
      // The short sleep lets the window see the pointer arrive before the press.
      Xdotool x("mousemove " + at + " sleep 0.1 click 1");
      ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && clicks >= 1; })) << "clicks " << clicks;
      EXPECT_EQ(x.Rc(), 0);
    }
    PumpFor(app, 700);  // well past the double-click time
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dblClicks, 0);
    {
      // Two presses 80 ms apart at the spot where the pointer already rests.
      Xdotool x("click --repeat 2 --delay 80 1");
      ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && dblClicks >= 1; })) << "dbl " << dblClicks;
    }
    PumpFor(app, 300);
    EXPECT_EQ(clicks, 2);  // one from the double-click's first press, none from its second
    EXPECT_EQ(dblClicks, 1);
    // The pointer never left the button, so the button is still hot.
    EXPECT_TRUE(button.MouseInControl());
  }
}

TEST_F(GtkWindowTest, TimersRunOnGLibTimeoutsAndEndAModalLoop) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
  TForm main, dialog;
  main.SetBounds(50, 50, 200, 150);
  main.Show();
  // The dialog is not shown before ShowModal. It only has main as its owner.
  dialog.SetOwnerForm(&main);
  dialog.SetBounds(80, 80, 120, 80);
  TTimer ticker, closer;
  int ticks = 0;
  ticker.SetInterval(50);
  ticker.OnTimer = [&](TObject*) { ++ticks; };
  closer.SetInterval(400);
  closer.OnTimer = [&](TObject*) {
    // Disabling first keeps the closer from firing again after the modal loop has ended.
    closer.SetEnabled(false);
    dialog.SetModalResult(mrOk);
  };
  EXPECT_EQ(dialog.ShowModal(), mrOk);  // the nested loop runs the timers
  EXPECT_GE(ticks, 1);  // the 50 ms ticker fell due before the 400 ms closer
  // The modal result both ended ShowModal and hid the dialog.
  EXPECT_FALSE(dialog.Visible());
}

TEST_F(GtkWindowTest, TheNativeEditTakesTypingAndReportsKeysAndChanges) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
  TForm form;
  form.SetBounds(150, 120, 300, 100);
  TEdit edit;
  edit.SetBounds(20, 30, 200, 24);
  edit.SetParent(&form);
  // With MaxLength 5, typing seven letters leaves "abcde", and the extra f and g raise no change.
  edit.SetMaxLength(5);
  std::vector<std::string> changes, keys;
  edit.OnChange = [&](TObject*) { changes.push_back(edit.Text()); };
  edit.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_DOWN) {
      keys.push_back("down swallowed");
      // Zeroing the key marks Down as handled. It is recorded once.
      key = 0;
    }
  };
  edit.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) {
    // Only the release of Return is recorded, so keys holds exactly two entries after "key Down
    // Return".
    if (key == VK_RETURN) keys.push_back("enter up");
  };
  form.Show();
  PumpFor(app, 300);
  TPoint at = edit.ClientToScreen({50, 12});
  {
    Xdotool x("mousemove " + std::to_string(at.X) + " " + std::to_string(at.Y) + " click 1");
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && edit.Focused(); }));
  }
  {
    Xdotool x("type --delay 30 abcdefg");
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && edit.Text() == "abcde"; })) << edit.Text();
  }
  {
    Xdotool x("key Down Return");
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && keys.size() == 2; }));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"down swallowed", "enter up"}));
  // One change per accepted letter. The rejected letters add nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "abc", "abcd", "abcde"}));
  edit.SelectAll();
  PumpFor(app, 50);
  EXPECT_EQ(edit.SelText(), "abcde");
  // Setting the text from code also raises OnChange, so its text becomes the last entry of
  // changes.
  edit.SetText("新");
  PumpFor(app, 50);
  EXPECT_EQ(edit.Text(), "新");
  EXPECT_EQ(changes.back(), "新");
  // A round trip through the clipboard with non-ASCII text.
  Clipboard().SetAsText("http://例子.cn/");
  EXPECT_EQ(Clipboard().AsText(), "http://例子.cn/");
}

}  // namespace
