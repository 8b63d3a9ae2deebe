/*
 * Tests the uHash unit: GetClosestPrime, the key hashes, and two tables, THashLineClass with text
 * keys and TIntHashLine with integer keys, both storing a void* item per key. A table's slot count
 * comes from GetClosestPrime of the requested size, and the table grows once it would be more than
 * two-thirds full. The growth, delete-repair and random tests check that every key stays findable
 * as slots change. The later tests cover the OnTouch and OnRomve callbacks, including callbacks
 * that use the table again, and one table shared by several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/uHash.h"

namespace {

void* V(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t I(void* p) { return reinterpret_cast<intptr_t>(p); }

// Gives distinct keys "key0", "key1", and so on, for the growth, clear and thread tests.
std::string KeyText(int i) { return "key" + std::to_string(i); }

TEST(GetClosestPrimeTest, ValuesFromTableTrialDivisionAndBeyond) {
  struct Case {
    int32_t n;
    int32_t prime;
  };
  // Inputs below 2 give 2, a prime gives itself, and other small inputs give the next prime above
  // them, e.g. 4 gives 5 and 1024 gives 1031; the commented rows mark where that rule stops
  // holding.
  const Case cases[] = {
      {-7, 2},           {0, 2},           {1, 2},           {2, 2},
      {3, 3},            {4, 5},           {8, 11},          {1024, 1031},
      {1032, 1033},      {2063, 2063},     {4096, 4099},     {4099, 4099},
      {4100, 4111},      {4127, 4127},     {4484, 4493},  // 4489 = 67 * 67 is passed over
      {8255, 8263},      {16527, 16529},   {100000, 100003}, {16801800, 16801819},
      {16801801, 16801819},  // 4099 squared itself
      {16801802, 16801803},  // beyond the trial range the odd value stands
      {16801804, 16801805},  {2147483646, 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(GetClosestPrime(c.n), c.prime) << c.n;
}

TEST(HashKeyTest, PjwOverUtf16Units) {
  struct Case {
    const char* key;
    uint32_t hash;
  };
  // The expected values fit four bits of shift per unit plus the unit: "A" is 65, and "AB" is 65 *
  // 16 + 66 = 1106. The UTF-8 input is hashed as UTF-16 code units, so the non-ASCII rows count
  // units, not bytes.
  const Case cases[] = {
      {"", 0},
      {"A", 65},
      {"AB", 1106},
      {"abcdefghij", 180004458},                 // the top bits fold back in
      {"The quick brown fox jumps", 166451811},
      {"宋体", 395267},                           // two UTF-16 units, not six bytes
      {"a\xF0\x9F\x98\x80", 967376},              // a surrogate pair is two units
  };
  for (const auto& c : cases) EXPECT_EQ(HashKeyText(c.key), c.hash) << c.key;
  // The negative and minimum values get results of their own, so an integer key's sign is part of
  // its hash.
  EXPECT_EQ(HashKeyInt(1000), 213808u);
  EXPECT_EQ(HashKeyInt(-1000), 3162928u);
  EXPECT_EQ(HashKeyInt(INT32_MIN), 172702984u);
  EXPECT_EQ(HashKeyInt(0), HashKeyText("0"));
}

TEST(HashTableTest, RequestedSizesGivePrimeSlotCounts) {
  struct Case {
    int32_t requested;
    int32_t slots;
  };
  // The same request gives the same prime slot count for both key kinds, e.g. 4100 gives 4111; 2
  // is already prime and stays 2.
  for (const Case c : {Case{1024, 1031}, Case{2, 2}, Case{4100, 4111}, Case{4484, 4493}}) {
    THashLineClass text(c.requested);
    TIntHashLine ints(c.requested);
    EXPECT_EQ(text.SlotCount(), c.slots) << c.requested;
    EXPECT_EQ(ints.SlotCount(), c.slots) << c.requested;
    EXPECT_EQ(text.Count(), 0);
  }
  // A default table has 1031 slots, the same count a request of 1024 gives.
  EXPECT_EQ(THashLineClass().SlotCount(), 1031);
}

TEST(HashTableTest, GrowsPastTwoThirdsAndKeepsEveryKey) {
  THashLineClass hash(1024);
  struct Step {
    int keys;  // the insertion that grows the table
    int32_t slots;
  };
  // Each limit is the first count above two-thirds of the slots: 1031 * 2 / 3 is about 687.3, so
  // key 688 grows the table. Each new count matches GetClosestPrime(2 * old + 1), e.g. 2 * 1031 +
  // 1 = 2063, and 2 * 4127 + 1 = 8255 gives 8263.
  const Step steps[] = {{688, 2063}, {1376, 4127}, {2752, 8263}, {5509, 16529}};
  int inserted = 0;
  for (const auto& s : steps) {
    // Fill up to one key short of the limit, so the slot count is checked just before and just
    // after the growing insertion.
    while (inserted < s.keys - 1) {
      ASSERT_TRUE(hash.Insert(KeyText(inserted), V(inserted + 1)));
      ++inserted;
    }
    EXPECT_NE(hash.SlotCount(), s.slots);
    ASSERT_TRUE(hash.Insert(KeyText(inserted), V(inserted + 1)));
    ++inserted;
    EXPECT_EQ(hash.SlotCount(), s.slots) << "after " << inserted << " keys";
  }
  EXPECT_EQ(hash.Count(), inserted);
  // Every key and its item must survive all four rehashes.
  for (int i = 0; i < inserted; ++i) {
    void* item = nullptr;
    ASSERT_TRUE(hash.Find(KeyText(i), item)) << i;
    ASSERT_EQ(I(item), i + 1);
  }
}

// A second Insert of a key returns false and keeps the first item. Keys are case-sensitive, and a
// failed Find sets the item to null.
TEST(HashTableTest, DuplicateKeyKeepsTheFirstItem) {
  THashLineClass hash;
  EXPECT_TRUE(hash.Insert("home", V(1)));
  EXPECT_FALSE(hash.Insert("home", V(2)));
  EXPECT_TRUE(hash.Insert("Home", V(3)));  // case counts
  void* item;
  ASSERT_TRUE(hash.Find("home", item));
  EXPECT_EQ(I(item), 1);
  ASSERT_TRUE(hash.Find("Home", item));
  EXPECT_EQ(I(item), 3);
  EXPECT_FALSE(hash.Find("HOME", item));
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(hash.Count(), 2);
}

// Blank keys are accepted by Insert and counted, but Find always fails on them and sets the item
// to null.
TEST(HashTableTest, BlankKeysAreNeverFound) {
  THashLineClass hash;
  EXPECT_TRUE(hash.Insert("", V(1)));
  EXPECT_TRUE(hash.Insert("   ", V(2)));
  EXPECT_TRUE(hash.Insert("\t", V(3)));
  for (const char* key : {"", "   ", "\t"}) {
    void* item = V(99);
    EXPECT_FALSE(hash.Find(key, item)) << '"' << key << '"';
    EXPECT_EQ(item, nullptr);
  }
  // The search itself takes the key as given: " a" and "a" are different keys.
  EXPECT_TRUE(hash.Insert(" a", V(4)));
  void* item;
  EXPECT_FALSE(hash.Find("a", item));
  EXPECT_TRUE(hash.Find(" a", item));
  // Delete still finds the blank key, so the count goes from 4 to 3.
  EXPECT_TRUE(hash.Delete("   "));
  EXPECT_EQ(hash.Count(), 3);
}

TEST(HashTableTest, NonAsciiKeys) {
  THashLineClass hash;
  EXPECT_TRUE(hash.Insert("宋体", V(1)));
  EXPECT_TRUE(hash.Insert("微软雅黑", V(2)));
  void* item;
  ASSERT_TRUE(hash.Find("宋体", item));
  EXPECT_EQ(I(item), 1);
  ASSERT_TRUE(hash.Find("微软雅黑", item));
  EXPECT_EQ(I(item), 2);
}

// 1000 and -1000 are separate keys, a repeated key is refused, and deleting a key that is gone
// returns false.
TEST(HashTableTest, IntegerKeysKeepTheirSign) {
  TIntHashLine hash;
  EXPECT_TRUE(hash.Insert(1000, V(1)));
  EXPECT_TRUE(hash.Insert(-1000, V(2)));
  EXPECT_FALSE(hash.Insert(1000, V(3)));
  void* item;
  ASSERT_TRUE(hash.Find(1000, item));
  EXPECT_EQ(I(item), 1);
  ASSERT_TRUE(hash.Find(-1000, item));
  EXPECT_EQ(I(item), 2);
  EXPECT_TRUE(hash.Delete(1000));
  EXPECT_FALSE(hash.Find(1000, item));
  EXPECT_TRUE(hash.Find(-1000, item));
  EXPECT_FALSE(hash.Delete(1000));
}

TEST(HashTableTest, TouchVisitsEntriesInSlotOrder) {
  THashLineClass hash;
  // "A", "B", "C" hash to 65, 66, 67: their slots, whatever the order of insertion.
  hash.Insert("C", V('C'));
  hash.Insert("A", V('A'));
  hash.Insert("B", V('B'));
  std::string seen;
  // OnTouch gets each item together with the value passed to Touch.
  hash.OnTouch = [&](void* item, int32_t w) {
    EXPECT_EQ(w, 42);
    seen += static_cast<char>(I(item));
  };
  hash.Touch(42);
  EXPECT_EQ(seen, "ABC");
}

// Keys whose home slot in a table of `slots` slots is `home`.
std::vector<std::string> KeysWithHome(int32_t slots, int32_t home, size_t n) {
  std::vector<std::string> keys;
  // Tries "c0", "c1", and so on, keeping the keys whose hash modulo the slot count equals home,
  // which is the home slot the test assumes the table uses.
  for (int i = 0; keys.size() < n; ++i) {
    std::string k = "c" + std::to_string(i);
    if (static_cast<int32_t>(HashKeyText(k) % static_cast<uint32_t>(slots)) == home) keys.push_back(k);
  }
  return keys;
}

// A, B and C share a home slot, so they fill it and the slots after it. Home 1030 is the last of
// 1031 slots, so that run wraps round to slots 0 and 1. After a delete, every remaining member of
// the run must still be reachable from its home slot.
TEST(HashTableTest, DeleteRepairsTheProbeCluster) {
  struct Case {
    const char* what;
    int32_t home;
    int victim;  // which of A, B, C (same home, inserted in that order) is deleted
  };
  const Case cases[] = {
      {"first of the run", 100, 0},
      {"middle of the run", 100, 1},
      {"last of the run", 100, 2},
      {"run wrapping past the last slot", 1030, 0},
      {"run starting at the last slot, middle", 1030, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    THashLineClass hash(1024);
    ASSERT_EQ(hash.SlotCount(), 1031);
    std::vector<std::string> keys = KeysWithHome(1031, c.home, 3);
    // A key whose home is the slot after A's lands behind the run as well.
    std::vector<std::string> next = KeysWithHome(1031, (c.home + 1) % 1031, 1);
    keys.push_back(next[0]);
    // Items are i + 1, so a wrong item returned after the repair shows up.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(hash.Insert(keys[i], V(static_cast<intptr_t>(i + 1))));
    ASSERT_TRUE(hash.Delete(keys[static_cast<size_t>(c.victim)]));
    EXPECT_EQ(hash.Count(), 3);
    for (size_t i = 0; i < keys.size(); ++i) {
      void* item = nullptr;
      if (static_cast<int>(i) == c.victim) {
        EXPECT_FALSE(hash.Find(keys[i], item)) << keys[i];
      } else {
        ASSERT_TRUE(hash.Find(keys[i], item)) << keys[i];
        EXPECT_EQ(I(item), static_cast<intptr_t>(i + 1));
      }
    }
    // The repaired run holds no hole: a fresh key of the same home takes the first free slot
    // and every other key stays findable.
    ASSERT_TRUE(hash.Insert(keys[static_cast<size_t>(c.victim)], V(77)));
    EXPECT_EQ(hash.Count(), 4);
    for (const auto& k : keys) {
      void* item;
      EXPECT_TRUE(hash.Find(k, item)) << k;
    }
  }
}

TEST(HashTableTest, RandomOperationsAgreeWithAModel) {
  // A small start makes the table grow through many sizes; many deletes stress the repair.
  TIntHashLine hash(2);
  std::map<int32_t, intptr_t> model;
  std::mt19937 rng(2024);
  for (int step = 0; step < 20000; ++step) {
    // Keys lie in -1500..1499, and the op is chosen from insert, delete and find with about equal
    // odds. The fixed seed makes the run repeatable.
    const int32_t key = static_cast<int32_t>(rng() % 3000) - 1500;
    const unsigned op = rng() % 3;
    if (op == 0) {
      const bool fresh = model.count(key) == 0;
      ASSERT_EQ(hash.Insert(key, V(step + 1)), fresh);
      if (fresh) model[key] = step + 1;
    } else if (op == 1) {
      ASSERT_EQ(hash.Delete(key), model.erase(key) == 1);
    } else {
      void* item;
      const auto it = model.find(key);
      ASSERT_EQ(hash.Find(key, item), it != model.end());
      if (it != model.end()) {
        ASSERT_EQ(I(item), it->second);
      }
    }
    ASSERT_EQ(hash.Count(), static_cast<int32_t>(model.size()));
  }
  for (const auto& [key, value] : model) {
    void* item;
    ASSERT_TRUE(hash.Find(key, item)) << key;
    EXPECT_EQ(I(item), value);
  }
  // The load rule holds after all the growth and deletes: 3 * Count never exceeds 2 * SlotCount.
  EXPECT_LE(3 * hash.Count(), 2 * hash.SlotCount());
}

TEST(HashTableTest, ClearCallsOnRomveOncePerEntry) {
  std::multiset<intptr_t> removed;  // outlives the table, whose destructor calls OnRomve
  THashLineClass hash;
  for (int i = 1; i <= 50; ++i) hash.Insert(KeyText(i), V(i));
  hash.Clear();  // nothing assigned: nothing called
  EXPECT_EQ(hash.Count(), 0);
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(hash.Insert(KeyText(i), V(i)));
  hash.OnRomve = [&](void* item) { removed.insert(I(item)); };
  hash.Clear();
  EXPECT_EQ(removed.size(), 50u);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(removed.count(i), 1u) << i;
  EXPECT_EQ(hash.Count(), 0);
  void* item;
  EXPECT_FALSE(hash.Find(KeyText(3), item));
  // After Clear the same keys can all be inserted again.
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(hash.Insert(KeyText(i), V(i)));
  EXPECT_EQ(hash.Count(), 50);
}

TEST(HashTableTest, DestroyCallsOnRomveForEveryEntry) {
  int removed = 0;
  {
    TIntHashLine hash;
    hash.OnRomve = [&](void*) { ++removed; };
    // 700 keys pass the limit of 688 for 1031 slots; entries moved by growth are still each passed
    // to OnRomve exactly once.
    for (int i = 0; i < 700; ++i) hash.Insert(i, V(i));  // grows once on the way
  }
  EXPECT_EQ(removed, 700);
}

TEST(HashTableTest, CallbacksMayUseTheTableAgain) {
  TIntHashLine hash;
  for (int i = 0; i < 600; ++i) hash.Insert(i, V(i));
  // Deleting and inserting (with growth) from inside Touch neither deadlocks nor crashes.
  int touched = 0;
  hash.OnTouch = [&](void* item, int32_t) {
    ++touched;
    const int32_t k = static_cast<int32_t>(I(item));
    if (k % 2 == 0) hash.Delete(k);
    if (k < 100000) hash.Insert(k + 100000, V(k + 100000));
  };
  hash.Touch(0);
  EXPECT_GT(touched, 0);
  void* item;
  EXPECT_FALSE(hash.Find(0, item));
  EXPECT_TRUE(hash.Find(1, item));
  EXPECT_TRUE(hash.Find(100001, item));

  hash.OnTouch = nullptr;
  int reinserted = 0;
  hash.OnRomve = [&](void* p) {
    // Only key 1 carries item 1, so exactly one reinsertion happens. The entry added under -1
    // during Clear outlives the Clear, which leaves Count at 1.
    if (I(p) == 1) reinserted += hash.Insert(-1, p) ? 1 : 0;
  };
  hash.Clear();
  EXPECT_EQ(reinserted, 1);
  EXPECT_EQ(hash.Count(), 1);
  hash.OnRomve = nullptr;
}

TEST(HashTableTest, ThreadsShareOneTable) {
  THashLineClass hash;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const int id = t * kPerThread + i;
        if (!hash.Insert(KeyText(id), V(id + 1))) ++misses;
        void* item;
        if (!hash.Find(KeyText(id), item) || I(item) != id + 1) ++misses;
        // Each thread deletes the ids with i % 3 == 0, which is 1000 of its 3000, so 2000 stay per
        // thread and 8000 in all.
        if (i % 3 == 0 && !hash.Delete(KeyText(id))) ++misses;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(hash.Count(), kThreads * (kPerThread - kPerThread / 3));
  for (int id = 0; id < kThreads * kPerThread; ++id) {
    void* item;
    // Thread t owns ids t * 3000 up to t * 3000 + 2999, so id % 3000 recovers i, and the entries
    // deleted were those with i % 3 == 0.
    ASSERT_EQ(hash.Find(KeyText(id), item), (id % kPerThread) % 3 != 0) << id;
  }
}

}  // namespace
