// A page's fullscreen request is refused, as the standard refuses one: never told it succeeded
// while nothing filled the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WebTestSupport.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

// A button over the whole page asks for fullscreen when clicked; the page writes down all it
// hears in its title.
const char kPage[] =
    "<html><head><title>ready</title></head><body style='margin:0'>"
    "<button id='b' style='width:100%;height:280px'>full</button><script>"
    "const log = (t) => { document.title += ' ' + t; };"
    "document.addEventListener('fullscreenchange', () => log('change'));"
    "document.addEventListener('fullscreenerror', () => log('error'));"
    "b.onclick = () => {"
    "  let p;"
    "  try { p = b.requestFullscreen(); } catch (e) { log('threw:' + e.name); return; }"
    "  p.then(() => log('resolved'), (e) => log('rejected:' + e.name));"
    "};"
    "</script></body></html>";

}  // namespace

TEST(FullscreenTest, ARequestFromAClickIsRejectedAndTheWindowStaysAsItWas) {
  TFixtureServer server;
  server.Add("/full.html", kPage);
  auto browser = std::make_unique<TWebBrowser>();
  GtkWidget* view = GTK_WIDGET(browser->Widget());
  gtk_widget_show(view);
  auto window = std::make_unique<TTestWindow>(view, 400, 300);
  browser->Navigate(server.URL("/full.html"));
  ASSERT_TRUE(WaitUntil([&] {
    return !browser->IsBusy() && RunScriptAndWait(*browser, "document.readyState") == "complete";
  }));
  EXPECT_EQ(RunScriptAndWait(*browser, "String(document.fullscreenEnabled)"), "false");
  const int width = gtk_widget_get_allocated_width(window->Window());

  SendClick(view, 100, 100);  // a user's click: the engine grants fullscreen only to one
  ASSERT_TRUE(WaitUntil([&] {
    const std::string t = browser->Title();
    return t.find("rejected") != std::string::npos || t.find("resolved") != std::string::npos ||
           t.find("threw") != std::string::npos;
  })) << browser->Title();
  // The error event comes with the rejection, and no change ever.
  ASSERT_TRUE(WaitUntil([&] { return browser->Title().find("error") != std::string::npos; })) << browser->Title();
  Pump(0.3);
  const std::string heard = browser->Title();
  EXPECT_NE(heard.find("rejected:TypeError"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("resolved"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("change"), std::string::npos) << heard;
  EXPECT_EQ(RunScriptAndWait(*browser, "String(document.fullscreenElement)"), "null");
  GdkWindow* top = gtk_widget_get_window(window->Window());
  EXPECT_FALSE(gdk_window_get_state(top) & GDK_WINDOW_STATE_FULLSCREEN);
  EXPECT_EQ(gtk_widget_get_allocated_width(window->Window()), width);
}
