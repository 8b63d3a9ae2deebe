#include "platform/web/Downloads.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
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

constexpr char kRequestedKey[] = "qelm-requested-download";

// The attachment header's file name; empty when the response names none.
std::string AttachmentName(WebKitURIResponse* response) {
  return response ? Str(webkit_uri_response_get_suggested_filename(response)) : std::string();
}

class TEngineDownload;
// The transfers under way (window thread), for the page host's end.
std::set<TEngineDownload*>& Running() {
  static std::set<TEngineDownload*> running;
  return running;
}

// One transfer the user asked for (or is asked about). Holds the engine's download until the
// end; the web layer keeps it alive while the engine still talks to it.
class TEngineDownload : public TDownload, public std::enable_shared_from_this<TEngineDownload> {
 public:
  TEngineDownload(WebKitDownload* download, const char* suggested)
      : download_(WEBKIT_DOWNLOAD(g_object_ref(download))) {
    requested_ = g_object_get_data(G_OBJECT(download), kRequestedKey) != nullptr;
    WebKitURIResponse* response = webkit_download_get_response(download);
    url_ = Str(response ? webkit_uri_response_get_uri(response) : nullptr);
    if (url_.empty()) url_ = Str(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    const bool pageMade = g_str_has_prefix(url_.c_str(), "blob:") || g_str_has_prefix(url_.c_str(), "data:");
    std::string name = AttachmentName(response);
    // The engine's suggestion is the header's name, else the link's download attribute, else
    // its own guess from the address; a body the page made has no address to guess from.
    const std::string engine = Str(suggested);
    if (name.empty() && !engine.empty() && !(pageMade && LooksGuessed(engine, response))) name = engine;
    if (!name.empty()) {
      name_ = SafeFileName(name, "download");
    } else if (pageMade) {
      // Made by the page without a name (the PDF viewer's save): the page's title names it.
      WebKitWebView* view = webkit_download_get_web_view(download);
      const std::string type = Str(response ? webkit_uri_response_get_mime_type(response) : nullptr);
      name_ = PageFileName(view ? Str(webkit_web_view_get_title(view)) : std::string(),
                           view ? Str(webkit_web_view_get_uri(view)) : std::string(), ExtensionForType(type));
    } else {
      name_ = ProposedFileName(url_, "download");
    }
    body_ = detail::JudgeBody(response, &unconfirmed_);
    // Counted against the length only where the length is of the bytes written.
    total_ = body_ == detail::TBodyEnd::Counted ? webkit_uri_response_get_content_length(response) : 0;
    status_ = response ? webkit_uri_response_get_status_code(response) : 0;
    g_signal_connect(download_, "received-data", G_CALLBACK(OnReceivedData), this);
    g_signal_connect(download_, "failed", G_CALLBACK(OnFailed), this);
    g_signal_connect(download_, "finished", G_CALLBACK(OnFinished), this);
  }
  ~TEngineDownload() override {
    Running().erase(this);
    g_signal_handlers_disconnect_by_data(download_, this);
    if (!work_.empty()) detail::RemoveWorkFolder(work_);
    g_object_unref(download_);
  }

  std::string URL() const override { return url_; }
  std::string FileName() const override { return name_; }
  bool Requested() const override { return requested_; }

  void Start(const std::string& path) override {
    if (decided_) return;
    if (path.empty()) {
      Cancel();
      return;
    }
    decided_ = true;
    // A hidden folder of our own beside the target: the same file system, so the last step is
    // one rename, and nothing the engine makes there (its ".wkdownload") is left outside it.
    // Nothing of the chosen name goes in: a long one would not fit, or be cut inside a character.
    work_ = detail::MakeWorkFolder(path);
    if (work_.empty()) {
      const int error = errno;
      abandon_ = std::string("无法写入文件：") + g_strerror(error);
      webkit_download_cancel(download_);
      return;
    }
    temp_ = rtl::PathJoin(work_, "part");
    path_ = path;
    note_ = std::make_unique<detail::TTransferNote>(work_, path_);
    Running().insert(this);
    gchar* uri = g_filename_to_uri(temp_.c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(download_, FALSE);  // the folder is ours and empty
    webkit_download_set_destination(download_, uri);        // the 4.1 interface takes a file URI
    g_free(uri);
  }

  void Cancel() override {
    if (ended_) return;
    decided_ = true;
    cancelled_ = true;
    webkit_download_cancel(download_);
  }

  // The engine is to wait for Start or Cancel (the owner asks the user first).
  void Hold() { self_ = shared_from_this(); }

  // The page host ends: the engine stops, and nothing of the transfer stays.
  void Abandon() {
    Running().erase(this);
    cancelled_ = true;
    webkit_download_cancel(download_);
    if (!work_.empty() && detail::RemoveWorkFolder(work_)) {
      work_.clear();
      note_.reset();
    }
  }

 private:
  // Whether the engine's suggestion for a body the page made is only its own guess (the
  // identifier at the end of a blob address, or nothing for data), not a name the page gave.
  static bool LooksGuessed(const std::string& suggestion, WebKitURIResponse* response) {
    if (suggestion == "Unknown" || suggestion == "download") return true;
    const std::string last = response ? AddressLastSegment(Str(webkit_uri_response_get_uri(response))) : std::string();
    return !last.empty() && suggestion.rfind(last, 0) == 0;
  }

  static void OnReceivedData(WebKitDownload* d, guint64, TEngineDownload* self) {
    const uint64_t received = webkit_download_get_received_data_length(d);
    if (self->OnProgress) self->OnProgress(received, self->total_);
  }
  static void OnFailed(WebKitDownload*, GError* error, TEngineDownload* self) {
    if (error && error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) {
      if (self->abandon_.empty()) self->cancelled_ = true;
      return;
    }
    self->failure_ = LoadErrorReason(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                     Str(error ? error->message : nullptr));
    // A failure is one, named or not: the transport stopped short of the declared length.
    if (self->failure_.empty())
      self->failure_ = error && error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_NETWORK
                           ? "连接中断，文件没有下载完整"
                           : "下载失败";
  }
  // Always the last signal, after a failure and after a cancel too.
  static void OnFinished(WebKitDownload* d, TEngineDownload* self) {
    std::string reason = !self->abandon_.empty() ? self->abandon_ : self->failure_;
    // What is on disk counts: the engine's own count misses what came before a page became a
    // download.
    GStatBuf st;
    const uint64_t received = !self->temp_.empty() && g_stat(self->temp_.c_str(), &st) == 0
                                  ? uint64_t(st.st_size)
                                  : webkit_download_get_received_data_length(d);
    if (reason.empty() && !self->cancelled_ && detail::BodyCameShort(received, self->total_))
      reason = "连接中断，文件没有下载完整";  // what the engine might yet call finished
    self->Finish(reason, reason.empty() && self->cancelled_);
  }

  // The end: the file becomes the chosen one only when it is saved (whole or unconfirmed).
  void Finish(std::string reason, bool cancelled) {
    std::shared_ptr<TEngineDownload> keep = self_;  // this lives until the end of the call
    if (ended_) return;
    ended_ = true;
    Running().erase(this);
    TDownloadEnd end = body_ == detail::TBodyEnd::Counted ? TDownloadEnd::Finished : TDownloadEnd::Unconfirmed;
    if (reason.empty() && (cancelled || cancelled_)) {
      end = TDownloadEnd::Cancelled;
    } else if (status_ >= 400 && abandon_.empty()) {
      reason = "服务器返回错误 " + std::to_string(status_);  // what the engine's words would not say
    } else if (reason.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) {
      reason = std::string("无法保存文件：") + g_strerror(errno);
    }
    if (!reason.empty()) end = TDownloadEnd::Failed;
    if (end == TDownloadEnd::Unconfirmed) reason = unconfirmed_;
    if (!work_.empty() && detail::RemoveWorkFolder(work_)) work_.clear();
    temp_.clear();
    note_.reset();
    auto ended = std::move(OnEnded);
    OnProgress = nullptr;
    self_.reset();
    if (ended) ended(end, reason);
  }

  WebKitDownload* download_;
  std::string url_, name_;
  bool requested_ = false;
  detail::TBodyEnd body_ = detail::TBodyEnd::Unknown;
  std::string unconfirmed_;  // why the end of this body cannot be known
  uint64_t total_ = 0;
  guint status_ = 0;
  std::string work_, temp_, path_;
  std::unique_ptr<detail::TTransferNote> note_;
  std::string failure_;  // the engine's failure, in words
  std::string abandon_;  // why we gave up before the transfer
  bool decided_ = false, cancelled_ = false, ended_ = false;
  std::shared_ptr<TEngineDownload> self_;
};

gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  if (g_object_get_data(G_OBJECT(download), kPrivateKey)) return FALSE;  // its own handler decides
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* browser = view ? static_cast<TWebBrowser*>(g_object_get_data(G_OBJECT(view), kOwnerKey)) : nullptr;
  auto d = std::make_shared<TEngineDownload>(download, suggested);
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

std::vector<std::string> TakeInterruptedDownloads() { return detail::TakeInterruptedNotes(); }

void AbandonDownloads() {
  const std::set<TEngineDownload*> running = Running();
  for (TEngineDownload* d : running) d->Abandon();
}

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
  g_object_set_data(G_OBJECT(download), kRequestedKey, GINT_TO_POINTER(1));  // the user's own save
  // The engine's reference is ours: it goes when the transfer has ended.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) { g_object_unref(d); }), nullptr);
}

}  // namespace detail

}  // namespace web
