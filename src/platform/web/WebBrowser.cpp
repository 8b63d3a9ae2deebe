#include "platform/web/WebBrowserImpl.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/WebAddress.h"
#include "platform/web/FindScript.h"
#include "platform/web/Toolkit.h"

namespace web {

using detail::Str;
using detail::kMaxFindMatches;

// ---------------------------------------------------------------------------------------------
// Implementation: its life

TWebBrowser::TImpl::TImpl(TWebBrowser& o) : owner(o) {
  g_return_if_fail(ToolkitReady());
  view = detail::NewPageView(preload);
  preloading = !preload.URL.empty();
  g_object_ref_sink(view);
  find = webkit_web_view_get_find_controller(view);
  gtk_widget_set_can_focus(GTK_WIDGET(view), TRUE);
  detail::SetDownloadOwner(view, &owner);
  detail::PlaceDialogs();
  detail::HandleFileChoosers(view);
  ConnectSignals();
  WatchDialogs();
}

TWebBrowser::TImpl::~TImpl() {
  dialogWatch.reset();  // the page's dialogs close with it, told to no one
  // A page that goes while it is asked to close has closed.
  AnswerClose(true);
  findTicker.Stop();
  TakeUpPreload({});
  StopWaitingForServer();
  ForgetWayOn();
  if (resubmit) {
    webkit_policy_decision_ignore(resubmit);
    g_object_unref(resubmit);
  }
  for (auto& entry : resources) g_object_unref(entry.second);
  ForgetNotice();
  if (!view) return;
  detail::SetDownloadOwner(view, nullptr);  // its downloads go on, told to no one
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(view, &dialogWatch);
  g_signal_handlers_disconnect_by_data(find, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  // The page's web process goes with it: a page busy in script never reads the engine's
  // request to close and would spin on with no tab. Each page has a process of its own.
  if (!destroyed) {
    webkit_web_view_terminate_web_process(view);
    gtk_widget_destroy(GTK_WIDGET(view));
  }
  g_object_unref(view);
}

void TWebBrowser::TImpl::ConnectSignals() {
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitleChanged), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(OnUriChanged), this);
  g_signal_connect(view, "notify::is-loading", G_CALLBACK(OnIsLoadingChanged), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors), this);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(OnMouseTargetChanged), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPressEvent), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPressEvent), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(detail::OnScriptDialog), &dialogWatch);
  g_signal_connect(view, "authenticate", G_CALLBACK(detail::OnAuthenticate), &dialogWatch);
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScrollEvent), this);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(OnResourceLoadStarted), this);
  g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                   G_CALLBACK(OnBackForwardListChanged), this);
  g_signal_connect(find, "found-text", G_CALLBACK(OnFoundText), this);
  g_signal_connect(find, "failed-to-find-text", G_CALLBACK(OnFailedToFindText), this);
  g_signal_connect(find, "counted-matches", G_CALLBACK(OnCountedMatches), this);
}

// The prewarmed page's load is the owner's first navigation when it is to the same address: the
// decisions the engine waited for are made now, as if asked now. Anything else drops the load
// before it has requested anything. True when the page is already on its way to url.
bool TWebBrowser::TImpl::TakeUpPreload(const std::string& url) {
  if (!std::exchange(preloading, false)) return false;
  const bool same = url == preload.URL;
  if (!same && view && !destroyed) webkit_web_view_stop_loading(view);
  if (!same || !Alive()) {
    preload.IgnoreHeld();
    return same;
  }
  for (auto& [decision, type] : std::exchange(preload.Held, {})) {
    if (!OnDecidePolicy(view, decision, type, this))
      webkit_policy_decision_use(decision);  // what the engine does for a handler that says nothing
    g_object_unref(decision);
  }
  return same;
}

void TWebBrowser::TImpl::ForgetNotice() {
  if (crashedItem) g_object_unref(crashedItem);
  if (noticeItem) g_object_unref(noticeItem);
  crashedItem = noticeItem = nullptr;
}

WebKitBackForwardListItem* TWebBrowser::TImpl::BackTarget() const {
  if (!Alive()) return nullptr;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
  // On the notice, one back is the crashed page itself: the page before it is meant.
  if (current && current == noticeItem) return webkit_back_forward_list_get_nth_item(list, -2);
  WebKitBackForwardListItem* back = webkit_back_forward_list_get_back_item(list);
  if (back && back == noticeItem) return webkit_back_forward_list_get_nth_item(list, -2);
  return back;
}

WebKitBackForwardListItem* TWebBrowser::TImpl::ForwardTarget() const {
  if (!Alive()) return nullptr;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* next = webkit_back_forward_list_get_forward_item(list);
  if (next && next == noticeItem) return webkit_back_forward_list_get_nth_item(list, 2);
  return next;
}

void TWebBrowser::TImpl::UpdateBackForward() {
  if (!Alive()) return;
  bool back = BackTarget() != nullptr;
  bool forward = ForwardTarget() != nullptr;
  if (backForwardTold && back == canGoBack && forward == canGoForward) return;
  backForwardTold = true;
  canGoBack = back;
  canGoForward = forward;
  if (owner.OnBackForwardChanged) owner.OnBackForwardChanged(back, forward);
}

TWebBrowser::TWebBrowser() : m_Impl(std::make_unique<TImpl>(*this)) {}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const std::string& address) {
  std::string url = NormalizeAddress(address);
  if (url.empty() || !m_Impl->Alive()) return;
  m_Impl->notice = m_Impl->noticeShown = false;
  m_Impl->EndErrorPageLoad();
  if (m_Impl->TakeUpPreload(url)) return;
  m_Impl->cancelRetried.clear();
  // The engine names the address asked for at once; the owner knows it, and hears it again at
  // the commit (or not at all when it is a move within the page, which is shown at once).
  m_Impl->asking = true;
  m_Impl->navigating = true;
  m_Impl->stayed = false;
  webkit_web_view_load_uri(m_Impl->view, url.c_str());
  m_Impl->asking = false;
}

void TWebBrowser::LoadHtml(const std::string& html, const std::string& baseURL) {
  if (!m_Impl->Alive()) return;
  m_Impl->TakeUpPreload({});
  m_Impl->notice = m_Impl->noticeShown = false;
  m_Impl->EndErrorPageLoad();
  webkit_web_view_load_html(m_Impl->view, html.c_str(), baseURL.c_str());
}

void TWebBrowser::ShowNotice(const std::string& html) {
  if (!m_Impl->Alive()) return;
  m_Impl->TakeUpPreload({});
  const std::string uri = Address();
  m_Impl->ForgetNotice();
  if (WebKitBackForwardListItem* item =
          webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(m_Impl->view)))
    m_Impl->crashedItem = WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item));
  m_Impl->notice = true;
  m_Impl->noticeShown = true;
  m_Impl->EndErrorPageLoad();
  webkit_web_view_load_alternate_html(m_Impl->view, html.c_str(), uri.empty() ? "about:blank" : uri.c_str(),
                                      nullptr);
}

void TWebBrowser::Stop() {
  // The prewarmed page's load is nothing the user started: it waits for the first navigation.
  if (!m_Impl->Alive() || m_Impl->preloading) return;
  // The user's stop, whatever stopped the load before it.
  m_Impl->serverTimedOut = false;
  m_Impl->userStopped = true;
  webkit_web_view_stop_loading(m_Impl->view);
}

void TWebBrowser::Refresh() {
  m_Impl->TakeUpPreload({});
  m_Impl->notice = false;  // what the user asks for next is a page again
  m_Impl->EndErrorPageLoad();
  const bool onNotice = std::exchange(m_Impl->noticeShown, false);
  if (!m_Impl->Alive()) return;
  // A reload of the notice's entry would leave the page twice in the history: its own entry.
  if (onNotice && m_Impl->crashedItem)
    webkit_web_view_go_to_back_forward_list_item(m_Impl->view, m_Impl->crashedItem);
  else
    webkit_web_view_reload(m_Impl->view);
}

void TWebBrowser::GoBack() {
  m_Impl->notice = false;  // what the user asks for next is a page again
  m_Impl->EndErrorPageLoad();
  m_Impl->noticeShown = false;
  if (WebKitBackForwardListItem* item = m_Impl->BackTarget())
    webkit_web_view_go_to_back_forward_list_item(m_Impl->view, item);
}

void TWebBrowser::GoForward() {
  m_Impl->notice = false;  // what the user asks for next is a page again
  m_Impl->EndErrorPageLoad();
  m_Impl->noticeShown = false;
  if (WebKitBackForwardListItem* item = m_Impl->ForwardTarget())
    webkit_web_view_go_to_back_forward_list_item(m_Impl->view, item);
}

bool TWebBrowser::IsBusy() const { return m_Impl->Alive() && webkit_web_view_is_loading(m_Impl->view); }
bool TWebBrowser::CanGoBack() const { return m_Impl->BackTarget() != nullptr; }
bool TWebBrowser::CanGoForward() const { return m_Impl->ForwardTarget() != nullptr; }
bool TWebBrowser::HasDocument() const { return m_Impl->Alive() && m_Impl->committed; }
std::string TWebBrowser::Title() const {
  return m_Impl->Alive() ? Str(webkit_web_view_get_title(m_Impl->view)) : std::string();
}
std::string TWebBrowser::Address() const {
  if (!m_Impl->Alive()) return {};
  // Over a crash or its notice the page's own address stands.
  if (m_Impl->terminated || m_Impl->noticeShown) return m_Impl->lastUri;
  if (m_Impl->stayed && !m_Impl->shownUri.empty()) return m_Impl->shownUri;
  std::string uri = Str(webkit_web_view_get_uri(m_Impl->view));
  // A script the user ran is no address of the page's.
  return rtl::IsScriptAddress(uri) ? m_Impl->lastUri : uri;
}
bool TWebBrowser::IsTerminated() const { return m_Impl->terminated; }
bool TWebBrowser::IsFormAnswer() const { return m_Impl->Alive() && m_Impl->formAnswer; }

void TWebBrowser::TryClose(std::function<void(bool close)> done) {
  if (!done) return;
  if (!m_Impl->Alive() || m_Impl->terminated || !m_Impl->committed) {
    done(true);
    return;
  }
  if (m_Impl->closing) {
    // Asked again while the page decides: one answer serves both.
    m_Impl->closing = [first = std::move(m_Impl->closing), done = std::move(done)](bool close) {
      first(close);
      done(close);
    };
    return;
  }
  m_Impl->closing = std::move(done);
  m_Impl->leaveAsked = false;
  const char* v = std::getenv("QELM_CLOSE_ANSWER_MS");
  const long ms = v ? std::strtol(v, nullptr, 10) : 0;
  m_Impl->closeGuard = g_timeout_add(ms > 0 ? guint(ms) : detail::kCloseAnswerMs, [](gpointer data) -> gboolean {
    auto* self = static_cast<TImpl*>(data);
    self->closeGuard = 0;
    if (!self->leaveAsked) self->AnswerClose(true);
    return G_SOURCE_REMOVE;
  }, m_Impl.get());
  // "close" follows when the page lets it go; nothing when the user stays.
  webkit_web_view_try_close(m_Impl->view);
}

void TWebBrowser::TImpl::AnswerClose(bool close) {
  if (closeGuard) g_source_remove(closeGuard);
  closeGuard = 0;
  leaveAsked = false;
  if (auto done = std::exchange(closing, nullptr)) done(close);
}

void TWebBrowser::TImpl::WatchDialogs() {
  dialogWatch->LeaveAsked = [this] {
    if (closing) leaveAsked = true;
  };
  dialogWatch->LeaveAnswered = [this](bool leave) {
    if (leave) return;  // the close or the navigation goes on
    AnswerClose(false);
    // A navigation the user refused never starts: no load tells the owner it ended.
    navigating = false;
    stayed = true;
    if (owner.OnLeaveRefused) owner.OnLeaveRefused();
  };
  // The server's wait counts the server's time, not the user's in the login.
  dialogWatch->LoginShown = [this] {
    loginOpen = true;
    StopWaitingForServer();
  };
  dialogWatch->LoginClosed = [this] {
    loginOpen = false;
    if (Alive() && provisional) WaitForServer();
  };
}

void TWebBrowser::TerminateWebProcess() {
  if (m_Impl->Alive()) webkit_web_view_terminate_web_process(m_Impl->view);
}

NativeWidget TWebBrowser::Widget() const { return m_Impl->Alive() ? GTK_WIDGET(m_Impl->view) : nullptr; }

void TWebBrowser::Focus() {
  if (m_Impl->Alive()) gtk_widget_grab_focus(GTK_WIDGET(m_Impl->view));
}

bool TWebBrowser::HasFocus() const { return m_Impl->Alive() && gtk_widget_is_focus(GTK_WIDGET(m_Impl->view)); }

void TWebBrowser::SetZoom(double factor) {
  if (m_Impl->Alive() && factor > 0) webkit_web_view_set_zoom_level(m_Impl->view, factor);
}

void TWebBrowser::ZoomStep(int direction) {
  if (!m_Impl->Alive()) return;
  // The steps users know from other browsers, 30 % to 300 %.
  static constexpr double kSteps[] = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
  const double now = Zoom();
  double next = 1.0;
  if (direction > 0) {
    next = kSteps[std::size(kSteps) - 1];
    for (double step : kSteps)
      if (step > now + 0.001) {
        next = step;
        break;
      }
  } else if (direction < 0) {
    next = kSteps[0];
    for (double step : kSteps)
      if (step < now - 0.001) next = step;
  }
  SetZoom(next);
}

void TWebBrowser::SetMuted(bool muted) {
  if (m_Impl->Alive()) webkit_web_view_set_is_muted(m_Impl->view, muted);
}

bool TWebBrowser::IsMuted() const { return m_Impl->Alive() && webkit_web_view_get_is_muted(m_Impl->view); }

double TWebBrowser::Zoom() const { return m_Impl->Alive() ? webkit_web_view_get_zoom_level(m_Impl->view) : 1.0; }

void TWebBrowser::Find(const std::string& text, TFindDirection direction, bool caseSensitive) {
  if (!m_Impl->Alive()) return;
  if (text.empty()) {
    FindClear();
    return;
  }
  guint options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!caseSensitive) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  if (direction == TFindDirection::Backward) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  if (text != m_Impl->findText) {
    // The engine searches from the selection; a new text starts at the document's edge.
    webkit_web_view_evaluate_javascript(m_Impl->view, "window.getSelection().removeAllRanges();", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  m_Impl->findText = text;
  webkit_find_controller_search(m_Impl->find, text.c_str(), options, kMaxFindMatches);
}

void TWebBrowser::FindNext() {
  if (m_Impl->Alive() && !m_Impl->findText.empty()) webkit_find_controller_search_next(m_Impl->find);
}

void TWebBrowser::FindPrevious() {
  if (m_Impl->Alive() && !m_Impl->findText.empty()) webkit_find_controller_search_previous(m_Impl->find);
}

void TWebBrowser::CountMatches(const std::string& text, bool caseSensitive) {
  if (!m_Impl->Alive()) return;
  if (text.empty()) {
    if (OnMatchesCounted) OnMatchesCounted(0);
    return;
  }
  guint options = caseSensitive ? 0 : WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  webkit_find_controller_count_matches(m_Impl->find, text.c_str(), options, kMaxFindMatches);
}

void TWebBrowser::FindClear() {
  m_Impl->findText.clear();
  if (m_Impl->Alive()) webkit_find_controller_search_finish(m_Impl->find);
}

void TWebBrowser::FindCount(const std::string& text, std::function<void(int)> done) {
  if (!m_Impl->Alive() || !m_Impl->committed) {
    if (done) done(0);
    return;
  }
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindCountBody, text, 0, std::move(done));
  m_Impl->findTicker.Start(m_Impl->view, m_Impl->alive);
}

void TWebBrowser::FindToTxt(const std::string& text, int n, std::function<void(int)> done) {
  if (!m_Impl->Alive() || !m_Impl->committed) {
    if (done) done(0);
    return;
  }
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindMarkBody, text, n, std::move(done));
  // The highlights follow the view by our ticks: the page can cancel none of them.
  m_Impl->findTicker.Start(m_Impl->view, m_Impl->alive);
}

void TWebBrowser::ClearFindElement() {
  m_Impl->findTicker.Stop();
  if (!m_Impl->Alive() || !m_Impl->committed) return;
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindClearBody, {}, 0, {});
}

void TWebBrowser::ExecuteEditingCommand(const std::string& command) {
  if (m_Impl->Alive() && !command.empty())
    webkit_web_view_execute_editing_command(m_Impl->view, command.c_str());
}

void TWebBrowser::Print() {
  if (!m_Impl->Alive()) return;
  WebKitPrintOperation* op = webkit_print_operation_new(m_Impl->view);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_Impl->view));
  webkit_print_operation_run_dialog(op, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
  g_object_unref(op);
}

}  // namespace web
