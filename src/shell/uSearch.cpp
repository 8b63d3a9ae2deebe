/*
 * Maps each search engine to its query pattern and icon, and builds a search address by
 * percent-encoding the text into the pattern after the endpoint.
 */
#include "shell/uSearch.h"

std::string_view SreachPattern(TSreachWeb engine) {
  switch (engine) {
    case swBaidu:
      return "/s?wd=%s";
    case swGoogle:
      return "/search?q=%s";
    case swTaobao:
      return "/browse/search_auction.htm?q=%s";
  }
  // A value outside the enum falls back to the first engine's pattern.
  return "/s?wd=%s";
}

std::string_view SreachIconFile(TSreachWeb engine) {
  switch (engine) {
    case swBaidu:
      return "search_baidu.ico";
    case swGoogle:
      return "search_google.ico";
    case swTaobao:
      return "search_taobao.ico";
  }
  return "search_baidu.ico";
}

std::string PercentEncodeUtf8(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Works byte by byte, so each byte of a multi-byte character becomes its own escape; a space
  // becomes %20.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      // High nibble, then low: byte 0x2F gives %2F.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Example: Google and the text "a b" give the endpoint followed by /search?q=a%20b.
std::string BuildSreachURL(std::string_view endpoint, TSreachWeb engine, std::string_view text) {
  const std::string_view pattern = SreachPattern(engine);
  const size_t at = pattern.find("%s");
  std::string url(endpoint);
  url += pattern.substr(0, at);
  // The encoded text holds no "%s" of its own to be replaced again: its "%" is "%25".
  url += PercentEncodeUtf8(text);
  url += pattern.substr(at + 2);
  return url;
}
