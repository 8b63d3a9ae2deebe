// The pooled list against std::list in a steady add/remove queue, and the text hash table
// against std::unordered_map for 100 000 keys.
#include <benchmark/benchmark.h>

#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/uHash.h"
#include "core/uList.h"

namespace {

constexpr int kQueueLength = 1000;
constexpr int kKeyCount = 100000;

// Adds 1 so that no item is a null pointer; for example, Item(0) is address 1.
void* Item(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)); }

// One append at the end and one removal from the front per step: after the warm-up the pool
// serves every node from its free chain.
void BM_DoubleListSteadyAddRemove(benchmark::State& state) {
  TDoubleList list;
  // Fills the list to kQueueLength first, so every timed step works on 1000 items and the length
  // never changes.
  for (int i = 0; i < kQueueLength; ++i) list.Add(Item(i));
  int i = 0;
  for (auto _ : state) {
    list.Add(Item(i++));
    list.Delete(0);
  }
  benchmark::DoNotOptimize(list.Count());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoubleListSteadyAddRemove);

void BM_StdListSteadyAddRemove(benchmark::State& state) {
  std::list<void*> list;
  for (int i = 0; i < kQueueLength; ++i) list.push_back(Item(i));
  int i = 0;
  for (auto _ : state) {
    list.push_back(Item(i++));
    list.pop_front();
  }
  benchmark::DoNotOptimize(list.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdListSteadyAddRemove);

// Removal in the middle through the cursor, the way owners drop a found record.
void BM_DoubleListAddRemoveAtCursor(benchmark::State& state) {
  TDoubleList list;
  for (int i = 0; i < kQueueLength; ++i) list.Add(Item(i));
  int i = 0;
  for (auto _ : state) {
    // Seeking index 500 every round is part of the timed work, whereas the std::list version keeps
    // one iterator to the middle.
    list.Items(kQueueLength / 2);
    list.InsertAtCursor(Item(i++));
    list.DeleteAtCursor();
  }
  benchmark::DoNotOptimize(list.Count());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoubleListAddRemoveAtCursor);

void BM_StdListAddRemoveInMiddle(benchmark::State& state) {
  std::list<void*> list;
  for (int i = 0; i < kQueueLength; ++i) list.push_back(Item(i));
  // middle stays valid because each inserted node is erased before the next insert, and inserting
  // before middle never moves it.
  auto middle = std::next(list.begin(), kQueueLength / 2);
  int i = 0;
  for (auto _ : state) {
    auto it = list.insert(middle, Item(i++));
    list.erase(it);
  }
  benchmark::DoNotOptimize(list.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdListAddRemoveInMiddle);

// Two shapes of key: addresses that differ only in a trailing number (the hash's weak case:
// their hashes crowd together and linear probing builds long runs) and random text.
const std::vector<std::string>& Keys(int64_t shape) {
  // Both key sets are built once per process on first use and shared by every benchmark and
  // argument.
  static const std::vector<std::string> numbered = [] {
    std::vector<std::string> k;
    k.reserve(kKeyCount);
    for (int i = 0; i < kKeyCount; ++i) k.push_back("http://www.example.com/page" + std::to_string(i));
    return k;
  }();
  static const std::vector<std::string> random = [] {
    std::mt19937 rng(42);
    std::vector<std::string> k;
    k.reserve(kKeyCount);
    for (int i = 0; i < kKeyCount; ++i) {
      std::string key = "http://";
      for (int j = 0; j < 16; ++j) key += static_cast<char>('a' + rng() % 26);
      k.push_back(key + ".com/");
    }
    return k;
  }();
  // Argument 0 selects the numbered keys; any other value selects the random ones.
  return shape == 0 ? numbered : random;
}

void KeyLabel(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "numbered" : "random"); }

void BM_HashLineInsert(benchmark::State& state) {
  const auto& keys = Keys(state.range(0));
  KeyLabel(state);
  for (auto _ : state) {
    // The table is built inside the loop, so construction, all 100 000 inserts and destruction are
    // timed together. Both containers start from the same argument of 1024.
    THashLineClass hash(1024);
    for (int i = 0; i < kKeyCount; ++i) hash.Insert(keys[static_cast<size_t>(i)], Item(i));
    benchmark::DoNotOptimize(hash.Count());
  }
  state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_HashLineInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsert(benchmark::State& state) {
  const auto& keys = Keys(state.range(0));
  KeyLabel(state);
  for (auto _ : state) {
    std::unordered_map<std::string, void*> map(1024);
    for (int i = 0; i < kKeyCount; ++i) map.emplace(keys[static_cast<size_t>(i)], Item(i));
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_UnorderedMapInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HashLineFind(benchmark::State& state) {
  const auto& keys = Keys(state.range(0));
  KeyLabel(state);
  THashLineClass hash(1024);
  for (int i = 0; i < kKeyCount; ++i) hash.Insert(keys[static_cast<size_t>(i)], Item(i));
  for (auto _ : state) {
    void* item = nullptr;
    int found = 0;
    // Every key was inserted beforehand, so each round is 100 000 lookups that all hit. Summing
    // into found keeps the lookups from being optimised away.
    for (const auto& k : keys) found += hash.Find(k, item) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_HashLineFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapFind(benchmark::State& state) {
  const auto& keys = Keys(state.range(0));
  KeyLabel(state);
  std::unordered_map<std::string, void*> map(1024);
  for (int i = 0; i < kKeyCount; ++i) map.emplace(keys[static_cast<size_t>(i)], Item(i));
  for (auto _ : state) {
    int found = 0;
    for (const auto& k : keys) found += map.find(k) != map.end() ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_UnorderedMapFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
