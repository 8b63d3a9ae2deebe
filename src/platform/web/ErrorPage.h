// The page shown in place of one that could not be loaded, in Chinese: it names the address and
// the reason.
#pragma once

#include <string>

namespace web {

// The reason of a failed load or download in words, from the engine's error: its domain (the
// GLib quark's name), code and message. Known failures have a text of their own; any other is
// a general one with its code: the engine's message may be English, and is never shown.
std::string LoadErrorReason(const std::string& domain, int code, const std::string& message);

// Text made safe inside markup (the certificate page's too).
std::string EscapedHtml(const std::string& text);

// The error page's markup, UTF-8; address and reason are escaped.
std::string ErrorPageHtml(const std::string& address, const std::string& reason);

}  // namespace web
