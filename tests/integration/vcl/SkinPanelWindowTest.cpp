// A real window whose client is a spsMain skin panel: shrunk from outside (xdotool), it comes
// back to the backdrop's size, as xwininfo sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "controls/SkinPanel.h"
#include "integration/vcl/XTools.h"
#include "platform/vcl/Forms.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace {

using Clock = std::chrono::steady_clock;

using xtest::Shell;

// Width x height of the X window as xwininfo reports it.
std::pair<int, int> XSize(const std::string& id) {
  const std::string info = Shell("xwininfo -id " + id);
  auto field = [&](const char* name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::string(name).size());
  };
  return {field("Width: "), field("Height: ")};
}

}  // namespace

// Skipped when there is no X display. The backdrop written below is 400x300, and every later size
// check expects that size.
TEST(SkinPanelWindow, ShrunkFromOutsideTheWindowReturnsToTheBackdropSize) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  testsupport::TTempProgramFolder folder;
  const std::string back = folder.Path() + "/main.png";
  ASSERT_TRUE(testsupport::WritePng(back, 400, 300, std::vector<uint32_t>(400 * 300, 0xFF2050A0)));
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  vcl::TForm form;
  // The pid in the title gives this process's window a name that xdotool can match exactly,
  // between the anchors ^ and $.
  const std::string title = "skinpanel-min-" + std::to_string(::getpid());
  form.SetCaption(title);
  // The form starts at 500x400, larger than the backdrop, so a final 400x300 must come from the
  // panel and not from these bounds.
  form.SetBounds(100, 100, 500, 400);
  TSkinPanel& panel = form.Make<TSkinPanel>(&form);
  panel.SetAlign(vcl::alClient);
  panel.SetsMain(back);
  form.Show();
  // Turns the event loop for up to ms milliseconds, stopping early once done() holds, and returns
  // done() as it stands at the end.
  auto pump = [&](int ms, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !done()) {
      app.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  std::string id;
  ASSERT_TRUE(pump(5000, [&] {
    id = Shell("xdotool search --name '^" + title + "$' 2>/dev/null | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    // Ready only when xdotool finds the window by its title and the panel's minimum width has
    // taken the backdrop's 400.
    return !id.empty() && panel.Constraints().MinWidth == 400;
  })) << "window " << id << ", minimum " << panel.Constraints().MinWidth;
  // Shrinks the window to 300x200 from outside the toolkit, below the panel's minimum.
  ASSERT_EQ(std::system(("xdotool windowsize " + id + " 300 200").c_str()), 0);
  EXPECT_TRUE(pump(5000, [&] {
    auto [w, h] = XSize(id);
    // Both what the X server reports and the form's own width must come back to 400x300.
    return w == 400 && h == 300 && form.Width() == 400;
  })) << XSize(id).first << " x " << XSize(id).second;
  EXPECT_EQ(form.Width(), 400);
  EXPECT_EQ(form.Height(), 300);
}
