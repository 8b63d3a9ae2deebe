// The find bar's search in a real page: our own script in its own world counts and highlights
// matches, unwraps them again, and neither a hostile page nor a CSP stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

class FindInPageTest : public testing::Test {
 protected:
  void SetUp() override {
    browser = std::make_unique<TWebBrowser>();
    browser->OnLoadFinished = [this](const std::string&) { ++finished; };
    browser->OnMatchesCounted = [this](unsigned n) { counted = int(n); };
    gtk_widget_show(GTK_WIDGET(browser->Widget()));
    window = std::make_unique<TTestWindow>(GTK_WIDGET(browser->Widget()), 400, 300);
  }
  void TearDown() override {
    window.reset();
    browser.reset();
  }
  void Load(const std::string& path, const std::string& body) {
    server.Add(path, body);
    const int before = finished;
    browser->Navigate(server.URL(path));
    ASSERT_TRUE(WaitUntil([&] { return finished > before && !browser->IsBusy(); })) << path;
    ASSERT_TRUE(WaitUntil([&] { return Script("document.readyState") == "complete"; }));
  }
  std::string Script(const std::string& script) { return RunScriptAndWait(*browser, script); }
  int Count(const std::string& text) {
    int total = -1;
    browser->FindCount(text, [&](int t) { total = t; });
    EXPECT_TRUE(WaitUntil([&] { return total >= 0; })) << text;
    return total;
  }
  int Mark(const std::string& text, int n) {
    int total = -1;
    browser->FindToTxt(text, n, [&](int t) { total = t; });
    EXPECT_TRUE(WaitUntil([&] { return total >= 0; })) << text;
    return total;
  }
  void Clear() {
    browser->ClearFindElement();
    Count("");  // calls run in order: this one answers after the clear
  }
  int EngineCount(const std::string& text) {
    counted = -1;
    browser->CountMatches(text);
    EXPECT_TRUE(WaitUntil([&] { return counted >= 0; })) << text;
    return counted;
  }

  TFixtureServer server;
  std::unique_ptr<TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
  int finished = 0;
  int counted = -1;
};

const char kThree[] = "<html><body><p id=p>AB one ab two Ab three</p></body></html>";

}  // namespace

TEST_F(FindInPageTest, MatchesIgnoreCaseCountInsideWordsAndAcrossElements) {
  Load("/count.html",
       "<html><head><title>cat title</title><style>.x{} /* cat */</style></head><body>"
       "<p>concatenate</p><p>con<b>cat</b>enate</p><p>A<i>B</i> ab</p>"
       "<script>var cat = 'cat';</script><noscript>cat</noscript><template>cat</template>"
       "<textarea>cat</textarea><select><option>cat</option></select>"
       "<div style='display:none'>cat</div><svg><text>cat</text></svg></body></html>");
  struct {
    const char* text;
    int total;
  } cases[] = {{"cat", 2}, {"CAT", 2}, {"concatenate", 2}, {"ab", 2}, {"zebra", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(Count(c.text), c.total) << c.text;
}

TEST_F(FindInPageTest, TheTotalIsTheEngineFindControllersCount) {
  const char* pages[] = {
      kThree,
      "<html><body><p>concatenate the cat</p><ul><li>Cat</li><li>caT</li></ul><script>cat</script></body></html>",
      "<html><body><h1>ab</h1><table><tr><td>ab</td><td>xab</td></tr></table><p>abab</p></body></html>"};
  int i = 0;
  for (const char* page : pages) {
    Load("/fixture" + std::to_string(i++) + ".html", page);
    for (const char* text : {"ab", "cat", "a"}) EXPECT_EQ(Count(text), EngineCount(text)) << page << " " << text;
  }
}

TEST_F(FindInPageTest, MatchesAreRedBoldOnYellowAndTheCurrentOneOnBlue) {
  // The page's own rules, even important ones, do not undo the colours.
  Load("/three.html",
       "<html><head><style>b, font { background: green !important; color: black !important;"
       " font-weight: 100 !important }</style></head><body><p id=p>AB one ab two Ab three</p></body></html>");
  EXPECT_EQ(Mark("ab", 2), 3);
  EXPECT_EQ(Script("document.querySelectorAll('font > b').length"), "3");
  const std::string probe =
      "Array.from(document.querySelectorAll('font')).map(f => { const b = f.firstChild, s = getComputedStyle(b);"
      " return s.color + '|' + s.backgroundColor + '|' + s.fontWeight + '|' + b.textContent; }).join(';')";
  EXPECT_EQ(Script(probe),
            "rgb(255, 0, 0)|rgb(255, 255, 0)|700|AB;rgb(255, 0, 0)|rgb(0, 0, 255)|700|ab;"
            "rgb(255, 0, 0)|rgb(255, 255, 0)|700|Ab");
  // The next match of the same text: the blue mark moves, the wrappers stay.
  EXPECT_EQ(Script("document.querySelector('font').dataset.seen = 'yes'; 1"), "1");
  EXPECT_EQ(Mark("ab", 3), 3);
  EXPECT_EQ(Script(probe),
            "rgb(255, 0, 0)|rgb(255, 255, 0)|700|AB;rgb(255, 0, 0)|rgb(255, 255, 0)|700|ab;"
            "rgb(255, 0, 0)|rgb(0, 0, 255)|700|Ab");
  EXPECT_EQ(Script("document.querySelector('font').dataset.seen"), "yes");
  // The page changed its text: the matches are found again.
  Script("document.getElementById('p').append(' xAB'); 1");
  EXPECT_EQ(Mark("ab", 4), 4);
  EXPECT_EQ(Script("document.querySelectorAll('font').length + ':' + document.querySelectorAll('font')[3].textContent"),
            "4:AB");
  EXPECT_EQ(Script("getComputedStyle(document.querySelectorAll('font > b')[3]).backgroundColor"), "rgb(0, 0, 255)");
  // A new search clears the old one first.
  EXPECT_EQ(Mark("one", 1), 1);
  EXPECT_EQ(Script("document.querySelectorAll('font').length"), "1");
}

TEST_F(FindInPageTest, ClearingLeavesTheMarkupAsItWas) {
  Load("/clear.html",
       "<html><body><p>AB one <i>a</i>b two</p><div>x<span>Ab</span>y ab</div></body></html>");
  const std::string before = Script("document.body.innerHTML");
  const std::string nodes = Script("document.body.querySelectorAll('*').length + ':' + document.body.childNodes.length");
  EXPECT_EQ(Mark("ab", 1), 4);
  EXPECT_NE(Script("document.body.innerHTML"), before);
  Clear();
  EXPECT_EQ(Script("document.body.innerHTML"), before);
  EXPECT_EQ(Script("document.body.querySelectorAll('*').length + ':' + document.body.childNodes.length"), nodes);
  // The text nodes were joined again: "AB one " is one node.
  EXPECT_EQ(Script("document.querySelector('p').firstChild.data"), "AB one ");
}

TEST_F(FindInPageTest, WrappersThePageRemovedAreSkipped) {
  Load("/removed.html", "<html><body><p id=a>ab</p><p id=b>ab</p></body></html>");
  EXPECT_EQ(Mark("ab", 1), 2);
  Script("document.getElementById('a').remove(); 1");
  Clear();
  EXPECT_EQ(Script("document.body.innerHTML"), "<p id=\"b\">ab</p>");
  EXPECT_EQ(Count("ab"), 1);
}

TEST_F(FindInPageTest, AHostilePageCannotBreakTheSearch) {
  Load("/hostile.html",
       "<html><body><p>AB one ab two Ab three</p><script>"
       "String.prototype.indexOf = () => -1; String.prototype.toLowerCase = () => 'zz';"
       "Node.prototype.insertBefore = function() { throw new Error('no'); };"
       "Node.prototype.appendChild = function() { throw new Error('no'); };"
       "document.createTreeWalker = () => { throw new Error('no'); };"
       "window.getComputedStyle = () => ({display: 'none'}); Array.prototype.push = () => 0;"
       "</script></body></html>");
  EXPECT_EQ(Count("ab"), 3);
  EXPECT_EQ(Mark("ab", 1), 3);
  EXPECT_EQ(Script("document.getElementsByTagName('font').length"), "3");
}

TEST_F(FindInPageTest, APageForbiddingInlineStylesStillShowsTheColours) {
  Load("/csp.html",
       "<html><head><meta http-equiv='Content-Security-Policy' content=\"style-src 'none'\">"
       "<style>b { background: green !important; font-weight: 100 !important }</style></head>"
       "<body><p>ab ab</p></body></html>");
  EXPECT_EQ(Mark("ab", 2), 2);
  EXPECT_EQ(Script("Array.from(document.querySelectorAll('font > b')).map(b => getComputedStyle(b).backgroundColor"
                   " + '/' + getComputedStyle(b).fontWeight).join(' ')"),
            "rgb(255, 255, 0)/700 rgb(0, 0, 255)/700");
}

TEST_F(FindInPageTest, QuotesBackslashesAndScriptEndsAreFoundLiterallyAndRunNothing) {
  Load("/quotes.html",
       "<html><head><title>safe</title></head><body><p>say \"it's\" C:\\dir &lt;/script&gt; done</p></body></html>");
  EXPECT_EQ(Count("\"it's\" C:\\dir </script>"), 1);
  EXPECT_EQ(Count("\\"), 1);
  for (const char* attack : {"'); document.title = 'pwned'; ('", "\"); document.title = \"pwned\"; (\"",
                             "`; document.title = 'pwned'; `", "</script><script>document.title='pwned'</script>",
                             "${document.title = 'pwned'}"}) {
    EXPECT_EQ(Count(attack), 0) << attack;
    EXPECT_EQ(Mark(attack, 1), 0) << attack;
  }
  EXPECT_EQ(Script("document.title"), "safe");
  EXPECT_EQ(Script("document.getElementsByTagName('script').length"), "0");
}

TEST_F(FindInPageTest, TheCurrentMatchIsScrolledIntoViewAtTheBottom) {
  std::string page = "<html><body style='margin:0'>";
  for (int i = 0; i < 200; ++i) page += "<p>line " + std::to_string(i) + "</p>";
  page += "<p>needle</p>";
  for (int i = 0; i < 200; ++i) page += "<p>more " + std::to_string(i) + "</p>";
  page += "<p>needle</p></body></html>";
  Load("/long.html", page);
  ASSERT_EQ(Script("window.scrollY"), "0");
  EXPECT_EQ(Mark("needle", 1), 2);
  ASSERT_TRUE(WaitUntil([&] { return Script("window.scrollY") != "0"; }));
  // The match's bottom sits at the view's bottom.
  EXPECT_EQ(Script("(() => { const r = document.querySelectorAll('font')[0].getBoundingClientRect();"
                   " return Math.abs(r.bottom - innerHeight) <= 1 && r.top >= 0; })()"),
            "true");
  EXPECT_EQ(Mark("needle", 2), 2);
  EXPECT_EQ(Script("(() => { const r = document.querySelectorAll('font')[1].getBoundingClientRect();"
                   " return r.bottom <= innerHeight + 1 && r.top >= 0; })()"),
            "true");
}

TEST_F(FindInPageTest, ABlankControlAnswersZero) {
  EXPECT_EQ(Count("ab"), 0);
  EXPECT_EQ(Mark("ab", 1), 0);
  browser->ClearFindElement();  // nothing to do, nothing raised
}
