/*
 * Tests the uList unit's two lists, TDoubleList and TSingleList, through one typed suite plus a
 * few tests for each class and for the node pool. Each list holds void* items and a cursor that is
 * before the first item (index -1), on an item, or after the last (index Count). Add, Insert,
 * Delete, Locate and Sort each leave the cursor in a set place. The suite checks those places, the
 * sorted flag, the raised EListError and its message, the dispose callback given to the
 * constructor, and the reuse of pooled nodes. TNodeManager is tested alone for its node and page
 * sizes and its order of handing out nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/uList.h"

namespace {

void* V(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t I(void* p) { return reinterpret_cast<intptr_t>(p); }

// Counts every CompareInts call so the bisect test can bound them; SetUp resets it.
int g_Comparisons = 0;
// Orders items by their integer value, returning -1, 0 or 1.
int32_t CompareInts(void* a, void* b) {
  ++g_Comparisons;
  return I(a) < I(b) ? -1 : (I(a) > I(b) ? 1 : 0);
}

// Collects items in the order the dispose callback receives them; cleared in SetUp and by tests
// that build several lists.
std::vector<intptr_t> g_Disposed;
void RecordDispose(void* item) { g_Disposed.push_back(I(item)); }

// A record with a sort key and its order of arrival, to see what a sort does with equal keys.
struct TKeyed {
  int key;
  int seq;
};
// Compares by key alone, so records with equal keys compare equal; the keys used are small, so the
// difference stays small.
int32_t CompareKeyed(void* a, void* b) {
  return static_cast<TKeyed*>(a)->key - static_cast<TKeyed*>(b)->key;
}

// Gives each list class the name it reports in errors, and the name of the operation that a failed
// index positioning reports.
template <typename List>
struct ListTraits;
template <>
struct ListTraits<TDoubleList> {
  static constexpr const char* kClass = "TDoubleList";
  static constexpr const char* kPosition = "dllPositionAtNth";
};
template <>
struct ListTraits<TSingleList> {
  static constexpr const char* kClass = "TSingleList";
  static constexpr const char* kPosition = "sllPositionAtNth";
};

template <typename List>
void Fill(List& list, const std::vector<intptr_t>& values) {
  for (intptr_t v : values) list.Add(V(v));
}

// Reads every item by index (which moves the cursor).
template <typename List>
std::vector<intptr_t> Contents(List& list) {
  std::vector<intptr_t> out;
  // Reads by index rather than by walking, so the index positioning is exercised on every check.
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(I(list.Items(i)));
  return out;
}

// Before-first, then `steps` single steps forward; Count + 1 steps end after the last item.
template <typename List>
void Walk(List& list, int steps) {
  list.MoveBeforeFirst();
  for (int i = 0; i < steps; ++i) list.MoveNext();
}

// Runs f and returns the list error it raised; fails the test when it raised none.
template <typename F>
EListError Raised(F f) {
  try {
    f();
  } catch (const EListError& e) {
    return e;
  }
  ADD_FAILURE() << "no EListError raised";
  return EListError(TListErrorKind::IndexOutOfRange, "", "", "", "");
}

template <typename List>
class ListTest : public ::testing::Test {
 protected:
  // The globals are shared by every test, so each test starts from zero.
  void SetUp() override {
    g_Disposed.clear();
    g_Comparisons = 0;
  }
};

using ListTypes = ::testing::Types<TDoubleList, TSingleList>;
// Each TYPED_TEST runs once for TDoubleList and once for TSingleList.
TYPED_TEST_SUITE(ListTest, ListTypes);

TYPED_TEST(ListTest, NewListIsEmptySortedAndBeforeFirst) {
  TypeParam list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.IsSorted());
  EXPECT_TRUE(list.IsBeforeFirst());
  EXPECT_FALSE(list.IsAfterLast());
  // An empty list counts as sorted, and its cursor starts before the first item at index -1.
  EXPECT_EQ(list.CursorIndex(), -1);
}

TYPED_TEST(ListTest, AddAppendsAndPutsTheCursorOnTheNewItem) {
  TypeParam list;
  // Add returns the new item's index and clears the sorted flag, even on a list that had no items.
  EXPECT_EQ(list.Add(V(10)), 0);
  EXPECT_FALSE(list.IsSorted());
  EXPECT_EQ(I(list.Examine()), 10);
  EXPECT_EQ(list.Add(V(20)), 1);
  // Add appends even when the cursor is elsewhere.
  list.MoveBeforeFirst();
  EXPECT_EQ(list.Add(V(30)), 2);
  EXPECT_EQ(list.CursorIndex(), 2);
  EXPECT_EQ(I(list.Examine()), 30);
  list.Items(0);
  EXPECT_EQ(list.Add(V(40)), 3);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{10, 20, 30, 40}));
}

// The item after the deleted one takes its index and the cursor. When the last item is deleted,
// the cursor goes after the last, at index Count, e.g. 2 after Delete(2) on {1, 2, 3}.
struct DeleteCase {
  int index;
  std::vector<intptr_t> left;
  int cursorIx;
  intptr_t atCursor;  // 0: the cursor is after the last item
};

TYPED_TEST(ListTest, DeleteMovesTheCursorToTheFollowingNode) {
  const DeleteCase cases[] = {
      {0, {2, 3}, 0, 2},
      {1, {1, 3}, 1, 3},
      {2, {1, 2}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    g_Disposed.clear();
    TypeParam list(RecordDispose);
    Fill(list, {1, 2, 3});
    list.Delete(c.index);
    // The deleted item is passed to the dispose callback; items are 1, 2, 3, so index i disposes i
    // + 1.
    EXPECT_EQ(g_Disposed, (std::vector<intptr_t>{c.index + 1}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CursorIndex(), c.cursorIx);
    if (c.atCursor == 0) {
      EXPECT_TRUE(list.IsAfterLast());
    } else {
      EXPECT_EQ(I(list.Examine()), c.atCursor);
    }
    EXPECT_EQ(Contents(list), c.left);
  }
}

TYPED_TEST(ListTest, DeleteAtCursorKeepsTheIndexOfTheNextItem) {
  TypeParam list;
  Fill(list, {1, 2, 3, 4});
  Walk(list, 2);  // on 2
  list.DeleteAtCursor();
  EXPECT_EQ(list.CursorIndex(), 1);
  EXPECT_EQ(I(list.Examine()), 3);
  list.DeleteAtCursor();
  EXPECT_EQ(I(list.Examine()), 4);
  list.DeleteAtCursor();
  EXPECT_TRUE(list.IsAfterLast());
  // With no following item, the cursor ends after the last item, at index 1, the new Count.
  EXPECT_EQ(list.CursorIndex(), 1);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1}));
}

// The flag comes back only when one or no item is left, as a single item is always in order; Clear
// also sets it.
TYPED_TEST(ListTest, IsSortedAfterDeleteOnlyWhenOneOrNoItemIsLeft) {
  TypeParam list;
  Fill(list, {3, 1, 2});
  list.Delete(0);
  EXPECT_FALSE(list.IsSorted());
  list.Delete(0);
  EXPECT_TRUE(list.IsSorted());
  list.Add(V(7));
  list.Clear();
  EXPECT_TRUE(list.IsSorted());
}

struct InsertAtCursorCase {
  // Step 0 is before the first item, steps 1 and 2 are on 1 and 2, and step 3 is after the last.
  int steps;  // MoveNext steps from before-first over the items {1, 2}
  std::vector<intptr_t> after;
  int newIx;
};

TYPED_TEST(ListTest, InsertAtCursorInsertsBeforeTheCursorAndTakesItsIndex) {
  const InsertAtCursorCase cases[] = {
      {0, {9, 1, 2}, 0},  // before first
      {1, {9, 1, 2}, 0},  // on the first item
      {2, {1, 9, 2}, 1},
      {3, {1, 2, 9}, 2},  // after last: appends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    TypeParam list;
    Fill(list, {1, 2});
    Walk(list, c.steps);
    list.InsertAtCursor(V(9));
    EXPECT_EQ(list.CursorIndex(), c.newIx);
    EXPECT_EQ(I(list.Examine()), 9);
    EXPECT_EQ(list.Count(), 3);
    // The cursor really is at its index: stepping on reaches what follows.
    list.MoveNext();
    if (c.newIx == 2) {
      EXPECT_TRUE(list.IsAfterLast());
    } else {
      EXPECT_EQ(I(list.Examine()), c.after[c.newIx + 1]);
    }
    EXPECT_EQ(Contents(list), c.after);
  }
}

TYPED_TEST(ListTest, InsertAtCursorOnAnEmptyListAndIsSortedUnchanged) {
  TypeParam list;
  // InsertAtCursor never changes the sorted flag: it stays true on the empty list here and stays
  // false after the Add below.
  list.InsertAtCursor(V(5));
  EXPECT_TRUE(list.IsSorted());
  EXPECT_EQ(list.CursorIndex(), 0);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{5}));
  list.Add(V(6));
  list.InsertAtCursor(V(4));
  EXPECT_FALSE(list.IsSorted());
}

TYPED_TEST(ListTest, InsertPutsTheItemBeforeTheIndexedOne) {
  TypeParam list;
  Fill(list, {1, 2, 3});
  // Insert(i, x) puts x before item i and puts the cursor on x. Insert(3) on {7, 1, 2, 3} puts 8
  // before 3.
  list.Insert(0, V(7));
  EXPECT_EQ(list.CursorIndex(), 0);
  EXPECT_EQ(I(list.Examine()), 7);
  list.Insert(3, V(8));
  EXPECT_EQ(list.CursorIndex(), 3);
  EXPECT_EQ(I(list.Examine()), 8);
  list.MoveNext();
  EXPECT_EQ(I(list.Examine()), 3);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{7, 1, 2, 8, 3}));
}

TYPED_TEST(ListTest, PositioningOutsideTheItemsRaisesAndChangesNothing) {
  using Op = void (*)(TypeParam&);
  struct Case {
    const char* what;
    int count;
    Op op;
  };
  // Unlike InsertAtCursor after the last item, Insert at index Count, or on an empty list, is out
  // of range. Every failed positioning reports the class's positioning operation name.
  const Case cases[] = {
      {"Items(-1)", 3, [](TypeParam& l) { l.Items(-1); }},
      {"Items(Count)", 3, [](TypeParam& l) { l.Items(3); }},
      {"First on empty", 0, [](TypeParam& l) { l.First(); }},
      {"Last on empty", 0, [](TypeParam& l) { l.Last(); }},
      {"Delete(Count)", 3, [](TypeParam& l) { l.Delete(3); }},
      {"Insert(Count)", 3, [](TypeParam& l) { l.Insert(3, V(1)); }},
      {"Insert on empty", 0, [](TypeParam& l) { l.Insert(0, V(1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TypeParam list;
    for (int i = 0; i < c.count; ++i) list.Add(V(i + 1));
    // The cursor is set to index 1 first, so an unchanged index shows the failed call did not move
    // it.
    if (c.count > 0) list.Items(1);
    const int32_t ix = list.CursorIndex();
    EListError e = Raised([&] { c.op(list); });
    EXPECT_EQ(e.Kind(), TListErrorKind::IndexOutOfRange);
    EXPECT_EQ(e.Operation(), ListTraits<TypeParam>::kPosition);
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.CursorIndex(), ix);
  }
}

TYPED_TEST(ListTest, ExamineAndDeleteAtNoItemRaise) {
  TypeParam list;
  // Both cursor positions that hold no item, before the first and after the last, raise; Examine
  // and DeleteAtCursor name their own error kinds and operations.
  EXPECT_EQ(Raised([&] { list.Examine(); }).Kind(), TListErrorKind::ExamineAtNoItem);
  EXPECT_EQ(Raised([&] { list.DeleteAtCursor(); }).Kind(), TListErrorKind::DeleteAtNoItem);
  list.Add(V(1));
  list.Delete(0);  // the cursor is now after the last item
  EXPECT_TRUE(list.IsAfterLast());
  EXPECT_EQ(Raised([&] { list.Examine(); }).Operation(), "Examine");
  EXPECT_EQ(Raised([&] { list.DeleteAtCursor(); }).Operation(), "Delete");
}

TYPED_TEST(ListTest, ErrorMessagesNameUnitClassOperationAndList) {
  const std::string cls = ListTraits<TypeParam>::kClass;
  TypeParam list;
  list.Add(V(1));
  struct Case {
    std::string expected;
    std::function<void()> op;
  };
  // Messages read "uList.<class>.<operation>: list \"<name>\": <text>". In the InsertSorted case,
  // Add(V(0)) clears the sorted flag so that InsertSorted refuses.
  const Case cases[] = {
      {"uList." + cls + ".Examine: list \"-unnamed-\": cannot examine, the cursor is on no item",
       [&] { list.MoveBeforeFirst(); list.Examine(); }},
      {"uList." + cls + ".Delete: list \"-unnamed-\": cannot delete, the cursor is on no item",
       [&] { list.MoveBeforeFirst(); list.DeleteAtCursor(); }},
      {"uList." + cls + "." + ListTraits<TypeParam>::kPosition +
           ": list \"-unnamed-\": index out of range",
       [&] { list.Items(5); }},
      {"uList." + cls + ".InsertSorted: list \"-unnamed-\": sorted insert into a list that is not sorted",
       [&] { list.Add(V(0)); list.InsertSorted(V(2), CompareInts); }},
  };
  for (const auto& c : cases) {
    EListError e = Raised(c.op);
    EXPECT_EQ(std::string(e.what()), c.expected);
    EXPECT_EQ(e.UnitName(), "uList");
    EXPECT_EQ(e.ClassName(), cls);
    EXPECT_EQ(e.ListName(), "-unnamed-");
  }
  // The unnamed list is given the placeholder name by its first error.
  EXPECT_EQ(list.Name(), "-unnamed-");

  TypeParam tabs;
  tabs.SetName("m_TabList");
  EListError e = Raised([&] { tabs.First(); });
  EXPECT_EQ(std::string(e.what()), "uList." + cls + "." + ListTraits<TypeParam>::kPosition +
                                       ": list \"m_TabList\": index out of range");
}

// A longer name is cut to its first 31 bytes.
TYPED_TEST(ListTest, NameIsCutToThirtyOneBytes) {
  TypeParam list;
  list.SetName(std::string(40, 'n'));
  EXPECT_EQ(list.Name(), std::string(31, 'n'));
}

TYPED_TEST(ListTest, RemoveDisposesOnlyAPresentItem) {
  TypeParam list(RecordDispose);
  Fill(list, {1, 2, 3});
  // Remove of an item the list does not hold leaves the list alone and disposes nothing.
  list.Remove(V(4));
  EXPECT_TRUE(g_Disposed.empty());
  EXPECT_EQ(list.Count(), 3);
  list.Remove(V(2));
  EXPECT_EQ(g_Disposed, (std::vector<intptr_t>{2}));
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 3}));
}

TYPED_TEST(ListTest, ClearAndDestroyDisposeEveryItemInOrder) {
  {
    TypeParam list(RecordDispose);
    Fill(list, {1, 2, 3});
    // Clear disposes in list order and puts the cursor before the first item; the destructor
    // disposes what is left.
    list.Clear();
    EXPECT_EQ(g_Disposed, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_TRUE(list.IsBeforeFirst());
    EXPECT_EQ(list.Count(), 0);
    Fill(list, {4, 5});
  }
  EXPECT_EQ(g_Disposed, (std::vector<intptr_t>{1, 2, 3, 4, 5}));
  {
    // A list built without a callback disposes nothing when it is destroyed.
    TypeParam notOwning;
    Fill(notOwning, {6});
  }
  EXPECT_EQ(g_Disposed.size(), 5u);
}

TYPED_TEST(ListTest, IndexOfMovesTheCursorOnlyOnAMatch) {
  TypeParam list;
  Fill(list, {5, 6, 7});
  // On a match IndexOf moves the cursor there; on a miss it returns -1 and leaves the cursor as it
  // was.
  EXPECT_EQ(list.IndexOf(V(6)), 1);
  EXPECT_EQ(I(list.Examine()), 6);
  EXPECT_EQ(list.IndexOf(V(8)), -1);
  EXPECT_EQ(I(list.Examine()), 6);
  EXPECT_EQ(list.CursorIndex(), 1);
}

TYPED_TEST(ListTest, LocateOnAnUnsortedListFindsTheFirstEqualItem) {
  TypeParam list;
  Fill(list, {5, 3, 9, 3});
  EXPECT_FALSE(list.IsSorted());
  // On an unsorted list Locate scans from the front and stops at the first equal item, here index
  // 1 of the two 3s.
  EXPECT_EQ(list.Locate(V(3), CompareInts), 1);
  EXPECT_EQ(list.CursorIndex(), 1);
  list.Items(3);
  EXPECT_EQ(list.Locate(V(4), CompareInts), -1);
  EXPECT_EQ(list.CursorIndex(), 3);
}

// On the sorted list {1, 3, 5}, a miss returns -1 but leaves the cursor where the item would go: 4
// leaves it on 5 at index 2, and 6 leaves it after the last item at index 3.
struct LocateCase {
  intptr_t item;
  int32_t result;
  int32_t cursorIx;
  intptr_t atCursor;  // 0: after the last item
};

TYPED_TEST(ListTest, LocateOnASortedListLeavesTheCursorAtTheInsertionPoint) {
  const LocateCase cases[] = {
      {1, 0, 0, 1},   {3, 1, 1, 3},   {5, 2, 2, 5},  {0, -1, 0, 1},
      {2, -1, 1, 3},  {4, -1, 2, 5},  {6, -1, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    TypeParam list;
    Fill(list, {5, 1, 3});
    list.Sort(CompareInts);
    EXPECT_EQ(list.Locate(V(c.item), CompareInts), c.result);
    EXPECT_EQ(list.CursorIndex(), c.cursorIx);
    if (c.atCursor == 0) {
      EXPECT_TRUE(list.IsAfterLast());
    } else {
      EXPECT_EQ(I(list.Examine()), c.atCursor);
    }
  }
}

TYPED_TEST(ListTest, LocateOnASortedListBisects) {
  TypeParam list;
  // The items are 2, 4, up to 2048, and a bisect over 1024 items needs at most 11 comparisons.
  for (int v = 0; v < 1024; ++v) list.Add(V(2 * v + 2));
  list.Sort(CompareInts);
  for (intptr_t probe = 0; probe <= 2050; ++probe) {
    g_Comparisons = 0;
    const int32_t r = list.Locate(V(probe), CompareInts);
    ASSERT_LE(g_Comparisons, 11) << probe;
    // lower is how many items are below the probe: 7 has 2, 4 and 6 below it, (7 - 1) / 2 = 3. The
    // min caps it at after-last, e.g. probe 2050 gives 1024.
    const int32_t lower = probe <= 2 ? 0 : static_cast<int32_t>((probe - 1) / 2);
    if (probe % 2 == 0 && probe >= 2 && probe <= 2048) {
      // An even probe from 2 to 2048 is held at index probe / 2 - 1, e.g. 2 at index 0.
      ASSERT_EQ(r, probe / 2 - 1) << probe;
    } else {
      ASSERT_EQ(r, -1) << probe;
      ASSERT_EQ(list.CursorIndex(), std::min(lower, 1024)) << probe;
    }
  }
}

TYPED_TEST(ListTest, TheCursorLocateLeavesWorksForDeleteAndInsert) {
  // Deleting or inserting at the cursor right after Locate must use the node Locate found
  // (and, in the singly linked list, its predecessor).
  for (intptr_t target = 1; target <= 9; ++target) {
    SCOPED_TRACE(target);
    TypeParam list;
    Fill(list, {9, 1, 7, 3, 5});
    list.Sort(CompareInts);
    const bool present = target % 2 == 1;
    const int32_t r = list.Locate(V(target), CompareInts);
    std::vector<intptr_t> expected = {1, 3, 5, 7, 9};
    if (present) {
      ASSERT_EQ(r, (target - 1) / 2);
      list.DeleteAtCursor();
      expected.erase(std::find(expected.begin(), expected.end(), target));
    } else {
      ASSERT_EQ(r, -1);
      list.InsertAtCursor(V(target));
      expected.insert(std::lower_bound(expected.begin(), expected.end(), target), target);
    }
    EXPECT_EQ(Contents(list), expected);
  }
}

TYPED_TEST(ListTest, InsertSortedKeepsOrderAndSkipsEqualItems) {
  TypeParam list;
  Fill(list, {1, 3, 5});
  list.Sort(CompareInts);
  // InsertSorted finds the place by comparison and keeps the list sorted. An item equal to one
  // already held is skipped, so the list behaves like a set.
  list.InsertSorted(V(4), CompareInts);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 3, 4, 5}));
  list.InsertSorted(V(3), CompareInts);
  list.InsertSorted(V(6), CompareInts);
  list.InsertSorted(V(0), CompareInts);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{0, 1, 3, 4, 5, 6}));
  EXPECT_TRUE(list.IsSorted());

  TypeParam built;
  std::mt19937 rng(7);
  std::set<intptr_t> model;
  for (int i = 0; i < 300; ++i) {
    const intptr_t v = static_cast<intptr_t>(rng() % 200);
    // A new list counts as sorted, so InsertSorted is allowed from the first item on.
    built.InsertSorted(V(v), CompareInts);
    model.insert(v);
  }
  EXPECT_EQ(Contents(built), std::vector<intptr_t>(model.begin(), model.end()));
}

TYPED_TEST(ListTest, SortIsStable) {
  // Keys fall in 0..6, so most records share a key with others, and the result must match
  // std::stable_sort exactly, including each seq.
  for (int n : {0, 1, 2, 3, 5, 8, 63, 64, 65, 1000}) {
    SCOPED_TRACE(n);
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<TKeyed> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) records[static_cast<size_t>(i)] = {static_cast<int>(rng() % 7), i};
    TypeParam list;
    for (auto& r : records) list.Add(&r);
    if (n > 0) list.Items(n / 2);
    list.Sort(CompareKeyed);
    // Sort puts the cursor before the first item, whatever item it was on before.
    EXPECT_TRUE(list.IsBeforeFirst());
    EXPECT_TRUE(list.IsSorted());
    std::vector<TKeyed> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });
    ASSERT_EQ(list.Count(), n);
    for (int i = 0; i < n; ++i) {
      auto* r = static_cast<TKeyed*>(list.Items(i));
      ASSERT_EQ(r->key, expected[static_cast<size_t>(i)].key) << i;
      ASSERT_EQ(r->seq, expected[static_cast<size_t>(i)].seq) << i;
    }
    // The chain ends where it should: appending after the sort lands at the end.
    TKeyed extra{-1, -1};
    EXPECT_EQ(list.Add(&extra), n);
  }
}

TYPED_TEST(ListTest, InsertionSortPutsEqualItemsInReverseArrival) {
  std::vector<TKeyed> records = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}};
  TypeParam list;
  for (auto& r : records) list.Add(&r);
  list.InsertionSort(CompareKeyed);
  EXPECT_TRUE(list.IsBeforeFirst());
  EXPECT_TRUE(list.IsSorted());
  std::vector<int> seqs;
  for (int i = 0; i < list.Count(); ++i) seqs.push_back(static_cast<TKeyed*>(list.Items(i))->seq);
  // The keys 2 arrived as seq 0, 2, 5 and come out 5, 2, 0; so each later equal item goes in front
  // of the earlier ones.
  EXPECT_EQ(seqs, (std::vector<int>{3, 4, 1, 5, 2, 0}));
}

TYPED_TEST(ListTest, SteadyAddAndDeleteReusesPooledNodes) {
  TypeParam list;
  for (int i = 0; i < 200; ++i) list.Add(V(i));
  // The page count after the first 200 items is the baseline; deleting 100 then adding 100 must
  // reuse the freed nodes.
  const uint32_t pages = list.NodeManager().PageCount();
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) list.Delete(0);
    for (int i = 0; i < 100; ++i) list.Add(V(i));
  }
  EXPECT_EQ(list.NodeManager().PageCount(), pages);
  EXPECT_EQ(list.Count(), 200);
}

// ---------------------------------------------------------------------------------------------

TEST(DoubleListTest, MovePriorAfterSortVisitsTheItemsInReverse) {
  std::mt19937 rng(3);
  std::vector<intptr_t> values;
  TDoubleList list;
  for (int i = 0; i < 100; ++i) {
    values.push_back(static_cast<intptr_t>(rng() % 50));
    list.Add(V(values.back()));
  }
  list.Sort(CompareInts);
  std::sort(values.begin(), values.end());
  list.MoveAfterLast();
  EXPECT_EQ(list.CursorIndex(), 100);
  std::vector<intptr_t> backwards;
  // Walking back from after the last item uses only the backward links, so both Sort and
  // InsertionSort must rebuild them.
  for (list.MovePrior(); !list.IsBeforeFirst(); list.MovePrior()) backwards.push_back(I(list.Examine()));
  EXPECT_EQ(backwards, std::vector<intptr_t>(values.rbegin(), values.rend()));

  list.InsertionSort(CompareInts);
  list.MoveAfterLast();
  list.MovePrior();
  EXPECT_EQ(list.CursorIndex(), 99);
  EXPECT_EQ(I(list.Examine()), values.back());
}

TEST(DoubleListTest, CursorMovesStopAtTheEnds) {
  TDoubleList list;
  list.Add(V(1));
  list.MoveBeforeFirst();
  // MovePrior at before-first stays there; MoveNext at after-last stays at index Count.
  list.MovePrior();
  EXPECT_TRUE(list.IsBeforeFirst());
  EXPECT_EQ(list.CursorIndex(), -1);
  list.MoveAfterLast();
  list.MoveNext();
  EXPECT_TRUE(list.IsAfterLast());
  EXPECT_EQ(list.CursorIndex(), 1);
  EXPECT_EQ(Raised([&] { list.Examine(); }).Kind(), TListErrorKind::ExamineAtNoItem);
  list.MovePrior();
  EXPECT_EQ(I(list.Examine()), 1);
}

TEST(DoubleListTest, IndexAccessInAnyOrderReachesTheRightItem) {
  // Positioning starts from the head, the cursor or the tail: every route must land right.
  TDoubleList list;
  for (int i = 0; i < 50; ++i) list.Add(V(i));
  std::mt19937 rng(11);
  for (int k = 0; k < 500; ++k) {
    const int ix = static_cast<int>(rng() % 50);
    ASSERT_EQ(I(list.Items(ix)), ix);
    ASSERT_EQ(list.CursorIndex(), ix);
  }
  EXPECT_EQ(I(list.First()), 0);
  EXPECT_EQ(I(list.Last()), 49);
}

TEST(SingleListTest, CursorMovesStopAfterTheLast) {
  TSingleList list;
  list.Add(V(1));
  list.MoveBeforeFirst();
  list.MoveNext();
  list.MoveNext();
  EXPECT_TRUE(list.IsAfterLast());
  // A further MoveNext past the last leaves the index at Count, 1.
  list.MoveNext();
  EXPECT_EQ(list.CursorIndex(), 1);
  // Appending from after-last still lands at the end.
  EXPECT_EQ(list.Add(V(2)), 1);
  EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 2}));
}

TEST(SingleListTest, IndexAccessBackwardsRestartsFromTheHead) {
  TSingleList list;
  for (int i = 0; i < 20; ++i) list.Add(V(i));
  // Each lower index is reached again after a higher one, which means restarting from the head
  // each time.
  for (int ix = 19; ix >= 0; --ix) ASSERT_EQ(I(list.Items(ix)), ix);
  // After positioning, deleting and inserting must use the right predecessor.
  list.Items(7);
  // The cursor is on 7 at index 7. Deleting moves it to 8, and inserting 70 before 8 restores 20
  // items with 70 at index 7.
  list.DeleteAtCursor();
  list.InsertAtCursor(V(70));
  EXPECT_EQ(I(list.Items(6)), 6);
  EXPECT_EQ(I(list.Items(7)), 70);
  EXPECT_EQ(I(list.Items(8)), 8);
  EXPECT_EQ(list.Count(), 20);
}

// ---------------------------------------------------------------------------------------------

struct PoolCase {
  // With w the pointer size, a node is the request rounded up to a multiple of w, at least w. A
  // page keeps w bytes besides its nodes and holds (1024 - w) / nodeSize nodes. When that is 0 or
  // 1, each page holds one node and is nodeSize + w bytes; otherwise it is 1024. With w = 8, a
  // request of 9 gives 16-byte nodes, 63 to a page.
  uint32_t requested;
  uint32_t nodeSize;
  uint32_t nodesPerPage;
  uint32_t pageSize;
};

TEST(NodeManagerTest, NodeAndPageSizes) {
  constexpr uint32_t w = sizeof(void*);
  const PoolCase cases[] = {
      {0, w, (1024 - w) / w, 1024},
      {1, w, (1024 - w) / w, 1024},
      {w + 1, 2 * w, (1024 - w) / (2 * w), 1024},
      {sizeof(TDoubleNode), sizeof(TDoubleNode), (1024 - w) / sizeof(TDoubleNode), 1024},
      {600, 600, 1, 600 + w},         // one node per page: quotient 1
      {1024 - w, 1024 - w, 1, 1024},
      {2000, 2000, 1, 2000 + w},      // quotient 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    TNodeManager pool(c.requested);
    EXPECT_EQ(pool.NodeSize(), c.nodeSize);
    EXPECT_EQ(pool.NodesPerPage(), c.nodesPerPage);
    EXPECT_EQ(pool.PageSize(), c.pageSize);
    EXPECT_EQ(pool.PageCount(), 0u);
    // Every node of a page is handed out before the next page is taken.
    std::vector<void*> nodes;
    // Handing out exactly the nodes of one page takes one page and gives distinct nodes; the next
    // node needs a second page.
    for (uint32_t i = 0; i < c.nodesPerPage; ++i) nodes.push_back(pool.AllocNode());
    EXPECT_EQ(pool.PageCount(), 1u);
    std::set<void*> distinct(nodes.begin(), nodes.end());
    EXPECT_EQ(distinct.size(), nodes.size());
    nodes.push_back(pool.AllocNode());
    EXPECT_EQ(pool.PageCount(), 2u);
  }
}

TEST(NodeManagerTest, HighestAddressFirstAndLastInFirstOut) {
  TNodeManager pool(24);
  auto* a = static_cast<unsigned char*>(pool.AllocNode());
  auto* b = static_cast<unsigned char*>(pool.AllocNode());
  // The second node is 24 bytes below the first, so a page is handed out from its highest address
  // down.
  EXPECT_EQ(a - b, 24);
  pool.FreeNode(a);
  pool.FreeNode(nullptr);
  pool.FreeNode(b);
  // Freed nodes come back last in, first out. FreeNode(nullptr) leaves nothing on the free list,
  // as the two returns show, and the page count stays 1.
  EXPECT_EQ(pool.AllocNode(), b);
  EXPECT_EQ(pool.AllocNode(), a);
  EXPECT_EQ(pool.PageCount(), 1u);
  // AllocNodeClear returns a node with all 24 bytes zeroed.
  auto* z = static_cast<unsigned char*>(pool.AllocNodeClear());
  EXPECT_TRUE(std::all_of(z, z + 24, [](unsigned char c) { return c == 0; }));
}

}  // namespace
