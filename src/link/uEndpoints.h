// The remote services both programs talk to, as settings: User.ini [ENDPOINTS] holds one
// "scheme://host[:port]" per service. The shell's search box, the start page's search kinds,
// the favicon service and the configuration document each add their own path and query.
// Defaults use https; a value that is not http(s)://host[:port] gives the default, so a setting
// can never point a search or a download at a file, a script or somebody's path.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/IniFiles.h"

enum class TEndpoint {
  SearchBaidu,     // shell search box and start-page kind 1
  SearchGoogle,    // shell search box and start-page kind 2
  SearchTaobao,    // shell search box
  SearchVideo,     // start-page kind 4
  SearchPicture,   // start-page kind 5
  SearchQuestion,  // start-page kind 6
  Favicon,         // favicon service
  Config,          // remote configuration document
};
inline constexpr int kEndpointCount = 8;

inline constexpr char kEndpointsSection[] = "ENDPOINTS";

// The key of an endpoint in [ENDPOINTS] ("SEARCH_BAIDU", ... "FAVICON", "CONFIG").
std::string_view EndpointKey(TEndpoint e);
// Its built-in value, "https://host".
std::string_view EndpointDefault(TEndpoint e);

// value trimmed, with trailing "/" dropped, when it is "http://" or "https://" (either case)
// followed by a host of letters, digits, ".", "-", "_" and an optional ":port" (1..65535);
// otherwise fallback. The scheme comes back in lower case.
std::string NormalizeEndpoint(std::string_view value, std::string_view fallback);

// The endpoint as User.ini in folder sets it (the default when the file, the key or a usable
// value is missing).
std::string ReadEndpoint(std::string_view folder, TEndpoint e);
// The same from a User.ini already open, so its other settings and the endpoints cost one read.
std::string ReadEndpoint(rtl::TIniFile& ini, TEndpoint e);
