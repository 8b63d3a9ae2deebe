// A page that takes memory without end has its web process ended at the bound: the page is told
// it was for its memory, Refresh loads it again, and another page goes on untouched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WebTestSupport.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;
using web::TWebBrowser;

namespace {

constexpr uint32_t kBoundMB = 300;

// 10 MiB every 20 ms, each byte written so it is really taken; it gives up at 1200 MiB (far past
// the bound) so that a page never ended does not take the test machine. Loaded again in the same
// tab (its session storage outlives the process) it stays calm.
const char kGrowingPage[] =
    "<html><head><title>growing</title></head><body><script>"
    "if (sessionStorage.getItem('grown')) { document.title = 'calm'; } else {"
    "sessionStorage.setItem('grown', '1');"
    "const keep = []; let mb = 0;"
    "const t = setInterval(() => {"
    "  for (let i = 0; i < 10; ++i) { const a = new Uint8Array(1 << 20); a.fill(1); keep.push(a); }"
    "  mb += 10; document.title = 'grown ' + mb;"
    "  if (mb >= 1200) { clearInterval(t); document.title = 'survived'; }"
    "}, 20); }"
    "</script></body></html>";

}  // namespace

TEST(MemoryLimitTest, APageTakingMemoryWithoutEndIsEndedAndTheOtherPageLivesOn) {
  if (!web::SetWebProcessMemoryLimitMB(kBoundMB)) GTEST_SKIP() << "the web context was made earlier in this process";
  EXPECT_EQ(web::WebProcessMemoryLimitMB(), kBoundMB);
  TFixtureServer server;
  server.Add("/grow.html", kGrowingPage);
  server.Add("/other.html", "<html><head><title>other</title></head><body>other</body></html>");

  auto other = std::make_unique<TWebBrowser>();
  gtk_widget_show(GTK_WIDGET(other->Widget()));
  TTestWindow otherWindow(GTK_WIDGET(other->Widget()));
  other->Navigate(server.URL("/other.html"));
  ASSERT_TRUE(WaitUntil([&] { return other->Title() == "other"; }));

  auto page = std::make_unique<TWebBrowser>();
  bool ended = false;
  web::TTermination reason = web::TTermination::Crashed;
  page->OnWebProcessTerminated = [&](web::TTermination r) {
    ended = true;
    reason = r;
  };
  gtk_widget_show(GTK_WIDGET(page->Widget()));
  TTestWindow pageWindow(GTK_WIDGET(page->Widget()));
  page->Navigate(server.URL("/grow.html"));
  ASSERT_TRUE(WaitUntil([&] { return ended || page->Title() == "survived"; }, 120.0)) << page->Title();
  ASSERT_TRUE(ended) << "the page took 1200 MiB and was not ended: " << page->Title();
  EXPECT_EQ(reason, web::TTermination::ExceededMemory);

  // The other page's process was not the one ended.
  EXPECT_FALSE(other->IsTerminated());
  EXPECT_EQ(RunScriptAndWait(*other, "document.title"), "other");

  // As the page host does: the notice stands in for the page until Refresh loads it again.
  page->ShowNotice("<html><body>ended</body></html>");
  ASSERT_TRUE(WaitUntil([&] { return RunScriptAndWait(*page, "document.body ? document.body.innerText : ''") == "ended"; }));
  page->Refresh();
  ASSERT_TRUE(WaitUntil([&] { return page->Title() == "calm" && !page->IsBusy(); })) << page->Title();
  EXPECT_FALSE(page->IsTerminated());
}
