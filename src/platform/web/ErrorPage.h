// The page shown in place of one that could not be loaded, in Chinese: it names the address and
// the reason.
#pragma once

#include <string>

namespace web {

// The reason of a failed load or download in words, from the engine's error: its domain (the
// GLib quark's name), code and message. Known failures have a text of their own; any other is
// a general one with its code: the engine's message may be English, and is never shown.
std::string LoadErrorReason(const std::string& domain, int code, const std::string& message);

// A failed load the engine ended as cancelled by itself now and then (seen on a server with an
// untrusted certificate, where the same address asked again gives the certificate error).
struct TFailedLoad {
  std::string Domain;        // the error's GLib quark name
  int Code = 0;
  std::string Address;       // the failing address
  std::string PlainRequest;  // the last navigation's address when it asked plainly (GET)
  std::string Retried;       // the address already asked again after such a cancel
  bool Stopped = false;      // the user's stop or the server wait's
};
// Whether the load is asked for once more instead of the user being told: a GET the engine
// cancelled with nobody's stop behind it, not yet asked again.
bool AskAgainAfterEngineCancel(const TFailedLoad& load);

// Text made safe inside markup (the certificate page's too).
std::string EscapedHtml(const std::string& text);

// The error page's markup, UTF-8; address and reason are escaped.
std::string ErrorPageHtml(const std::string& address, const std::string& reason);

}  // namespace web
