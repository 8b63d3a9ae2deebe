// A real window through the GTK backend, driven by real pointer input (xdotool).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "controls/LumoButton.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace vcl;
using Clock = std::chrono::steady_clock;

constexpr UINT MsgFromWorker = WM_USER + 77;

// Runs the loop until done() or timeout; true when done.
bool PumpUntil(TApplication& app, const std::function<bool()>& done, int timeoutMs = 10000) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > end) return done();
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(TApplication& app, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  PumpUntil(app, [&] { return Clock::now() > end; }, ms + 1000);
}

// xdotool runs beside the loop, which must keep turning to receive what it sends.
class Xdotool {
 public:
  explicit Xdotool(std::string args) : thread_([this, a = std::move(args)] {
      rc_ = std::system(("xdotool " + a).c_str());
      done_ = true;
    }) {}
  ~Xdotool() { thread_.join(); }
  bool Done() const { return done_; }
  int Rc() const { return rc_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> rc_{-1};
  std::thread thread_;
};

class GtkWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }
};

TEST_F(GtkWindowTest, RealClicksWorkerPostsAndTheSocketId) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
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
    form.SetMessageHandler(MsgFromWorker, [&](TMessage& m) {
      handlerThread = std::this_thread::get_id();
      posted = m.WParam == 42;
    });

    // The socket has its X window id before the form is ever shown.
    EXPECT_NE(socket.BrHandle(), 0u);

    form.Show();
    ASSERT_TRUE(PumpUntil(app, [&] { return form.Active() || form.Peer(); }));
    PumpFor(app, 300);  // let the window map and settle where we placed it

    std::thread worker([&] { EXPECT_TRUE(PostMessage(form.Handle(), MsgFromWorker, 42, 0)); });
    worker.join();
    ASSERT_TRUE(PumpUntil(app, [&] { return posted.load(); }));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());

    TPoint centre = button.ClientToScreen({60, 20});
    std::string at = std::to_string(centre.X) + " " + std::to_string(centre.Y);
    {
      Xdotool x("mousemove " + at + " sleep 0.1 click 1");
      ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && clicks >= 1; })) << "clicks " << clicks;
      EXPECT_EQ(x.Rc(), 0);
    }
    PumpFor(app, 700);  // well past the double-click time
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dblClicks, 0);
    {
      Xdotool x("click --repeat 2 --delay 80 1");
      ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && dblClicks >= 1; })) << "dbl " << dblClicks;
    }
    PumpFor(app, 300);
    EXPECT_EQ(clicks, 2);  // one from the double-click's first press, none from its second
    EXPECT_EQ(dblClicks, 1);
    EXPECT_TRUE(button.MouseInControl());
  }
}

}  // namespace
