#include "platform/os/OpenURL.h"

#include <strings.h>

#include "platform/os/Launcher.h"

namespace os {

bool IsWebURL(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

bool OpenURL(const std::string& url, std::string* error) {
  if (!IsWebURL(url) || url.find_first_of("\r\n") != std::string::npos) {
    if (error) *error = "not an http or https address";
    return false;
  }
  // The desktop's application runs as the desktop starts it, in the user's environment.
  return OpenWithSchemeHandler(url, error);
}

}  // namespace os
