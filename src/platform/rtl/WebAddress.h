// What a text typed into an address box names: the page host loads it, and the shell looks up
// the favicon of the same address.
#pragma once

#include <string>

namespace rtl {

// The address for what the user typed (empty for an empty text): as typed when it carries a
// scheme with "//" or is one of the schemes written without it (about:, data:, javascript:,
// mailto:, blob:, view-source:), "file://" before a path, and "http://" before anything else
// ("localhost:8080" is a host and a port).
std::string NormalizeAddress(const std::string& typed);

}  // namespace rtl
