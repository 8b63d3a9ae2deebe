// The page host's plug: refused handles, layout of a tab's frames, and a page rendered inside
// the socket of another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "WebTestSupport.h"
#include "platform/web/PagePlug.h"

// Last: the X headers' macros clash with gtest's.
#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

using namespace webtest;
using web::TPagePlug;
using web::TWebBrowser;

namespace {

std::set<GtkWidget*> TopLevels() {
  std::set<GtkWidget*> out;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) out.insert(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

// A window that is surely not there: one we made and destroyed.
unsigned long GoneWindow() {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(w);
  unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(w));
  gtk_widget_destroy(w);
  gdk_display_sync(gdk_display_get_default());
  return xid;
}

TEST(PagePlugTest, RefusesHandlesThatNameNoWindow) {
  auto before = TopLevels();
  for (web::BrHandle h : {web::BrHandle(0), static_cast<web::BrHandle>(GoneWindow())}) {
    EXPECT_EQ(TPagePlug::Create(h), nullptr) << h;
  }
  Pump(0.1);
  // No stray top-level window was made on the way.
  EXPECT_EQ(TopLevels(), before);
}

// A socket in this process: enough for layout, which is the same either way.
class LocalPlugTest : public testing::Test {
 protected:
  void SetUp() override {
    socket = gtk_socket_new();
    g_signal_connect(socket, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    window = std::make_unique<TTestWindow>(socket, 400, 300);
    gtk_widget_realize(socket);
    plug = TPagePlug::Create(static_cast<web::BrHandle>(gtk_socket_get_id(GTK_SOCKET(socket))));
    ASSERT_NE(plug, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return plug->Width() == 400 && plug->Height() == 300; }));
  }
  void TearDown() override {
    plug.reset();
    window.reset();
  }

  GtkWidget* socket = nullptr;
  std::unique_ptr<TTestWindow> window;
  std::unique_ptr<TPagePlug> plug;
};

TEST_F(LocalPlugTest, BarAbovePageAndNoSizeRequestReachesTheSocket) {
  TWebBrowser page;
  GtkWidget* bar = gtk_drawing_area_new();
  g_object_ref_sink(bar);
  plug->Add(page);
  plug->Add(bar, 35, 0);  // above the page
  plug->SetVisible(bar, true);
  plug->SetVisible(page.Widget(), true);
  GtkWidget* view = GTK_WIDGET(page.Widget());
  ASSERT_TRUE(WaitUntil([&] {
    return gtk_widget_get_allocated_height(bar) == 35 && gtk_widget_get_allocated_height(view) == 265;
  }));
  EXPECT_TRUE(GTK_IS_PLUG(plug->Window()));
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(plug->Container())), GTK_WIDGET(plug->Window()));
  EXPECT_EQ(gtk_widget_get_parent(bar), GTK_WIDGET(plug->Container()));
  GtkAllocation a;
  gtk_widget_get_allocation(view, &a);
  EXPECT_EQ(a.y, 35);
  EXPECT_EQ(a.width, 400);

  // The bar's 35 pixels stay inside the plug: the socket asks its window for nothing more.
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(socket, &minimum, &natural);
  EXPECT_LT(minimum, 35);

  // Hidden, the bar gives its height back to the page; resized, it keeps the new height.
  plug->SetVisible(bar, false);
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_allocated_height(view) == 300; }));
  plug->SetVisible(bar, true);
  plug->SetHeight(bar, 50);
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_allocated_height(view) == 250; }));
  EXPECT_TRUE(plug->IsVisible(bar));

  // Removed, the bar lives on for its owner.
  plug->Remove(bar);
  EXPECT_FALSE(plug->Contains(bar));
  EXPECT_TRUE(GTK_IS_WIDGET(bar));
  EXPECT_EQ(gtk_widget_get_parent(bar), nullptr);
  g_object_unref(bar);
}

// Before a page's web process shows its first frame, what the tab shows is the plug itself:
// a page's white, not the toolkit's grey window background.
TEST_F(LocalPlugTest, AnEmptyPlugShowsAPagesWhiteNotTheToolkitsGrey) {
  GtkWidget* w = GTK_WIDGET(plug->Window());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);  // red shows through wherever nothing is drawn
  cairo_paint(cr);
  gtk_widget_draw(w, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + 150 * cairo_image_surface_get_stride(surface);
  const uint32_t centre = reinterpret_cast<const uint32_t*>(row)[200] & 0xFFFFFF;
  cairo_surface_destroy(surface);
  EXPECT_EQ(centre, 0xFFFFFFu) << std::hex << centre;
}

// A tab put behind and shown again: the socket's map comes apart from the host's word to show
// the tab's frame. Until the frame is shown the plug paints nothing (its window keeps what it
// showed), so no frame of the plug's white comes between the tab before and the page.
TEST_F(LocalPlugTest, ATabShownAgainPaintsNothingUntilItsFrameIsShown) {
  GtkWidget* frame = gtk_drawing_area_new();
  g_object_ref_sink(frame);
  plug->Add(frame);
  plug->SetVisible(frame, true);
  GtkWidget* box = GTK_WIDGET(plug->Container());
  int draws = 0;
  g_signal_connect(GTK_WIDGET(plug->Window()), "draw",
                   G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) -> gboolean {
                     ++*static_cast<int*>(n);
                     return FALSE;
                   }),
                   &draws);
  // Behind another tab: the socket goes off screen, then the host hides the frame.
  gtk_widget_hide(socket);
  ASSERT_TRUE(WaitUntil([&] { return !gtk_widget_get_visible(box); }));
  plug->SetVisible(frame, false);
  Pump(0.1);
  // Shown again: the socket first.
  gtk_widget_show(socket);
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_visible(box); }));
  draws = 0;
  Pump(0.1);
  EXPECT_EQ(draws, 0) << "the plug painted its white before the tab's frame was shown";
  plug->SetVisible(frame, true);
  EXPECT_TRUE(WaitUntil([&] { return draws > 0; })) << "the frame shown is never painted";
  g_signal_handlers_disconnect_matched(GTK_WIDGET(plug->Window()), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &draws);
  plug->Remove(frame);
  g_object_unref(frame);
}

TEST_F(LocalPlugTest, PageOutlivesItsPlug) {
  TFixtureServer server;
  server.Add("/a.html", "<html><head><title>A</title></head><body>a</body></html>");
  TWebBrowser page;
  plug->Add(page);
  plug->SetVisible(page.Widget(), true);
  plug.reset();
  EXPECT_NE(page.Widget(), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(page.Widget())), nullptr);
  // Still a working page, ready for another plug.
  page.Navigate(server.URL("/a.html"));
  ASSERT_TRUE(WaitUntil([&] { return page.Title() == "A"; }));
}

// Every tab's socket in one window, as the shell has them: hiding one socket takes only its
// plug off screen, and what the watch asks of the X server for it is the same for 2 tabs as for
// 20.
struct TWatchCost {
  uint64_t Hide = 0, Show = 0;  // the watch's X requests for the one event
  bool OthersStayed = true;     // every other plug stayed on screen meanwhile
};

bool OnScreen(const TPagePlug& plug) { return gtk_widget_get_mapped(GTK_WIDGET(plug.Container())); }

TWatchCost WatchCostWithTabs(int tabs) {
  TWatchCost cost;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  std::vector<GtkWidget*> sockets;
  for (int i = 0; i < tabs; ++i) {
    GtkWidget* socket = gtk_socket_new();
    g_signal_connect(socket, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    gtk_widget_set_size_request(socket, 16, 16);
    gtk_box_pack_start(GTK_BOX(row), socket, FALSE, FALSE, 0);
    sockets.push_back(socket);
  }
  TTestWindow window(row, 400, 300);
  std::vector<std::unique_ptr<TPagePlug>> plugs;
  for (GtkWidget* socket : sockets) {
    gtk_widget_realize(socket);
    plugs.push_back(TPagePlug::Create(static_cast<web::BrHandle>(gtk_socket_get_id(GTK_SOCKET(socket)))));
    EXPECT_NE(plugs.back(), nullptr);
    if (!plugs.back()) return cost;
  }
  EXPECT_TRUE(WaitUntil([&] {
    return std::all_of(plugs.begin(), plugs.end(), [](auto& p) { return p->Width() > 0 && OnScreen(*p); });
  }));
  Pump(0.2);
  auto others = [&] {
    for (size_t i = 1; i < plugs.size(); ++i) cost.OthersStayed = cost.OthersStayed && OnScreen(*plugs[i]);
  };
  uint64_t before = TPagePlug::WatchRequests();
  gtk_widget_hide(sockets[0]);
  EXPECT_TRUE(WaitUntil([&] { return !OnScreen(*plugs[0]); }));
  Pump(0.2);
  others();
  cost.Hide = TPagePlug::WatchRequests() - before;
  before = TPagePlug::WatchRequests();
  gtk_widget_show(sockets[0]);
  EXPECT_TRUE(WaitUntil([&] { return OnScreen(*plugs[0]); }));
  Pump(0.2);
  others();
  cost.Show = TPagePlug::WatchRequests() - before;
  plugs.clear();
  return cost;
}

TEST(PagePlugWatchTest, OneSocketsEventCostsTheSameWhateverTheNumberOfTabs) {
  const TWatchCost two = WatchCostWithTabs(2);
  const TWatchCost twenty = WatchCostWithTabs(20);
  EXPECT_TRUE(two.OthersStayed);
  EXPECT_TRUE(twenty.OthersStayed);
  EXPECT_EQ(twenty.Hide, two.Hide);
  EXPECT_EQ(twenty.Show, two.Show);
}

// ---------------------------------------------------------------------------------------------
// Across processes, as between the shell and the page host.

class RemoteSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    // Off the top-left corner, where most other tests' windows open.
    ASSERT_TRUE(helper.Start(WEB_SOCKET_HELPER, {"700", "500"}));
    std::string line;
    ASSERT_TRUE(helper.WaitForLine("xid ", line));
    xid = std::stoul(line.substr(4));
    ASSERT_NE(xid, 0u);
    ASSERT_LE(xid, 0xFFFFFFFFul);  // a socket's id fits BrHandle
  }

  // A plug in the helper's socket once the helper has taken it in; null when it did not.
  std::unique_ptr<TPagePlug> EmbedPlug() {
    auto plug = TPagePlug::Create(static_cast<web::BrHandle>(xid));
    std::string line;
    if (plug && !helper.WaitForLine("plug-added", line)) plug.reset();
    return plug;
  }

  TChildProcess helper;
  unsigned long xid = 0;
};

// Counts pixels near a colour.
int CountNear(const std::vector<guint32>& pixels, guint32 colour) {
  int n = 0;
  for (guint32 p : pixels) {
    int dr = int((p >> 16) & 255) - int((colour >> 16) & 255);
    int dg = int((p >> 8) & 255) - int((colour >> 8) & 255);
    int db = int(p & 255) - int(colour & 255);
    if (std::abs(dr) < 24 && std::abs(dg) < 24 && std::abs(db) < 24) ++n;
  }
  return n;
}

TEST_F(RemoteSocketTest, PageRendersInsideTheSocketOfAnotherProcess) {
  TFixtureServer server;
  // Left half red, right half blue: a flat colour or GTK's grey would show neither.
  server.Add("/render.html",
             "<html><body style='margin:0'>"
             "<div style='position:fixed;left:0;top:0;width:50%;height:100%;background:#ff0000'></div>"
             "<div style='position:fixed;right:0;top:0;width:50%;height:100%;background:#0000ff'></div>"
             "</body></html>");
  auto plug = EmbedPlug();
  ASSERT_NE(plug, nullptr);
  std::string line;
  EXPECT_TRUE(plug->IsEmbedded());

  TWebBrowser page;
  bool finished = false;
  page.OnLoadFinished = [&](const std::string&) { finished = true; };
  plug->Add(page);
  plug->SetVisible(page.Widget(), true);
  page.Navigate(server.URL("/render.html"));
  ASSERT_TRUE(WaitUntil([&] { return finished; }));
  EXPECT_TRUE(WaitUntil([&] { return plug->Width() == 320 && plug->Height() == 240; }))
      << plug->Width() << "x" << plug->Height();

  int width = 0, height = 0, red = 0, blue = 0;
  std::vector<guint32> pixels;
  bool rendered = WaitUntil([&] {
    pixels = CaptureWindow(xid, width, height);
    red = CountNear(pixels, 0xff0000);
    blue = CountNear(pixels, 0x0000ff);
    int quarter = width * height / 4;
    return red > quarter && blue > quarter;
  });
  EXPECT_TRUE(rendered) << "red " << red << " blue " << blue << " of " << width << "x" << height;
  std::set<guint32> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 1u);

  // A 35-pixel bar above the page: its size request stays inside the plug.
  GtkWidget* bar = gtk_drawing_area_new();
  g_object_ref_sink(bar);
  plug->Add(bar, 35, 0);
  plug->SetVisible(bar, true);
  ASSERT_TRUE(WaitUntil([&] { return gtk_widget_get_allocated_height(bar) == 35; }));
  // The plug's size hints (if any) are on the server before the helper is asked.
  gdk_display_sync(gdk_display_get_default());
  helper.WriteLine("size");
  ASSERT_TRUE(helper.WaitForLine("size ", line));
  int minW = -1, minH = -1, natW = -1, natH = -1;
  ASSERT_EQ(std::sscanf(line.c_str(), "size %d %d %d %d", &minW, &minH, &natW, &natH), 4) << line;
  EXPECT_LT(minH, 35) << line;
  EXPECT_LT(natH, 35) << line;
  plug->Remove(bar);
  g_object_unref(bar);
}

TEST_F(RemoteSocketTest, SocketGoingAwayEndsThePlugButNotThePage) {
  auto plug = EmbedPlug();
  ASSERT_NE(plug, nullptr);
  std::string line;
  bool unembedded = false;
  plug->OnUnembedded = [&] { unembedded = true; };
  TWebBrowser page;
  plug->Add(page);
  plug->SetVisible(page.Widget(), true);
  auto before = TopLevels();

  helper.WriteLine("close-socket");
  ASSERT_TRUE(helper.WaitForLine("socket-closed", line));
  ASSERT_TRUE(WaitUntil([&] { return unembedded; }));
  EXPECT_FALSE(plug->IsEmbedded());
  EXPECT_EQ(plug->Window(), nullptr);
  EXPECT_NE(page.Widget(), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(page.Widget())), nullptr);
  // Calls on a plug whose socket is gone do nothing.
  plug->SetVisible(page.Widget(), false);
  plug->Add(page);
  EXPECT_FALSE(plug->Contains(page.Widget()));
  plug.reset();
  // Nothing of the plug is left as a window of its own.
  for (GtkWidget* w : TopLevels()) EXPECT_TRUE(before.count(w) == 0 || !gtk_widget_get_visible(w));
}

}  // namespace

// The engine is told what the screen shows: a page whose title is its visibility is hidden while
// the shell's socket, or the shell's window above it, is unmapped, and visible again when it is
// mapped; the frame's own visibility in the plug stays as its owner set it.
TEST_F(RemoteSocketTest, APageIsHiddenToTheEngineWhileItsSocketIsNotOnScreen) {
  TFixtureServer server;
  server.Add("/v.html",
             "<html><head><title>-</title></head><body><script>"
             "function show(){document.title=document.visibilityState;}show();"
             "document.addEventListener('visibilitychange',show);</script></body></html>");
  auto plug = EmbedPlug();
  ASSERT_NE(plug, nullptr);
  std::string line;
  TWebBrowser page;
  plug->Add(page);
  plug->SetVisible(page.Widget(), true);
  page.Navigate(server.URL("/v.html"));
  ASSERT_TRUE(WaitUntil([&] { return page.Title() == "visible"; })) << page.Title();
  for (const std::string what : {"socket", "window"}) {
    SCOPED_TRACE(what);
    helper.WriteLine("hide " + what);
    ASSERT_TRUE(helper.WaitForLine("hidden", line));
    EXPECT_TRUE(WaitUntil([&] { return page.Title() == "hidden"; })) << page.Title();
    EXPECT_TRUE(plug->IsVisible(page.Widget()));
    helper.WriteLine("show " + what);
    ASSERT_TRUE(helper.WaitForLine("shown", line));
    EXPECT_TRUE(WaitUntil([&] { return page.Title() == "visible"; })) << page.Title();
  }
  // A frame its owner hides stays hidden when the socket comes back.
  plug->SetVisible(page.Widget(), false);
  EXPECT_TRUE(WaitUntil([&] { return page.Title() == "hidden"; })) << page.Title();
  helper.WriteLine("hide socket");
  ASSERT_TRUE(helper.WaitForLine("hidden", line));
  helper.WriteLine("show socket");
  ASSERT_TRUE(helper.WaitForLine("shown", line));
  Pump(0.5);
  EXPECT_EQ(page.Title(), "hidden");
}
