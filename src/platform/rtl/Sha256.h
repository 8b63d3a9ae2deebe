// SHA-256 of bytes in memory, as 64 lower-case hex digits (OpenSSL's EVP digest).
#pragma once

#include <string>
#include <string_view>

namespace rtl {

std::string Sha256Hex(std::string_view data);

// True when text is exactly 64 hex digits (either case): the form a SHA-256 is given in.
bool IsSha256Hex(std::string_view text);

// Two SHA-256 texts name the same digest (hex digits compared without regard to case).
bool SameSha256(std::string_view a, std::string_view b);

}  // namespace rtl
