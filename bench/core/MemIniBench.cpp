// Parsing one typical page-host link payload (a title event, about 150 bytes) and reading
// its keys, as the shell's message pump does for every event.
#include <benchmark/benchmark.h>

#include <string>

#include "core/uMemIni.h"
#include "platform/rtl/Strings.h"

namespace {

std::string TitlePayload(bool chinese) {
  std::string title = chinese ? "新闻中心 - 今日要闻与国内国际新闻报道" : "News centre - today's headlines at home and abroad";
  std::string text = "[Title]\r\nTabID=12\r\nTitleTxt=" + title +
                     "\r\nURL=http://news.example.com/world/2026/12/16/index.html?from=home&id=4711\r\n";
  return rtl::Utf8ToGbk(text);
}

void Parse(benchmark::State& state, const std::string& payload) {
  TMemStreamIniFile ini;
  for (auto _ : state) {
    ini.Clear();
    ini.LoadFromBuffer(payload.data(), static_cast<int32_t>(payload.size()));
    int32_t tab = ini.MemIniReadInteger("Title", "TabID", 0);
    std::string title = ini.MemIniReadString("Title", "TitleTxt", "");
    std::string url = ini.MemIniReadString("Title", "URL", "");
    benchmark::DoNotOptimize(tab);
    benchmark::DoNotOptimize(title);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
  state.SetLabel(std::to_string(payload.size()) + "-byte payload");
}

void BM_MemIniParseGbkTitle(benchmark::State& state) { Parse(state, TitlePayload(true)); }
void BM_MemIniParseAsciiTitle(benchmark::State& state) { Parse(state, TitlePayload(false)); }

BENCHMARK(BM_MemIniParseGbkTitle);
BENCHMARK(BM_MemIniParseAsciiTitle);

}  // namespace
