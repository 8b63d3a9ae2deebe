// What the user typed into a page is never lost unasked, and the owner hears the truth after a
// move within the page and after the page's questions: the leave question when the page is
// closed, 取消 at it when navigating away, a typed fragment, the login and the server's wait,
// the page's zoom, the refused fullscreen's target and a posted form's answer.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "platform/web/WebBrowser.h"
// Last: its X11 macros would break the test framework.
#include <gdk/gdkx.h>

using namespace webtest;
using web::TWebBrowser;

namespace {

// Asks before it goes once something is typed into its text box.
const char kDirtyPage[] =
    "<html><head><title>Editor</title></head><body style='margin:0'>"
    "<textarea id='t' style='width:380px;height:200px'></textarea><script>"
    "addEventListener('beforeunload', (e) => { if (t.value) { e.preventDefault(); e.returnValue = ''; } });"
    "</script></body></html>";

std::string Labels(GtkWidget* w) {
  std::string text;
  if (GTK_IS_LABEL(w)) text += std::string(gtk_label_get_text(GTK_LABEL(w))) + "\n";
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) text += Labels(GTK_WIDGET(l->data));
    g_list_free(children);
  }
  return text;
}

GtkWidget* EngineView(GtkWidget* w) {
  if (WEBKIT_IS_WEB_VIEW(w)) return w;
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l && !found; l = l->next) found = EngineView(GTK_WIDGET(l->data));
    g_list_free(children);
  }
  return found;
}

class PageQuestionsTest : public testing::Test {
 protected:
  void SetUp() override {
    server.Add("/dirty.html", kDirtyPage);
    server.Add("/plain.html", "<html><head><title>Plain</title></head><body>plain</body></html>");
    server.Add("/deck.html",
               "<html><head><title>Deck</title></head><body><div style='height:3000px'>slides</div>"
               "<p id='part'>part</p></body></html>");
    browser = std::make_unique<TWebBrowser>();
    view = GTK_WIDGET(browser->Widget());
    gtk_widget_show(view);
    window = std::make_unique<TTestWindow>(view, 400, 300);
    browser->OnLoadStarted = [this](const std::string& u) { started.push_back(u); };
    browser->OnLoadFinished = [this](const std::string& u) { finished.push_back(u); };
    browser->OnLoadFailed = [this](const std::string& u, const std::string& why) { failed.push_back(u + " " + why); };
    browser->OnLeaveRefused = [this] { ++refused; };
    browser->OnAddressChanged = [this](const std::string& u) { moved.push_back(u); };
  }
  void TearDown() override {
    if (GtkWindow* d = ShownToplevel(GTK_TYPE_DIALOG)) gtk_widget_destroy(GTK_WIDGET(d));
    window.reset();
    browser.reset();
    ::unsetenv("QELM_SERVER_WAIT_MS");
    ::unsetenv("QELM_CLOSE_ANSWER_MS");
  }
  void Load(const std::string& path) {
    browser->Navigate(server.URL(path));
    ASSERT_TRUE(WaitUntil([&] {
      return !browser->IsBusy() && browser->Address() == server.URL(path) &&
             RunScriptAndWait(*browser, "document.readyState") == "complete";
    }));
    started.clear();
    finished.clear();
  }
  // The user types into the text box: the page has had the user's hand, which it needs to ask.
  void TypeIntoThePage() {
    SendClick(view, 100, 100);
    ASSERT_TRUE(WaitUntil([&] { return RunScriptAndWait(*browser, "String(document.activeElement === t)") == "true"; }));
    for (guint key : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c}) SendKey(view, key);
    ASSERT_TRUE(WaitUntil([&] { return RunScriptAndWait(*browser, "t.value") == "abc"; }));
  }
  GtkDialog* LeaveQuestion() {
    GtkWindow* d = nullptr;
    WaitUntil([&] { return (d = ShownToplevel(GTK_TYPE_DIALOG)) != nullptr; }, 10);
    return d ? GTK_DIALOG(d) : nullptr;
  }

  TFixtureServer server;
  std::unique_ptr<TWebBrowser> browser;
  GtkWidget* view = nullptr;
  std::unique_ptr<TTestWindow> window;
  std::vector<std::string> started, finished, failed, moved;
  int refused = 0;
};

}  // namespace

// Closing a page with unsaved text asks the page's leave question: 取消 keeps the page and its
// text, 离开 lets it go. A page without such a handler goes at once, unasked.
TEST_F(PageQuestionsTest, ClosingAPageWithUnsavedTextAsksFirst) {
  Load("/dirty.html");
  TypeIntoThePage();
  std::optional<bool> answer;
  browser->TryClose([&](bool close) { answer = close; });
  GtkDialog* question = LeaveQuestion();
  ASSERT_NE(question, nullptr) << "no question before the page went";
  EXPECT_NE(Labels(GTK_WIDGET(question)).find("确定要离开此页吗？"), std::string::npos) << Labels(GTK_WIDGET(question));
  EXPECT_FALSE(answer.has_value());
  gtk_dialog_response(question, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer) << "取消 let the page go";
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(RunScriptAndWait(*browser, "t.value"), "abc");

  // Asked again, the user leaves.
  answer.reset();
  browser->TryClose([&](bool close) { answer = close; });
  question = LeaveQuestion();
  ASSERT_NE(question, nullptr);
  gtk_dialog_response(question, GTK_RESPONSE_OK);
  ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
}

TEST_F(PageQuestionsTest, APageWithoutUnsavedTextClosesUnasked) {
  for (const char* path : {"/plain.html", "/dirty.html"}) {  // the second has nothing typed
    SCOPED_TRACE(path);
    Load(path);
    std::optional<bool> answer;
    browser->TryClose([&](bool close) { answer = close; });
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }, 10));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(ShownToplevel(GTK_TYPE_DIALOG), nullptr);
  }
}

// A page whose answer to the close question never arrives (its web process busy or gone; here
// the engine's answer is kept from the page control) is let go all the same: the close goes
// on, unasked.
TEST_F(PageQuestionsTest, APageThatNeverAnswersTheCloseIsLetGo) {
  ::setenv("QELM_CLOSE_ANSWER_MS", "300", 1);
  Load("/plain.html");
  const guint closeSignal = g_signal_lookup("close", WEBKIT_TYPE_WEB_VIEW);
  GtkWidget* engine = EngineView(view);
  ASSERT_NE(engine, nullptr);
  const gulong ours = g_signal_handler_find(engine, G_SIGNAL_MATCH_ID, closeSignal, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(ours, 0u);
  g_signal_handler_block(engine, ours);
  std::optional<bool> answer;
  browser->TryClose([&](bool close) { answer = close; });
  EXPECT_TRUE(WaitUntil([&] { return answer.has_value(); }, 60)) << "the close waits for an answer that never comes";
  EXPECT_TRUE(answer.value_or(false));
  EXPECT_EQ(ShownToplevel(GTK_TYPE_DIALOG), nullptr);
  g_signal_handler_unblock(engine, ours);
}

// The wait for the page's answer never cuts the user's own answer short: while the leave
// question is up, the close waits for the user however long the wait is set.
TEST_F(PageQuestionsTest, TheUserAtTheLeaveQuestionIsNotHurried) {
  ::setenv("QELM_CLOSE_ANSWER_MS", "200", 1);
  Load("/dirty.html");
  TypeIntoThePage();
  std::optional<bool> answer;
  browser->TryClose([&](bool close) { answer = close; });
  GtkDialog* question = LeaveQuestion();
  ASSERT_NE(question, nullptr);
  Pump(1.5);  // well past the page's wait
  EXPECT_FALSE(answer.has_value()) << "the page went under its question";
  ASSERT_EQ(GTK_WINDOW(question), ShownToplevel(GTK_TYPE_DIALOG));
  gtk_dialog_response(question, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
  EXPECT_EQ(RunScriptAndWait(*browser, "t.value"), "abc");
}

// 取消 at the leave question of a navigation: the page stays, nothing loads, and the owner hears
// that the user stayed (the load it waits for never comes).
TEST_F(PageQuestionsTest, CancelAtTheLeaveQuestionOfANavigationIsTold) {
  Load("/dirty.html");
  TypeIntoThePage();
  browser->Navigate(server.URL("/plain.html"));
  GtkDialog* question = LeaveQuestion();
  ASSERT_NE(question, nullptr);
  gtk_dialog_response(question, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitUntil([&] { return refused == 1; }));
  Pump(0.5);
  EXPECT_EQ(browser->Address(), server.URL("/dirty.html"));
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(server.Hits("/plain.html"), 0);
  EXPECT_EQ(RunScriptAndWait(*browser, "t.value"), "abc");
}

// A typed address within the page (a fragment, a slide deck's #/3) moves at once and finishes
// as a load does; no load starts.
TEST_F(PageQuestionsTest, ATypedMoveWithinThePageFinishesAsALoad) {
  Load("/deck.html");
  for (const char* fragment : {"#part", "#/3"}) {
    SCOPED_TRACE(fragment);
    finished.clear();
    const std::string target = server.URL("/deck.html") + fragment;
    browser->Navigate(target);
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }, 10)) << "the move never finished";
    EXPECT_EQ(finished.back(), target);
    Pump(0.5);
    EXPECT_EQ(browser->Address(), target) << testing::PrintToString(moved) << testing::PrintToString(finished);
    EXPECT_TRUE(started.empty());
  }
  EXPECT_EQ(server.Hits("/deck.html"), 1);
  // A move the page makes by itself was not asked for: no load is told.
  finished.clear();
  RunScriptAndWait(*browser, "location.hash = 'again'; 'ok'");
  ASSERT_TRUE(WaitUntil([&] { return browser->Address() == server.URL("/deck.html") + "#again"; }));
  Pump(0.3);
  EXPECT_TRUE(finished.empty());
}

// The server's wait counts only the server's time: a user who takes longer than it in the login
// still gets the page.
TEST_F(PageQuestionsTest, TheLoginMayTakeLongerThanTheServersWait) {
  ::setenv("QELM_SERVER_WAIT_MS", "1500", 1);
  server.AddLogin("/private.html", "Staff only", "ann", "s3cret",
                  "<html><head><title>Inside</title></head><body>inside</body></html>");
  browser->Navigate(server.URL("/private.html"));
  GtkWindow* login = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (login = ShownToplevel(GTK_TYPE_DIALOG)) != nullptr; }));
  Pump(3.5);  // more than twice the wait
  ASSERT_EQ(ShownToplevel(GTK_TYPE_DIALOG), login) << "the login went under the user";
  EXPECT_TRUE(failed.empty()) << failed.front();
  std::vector<GtkWidget*> entries;
  std::function<void(GtkWidget*)> collect = [&](GtkWidget* w) {
    if (GTK_IS_ENTRY(w)) entries.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* l = children; l; l = l->next) collect(GTK_WIDGET(l->data));
      g_list_free(children);
    }
  };
  collect(GTK_WIDGET(login));
  ASSERT_EQ(entries.size(), 2u);
  gtk_entry_set_text(GTK_ENTRY(entries[0]), "ann");
  gtk_entry_set_text(GTK_ENTRY(entries[1]), "s3cret");
  gtk_dialog_response(GTK_DIALOG(login), GTK_RESPONSE_OK);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Inside"; })) << browser->Title();
  EXPECT_TRUE(failed.empty()) << failed.front();
}

// After a load ended by the server's wait, the user's own stop of the next load is a stop, no
// second time-out.
TEST_F(PageQuestionsTest, AStopAfterATimeOutIsAStop) {
  ::setenv("QELM_SERVER_WAIT_MS", "1000", 1);
  server.Hold("/slow.html");
  browser->Navigate(server.URL("/slow.html"));
  ASSERT_TRUE(WaitUntil([&] { return failed.size() == 1 && !finished.empty(); }, 20)) << "no time-out";
  ::setenv("QELM_SERVER_WAIT_MS", "60000", 1);
  Pump(0.5);
  started.clear();
  finished.clear();
  browser->Navigate(server.URL("/slow.html?again"));
  ASSERT_TRUE(WaitUntil([&] { return !started.empty(); }));
  Pump(0.3);
  browser->Stop();
  ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
  Pump(0.5);
  EXPECT_EQ(failed.size(), 1u) << failed.back();
  server.Release();
}

// The page's zoom: each step and Ctrl with the wheel change a square's width on screen; 0 gives
// 100 % back.
TEST_F(PageQuestionsTest, ZoomStepsAndCtrlWheelResizeThePage) {
  server.Add("/square.html",
             "<html><body style='margin:0;background:#fff'><div style='width:100px;height:100px;"
             "background:#ff0000'></div></body></html>");
  Load("/square.html");
  const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(window->Window()));
  auto squareWidth = [&] {
    int w = 0, h = 0;
    std::vector<guint32> px = CaptureWindow(xid, w, h);
    int red = 0;
    for (int x = 0; x < w && h > 20; ++x) red += (px[size_t(20) * w + x] & 0xFFFFFF) == 0xFF0000;
    return red;
  };
  auto settlesAt = [&](int want) {
    return WaitUntil([&] { return std::abs(squareWidth() - want) <= 2; }, 10);
  };
  ASSERT_TRUE(settlesAt(100)) << squareWidth();
  struct {
    const char* name;
    std::function<void()> act;
    int width;
  } steps[] = {
      {"one step larger", [&] { browser->ZoomStep(1); }, 110},
      {"another", [&] { browser->ZoomStep(1); }, 125},
      {"Ctrl+wheel down", [&] { SendScroll(view, 200, 150, GDK_SCROLL_DOWN, GDK_CONTROL_MASK); }, 110},
      {"one step smaller", [&] { browser->ZoomStep(-1); }, 100},
      {"smaller again", [&] { browser->ZoomStep(-1); }, 90},
      {"Ctrl+wheel up", [&] { SendScroll(view, 200, 150, GDK_SCROLL_UP, GDK_CONTROL_MASK); }, 100},
      {"Ctrl+wheel up again", [&] { SendScroll(view, 200, 150, GDK_SCROLL_UP, GDK_CONTROL_MASK); }, 110},
      {"back to 100 %", [&] { browser->ZoomStep(0); }, 100},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_TRUE(settlesAt(s.width)) << s.name << ": " << squareWidth();
  }
  // The wheel without Ctrl scrolls and leaves the zoom alone.
  SendScroll(view, 200, 150, GDK_SCROLL_UP);
  Pump(0.3);
  EXPECT_DOUBLE_EQ(browser->Zoom(), 1.0);
}

// The zoom is each tab's own: zooming one page leaves another on the same site at 100 %, and
// the other's steps start from its own zoom.
TEST_F(PageQuestionsTest, TheZoomIsEachPagesOwn) {
  server.Add("/square.html",
             "<html><body style='margin:0;background:#fff'><div style='width:100px;height:100px;"
             "background:#ff0000'></div></body></html>");
  Load("/square.html");
  TWebBrowser other;
  GtkWidget* otherView = GTK_WIDGET(other.Widget());
  gtk_widget_show(otherView);
  TTestWindow otherWindow(otherView, 400, 300);
  gtk_window_move(GTK_WINDOW(otherWindow.Window()), 500, 0);  // beside the first: both on screen
  other.Navigate(server.URL("/square.html"));
  ASSERT_TRUE(WaitUntil([&] { return !other.IsBusy() && RunScriptAndWait(other, "document.readyState") == "complete"; }));
  auto squareWidth = [](TTestWindow& w) {
    const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(w.Window()));
    int width = 0, height = 0;
    std::vector<guint32> px = CaptureWindow(xid, width, height);
    int red = 0;
    for (int x = 0; x < width && height > 20; ++x) red += (px[size_t(20) * width + x] & 0xFFFFFF) == 0xFF0000;
    return red;
  };
  auto settle = [&](TTestWindow& w, int want) {
    return WaitUntil([&] { return std::abs(squareWidth(w) - want) <= 2; }, 10);
  };
  ASSERT_TRUE(settle(*window, 100)) << squareWidth(*window);
  ASSERT_TRUE(settle(otherWindow, 100)) << squareWidth(otherWindow);
  browser->ZoomStep(1);
  browser->ZoomStep(1);
  EXPECT_TRUE(settle(*window, 125)) << squareWidth(*window);
  Pump(0.3);
  EXPECT_DOUBLE_EQ(other.Zoom(), 1.0);
  EXPECT_TRUE(settle(otherWindow, 100)) << squareWidth(otherWindow);
  // Ctrl+wheel in the other page: one step from its own 100 %.
  SendScroll(otherView, 200, 150, GDK_SCROLL_UP, GDK_CONTROL_MASK);
  EXPECT_TRUE(settle(otherWindow, 110)) << squareWidth(otherWindow);
  EXPECT_DOUBLE_EQ(browser->Zoom(), 1.25);
  // Ctrl+0 in the first gives it 100 % back and leaves the other's zoom alone.
  browser->ZoomStep(0);
  EXPECT_TRUE(settle(*window, 100)) << squareWidth(*window);
  Pump(0.3);
  EXPECT_DOUBLE_EQ(other.Zoom(), 1.1);
  EXPECT_TRUE(settle(otherWindow, 110)) << squareWidth(otherWindow);
}

// A refused fullscreen request fires its error at the element that asked, bubbling to the
// document, and the handler properties run.
TEST_F(PageQuestionsTest, TheFullscreenErrorGoesToTheElementThatAsked) {
  server.Add("/full.html",
             "<html><head><title>ready</title></head><body style='margin:0'>"
             "<div id='box'><button id='b' style='width:100%;height:280px'>full</button></div><script>"
             "const log = (t) => { document.title += ' ' + t; };"
             "b.addEventListener('fullscreenerror', (e) => log('button:' + (e.target === b)));"
             "box.addEventListener('fullscreenerror', () => log('bubbled'));"
             "b.onfullscreenerror = (e) => log('onbutton:' + (e.target === b));"
             "document.onfullscreenerror = (e) => log('ondocument:' + (e.target === b));"
             "log('props:' + ('onfullscreenchange' in b) + ('onfullscreenchange' in document));"
             "b.onclick = () => b.requestFullscreen().catch(() => log('rejected'));"
             "</script></body></html>");
  Load("/full.html");
  SendClick(view, 100, 100);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title().find("ondocument") != std::string::npos; })) << browser->Title();
  Pump(0.2);
  const std::string heard = browser->Title();
  for (const char* want : {"props:truetrue", "button:true", "bubbled", "onbutton:true", "ondocument:true", "rejected"})
    EXPECT_NE(heard.find(want), std::string::npos) << want << " in " << heard;
}

// The answer to a posted form is told apart from a page got by its address.
TEST_F(PageQuestionsTest, APostedFormsAnswerIsKnown) {
  server.Add("/form.html",
             "<html><body><form id='f' method='post' action='/form.html'><input name='a' value='1'></form>"
             "</body></html>");
  Load("/form.html");
  EXPECT_FALSE(browser->IsFormAnswer());
  RunScriptAndWait(*browser, "f.submit(); 'ok'");
  ASSERT_TRUE(WaitUntil([&] { return !finished.empty() && !browser->IsBusy(); }));
  EXPECT_TRUE(browser->IsFormAnswer());
  Load("/form.html");
  EXPECT_FALSE(browser->IsFormAnswer());
}
