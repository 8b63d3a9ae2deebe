// A skinned popup menu in real X windows: opened by a real click on a menu-bar button, worked
// by real keys while the form keeps the focus, closed by a click elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "controls/LumoMemuButton.h"
#include "controls/LumoXPMenu.h"
#include "integration/vcl/XTools.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MenuPopup.h"
#include "platform/vcl/StdCtrls.h"
#include "support/TestSkin.h"

namespace {

using namespace vcl;
using Clock = std::chrono::steady_clock;

// Written into the skin in SetUp and read back from a screen pixel of the open menu's frame.
constexpr TColor kMenuColour = RGB(0x33, 0x99, 0xFF);

using xtest::Shell;

// Runs the loop in 3 ms steps until done holds or ms run out. It then asks done once more, so a
// success in the last step still counts.
bool Pump(TApplication& app, const std::function<bool()>& done, int ms = 5000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done() && Clock::now() < end) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return done();
}

// The loop keeps turning while xdotool acts, so the windows see what it sends.
void Xdo(TApplication& app, const std::string& xdotoolArgs) {
  // Set by the xdotool thread once the command returns. The loop keeps pumping until then, for up
  // to 10 s.
  std::atomic<bool> done{false};
  std::thread t([&] {
    std::system(("xdotool " + xdotoolArgs).c_str());
    done = true;
  });
  Pump(app, [&] { return done.load(); }, 10000);
  t.join();
  // 100 ms more of pumping lets the events xdotool caused reach the windows before the caller
  // checks.
  auto settle = Clock::now() + std::chrono::milliseconds(100);
  Pump(app, [&] { return Clock::now() > settle; });
}

// The top-level X window at exactly these bounds, or empty.
std::string TopLevelAt(const TRect& r) {
  std::string tree = Shell("xwininfo -root -children");
  // xwininfo prints each child as id, name, then WxH+X+Y. The pluses are escaped for the regex, so
  // a 120x80 window at 110,134 becomes 120x80\+110\+134. The trailing space in the pattern keeps
  // it from matching 1340.
  std::string geometry = std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "\\+" +
                         std::to_string(r.Left) + "\\+" + std::to_string(r.Top);
  std::regex line("(0x[0-9a-f]+) .*" + geometry + " ");
  std::smatch m;
  return std::regex_search(tree, m, line) ? m[1].str() : "";
}

// 0xRRGGBB of the screen pixel.
unsigned ScreenPixel(int x, int y) {
  // ImageMagick crops one pixel of the root window and prints it as text containing a #hex colour.
  std::string out = Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " txt:- 2>/dev/null");
  std::smatch m;
  std::regex hex("#([0-9A-Fa-f]{6,12})");
  // 0xFFFFFFFF lies outside every 24-bit colour, so a failed read never matches.
  if (!std::regex_search(out, m, hex)) return 0xFFFFFFFFu;
  std::string h = m[1].str();
  // Keeps the high byte of each channel, so 333399999FFFF-style output of twelve digits such as
  // 33339999FFFF becomes 3399FF.
  if (h.size() == 12) h = h.substr(0, 2) + h.substr(4, 2) + h.substr(8, 2);  // 16 bits a channel
  return unsigned(std::stoul(h.substr(0, 6), nullptr, 16));
}

// The form shown and focused, the button opening the menu below itself on a press.
bool ShowWithMenuButton(TApplication& app, TForm& form, const std::string& title, TLumoMemuButton& button,
                        TPopupMenu& menu) {
  // The menu opens at the button's bottom-left corner. A 24-high button at 10,10 in a form at
  // 100,100 opens it at 110,134, which is what the first test expects.
  button.OnMouseDown = [&button, &menu](TObject*, TMouseButton, TShiftState, int, int) {
    TPoint p = button.ClientToScreen({0, button.Height()});
    menu.Popup(p.X, p.Y);
  };
  form.Show();
  std::string id;
  // The anchors match the whole title only. Shell output is trimmed of its newline before the id
  // is used.
  if (!Pump(app, [&] {
        id = Shell("xdotool search --name '^" + title + "$' 2>/dev/null | head -1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return !id.empty();
      }))
    return false;
  // --sync waits until X has moved the focus. The form must then report itself active before any
  // keys are sent.
  Xdo(app, "windowfocus --sync " + id);
  return Pump(app, [&] { return form.Active(); });
}

// A real X application over a program folder whose skin names the menu colour.
class MenuWindow : public ::testing::Test {
 protected:
  // The skin file goes into the folder made current before the application is built, so it is
  // already there when the application starts.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    folder.MakeCurrent();
    ASSERT_TRUE(
        testsupport::WriteSkinXml(folder.SkinFolder(), {{"normal/menu", "color", std::to_string(kMenuColour)}}));
    application = std::make_unique<TApplication>(TBackendKind::Gtk);
  }
  testsupport::TTempProgramFolder folder;
  std::unique_ptr<TApplication> application;
};

TEST_F(MenuWindow, ARealClickOpensAnOverrideRedirectSkinnedMenuThatRealKeysWork) {
  TApplication& app = *application;
  {
    TForm form;
    // The pid in the title keeps concurrent runs from finding each other's windows.
    const std::string title = "menu-window-" + std::to_string(::getpid());
    form.SetCaption(title);
    form.SetColor(clWhite);
    form.SetBounds(100, 100, 400, 300);
    TLumoMemuButton& button = form.Make<TLumoMemuButton>();
    button.SetBounds(10, 10, 60, 24);
    button.SetCaption("文件");
    TPopupMenu menu(&form);
    std::vector<std::string> chosen;
    auto add = [&](TMenuItem& parent, const std::string& caption) -> TMenuItem& {
      return parent.Add(caption, [&chosen, caption](TObject*) { chosen.push_back(caption); });
    };
    add(menu.Items(), "新建");
    TMenuItem& more = add(menu.Items(), "更多");
    add(more, "子项一");
    add(more, "子项二");
    add(menu.Items(), "关闭");
    TLumoXPMenu xp(form);
    xp.SetActive(true);
    xp.Loaded();
    ASSERT_TRUE(ShowWithMenuButton(app, form, title, button, menu));

    // 130,120 falls on the button: form at 100,100, button from 10 to 70 across and from 10 to 34
    // down.
    Xdo(app, "mousemove 130 120 click 1");
    ASSERT_TRUE(Pump(app, [&] { return menu.IsOpen(); }));
    auto levels = detail::OpenMenuLevels();
    // Only the top level is open, since no submenu has been entered yet.
    ASSERT_EQ(levels.size(), 1u);
    TRect bounds = levels[0].Form->BoundsRect();
    EXPECT_EQ(bounds.Left, 110);
    EXPECT_EQ(bounds.Top, 134);
    std::string win;
    ASSERT_TRUE(Pump(app, [&] { return !(win = TopLevelAt(bounds)).empty(); }))
        << bounds.Width() << "x" << bounds.Height() << "+" << bounds.Left << "+" << bounds.Top << "\n"
        << Shell("xwininfo -root -children");
    // An override-redirect window is placed by the program itself, not by the window manager.
    EXPECT_NE(Shell("xwininfo -id " + win).find("Override Redirect State: yes"), std::string::npos);
    // Saves a screenshot of the whole screen only when the environment variable names a folder.
    if (const char* shots = std::getenv("QELM_E2E_SHOTS")) Shell("import -window root '" + std::string(shots) + "/menu.png'");
    // The frame's inner columns in the skin's menu colour.
    unsigned frame = 0;
    ASSERT_TRUE(Pump(app, [&] {
      frame = ScreenPixel(bounds.Left + 1, bounds.Top + bounds.Height() / 2);
      // The channels are repacked as 0xRRGGBB, the order that ScreenPixel returns.
      return frame == ((unsigned(GetRValue(kMenuColour)) << 16) | (GetGValue(kMenuColour) << 8) | GetBValue(kMenuColour));
    })) << std::hex << frame;

    // Two Downs reach 更多, Right enters its submenu, and Return chooses its first item, the only
    // choice expected.
    Xdo(app, "key Down Down Right Return");
    ASSERT_TRUE(Pump(app, [&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"子项一"}));
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_TRUE(form.Active());  // the keys went to the menu, the focus stayed

    // A click elsewhere closes it without a choice.
    Xdo(app, "mousemove 130 120 click 1");
    ASSERT_TRUE(Pump(app, [&] { return menu.IsOpen(); }));
    // 400,300 lies inside the form but away from both the button and the menu's spot.
    Xdo(app, "mousemove 400 300 click 1");
    ASSERT_TRUE(Pump(app, [&] { return !menu.IsOpen(); }));
    EXPECT_EQ(chosen.size(), 1u);
  }
  // Runs after the form is destroyed, so the next test starts without this test's menu manager.
  g_XPMenuManager.reset();
}

TEST_F(MenuWindow, AReturnThatChoosesLeavesNoReleaseInTheFocusedEditAndTheFocusStaysThere) {
  TApplication& app = *application;
  {
    TForm form;
    const std::string title = "menu-keys-" + std::to_string(::getpid());
    form.SetCaption(title);
    form.SetBounds(100, 100, 400, 300);
    TLumoMemuButton& button = form.Make<TLumoMemuButton>();
    button.SetBounds(10, 10, 60, 24);
    button.SetCaption("查看");
    TEdit& edit = form.Make<TEdit>();
    edit.SetBounds(10, 60, 200, 24);
    std::vector<std::uint16_t> ups;
    edit.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) { ups.push_back(key); };
    TPopupMenu menu(&form);
    std::vector<std::string> chosen;
    for (const char* caption : {"停止", "刷新"})
      menu.Items().Add(caption, [&chosen, caption](TObject*) { chosen.push_back(caption); });
    TLumoXPMenu xp(form);
    xp.SetActive(true);
    xp.Loaded();
    ASSERT_TRUE(ShowWithMenuButton(app, form, title, button, menu));
    edit.SetFocus();
    // Typing x proves the edit has the keyboard. Clearing ups afterwards leaves only the releases
    // that arrive while the menu is worked.
    Xdo(app, "key x");
    ASSERT_TRUE(Pump(app, [&] { return edit.Text() == "x"; })) << edit.Text();
    ups.clear();

    Xdo(app, "mousemove 130 120 click 1");
    ASSERT_TRUE(Pump(app, [&] { return menu.IsOpen(); }));
    // With two items, two Downs land on 刷新.
    Xdo(app, "key Down Down Return");
    ASSERT_TRUE(Pump(app, [&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"刷新"}));
    // The Return's press went to the menu, and its release must not reach the edit either.
    EXPECT_TRUE(ups.empty()) << ups.size() << " releases reached the edit";
    EXPECT_EQ(form.ActiveControl(), &edit);
    // The keyboard is the edit's again: its next key is typed there.
    Xdo(app, "key y");
    ASSERT_TRUE(Pump(app, [&] { return edit.Text() == "xy"; })) << edit.Text();
  }
  g_XPMenuManager.reset();
}

}  // namespace
