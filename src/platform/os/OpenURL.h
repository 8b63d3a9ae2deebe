// Opening a web address with the desktop's default handler of its scheme (GIO reads the
// user's mimeapps.list and .desktop files), with no shell and no external command between,
// started through the launcher (Launcher.h).
#pragma once

#include <string>

namespace os {

// True when url is an http:// or https:// address (scheme compared without regard to case).
bool IsWebURL(const std::string& url);

// Hands an http(s) address to the default handler of its scheme. Anything else (file:,
// javascript:, a bare word) is refused, since it would run or open something local. False when
// refused or when no handler could be started; error then says why.
bool OpenURL(const std::string& url, std::string* error = nullptr);

}  // namespace os
