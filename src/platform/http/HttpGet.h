// The one HTTP GET of the whole system: a whole body into memory over libcurl, on the caller's
// thread (a worker's, never the window's). Every download of both programs comes through here,
// so the safe rules live in one place:
// - http:// and https:// only, also on every redirect (at most 5), and never from https back
//   to http; TLS peer and host verification always on (a test passes its CA file in the
//   options; the environment is never read for it);
// - a connect time-out, a whole-transfer time-out (0: none) and a low-speed limit;
// - a size cap; a status outside 2xx, an empty body, a body over the cap or short of its
//   Content-Length fails and keeps nothing;
// - a cancel query asked in the transfer-info callback, which libcurl runs at least once a
//   second even while no byte flows, so a stalled transfer still ends promptly;
// - progress events: begin once a 2xx reply's headers are in, work per chunk, end only after
//   the complete body.
// One THttpClient belongs to one thread; it keeps its connection between GETs unless asked not to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace http {

enum class TGetError {
  None,
  BadURL,        // not http(s), or unparsable
  BadRedirect,   // a redirect to another scheme, https to http, or more than 5
  Connect,       // no connection (refused, unknown host)
  Timeout,       // connect, whole-transfer or low-speed limit
  Tls,           // certificate or handshake
  Status,        // a final status outside 2xx
  Empty,         // a 2xx reply without a body
  TooLarge,      // over MaxBytes
  Short,         // the connection ended before Content-Length bytes
  Cancelled,     // the cancel query answered true, or a work event asked to stop
  Transfer,      // any other transfer failure
};

// A readable name of an error ("timeout", "status"...) for stderr lines and traces.
const char* ErrorName(TGetError e);

struct TGetOptions {
  uint32_t ConnectTimeoutSec = 10;
  uint32_t TotalTimeoutSec = 30;  // 0: no whole-transfer limit
  // A transfer slower than LowSpeedBytes per second for LowSpeedTimeSec seconds fails (0: off).
  uint32_t LowSpeedBytes = 0;
  uint32_t LowSpeedTimeSec = 0;
  uint64_t MaxBytes = 4u << 20;
  std::string CaFile;             // empty: the system's trust store
  bool FreshConnection = false;   // drop a connection kept from an earlier GET first

  // Asked often during the transfer, also while no data flows; true stops it (Cancelled).
  std::function<bool()> Cancelled;
  // total: the reply's Content-Length, 0 when it names none. Once, when a 2xx reply's headers
  // are in (a redirect's reply raises nothing).
  std::function<void(int64_t total)> OnBegin;
  // count: body bytes received so far, after each chunk; false stops the transfer (Cancelled).
  std::function<bool(int64_t count)> OnWork;
  // Only after a complete body that is kept.
  std::function<void()> OnEnd;

  // A download's wishes. Extra request headers, "Name: value" each (its cookies, its referrer;
  // a User-Agent here replaces ours).
  std::vector<std::string> Headers;
  // The header lines of the 2xx reply whose body follows, once, before its first byte.
  std::function<void(const std::vector<std::string>& lines)> OnHeaders;
  // When set, the body goes here block by block instead of into Body, and an empty body is no
  // failure; false stops the transfer (Cancelled). Whole means: the declared length came, or a
  // chunked body ended with its last chunk (libcurl fails a body cut before either).
  std::function<bool(const char* data, size_t size)> OnData;
};

struct TGetResult {
  TGetError Error = TGetError::None;
  long Status = 0;          // the last reply's status, 0 when none came
  std::string Body;         // empty unless Ok()
  std::string FinalURL;     // the address the body came from
  std::string Message;      // libcurl's words when it failed (for a stderr line)
  bool Ok() const { return Error == TGetError::None; }
};

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  TGetResult Get(const std::string& url, const TGetOptions& options);
  // Closes a kept connection; the next GET connects anew.
  void Disconnect();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// One GET on a client of its own.
TGetResult Get(const std::string& url, const TGetOptions& options);

}  // namespace http
