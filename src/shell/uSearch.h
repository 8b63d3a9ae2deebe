// The search box's engines and the query address of a search.
#pragma once

#include <string>
#include <string_view>

enum TSreachWeb { swBaidu, swGoogle, swTaobao };

// The engine's query address pattern after its endpoint: "/s?wd=%s", "/search?q=%s",
// "/browse/search_auction.htm?q=%s".
std::string_view SreachPattern(TSreachWeb engine);
// The engine's icon file in the skin folder: "search_baidu.ico", ...
std::string_view SreachIconFile(TSreachWeb engine);

// The text as UTF-8 bytes, each byte but A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex); a blank
// becomes %20.
std::string PercentEncodeUtf8(std::string_view text);

// endpoint + the engine's pattern, the text percent-encoded and put in once in place of %s.
std::string BuildSreachURL(std::string_view endpoint, TSreachWeb engine, std::string_view text);
