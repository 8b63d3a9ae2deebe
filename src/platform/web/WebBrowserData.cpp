/*
 * Reads the bytes of loaded resources, saves the page and runs scripts, each as an asynchronous
 * engine call. Every call puts its state in a heap request that goes to the engine as user data.
 * The completion callback takes it back into a unique_ptr, so it is freed on every path. Each
 * request holds a weak_ptr to the control's alive token and calls done only while that token
 * lives, so a result that arrives after the control is gone is dropped. GetResourceData reads the
 * engine's copy first; when there is none, or it yields no bytes, FetchByDownload downloads the
 * address into a temporary file, reads it and removes it.
 */
#include "platform/web/WebBrowserImpl.h"

#include <glib/gstdio.h>

#include <utility>

#include <unistd.h>

#include "platform/web/Toolkit.h"

namespace web {

using detail::Str;

// ---------------------------------------------------------------------------------------------
// Async requests: each owns its callback and a weak token of the control.

namespace {

// A resource read whose failure can hand its callback to a second way of getting the bytes.
struct TDataRequest {
  std::weak_ptr<int> alive;
  TWebBrowser::TDataCallback done;
  std::function<void(TWebBrowser::TDataCallback)> fallback;  // when the data is not there

  // On failure with a fallback, and only while the control lives, the fallback is moved out so it
  // can run only once, and it takes over done; done is not called here in that case. Otherwise
  // done gets the result, and only while the control lives.
  void Finish(bool ok, std::string bytes) {
    if (!ok && fallback && !alive.expired()) {
      auto f = std::move(fallback);
      f(std::move(done));
      return;
    }
    if (!alive.expired() && done) done(ok, bytes);
  }
};

// Success means the engine returned a buffer; the error text is dropped, and the buffer is copied
// into a string before it is freed.
void OnResourceData(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TDataRequest> request(static_cast<TDataRequest*>(data));
  gsize length = 0;
  GError* error = nullptr;
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
  if (error) g_error_free(error);
  std::string out;
  if (bytes) out.assign(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  request->Finish(bytes != nullptr, std::move(out));
}

// Ownership passes to the engine's callback, where OnResourceData takes it back.
void GetData(WebKitWebResource* resource, std::unique_ptr<TDataRequest> request) {
  webkit_web_resource_get_data(resource, nullptr, OnResourceData, request.release());
}

// A fetch through the page's own session into a temporary file, read back and removed.
struct TPrivateFetch {
  // path names the temporary file made by FetchByDownload; failed is set by the failed signal and
  // read when finished arrives.
  std::weak_ptr<int> alive;
  TWebBrowser::TDataCallback done;
  std::string path;
  bool failed = false;
};

// The temporary file already exists because g_file_open_tmp created it, so overwriting must be
// allowed or the download could not write there. Returning TRUE tells the engine the destination
// is decided.
gboolean OnDownloadDecideDestination(WebKitDownload* download, gchar*, TPrivateFetch* d) {
  // The 4.1 interface takes the destination as a file URI.
  gchar* uri = g_filename_to_uri(d->path.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// Only marks the failure: the cleanup and the answer wait for finished.
void OnDownloadFailed(WebKitDownload*, GError*, TPrivateFetch* d) { d->failed = true; }

// Sole cleanup point: it owns d, disconnects the handlers that pointed at d, and removes the
// temporary file whatever the outcome. A response of 404, for example, sets failed, so done gets
// false with empty bytes even though a body was written.
void OnDownloadFinished(WebKitDownload* download, TPrivateFetch* d) {
  std::unique_ptr<TPrivateFetch> owned(d);
  g_signal_handlers_disconnect_by_data(download, d);
  std::string bytes;
  bool ok = false;
  // An error page is no picture: a status of 400 and above fails the fetch.
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response && webkit_uri_response_get_status_code(response) >= 400) d->failed = true;
  if (!d->failed) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(d->path.c_str(), &contents, &length, nullptr)) {
      bytes.assign(contents, length);
      ok = true;
    }
    g_free(contents);
  }
  g_remove(d->path.c_str());
  g_object_unref(download);
  if (!d->alive.expired() && d->done) d->done(ok, bytes);
}

struct TScriptRequest {
  std::weak_ptr<int> alive;
  std::function<void(bool, const std::string&)> done;
};

// ok is true for any value that came back; undefined and null give an empty text. On an error,
// text carries the engine's message and ok is false.
void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TScriptRequest> request(static_cast<TScriptRequest*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string text;
  bool ok = value != nullptr;
  if (value) {
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
      gchar* s = jsc_value_to_string(value);
      text = Str(s);
      g_free(s);
    }
    g_object_unref(value);
  }
  if (error) {
    text = Str(error->message);
    g_error_free(error);
  }
  if (!request->alive.expired() && request->done) request->done(ok, text);
}

struct TSaveRequest {
  std::weak_ptr<int> alive;
  std::function<void(bool)> done;
};

void OnSaveFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TSaveRequest> request(static_cast<TSaveRequest*>(data));
  GError* error = nullptr;
  gboolean ok = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) g_error_free(error);
  if (!request->alive.expired() && request->done) request->done(ok);
}

}  // namespace

// Only the path of the temporary file is kept: the descriptor is closed at once because the
// download writes the file by its name. If the file cannot be made, or the control is no longer
// alive, done gets false at once.
void TWebBrowser::TImpl::FetchByDownload(const std::string& url, TDataCallback done) {
  gchar* name = nullptr;
  gint fd = g_file_open_tmp("resource-XXXXXX", &name, nullptr);
  if (fd < 0 || !Alive()) {
    if (fd >= 0) close(fd);
    if (name) g_remove(name);
    g_free(name);
    if (done) done(false, std::string());
    return;
  }
  close(fd);
  auto* d = new TPrivateFetch{alive, std::move(done), name, false};
  g_free(name);
  WebKitDownload* download = webkit_web_view_download_uri(view, url.c_str());  // we own it
  detail::MarkPrivateDownload(download);  // before its response: no one is asked about it
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDownloadDecideDestination), d);
  g_signal_connect(download, "failed", G_CALLBACK(OnDownloadFailed), d);
  g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinished), d);
}

// ---------------------------------------------------------------------------------------------
// TWebBrowser

void TWebBrowser::GetMainResourceData(TDataCallback done) {
  // With nothing loaded there is no main resource, and done answers false at once.
  WebKitWebResource* main = m_Impl->Alive() ? webkit_web_view_get_main_resource(m_Impl->view) : nullptr;
  if (!main) {
    if (done) done(false, std::string());
    return;
  }
  GetData(main, std::unique_ptr<TDataRequest>(new TDataRequest{m_Impl->alive, std::move(done), {}}));
}

// Looks the address up among the resources the page loaded, then compares it with the main
// resource's address. Only when both miss does it fetch through a download at once.
void TWebBrowser::GetResourceData(const std::string& url, TDataCallback done) {
  if (!m_Impl->Alive() || url.empty()) {
    if (done) done(false, std::string());
    return;
  }
  TImpl* impl = m_Impl.get();
  auto fallback = [impl, url](TDataCallback d) { impl->FetchByDownload(url, std::move(d)); };
  auto it = m_Impl->resources.find(url);
  WebKitWebResource* resource = it != m_Impl->resources.end() ? it->second : nullptr;
  if (!resource) {
    WebKitWebResource* main = webkit_web_view_get_main_resource(m_Impl->view);
    if (main && url == Str(webkit_web_resource_get_uri(main))) resource = main;
  }
  if (!resource) {
    fallback(std::move(done));
    return;
  }
  // The fallback runs only while the control lives (TDataRequest checks the token first).
  GetData(resource, std::unique_ptr<TDataRequest>(new TDataRequest{m_Impl->alive, std::move(done), fallback}));
}

void TWebBrowser::DownloadURL(const std::string& url) {
  if (m_Impl->Alive() && !url.empty()) detail::DownloadURL(m_Impl->view, url);
}

void TWebBrowser::SaveToFile(const std::string& path, std::function<void(bool ok)> done) {
  if (!m_Impl->Alive() || path.empty()) {
    if (done) done(false);
    return;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  webkit_web_view_save_to_file(m_Impl->view, file, WEBKIT_SAVE_MODE_MHTML, nullptr, OnSaveFinished,
                               new TSaveRequest{m_Impl->alive, std::move(done)});
  g_object_unref(file);
}

void TWebBrowser::RunScript(const std::string& script, std::function<void(bool, const std::string&)> done) {
  if (!m_Impl->Alive()) {
    if (done) done(false, std::string());
    return;
  }
  webkit_web_view_evaluate_javascript(m_Impl->view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, OnScriptFinished,
                                      new TScriptRequest{m_Impl->alive, std::move(done)});
}

}  // namespace web
