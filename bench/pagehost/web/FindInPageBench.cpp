// The find bar's search on a generated page (1 MB, more for more matches) in a shown tab sheet,
// on the real web engine (under xvfb-run): from the edit's change to the counter (one count), one
// 下一个 (a count, then the next match made current), a new text highlighted from scratch, and a
// text typed on a page of 5,000 to 500,000 matches: the time to the counter, the time to the
// first highlight painted, the engine processes' peak memory and the page's own longest stall.
// Arg: matches on the page.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"
#include "platform/web/PagePlug.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebBrowser.h"

namespace {

// About 1 MB of paragraphs (more when the matches need it) with `matches` occurrences of
// "needle" spread evenly, and a timer of the page's own noting its longest gap.
std::string MakePage(int matches) {
  const size_t target = std::max<size_t>(1 << 20, size_t(matches) * 24);
  const int paragraphs = std::max(2000, matches / 50);
  const int perParagraph = std::max(1, (matches + paragraphs - 1) / paragraphs);
  const size_t filler = target / paragraphs;
  std::string page =
      "<html><head><script>let last = performance.now(); window.worstGap = 0;"
      "setInterval(() => { const t = performance.now(); worstGap = Math.max(worstGap, t - last); last = t; }, 20);"
      "</script></head><body>";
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
  // Runs a script in the page and waits for its value (a promise is waited for).
  std::string Script(const std::string& script) {
    std::string value;
    bool done = false;
    browser.RunScript(script, [&](bool, const std::string& v) {
      value = v;
      done = true;
    });
    Pump(app, [&] { return done; });
    return value;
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

// Processes started below this one (the engine's web and network processes), found once.
std::vector<int> Descendants() {
  std::vector<std::pair<int, int>> table;  // pid, parent
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      int parent = 0;
      char state = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) table.emplace_back(pid, parent);
    }
    closedir(d);
  }
  std::set<int> mine{int(getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, parent] : table)
      if (mine.count(parent) && mine.insert(pid).second) grew = true;
  }
  mine.erase(int(getpid()));
  return {mine.begin(), mine.end()};
}

// VmRSS of the processes summed, in MiB.
double RssMiB(const std::vector<int>& pids) {
  long kib = 0;
  for (int pid : pids) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) kib += std::atol(line.c_str() + 6);
  }
  return kib / 1024.0;
}

// The find bar's first step on a text just typed: the count (the counter), then the first match
// highlighted and the page painted again. Time: typing to the highlight painted; counters: the
// count's time, the engine processes' peak growth over their memory before (up to 3 s after the
// highlight) and the page timer's longest stall beyond its 20 ms period.
void BM_TypedTextOnABigPage(benchmark::State& state) {
  TPage page(int(state.range(0)));
  const std::vector<int> engine = Descendants();
  Pump(page.app, [] { return false; }, 1.0);
  const double before = RssMiB(engine);
  double peak = before, countMs = 0, stall = 0;
  int total = 0;
  using Clock = std::chrono::steady_clock;
  auto sample = [&] { peak = std::max(peak, RssMiB(engine)); };
  for (auto _ : state) {
    page.Script("worstGap = 0");
    const auto typed = Clock::now();
    int counted = -1, marked = -1;
    page.browser.FindCount("needle", [&](int t) { counted = t; });
    page.browser.FindToTxt("needle", 1, [&](int t) { marked = t; });
    auto last = Clock::now();
    auto watch = [&] {
      if (Clock::now() - last > std::chrono::milliseconds(20)) {
        sample();
        last = Clock::now();
      }
    };
    Pump(page.app, [&] { watch(); return counted >= 0; }, 600);
    countMs += std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
    Pump(page.app, [&] { watch(); return marked >= 0; }, 600);
    // Two frames later the highlight has been painted.
    page.Script("window.painted = false; requestAnimationFrame(() => requestAnimationFrame(() => painted = true)); 1");
    Pump(page.app, [&] { watch(); return page.Script("painted") == "true"; }, 600);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - typed).count());
    Pump(page.app, [&] { watch(); return false; }, 3.0);
    stall = std::max(stall, std::atof(page.Script("worstGap").c_str()) - 20);
    total = counted;
    page.browser.ClearFindElement();
    page.Count("");  // after the clear
    Pump(page.app, [&] { watch(); return false; }, 0.5);
  }
  state.counters["matches"] = total;
  state.counters["count_ms"] = countMs / double(state.iterations());
  state.counters["engine_peak_growth_MiB"] = peak - before;
  state.counters["page_stall_ms"] = std::max(0.0, stall);
}

}  // namespace

BENCHMARK(BM_TypedTextOnABigPage)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_EditChangeToCounter)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NextMatch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewTextHighlighted)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
