#include "platform/web/Downloads.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/web/DownloadTransfer.h"
#include "platform/web/ErrorPage.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebContext.h"

namespace web {

namespace {

constexpr char kPrivateKey[] = "qelm-private-download";
constexpr char kOwnerKey[] = "qelm-web-browser";

std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

// The attachment header's file name; empty when the response names none.
std::string AttachmentName(WebKitURIResponse* response) {
  return response ? Str(webkit_uri_response_get_suggested_filename(response)) : std::string();
}

// One transfer the user asked for (or is asked about). Holds the engine's download until the
// end; the web layer keeps it alive while the engine still talks to it.
class TEngineDownload : public TDownload, public std::enable_shared_from_this<TEngineDownload> {
 public:
  explicit TEngineDownload(WebKitDownload* download) : download_(WEBKIT_DOWNLOAD(g_object_ref(download))) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    url_ = Str(response ? webkit_uri_response_get_uri(response) : nullptr);
    if (url_.empty()) url_ = Str(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    std::string name = AttachmentName(response);
    if (!name.empty()) {
      name_ = SafeFileName(name, "download");
    } else if (g_str_has_prefix(url_.c_str(), "blob:") || g_str_has_prefix(url_.c_str(), "data:")) {
      // Made by the page (the PDF viewer's save): the address is an identifier, the page's
      // title names the file.
      WebKitWebView* view = webkit_download_get_web_view(download);
      const std::string type = Str(response ? webkit_uri_response_get_mime_type(response) : nullptr);
      name_ = PageFileName(view ? Str(webkit_web_view_get_title(view)) : std::string(),
                           view ? Str(webkit_web_view_get_uri(view)) : std::string(), ExtensionForType(type));
    } else {
      name_ = ProposedFileName(url_, "download");
    }
    total_ = response ? webkit_uri_response_get_content_length(response) : 0;
    // A length of encoded bytes (gzip) says nothing about the bytes written.
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) total_ = 0;
    status_ = response ? webkit_uri_response_get_status_code(response) : 0;
    // A body whose end the engine cannot check (chunked, compressed) is fetched by our own
    // transfer, which sees it; one that cannot be asked again (a form's answer) stays the engine's.
    const char* method = webkit_uri_request_get_http_method(webkit_download_get_request(download));
    ownTransfer_ = !detail::EngineCanCheckEnd(response) && (!method || g_ascii_strcasecmp(method, "GET") == 0) &&
                   (g_str_has_prefix(url_.c_str(), "http://") || g_str_has_prefix(url_.c_str(), "https://"));
    g_signal_connect(download_, "received-data", G_CALLBACK(OnReceivedData), this);
    g_signal_connect(download_, "failed", G_CALLBACK(OnFailed), this);
    g_signal_connect(download_, "finished", G_CALLBACK(OnFinished), this);
  }
  ~TEngineDownload() override {
    g_signal_handlers_disconnect_by_data(download_, this);
    if (linkFd_ >= 0) close(linkFd_);
    if (!temp_.empty()) g_remove(temp_.c_str());
    g_object_unref(download_);
  }

  std::string URL() const override { return url_; }
  std::string FileName() const override { return name_; }

  void Start(const std::string& path) override {
    if (decided_) return;
    if (path.empty()) {
      Cancel();
      return;
    }
    decided_ = true;
    // A short hidden name of our own beside the target: the same file system, so the last step
    // is one rename, and no other download's file can be taken for it. Nothing of the chosen
    // name goes in: a long one would not fit, or be cut inside a character.
    gchar* folderName = g_path_get_dirname(path.c_str());
    const std::string folder = folderName;
    g_free(folderName);
    std::string buffer = rtl::PathJoin(folder, ".qelm-XXXXXX.part");
    int fd = g_mkstemp_full(buffer.data(), O_RDWR, 0644);
    if (fd < 0) {
      const int error = errno;
      abandon_ = std::string("无法写入文件：") + g_strerror(error);
      webkit_download_cancel(download_);
      return;
    }
    temp_ = buffer;
    path_ = path;
    if (ownTransfer_) {
      // A file with no name until it is whole, where the folder's file system allows it: a page
      // host that ends in the middle (its shell closed) then leaves nothing behind.
      const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR, 0644);
      if (unnamed >= 0) {
        close(fd);
        g_remove(temp_.c_str());  // the name stays ours to link the whole file to
        fd = unnamed;
        linkFd_ = dup(unnamed);
      }
      std::weak_ptr<TEngineDownload> weak = weak_from_this();
      detail::TOwnTransfer::TCallbacks callbacks;
      callbacks.progress = [weak](uint64_t received, uint64_t total) {
        if (auto self = weak.lock(); self && self->OnProgress) self->OnProgress(received, total);
      };
      callbacks.done = [weak](bool ok, bool cancelled, const std::string& reason) {
        if (auto self = weak.lock()) self->Finish(ok ? std::string() : cancelled ? std::string() : reason, cancelled);
      };
      own_ = std::make_unique<detail::TOwnTransfer>(download_, url_, fd, std::move(callbacks));
      webkit_download_cancel(download_);  // its ending is not ours: its signals are not heard
      own_->Start();
      return;
    }
    close(fd);
    gchar* uri = g_filename_to_uri(temp_.c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(download_, TRUE);  // our own empty file is there
    webkit_download_set_destination(download_, uri);       // the 4.1 interface takes a file URI
    g_free(uri);
  }

  void Cancel() override {
    if (ended_) return;
    decided_ = true;
    cancelled_ = true;
    if (own_)
      own_->Cancel();  // ends with its callback
    else
      webkit_download_cancel(download_);
  }

  // The engine is to wait for Start or Cancel (the owner asks the user first).
  void Hold() { self_ = shared_from_this(); }

 private:
  static void OnReceivedData(WebKitDownload* d, guint64, TEngineDownload* self) {
    if (self->own_) return;
    const uint64_t received = webkit_download_get_received_data_length(d);
    if (self->OnProgress) self->OnProgress(received, self->total_);
  }
  static void OnFailed(WebKitDownload*, GError* error, TEngineDownload* self) {
    if (self->own_) return;
    if (error && error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) {
      if (self->abandon_.empty()) self->cancelled_ = true;
      return;
    }
    self->failure_ = LoadErrorReason(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                     Str(error ? error->message : nullptr));
  }
  // Always the last signal, after a failure and after a cancel too.
  static void OnFinished(WebKitDownload* d, TEngineDownload* self) {
    if (self->own_) return;
    std::string reason = !self->abandon_.empty() ? self->abandon_ : self->failure_;
    // What is on disk counts: the engine's own count misses what came before a page became a
    // download.
    GStatBuf st;
    const uint64_t received = !self->temp_.empty() && g_stat(self->temp_.c_str(), &st) == 0
                                  ? uint64_t(st.st_size)
                                  : webkit_download_get_received_data_length(d);
    if (reason.empty() && !self->cancelled_ && self->total_ > 0 && received < self->total_)
      reason = "连接中断，文件没有下载完整";  // the engine calls a body cut off by the server a finished one
    self->Finish(reason, reason.empty() && self->cancelled_);
  }

  // The whole unnamed file gets the temporary name, to be renamed over the chosen one.
  bool LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(linkFd_);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  // The end of either transfer: the temporary file becomes the chosen one only when whole.
  void Finish(std::string reason, bool cancelled) {
    std::shared_ptr<TEngineDownload> keep = self_;  // this lives until the end of the call
    if (ended_) return;
    ended_ = true;
    TDownloadEnd end = TDownloadEnd::Finished;
    if (reason.empty() && (cancelled || cancelled_)) {
      end = TDownloadEnd::Cancelled;
    } else if (reason.empty() && status_ >= 400) {
      reason = "服务器返回错误 " + std::to_string(status_);
    } else if (reason.empty() && linkFd_ >= 0 && !LinkUnnamed()) {
      reason = std::string("无法保存文件：") + g_strerror(errno);
    } else if (reason.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) {
      reason = std::string("无法保存文件：") + g_strerror(errno);
    } else if (reason.empty()) {
      temp_.clear();  // it is the file now
    }
    if (!reason.empty()) end = TDownloadEnd::Failed;
    if (!temp_.empty()) g_remove(temp_.c_str());
    temp_.clear();
    if (linkFd_ >= 0) close(std::exchange(linkFd_, -1));
    auto ended = std::move(OnEnded);
    OnProgress = nullptr;
    self_.reset();
    if (ended) ended(end, reason);
  }

  WebKitDownload* download_;
  std::string url_, name_;
  uint64_t total_ = 0;
  guint status_ = 0;
  std::string temp_, path_;
  std::string failure_;  // the engine's failure, in words
  std::string abandon_;  // why we gave up before the transfer
  bool decided_ = false, cancelled_ = false, ended_ = false;
  bool ownTransfer_ = false;                 // the body's end is ours to check
  std::unique_ptr<detail::TOwnTransfer> own_;
  int linkFd_ = -1;  // our own transfer's file while it has no name  // while it runs, the engine's download is over
  std::shared_ptr<TEngineDownload> self_;
};

gboolean OnDecideDestination(WebKitDownload* download, gchar*, gpointer) {
  if (g_object_get_data(G_OBJECT(download), kPrivateKey)) return FALSE;  // its own handler decides
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* browser = view ? static_cast<TWebBrowser*>(g_object_get_data(G_OBJECT(view), kOwnerKey)) : nullptr;
  auto d = std::make_shared<TEngineDownload>(download);
  d->Hold();
  if (!browser || !browser->OnDownload) {
    d->Cancel();  // no one to ask: nothing is written anywhere
    return TRUE;
  }
  browser->OnDownload(d);
  return TRUE;  // the destination follows (Start) or the transfer is cancelled
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
}

}  // namespace

std::string DownloadFolder() {
  std::string folder = Str(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  const std::string home = Str(g_get_home_dir());
  // A desktop without that folder names none, or the home folder itself.
  if (folder.empty() || folder == home || folder == home + "/") folder = rtl::PathJoin(home, "Downloads");
  g_mkdir_with_parents(folder.c_str(), 0755);
  return folder;
}

namespace detail {

void WatchDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

void MarkPrivateDownload(WebKitDownload* download) {
  g_object_set_data(G_OBJECT(download), kPrivateKey, GINT_TO_POINTER(1));
}

void SetDownloadOwner(WebKitWebView* view, TWebBrowser* owner) {
  g_object_set_data(G_OBJECT(view), kOwnerKey, owner);
}

gboolean TakeAsDownload(WebKitPolicyDecision* decision) {
  // A page whose type the engine cannot show becomes a download, which asks where it goes; the
  // engine alone drops it without a word. (An attachment is a download already.)
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
      webkit_response_policy_decision_is_mime_type_supported(response))
    return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

void DownloadURL(WebKitWebView* view, const std::string& url) {
  WebKitDownload* download = webkit_web_view_download_uri(view, url.c_str());
  // The engine's reference is ours: it goes when the transfer has ended.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) { g_object_unref(d); }), nullptr);
}

}  // namespace detail

}  // namespace web
