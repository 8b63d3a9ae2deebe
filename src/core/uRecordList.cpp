/*
 * Keeps fixed-size records in one block of memory that grows with realloc, each record padded to a
 * whole number of pointer-sized words. Insert and Delete shift the later slots with memmove.
 * FIsSorted records whether the comparer order still holds, which decides whether IndexOf uses
 * binary search and whether InsertSorted is allowed. Bad indexes, null items and capacity limits
 * throw EListError through ListError, which puts the list's name in the error.
 */
#include "core/uRecordList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kUnitName = "uRecordList";
constexpr int32_t kWord = sizeof(void*);

}  // namespace

TRecordList::TRecordList(int32_t aElementSize)
    : FActElemSize(aElementSize < 0 ? 0 : aElementSize) {
  // With 8-byte pointers, a size of 0 gives an 8-byte slot, 8 stays 8, and 12 rounds up to
  // (12+7)/8*8 = 16.
  FElementSize = FActElemSize < kWord ? kWord : (FActElemSize + kWord - 1) / kWord * kWord;
  // Caps the count so that count times slot size fits in int32; with a 16-byte slot this is
  // 134217727.
  FMaxElemCount = INT32_MAX / FElementSize;
}

TRecordList::~TRecordList() { std::free(FArray); }

void TRecordList::ListError(TListErrorKind aKind, const char* aOperation, int32_t aIndex) {
  // The placeholder is stored in FName, so it stays after the first error.
  if (FName.empty()) FName = "-unnamed-";
  throw EListError(aKind, kUnitName, "TRecordList", aOperation, FName, aIndex);
}

void TRecordList::SetCapacity(int32_t aCapacity) {
  if (aCapacity == FCapacity) return;
  // Out-of-range values throw before any memory is touched, so the list is left unchanged.
  if (aCapacity > FMaxElemCount || aCapacity < 0) {
    ListError(TListErrorKind::CapacityTooLarge, "SetCapacity", 0);
  }
  if (aCapacity == 0) {
    std::free(FArray);
    FArray = nullptr;
  } else {
    const size_t bytes = static_cast<size_t>(aCapacity) * static_cast<size_t>(FElementSize);
    // If realloc fails, the old block is still valid, and bad_alloc leaves FArray and FCapacity as
    // they were.
    void* grown = std::realloc(FArray, bytes);
    if (grown == nullptr) throw std::bad_alloc();
    FArray = static_cast<unsigned char*>(grown);
  }
  FCapacity = aCapacity;
  // Shrinking the capacity below the count cuts off the records past the new end.
  if (FCount > FCapacity) FCount = FCapacity;
}

void TRecordList::SetCount(int32_t aCount) {
  if (aCount == FCount) return;
  if (aCount < 0) ListError(TListErrorKind::IndexOutOfRange, "SetCount", aCount);
  if (aCount > FCapacity) SetCapacity(aCount);
  if (aCount > FCount) {
    // Zero-filled records may not fit the comparer order, so the list stops counting as sorted.
    std::memset(Slot(FCount), 0, static_cast<size_t>(aCount - FCount) * static_cast<size_t>(FElementSize));
    FIsSorted = false;
  }
  FCount = aCount;
}

void TRecordList::GrowCapacity() {
  int64_t grown;
  // Capacity grows 0→4→20→36→52→68, then by a quarter (68→85); int64 keeps the sum from
  // overflowing near the cap.
  if (FCapacity == 0) {
    grown = 4;
  } else if (FCapacity < 64) {
    grown = FCapacity + 16;
  } else {
    grown = static_cast<int64_t>(FCapacity) + FCapacity / 4;
  }
  if (grown > FMaxElemCount) {
    // Growth is clamped at the cap and only fails once the capacity is already there.
    if (FCapacity == FMaxElemCount) ListError(TListErrorKind::CannotExpand, "Expand", 0);
    grown = FMaxElemCount;
  }
  SetCapacity(static_cast<int32_t>(grown));
}

void* TRecordList::GetItem(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "GetItem", aIndex);
  return Slot(aIndex);
}

int32_t TRecordList::Add(const void* aItem) {
  const int32_t ix = FCount;
  Insert(ix, aItem);
  return ix;
}

bool TRecordList::Insert(int32_t aIndex, const void* aItem) {
  if (aItem == nullptr) ListError(TListErrorKind::NullItem, "Insert", aIndex);
  if (aIndex < 0 || aIndex > FCount) ListError(TListErrorKind::IndexOutOfRange, "Insert", aIndex);
  // The record may live inside the array itself: copy it out before the array moves.
  std::vector<unsigned char> copy;
  // The whole capacity is checked, not just the used slots, because a pointer into any slot would
  // be moved or freed by realloc.
  const auto at = reinterpret_cast<uintptr_t>(aItem);
  const auto begin = reinterpret_cast<uintptr_t>(FArray);
  if (FArray != nullptr && at >= begin &&
      at < begin + static_cast<size_t>(FCapacity) * static_cast<size_t>(FElementSize)) {
    copy.assign(static_cast<const unsigned char*>(aItem),
                static_cast<const unsigned char*>(aItem) + FActElemSize);
    aItem = copy.data();
  }
  if (FCount == FCapacity) GrowCapacity();
  const size_t slot = static_cast<size_t>(FElementSize);
  if (aIndex < FCount) {
    std::memmove(Slot(aIndex + 1), Slot(aIndex), static_cast<size_t>(FCount - aIndex) * slot);
  }
  // The whole slot is zeroed first so the padding bytes past FActElemSize are zero; Exchange and
  // Move copy whole slots.
  std::memset(Slot(aIndex), 0, slot);
  if (FActElemSize > 0) std::memcpy(Slot(aIndex), aItem, static_cast<size_t>(FActElemSize));
  // One record is always sorted; any other plain insert clears the flag, and InsertSorted sets it
  // again.
  FIsSorted = FCount == 0;
  ++FCount;
  return true;
}

bool TRecordList::Delete(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "Delete", aIndex);
  --FCount;
  if (aIndex < FCount) {
    std::memmove(Slot(aIndex), Slot(aIndex + 1),
                 static_cast<size_t>(FCount - aIndex) * static_cast<size_t>(FElementSize));
  }
  // Deleting never breaks the order, so the flag only ever turns true here, once one record or
  // none is left.
  if (FCount <= 1) FIsSorted = true;
  return true;
}

bool TRecordList::Exchange(int32_t aIndex1, int32_t aIndex2) {
  if (aIndex1 < 0 || aIndex1 >= FCount) ListError(TListErrorKind::IndexOutOfRange, "Exchange", aIndex1);
  if (aIndex2 < 0 || aIndex2 >= FCount) ListError(TListErrorKind::IndexOutOfRange, "Exchange", aIndex2);
  unsigned char* a = Slot(aIndex1);
  unsigned char* b = Slot(aIndex2);
  for (int32_t i = 0; i < FElementSize; ++i) std::swap(a[i], b[i]);
  FIsSorted = false;
  return true;
}

bool TRecordList::Move(int32_t aCurIndex, int32_t aNewIndex) {
  if (aCurIndex < 0 || aCurIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "Move", aCurIndex);
  if (aNewIndex < 0 || aNewIndex >= FCount) ListError(TListErrorKind::IndexOutOfRange, "Move", aNewIndex);
  if (aCurIndex != aNewIndex) {
    // The slot is copied before Delete shifts it. After the delete, aNewIndex is at most the new
    // count, so moving 0 to 3 in five records leaves the record at index 3.
    std::vector<unsigned char> aside(Slot(aCurIndex), Slot(aCurIndex) + FElementSize);
    Delete(aCurIndex);
    Insert(aNewIndex, aside.data());
  }
  // The flag is cleared even when both indexes are equal.
  FIsSorted = false;
  return true;
}

void TRecordList::Clear() {
  // Memory is kept; the slot bytes stay until they are overwritten.
  FCount = 0;
  FIsSorted = true;
}

void* TRecordList::First() { return FCount == 0 ? nullptr : Slot(0); }

void* TRecordList::Last() { return FCount == 0 ? nullptr : Slot(FCount - 1); }

// Records 10,20,30 searched for 25: middle 1 (20<25) sets low 2; middle 2 (30>25) sets high 1; the
// loop ends with aIndex 2.
bool TRecordList::BinarySearch(const void* aItem, TCompareFunc aCompare, int32_t& aIndex) {
  int32_t low = 0;
  int32_t high = FCount - 1;
  while (high >= low) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t r = aCompare(Slot(middle), const_cast<void*>(aItem));
    if (r < 0) {
      low = middle + 1;
    } else if (r > 0) {
      high = middle - 1;
    } else {
      aIndex = middle;
      return true;
    }
  }
  aIndex = low;
  return false;
}

int32_t TRecordList::IndexOf(const void* aItem, TCompareFunc aCompare) {
  // With equal records present, binary search may return any of them, while the scan below returns
  // the first.
  if (FIsSorted) {
    int32_t ix;
    return BinarySearch(aItem, aCompare, ix) ? ix : -1;
  }
  for (int32_t i = 0; i < FCount; ++i) {
    if (aCompare(Slot(i), const_cast<void*>(aItem)) == 0) return i;
  }
  return -1;
}

int32_t TRecordList::InsertSorted(const void* aItem, TCompareFunc aCompare) {
  // Duplicates are not inserted; the index of the existing equal record is returned.
  if (!FIsSorted) ListError(TListErrorKind::SortedInsertUnsorted, "InsertSorted", 0);
  int32_t ix;
  if (!BinarySearch(aItem, aCompare, ix)) {
    Insert(ix, aItem);
    // Insert cleared the flag, but the position found keeps the order, so it is set again.
    FIsSorted = true;
  }
  return ix;
}

int32_t TRecordList::Remove(const void* aItem, TCompareFunc aCompare) {
  const int32_t ix = IndexOf(aItem, aCompare);
  // Returns the index that was removed, or -1 when nothing matched.
  if (ix >= 0) Delete(ix);
  return ix;
}
