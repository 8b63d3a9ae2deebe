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

// What the user typed names the address a page shows: the same after NormalizeAddress, the
// scheme and host without letter case, the path, query and fragment exactly, with "http://host"
// the same as "http://host/" (the engine adds the "/"). Nothing names an empty address.
bool SameAddress(const std::string& typed, const std::string& shown);

// A javascript: address: a script to run in the page on show, never a page's own address.
bool IsScriptAddress(const std::string& address);

}  // namespace rtl
