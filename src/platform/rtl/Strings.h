// Text helpers: UTF-8 inside the programs, GBK (the one ANSI code page) at the edges,
// UTF-16 unit counts where fixed-size fields are measured in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// UTF-8 to GBK; a character GBK cannot hold becomes "?" (the code page's default character).
std::string Utf8ToGbk(std::string_view utf8);
// GBK to UTF-8; a byte sequence that is not GBK becomes "?".
std::string GbkToUtf8(std::string_view gbk);

// The text up to its first CR or LF: a value that must stay on one line of a file.
std::string_view FirstLine(std::string_view s);

// Number of UTF-16 code units the UTF-8 text takes (a character outside the BMP counts two).
size_t Utf16Length(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-8 to code points and back; a malformed byte becomes U+FFFD, and so does a value that is not a
// character (a surrogate, beyond U+10FFFF) on the way back.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);
// The longest prefix of the text that holds at most maxUnits UTF-16 units, cut on a character boundary.
std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits);
// The longest prefix whose GBK form holds at most maxBytes bytes, cut on a character boundary.
std::string CutToGbkBytes(std::string_view utf8, size_t maxBytes);

// Removes characters up to and including blank (control characters and spaces) at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Folds only the ASCII letters A-Z to lower case; every other byte stays as it is.
std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

// The class library's integer rules: leading blanks skipped, optional sign, decimal digits that
// fit a signed 32-bit integer, or hexadecimal after "$", "x", "X", "0x", "0X" (at most eight
// significant digits, the 32-bit pattern taken as it is). Anything else, trailing blanks
// included, fails.
bool TryStrToInt(std::string_view s, int32_t& value);
int32_t StrToIntDef(std::string_view s, int32_t def);
// The same rules with signed decimal only: "$1F", "0x10" and "x20" fail.
bool TryDecimalStrToInt(std::string_view s, int32_t& value);
int32_t DecimalStrToIntDef(std::string_view s, int32_t def);
std::string IntToStr(int64_t value);

}  // namespace rtl
