// A growable array of fixed-size records copied in by value. No lock: the hash tables that
// build on it touch it only under their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uList.h"

class TRecordList {
 public:
  // aElementSize bytes are copied in per record; a slot is that size rounded up to a whole
  // number of pointer-sized words, so records that hold pointers stay aligned.
  explicit TRecordList(int32_t aElementSize);
  ~TRecordList();
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;

  // Address of the slot at aIndex (0 to Count-1).
  void* Items(int32_t aIndex) { return GetItem(aIndex); }
  void* GetItem(int32_t aIndex);
  // Copies ElementSize bytes from aItem; returns the new record's index.
  int32_t Add(const void* aItem);
  bool Insert(int32_t aIndex, const void* aItem);
  bool Delete(int32_t aIndex);
  bool Exchange(int32_t aIndex1, int32_t aIndex2);
  bool Move(int32_t aCurIndex, int32_t aNewIndex);
  // Count 0; the capacity is kept.
  void Clear();
  // Slot 0 and slot Count-1; null when the list is empty.
  void* First();
  void* Last();

  // The comparer is always called with the stored record first and aItem second.
  int32_t IndexOf(const void* aItem, TCompareFunc aCompare);
  int32_t InsertSorted(const void* aItem, TCompareFunc aCompare);
  int32_t Remove(const void* aItem, TCompareFunc aCompare);

  int32_t Count() const { return FCount; }
  // Growing fills the new slots with zero bytes; shrinking only lowers the count.
  void SetCount(int32_t aCount);
  int32_t Capacity() const { return FCapacity; }
  void SetCapacity(int32_t aCapacity);
  int32_t ElementSize() const { return FActElemSize; }
  int32_t SlotSize() const { return FElementSize; }
  int32_t MaxCount() const { return FMaxElemCount; }
  bool IsSorted() const { return FIsSorted; }
  const std::string& Name() const { return FName; }
  void SetName(std::string_view aName) { FName = std::string(aName); }

 private:
  [[noreturn]] void ListError(TListErrorKind aKind, const char* aOperation, int32_t aIndex);
  void GrowCapacity();
  // Found: true and the index; absent: false and the insertion index.
  bool BinarySearch(const void* aItem, TCompareFunc aCompare, int32_t& aIndex);
  unsigned char* Slot(int32_t aIndex) {
    return FArray + static_cast<size_t>(aIndex) * static_cast<size_t>(FElementSize);
  }

  int32_t FActElemSize;
  unsigned char* FArray = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FElementSize;
  bool FIsSorted = true;
  int32_t FMaxElemCount;
  std::string FName;
};
