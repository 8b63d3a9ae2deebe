#include "core/uHash.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/rtl/Strings.h"

namespace {

constexpr int32_t kLargestTablePrime = 4099;
constexpr int32_t kTrialLimit = kLargestTablePrime * kLargestTablePrime;  // 16801801
constexpr size_t kPrimeCount = 565;

constexpr std::array<int32_t, kPrimeCount> MakePrimeTable() {
  std::array<bool, kLargestTablePrime + 1> composite{};
  std::array<int32_t, kPrimeCount> primes{};
  size_t count = 0;
  for (int32_t i = 2; i <= kLargestTablePrime; ++i) {
    if (composite[static_cast<size_t>(i)]) continue;
    primes[count++] = i;
    for (int32_t k = i * i; k <= kLargestTablePrime; k += i) composite[static_cast<size_t>(k)] = true;
  }
  return primes;
}

// The 565 primes from 2 to 4099.
constexpr std::array<int32_t, kPrimeCount> kPrimes = MakePrimeTable();
static_assert(kPrimes.front() == 2 && kPrimes.back() == kLargestTablePrime);

// Trial division by the primes from 3 on, up to and including the square root.
bool IsOddPrime(int32_t n) {
  for (size_t i = 1; i < kPrimes.size(); ++i) {
    const int64_t p = kPrimes[i];
    if (p * p > n) break;
    if (n % p == 0) return false;
  }
  return true;
}

inline void PjwStep(uint32_t& h, uint32_t unit) {
  h = (h << 4) + unit;
  const uint32_t top = h & 0xF0000000u;
  if (top != 0) {
    h ^= top >> 24;
    h &= ~0xF0000000u;
  }
}

bool IsBlankText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

int32_t GetClosestPrime(int32_t n) {
  if (n == 2) return 2;
  if (n % 2 == 0) ++n;
  if (n <= kLargestTablePrime) return *std::lower_bound(kPrimes.begin(), kPrimes.end(), n);
  if (n <= kTrialLimit) {
    while (!IsOddPrime(n)) n += 2;
  }
  return n;
}

uint32_t HashKeyText(std::string_view key) {
  uint32_t h = 0;
  // ASCII text is its own UTF-16: no conversion on the common path.
  const bool ascii = std::all_of(key.begin(), key.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (char c : key) PjwStep(h, static_cast<unsigned char>(c));
  } else {
    for (char16_t unit : rtl::Utf8ToUtf16(key)) PjwStep(h, unit);
  }
  return h;
}

uint32_t HashKeyInt(int32_t key) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof(text), key);
  uint32_t h = 0;
  for (const char* p = text; p != result.ptr; ++p) PjwStep(h, static_cast<unsigned char>(*p));
  return h;
}

// ---------------------------------------------------------------------------------------------

template <typename Traits>
THashTable<Traits>::THashTable(int32_t TableSize)
    : FTable(std::make_unique<TRecordList>(static_cast<int32_t>(sizeof(Slot)))) {
  FTable->SetCount(GetClosestPrime(TableSize));
}

template <typename Traits>
THashTable<Traits>::~THashTable() {
  Clear();
}

template <typename Traits>
int32_t THashTable<Traits>::FindSlot(TRecordList& table, TKey key, uint32_t hash, bool& found) {
  const int32_t slots = table.Count();
  const int32_t start = static_cast<int32_t>(hash % static_cast<uint32_t>(slots));
  int32_t ix = start;
  do {
    const Slot* s = SlotAt(table, ix);
    if (s->InUse == 0) {
      found = false;
      return ix;
    }
    if (s->Hash == hash && Traits::Equal(*s, key)) {
      found = true;
      return ix;
    }
    if (++ix == slots) ix = 0;
  } while (ix != start);
  found = false;
  return -1;
}

template <typename Traits>
int32_t THashTable<Traits>::FindFree(TRecordList& table, uint32_t hash) {
  const int32_t slots = table.Count();
  const int32_t start = static_cast<int32_t>(hash % static_cast<uint32_t>(slots));
  int32_t ix = start;
  do {
    if (SlotAt(table, ix)->InUse == 0) return ix;
    if (++ix == slots) ix = 0;
  } while (ix != start);
  return -1;
}

// Keys in the table are unique, so re-seating an entry only needs the first free slot of its run.
template <typename Traits>
bool THashTable<Traits>::Place(TRecordList& table, const Slot& entry) {
  const int32_t ix = FindFree(table, entry.Hash);
  if (ix < 0) return false;
  Slot* s = SlotAt(table, ix);
  *s = entry;
  s->InUse = 1;
  return true;
}

template <typename Traits>
void THashTable<Traits>::ResizeTable(int32_t size) {
  if (size <= FTable->Count()) return;
  // Everything that can fail happens before the first entry moves: a failure leaves the old
  // table, which already holds the newest entry, in place.
  auto fresh = std::make_unique<TRecordList>(static_cast<int32_t>(sizeof(Slot)));
  fresh->SetCount(size);
  int32_t placed = 0;
  for (int32_t i = 0; i < FTable->Count(); ++i) {
    const Slot* s = SlotAt(*FTable, i);
    if (s->InUse != 0 && Place(*fresh, *s)) ++placed;
  }
  // The key storage moved with the entries; the old slots are dropped without releasing it.
  FTable = std::move(fresh);
  FCount = placed;
}

template <typename Traits>
bool THashTable<Traits>::Insert(TKey FKey, void* FItem) {
  rtl::TLockGuard lock(FHashCS);
  bool found;
  const uint32_t hash = Traits::Hash(FKey);
  const int32_t ix = FindSlot(*FTable, FKey, hash, found);
  if (found || ix < 0) return false;
  Slot* s = SlotAt(*FTable, ix);
  Traits::StoreKey(*s, FKey);
  s->Item = FItem;
  s->Hash = hash;
  s->InUse = 1;
  ++FCount;
  const int64_t slots = FTable->Count();
  if (3 * static_cast<int64_t>(FCount) > 2 * slots) {
    ResizeTable(GetClosestPrime(static_cast<int32_t>(std::min<int64_t>(2 * slots + 1, INT32_MAX))));
  }
  return true;
}

template <typename Traits>
bool THashTable<Traits>::Find(TKey FKey, void*& FItem) {
  rtl::TLockGuard lock(FHashCS);
  bool found;
  const int32_t ix = FindSlot(*FTable, FKey, Traits::Hash(FKey), found);
  FItem = found ? SlotAt(*FTable, ix)->Item : nullptr;
  return found;
}

template <typename Traits>
bool THashTable<Traits>::Delete(TKey FKey) {
  rtl::TLockGuard lock(FHashCS);
  bool found;
  int32_t ix = FindSlot(*FTable, FKey, Traits::Hash(FKey), found);
  if (!found) return false;
  Slot* s = SlotAt(*FTable, ix);
  Traits::ReleaseKey(*s);
  s->Item = nullptr;
  s->InUse = 0;
  --FCount;
  // Re-seat the rest of the probe run, so that no entry is left behind the gap where a
  // search would stop.
  const int32_t slots = FTable->Count();
  for (ix = ix + 1 == slots ? 0 : ix + 1;; ix = ix + 1 == slots ? 0 : ix + 1) {
    Slot* t = SlotAt(*FTable, ix);
    if (t->InUse == 0) break;
    const Slot entry = *t;
    t->InUse = 0;
    Place(*FTable, entry);
  }
  return true;
}

template <typename Traits>
void THashTable<Traits>::Clear() {
  rtl::TLockGuard lock(FHashCS);
  // The table is emptied before any callback runs, so a callback that uses the table again
  // sees it empty and cannot disturb the walk.
  std::vector<void*> dropped;
  dropped.reserve(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FTable->Count(); ++i) {
    Slot* s = SlotAt(*FTable, i);
    if (s->InUse == 0) continue;
    dropped.push_back(s->Item);
    Traits::ReleaseKey(*s);
    s->Item = nullptr;
    s->InUse = 0;
  }
  FCount = 0;
  if (OnRomve) {
    const TOnRomveHash onRomve = OnRomve;
    for (void* item : dropped) onRomve(item);
  }
}

template <typename Traits>
void THashTable<Traits>::Touch(int32_t WParam) {
  rtl::TLockGuard lock(FHashCS);
  if (!OnTouch) return;
  const TOnTouch onTouch = OnTouch;
  // The slot list is looked up afresh for every slot: a callback may insert or delete.
  for (int32_t i = 0; i < FTable->Count(); ++i) {
    const Slot* s = SlotAt(*FTable, i);
    if (s->InUse != 0) onTouch(s->Item, WParam);
  }
}

template <typename Traits>
int32_t THashTable<Traits>::Count() const {
  rtl::TLockGuard lock(FHashCS);
  return FCount;
}

template <typename Traits>
int32_t THashTable<Traits>::SlotCount() const {
  rtl::TLockGuard lock(FHashCS);
  return FTable->Count();
}

template class THashTable<TTextKeyTraits>;
template class THashTable<TIntKeyTraits>;

bool THashLineClass::Find(std::string_view FKey, void*& FItem) {
  if (IsBlankText(FKey)) {
    FItem = nullptr;
    return false;
  }
  return THashTable::Find(FKey, FItem);
}
