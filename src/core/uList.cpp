/*
 * Implements the node pool, the two cursor lists and their error text. Each list takes its nodes,
 * sentinels included, from its own TNodeManager: the doubly linked list has a head and a tail
 * sentinel, the singly linked one only a head. Most list operations move the shared cursor and its
 * index, so a call sees the position the last one left. FIsSorted lets Locate bisect and is
 * required by InsertSorted; Sort and InsertionSort set it, while Add and Insert clear it. The
 * merge sort, insertion sort and bisection are templates that serve both node kinds through NextOf
 * and DataOf.
 */
#include "core/uList.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/rtl/Strings.h"

namespace {

constexpr const char* kUnitName = "uList";
constexpr uint32_t kPageBytes = 1024;
// Pointer size: node sizes are rounded up to it, and the first word of a page or of a free node
// holds a link.
constexpr uint32_t kWord = sizeof(void*);

// Builds "unit.class.operation: list "name": reason". withIndex only changes the out-of-range
// text; the null-item text always shows the index, which is 0 when built by the constructor
// without one.
std::string FormatListMessage(TListErrorKind kind, std::string_view unit, std::string_view cls,
                              std::string_view op, std::string_view name, int32_t index,
                              bool withIndex) {
  std::string m;
  m.append(unit).append(".").append(cls).append(".").append(op);
  m.append(": list \"").append(name).append("\": ");
  switch (kind) {
    case TListErrorKind::DeleteAtNoItem:
      m += "cannot delete, the cursor is on no item";
      break;
    case TListErrorKind::ExamineAtNoItem:
      m += "cannot examine, the cursor is on no item";
      break;
    case TListErrorKind::IndexOutOfRange:
      if (withIndex) {
        m += "index " + std::to_string(index) + " out of range";
      } else {
        m += "index out of range";
      }
      break;
    case TListErrorKind::SortedInsertUnsorted:
      m += "sorted insert into a list that is not sorted";
      break;
    case TListErrorKind::NullItem:
      m += "cannot insert a null item at index " + std::to_string(index);
      break;
    case TListErrorKind::CannotExpand:
      m += "cannot expand, the list holds its maximum count";
      break;
    case TListErrorKind::CapacityTooLarge:
      m += "capacity out of range";
      break;
  }
  return m;
}

// The chain helpers below serve both lists; a node's successor is reached through NextOf.
TDoubleNode*& NextOf(TDoubleNode* n) { return n->Next; }
// A reference is returned so the helpers can relink a node by assigning to NextOf(...).
TSingleNode*& NextOf(TSingleNode* n) { return n->slNext; }
void* DataOf(TDoubleNode* n) { return n->Data; }
void* DataOf(TSingleNode* n) { return n->slData; }

// Merges the run of n1 nodes after `before` (ending at last1) with the run of n2 nodes after
// last1 (ending at last2). A node of the second run goes first only when it compares strictly
// below, so equal items keep their order. Returns the last node of the merged run, which is
// linked to whatever followed the second run.
template <typename Node>
Node* MergeRuns(Node* before, Node* last1, int32_t n1, Node* last2, int32_t n2,
                TCompareFunc cmp) {
  // Saved first: last2's link is rewritten during the merge, and the merged run must end on this
  // node.
  Node* after = NextOf(last2);
  Node* prev = before;
  Node* a = NextOf(before);
  Node* b = NextOf(last1);
  while (n1 > 0 && n2 > 0) {
    if (cmp(DataOf(a), DataOf(b)) > 0) {
      NextOf(prev) = b;
      prev = b;
      b = NextOf(b);
      --n2;
    } else {
      NextOf(prev) = a;
      prev = a;
      a = NextOf(a);
      --n1;
    }
  }
  Node* last;
  // Once one run is used up, the rest of the other is still linked in order, so one link joins it
  // and that run's last node ends the merge.
  if (n1 > 0) {
    NextOf(prev) = a;
    last = last1;
  } else {
    NextOf(prev) = b;
    last = last2;
  }
  NextOf(last) = after;
  return last;
}

// Sorts the n nodes after `before`; returns the last node of the sorted run.
template <typename Node>
Node* MergeSortRuns(Node* before, int32_t n, TCompareFunc cmp) {
  // n is at least 1; callers only sort lists of two items or more.
  if (n == 1) return NextOf(before);
  // For n = 5: the first run holds 3 and the second 2. The second run is found after last1 because
  // the first call has already relinked its nodes.
  const int32_t n2 = n / 2;
  const int32_t n1 = n - n2;
  Node* last1 = MergeSortRuns(before, n1, cmp);
  Node* last2 = MergeSortRuns(last1, n2, cmp);
  return MergeRuns(before, last1, n1, last2, n2, cmp);
}

// Insertion sort of the chain after head, which ends at `end` (the tail or null).
template <typename Node>
void InsertionSortChain(Node* head, Node* end, TCompareFunc cmp) {
  // Needs at least two items. The first item counts as sorted; node is the next unsorted one.
  Node* prevOfNode = NextOf(head);
  Node* node = NextOf(prevOfNode);
  while (node != end) {
    Node* scanPrev = head;
    Node* scan = NextOf(head);
    // The scan stops at the first item not below node, so node goes before earlier equal items.
    while (scan != node && cmp(DataOf(scan), DataOf(node)) < 0) {
      scanPrev = scan;
      scan = NextOf(scan);
    }
    // Node is unlinked and placed before scan; prevOfNode keeps its place, so its new successor is
    // the next unsorted node.
    if (scan != node) {
      NextOf(prevOfNode) = NextOf(node);
      NextOf(node) = scan;
      NextOf(scanPrev) = node;
      node = NextOf(prevOfNode);
    } else {
      prevOfNode = node;
      node = NextOf(node);
    }
  }
}

// The result of a search over the chain: the node reached, its predecessor and its index.
template <typename Node>
struct TChainPlace {
  Node* parent;
  Node* node;
  int32_t index;
  bool found;
};

// Bisection over a sorted chain of `count` items after head: logarithmic comparisons,
// linear walking. When absent, `node` is the insertion point (after the base node).
template <typename Node>
TChainPlace<Node> BisectChain(Node* head, int32_t count, void* item, TCompareFunc cmp) {
  // Trace on 10 20 30 40 50 looking for 35: steps 3 probes 30 (below), so base is 30 at index 2
  // with 2 left; steps 1 probes 40 (above), 0 left; the result is absent, node 40, index 3.
  Node* base = head;
  int32_t baseIx = -1;
  int32_t remaining = count;
  while (remaining != 0) {
    // The probe is the steps-th node after base, at the middle (upper middle on even counts) of
    // what is left.
    const int32_t steps = (remaining + 1) / 2;
    Node* probeParent = base;
    Node* probe = NextOf(base);
    for (int32_t i = 1; i < steps; ++i) {
      probeParent = probe;
      probe = NextOf(probe);
    }
    const int32_t r = cmp(DataOf(probe), item);
    if (r < 0) {
      base = probe;
      baseIx += steps;
      remaining -= steps;
    } else if (r == 0) {
      return {probeParent, probe, baseIx + steps, true};
    } else {
      remaining = steps - 1;
    }
  }
  // Base is the last item found below; its successor is the tail or null when every item is below,
  // giving index Count.
  return {base, NextOf(base), baseIx + 1, false};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors

EListError::EListError(TListErrorKind kind, std::string_view unitName, std::string_view className,
                       std::string_view operation, std::string_view listName)
    : std::logic_error(FormatListMessage(kind, unitName, className, operation, listName, 0, false)),
      kind_(kind),
      unit_(unitName),
      class_(className),
      operation_(operation),
      listName_(listName) {}

EListError::EListError(TListErrorKind kind, std::string_view unitName, std::string_view className,
                       std::string_view operation, std::string_view listName, int32_t index)
    : std::logic_error(FormatListMessage(kind, unitName, className, operation, listName, index, true)),
      kind_(kind),
      unit_(unitName),
      class_(className),
      operation_(operation),
      listName_(listName),
      index_(index) {}

std::string MakeNameString(std::string_view name) { return rtl::CutToGbkBytes(name, 31); }

// ---------------------------------------------------------------------------------------------
// TNodeManager

TNodeManager::TNodeManager(uint32_t aNodeSize) {
  // With 8-byte words a 20-byte node becomes 24 and a 3-byte node 8; a 24-byte node gives (1024 -
  // 8) / 24 = 42 nodes per page.
  FNodeSize = aNodeSize < kWord ? kWord : (aNodeSize + kWord - 1) / kWord * kWord;
  // The first word of every page links the pages; the nodes follow it back to back.
  FNodesPerPage = (kPageBytes - kWord) / FNodeSize;
  // A node above half a page gets a page of its own sized to fit it: 600 bytes gives a 608-byte
  // page.
  if (FNodesPerPage <= 1) {
    FNodesPerPage = 1;
    FPageSize = FNodeSize + kWord;
  } else {
    FPageSize = kPageBytes;
  }
}

TNodeManager::~TNodeManager() {
  // Pages are freed whether or not their nodes are still handed out.
  while (FPageHead != nullptr) {
    void* prior = *static_cast<void**>(FPageHead);
    std::free(FPageHead);
    FPageHead = prior;
  }
}

void TNodeManager::AllocNewPage() {
  auto* page = static_cast<unsigned char*>(std::malloc(FPageSize));
  if (page == nullptr) throw std::bad_alloc();
  *reinterpret_cast<void**>(page) = FPageHead;
  FPageHead = page;
  ++FPageCount;
  // Pushed in address order, so the node at the highest address comes out first.
  unsigned char* node = page + kWord;
  for (uint32_t i = 0; i < FNodesPerPage; ++i, node += FNodeSize) {
    *reinterpret_cast<void**>(node) = FFreeList;
    FFreeList = node;
  }
}

void* TNodeManager::AllocNode() {
  if (FFreeList == nullptr) AllocNewPage();
  // Pops the free chain; the first word of the node still holds the old link, which is why
  // AllocNode's contents are undefined.
  void* node = FFreeList;
  FFreeList = *static_cast<void**>(node);
  return node;
}

void* TNodeManager::AllocNodeClear() {
  void* node = AllocNode();
  std::memset(node, 0, FNodeSize);
  return node;
}

void TNodeManager::FreeNode(void* aNode) {
  if (aNode == nullptr) return;
  *static_cast<void**>(aNode) = FFreeList;
  FFreeList = aNode;
}

// ---------------------------------------------------------------------------------------------
// TDoubleList

TDoubleList::TDoubleList(TDisposeProc aDispose)
    : FDispose(aDispose), FNodeManager(sizeof(TDoubleNode)) {
  // Both sentinels come zero-filled: the tail's Next stays null, which RelinkPriors uses to stop.
  FHead = static_cast<TDoubleNode*>(FNodeManager.AllocNodeClear());
  FTail = static_cast<TDoubleNode*>(FNodeManager.AllocNodeClear());
  FHead->Next = FTail;
  FTail->Prior = FHead;
  FCursor = FHead;
}

TDoubleList::~TDoubleList() {
  // Clear disposes the items before the sentinels go back to the pool.
  if (FCount != 0) Clear();
  FNodeManager.FreeNode(FHead);
  FNodeManager.FreeNode(FTail);
}

void TDoubleList::ListError(TListErrorKind aKind, const char* aOperation) {
  // The name is kept, so Name() then returns "-unnamed-".
  if (FName.empty()) FName = "-unnamed-";
  throw EListError(aKind, kUnitName, "TDoubleList", aOperation, FName);
}

TDoubleNode* TDoubleList::NewNode(void* aItem) {
  auto* node = static_cast<TDoubleNode*>(FNodeManager.AllocNode());
  node->Data = aItem;
  return node;
}

// aBefore may be the tail sentinel; each link counts one item, and FCursorIx is left to the
// caller.
void TDoubleList::LinkBefore(TDoubleNode* aNode, TDoubleNode* aBefore) {
  aNode->Next = aBefore;
  aNode->Prior = aBefore->Prior;
  aBefore->Prior->Next = aNode;
  aBefore->Prior = aNode;
  ++FCount;
}

void TDoubleList::dllPositionAtNth(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "dllPositionAtNth");
  if (aIndex == FCursorIx) return;
  TDoubleNode* node = FCursor;
  int32_t ix = FCursorIx;
  // Walks from whichever of head, cursor or tail is nearest: Count 100, cursor 60, target 10
  // starts at the head (10 < 50); target 90 starts at the tail (10 < 30) and walks back.
  if (aIndex < FCursorIx) {
    if (aIndex < FCursorIx - aIndex) {
      node = FHead;
      ix = -1;
    }
  } else if (FCount - aIndex < aIndex - FCursorIx) {
    node = FTail;
    ix = FCount;
  }
  while (ix < aIndex) {
    node = node->Next;
    ++ix;
  }
  while (ix > aIndex) {
    node = node->Prior;
    --ix;
  }
  FCursor = node;
  FCursorIx = ix;
}

int32_t TDoubleList::Add(void* aItem) {
  TDoubleNode* node = NewNode(aItem);
  LinkBefore(node, FTail);
  // Cleared even when the item would sort last.
  FCursor = node;
  FCursorIx = FCount - 1;
  FIsSorted = false;
  return FCursorIx;
}

void TDoubleList::Insert(int32_t aIndex, void* aItem) {
  // aIndex must be below Count, so an item cannot be inserted at the end through Insert; Add does
  // that.
  dllPositionAtNth(aIndex);
  TDoubleNode* node = NewNode(aItem);
  LinkBefore(node, FCursor);
  FCursor = node;
  FIsSorted = false;
}

void TDoubleList::InsertAtCursor(void* aItem) {
  // Before-first becomes the first item, or the tail on an empty list, at index 0.
  if (FCursor == FHead) {
    FCursor = FHead->Next;
    FCursorIx = 0;
  }
  TDoubleNode* node = NewNode(aItem);
  LinkBefore(node, FCursor);
  FCursor = node;
}

void TDoubleList::InsertSorted(void* aItem, TCompareFunc aCompare) {
  if (!FIsSorted) ListError(TListErrorKind::SortedInsertUnsorted, "InsertSorted");
  // Locate leaves the cursor at the insertion point; when an equal item exists nothing is inserted
  // and the item is neither stored nor disposed.
  if (Locate(aItem, aCompare) == -1) InsertAtCursor(aItem);
}

void TDoubleList::Delete(int32_t aIndex) {
  dllPositionAtNth(aIndex);
  DeleteAtCursor();
}

void TDoubleList::DeleteAtCursor() {
  if (FCursor == FHead || FCursor == FTail) ListError(TListErrorKind::DeleteAtNoItem, "Delete");
  TDoubleNode* node = FCursor;
  // The item is disposed before the node is unlinked and returned to the pool.
  if (FDispose != nullptr) FDispose(node->Data);
  node->Prior->Next = node->Next;
  node->Next->Prior = node->Prior;
  // FCursorIx is unchanged and now indexes the following item; when that is the tail the index
  // equals the new Count.
  FCursor = node->Next;
  FNodeManager.FreeNode(node);
  --FCount;
  // A list of zero or one item is sorted by definition.
  if (FCount <= 1) FIsSorted = true;
}

void TDoubleList::Remove(void* aItem) {
  // Matched by pointer identity, not by comparison.
  if (IndexOf(aItem) != -1) DeleteAtCursor();
}

void TDoubleList::Clear() {
  TDoubleNode* node = FHead->Next;
  while (node != FTail) {
    TDoubleNode* next = node->Next;
    if (FDispose != nullptr) FDispose(node->Data);
    FNodeManager.FreeNode(node);
    node = next;
  }
  FHead->Next = FTail;
  FTail->Prior = FHead;
  FCount = 0;
  FCursor = FHead;
  FCursorIx = -1;
  FIsSorted = true;
}

int32_t TDoubleList::IndexOf(void* aItem) {
  int32_t ix = 0;
  for (TDoubleNode* node = FHead->Next; node != FTail; node = node->Next, ++ix) {
    if (node->Data == aItem) {
      FCursor = node;
      FCursorIx = ix;
      return ix;
    }
  }
  return -1;
}

int32_t TDoubleList::Locate(void* aItem, TCompareFunc aCompare) {
  if (FIsSorted) {
    const TChainPlace<TDoubleNode> place = BisectChain(FHead, FCount, aItem, aCompare);
    FCursor = place.node;
    FCursorIx = place.index;
    return place.found ? place.index : -1;
  }
  int32_t ix = 0;
  for (TDoubleNode* node = FHead->Next; node != FTail; node = node->Next, ++ix) {
    if (aCompare(node->Data, aItem) == 0) {
      FCursor = node;
      FCursorIx = ix;
      return ix;
    }
  }
  return -1;
}

void* TDoubleList::Examine() {
  if (FCursor == FHead || FCursor == FTail) ListError(TListErrorKind::ExamineAtNoItem, "Examine");
  return FCursor->Data;
}

void* TDoubleList::First() {
  // On an empty list this raises IndexOutOfRange, as Last does.
  dllPositionAtNth(0);
  return FCursor->Data;
}

void* TDoubleList::Last() {
  dllPositionAtNth(FCount - 1);
  return FCursor->Data;
}

void* TDoubleList::GetItem(int32_t aIndex) {
  dllPositionAtNth(aIndex);
  return FCursor->Data;
}

void TDoubleList::MoveBeforeFirst() {
  FCursor = FHead;
  FCursorIx = -1;
}

void TDoubleList::MoveAfterLast() {
  FCursor = FTail;
  FCursorIx = FCount;
}

void TDoubleList::MoveNext() {
  // At the tail or head sentinel MoveNext and MovePrior leave the cursor where it is.
  if (FCursor == FTail) return;
  FCursor = FCursor->Next;
  ++FCursorIx;
}

void TDoubleList::MovePrior() {
  if (FCursor == FHead) return;
  FCursor = FCursor->Prior;
  --FCursorIx;
}

void TDoubleList::RelinkPriors() {
  TDoubleNode* prior = FHead;
  // Runs up to the tail, whose Next is null, so the tail's Prior is repaired too.
  for (TDoubleNode* node = FHead->Next; node != nullptr; node = node->Next) {
    node->Prior = prior;
    prior = node;
  }
}

void TDoubleList::Sort(TCompareFunc aCompare) {
  if (FCount > 1) {
    // Only the Next links are rewritten; RelinkPriors then restores the Prior links.
    MergeSortRuns(FHead, FCount, aCompare);
    RelinkPriors();
  }
  // Positions changed, so the cursor goes back to before-first.
  MoveBeforeFirst();
  FIsSorted = true;
}

void TDoubleList::InsertionSort(TCompareFunc aCompare) {
  if (FCount > 1) {
    InsertionSortChain(FHead, FTail, aCompare);
    RelinkPriors();
  }
  MoveBeforeFirst();
  FIsSorted = true;
}

// ---------------------------------------------------------------------------------------------
// TSingleList

TSingleList::TSingleList(TDisposeProc aDispose)
    : FDispose(aDispose), FNodeManager(sizeof(TSingleNode)) {
  // Zero-filled, so an empty list's head has a null slNext.
  FHead = static_cast<TSingleNode*>(FNodeManager.AllocNodeClear());
  FCursor = FHead;
}

TSingleList::~TSingleList() {
  if (FCount != 0) Clear();
  FNodeManager.FreeNode(FHead);
}

void TSingleList::ListError(TListErrorKind aKind, const char* aOperation) {
  if (FName.empty()) FName = "-unnamed-";
  throw EListError(aKind, kUnitName, "TSingleList", aOperation, FName);
}

TSingleNode* TSingleList::NewNode(void* aItem) {
  auto* node = static_cast<TSingleNode*>(FNodeManager.AllocNode());
  node->slData = aItem;
  return node;
}

void TSingleList::SetCursor(TSingleNode* aParent, TSingleNode* aCursor, int32_t aIndex) {
  FParent = aParent;
  FCursor = aCursor;
  FCursorIx = aIndex;
}

void TSingleList::sllPositionAtNth(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "sllPositionAtNth");
  if (aIndex == FCursorIx) return;
  // Forward only: from the head when the target lies before the cursor.
  if (aIndex < FCursorIx) SetCursor(nullptr, FHead, -1);
  // The reset also covers an after-last (null) cursor, whose index is Count, above any valid
  // target. From the head, FParent is null until the first step sets it.
  TSingleNode* parent = FParent;
  TSingleNode* node = FCursor;
  int32_t ix = FCursorIx;
  while (ix < aIndex) {
    parent = node;
    node = node->slNext;
    ++ix;
  }
  SetCursor(parent, node, ix);
}

int32_t TSingleList::Add(void* aItem) {
  // From after-last the parent is the last node; otherwise walk on from the cursor.
  TSingleNode* last = FCursor == nullptr ? FParent : FCursor;
  while (last->slNext != nullptr) last = last->slNext;
  TSingleNode* node = NewNode(aItem);
  node->slNext = nullptr;
  last->slNext = node;
  ++FCount;
  // The cursor's parent is the former last node.
  SetCursor(last, node, FCount - 1);
  FIsSorted = false;
  return FCursorIx;
}

void TSingleList::Insert(int32_t aIndex, void* aItem) {
  sllPositionAtNth(aIndex);
  TSingleNode* node = NewNode(aItem);
  node->slNext = FCursor;
  // FParent is the node before aIndex (the head for index 0), as set by the positioning.
  FParent->slNext = node;
  FCursor = node;
  ++FCount;
  FIsSorted = false;
}

void TSingleList::InsertAtCursor(void* aItem) {
  // From before-first the cursor moves to the first item, or to null on an empty list, with the
  // head as parent.
  if (FCursor == FHead) SetCursor(FHead, FHead->slNext, 0);
  TSingleNode* node = NewNode(aItem);
  node->slNext = FCursor;
  // From after-last this links after FParent, which appends; the cursor index already equals the
  // new item's index.
  FParent->slNext = node;
  FCursor = node;
  ++FCount;
}

void TSingleList::InsertSorted(void* aItem, TCompareFunc aCompare) {
  if (!FIsSorted) ListError(TListErrorKind::SortedInsertUnsorted, "InsertSorted");
  if (Locate(aItem, aCompare) == -1) InsertAtCursor(aItem);
}

void TSingleList::Delete(int32_t aIndex) {
  sllPositionAtNth(aIndex);
  DeleteAtCursor();
}

void TSingleList::DeleteAtCursor() {
  if (FCursor == nullptr || FCursor == FHead) ListError(TListErrorKind::DeleteAtNoItem, "Delete");
  TSingleNode* node = FCursor;
  if (FDispose != nullptr) FDispose(node->slData);
  FParent->slNext = node->slNext;
  // FParent stays on the node before, so after deleting the last item it is the new last node,
  // which Add and InsertAtCursor use from a null cursor.
  FCursor = node->slNext;
  FNodeManager.FreeNode(node);
  --FCount;
  if (FCount <= 1) FIsSorted = true;
}

void TSingleList::Remove(void* aItem) {
  if (IndexOf(aItem) != -1) DeleteAtCursor();
}

void TSingleList::Clear() {
  TSingleNode* node = FHead->slNext;
  while (node != nullptr) {
    TSingleNode* next = node->slNext;
    if (FDispose != nullptr) FDispose(node->slData);
    FNodeManager.FreeNode(node);
    node = next;
  }
  FHead->slNext = nullptr;
  FCount = 0;
  SetCursor(nullptr, FHead, -1);
  FIsSorted = true;
}

int32_t TSingleList::IndexOf(void* aItem) {
  int32_t ix = 0;
  for (TSingleNode *parent = FHead, *node = FHead->slNext; node != nullptr;
       parent = node, node = node->slNext, ++ix) {
    if (node->slData == aItem) {
      SetCursor(parent, node, ix);
      return ix;
    }
  }
  return -1;
}

int32_t TSingleList::Locate(void* aItem, TCompareFunc aCompare) {
  if (FIsSorted) {
    const TChainPlace<TSingleNode> place = BisectChain(FHead, FCount, aItem, aCompare);
    SetCursor(place.parent, place.node, place.index);
    return place.found ? place.index : -1;
  }
  int32_t ix = 0;
  for (TSingleNode *parent = FHead, *node = FHead->slNext; node != nullptr;
       parent = node, node = node->slNext, ++ix) {
    if (aCompare(node->slData, aItem) == 0) {
      SetCursor(parent, node, ix);
      return ix;
    }
  }
  return -1;
}

void* TSingleList::Examine() {
  if (FCursor == nullptr || FCursor == FHead) ListError(TListErrorKind::ExamineAtNoItem, "Examine");
  return FCursor->slData;
}

void* TSingleList::First() {
  sllPositionAtNth(0);
  return FCursor->slData;
}

void* TSingleList::Last() {
  sllPositionAtNth(FCount - 1);
  return FCursor->slData;
}

void* TSingleList::GetItem(int32_t aIndex) {
  sllPositionAtNth(aIndex);
  return FCursor->slData;
}

void TSingleList::MoveBeforeFirst() { SetCursor(nullptr, FHead, -1); }

void TSingleList::MoveNext() {
  if (FCursor == nullptr) return;
  // From before-first the head becomes the parent; past the last item the cursor is null and
  // FParent the last node.
  SetCursor(FCursor, FCursor->slNext, FCursorIx + 1);
}

void TSingleList::Sort(TCompareFunc aCompare) {
  // A single chain has no back links to repair after the merge.
  if (FCount > 1) MergeSortRuns(FHead, FCount, aCompare);
  MoveBeforeFirst();
  FIsSorted = true;
}

void TSingleList::InsertionSort(TCompareFunc aCompare) {
  // The cast makes both arguments TSingleNode* so the template can deduce one node type.
  if (FCount > 1) InsertionSortChain(FHead, static_cast<TSingleNode*>(nullptr), aCompare);
  MoveBeforeFirst();
  FIsSorted = true;
}
