/*
 * Fetches one http or https address with libcurl, which is opened with dlopen on the first request
 * rather than linked. THttpClient keeps one easy handle between requests so connections can be
 * reused. Get follows redirects itself, one PerformOne per hop, checking each target's scheme, a
 * hop limit and the time left under a shared deadline. During each perform the header, body and
 * progress callbacks share a TTransfer with Get: they keep only a 2xx reply's body, enforce the
 * byte limit and cancellation, and leave in Stop why they cut the transfer short. Get then folds
 * status, lengths and libcurl codes into one TGetError.
 */
#include "platform/http/HttpGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <type_traits>
#include <utility>

namespace http {

namespace {

// libcurl, with the many libraries of its own, is loaded with the first request rather than with
// the program: it is a good part of a program's loading time. Clients are made as a program
// starts, on its main thread; their requests come later, on their workers.
struct TCurlLib {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Null when the library or one of its functions is missing.
const TCurlLib* LoadCurl() {
  // A function-local static, so the library is opened, resolved and globally initialised once per
  // process, even when first requests race on several threads.
  static const TCurlLib* lib = []() -> const TCurlLib* {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static TCurlLib l;
    bool all = true;
    // Each pointer takes the type of the field it fills; a single missing symbol makes the whole
    // library count as absent.
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      all = all && fn != nullptr;
    };
    find(l.global_init, "curl_global_init");
    find(l.easy_init, "curl_easy_init");
    find(l.easy_cleanup, "curl_easy_cleanup");
    find(l.easy_reset, "curl_easy_reset");
    find(l.easy_setopt, "curl_easy_setopt");
    find(l.easy_getinfo, "curl_easy_getinfo");
    find(l.easy_perform, "curl_easy_perform");
    find(l.easy_strerror, "curl_easy_strerror");
    find(l.url, "curl_url");
    find(l.url_cleanup, "curl_url_cleanup");
    find(l.url_set, "curl_url_set");
    find(l.url_get, "curl_url_get");
    find(l.free, "curl_free");
    find(l.slist_append, "curl_slist_append");
    find(l.slist_free_all, "curl_slist_free_all");
    // If global initialisation fails, LoadCurl returns null for good and no client can open a
    // handle.
    if (!all || l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &l;
  }();
  return lib;
}

// Only where a client holds a handle, so the library is there.
const TCurlLib& Lib() { return *LoadCurl(); }

// "http" or "https" (lower case) when url parses as one of them, else empty.
std::string SchemeOf(const std::string& url) {
  std::string scheme;
  CURLU* u = Lib().url();
  // A parse object that cannot be made, or an address libcurl cannot parse, gives empty.
  if (!u) return scheme;
  if (Lib().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* s = nullptr;
    if (Lib().url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) {
      scheme = s;
      Lib().free(s);
    }
  }
  Lib().url_cleanup(u);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Any other scheme, ftp for one, gives empty, which Get treats as a bad address or a bad
  // redirect.
  return scheme == "http" || scheme == "https" ? scheme : std::string();
}

bool IsRedirect(long status) {
  // 300 and 304 are not here, so Get ends such replies as a status error.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state one perform shares with its callbacks.
struct TTransfer {
  CURL* Curl = nullptr;
  const TGetOptions* Options = nullptr;
  TGetResult* Result = nullptr;
  bool InBody = false;          // the current reply is 2xx: its body is ours
  bool Begun = false;           // OnBegin ran
  int64_t ContentLength = -1;   // of the current reply
  uint64_t Received = 0;        // body bytes of the current reply
  std::vector<std::string> Lines;  // the current reply's header lines
  TGetError Stop = TGetError::None;  // why a callback stopped the transfer
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  const std::string line(data, n);
  // libcurl hands this callback one header line at a time, including the status line and the
  // closing blank line. A status line starts the next reply of the same transfer, so the previous
  // reply's state is dropped.
  if (line.rfind("HTTP/", 0) == 0) {  // a new reply (after a 1xx, say)
    t->InBody = false;
    t->ContentLength = -1;
    t->Lines.clear();
    return n;
  }
  if (line != "\r\n" && line != "\n") {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    // Lines are kept without their CR or LF. The status line and the blank line are never stored,
    // but a Content-Length line is, before the check below.
    t->Lines.push_back(line.substr(0, end));
  }
  if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0) {
    // The 15 characters cover "content-length:"; strtoll skips the blank after the colon.
    t->ContentLength = std::strtoll(line.c_str() + 15, nullptr, 10);
    return n;
  }
  if (line != "\r\n" && line != "\n") return n;
  // The headers of one reply are in: its status decides whether its body is ours.
  long status = 0;
  Lib().easy_getinfo(t->Curl, CURLINFO_RESPONSE_CODE, &status);
  // The headers of redirects and error replies end here, leaving InBody false so their bodies are
  // dropped.
  if (status < 200 || status > 299) return n;
  const TGetOptions& o = *t->Options;
  // Example: with MaxBytes 1000, a Content-Length of 5000 stops the transfer before any body
  // arrives. Returning a count other than n makes libcurl abort, and Stop tells Get the reason.
  if (t->ContentLength > 0 && static_cast<uint64_t>(t->ContentLength) > o.MaxBytes) {
    t->Stop = TGetError::TooLarge;
    return 0;
  }
  t->InBody = true;
  t->Received = 0;
  if (o.OnHeaders) o.OnHeaders(t->Lines);
  if (t->ContentLength > 0 && !o.OnData) t->Result->Body.reserve(static_cast<size_t>(t->ContentLength));
  // Begun keeps OnBegin to one call per perform even if more than one header block is 2xx, while
  // OnHeaders and the reset of Received run for each block.
  if (!t->Begun) {
    t->Begun = true;
    if (o.OnBegin) o.OnBegin(t->ContentLength > 0 ? t->ContentLength : 0);
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  // Counted as taken, so the transfer goes on while these bytes are dropped.
  if (!t->InBody) return n;  // a redirect's or an error page's body: not kept
  const TGetOptions& o = *t->Options;
  if (o.Cancelled && o.Cancelled()) {
    t->Stop = TGetError::Cancelled;
    return 0;
  }
  std::string& body = t->Result->Body;
  // The limit counts this chunk before taking it: with MaxBytes 100, 90 bytes received and a
  // 20-byte chunk, 110 > 100 stops the transfer and keeps nothing of the chunk.
  if (t->Received + n > o.MaxBytes) {
    t->Stop = TGetError::TooLarge;
    return 0;
  }
  t->Received += n;
  // With OnData the bytes go to the caller and Body stays empty, but Received still counts them
  // for the limit, OnWork and the length check in Get.
  if (o.OnData) {
    if (!o.OnData(data, n)) {
      t->Stop = TGetError::Cancelled;
      return 0;
    }
  } else {
    body.append(data, n);
  }
  // OnWork gets the running total of this reply, not the chunk size.
  if (o.OnWork && !o.OnWork(static_cast<int64_t>(t->Received))) {
    t->Stop = TGetError::Cancelled;
    return 0;
  }
  return n;
}

// libcurl calls this also while no body flows, such as during connecting, so Cancelled is polled
// there too; a nonzero return aborts with CURLE_ABORTED_BY_CALLBACK.
int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(user);
  if (t->Options->Cancelled && t->Options->Cancelled()) {
    t->Stop = TGetError::Cancelled;
    return 1;
  }
  return 0;
}

// Codes not listed all become Transfer.
TGetError FromCurl(CURLcode rc) {
  switch (rc) {
    case CURLE_OK: return TGetError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TGetError::BadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return TGetError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return TGetError::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return TGetError::Tls;
    case CURLE_PARTIAL_FILE: return TGetError::Short;
    case CURLE_FILESIZE_EXCEEDED: return TGetError::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK: return TGetError::Cancelled;
    default: return TGetError::Transfer;
  }
}

}  // namespace

const char* ErrorName(TGetError e) {
  switch (e) {
    case TGetError::None: return "ok";
    case TGetError::BadURL: return "bad-url";
    case TGetError::BadRedirect: return "bad-redirect";
    case TGetError::Connect: return "connect";
    case TGetError::Timeout: return "timeout";
    case TGetError::Tls: return "tls";
    case TGetError::Status: return "status";
    case TGetError::Empty: return "empty";
    case TGetError::TooLarge: return "too-large";
    case TGetError::Short: return "short";
    case TGetError::Cancelled: return "cancelled";
    case TGetError::Transfer: return "transfer";
  }
  return "?";
}

struct THttpClient::TImpl {
  CURL* Curl = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* Headers = nullptr;  // the extra request headers of the request under way

  // The handle is made by the first request after the client was made or disconnected.
  ~TImpl() {
    // The handle is cleaned up before the header list is freed, since the handle still refers to
    // that list until then.
    Close();
    FreeHeaders();
  }
  void FreeHeaders() {
    if (Headers) Lib().slist_free_all(std::exchange(Headers, nullptr));
  }
  void Open() {
    // Curl stays null when libcurl could not be loaded, and Get then reports Transfer.
    if (!Curl && LoadCurl()) Curl = Lib().easy_init();
  }
  void Close() {
    if (Curl) Lib().easy_cleanup(std::exchange(Curl, nullptr));
  }

  // One request without following redirects; the callbacks fill result.
  CURLcode PerformOne(const std::string& url, const TGetOptions& o, TTransfer& t, long timeoutMs);
};

CURLcode THttpClient::TImpl::PerformOne(const std::string& url, const TGetOptions& o,
                                        TTransfer& t, long timeoutMs) {
  CURL* c = Curl;
  // The reset clears every option of the previous request, so each one below is set again per hop.
  Lib().easy_reset(c);  // options only: the connection cache stays
  ErrorBuffer[0] = 0;
  Lib().easy_setopt(c, CURLOPT_URL, url.c_str());
  Lib().easy_setopt(c, CURLOPT_ERRORBUFFER, ErrorBuffer);
  Lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  Lib().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  Lib().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Lib().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // followed by hand, hop by hop
  Lib().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  Lib().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.CaFile.empty()) Lib().easy_setopt(c, CURLOPT_CAINFO, o.CaFile.c_str());
  Lib().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(o.ConnectTimeoutSec));
  // A value of 0 from Get means no total timeout was asked for, so none is set.
  if (timeoutMs > 0) Lib().easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (o.LowSpeedBytes > 0 && o.LowSpeedTimeSec > 0) {
    Lib().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.LowSpeedBytes));
    Lib().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.LowSpeedTimeSec));
  }
  // curl_off_t is signed, so a limit at or above INT64_MAX is not passed to libcurl; the callbacks
  // still compare against it.
  if (o.MaxBytes < uint64_t(INT64_MAX))
    Lib().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.MaxBytes));
  Lib().easy_setopt(c, CURLOPT_USERAGENT, "Qelm/1.0");
  // Given headers replace ours of the same name; libcurl keeps the list until the next reset.
  FreeHeaders();
  // Each string is a whole header line in libcurl's form, such as "Accept: text/plain".
  for (const std::string& h : o.Headers) Headers = Lib().slist_append(Headers, h.c_str());
  if (Headers) Lib().easy_setopt(c, CURLOPT_HTTPHEADER, Headers);
  // A proxy from the environment is used, but never for this machine's own addresses.
  Lib().easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  Lib().easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  Lib().easy_setopt(c, CURLOPT_HEADERDATA, &t);
  Lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  Lib().easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // The transfer-info callback below only runs while progress is switched on.
  Lib().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  Lib().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
  Lib().easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  return Lib().easy_perform(c);
}

THttpClient::THttpClient() : FImpl(std::make_unique<TImpl>()) {}
// Defaulted here, where TImpl is complete, so the unique_ptr can delete it.
THttpClient::~THttpClient() = default;

void THttpClient::Disconnect() { FImpl->Close(); }

TGetResult THttpClient::Get(const std::string& url, const TGetOptions& options) {
  TGetResult result;
  // Closing the old handle means Open makes a new one, whose connection cache starts empty.
  if (options.FreshConnection) Disconnect();
  FImpl->Open();
  if (!FImpl->Curl) {
    result.Error = TGetError::Transfer;
    result.Message = "libcurl could not be started";
    return result;
  }
  using TClock = std::chrono::steady_clock;
  // Computed even when TotalTimeoutSec is 0, but read only when it is positive.
  const auto deadline = TClock::now() + std::chrono::seconds(options.TotalTimeoutSec);

  std::string current = url;
  std::string scheme = SchemeOf(current);
  if (scheme.empty()) {
    result.Error = TGetError::BadURL;
    result.Message = "not an http or https address";
    return result;
  }
  constexpr int kMaxRedirects = 5;
  for (int hop = 0;; ++hop) {
    long timeoutMs = 0;
    if (options.TotalTimeoutSec > 0) {
      // Each hop gets what is left of the total: with 30 seconds and a first hop of 12, the second
      // gets about 18000 ms.
      timeoutMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count());
      if (timeoutMs <= 0) {
        result.Error = TGetError::Timeout;
        break;
      }
    }
    TTransfer t;
    t.Curl = FImpl->Curl;
    t.Options = &options;
    t.Result = &result;
    // Body and Status are reset per hop so a redirect's leftovers never reach the result.
    result.Body.clear();
    result.Status = 0;
    const CURLcode rc = FImpl->PerformOne(current, options, t, timeoutMs);
    Lib().easy_getinfo(FImpl->Curl, CURLINFO_RESPONSE_CODE, &result.Status);
    if (rc != CURLE_OK) {
      // A callback that returned 0 surfaces as a generic libcurl error, so its own reason in Stop
      // wins over the mapped code.
      result.Error = t.Stop != TGetError::None ? t.Stop : FromCurl(rc);
      result.Message = FImpl->ErrorBuffer[0] ? FImpl->ErrorBuffer : Lib().easy_strerror(rc);
      break;
    }
    if (IsRedirect(result.Status)) {
      char* next = nullptr;
      // libcurl still works out the absolute Location target while following is off.
      Lib().easy_getinfo(FImpl->Curl, CURLINFO_REDIRECT_URL, &next);
      const std::string target = next ? next : "";
      const std::string nextScheme = target.empty() ? std::string() : SchemeOf(target);
      // Refused: a sixth redirect (hops 0 to 4 may redirect, hop 5 may not), a target that is not
      // http or https, or a step down from https to http.
      if (hop + 1 > kMaxRedirects || nextScheme.empty() || (scheme == "https" && nextScheme == "http")) {
        result.Error = TGetError::BadRedirect;
        result.Message = hop + 1 > kMaxRedirects ? "more than 5 redirects" : "redirect to " + target;
        break;
      }
      current = target;
      scheme = nextScheme;
      continue;
    }
    if (result.Status < 200 || result.Status > 299) {
      result.Error = TGetError::Status;
      result.Message = "status " + std::to_string(result.Status);
      break;
    }
    // ContentLength and Received are those of the last reply. A length of 0 with no bytes passes
    // here and is judged by the empty check next.
    if (t.ContentLength >= 0 && static_cast<int64_t>(t.Received) != t.ContentLength) {
      result.Error = TGetError::Short;
      result.Message = "body short of its Content-Length";
      break;
    }
    // With OnData an empty body is accepted, since the data went to the caller.
    if (t.Received == 0 && !options.OnData) {
      result.Error = TGetError::Empty;
      result.Message = "empty body";
      break;
    }
    result.FinalURL = current;
    if (options.OnEnd) options.OnEnd();
    return result;
  }
  // On every failure the body is dropped and its memory freed, so no partial body is returned;
  // Status and Message stay.
  result.Body.clear();
  result.Body.shrink_to_fit();
  return result;
}

TGetResult Get(const std::string& url, const TGetOptions& options) {
  // Each call makes a new client, so nothing is reused between calls: each call opens and closes
  // its own handle.
  THttpClient client;
  return client.Get(url, options);
}

}  // namespace http
