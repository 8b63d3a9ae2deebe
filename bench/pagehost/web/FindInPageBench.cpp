// The find bar's search on a generated 1 MB page in a shown tab sheet, on the real web engine
// (under xvfb-run): from the edit's change to the counter (one count), one 下一个 (a count, then
// the next match made current), and a new text highlighted from scratch. Arg: matches on the
// page (5,000; 50,000 as the ceiling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"
#include "platform/web/PagePlug.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

namespace {

// About 1 MB of paragraphs with `matches` occurrences of "needle" spread evenly.
std::string MakePage(int matches) {
  const size_t target = 1 << 20;
  const int paragraphs = 2000;
  const int perParagraph = std::max(1, (matches + paragraphs - 1) / paragraphs);
  const size_t filler = target / paragraphs;
  std::string page = "<html><body>";
  int left = matches;
  for (int p = 0; p < paragraphs; ++p) {
    std::string para = "<p>";
    for (int k = 0; k < perParagraph && left > 0; ++k, --left) para += "the Needle of line " + std::to_string(p) + " ";
    while (para.size() < filler) para += "lorem ipsum dolor sit amet ";
    page += para + "</p>";
  }
  return page + "</body></html>";
}

bool Pump(vcl::TApplication& app, const std::function<bool()>& done, double seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app.ProcessMessages();
  }
  return true;
}

struct TPage {
  explicit TPage(int matches) {
    // The page in a shown tab sheet of 1000 x 700, as the programs show it.
    window.SetBounds(0, 0, 1000, 700);
    vcl::TEmbedSocket& sheet = window.Make<vcl::TEmbedSocket>();
    sheet.SetBounds(0, 0, 1000, 700);
    window.Show();
    plug = web::TPagePlug::Create(sheet.BrHandle());
    if (plug) {
      plug->Add(browser);
      plug->SetVisible(browser.Widget(), true);
    }
    Pump(app, [] { return false; }, 0.5);
    bool loaded = false;
    browser.OnLoadFinished = [&](const std::string&) { loaded = true; };
    browser.LoadHtml(MakePage(matches), "http://127.0.0.1/");
    Pump(app, [&] { return loaded; });
    browser.OnLoadFinished = {};
  }
  int Count(const std::string& text) {
    int total = -1;
    browser.FindCount(text, [&](int t) { total = t; });
    Pump(app, [&] { return total >= 0; });
    return total;
  }
  int Mark(const std::string& text, int n) {
    int total = -1;
    browser.FindToTxt(text, n, [&](int t) { total = t; });
    Pump(app, [&] { return total >= 0; });
    return total;
  }
  vcl::TApplication app{vcl::TBackendKind::Gtk};
  vcl::TForm window;
  web::TWebBrowser browser;
  std::unique_ptr<web::TPagePlug> plug;
};

void BM_EditChangeToCounter(benchmark::State& state) {
  TPage page(int(state.range(0)));
  int total = 0;
  for (auto _ : state) total = page.Count("needle");
  state.counters["matches"] = total;
}

void BM_NextMatch(benchmark::State& state) {
  TPage page(int(state.range(0)));
  int n = 1, total = page.Count("needle");
  page.Mark("needle", n);  // the text as typed: every match already wrapped
  for (auto _ : state) {
    total = page.Count("needle");
    n = n % std::max(1, total) + 1;
    page.Mark("needle", n);
  }
  state.counters["matches"] = total;
}

// Typing a new text: the count, the counter, then every match wrapped (the old ones cleared).
void BM_NewTextHighlighted(benchmark::State& state) {
  TPage page(int(state.range(0)));
  int total = 0;
  bool other = false;
  for (auto _ : state) {
    const std::string text = (other = !other) ? "needle" : "needle of";
    total = page.Count(text);
    page.Mark(text, 1);
  }
  state.counters["matches"] = total;
}

}  // namespace

BENCHMARK(BM_EditChangeToCounter)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NextMatch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewTextHighlighted)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
