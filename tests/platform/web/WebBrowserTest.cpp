// The page control against a local server, in a window of its own under the test display.
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "WebTestSupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

const char kTitlePage[] =
    "<html><head><title>Fixture Title</title></head><body><p>hello</p>"
    "<a href='/second.html'>second</a></body></html>";
const char kSecondPage[] = "<html><head><title>Second</title></head><body>two</body></html>";

// Everything the control told its owner, in order.
struct TRecorder {
  std::vector<std::string> log;
  std::vector<web::TNewWindowRequest> newWindows;
  std::vector<web::TKeyEvent> keys;
  std::vector<web::THitTest> menus;
  std::vector<std::string> statusTexts;
  std::string title;
  int finished = 0;
  bool canBack = false, canForward = false;
  int bfEvents = 0;
  bool findDone = false, found = false;
  unsigned findCount = 0;
  int counted = -1;
  bool terminated = false;
  bool swallowCtrlF = true;

  void Attach(TWebBrowser& b) {
    b.OnTitleChanged = [this](const std::string& t) { title = t; log.push_back("title " + t); };
    b.OnLoadStarted = [this](const std::string& u) { log.push_back("started " + u); };
    b.OnLoadCommitted = [this](const std::string& u) { log.push_back("committed " + u); };
    b.OnAddressChanged = [this](const std::string& u) { log.push_back("address " + u); };
    b.OnLoadFinished = [this](const std::string& u) { ++finished; log.push_back("finished " + u); };
    b.OnLoadFailed = [this](const std::string& u, const std::string&) { log.push_back("failed " + u); };
    b.OnNewWindow = [this](const web::TNewWindowRequest& r) { newWindows.push_back(r); };
    b.OnBackForwardChanged = [this](bool back, bool forward) {
      canBack = back;
      canForward = forward;
      ++bfEvents;
    };
    b.OnKeyDown = [this](const web::TKeyEvent& k) {
      keys.push_back(k);
      return swallowCtrlF && k.Ctrl && k.VirtualKey == 'F';
    };
    b.OnContextMenu = [this](const web::THitTest& h) {
      menus.push_back(h);
      return true;
    };
    b.OnStatusTextChanged = [this](const std::string& t) { statusTexts.push_back(t); };
    b.OnFindResult = [this](bool f, unsigned n) {
      findDone = true;
      found = f;
      findCount = n;
    };
    b.OnMatchesCounted = [this](unsigned n) { counted = static_cast<int>(n); };
    b.OnWebProcessTerminated = [this](web::TTermination) { terminated = true; };
  }
};

// A page of its own, shown in a window, its events recorded.
struct TShownPage {
  TWebBrowser browser;
  TRecorder rec;
  TTestWindow window{GTK_WIDGET(browser.Widget())};
  TShownPage() {
    rec.Attach(browser);
    gtk_widget_show(GTK_WIDGET(browser.Widget()));
  }
};

class WebBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    server.Add("/title.html", kTitlePage);
    server.Add("/second.html", kSecondPage);
    browser = std::make_unique<TWebBrowser>();
    rec.Attach(*browser);
    gtk_widget_show(View());
    window = std::make_unique<TTestWindow>(View());
  }
  void TearDown() override {
    window.reset();
    browser.reset();
  }

  GtkWidget* View() const { return GTK_WIDGET(browser->Widget()); }

  // Loads a page and waits for it to finish loading.
  void Load(const std::string& path) {
    int before = rec.finished;
    browser->Navigate(server.URL(path));
    ASSERT_TRUE(WaitUntil([&] { return rec.finished > before && !browser->IsBusy(); })) << path;
  }

  // Runs a script and waits for its value.
  std::string Script(const std::string& script) { return RunScriptAndWait(*browser, script); }

  // Waits until the page has laid out and painted once, so input lands on its elements.
  void WaitForLayout() {
    ASSERT_TRUE(WaitUntil([&] {
      return Script("document.readyState == 'complete' && document.body.getBoundingClientRect().width > 0") ==
             "true";
    }));
  }

  TFixtureServer server;
  std::unique_ptr<TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
  TRecorder rec;
};

TEST(NormalizeAddressTest, PutsHttpInFrontOfAddressesWithoutAScheme) {
  struct {
    const char* typed;
    const char* url;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"www.example.com", "http://www.example.com"},
      {"  www.example.com/a?b=1  ", "http://www.example.com/a?b=1"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://example.com/x", "HTTPS://example.com/x"},
      {"ftp://host/file", "ftp://host/file"},
      {"localhost:8080/page", "http://localhost:8080/page"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"about:blank", "about:blank"},
      {"javascript:void(0)", "javascript:void(0)"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"/tmp/page.html", "file:///tmp/page.html"},
      {"example.com:81", "http://example.com:81"},
      {"新闻.中国", "http://新闻.中国"},
  };
  for (const auto& c : cases) EXPECT_EQ(web::NormalizeAddress(c.typed), c.url) << '"' << c.typed << '"';
}

// The engine's web processes started by this test program.
std::set<int> WebProcesses() {
  std::set<int> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream f(entry.path() / "stat");
    std::string stat;
    if (!std::getline(f, stat)) continue;
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    if (stat[close + 2] != 'Z' && std::atoi(stat.c_str() + close + 4) == getpid() &&
        name.rfind("WebKitWebProc", 0) == 0)
      pids.insert(std::atoi(stat.c_str()));
  }
  return pids;
}

// The web processes once one more than before has started; empty when none did.
std::set<int> OneMoreWebProcess(const std::set<int>& before) {
  std::set<int> now;
  if (!WaitUntil([&] {
        now = WebProcesses();
        return now.size() > before.size();
      }))
    return {};
  return now;
}

TEST(WebPrewarmTest, TheFirstPageLoadsInThePrewarmedWebProcessWithAnEmptyHistory) {
  TFixtureServer server;
  server.Add("/title.html", kTitlePage);
  const std::set<int> before = WebProcesses();
  web::PrewarmEngine();
  web::PrewarmEngine();  // a second call makes nothing more
  const std::set<int> warm = OneMoreWebProcess(before);
  ASSERT_FALSE(warm.empty()) << "no web process before any page";
  EXPECT_EQ(warm.size(), before.size() + 1);

  TWebBrowser browser;
  TRecorder rec;
  rec.Attach(browser);
  gtk_widget_show(GTK_WIDGET(browser.Widget()));
  TTestWindow window(GTK_WIDGET(browser.Widget()));
  browser.Navigate(server.URL("/title.html"));
  ASSERT_TRUE(WaitUntil([&] { return rec.finished > 0 && rec.title == "Fixture Title"; }));
  // No process of its own: the page took over the prewarmed one, and the blank page that kept
  // it is not in the page's history.
  for (int pid : WebProcesses()) EXPECT_TRUE(warm.count(pid)) << "web process " << pid << " started for the page";
  EXPECT_FALSE(browser.CanGoBack());
  EXPECT_FALSE(rec.canBack);

  // The next page is an ordinary one.
  TShownPage second;
  second.browser.Navigate(server.URL("/title.html"));
  EXPECT_TRUE(WaitUntil([&] { return second.rec.finished > 0 && second.rec.title == "Fixture Title"; }));
}

TEST(WebPrewarmTest, AFirstPageClosedBeforeItsCommitLeavesNoWebProcessBehind) {
  TFixtureServer server;
  server.Add("/title.html", kTitlePage);
  const std::set<int> before = WebProcesses();
  web::PrewarmEngine();
  ASSERT_TRUE(WaitUntil([&] { return WebProcesses().size() > before.size(); })) << "no prewarmed web process";
  {
    server.Hold("/title.html");
    TWebBrowser browser;
    TTestWindow window(GTK_WIDGET(browser.Widget()));
    gtk_widget_show(GTK_WIDGET(browser.Widget()));
    browser.Navigate(server.URL("/title.html"));
    ASSERT_TRUE(WaitUntil([&] { return server.Hits("/title.html") > 0; }));
  }
  server.Release();
  // The blank page that kept the process went with the page: nothing keeps it any more.
  EXPECT_TRUE(WaitUntil([&] { return WebProcesses() == before; }, 20)) << "the prewarmed web process stayed";
}

// Long enough for the prewarmed process to come up and reach the page's navigation.
void LetTheEngineRun() { Pump(2.5); }

TEST(WebPrewarmTest, AGivenFirstAddressIsRequestedOnceAndOnlyWhenTheFirstPageIsSentThere) {
  TFixtureServer server;
  server.Add("/title.html", kTitlePage);
  const std::set<int> before = WebProcesses();
  web::PrewarmEngine(server.URL("/title.html"));
  const std::set<int> warm = OneMoreWebProcess(before);
  ASSERT_FALSE(warm.empty()) << "no web process before any page";
  LetTheEngineRun();
  EXPECT_EQ(server.Hits("/title.html"), 0) << "requested before any page was sent there";

  TWebBrowser browser;
  TRecorder rec;
  rec.Attach(browser);
  gtk_widget_show(GTK_WIDGET(browser.Widget()));
  TTestWindow window(GTK_WIDGET(browser.Widget()));
  browser.Stop();  // as a tab stops whatever its page did before it navigates
  browser.Navigate(server.URL("/title.html"));
  ASSERT_TRUE(WaitUntil([&] { return rec.finished > 0 && rec.title == "Fixture Title"; }));
  EXPECT_EQ(server.Hits("/title.html"), 1);
  const std::string url = server.URL("/title.html");
  auto at = [&](const std::string& entry) { return std::find(rec.log.begin(), rec.log.end(), entry) - rec.log.begin(); };
  ASSERT_LT(at("started " + url), static_cast<long>(rec.log.size()));
  EXPECT_LT(at("started " + url), at("committed " + url));
  EXPECT_LT(at("committed " + url), at("finished " + url));
  EXPECT_EQ(browser.Address(), url);
  for (int pid : WebProcesses()) EXPECT_TRUE(warm.count(pid)) << "web process " << pid << " started for the page";
  EXPECT_FALSE(browser.CanGoBack());

  // The page is an ordinary one from then on.
  browser.Navigate(server.URL("/title.html?again"));
  ASSERT_TRUE(WaitUntil([&] { return browser.CanGoBack(); }));
  EXPECT_EQ(server.Hits("/title.html"), 2);
}

TEST(WebPrewarmTest, AFirstPageSentElsewhereDropsTheGivenAddressUnrequested) {
  TFixtureServer server;
  server.Add("/title.html", kTitlePage);
  server.Add("/other.html", "<html><head><title>Other</title></head><body>other</body></html>");
  const std::set<int> before = WebProcesses();
  web::PrewarmEngine(server.URL("/other.html"));
  ASSERT_FALSE(OneMoreWebProcess(before).empty()) << "no web process before any page";
  LetTheEngineRun();

  TShownPage page;
  page.browser.Navigate(server.URL("/title.html"));
  ASSERT_TRUE(WaitUntil([&] { return page.rec.finished > 0 && page.rec.title == "Fixture Title"; }));
  EXPECT_EQ(server.Hits("/other.html"), 0);
  EXPECT_EQ(page.browser.Address(), server.URL("/title.html"));
  EXPECT_FALSE(page.browser.CanGoBack());
}

TEST(WebPrewarmTest, APageClosedBeforeItWasSentToTheGivenAddressRequestsNothingAndLeavesNoProcess) {
  TFixtureServer server;
  server.Add("/title.html", kTitlePage);
  const std::set<int> before = WebProcesses();
  web::PrewarmEngine(server.URL("/title.html"));
  ASSERT_FALSE(OneMoreWebProcess(before).empty()) << "no web process before any page";
  LetTheEngineRun();
  { TShownPage page; }
  EXPECT_TRUE(WaitUntil([&] { return WebProcesses() == before; }, 20)) << "the prewarmed web process stayed";
  EXPECT_EQ(server.Hits("/title.html"), 0);
}

TEST_F(WebBrowserTest, WebContextKeepsItsFoldersBesideThePrograms) {
  EXPECT_EQ(web::WebDataFolder(), rtl::ProgramFolder() + "/WebData");
  EXPECT_EQ(web::WebCacheFolder(), rtl::ProgramFolder() + "/WebCache");
  EXPECT_TRUE(rtl::DirectoryExists(web::WebDataFolder()));
  EXPECT_TRUE(rtl::DirectoryExists(web::WebCacheFolder()));
  // A second start-up call changes nothing.
  EXPECT_TRUE(web::InitToolkit());
}

TEST_F(WebBrowserTest, LoadReportsTitleAddressAndTheLoadSteps) {
  EXPECT_FALSE(browser->HasDocument());
  Load("/title.html");
  // The title may come after the load has finished: wait for it on its own.
  ASSERT_TRUE(WaitUntil([&] { return rec.title == "Fixture Title"; }));
  EXPECT_EQ(browser->Title(), "Fixture Title");
  EXPECT_EQ(browser->Address(), server.URL("/title.html"));
  EXPECT_TRUE(browser->HasDocument());
  EXPECT_FALSE(browser->IsBusy());

  auto at = [&](const std::string& entry) {
    return std::find(rec.log.begin(), rec.log.end(), entry) - rec.log.begin();
  };
  std::string url = server.URL("/title.html");
  ASSERT_LT(at("started " + url), static_cast<long>(rec.log.size()));
  EXPECT_LT(at("started " + url), at("committed " + url));
  EXPECT_LT(at("committed " + url), at("finished " + url));
}

TEST_F(WebBrowserTest, ANewPagesAddressIsToldAtItsCommitAndAFragmentsAtOnce) {
  Load("/title.html");
  const std::string second = server.URL("/second.html");
  auto has = [&](const std::string& entry) {
    return std::find(rec.log.begin(), rec.log.end(), entry) != rec.log.end();
  };
  // While the answer is held, the old page is still the one shown: its address stands.
  server.Hold("/second.html");
  browser->Navigate(second);
  ASSERT_TRUE(WaitUntil([&] { return server.Hits("/second.html") > 0; }));
  Pump(0.1);
  EXPECT_FALSE(has("address " + second));
  EXPECT_FALSE(has("committed " + second));
  server.Release();
  ASSERT_TRUE(WaitUntil([&] { return has("finished " + second); }));
  EXPECT_TRUE(has("committed " + second));
  // A move within the page commits nothing: its address comes on its own, also going back.
  Script("location.hash = 'part'; 1");
  EXPECT_TRUE(WaitUntil([&] { return has("address " + second + "#part"); }));
  rec.log.clear();
  ASSERT_TRUE(WaitUntil([&] { return rec.canBack; }));
  browser->GoBack();
  EXPECT_TRUE(WaitUntil([&] { return has("address " + second); }));
  // And a move within the page asked for by the owner is shown at once and not stuck: the
  // page's next move is told.
  browser->Navigate(second + "#asked");
  ASSERT_TRUE(WaitUntil([&] { return browser->Address() == second + "#asked"; }));
  Script("location.hash = 'after'; 1");
  EXPECT_TRUE(WaitUntil([&] { return has("address " + second + "#after"); }));
}

TEST_F(WebBrowserTest, AddressWithoutSchemeIsLoadedOverHttp) {
  int before = rec.finished;
  browser->Navigate("127.0.0.1:" + std::to_string(server.Port()) + "/title.html");
  ASSERT_TRUE(WaitUntil([&] { return rec.finished > before; }));
  EXPECT_EQ(browser->Address(), server.URL("/title.html"));
  EXPECT_EQ(server.Hits("/title.html"), 1);
}


TEST_F(WebBrowserTest, FailedLoadIsReportedAndStillFinishes) {
  const TClosedPort closed;
  std::string url = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/";
  int before = rec.finished;
  browser->Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return rec.finished > before; }));
  EXPECT_NE(std::find(rec.log.begin(), rec.log.end(), "failed " + url), rec.log.end())
      << testing::PrintToString(rec.log);
}

TEST_F(WebBrowserTest, BackAndForwardStateFollowsTheHistory) {
  Load("/title.html");
  EXPECT_FALSE(browser->CanGoBack());
  EXPECT_FALSE(browser->CanGoForward());
  // A new control tells its first state too, though it is "neither": whoever kept the state
  // of an earlier control (the tab's record, the shell's buttons) must hear it.
  EXPECT_EQ(rec.bfEvents, 1);
  Load("/second.html");
  ASSERT_TRUE(WaitUntil([&] { return rec.canBack; }));
  EXPECT_FALSE(rec.canForward);
  EXPECT_TRUE(browser->CanGoBack());

  int before = rec.finished;
  browser->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return rec.canForward && !rec.canBack && rec.finished > before; }));
  EXPECT_EQ(browser->Address(), server.URL("/title.html"));

  browser->GoForward();
  ASSERT_TRUE(WaitUntil([&] { return rec.canBack && !rec.canForward; }));
  ASSERT_TRUE(WaitUntil([&] { return browser->Address() == server.URL("/second.html"); }));
  // Then only changes are reported: three loads with a change each, no repeats.
  EXPECT_EQ(rec.bfEvents, 4);
}

TEST_F(WebBrowserTest, StopEndsALoadWithoutReportingAFailure) {
  server.Add("/slow.html", "<html><body>late</body></html>");
  server.Hold("/slow.html");
  std::vector<bool> busy;
  browser->OnBusyChanged = [&](bool b) { busy.push_back(b); };
  browser->Navigate(server.URL("/slow.html"));
  ASSERT_TRUE(WaitUntil([&] { return server.Hits("/slow.html") == 1; }));
  EXPECT_TRUE(browser->IsBusy());
  browser->Stop();
  ASSERT_TRUE(WaitUntil([&] { return rec.finished == 1 && !browser->IsBusy(); }));
  server.Release();
  for (const auto& entry : rec.log) EXPECT_NE(entry.rfind("failed", 0), 0u) << entry;
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(WebBrowserTest, FocusGoesToThePage) {
  // An edit beside the page, holding the focus first.
  window.reset();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* edit = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), edit, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), View(), TRUE, TRUE, 0);
  window = std::make_unique<TTestWindow>(box);
  Load("/title.html");
  gtk_widget_grab_focus(edit);
  EXPECT_FALSE(browser->HasFocus());
  browser->Focus();
  EXPECT_TRUE(browser->HasFocus());
  EXPECT_FALSE(gtk_widget_is_focus(edit));
  gtk_container_remove(GTK_CONTAINER(box), View());  // the page belongs to its control
}

TEST_F(WebBrowserTest, RefreshLoadsThePageAgain) {
  Load("/title.html");
  int before = rec.finished;
  browser->Refresh();
  ASSERT_TRUE(WaitUntil([&] { return rec.finished > before; }));
  EXPECT_EQ(server.Hits("/title.html"), 2);
}

TEST_F(WebBrowserTest, NewWindowRequestsCarryAddressAndGesture) {
  server.Add("/links.html",
             "<html><body style='margin:0'>"
             "<a id='blank' href='/target.html' target='_blank' "
             "style='position:absolute;left:0;top:0;width:200px;height:40px;display:block'>blank</a>"
             "<button onclick=\"window.open('/clicked.html')\" "
             "style='position:absolute;left:0;top:100px;width:200px;height:40px'>open</button>"
             "</body></html>");
  server.Add("/popup.html", "<html><body><script>window.open('/scripted.html');</script></body></html>");

  // A script pop-up without a click still reaches the handler, marked as no gesture.
  Load("/popup.html");
  ASSERT_TRUE(WaitUntil([&] { return rec.newWindows.size() == 1; }));
  EXPECT_EQ(rec.newWindows[0].URL, server.URL("/scripted.html"));
  EXPECT_FALSE(rec.newWindows[0].UserGesture);

  Load("/links.html");
  WaitForLayout();
  struct {
    double x, y;
    const char* path;
  } clicks[] = {{100, 20, "/target.html"}, {100, 120, "/clicked.html"}};
  for (const auto& c : clicks) {
    size_t before = rec.newWindows.size();
    SendClick(View(), c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return rec.newWindows.size() == before + 1; })) << c.path;
    EXPECT_EQ(rec.newWindows.back().URL, server.URL(c.path));
    EXPECT_TRUE(rec.newWindows.back().UserGesture) << c.path;
  }
  // A plain link opened with the middle button asks for a new window too, and does not navigate.
  {
    size_t before = rec.newWindows.size();
    server.Add("/plain.html", "<html><body style='margin:0'><a href='/second.html' style='display:block;"
                              "width:200px;height:40px'>plain</a></body></html>");
    Load("/plain.html");
    WaitForLayout();
    SendClick(View(), 100, 20, 2);
    ASSERT_TRUE(WaitUntil([&] { return rec.newWindows.size() == before + 1; }));
    EXPECT_EQ(rec.newWindows.back().URL, server.URL("/second.html"));
    EXPECT_TRUE(rec.newWindows.back().UserGesture);
    EXPECT_EQ(browser->Address(), server.URL("/plain.html"));
    EXPECT_EQ(server.Hits("/second.html"), 0);
  }
  // The engine opened no window of its own and the page stayed where it was.
  EXPECT_EQ(server.Hits("/target.html"), 0);
  EXPECT_EQ(server.Hits("/clicked.html"), 0);
}

TEST_F(WebBrowserTest, MainResourceBytesAreTheServersBytes) {
  // GBK text and CR LF line ends: the bytes come back as sent, not re-encoded.
  std::string body = "<html><head><meta charset='gbk'><title>s</title></head>\r\n<body>\xC4\xE3\xBA\xC3</body></html>\r\n";
  server.Add("/source.html", body, "text/html; charset=gbk");
  Load("/source.html");
  bool done = false, ok = false;
  std::string bytes;
  browser->GetMainResourceData([&](bool o, const std::string& b) {
    ok = o;
    bytes = b;
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes, body);
}

TEST_F(WebBrowserTest, PictureBytesComeFromThePageOrAreFetchedAgain) {
  std::string red = MakePng(8, 8, 0xff0000ff), blue = MakePng(4, 4, 0x0000ffff);
  server.Add("/red.png", red, "image/png");
  server.Add("/blue.png", blue, "image/png");
  server.Add("/pic.html", "<html><body><img id='p' src='/red.png'></body></html>");
  Load("/pic.html");
  ASSERT_TRUE(WaitUntil([&] { return Script("document.getElementById('p').complete") == "true"; }));

  struct {
    std::string url;
    bool ok;
    std::string bytes;
    int hits;  // requests the server saw for it afterwards
  } cases[] = {
      {server.URL("/red.png"), true, red, 1},    // held by the page
      {server.URL("/blue.png"), true, blue, 1},  // not on the page: fetched
      {server.URL("/missing.png"), false, "", 1},
  };
  for (const auto& c : cases) {
    bool done = false, ok = false;
    std::string bytes;
    browser->GetResourceData(c.url, [&](bool o, const std::string& b) {
      ok = o;
      bytes = b;
      done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done; })) << c.url;
    EXPECT_EQ(ok, c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.url;
    }
    EXPECT_EQ(server.Hits(c.url.substr(c.url.rfind('/'))), c.hits) << c.url;
  }
}

TEST_F(WebBrowserTest, FindCountsMatchesIgnoringCaseAndInsideWords) {
  server.Add("/find.html",
             "<html><body><p>AB one ab two Ab three</p><p>concatenate the cat</p></body></html>");
  Load("/find.html");
  struct {
    const char* text;
    int count;
  } cases[] = {{"ab", 3}, {"cat", 2}, {"zebra", 0}, {"AB one", 1}};
  for (const auto& c : cases) {
    rec.counted = -1;
    browser->CountMatches(c.text);
    ASSERT_TRUE(WaitUntil([&] { return rec.counted >= 0; })) << c.text;
    EXPECT_EQ(rec.counted, c.count) << c.text;

    rec.findDone = false;
    browser->Find(c.text);
    ASSERT_TRUE(WaitUntil([&] { return rec.findDone; })) << c.text;
    EXPECT_EQ(rec.found, c.count > 0) << c.text;
    if (c.count > 0) {
      EXPECT_EQ(static_cast<int>(rec.findCount), c.count) << c.text;
    }
  }
}

TEST_F(WebBrowserTest, FindNextAndPreviousMoveTheSelectedMatch) {
  server.Add("/find.html",
             "<html><body><p><span id='m1'>ab</span> x <span id='m2'>AB</span> y "
             "<span id='m3'>aB</span></p></body></html>");
  Load("/find.html");
  // Which match is selected: the id of the span holding the selection.
  auto selected = [&] {
    return Script("(() => { const s = window.getSelection(); return s.rangeCount ? "
                  "s.getRangeAt(0).startContainer.parentElement.id : ''; })()");
  };
  auto step = [&](const std::function<void()>& act, const char* expect) {
    rec.findDone = false;
    act();
    ASSERT_TRUE(WaitUntil([&] { return rec.findDone && selected() == expect; })) << expect;
  };
  step([&] { browser->Find("ab"); }, "m1");
  step([&] { browser->FindNext(); }, "m2");
  step([&] { browser->FindNext(); }, "m3");
  step([&] { browser->FindNext(); }, "m1");  // wraps to the first
  step([&] { browser->FindPrevious(); }, "m3");
  browser->FindClear();
  // A new search backwards starts at the last match.
  step([&] { browser->Find("ab", web::TFindDirection::Backward); }, "m3");
}

TEST_F(WebBrowserTest, KeysReachTheOwnerOnceAndCtrlFIsSwallowed) {
  server.Add("/keys.html",
             "<html><body><script>document.title='';"
             "document.addEventListener('keydown', e => { document.title += e.key; });</script>"
             "</body></html>");
  Load("/keys.html");
  WaitForLayout();
  browser->Focus();
  SendKey(View(), GDK_KEY_f, GDK_CONTROL_MASK);
  SendKey(View(), GDK_KEY_a);
  SendKey(View(), GDK_KEY_b);
  // The page saw a and b but not the swallowed Ctrl+F.
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "ab"; }));
  SendKey(View(), GDK_KEY_c);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "abc"; }));
  auto count = [&](int vk) {
    return std::count_if(rec.keys.begin(), rec.keys.end(), [&](const web::TKeyEvent& k) { return k.VirtualKey == vk; });
  };
  // Keys the page did not use come back from the engine once more; the owner hears them once.
  EXPECT_EQ(count('F'), 1);
  EXPECT_EQ(count('A'), 1);
  EXPECT_EQ(count('B'), 1);
  ASSERT_FALSE(rec.keys.empty());
  EXPECT_TRUE(rec.keys[0].Ctrl);
  EXPECT_EQ(rec.keys[0].KeyVal, static_cast<unsigned>(GDK_KEY_f));
}

TEST_F(WebBrowserTest, ContextMenuCarriesWhatIsUnderThePointer) {
  server.Add("/dot.png", MakePng(60, 40, 0x00ff00ff), "image/png");
  server.Add("/menu.html",
             "<html><body style='margin:0'>"
             "<a href='/second.html' style='position:absolute;left:0;top:0;width:150px;height:30px;"
             "display:block'>link text</a>"
             "<img src='/dot.png' style='position:absolute;left:0;top:50px;width:60px;height:40px'>"
             "<input style='position:absolute;left:0;top:120px;width:150px;height:30px'>"
             "<p style='position:absolute;left:0;top:180px'>plain text</p>"
             "</body></html>");
  Load("/menu.html");
  WaitForLayout();
  struct {
    double x, y;
    bool link, image, editable;
    std::string linkURL, imageURL;
  } cases[] = {
      {50, 15, true, false, false, server.URL("/second.html"), ""},
      {30, 70, false, true, false, "", server.URL("/dot.png")},
      {50, 135, false, false, true, "", ""},
      {20, 190, false, false, false, "", ""},
  };
  for (const auto& c : cases) {
    size_t before = rec.menus.size();
    SendClick(View(), c.x, c.y, 3);
    ASSERT_TRUE(WaitUntil([&] { return rec.menus.size() == before + 1; })) << c.x << "," << c.y;
    const web::THitTest& h = rec.menus.back();
    EXPECT_EQ(h.IsLink, c.link) << c.y;
    EXPECT_EQ(h.IsImage, c.image) << c.y;
    EXPECT_EQ(h.IsEditable, c.editable) << c.y;
    EXPECT_EQ(h.LinkURL, c.linkURL) << c.y;
    EXPECT_EQ(h.ImageURL, c.imageURL) << c.y;
    EXPECT_NEAR(h.X, c.x, 1);
    EXPECT_NEAR(h.Y, c.y, 1);
  }
  EXPECT_EQ(rec.menus[0].LinkText, "link text");
}

TEST_F(WebBrowserTest, StatusTextFollowsTheLinkUnderThePointer) {
  Load("/title.html");
  WaitForLayout();
  std::string link = Script("(() => { const r = document.links[0].getBoundingClientRect();"
                            " return (r.left + 5) + ',' + (r.top + r.height / 2); })()");
  double x = std::stod(link.substr(0, link.find(','))), y = std::stod(link.substr(link.find(',') + 1));
  SendMotion(View(), x, y);
  ASSERT_TRUE(WaitUntil([&] { return !rec.statusTexts.empty(); }));
  EXPECT_EQ(rec.statusTexts.back(), server.URL("/second.html"));
  SendMotion(View(), 300, 250);
  ASSERT_TRUE(WaitUntil([&] { return rec.statusTexts.size() == 2; }));
  EXPECT_EQ(rec.statusTexts.back(), "");
}

TEST_F(WebBrowserTest, ClicksReachTheOwnerAndThePage) {
  server.Add("/click.html",
             "<html><body style='margin:0;height:100%'><script>document.title='';"
             "document.addEventListener('click', () => { document.title = 'clicked'; });</script></body></html>");
  std::vector<web::TMouseClick> clicks;
  browser->OnClick = [&](const web::TMouseClick& c) { clicks.push_back(c); };
  Load("/click.html");
  WaitForLayout();
  SendClick(View(), 40, 30);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "clicked"; }));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].Button, 1);
  EXPECT_EQ(clicks[0].X, 40);
  EXPECT_EQ(clicks[0].Y, 30);
}

TEST_F(WebBrowserTest, WebProcessEndIsReportedAndTheNextLoadWorks) {
  Load("/title.html");
  browser->TerminateWebProcess();
  ASSERT_TRUE(WaitUntil([&] { return rec.terminated; }));
  EXPECT_TRUE(browser->IsTerminated());
  Load("/second.html");
  EXPECT_FALSE(browser->IsTerminated());
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Second"; }));
}

// After its web process ended a page shows a notice, keeps its address and history, tells the
// owner of no load for the notice, and loads again on refresh.
TEST_F(WebBrowserTest, ANoticeStandsInForACrashedPageUntilRefresh) {
  Load("/title.html");
  Load("/second.html");
  const std::string address = browser->Address();
  browser->TerminateWebProcess();
  ASSERT_TRUE(WaitUntil([&] { return rec.terminated; }));
  rec.log.clear();
  const std::string title = rec.title;
  browser->ShowNotice("<html><body><p id='n'>gone</p></body></html>");
  ASSERT_TRUE(WaitUntil([&] { return Script("document.getElementById('n') ? 'yes' : 'no'") == "yes"; }));
  EXPECT_EQ(browser->Address(), address);
  EXPECT_EQ(rec.title, title);
  EXPECT_TRUE(rec.log.empty()) << rec.log.front();
  EXPECT_TRUE(browser->CanGoBack());

  browser->Refresh();
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Second" && !browser->IsBusy(); }));
  EXPECT_EQ(Script("document.getElementById('n') ? 'yes' : 'no'"), "no");
  EXPECT_EQ(browser->Address(), address);
}

// The notice of a crashed page is no page of the history: Back from it loads the page before
// the crashed one in a fresh web process, Forward then the crashed page, and no further; after
// a Refresh one Back is enough as well.
TEST_F(WebBrowserTest, BackFromACrashedPageLoadsThePageBeforeItAndTheNoticeIsNoEntry) {
  const std::string first = server.URL("/title.html"), second = server.URL("/second.html");
  auto crash = [&] {
    browser->TerminateWebProcess();
    ASSERT_TRUE(WaitUntil([&] { return rec.terminated; }));
    rec.terminated = false;
    browser->ShowNotice("<html><body><p id='n'>gone</p></body></html>");
    ASSERT_TRUE(WaitUntil([&] { return Script("document.getElementById('n') ? 'yes' : 'no'") == "yes"; }));
  };
  auto step = [&](const std::function<void()>& act, const std::string& address, const char* title) {
    const int before = rec.finished;
    rec.log.clear();
    act();
    ASSERT_TRUE(WaitUntil([&] { return rec.finished > before && !browser->IsBusy() && browser->Title() == title; }, 10.0))
        << title << " " << testing::PrintToString(rec.log);
    EXPECT_EQ(browser->Address(), address);
    EXPECT_EQ(Script("document.getElementById('n') ? 'yes' : 'no'"), "no");
  };
  Load("/title.html");
  Load("/second.html");
  crash();
  ASSERT_TRUE(browser->CanGoBack());
  EXPECT_FALSE(browser->CanGoForward());
  step([&] { browser->GoBack(); }, first, "Fixture Title");
  EXPECT_FALSE(browser->CanGoBack());
  EXPECT_TRUE(rec.canForward);
  step([&] { browser->GoForward(); }, second, "Second");
  EXPECT_FALSE(browser->CanGoForward());  // the notice's entry is passed over
  EXPECT_FALSE(rec.canForward);
  crash();
  step([&] { browser->Refresh(); }, second, "Second");
  EXPECT_FALSE(browser->CanGoForward());
  step([&] { browser->GoBack(); }, first, "Fixture Title");
}

TEST_F(WebBrowserTest, CallbacksAfterTheControlIsGoneAreDropped) {
  Load("/title.html");
  bool called = false;
  browser->GetMainResourceData([&](bool, const std::string&) { called = true; });
  browser->RunScript("1 + 1", [&](bool, const std::string&) { called = true; });
  window.reset();
  browser.reset();
  Pump(0.5);
  EXPECT_FALSE(called);
}

TEST_F(WebBrowserTest, EditingCommandsReachTheClipboard) {
  browser->LoadHtml("<html><body><p>copy me</p></body></html>", "http://localhost/");
  ASSERT_TRUE(WaitUntil([&] { return rec.finished == 1; }));
  EXPECT_EQ(browser->Address(), "http://localhost/");
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, "before", -1);
  browser->ExecuteEditingCommand("SelectAll");
  browser->ExecuteEditingCommand("Copy");
  ASSERT_TRUE(WaitUntil([&] {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    bool copied = text && std::string(text).find("copy me") != std::string::npos;
    g_free(text);
    return copied;
  }));
}

TEST_F(WebBrowserTest, ZoomAndCookiesAreKept) {
  browser->SetZoom(1.5);
  EXPECT_DOUBLE_EQ(browser->Zoom(), 1.5);
  browser->SetZoom(0);  // refused
  EXPECT_DOUBLE_EQ(browser->Zoom(), 1.5);

  server.Add("/cookie.html", "<html><body><script>document.cookie = 'k=v; max-age=3600';</script></body></html>");
  Load("/cookie.html");
  EXPECT_EQ(Script("document.cookie"), "k=v");
  // Stored on disk beside the programs, not only in memory.
  EXPECT_TRUE(WaitUntil([] { return rtl::FileExists(web::WebDataFolder() + "/cookies.sqlite"); }));
}

TEST_F(WebBrowserTest, SaveToFileWritesTheArchive) {
  Load("/title.html");
  std::string path = std::string(g_get_tmp_dir()) + "/qelm-web-save-" + std::to_string(getpid()) + ".mht";
  bool done = false, ok = false;
  browser->SaveToFile(path, [&](bool o) {
    ok = o;
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_TRUE(ok);
  gchar* contents = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, &length, nullptr));
  EXPECT_NE(std::string(contents, length).find("hello"), std::string::npos);
  g_free(contents);
  g_remove(path.c_str());
}

}  // namespace

// The page's sound switch is the engine's own: what is set reads back, before and after a load.
TEST_F(WebBrowserTest, MutedReadsBackFromTheEngine) {
  EXPECT_FALSE(browser->IsMuted());
  browser->SetMuted(true);
  EXPECT_TRUE(browser->IsMuted());
  Load("/title.html");
  EXPECT_TRUE(browser->IsMuted());
  browser->SetMuted(false);
  EXPECT_FALSE(browser->IsMuted());
}

// A key the page leaves unused comes to the owner once more after the page saw it; one an edit
// field takes or the page's script stops does not.
TEST_F(WebBrowserTest, KeysThePageLeavesUnusedReachTheOwnerAgain) {
  server.Add("/unused.html",
             "<html><body><input id='f' value='abc'>"
             "<script>document.addEventListener('keydown', e => { if (e.key == 'F5') e.preventDefault(); });</script>"
             "</body></html>");
  Load("/unused.html");
  WaitForLayout();
  std::vector<web::TKeyEvent> unused;
  browser->OnUnusedKey = [&](const web::TKeyEvent& k) {
    unused.push_back(k);
    return k.VirtualKey == 0x08;
  };
  browser->Focus();
  SendKey(View(), GDK_KEY_z);  // no field has the keyboard: unused
  ASSERT_TRUE(WaitUntil([&] { return unused.size() == 1; })) << unused.size() << " unused, keys " << rec.keys.size();
  EXPECT_EQ(unused[0].VirtualKey, 'Z');
  SendKey(View(), GDK_KEY_BackSpace);
  ASSERT_TRUE(WaitUntil([&] { return unused.size() == 2; })) << unused.size() << " unused, keys " << rec.keys.size();
  EXPECT_EQ(unused[1].VirtualKey, 0x08);
  // Stopped by the page's script.
  SendKey(View(), GDK_KEY_F5);
  // In the edit field Backspace deletes: the field's, not the owner's.
  RunScriptAndWait(*browser, "var f = document.getElementById('f'); f.focus(); f.selectionStart = f.selectionEnd = 3; ''");
  SendKey(View(), GDK_KEY_BackSpace);
  ASSERT_TRUE(WaitUntil([&] { return RunScriptAndWait(*browser, "document.getElementById('f').value") == "ab"; }));
  RunScriptAndWait(*browser, "document.getElementById('f').blur(); ''");
  SendKey(View(), GDK_KEY_z);  // a marker that the keys before have come back
  ASSERT_TRUE(WaitUntil([&] { return unused.size() >= 3 && unused.back().VirtualKey == 'Z'; }));
  EXPECT_EQ(unused.size(), 3u) << "F5 or the field's Backspace came back";
}

// A self-signed server on loopback: the certificate page names the reason and offers the one way
// on, which accepts that certificate for that host only (the same server under another name
// is still refused), for this run; a page cannot take the way on by guessing its link.
TEST_F(WebBrowserTest, AnUntrustedCertificateShowsItsPageAndItsWayOnForThatHostOnly) {
  using testsupport::Shell;
  if (Shell("command -v openssl").empty()) GTEST_SKIP() << "needs openssl";
  char tmpl[] = "/tmp/certificate-test-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1");
  {
    std::ofstream page(dir + "/page.html");
    page << "<html><head><title>Secure page</title></head><body>secure</body></html>";
  }
  // The server takes a port the system picks and says which once it listens: a number found
  // free beforehand may be another test's by then.
  const int32_t server = os::Spawn("/bin/sh",
                                   {"sh", "-c",
                                    "exec /usr/bin/openssl s_server -accept 127.0.0.1:0 -cert cert.pem -key key.pem "
                                    "-WWW >accept.txt 2>/dev/null"},
                                   dir, {}, os::spQuiet);
  ASSERT_GT(server, 0);
  std::string portText;
  ASSERT_TRUE(WaitUntil([&] {
    const std::string said = testsupport::ReadAll(dir + "/accept.txt");
    const size_t at = said.find("ACCEPT 127.0.0.1:");
    const size_t end = at == std::string::npos ? at : said.find('\n', at);
    if (end == std::string::npos) return false;
    portText = said.substr(at + 17, end - at - 17);
    return true;
  })) << "the server never listened";
  std::vector<std::pair<std::string, std::string>> failures;
  browser->OnLoadFailed = [&](const std::string& u, const std::string& reason) { failures.push_back({u, reason}); };

  const std::string url = "https://127.0.0.1:" + portText + "/page.html";
  browser->Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return failures.size() == 1 && Script("document.getElementById('continue') != null") == "true"; }));
  EXPECT_EQ(failures[0].first, url);
  EXPECT_NE(failures[0].second.find("不是由受信任的证书颁发机构颁发的"), std::string::npos) << failures[0].second;
  EXPECT_EQ(Script("document.getElementById('continue').textContent"), "继续浏览此网站(不推荐)");
  EXPECT_NE(Script("document.body.textContent").find("不是由受信任的证书颁发机构颁发的"), std::string::npos);
  // A guessed way on accepts nothing: the site is refused as before.
  Script("location.href = 'qelm-certificate:00000000-0000-0000-0000-000000000000'; ''");
  Pump(1.0);
  browser->Navigate(url);
  ASSERT_TRUE(WaitUntil([&] {
    return failures.size() >= 2 && failures.back().first == url &&
           Script("document.getElementById('continue') != null") == "true";
  }));
  const size_t refused = failures.size();

  Script("document.getElementById('continue').click(); ''");
  EXPECT_TRUE(WaitUntil([&] { return browser->Title() == "Secure page"; })) << browser->Title();
  EXPECT_EQ(browser->Address(), url);
  EXPECT_EQ(failures.size(), refused);

  // The same server by another name: refused still.
  const std::string other = "https://localhost:" + portText + "/page.html";
  browser->Navigate(other);
  EXPECT_TRUE(WaitUntil([&] { return failures.size() == refused + 1; }));
  EXPECT_EQ(failures.back().first, other);
  EXPECT_TRUE(WaitUntil([&] { return Script("document.getElementById('continue') != null") == "true"; }))
      << "the certificate page for the other name";

  ::kill(server, SIGTERM);
  os::WaitForChild(server, 5000);
  std::filesystem::remove_all(dir);
}
