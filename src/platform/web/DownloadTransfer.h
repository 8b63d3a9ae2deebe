// Our own transfer of a download whose end the engine cannot vouch for. The engine calls a
// chunked body that stops before its last chunk, and a compressed body cut short, finished
// (and so does the engine's HTTP library on its own). This transfer goes through our HTTP GET
// (libcurl, which fails a chunked body without its last chunk and a body short of its declared
// length), asks for the identity encoding, and decodes a compressed body that comes anyway
// itself, to the compressed stream's end: only a body whose end was seen is whole.
//
// Made, started and cancelled on the window thread; the transfer runs on a worker of its own
// that writes the file and posts progress and the end back to the main loop. The owner may go
// first: the worker then ends on its own, telling no one.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace web::detail {

class TOwnTransfer {
 public:
  // done: ok, or the reason in Chinese (empty with cancelled set when Cancel ended it).
  struct TCallbacks {
    std::function<void(uint64_t received, uint64_t total)> progress;
    std::function<void(bool ok, bool cancelled, const std::string& reason)> done;
  };

  // GET of url into the open file fd (which the transfer closes), with the page's cookies and
  // the engine's request headers (its Referer, its user agent).
  TOwnTransfer(WebKitDownload* download, const std::string& url, int fd, TCallbacks callbacks);
  ~TOwnTransfer();
  TOwnTransfer(const TOwnTransfer&) = delete;
  TOwnTransfer& operator=(const TOwnTransfer&) = delete;

  void Start();
  void Cancel();

  struct TImpl;

 private:
  // Shared with the calls in flight: it lives until the last of them has come back.
  std::shared_ptr<TImpl> m_Impl;
};

// Whether the engine can tell a whole body of this response from a cut one: an identity body of
// a declared length (what arrived is then counted against it).
bool EngineCanCheckEnd(WebKitURIResponse* response);

}  // namespace web::detail
