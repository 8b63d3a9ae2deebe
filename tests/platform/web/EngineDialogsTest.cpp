// The dialogs a page asks the engine for are ours: Chinese titles, Escape cancels, Return
// confirms, and the page gets the answer given.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

// The one dialog of ours on screen, or null.
GtkWindow* ShownDialog() { return ShownToplevel(GTK_TYPE_DIALOG); }

// Walks the widget tree depth first from w and collects each widget that is of type or a subtype
// of it, parents before their children, in the order the containers list them. The login test
// relies on this order when it takes the first entry as the name and the second as the password.
void CollectOf(GtkWidget* w, GType type, std::vector<GtkWidget*>& out) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(w, type)) out.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    // The list is the caller's to free, but its widgets are not, so only the list is freed after
    // the recursion.
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) CollectOf(GTK_WIDGET(l->data), type, out);
    g_list_free(children);
  }
}

std::vector<GtkWidget*> WidgetsOf(GtkWindow* dialog, GType type) {
  std::vector<GtkWidget*> out;
  CollectOf(GTK_WIDGET(dialog), type, out);
  return out;
}

// Each label's text ends with a newline, so a test can look for a phrase anywhere in the dialog
// with one find.
std::string AllLabels(GtkWindow* dialog) {
  std::string text;
  for (GtkWidget* l : WidgetsOf(dialog, GTK_TYPE_LABEL)) text += std::string(gtk_label_get_text(GTK_LABEL(l))) + "\n";
  return text;
}

// The key as the toolkit delivers it to the dialog's focused widget (or to the dialog).
void PressKey(GtkWindow* dialog, guint key) {
  // With no focused widget, or one not yet realized, the key is sent to the dialog itself.
  GtkWidget* focus = gtk_window_get_focus(dialog);
  SendKey(focus && gtk_widget_get_realized(focus) ? focus : GTK_WIDGET(dialog), key);
}

class EngineDialogsTest : public testing::Test {
 protected:
  // The routes are added before the browser exists, so the first navigation finds them.
  // /private.html asks for realm "Staff only" and accepts only ann with s3cret.
  void SetUp() override {
    server.Add("/page.html", "<html><head><title>Page</title></head><body>page</body></html>");
    server.AddLogin("/private.html", "Staff only", "ann", "s3cret",
                    "<html><head><title>Inside</title></head><body>inside</body></html>");
    browser = std::make_unique<TWebBrowser>();
    gtk_widget_show(GTK_WIDGET(browser->Widget()));
    window = std::make_unique<TTestWindow>(GTK_WIDGET(browser->Widget()));
  }
  // The test window goes first, while the browser whose widget it holds still exists.
  void TearDown() override {
    window.reset();
    browser.reset();
  }
  // The wait for the exact address keeps a following script from running in the page that was
  // there before. A failed ASSERT here returns from Load only, not from the test.
  void Load(const std::string& path) {
    browser->Navigate(server.URL(path));
    ASSERT_TRUE(WaitUntil([&] { return !browser->IsBusy() && browser->Address() == server.URL(path); }));
  }

  TFixtureServer server;
  std::unique_ptr<TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
};

}  // namespace

// alert, confirm and prompt: titled in Chinese with the page's text; Escape cancels, Return
// confirms (with the prompt's text as typed).
TEST_F(EngineDialogsTest, ScriptDialogsAreTitledInChineseAndAnswerTheirKeys) {
  Load("/page.html");
  // Each script ends in a value the callback receives. 'after' proves that alert returned, and
  // String() turns confirm's false and prompt's null into text that can be compared.
  const struct {
    const char* script;
    const char* typed;  // into the prompt's entry, or null
    guint key;
    const char* answer;
  } cases[] = {
      {"alert('Hello there'); 'after'", nullptr, GDK_KEY_Escape, "after"},
      {"alert('Hello there'); 'after'", nullptr, GDK_KEY_Return, "after"},
      {"String(confirm('Hello there'))", nullptr, GDK_KEY_Escape, "false"},
      {"String(confirm('Hello there'))", nullptr, GDK_KEY_Return, "true"},
      {"String(prompt('Hello there', 'given'))", nullptr, GDK_KEY_Escape, "null"},
      {"String(prompt('Hello there', 'given'))", "typed", GDK_KEY_Return, "typed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + gdk_keyval_name(c.key));
    // The callback sets these; value becomes "failed" when the script reports no success.
    bool done = false;
    std::string value;
    browser->RunScript(c.script, [&](bool ok, const std::string& v) {
      done = true;
      value = ok ? v : "failed";
    });
    GtkWindow* dialog = nullptr;
    // The key is pressed only once the dialog is mapped; a dialog that is merely created may not
    // yet be on screen.
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownDialog()) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));
    EXPECT_STREQ(gtk_window_get_title(dialog), "来自网页的消息");
    EXPECT_NE(AllLabels(dialog).find("Hello there"), std::string::npos) << AllLabels(dialog);
    // For the typed prompt, the entry must still hold the page's default before it is replaced.
    // Focusing it sends Return through the entry.
    if (c.typed) {
      const auto entries = WidgetsOf(dialog, GTK_TYPE_ENTRY);
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entries[0])), "given");
      gtk_entry_set_text(GTK_ENTRY(entries[0]), c.typed);
      gtk_widget_grab_focus(entries[0]);
    }
    PressKey(dialog, c.key);
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(value, c.answer);
    // No dialog may remain, or the next case's wait would find this one instead of its own.
    EXPECT_EQ(ShownDialog(), nullptr);
  }
}

// A server's login: Escape gives up (the server's refusal shows), Return with a name and
// password logs in.
TEST_F(EngineDialogsTest, TheLoginIsCancelledByEscapeAndSentByReturn) {
  // Escape here sends no login, so the page should show the server's refusal body instead of the
  // inside page.
  Load("/page.html");
  browser->Navigate(server.URL("/private.html"));
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownDialog()) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));
  EXPECT_STREQ(gtk_window_get_title(dialog), "需要登录");
  EXPECT_NE(AllLabels(dialog).find("Staff only"), std::string::npos) << AllLabels(dialog);
  EXPECT_NE(AllLabels(dialog).find("用户名"), std::string::npos) << AllLabels(dialog);
  PressKey(dialog, GDK_KEY_Escape);
  ASSERT_TRUE(WaitUntil([&] { return ShownDialog() == nullptr && !browser->IsBusy(); }));
  EXPECT_TRUE(WaitUntil([&] { return RunScriptAndWait(*browser, "document.body ? document.body.innerText : ''") == "denied"; }))
      << browser->Title();

  // The cancelled login left no credentials, so the same address asks again.
  browser->Navigate(server.URL("/private.html"));
  ASSERT_TRUE(WaitUntil([&] { return (dialog = ShownDialog()) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));
  const auto entries = WidgetsOf(dialog, GTK_TYPE_ENTRY);
  ASSERT_EQ(entries.size(), 2u);
  gtk_entry_set_text(GTK_ENTRY(entries[0]), "ann");
  gtk_entry_set_text(GTK_ENTRY(entries[1]), "s3cret");
  // The password entry must hide what is typed even after its text is set.
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(entries[1]))) << "the password is shown";
  gtk_widget_grab_focus(entries[1]);
  PressKey(dialog, GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Inside"; })) << browser->Title();
  EXPECT_EQ(ShownDialog(), nullptr);
}
