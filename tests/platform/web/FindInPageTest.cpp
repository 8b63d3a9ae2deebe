// The find bar's search in a real page: our own script in its own world counts and highlights
// matches, unwraps them again, and neither a hostile page nor a CSP stops it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

// Big fixture pages load and are searched slowly on a loaded machine: waits are generous.
constexpr double kPageWait = 60;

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
    ASSERT_TRUE(WaitUntil([&] { return finished > before && !browser->IsBusy(); }, kPageWait)) << path;
    ASSERT_TRUE(WaitUntil([&] { return Script("document.readyState") == "complete"; }, kPageWait));
  }
  std::string Script(const std::string& script) { return RunScriptAndWait(*browser, script); }
  // -1 is a failed call's answer; kNoAnswer none yet.
  static constexpr int kNoAnswer = -2;
  int Count(const std::string& text) {
    int total = kNoAnswer;
    browser->FindCount(text, [&](int t) { total = t; });
    EXPECT_TRUE(WaitUntil([&] { return total != kNoAnswer; }, kPageWait)) << text;
    return total;
  }
  int Mark(const std::string& text, int n) {
    int total = kNoAnswer;
    browser->FindToTxt(text, n, [&](int t) { total = t; });
    EXPECT_TRUE(WaitUntil([&] { return total != kNoAnswer; }, kPageWait)) << text;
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

namespace {

// 6,000 paragraphs (or as many as given), two matches of "ab" in each: paragraph p<i> holds
// matches 2i+1 and 2i+2; script, when given, is the page's own.
std::string BigPage(int paragraphs = 6000, const std::string& script = {}) {
  std::string page = "<html><body style='margin:0'>";
  for (int i = 0; i < paragraphs; ++i) page += "<p id=p" + std::to_string(i) + ">ab " + std::to_string(i) + " xy AB</p>";
  if (!script.empty()) page += "<script>" + script + "</script>";
  return page + "</body></html>";
}

// A hostile page's common trick: it clears every timer and animation frame id there is, at
// every turn it gets (at most once a millisecond), until stopClearing() is called.
const char kClearsTimers[] =
    "let stopped = false, last = 0;"
    "window.stopClearing = () => { stopped = true; };"
    "const ch = new MessageChannel();"
    "ch.port1.onmessage = () => {"
    "  if (stopped) return;"
    "  if (performance.now() - last >= 1) {"
    "    last = performance.now();"
    "    const top = setTimeout(() => {}, 0);"
    "    for (let i = 0; i <= top + 200; ++i) { clearTimeout(i); cancelAnimationFrame(i); }"
    "  }"
    "  ch.port2.postMessage(0);"
    "};"
    "ch.port2.postMessage(0);";

// The current match: the paragraph of the one blue wrapper, its text, and whether it is in view.
const char kCurrentProbe[] =
    "(() => { const blue = Array.from(document.querySelectorAll('font > b'))"
    ".filter(b => getComputedStyle(b).backgroundColor === 'rgb(0, 0, 255)');"
    " if (blue.length !== 1) return 'blue: ' + blue.length;"
    " const r = blue[0].getBoundingClientRect(), red = getComputedStyle(blue[0]).color;"
    " return blue[0].closest('p').id + ' ' + blue[0].textContent + ' ' + red + ' '"
    " + (r.top >= 0 && r.bottom <= innerHeight + 1 ? 'shown' : 'hidden'); })()";

// The wrapped matches in the view against the matches there (two in each paragraph shown).
const char kInViewProbe[] =
    "(() => { const inView = (e) => { const r = e.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; };"
    " const shown = Array.from(document.querySelectorAll('font')).filter(inView).length;"
    " const paragraphs = Array.from(document.querySelectorAll('p')).filter(inView).length;"
    " return shown + ' of ' + 2 * paragraphs; })()";

// Every match in the view is wrapped, and there are some.
bool AllInViewWrapped(const std::string& probe) {
  const size_t of = probe.find(" of ");
  return of != std::string::npos && std::atoi(probe.c_str()) > 0 && probe.substr(0, of) == probe.substr(of + 4);
}

int Number(const std::string& s) { return std::atoi(s.c_str()); }

}  // namespace

// On a big page every match is counted, while the wrappers stay few: those near the view.
TEST_F(FindInPageTest, ABigPageCountsEveryMatchButWrapsOnlyThoseNearTheView) {
  Load("/big.html", BigPage());
  const std::string text = Script("document.body.textContent");
  EXPECT_EQ(Count("ab"), 12000);
  EXPECT_EQ(Mark("ab", 1), 12000);
  const int wrappers = Number(Script("document.querySelectorAll('font').length"));
  EXPECT_GT(wrappers, 10);
  EXPECT_LE(wrappers, 4500);
  EXPECT_EQ(Script(kCurrentProbe), "p0 ab rgb(255, 0, 0) shown");
  EXPECT_TRUE(AllInViewWrapped(Script(kInViewProbe))) << Script(kInViewProbe);
  EXPECT_EQ(Script("document.body.textContent") == text, true);
}

// 下一个 and 上一个 reach matches far beyond the wrapped ones: each is found, scrolled into view
// and shown on blue, and the next step moves the blue mark on.
TEST_F(FindInPageTest, StepsReachMatchesFarBeyondTheWrappedOnes) {
  Load("/far.html", BigPage());
  struct {
    int n;
    const char* current;
  } steps[] = {{1, "p0 ab"},         {10000, "p4999 AB"}, {10001, "p5000 ab"},
               {12000, "p5999 AB"}, {3, "p1 ab"},         {7777, "p3888 ab"}};
  for (const auto& s : steps) {
    EXPECT_EQ(Mark("ab", s.n), 12000) << s.n;
    EXPECT_EQ(Script(kCurrentProbe), std::string(s.current) + " rgb(255, 0, 0) shown") << s.n;
    EXPECT_LE(Number(Script("document.querySelectorAll('font').length")), 4500) << s.n;
  }
}

// Scrolled by the user (or the page), the wrappers follow: the matches now in view get theirs.
TEST_F(FindInPageTest, TheWrappersFollowTheScroll) {
  Load("/scroll.html", BigPage());
  EXPECT_EQ(Mark("ab", 1), 12000);
  Script("window.scrollTo(0, document.body.scrollHeight / 2); 1");
  ASSERT_TRUE(WaitUntil([&] { return AllInViewWrapped(Script(kInViewProbe)); }, kPageWait)) << Script(kInViewProbe);
  EXPECT_LE(Number(Script("document.querySelectorAll('font').length")), 4500);
  // The matches in view are those of paragraphs far down the page, on yellow.
  EXPECT_EQ(Script("(() => { const f = Array.from(document.querySelectorAll('font > b')).find(b => "
                   "b.getBoundingClientRect().top >= 0); return (Number(f.closest('p').id.slice(1)) > 1000) + ' ' + "
                   "getComputedStyle(f).backgroundColor; })()"),
            "true rgb(255, 255, 0)");
}

// After steps far apart and scrolling, clearing leaves the page's markup as it was.
TEST_F(FindInPageTest, ClearingABigPageAfterStepsAndScrollingLeavesTheMarkupAsItWas) {
  Load("/bigclear.html", BigPage());
  const std::string before = Script("document.body.innerHTML");
  const std::string nodes = Script("document.body.querySelectorAll('*').length + ':' + "
                                   "Array.from(document.querySelectorAll('p')).filter(p => p.childNodes.length !== 1).length");
  EXPECT_EQ(Mark("ab", 1), 12000);
  EXPECT_EQ(Mark("ab", 10000), 12000);
  Script("window.scrollTo(0, 1000); 1");
  ASSERT_TRUE(WaitUntil([&] { return AllInViewWrapped(Script(kInViewProbe)); }, kPageWait)) << Script(kInViewProbe);
  EXPECT_EQ(Mark("xy", 5), 6000);
  Clear();
  EXPECT_EQ(Script("document.body.innerHTML") == before, true);
  EXPECT_EQ(Script("document.body.querySelectorAll('*').length + ':' + "
                   "Array.from(document.querySelectorAll('p')).filter(p => p.childNodes.length !== 1).length"),
            nodes);
}

// The page rewrites a paragraph whose matches are wrapped, and adds one far away: the next step
// counts the page as it is now and still shows its match.
TEST_F(FindInPageTest, APageChangingUnderTheHighlightsIsSearchedAsItIsNow) {
  Load("/changing.html", BigPage());
  EXPECT_EQ(Mark("ab", 1), 12000);
  Script("document.getElementById('p0').textContent = 'ab ab ab';"
         " const p = document.createElement('p'); p.id = 'last'; p.textContent = 'xab';"
         " document.body.appendChild(p); 1");
  EXPECT_EQ(Count("ab"), 12002);
  EXPECT_EQ(Mark("ab", 3), 12002);
  EXPECT_EQ(Script(kCurrentProbe), "p0 ab rgb(255, 0, 0) shown");
  EXPECT_EQ(Script("document.getElementById('p0').textContent"), "ab ab ab");
  EXPECT_EQ(Mark("ab", 12002), 12002);
  EXPECT_EQ(Script(kCurrentProbe), "last ab rgb(255, 0, 0) shown");
}

// A page of 60,000 paragraphs that keeps clearing every timer id: the count is whole, the steps
// reach and show their match, the wrappers follow the scroll, clearing leaves the markup as it
// was; and all of it again once the page has stopped clearing.
TEST_F(FindInPageTest, APageClearingEveryTimerCannotStopTheSearch) {
  Load("/clears.html", BigPage(60000, kClearsTimers));
  const std::string nodes = "document.body.querySelectorAll('*').length + ':' + "
                            "Array.from(document.querySelectorAll('p')).filter(p => p.childNodes.length !== 1).length";
  const std::string before = Script(nodes);
  for (bool clearing : {true, false}) {
    SCOPED_TRACE(clearing ? "while the page clears timers" : "after the page stopped");
    if (!clearing) EXPECT_EQ(Script("stopClearing(); 1"), "1");
    EXPECT_EQ(Count("ab"), 120000);
    EXPECT_EQ(Mark("ab", 1), 120000);
    EXPECT_EQ(Script(kCurrentProbe), "p0 ab rgb(255, 0, 0) shown");
    EXPECT_EQ(Mark("ab", 100000), 120000);
    EXPECT_EQ(Script(kCurrentProbe), "p49999 AB rgb(255, 0, 0) shown");
    Script("window.scrollTo(0, 2000); 1");
    EXPECT_TRUE(WaitUntil([&] { return AllInViewWrapped(Script(kInViewProbe)); }, kPageWait)) << Script(kInViewProbe);
    Clear();
    EXPECT_EQ(Script(nodes), before);
    EXPECT_EQ(Script("document.querySelectorAll('font').length"), "0");
  }
}

// A page whose script never gives the engine back its turn: the call is answered as a failure
// (-1) in its time, never as 0 matches.
TEST_F(FindInPageTest, ACallThePageNeverLetsRunIsAFailureNotACount) {
  Load("/spins.html", std::string("<html><body><p>ab ab</p></body></html>"));
  EXPECT_EQ(Count("ab"), 2);
  EXPECT_EQ(Script("setTimeout(() => { for (;;) {} }, 50); 1"), "1");
  Pump(0.3);
  EXPECT_EQ(Count("ab"), -1);
}

// A match never overlaps the one before it: the next search starts where a match ends, as the
// find bar counts, so "aa" is twice in "aaaa", not three times.
TEST_F(FindInPageTest, OverlappingOccurrencesCountOnceEach) {
  Load("/overlap.html", "<html><body><p id=p>aaaa</p><p>ababa</p><p>aaaaaaa</p></body></html>");
  struct {
    const char* text;
    int total;
  } cases[] = {{"aa", 2 + 3}, {"aaa", 1 + 2}, {"aba", 1}, {"a", 4 + 3 + 7}};
  for (const auto& c : cases) EXPECT_EQ(Count(c.text), c.total) << c.text;
  // The second match of the first paragraph is its last two letters.
  EXPECT_EQ(Mark("aa", 2), 5);
  EXPECT_EQ(Script("Array.from(document.querySelectorAll('#p font')).map(f => f.textContent).join('|')"), "aa|aa");
  EXPECT_EQ(Script("getComputedStyle(document.querySelectorAll('#p font > b')[1]).backgroundColor"),
            "rgb(0, 0, 255)");
}
