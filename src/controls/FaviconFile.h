// The favicon cache's one naming rule, shared by the shell, the tab button and the suggestion
// list: a page address names the file host + "_favicon.png" in the cache folder.
//
// The host comes from page text, so only characters a host (with its port) can hold are kept:
// the name can never hold a path separator or be "." or "..", whatever the address says.
#pragma once

#include <string>
#include <string_view>

// The host of an address by the cache's rule: trimmed and lower-cased, everything up to the
// first "://" removed, cut at the first "/". An address that yields nothing is used whole.
std::string FaviconHost(std::string_view sURL);

// host + "_favicon.png" with only ASCII letters and digits, '.', '-', '_', ':' (the port) and
// non-ASCII bytes (names of international hosts) kept; empty when no such character is left.
std::string FaviconFileName(std::string_view sURL);

// folder + "/" + FaviconFileName(sURL); empty when the name is empty.
std::string FaviconPath(std::string_view folder, std::string_view sURL);

// The folder the tab button and the suggestion list always look in, beside the programs.
inline constexpr char kIcoCacheFolder[] = "IcoCache";
