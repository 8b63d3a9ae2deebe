// General-purpose containers: a pool of fixed-size nodes and two cursor-driven linked lists
// of untyped item pointers. Nothing here locks: a list belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Called with every item a list drops (delete, remove, clear, destroy); null: the list does
// not own its items.
using TDisposeProc = void (*)(void* item);
// Negative when item1 orders before item2, 0 when equal, positive when after.
using TCompareFunc = int32_t (*)(void* item1, void* item2);

// The kinds of container misuse. The record list (uRecordList) raises the last three too.
enum class TListErrorKind {
  DeleteAtNoItem,
  ExamineAtNoItem,
  IndexOutOfRange,
  SortedInsertUnsorted,
  NullItem,
  CannotExpand,
  CapacityTooLarge,
};

// The one exception of container misuse. Its message names the unit, the class, the
// operation and the container ("-unnamed-" when it has no name); the record list adds the
// offending index.
class EListError : public std::logic_error {
 public:
  EListError(TListErrorKind kind, std::string_view unitName, std::string_view className,
             std::string_view operation, std::string_view listName);
  EListError(TListErrorKind kind, std::string_view unitName, std::string_view className,
             std::string_view operation, std::string_view listName, int32_t index);

  TListErrorKind Kind() const { return kind_; }
  const std::string& UnitName() const { return unit_; }
  const std::string& ClassName() const { return class_; }
  const std::string& Operation() const { return operation_; }
  const std::string& ListName() const { return listName_; }
  // The offending index for the record list's index and null-item errors, 0 otherwise.
  int32_t Index() const { return index_; }

 private:
  TListErrorKind kind_;
  std::string unit_;
  std::string class_;
  std::string operation_;
  std::string listName_;
  int32_t index_ = 0;
};

// A container's name is a short string of at most 31 (GBK) bytes; longer names are cut.
std::string MakeNameString(std::string_view name);

// A pool of fixed-size nodes carved from 1024-byte pages. Freed nodes are reused last in,
// first out; pages are given back only when the pool is destroyed.
class TNodeManager {
 public:
  // The node size is rounded up to a whole number of pointer-sized words (at least one word):
  // the first word of a free node links the free chain.
  explicit TNodeManager(uint32_t aNodeSize);
  ~TNodeManager();
  TNodeManager(const TNodeManager&) = delete;
  TNodeManager& operator=(const TNodeManager&) = delete;

  // A node whose contents are undefined / zero-filled.
  void* AllocNode();
  void* AllocNodeClear();
  // Puts the node back on the free chain; null is ignored.
  void FreeNode(void* aNode);

  uint32_t NodeSize() const { return FNodeSize; }
  uint32_t NodesPerPage() const { return FNodesPerPage; }
  uint32_t PageSize() const { return FPageSize; }
  // Pages allocated so far (they are all still held).
  uint32_t PageCount() const { return FPageCount; }

  const std::string& Name() const { return FName; }
  void SetName(std::string_view aName) { FName = MakeNameString(aName); }

 private:
  void AllocNewPage();

  uint32_t FNodeSize;
  void* FFreeList = nullptr;
  uint32_t FNodesPerPage;
  void* FPageHead = nullptr;
  uint32_t FPageSize;
  uint32_t FPageCount = 0;
  std::string FName;
};

struct TSingleNode {
  TSingleNode* slNext;
  void* slData;
};

struct TDoubleNode {
  TDoubleNode* Next;
  TDoubleNode* Prior;
  void* Data;
};

// A doubly linked list driven by a cursor that sits on an item, before the first item
// (index -1) or after the last (index Count). Almost every operation moves the cursor,
// reads included.
class TDoubleList {
 public:
  explicit TDoubleList(TDisposeProc aDispose = nullptr);
  ~TDoubleList();
  TDoubleList(const TDoubleList&) = delete;
  TDoubleList& operator=(const TDoubleList&) = delete;

  // Appends; the cursor goes to the new item; returns its index.
  int32_t Add(void* aItem);
  // Inserts before the item at aIndex (0 to Count-1); the cursor goes to the new item.
  void Insert(int32_t aIndex, void* aItem);
  // Inserts before the cursor (from before-first: before the first item); the new item takes
  // the cursor and its index. Leaves IsSorted as it was: the caller keeps the order.
  void InsertAtCursor(void* aItem);
  // Only on a sorted list: inserts at the place Locate finds unless an equal item exists.
  void InsertSorted(void* aItem, TCompareFunc aCompare);
  void Delete(int32_t aIndex);
  // Disposes and unlinks the item at the cursor; the cursor moves to the following node.
  void DeleteAtCursor();
  // Deletes (and so disposes) the item when it is in the list.
  void Remove(void* aItem);
  void Clear();
  // Index of the pointer, the cursor moved there; -1 with the cursor unchanged.
  int32_t IndexOf(void* aItem);
  // Index of the first item comparing equal, the cursor moved there; -1 when absent. On a
  // sorted list a bisection, which leaves the cursor at the insertion point when absent.
  int32_t Locate(void* aItem, TCompareFunc aCompare);
  void* Examine();
  void* First();
  void* Last();
  void* Items(int32_t aIndex) { return GetItem(aIndex); }
  void* GetItem(int32_t aIndex);

  void MoveBeforeFirst();
  void MoveAfterLast();
  void MoveNext();
  void MovePrior();
  bool IsBeforeFirst() const { return FCursor == FHead; }
  bool IsAfterLast() const { return FCursor == FTail; }
  bool IsEmpty() const { return FCount == 0; }

  // Stable merge sort on the chain, no extra memory.
  void Sort(TCompareFunc aCompare);
  // Equal items end up in reverse order of arrival.
  void InsertionSort(TCompareFunc aCompare);

  int32_t Count() const { return FCount; }
  // Index of the cursor: -1 before the first item, Count after the last.
  int32_t CursorIndex() const { return FCursorIx; }
  bool IsSorted() const { return FIsSorted; }
  const std::string& Name() const { return FName; }
  void SetName(std::string_view aName) { FName = MakeNameString(aName); }
  const TNodeManager& NodeManager() const { return FNodeManager; }

 private:
  [[noreturn]] void ListError(TListErrorKind aKind, const char* aOperation);
  void dllPositionAtNth(int32_t aIndex);
  TDoubleNode* NewNode(void* aItem);
  void LinkBefore(TDoubleNode* aNode, TDoubleNode* aBefore);
  void RelinkPriors();

  int32_t FCount = 0;
  TDoubleNode* FCursor = nullptr;
  int32_t FCursorIx = -1;
  TDisposeProc FDispose;
  TDoubleNode* FHead = nullptr;
  bool FIsSorted = true;
  std::string FName;
  TDoubleNode* FTail = nullptr;
  TNodeManager FNodeManager;
};

// The singly linked variant: after-last is a null cursor, and FParent is the node before the
// cursor (null when the cursor is before the first item). No MoveAfterLast, no MovePrior.
class TSingleList {
 public:
  explicit TSingleList(TDisposeProc aDispose = nullptr);
  ~TSingleList();
  TSingleList(const TSingleList&) = delete;
  TSingleList& operator=(const TSingleList&) = delete;

  // Reaches the end by walking from the cursor: appending in a row costs one step each.
  int32_t Add(void* aItem);
  void Insert(int32_t aIndex, void* aItem);
  void InsertAtCursor(void* aItem);
  void InsertSorted(void* aItem, TCompareFunc aCompare);
  void Delete(int32_t aIndex);
  void DeleteAtCursor();
  void Remove(void* aItem);
  void Clear();
  int32_t IndexOf(void* aItem);
  int32_t Locate(void* aItem, TCompareFunc aCompare);
  void* Examine();
  void* First();
  void* Last();
  void* Items(int32_t aIndex) { return GetItem(aIndex); }
  void* GetItem(int32_t aIndex);

  void MoveBeforeFirst();
  void MoveNext();
  bool IsBeforeFirst() const { return FCursor == FHead; }
  bool IsAfterLast() const { return FCursor == nullptr; }
  bool IsEmpty() const { return FCount == 0; }

  void Sort(TCompareFunc aCompare);
  void InsertionSort(TCompareFunc aCompare);

  int32_t Count() const { return FCount; }
  int32_t CursorIndex() const { return FCursorIx; }
  bool IsSorted() const { return FIsSorted; }
  const std::string& Name() const { return FName; }
  void SetName(std::string_view aName) { FName = MakeNameString(aName); }
  const TNodeManager& NodeManager() const { return FNodeManager; }

 private:
  [[noreturn]] void ListError(TListErrorKind aKind, const char* aOperation);
  void sllPositionAtNth(int32_t aIndex);
  TSingleNode* NewNode(void* aItem);
  void SetCursor(TSingleNode* aParent, TSingleNode* aCursor, int32_t aIndex);

  int32_t FCount = 0;
  TSingleNode* FCursor = nullptr;
  int32_t FCursorIx = -1;
  TDisposeProc FDispose;
  TSingleNode* FHead = nullptr;
  bool FIsSorted = true;
  std::string FName;
  TSingleNode* FParent = nullptr;
  TNodeManager FNodeManager;
};
