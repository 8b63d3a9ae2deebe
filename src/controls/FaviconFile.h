// The favicon cache's one naming rule, shared by the shell, the tab button and the suggestion
// list: a page address names the file host + "_favicon.png" in the cache folder.
//
// The host comes from page text, so only characters a host (with its port) can hold are kept:
// the name can never hold a path separator or be "." or "..", whatever the address says.
#pragma once

#include <string>
#include <string_view>

// The host of an address by the cache's rule: trimmed and lower-cased, everything up to the
// first "://" removed, cut at the first "/", "?" or "#", and a "user:password@" in front
// dropped (credentials never reach a file name or the favicon service). An address that yields
// nothing is used whole.
std::string FaviconHost(std::string_view sURL);
// The same without the fallback: empty when the address names no host.
std::string FaviconAddressHost(std::string_view sURL);

// host + "_favicon.png" with only ASCII letters and digits, '.', '-', '_', ':' (the port) and
// non-ASCII bytes (names of international hosts) kept; empty when no such character is left.
std::string FaviconFileName(std::string_view sURL);

// folder + "/" + FaviconFileName(sURL); empty when the name is empty.
std::string FaviconPath(std::string_view folder, std::string_view sURL);

// The cache folder's default name, beside the programs.
inline constexpr char kIcoCacheFolder[] = "IcoCache";

// The cache folder's name for the whole process (the shell sets it from its settings); the
// shell writes and the tab button and the suggestion list look in the same folder.
void SetIcoCacheDirName(std::string name);
std::string IcoCacheDirName();
// root (the program folder when empty) + "/" + IcoCacheDirName().
std::string IcoCacheFolder(std::string_view root = {});
