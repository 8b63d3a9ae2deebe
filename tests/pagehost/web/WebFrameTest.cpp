// The URL page frame on the web engine: a page of a local server loads inside a plug embedded
// in a socket of a shell-like window, and its title, address and completion reach the link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "pagehost/PageHostDoubles.h"
#include "pagehost/uMainFrm.h"
#include "pagehost/uURLFrm.h"
#include "pagehost/uWebFrames.h"
#include "platform/vcl/EmbedSocket.h"
#include "pagehost/web/WebTestSupport.h"
#include "platform/vcl/Forms.h"

using namespace pagehost;

using webtest::Has;
using webtest::TLocalServer;
using webtest::WaitFor;

TEST(WebFrameTest, ALocalPageLoadsInThePlugAndItsEventsReachTheLink) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TLocalServer server;
  server.Add("/page.html", "<html><head><title>Hello 页面</title></head><body><p>one page</p></body></html>");
  server.Add("/second.html", "<html><head><title>Second</title></head><body>two</body></html>");

  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  vcl::TEmbedSocket& sheet = shell.Sheet;
  uint32_t brHandle = sheet.BrHandle();
  ASSERT_NE(brHandle, 0u);

  webtest::TInProcessHost host(app, "pagehost-web-test");
  ASSERT_TRUE(host.Created);
  TMainFrm& form = *host.Form;
  TRecordingLink*& link = host.Link;
  auto open = [&](int32_t tab, const std::string& url, uint32_t br) { host.Open(tab, url, br); };
  open(1, server.URL("/page.html"), brHandle);

  // The plug went into the sheet, the page loaded, and the shell heard of it.
  EXPECT_TRUE(WaitFor(app, [&] { return sheet.HasPlug(); })) << "no plug in the tab sheet";
  std::string title = "Title 1 Hello 页面 " + server.URL("/page.html");
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, title) && Has(link->events, "DownloadComplete 1"); }))
      << ::testing::PrintToString(link->events);
  EXPECT_TRUE(Has(link->events, "StartURL 1"));
  EXPECT_TRUE(Has(link->events, "Address 1 " + server.URL("/page.html")));
  ASSERT_NE(form.FindBr(1), nullptr);
  EXPECT_TRUE(form.FindBr(1)->URLFrm->m_Complete);

  // The same tab on another address: a second navigation in the same page, back now possible.
  link->events.clear();
  open(1, server.URL("/second.html"), 0);
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 Second " + server.URL("/second.html")); }))
      << ::testing::PrintToString(link->events);
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "Back 1 1"); })) << ::testing::PrintToString(link->events);
  EXPECT_TRUE(form.FindBr(1)->bBack);

  // Closing the tab takes the plug out of the sheet; the sheet stays.
  form.PostMessage(WM_BR_CLOSEBR, 1, 0);
  EXPECT_TRUE(WaitFor(app, [&] { return !sheet.HasPlug(); })) << "the plug stayed in the sheet";
  EXPECT_EQ(form.FindBr(1), nullptr);
}

// The find bar on a page of 40,000 matches: typing counts them all, 上一个 reaches the last one
// and 下一个 comes round to the first, each step's counter exact; clearing the edit empties it.
TEST(WebFrameTest, TheFindBarStepsThroughABigPage) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TLocalServer server;
  std::string page = "<html><head><title>Big</title></head><body>";
  for (int i = 0; i < 20000; ++i) page += "<p>ab " + std::to_string(i) + " AB</p>";
  server.Add("/big.html", page + "</body></html>");

  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-web-find-test");
  ASSERT_TRUE(host.Created);
  host.Open(1, server.URL("/big.html"), shell.Sheet.BrHandle());
  ASSERT_TRUE(WaitFor(app, [&] { return Has(host.Link->events, "DownloadComplete 1"); }, 60));
  TURLFrm& frame = *host.Form->FindBr(1)->URLFrm;

  frame.ShowFindPanel();
  frame.FindEdt.SetText("ab");
  auto counter = [&](const std::string& text) {
    return WaitFor(app, [&] { return frame.FindCountLabel.Caption() == text; }, 60);
  };
  EXPECT_TRUE(counter("第1个/共40000个")) << frame.FindCountLabel.Caption();
  frame.FirstButClick();
  EXPECT_TRUE(counter("第40000个/共40000个")) << frame.FindCountLabel.Caption();
  frame.FindButClick();
  EXPECT_TRUE(counter("第1个/共40000个")) << frame.FindCountLabel.Caption();
  frame.FindButClick();
  EXPECT_TRUE(counter("第2个/共40000个")) << frame.FindCountLabel.Caption();
  frame.FindEdt.SetText(" ");
  EXPECT_TRUE(counter("")) << frame.FindCountLabel.Caption();

  // The tab closes before the sheet goes.
  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  EXPECT_TRUE(WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }));
}
