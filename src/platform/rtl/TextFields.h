// Fixed UTF-16 text fields of the blocks that travel in window messages: a number of units,
// the text zero-terminated inside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// Zero-fills the field, then copies the UTF-8 text in, cut on a character boundary to the
// field's units less one (the terminating zero).
void FillUtf16Field(char16_t* field, size_t units, std::string_view utf8);
// The text up to the first zero (or the field's end), as UTF-8.
std::string ReadUtf16Field(const char16_t* field, size_t units);

}  // namespace rtl
