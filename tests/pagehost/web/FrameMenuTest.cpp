// The page frame's popup menu in real windows: a right-click on a page of a local server opens
// our own skinned menu window, and choosing "刷新" in it loads the page again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "pagehost/web/WebTestSupport.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/MenuPopup.h"

using namespace pagehost;

using webtest::Has;
using webtest::TLocalServer;
using webtest::WaitFor;

using webtest::Xdotool;

TEST(FrameMenuTest, ARightClickOnThePageOpensTheSkinnedMenuAndRefreshLoadsAgain) {
  // Without an X display there are no windows to click, so the test skips rather than fails.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TLocalServer server;
  server.Add("/page.html", "<html><head><title>Menu</title></head><body style='height:600px'>page</body></html>");

  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  vcl::TEmbedSocket& sheet = shell.Sheet;

  webtest::TInProcessHost host(app, "pagehost-menu-test");
  ASSERT_TRUE(host.Created);
  host.Open(1, server.URL("/page.html"), sheet.BrHandle());
  TRecordingLink*& link = host.Link;
  ASSERT_TRUE(WaitFor(app, [&] { return link && Has(link->events, "DownloadComplete 1"); }));
  // Exactly one request so far: the reload below is proven only by this count reaching 2.
  ASSERT_EQ(server.Requests("/page.html"), 1);

  // Button 3 is the right button; the menu is then expected with its top-left corner at this same
  // screen point.
  Xdotool(app, "mousemove 250 250 click 3");
  ASSERT_TRUE(WaitFor(app, [] { return !vcl::detail::OpenMenuLevels().empty(); }, 10)) << "no menu opened";
  // auto copies the first open level, so its rows and rects stay readable even after the menu
  // closes.
  auto level = vcl::detail::OpenMenuLevels()[0];
  EXPECT_EQ(level.Form->Left(), 250);
  EXPECT_EQ(level.Form->Top(), 250);
  // Keeps the last row whose caption matches; -1 remains if none does, which the assertion
  // rejects.
  int refresh = -1;
  for (int i = 0; i < int(level.Rows.size()); ++i)
    if (level.Rows[i]->Caption == "刷新") refresh = i;
  ASSERT_GE(refresh, 0);
  EXPECT_FALSE(level.Rows[0]->Enabled);  // "返回": nothing to go back to
  vcl::TRect r = level.RowRects[refresh];
  // Row rects are relative to the menu form, so the form's position is added: a row spanning
  // 0..100 by 40..60 in a form at 250,250 gives 300,300.
  int x = level.Form->Left() + (r.Left + r.Right) / 2, y = level.Form->Top() + (r.Top + r.Bottom) / 2;
  Xdotool(app, "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  EXPECT_TRUE(WaitFor(app, [&] { return server.Requests("/page.html") == 2; }))
      << server.Requests("/page.html") << " requests";
  // Choosing an item must also close every menu level.
  EXPECT_TRUE(vcl::detail::OpenMenuLevels().empty());
  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !sheet.HasPlug(); }, 5);
}
