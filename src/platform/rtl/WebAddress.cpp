#include "platform/rtl/WebAddress.h"

#include <cctype>

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Schemes written without "//" that an address bar still takes as they are.
bool IsOpaqueScheme(const std::string& scheme) {
  static const char* const kSchemes[] = {"about", "data", "javascript", "mailto", "blob", "view-source"};
  for (const char* s : kSchemes)
    if (SameTextAscii(scheme, s)) return true;
  return false;
}

}  // namespace

std::string NormalizeAddress(const std::string& typed) {
  std::string address = Trim(typed);
  if (address.empty()) return address;
  if (address[0] == '/') return "file://" + address;
  // A scheme is letters first, then letters, digits, "+", "-", "."; "localhost:8080" is a host
  // and a port, so without "//" only the schemes that never carry one count.
  size_t colon = address.find(':');
  if (colon != std::string::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(address[0]))) {
    bool schemeChars = true;
    for (size_t i = 0; i < colon; ++i)
      if (!IsSchemeChar(address[i])) schemeChars = false;
    if (schemeChars) {
      if (address.compare(colon, 3, "://") == 0) return address;
      if (IsOpaqueScheme(address.substr(0, colon))) return address;
    }
  }
  return "http://" + address;
}

namespace {

// "scheme://host" with no path gets its "/": the form the engine reports.
std::string WithRootPath(std::string address) {
  const size_t start = address.find("://");
  if (start == std::string::npos) return address;
  if (address.find_first_of("/?#", start + 3) == std::string::npos) address += '/';
  return address;
}

// The scheme and the authority (host, port, user) without case, as they name the same server;
// the rest (path, query, fragment) as it stands, as a server may tell /Doc from /doc.
std::string CaseFolded(const std::string& address) {
  const size_t start = address.find("://");
  if (start == std::string::npos) {
    const size_t colon = address.find(':');
    return colon == std::string::npos ? address : UpperAscii(address.substr(0, colon)) + address.substr(colon);
  }
  const size_t rest = address.find_first_of("/?#", start + 3);
  if (rest == std::string::npos) return UpperAscii(address);
  return UpperAscii(address.substr(0, rest)) + address.substr(rest);
}

}  // namespace

bool SameAddress(const std::string& typed, const std::string& shown) {
  const std::string a = NormalizeAddress(typed), b = Trim(shown);
  if (a.empty() || b.empty()) return false;
  return CaseFolded(WithRootPath(a)) == CaseFolded(WithRootPath(b));
}

bool IsScriptAddress(const std::string& address) {
  return SameTextAscii(Trim(address).substr(0, 11), "javascript:");
}

}  // namespace rtl
