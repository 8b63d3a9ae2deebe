/*
 * Tests a list that keeps fixed-size records by value in slots. It covers slot size and growth,
 * copying on Add and Insert, index and argument errors with their messages, the IsSorted flag, and
 * sorted insertion, search and removal. Records are TRec values compared by key through
 * CompareRec, and each test builds its own list. Helpers read the keys back in order or catch the
 * thrown EListError so that its kind, operation, index and message can be checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "core/uRecordList.h"

namespace {

// A 12-byte record: the slot is larger, only these bytes are copied in.
struct TRec {
  int32_t key;
  int32_t a;
  int32_t b;
};

// Orders by key alone: the result is negative when the stored key is smaller and zero on equal
// keys, so records that differ only in a and b still match.
int32_t CompareRec(void* stored, void* item) {
  return static_cast<TRec*>(stored)->key - static_cast<TRec*>(item)->key;
}

std::vector<int32_t> Keys(TRecordList& list) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(static_cast<TRec*>(list.Items(i))->key);
  return out;
}

// Each record's a and b are 10 and 100 times its key, so later checks can tell that a whole
// record, not only its key, moved with it.
void AddKeys(TRecordList& list, std::initializer_list<int32_t> keys) {
  for (int32_t k : keys) {
    TRec r{k, k * 10, k * 100};
    list.Add(&r);
  }
}

// Returns the EListError that f throws. When f returns normally, the test is marked failed and an
// error with index -99, which no case expects, comes back.
EListError Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const EListError& e) {
    return e;
  }
  ADD_FAILURE() << "no EListError raised";
  return EListError(TListErrorKind::IndexOutOfRange, "", "", "", "", -99);
}

TEST(RecordListTest, SlotSizeAndMaxCount) {
  constexpr int32_t w = sizeof(void*);
  struct Case {
    int32_t element;
    int32_t slot;
  };
  // A slot is the element size rounded up to a multiple of the pointer size: with 8-byte pointers,
  // 12 becomes 16, 100 becomes 104 and 24 stays 24. MaxCount is INT32_MAX divided by the slot
  // size.
  for (const Case c : {Case{1, w}, Case{w, w}, Case{12, 2 * w}, Case{24, 24}, Case{100, 104}}) {
    TRecordList list(c.element);
    EXPECT_EQ(list.ElementSize(), c.element);
    EXPECT_EQ(list.SlotSize(), c.slot);
    EXPECT_EQ(list.MaxCount(), INT32_MAX / c.slot);
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
  }
}

TEST(RecordListTest, GrowsByFourThenSixteenThenAQuarter) {
  TRecordList list(sizeof(TRec));
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 100; ++i) {
    TRec r{i, 0, 0};
    list.Add(&r);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  // Capacity goes from 0 to 4, then grows by 16 each time up to 68, and from there by a quarter:
  // 68 + 17 = 85, then 85 + 21 = 106.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 20, 36, 52, 68, 85, 106}));
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(static_cast<TRec*>(list.Items(i))->key, i);

}

TEST(RecordListTest, SettingCountZeroFillsAndBoundsTheIndexes) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {7});
  list.SetCount(0);
  list.SetCount(5);  // the slot that held 7 must come back zeroed
  // Raising the count through SetCount clears IsSorted, even though every new slot holds the same
  // zero bytes.
  EXPECT_FALSE(list.IsSorted());
  for (int32_t i = 0; i < 5; ++i) {
    const auto* bytes = static_cast<unsigned char*>(list.Items(i));
    for (int32_t k = 0; k < list.SlotSize(); ++k) ASSERT_EQ(bytes[k], 0) << i << ":" << k;
  }
  // Index 5 equals Count, so it is out of range for reading. Exchange reports whichever argument
  // is out of range, 5 or -1.
  EListError e = Raised([&] { list.Items(5); });
  EXPECT_EQ(e.Kind(), TListErrorKind::IndexOutOfRange);
  EXPECT_EQ(e.Operation(), "GetItem");
  EXPECT_EQ(e.Index(), 5);
  e = Raised([&] { list.Exchange(0, 5); });
  EXPECT_EQ(e.Operation(), "Exchange");
  EXPECT_EQ(e.Index(), 5);
  e = Raised([&] { list.Exchange(-1, 0); });
  EXPECT_EQ(e.Index(), -1);
  // Shrinking only lowers the count.
  list.SetCount(2);
  EXPECT_EQ(list.Count(), 2);
  // Capacity 5 shows that SetCount raised the capacity to exactly the new count, and shrinking the
  // count left it there.
  EXPECT_EQ(list.Capacity(), 5);
}

TEST(RecordListTest, ErrorsCarryLabelIndexAndMessage) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {1, 2});
  TRec r{3, 0, 0};
  struct Case {
    TListErrorKind kind;
    const char* op;
    int32_t index;
    const char* message;
    std::function<void()> f;
  };
  // Insert accepts indexes 0 to Count, so 3 fails on two records. Index 1 passes the range check
  // and fails only on the null item. InsertSorted fails because Add into a non-empty list has
  // already cleared IsSorted.
  const Case cases[] = {
      {TListErrorKind::IndexOutOfRange, "Delete", 2,
       "uRecordList.TRecordList.Delete: list \"-unnamed-\": index 2 out of range",
       [&] { list.Delete(2); }},
      {TListErrorKind::IndexOutOfRange, "Insert", 3,
       "uRecordList.TRecordList.Insert: list \"-unnamed-\": index 3 out of range",
       [&] { list.Insert(3, &r); }},
      {TListErrorKind::IndexOutOfRange, "Insert", -1,
       "uRecordList.TRecordList.Insert: list \"-unnamed-\": index -1 out of range",
       [&] { list.Insert(-1, &r); }},
      {TListErrorKind::NullItem, "Insert", 1,
       "uRecordList.TRecordList.Insert: list \"-unnamed-\": cannot insert a null item at index 1",
       [&] { list.Insert(1, nullptr); }},
      {TListErrorKind::IndexOutOfRange, "Move", 9,
       "uRecordList.TRecordList.Move: list \"-unnamed-\": index 9 out of range",
       [&] { list.Move(0, 9); }},
      {TListErrorKind::IndexOutOfRange, "GetItem", -1,
       "uRecordList.TRecordList.GetItem: list \"-unnamed-\": index -1 out of range",
       [&] { list.Items(-1); }},
      {TListErrorKind::CapacityTooLarge, "SetCapacity", 0,
       "uRecordList.TRecordList.SetCapacity: list \"-unnamed-\": capacity out of range",
       [&] { list.SetCapacity(list.MaxCount() + 1); }},
      {TListErrorKind::SortedInsertUnsorted, "InsertSorted", 0,
       "uRecordList.TRecordList.InsertSorted: list \"-unnamed-\": sorted insert into a list that is not sorted",
       [&] { list.InsertSorted(&r, CompareRec); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EListError e = Raised(c.f);
    EXPECT_EQ(e.Kind(), c.kind);
    EXPECT_EQ(e.Operation(), c.op);
    EXPECT_EQ(e.Index(), c.index);
    EXPECT_EQ(std::string(e.what()), c.message);
    // Every failing call must leave the records as they were.
    EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 2}));
  }
  EXPECT_EQ(list.Name(), "-unnamed-");
  list.SetName("slots");
  EXPECT_EQ(std::string(Raised([&] { list.Delete(5); }).what()),
            "uRecordList.TRecordList.Delete: list \"slots\": index 5 out of range");
}

TEST(RecordListTest, InsertCopiesTheElementAndTracksIsSorted) {
  TRecordList list(sizeof(TRec));
  TRec r{5, 50, 500};
  EXPECT_TRUE(list.Insert(0, &r));
  EXPECT_TRUE(list.IsSorted());
  r.key = 99;  // a copy was taken
  EXPECT_EQ(static_cast<TRec*>(list.Items(0))->key, 5);
  EXPECT_EQ(static_cast<TRec*>(list.Items(0))->b, 500);
  TRec s{6, 0, 0};
  EXPECT_TRUE(list.Insert(1, &s));
  // An insert into an empty list keeps IsSorted, but an insert into a non-empty list clears it,
  // here even though 6 follows 5.
  EXPECT_FALSE(list.IsSorted());
  TRec t{4, 0, 0};
  list.Insert(0, &t);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(list.Add(&t), 3);
  EXPECT_EQ(static_cast<TRec*>(list.Last())->key, 4);
  EXPECT_EQ(static_cast<TRec*>(list.First())->key, 4);
}

TEST(RecordListTest, AddOfARecordInsideTheListSurvivesGrowth) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {1, 2, 3, 4});
  ASSERT_EQ(list.Count(), list.Capacity());
  list.Add(list.Items(1));  // the array is reallocated while the source lies inside it
  // Items(4) is the copy just added. Inserting at 0 shifts the records while the source points
  // among them, and the front must still receive key 2.
  list.Insert(0, list.Items(4));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{2, 1, 2, 3, 4, 2}));
  EXPECT_EQ(static_cast<TRec*>(list.Items(5))->b, 200);
}

TEST(RecordListTest, DeleteExchangeAndMove) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {0, 1, 2, 3, 4});
  EXPECT_TRUE(list.Delete(1));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_TRUE(list.Exchange(0, 3));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{4, 2, 3, 0}));
  EXPECT_EQ(static_cast<TRec*>(list.Items(0))->a, 40);
  // Move takes the record out of index 0 and puts it at 3, so {4,2,3,0} becomes {2,3,0,4}. Move(3,
  // 0) then undoes it.
  EXPECT_TRUE(list.Move(0, 3));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{2, 3, 0, 4}));
  EXPECT_TRUE(list.Move(3, 0));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{4, 2, 3, 0}));
  EXPECT_EQ(static_cast<TRec*>(list.Items(0))->b, 400);
  EXPECT_FALSE(list.IsSorted());
  list.Delete(0);
  list.Delete(0);
  EXPECT_FALSE(list.IsSorted());
  list.Delete(0);
  // With a single record left the list counts as sorted again, while with two it stayed unsorted.
  EXPECT_TRUE(list.IsSorted());
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);

  // From a sorted list: exchanging or moving records gives up the order, also a move that
  // leaves the record where it is.
  for (int op = 0; op < 2; ++op) {
    TRecordList sorted(sizeof(TRec));
    for (int32_t k : {1, 2, 3}) {
      TRec r{k, 0, 0};
      sorted.InsertSorted(&r, CompareRec);
    }
    ASSERT_TRUE(sorted.IsSorted());
    if (op == 0) sorted.Exchange(0, 2);
    else sorted.Move(1, 1);
    EXPECT_FALSE(sorted.IsSorted()) << (op == 0 ? "Exchange" : "Move");
  }
}

TEST(RecordListTest, CapacityBelowCountDropsTheCount) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {1, 2, 3, 4, 5});
  // A capacity below the count drops the records beyond it: five records with capacity 3 leave
  // keys 1 to 3.
  list.SetCapacity(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 2, 3}));
  list.SetCapacity(0);
  EXPECT_EQ(list.Count(), 0);
  AddKeys(list, {9});
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{9}));
}

TEST(RecordListTest, SortedInsertIndexOfAndRemove) {
  TRecordList list(sizeof(TRec));
  std::mt19937 rng(5);
  std::set<int32_t> model;
  for (int i = 0; i < 400; ++i) {
    // Keys fall in 0..299, so 400 draws repeat many keys. The std::set keeps the distinct keys in
    // order for comparison.
    TRec r{static_cast<int32_t>(rng() % 300), i, 0};
    // InsertSorted returns the index where the key now sits, whether the record was inserted or
    // was already there.
    const int32_t ix = list.InsertSorted(&r, CompareRec);
    model.insert(r.key);
    ASSERT_EQ(static_cast<TRec*>(list.Items(ix))->key, r.key);
  }
  EXPECT_TRUE(list.IsSorted());
  EXPECT_EQ(Keys(list), std::vector<int32_t>(model.begin(), model.end()));
  // An existing key is not inserted again and keeps its first record.
  const int32_t first = *model.begin();
  TRec again{first, -1, 0};
  const int32_t ix = list.InsertSorted(&again, CompareRec);
  EXPECT_EQ(ix, 0);
  // The a field holds the draw number and is never -1, so this shows the stored record was not
  // overwritten.
  EXPECT_NE(static_cast<TRec*>(list.Items(0))->a, -1);
  EXPECT_EQ(list.Count(), static_cast<int32_t>(model.size()));

  // The probes run one past each end of the drawn range, so absent keys below, between and above
  // the stored ones must all give -1.
  for (int32_t k = -1; k <= 301; ++k) {
    TRec probe{k, 0, 0};
    const int32_t found = list.IndexOf(&probe, CompareRec);
    if (model.count(k) != 0) {
      ASSERT_EQ(static_cast<TRec*>(list.Items(found))->key, k);
    } else {
      ASSERT_EQ(found, -1) << k;
    }
  }
  TRec gone{*model.rbegin(), 0, 0};
  // Removing the largest key returns its index, the last one. A second Remove finds nothing and
  // returns -1.
  EXPECT_EQ(list.Remove(&gone, CompareRec), static_cast<int32_t>(model.size()) - 1);
  EXPECT_EQ(list.Remove(&gone, CompareRec), -1);
}

TEST(RecordListTest, UnsortedIndexOfFindsTheFirstMatchWithStoredRecordFirst) {
  TRecordList list(sizeof(TRec));
  AddKeys(list, {3, 1, 3});
  // The lambda captures nothing, so the list and the flag it reads are static.
  static TRecordList* s_list;
  static bool s_storedFirst;
  s_list = &list;
  s_storedFirst = true;
  auto cmp = [](void* stored, void* item) -> int32_t {
    const auto* begin = static_cast<unsigned char*>(s_list->First());
    const auto* p = static_cast<unsigned char*>(stored);
    // The first argument must point inside the list's storage, between its first and last slots.
    // Otherwise the flag records that the arguments came in the other order.
    if (p < begin || p > static_cast<unsigned char*>(s_list->Last())) s_storedFirst = false;
    return CompareRec(stored, item);
  };
  TRec probe{3, 0, 0};
  // With keys {3, 1, 3}, the search returns the earlier of the two matches.
  EXPECT_EQ(list.IndexOf(&probe, cmp), 0);
  TRec absent{2, 0, 0};
  EXPECT_EQ(list.IndexOf(&absent, cmp), -1);
  EXPECT_TRUE(s_storedFirst);
}

}  // namespace
