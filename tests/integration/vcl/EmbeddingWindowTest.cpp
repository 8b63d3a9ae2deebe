// A real window with an embedding socket, and in it an embedded form in a plug of another
// process (the page host's shape), driven by real pointer moves: the pointer's way into the
// plug ends a control's hot state and its hint, and the embedded form's screen origin follows
// the window when it moves, with no pointer event to tell it; a socket shown again is on screen
// whole at once, not a frame of the window later.
#include <gtest/gtest.h>


#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "XShapeProbe.h"
#include "XTools.h"
#include "controls/LumoButton.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace vcl;
using xtest::PumpFor;
using xtest::PumpUntil;
using Xdotool = xtest::TXdotool;

// The plug's process, its output collected line by line beside the loop.
class TPlugProcess {
 public:
  explicit TPlugProcess(std::uint32_t socket) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      const std::string id = std::to_string(socket);
      ::execl(VCL_PLUG_HELPER, VCL_PLUG_HELPER, id.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    reader_ = std::thread([this, fd = out[0]] {
      char buf[256];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        std::lock_guard<std::mutex> lock(lock_);
        text_.append(buf, size_t(n));
      }
      ::close(fd);
    });
  }
  ~TPlugProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  bool Said(const std::string& line) {
    std::lock_guard<std::mutex> lock(lock_);
    return text_.find(line + "\n") != std::string::npos;
  }
  std::string All() {
    std::lock_guard<std::mutex> lock(lock_);
    return text_;
  }

 private:
  int pid_ = -1;
  std::thread reader_;
  std::mutex lock_;
  std::string text_;
};

// Mapped windows of this process other than `main` (a hint window).
int OtherMappedWindows(const TForm& main) {
  (void)main;
  std::string ids = xtest::Shell("xdotool search --onlyvisible --pid " + std::to_string(::getpid()) + " 2>/dev/null");
  int n = 0;
  for (size_t at = 0; (at = ids.find('\n', at)) != std::string::npos; ++at) ++n;
  return n - 1;  // the form's own window
}

TEST(EmbeddingWindowTest, ThePlugEndsTheHoverAndItsHintAndTheEmbeddedOriginFollowsTheWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
  app.HintPause = 300;
  app.HintHidePause = 60000;
  TForm form;
  form.SetCaption("embedding");
  form.SetColor(clWhite);
  form.SetBounds(100, 100, 400, 300);
  TLumoButton button;
  button.SetBounds(20, 250, 40, 30);
  button.SetHint("声音");
  button.SetShowHint(true);
  button.SetParent(&form);
  TEmbedSocket socket;
  socket.SetBounds(10, 20, 300, 200);
  socket.SetParent(&form);
  form.Show();
  PumpFor(app, 300);
  {
    Xdotool x("mousemove 1 1");  // away from the window: no pointer event tells the plug where it is
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done(); }));
  }
  TPlugProcess plug(socket.BrHandle());
  ASSERT_TRUE(PumpUntil(app, [&] { return socket.HasPlug() && plug.Said("origin 110 120"); }))
      << "plug " << socket.HasPlug() << ", said:\n" << plug.All();

  // Hover the button until its hint shows, then straight up into the plug.
  const TPoint on = button.ClientToScreen({20, 15});
  {
    Xdotool x("mousemove " + std::to_string(on.X) + " " + std::to_string(on.Y));
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done() && button.MouseInControl(); }));
  }
  ASSERT_TRUE(PumpUntil(app, [&] { return OtherMappedWindows(form) == 1; }, 3000)) << "no hint";
  {
    Xdotool x("mousemove " + std::to_string(on.X) + " " + std::to_string(on.Y - 100));
    EXPECT_TRUE(PumpUntil(app, [&] { return x.Done() && !button.MouseInControl(); }, 3000)) << "still hot";
  }
  EXPECT_TRUE(PumpUntil(app, [&] { return OtherMappedWindows(form) == 0; }, 3000)) << "the hint stayed";
  PumpFor(app, 500);
  EXPECT_FALSE(button.MouseInControl());
  EXPECT_EQ(OtherMappedWindows(form), 0);

  // The window moves with the pointer resting in the plug: the plug's form learns it anyway.
  {
    Xdotool x("mousemove 1 1");
    ASSERT_TRUE(PumpUntil(app, [&] { return x.Done(); }));
  }
  form.SetBounds(300, 260, 400, 300);
  EXPECT_TRUE(PumpUntil(app, [&] { return plug.Said("origin 310 280"); }, 5000)) << plug.All();
}

// The sheets of a tab switch: the socket shown is on screen as it is mapped. The toolkit gives a
// hidden native child an empty shape at the window's next frame and gave the whole one back only
// at the frame after the show, so the page inside stayed off screen for that frame.
TEST(EmbeddingWindowTest, ASocketShownAgainIsOnScreenWholeAsItIsMapped) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  TApplication app(TBackendKind::Gtk);
  TForm form;
  form.SetCaption("sheets");
  form.SetBounds(100, 100, 400, 300);
  TEmbedSocket first, second;
  for (TEmbedSocket* s : {&first, &second}) {
    s->SetBounds(10, 20, 300, 200);
    s->SetParent(&form);
  }
  second.SetVisible(false);
  form.Show();
  PumpFor(app, 300);
  const std::uint32_t a = first.BrHandle(), b = second.BrHandle();
  ASSERT_TRUE(xtest::ShowsWhole(a));
  for (int round = 0; round < 2; ++round) {
    // As the page area switches: the new sheet first, then the old one hidden.
    second.SetVisible(true);
    first.SetVisible(false);
    EXPECT_TRUE(xtest::ShowsWhole(b)) << "round " << round << ": the socket shown waits for a frame";
    PumpFor(app, 300);  // frames of the window: the toolkit's own shapes
    ASSERT_FALSE(xtest::ShowsWhole(a)) << "the toolkit left the hidden socket's shape: nothing to show again";
    EXPECT_TRUE(xtest::ShowsWhole(b));
    first.SetVisible(true);
    second.SetVisible(false);
    EXPECT_TRUE(xtest::ShowsWhole(a)) << "round " << round << ": the socket shown waits for a frame";
    PumpFor(app, 300);
    EXPECT_TRUE(xtest::ShowsWhole(a));
  }
}

}  // namespace
