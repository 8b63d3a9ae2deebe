#include "platform/web/DownloadTransfer.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/HttpGet.h"
#include "platform/rtl/Workers.h"
#include "platform/web/WebContext.h"

namespace web::detail {

struct TOwnTransfer::TImpl {
  // Window thread only.
  TCallbacks callbacks;
  std::string url;
  std::vector<std::string> headers;
  GCancellable* cookies = g_cancellable_new();  // the cookie query while it runs

  // Shared with the worker.
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> received{0}, total{0};
  std::atomic<bool> progressPosted{false};
  int fd = -1;  // the worker's once started

  ~TImpl() {
    if (fd >= 0) close(fd);
    g_object_unref(cookies);
  }
};

namespace {

using TKeep = std::shared_ptr<TOwnTransfer::TImpl>;

// Runs work on the main loop, holding the transfer's part until then.
void Post(const TKeep& self, std::function<void(TOwnTransfer::TImpl&)> work) {
  struct TCall {
    TKeep self;
    std::function<void(TOwnTransfer::TImpl&)> work;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* call = static_cast<TCall*>(data);
        call->work(*call->self);
        return G_SOURCE_REMOVE;
      },
      new TCall{self, std::move(work)}, +[](gpointer data) { delete static_cast<TCall*>(data); });
}

std::string Lower(std::string s) {
  for (char& c : s) c = g_ascii_tolower(c);
  return s;
}

// The body as it is written: raw, or decoded from gzip or deflate until the compressed stream's
// own end.
class TBodyWriter {
 public:
  explicit TBodyWriter(int fd) : fd_(fd) {}
  ~TBodyWriter() {
    if (decoder_) g_object_unref(decoder_);
  }
  // False for an encoding we cannot decode.
  bool SetEncoding(const std::string& encoding) {
    if (encoding.empty() || encoding == "identity") return true;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate") return false;
    decoder_ = G_CONVERTER(g_zlib_decompressor_new(encoding == "deflate" ? G_ZLIB_COMPRESSOR_FORMAT_ZLIB
                                                                          : G_ZLIB_COMPRESSOR_FORMAT_GZIP));
    return true;
  }
  bool Write(const char* data, size_t size) {
    if (!decoder_) return WriteOut(data, size);
    char out[64 * 1024];
    // Bytes after the compressed stream's end belong to nothing: dropped.
    while (!finished_) {
      gsize read = 0, written = 0;
      GError* error = nullptr;
      const GConverterResult r =
          g_converter_convert(decoder_, data, size, out, sizeof out, G_CONVERTER_NO_FLAGS, &read, &written, &error);
      if (r == G_CONVERTER_ERROR) {
        const bool more = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT);
        g_clear_error(&error);
        if (more) return true;  // the next block goes on
        error_ = "文件数据已损坏，没有下载完整";
        return false;
      }
      if (written > 0 && !WriteOut(out, written)) return false;
      data += read;
      size -= read;
      if (r == G_CONVERTER_FINISHED) finished_ = true;
      else if (size == 0 && written < sizeof out) break;  // all taken, nothing more to give out
    }
    return true;
  }
  // Whole when nothing was encoded, or the compressed stream came to its end.
  bool Whole() const { return !decoder_ || finished_; }
  const std::string& Error() const { return error_; }

 private:
  bool WriteOut(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = std::string("无法写入文件：") + g_strerror(errno);
        return false;
      }
      data += n;
      size -= size_t(n);
    }
    return true;
  }

  int fd_;
  GConverter* decoder_ = nullptr;
  bool finished_ = false;
  std::string error_;
};

std::string ReasonOf(const http::TGetResult& r) {
  switch (r.Error) {
    case http::TGetError::Short:
    case http::TGetError::Transfer: return "连接中断，文件没有下载完整";
    case http::TGetError::Connect: return "无法连接到服务器";
    case http::TGetError::Timeout: return "连接超时";
    case http::TGetError::Tls: return "网站的安全证书有问题";
    case http::TGetError::Status: return "服务器返回错误 " + std::to_string(r.Status);
    case http::TGetError::BadRedirect: return "服务器转向了不安全的地址";
    case http::TGetError::BadURL: return "无效的下载地址";
    default: return "下载失败";
  }
}

void Run(TKeep self) {
  TBodyWriter writer(self->fd);
  std::string unsupported;
  http::TGetOptions o;
  o.TotalTimeoutSec = 0;  // a large file takes what it takes
  o.LowSpeedBytes = 1;
  o.LowSpeedTimeSec = 120;  // but a server that sends nothing for two minutes is gone
  o.MaxBytes = UINT64_MAX;
  o.Headers = self->headers;
  o.Cancelled = [&] { return self->cancel.load() || rtl::WorkersEnding(); };
  o.OnBegin = [&](int64_t total) { self->total = uint64_t(total); };
  o.OnHeaders = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (g_ascii_strncasecmp(line.c_str(), "content-encoding:", 17) != 0) continue;
      std::string value = Lower(line.substr(17));
      value.erase(0, value.find_first_not_of(" \t"));
      if (!writer.SetEncoding(value)) unsupported = value;
    }
  };
  o.OnData = [&](const char* data, size_t size) {
    if (!unsupported.empty() || !writer.Write(data, size)) return false;
    self->received += size;
    // One pending progress call at a time, however many blocks come meanwhile.
    if (!self->progressPosted.exchange(true))
      Post(self, [](TOwnTransfer::TImpl& t) {
        t.progressPosted = false;
        if (t.callbacks.progress) t.callbacks.progress(t.received, t.total);
      });
    return true;
  };
  const http::TGetResult result = http::Get(self->url, o);
  bool ok = result.Ok() && writer.Whole();
  std::string reason;
  if (self->cancel) {
    ok = false;
  } else if (!unsupported.empty()) {
    reason = "服务器使用了无法识别的压缩格式：" + unsupported;
  } else if (!writer.Error().empty()) {
    reason = writer.Error();
  } else if (!result.Ok()) {
    reason = ReasonOf(result);
  } else if (!ok) {
    reason = "连接中断，文件没有下载完整";  // the compressed stream stopped before its end
  }
  const int fd = std::exchange(self->fd, -1);
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = std::string("无法写入文件：") + g_strerror(errno);
  }
  Post(self, [ok, reason](TOwnTransfer::TImpl& t) {
    auto done = std::move(t.callbacks.done);
    t.callbacks = {};
    if (done) done(ok, !ok && t.cancel, t.cancel ? std::string() : reason);
  });
}

// The page's cookies for the address, then the worker.
void OnCookies(GObject* source, GAsyncResult* result, gpointer data) {
  TKeep self = std::move(*static_cast<TKeep*>(data));
  delete static_cast<TKeep*>(data);
  GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
  if (cookies) {
    GSList* list = nullptr;
    for (GList* l = cookies; l; l = l->next) list = g_slist_prepend(list, l->data);
    list = g_slist_reverse(list);
    if (char* header = soup_cookies_to_cookie_header(list)) {
      self->headers.push_back(std::string("Cookie: ") + header);
      g_free(header);
    }
    g_slist_free(list);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  }
  if (self->cancel) {
    Post(self, [](TOwnTransfer::TImpl& t) {
      auto done = std::move(t.callbacks.done);
      t.callbacks = {};
      if (done) done(false, true, "");
    });
    return;
  }
  rtl::StartWorker([self = std::move(self)]() mutable { Run(std::move(self)); });
}

}  // namespace

bool EngineCanCheckEnd(WebKitURIResponse* response) {
  if (!response) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
  if (coding && g_ascii_strcasecmp(coding, "identity") != 0) return false;
  return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > 0;
}

TOwnTransfer::TOwnTransfer(WebKitDownload* download, const std::string& url, int fd, TCallbacks callbacks)
    : m_Impl(std::make_shared<TImpl>()) {
  m_Impl->callbacks = std::move(callbacks);
  m_Impl->url = url;
  m_Impl->fd = fd;
  // The engine's own request headers (Referer, user agent, language), not its encodings.
  std::vector<std::string>& out = m_Impl->headers;
  bool agent = false;
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (SoupMessageHeaders* in = request ? webkit_uri_request_get_http_headers(request) : nullptr) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, in);
    const char *name = nullptr, *value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) {
      if (g_ascii_strcasecmp(name, "Accept-Encoding") == 0 || g_ascii_strcasecmp(name, "Cookie") == 0 ||
          g_ascii_strcasecmp(name, "Range") == 0 || g_ascii_strcasecmp(name, "Host") == 0)
        continue;
      if (g_ascii_strcasecmp(name, "User-Agent") == 0) agent = true;
      if (!std::strpbrk(value, "\r\n")) out.push_back(std::string(name) + ": " + value);
    }
  }
  if (!agent) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebKitSettings* settings = view ? webkit_web_view_get_settings(view) : SharedSettings();
    if (const char* ua = settings ? webkit_settings_get_user_agent(settings) : nullptr)
      out.push_back(std::string("User-Agent: ") + ua);
  }
  out.push_back("Accept-Encoding: identity");
}

TOwnTransfer::~TOwnTransfer() {
  // Nothing reaches the owner once it is gone; the worker ends on its own.
  m_Impl->callbacks = {};
  Cancel();
}

void TOwnTransfer::Start() {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(SharedWebContext());
  webkit_cookie_manager_get_cookies(webkit_website_data_manager_get_cookie_manager(data), m_Impl->url.c_str(),
                                    m_Impl->cookies, OnCookies, new TKeep(m_Impl));
}

void TOwnTransfer::Cancel() {
  m_Impl->cancel = true;
  g_cancellable_cancel(m_Impl->cookies);
}

}  // namespace web::detail
