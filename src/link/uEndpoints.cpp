#include "link/uEndpoints.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/System.h"

namespace {

struct TEndpointRow {
  TEndpoint endpoint;
  const char* key;
  const char* fallback;
};

// Rows must stay in TEndpoint order, because Row indexes the table by the enum's value.
constexpr TEndpointRow kEndpoints[kEndpointCount] = {
    {TEndpoint::SearchBaidu, "SEARCH_BAIDU", "https://www.baidu.com"},
    {TEndpoint::SearchGoogle, "SEARCH_GOOGLE", "https://www.google.com"},
    {TEndpoint::SearchTaobao, "SEARCH_TAOBAO", "https://s.taobao.com"},
    {TEndpoint::SearchVideo, "SEARCH_VIDEO", "https://v.baidu.com"},
    {TEndpoint::SearchPicture, "SEARCH_PICTURE", "https://image.baidu.com"},
    {TEndpoint::SearchQuestion, "SEARCH_QUESTION", "https://zhidao.baidu.com"},
    {TEndpoint::Favicon, "FAVICON", "https://www.google.com"},
    {TEndpoint::Config, "CONFIG", "https://www.vantri.example"},
};

const TEndpointRow& Row(TEndpoint e) { return kEndpoints[static_cast<int>(e)]; }

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    // Only s is lowered, so prefix must be written in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view EndpointKey(TEndpoint e) { return Row(e).key; }
std::string_view EndpointDefault(TEndpoint e) { return Row(e).fallback; }

std::string NormalizeEndpoint(std::string_view value, std::string_view fallback) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  std::string scheme;
  if (StartsWithNoCase(value, "https://")) {
    scheme = "https://";
  } else if (StartsWithNoCase(value, "http://")) {
    scheme = "http://";
  } else {
    return std::string(fallback);
  }
  std::string_view rest = value.substr(scheme.size());
  // Everything before the first colon is the host, so a path or query after the host fails the
  // character check below.
  size_t colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  if (host.empty()) return std::string(fallback);
  for (char c : host)
    if (!IsHostChar(c)) return std::string(fallback);
  if (colon != std::string_view::npos) {
    std::string_view port = rest.substr(colon + 1);
    // At most five digits keeps n well within long; the range test then rejects 0 and values such
    // as 99999.
    if (port.empty() || port.size() > 5) return std::string(fallback);
    long n = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::string(fallback);
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return std::string(fallback);
  }
  return scheme + std::string(rest);
}

std::string ReadEndpoint(rtl::TIniFile& ini, TEndpoint e) {
  return NormalizeEndpoint(ini.ReadString(kEndpointsSection, EndpointKey(e), ""), EndpointDefault(e));
}

std::string ReadEndpoint(std::string_view folder, TEndpoint e) {
  rtl::TIniFile ini(rtl::PathJoin(folder, "User.ini"));
  return ReadEndpoint(ini, e);
}
