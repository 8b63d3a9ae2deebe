// Hash tables from a text or an integer key to an untyped item pointer: open addressing with
// linear probing over a prime number of slots, grown when more than two thirds full. Each table
// has its own re-entrant lock, so any thread may call it, and its callbacks may call it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/uRecordList.h"
#include "platform/rtl/SyncObjs.h"

// Called with the item of every entry Clear (and so the destructor) drops: the owner's chance
// to free items, which the tables never own.
using TOnRomveHash = std::function<void(void* Buf)>;
// Called by Touch with the item of every entry and the caller's value.
using TOnTouch = std::function<void(void* Buf, int32_t WParam)>;

// The slot count for a requested size: a prime not below it (from the built-in table up to
// 4099, by trial division up to 4099 squared), the odd value itself beyond that.
int32_t GetClosestPrime(int32_t n);

// The PJW hash over the UTF-16 code units of the (UTF-8) text.
uint32_t HashKeyText(std::string_view key);
// The same over the signed decimal text of the integer.
uint32_t HashKeyInt(int32_t key);

// Key handling of the two tables. The text table owns a copy of every key it holds.
struct TTextKeyTraits {
  using Key = std::string_view;
  struct Slot {
    std::string* Key;  // owned by the table while InUse
    void* Item;
    uint32_t Hash;  // the key's full hash: probes and rebuilds skip most text compares
    uint8_t InUse;
  };
  static uint32_t Hash(std::string_view key) { return HashKeyText(key); }
  static bool Equal(const Slot& s, std::string_view key) { return *s.Key == key; }
  static void StoreKey(Slot& s, std::string_view key) { s.Key = new std::string(key); }
  static void ReleaseKey(Slot& s) {
    delete s.Key;
    s.Key = nullptr;
  }
};

struct TIntKeyTraits {
  using Key = int32_t;
  struct Slot {
    int32_t Key;
    void* Item;
    uint32_t Hash;
    uint8_t InUse;
  };
  static uint32_t Hash(int32_t key) { return HashKeyInt(key); }
  static bool Equal(const Slot& s, int32_t key) { return s.Key == key; }
  static void StoreKey(Slot& s, int32_t key) { s.Key = key; }
  static void ReleaseKey(Slot& s) { s.Key = 0; }
};

template <typename Traits>
class THashTable {
 public:
  using TKey = typename Traits::Key;

  explicit THashTable(int32_t TableSize);
  ~THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  // False when the key is present (the stored item stays) or no free slot was found.
  bool Insert(TKey FKey, void* FItem);
  // True with the item; false with FItem null.
  bool Find(TKey FKey, void*& FItem);
  // False when absent; otherwise removes the entry and re-seats the rest of its probe run.
  bool Delete(TKey FKey);
  // Empties the table, then calls OnRomve with every dropped item (in slot order).
  void Clear();
  // Calls OnTouch(item, WParam) for every entry in slot order.
  void Touch(int32_t WParam);

  int32_t Count() const;
  int32_t SlotCount() const;

  TOnRomveHash OnRomve;
  TOnTouch OnTouch;

 protected:
  mutable rtl::TCriticalSection FHashCS;

 private:
  using Slot = typename Traits::Slot;
  Slot* SlotAt(TRecordList& table, int32_t ix) { return static_cast<Slot*>(table.First()) + ix; }
  // The slot holding the key (found), the free slot where it would go, or -1 (table full).
  int32_t FindSlot(TRecordList& table, TKey key, uint32_t hash, bool& found);
  // The first free slot of the probe run from the hash's home slot, or -1 (table full).
  int32_t FindFree(TRecordList& table, uint32_t hash);
  // Seats an entry whose key storage is already made (no copy); false when the table is full.
  bool Place(TRecordList& table, const Slot& entry);
  void ResizeTable(int32_t size);

  int32_t FCount = 0;
  std::unique_ptr<TRecordList> FTable;
};

extern template class THashTable<TTextKeyTraits>;
extern template class THashTable<TIntKeyTraits>;

// Text keys compare exactly, case and every character included.
class THashLineClass : public THashTable<TTextKeyTraits> {
 public:
  explicit THashLineClass(int32_t TableSize = 1024) : THashTable(TableSize) {}
  // A key that is empty or all blanks (characters up to space) is never found.
  bool Find(std::string_view FKey, void*& FItem);
};

// 1000 and -1000 are different keys.
class TIntHashLine : public THashTable<TIntKeyTraits> {
 public:
  explicit TIntHashLine(int32_t TableSize = 1024) : THashTable(TableSize) {}
};
