// How one attribute of Skin.xml is read into a record field. Every reader takes the attribute's
// text (empty when the attribute is missing) and never fails: a text that does not fit the
// field's form gives the field's default or fallback. The one exception is the counted state
// list, which raises ESkinLoadError to end the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Types.h"
#include "skin/uSkinRecords.h"

namespace pugi {
class xml_document;
}

namespace skinxml {

// Reads and parses a skin file as the skin loader does (GBK converted to UTF-8; a file that is
// not well-formed is refused); false, with doc empty, when it is missing or refused.
bool LoadSkinDocument(const std::string& path, pugi::xml_document& doc);

// Ends a load of Skin.xml; caught by TSkinControl::LoadSkinXml and never seen outside it.
class ESkinLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits at commas; blanks and control characters around items are dropped and also separate
// items; "..." quotes an item that may hold commas and blanks ("" inside stands for one quote);
// two commas in a row give an empty item, and so does a comma at the very end. An empty (or
// all-blank) text gives no items.
std::vector<std::string> ReadList(std::string_view text);

// Optional leading blanks, optional sign, decimal digits that fit 32 bits, or hexadecimal after
// "$", "x", "X", "0x", "0X" (eight significant digits at most, the bit pattern kept: $FFFFFFFF is
// -1). Anything else, trailing blanks included, gives def.
int32_t ReadNumber(std::string_view text, int32_t def);

// The text cut to its longest prefix whose GBK form holds at most maxBytes bytes.
std::string ReadText(std::string_view text, size_t maxBytes);

// True only for "true" exactly; trimmed first (blanks and control characters) when asked.
bool ReadFlag(std::string_view text, bool trimmed);

// Exactly two items: each a number with its item default; otherwise the fallback.
rtl::TPoint ReadPair(std::string_view text, rtl::TPoint itemDefaults, rtl::TPoint fallback);
// The window size: the first two items whenever there are at least two (defaults 800, 600).
rtl::TPoint ReadWindowSize(std::string_view text);

// Exactly four items: Left, Top, Right, Bottom, each with its item default; otherwise fallback.
rtl::TRect ReadRect(std::string_view text, rtl::TRect itemDefaults, rtl::TRect fallback);

// Exactly n items: entry i := number of item i with default i, low 8 bits; otherwise 0, 1, 2 (, 3).
// Writes entries [0, n) only.
void ReadStateList(std::string_view text, uint8_t* entries, size_t n);
template <size_t N>
void ReadStateList(std::string_view text, std::array<uint8_t, N>& list) {
  ReadStateList(text, list.data(), N);
}

// The counted state list of the shared pictures: when the list has exactly count items, entries
// [0..2] := items 0..2 (defaults 0, 1, 2); otherwise 0, 1, 2. A count below three matched by as
// many items has no third item to read: the entries it has are written and the load ends with
// ESkinLoadError.
void ReadCountedStateList(std::string_view text, int32_t count, TStateList3& list);

// The six corner texts select their value; any other text leaves show as it was.
void ReadShow(std::string_view text, TShow& show);
// The two-way corner: "left" gives tsLeft, any other text tsRight.
TShow ReadShowTwoWay(std::string_view text);
// The two-sided corner: "left" gives tsLeft, "right" tsRight, any other text leaves show.
void ReadShowTwoSided(std::string_view text, TShow& show);

}  // namespace skinxml
