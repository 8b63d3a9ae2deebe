// The URL history on the window thread: loading a 10,000-entry Recent.ini, recording one more
// page at 10,000 entries (goal 20 ms), and the resident size of that history; the window
// thread's time per visit with an empty and a 50,000-entry history (no write or sync of the file
// on the window thread: the two within 1.5x), and with a 100 MB Recent.ini the start-up's time to
// the window (FormCreate, the file read on a thread of its own), the loader's time until the
// history is in, the window thread's time to take it, and its time to remove one entry.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/rtl/FileStamp.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "shell/FakeSkiffLink.h"
#include "shell/uMainFrm.h"
#include "support/TestSkin.h"

namespace {

std::string PageTitle(int i) { return "测试页面 Page number " + std::to_string(i); }
std::string PageURL(int i) {
  return "http://bench" + std::to_string(i % 97) + ".test/path/" + std::to_string(i) + "?q=x";
}

std::string HistoryText(int entries) {
  std::vector<std::unique_ptr<THistoryItem>> owned;
  std::vector<const THistoryItem*> items;
  for (int i = 0; i < entries; ++i) {
    owned.push_back(MakeHistoryItem(PageTitle(i), PageURL(i)));
    items.push_back(owned.back().get());
  }
  return FormatHistoryText(items);
}

const std::string& Fixture10000() {
  static const std::string text = HistoryText(10000);
  return text;
}

struct THistoryBench {
  explicit THistoryBench(int entries) {
    rtl::ReplaceFileContents(rtl::PathJoin(folder.Path(), "Recent.ini"), HistoryText(entries));
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
    frm = std::make_unique<TMainFrm>(std::move(o));
  }
  ~THistoryBench() { frm.reset(); }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

// Heap bytes in use: freed blocks the allocator keeps do not count, as they would in VmRSS.
size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_LoadURLList10000(benchmark::State& state) {
  THistoryBench b(10000);
  for (auto _ : state) b.frm->LoadURLList();
  state.counters["entries"] = b.frm->m_URLList.Count();
}
BENCHMARK(BM_LoadURLList10000)->Unit(benchmark::kMillisecond);

void BM_SaveURLAt10000(benchmark::State& state) {
  THistoryBench b(10000);
  b.frm->LoadURLList();
  int i = 10000;
  for (auto _ : state) {
    b.frm->SaveURL(PageTitle(i), PageURL(i));
    ++i;
  }
  state.counters["entries"] = b.frm->m_URLList.Count();
}
BENCHMARK(BM_SaveURLAt10000)->Unit(benchmark::kMillisecond);

void BM_HistoryResidentSize10000(benchmark::State& state) {
  THistoryBench b(10000);
  double grown = 0;
  for (auto _ : state) {
    b.frm->ClearURL();
    b.frm->LoadURLList();  // the file as the load leaves it
    b.frm->ClearURL();
    rtl::ReplaceFileContents(b.frm->HistoryFilePath(), Fixture10000());
    const size_t before = HeapInUse();
    b.frm->LoadURLList();
    grown = double(HeapInUse() - before);
  }
  state.counters["heap_KiB"] = grown / 1024;
  state.counters["bytes_per_entry"] = grown / b.frm->m_URLList.Count();
}
BENCHMARK(BM_HistoryResidentSize10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window thread's share of a visit: the history's writer gathers the visits and writes the
// file on its own thread (its interval is the program's), so the loop holds no file write.
void BM_VisitOnWindowThread(benchmark::State& state) {
  const int entries = int(state.range(0));
  THistoryBench b(entries);
  b.frm->LoadURLList();
  int i = entries;
  for (auto _ : state) {
    b.frm->SaveURL(PageTitle(i), PageURL(i));
    ++i;
  }
  state.counters["entries"] = b.frm->m_URLList.Count();
  b.frm->FlushHistory();
  const auto stamp = rtl::FileStampOf(b.frm->HistoryFilePath());
  state.counters["file_MB"] = stamp ? double(stamp->Size) / 1e6 : 0;
}
BENCHMARK(BM_VisitOnWindowThread)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A Recent.ini of 100 MB (some 700,000 entries, years of use).
const std::string& Fixture100MB() {
  static const std::string text = [] {
    std::string t;
    for (int block = 0; t.size() < 100'000'000; block += 10000) {
      std::vector<std::unique_ptr<THistoryItem>> owned;
      std::vector<const THistoryItem*> items;
      for (int i = block; i < block + 10000; ++i) {
        owned.push_back(MakeHistoryItem(PageTitle(i), PageURL(i)));
        items.push_back(owned.back().get());
      }
      t += FormatHistoryText(items);
    }
    return t;
  }();
  return text;
}

// Start-up to the point where the window waits for its page host's login (it shows then):
// everything FormCreate does on the window thread. The history is read on its own thread
// meanwhile; the entries it brought are counted once it is in.
void BM_StartUpWith100MBHistory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<THistoryBench>(0);
    rtl::ReplaceFileContents(rtl::PathJoin(b->folder.Path(), "Recent.ini"), Fixture100MB());
    TMainFrmOptions o;
    o.ProgramFolder = b->folder.Path();
    o.SkinFolder = std::string(QELM_SOURCE_DIR_BENCH) + "/assets/Skin/Default";
    o.LinkFactory = [&b](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(b->log)); };
    o.NoFavoritesWorker = true;
    b->frm.reset();
    b->frm = std::make_unique<TMainFrm>(std::move(o));
    state.ResumeTiming();
    b->frm->FormCreate();
    state.PauseTiming();
    b->frm->FinishHistoryLoad();
    state.counters["entries"] = b->frm->m_URLList.Count();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpWith100MBHistory)->Iterations(2)->Unit(benchmark::kMillisecond);

// The loader's thread: reading, parsing and indexing the 100 MB file, until the history is in
// (the suggestions then draw on it).
void BM_LoadHistoryFile100MB(benchmark::State& state) {
  testsupport::TTempProgramFolder folder;
  const std::string path = rtl::PathJoin(folder.Path(), "Recent.ini");
  rtl::ReplaceFileContents(path, Fixture100MB());
  size_t entries = 0;
  for (auto _ : state) {
    THistoryLoad load = LoadHistoryFile(path);
    state.PauseTiming();
    entries = load.Items.size();
    load = THistoryLoad();
    state.ResumeTiming();
  }
  state.counters["entries"] = double(entries);
}
BENCHMARK(BM_LoadHistoryFile100MB)->Iterations(3)->Unit(benchmark::kMillisecond);

// The window thread when the 100 MB history comes in: its entries put in place, after a few
// pages the run recorded meanwhile.
void BM_TakeLoaded100MBHistory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<THistoryBench>(0);
    const std::string path = b->frm->HistoryFilePath();
    rtl::ReplaceFileContents(path, Fixture100MB());
    THistoryLoad load = LoadHistoryFile(path);
    for (int i = 0; i < 5; ++i) b->frm->SaveURL("新页面 " + std::to_string(i), "http://new.test/" + std::to_string(i));
    state.ResumeTiming();
    b->frm->TakeLoadedHistory(std::move(load));
    state.PauseTiming();
    state.counters["entries"] = b->frm->m_URLList.Count();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TakeLoaded100MBHistory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The window thread when a row's close button removes one entry of the 100 MB history: the
// file's whole text is formatted again for the writer.
void BM_RemoveOneOf100MBHistory(benchmark::State& state) {
  THistoryBench b(0);
  rtl::ReplaceFileContents(b.frm->HistoryFilePath(), Fixture100MB());
  b.frm->LoadURLList();
  int i = 0;
  for (auto _ : state) b.frm->DelURL(PageURL(i++));
  state.counters["entries"] = b.frm->m_URLList.Count();
}
BENCHMARK(BM_RemoveOneOf100MBHistory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace


namespace {

// One key's filtering at n entries: GetFilterURL over the history and ShowAddress of the result
// (a frame per key: goal 16 ms at 10,000). Every address holds "bench", so every key shows ten
// rows; the text alternates so each key gives other rows than the one before.
void BM_FilterAndShow(benchmark::State& state) {
  THistoryBench b(int(state.range(0)));
  b.frm->FormCreate();
  b.frm->LoadURLList();
  const std::string keys[] = {"bench1", "bench2"};
  int k = 0;
  for (auto _ : state) {
    TDoubleList list;
    b.frm->GetFilterURL(keys[k++ & 1], list);
    b.frm->ShowAddress(&list, true);
  }
  state.counters["entries"] = b.frm->m_URLList.Count();
}
BENCHMARK(BM_FilterAndShow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
