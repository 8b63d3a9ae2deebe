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

// A hostile 36 KB payload: one section of many keys, then its name again and again, and one
// of thousands of distinct names of the same length. Goal: well under 1 ms each.
std::string RepeatedSections() {
  std::string text = "[Login]\r\n";
  while (text.size() < 12000) text += "k=v\r\n";
  while (text.size() < 36000) text += "[Login]\r\n";
  return text;
}
std::string SameLengthSections() {
  std::string text;
  for (int i = 0; text.size() < 36000; ++i) text += "[S" + std::to_string(100000 + i) + "]\r\n";
  return text;
}

void BM_MemIniParseRepeatedSections(benchmark::State& state) { Parse(state, RepeatedSections()); }
void BM_MemIniParseSameLengthSections(benchmark::State& state) { Parse(state, SameLengthSections()); }

BENCHMARK(BM_MemIniParseGbkTitle);
BENCHMARK(BM_MemIniParseAsciiTitle);
BENCHMARK(BM_MemIniParseRepeatedSections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemIniParseSameLengthSections)->Unit(benchmark::kMicrosecond);

}  // namespace
