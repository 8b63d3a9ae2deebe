#include "platform/web/WebBrowser.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <utility>

#include <unistd.h>

#include "platform/rtl/Strings.h"
#include "platform/rtl/WebAddress.h"
#include "platform/web/CertificatePage.h"
#include "platform/web/ErrorPage.h"
#include "platform/web/FindCalls.h"
#include "platform/web/FindScript.h"
#include "platform/web/Toolkit.h"
#include "platform/web/WebContext.h"

namespace web {

namespace {

// Matches the find controller may count; past it the engine stops counting.
constexpr guint kMaxFindMatches = 100000;
// Resources remembered per page for GetResourceData; older ones are fetched again.
constexpr size_t kMaxRememberedResources = 512;
// How long a load waits for its server's answer before it ends as timed out: 5 minutes.
constexpr guint kServerWaitMs = 5 * 60 * 1000;
// Key presses remembered to recognise their echo from the engine.
constexpr size_t kMaxPendingKeys = 32;

std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

// Virtual-key codes for the keys page frames look at; 0 for the rest.
int VirtualKeyFromKeyVal(guint keyval) {
  guint upper = gdk_keyval_to_upper(keyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return static_cast<int>('A' + (upper - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<int>('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return static_cast<int>(0x70 + (keyval - GDK_KEY_F1));
  switch (keyval) {
    case GDK_KEY_BackSpace: return 0x08;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return 0x09;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return 0x0D;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_space: return 0x20;
    case GDK_KEY_Page_Up: return 0x21;
    case GDK_KEY_Page_Down: return 0x22;
    case GDK_KEY_End: return 0x23;
    case GDK_KEY_Home: return 0x24;
    case GDK_KEY_Left: return 0x25;
    case GDK_KEY_Up: return 0x26;
    case GDK_KEY_Right: return 0x27;
    case GDK_KEY_Down: return 0x28;
    case GDK_KEY_Insert: return 0x2D;
    case GDK_KEY_Delete: return 0x2E;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Implementation

struct TWebBrowser::TImpl {
  explicit TImpl(TWebBrowser& owner);
  ~TImpl();

  void ConnectSignals();
  bool Alive() const { return view != nullptr && !destroyed; }
  void UpdateBackForward();
  void ForgetNotice();
  // Back and forward as the user sees them, the notice's entry stepped over; null for none.
  WebKitBackForwardListItem* BackTarget() const;
  WebKitBackForwardListItem* ForwardTarget() const;
  void RememberResource(const std::string& url, WebKitWebResource* resource);
  bool TakeUpPreload(const std::string& url);
  gboolean AskResubmit(WebKitPolicyDecision* decision);
  bool TakeWayOn(const std::string& uri);
  void FetchByDownload(const std::string& url, TDataCallback done);

  // Signal handlers, one per signal, named after it.
  static void OnTitleChanged(GObject*, GParamSpec*, TImpl* self);
  static void OnUriChanged(GObject*, GParamSpec*, TImpl* self);
  static void OnIsLoadingChanged(GObject*, GParamSpec*, TImpl* self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TImpl* self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, TImpl* self);
  static gboolean OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                            GTlsCertificateFlags errors, TImpl* self);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, TImpl* self);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 TImpl* self);
  static void OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, TImpl* self);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event,
                                WebKitHitTestResult* hit, TImpl* self);
  static gboolean OnButtonPressEvent(GtkWidget*, GdkEventButton* event, TImpl* self);
  static gboolean OnKeyPressEvent(GtkWidget*, GdkEventKey* event, TImpl* self);
  static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, TImpl* self);
  static void OnClose(WebKitWebView*, TImpl* self);
  static void OnResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                    WebKitURIRequest* request, TImpl* self);
  static void OnDestroy(GtkWidget*, TImpl* self);
  static void OnBackForwardListChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                       TImpl* self);
  static void OnFoundText(WebKitFindController*, guint matchCount, TImpl* self);
  static void OnFailedToFindText(WebKitFindController*, TImpl* self);
  static void OnCountedMatches(WebKitFindController*, guint matchCount, TImpl* self);

  TWebBrowser& owner;
  WebKitWebView* view = nullptr;  // our own reference
  // The prewarmed page's address while the owner has not sent the page anywhere yet: the
  // engine's policy decisions wait till then.
  detail::TPreload preload;
  bool preloading = false;
  WebKitFindController* find = nullptr;
  bool destroyed = false;         // the widget was destroyed under us (by a parent)
  bool terminated = false;
  bool notice = false;            // a notice is loading: its events are not the owner's
  // A failed load's error page: the failed load still finishes for the owner (Failed), then
  // the page's own load is the notice's kind, untold (Loading), and so is its title, which may
  // come after its load (Shown, until the next load starts).
  enum class TErrorPage { None, Failed, Loading, Shown } errorPage = TErrorPage::None;
  // A navigation the user asks for: an error page that is still loading is dropped with it.
  void EndErrorPageLoad() {
    if (errorPage != TErrorPage::Shown) errorPage = TErrorPage::None;
  }
  bool noticeShown = false;       // a notice stands in for the page at lastUri
  // The engine gives a notice an entry of its own after the crashed page's: Back, Refresh and
  // Forward step over it as if the notice were the crashed page. Both hold a reference.
  WebKitBackForwardListItem* crashedItem = nullptr;
  WebKitBackForwardListItem* noticeItem = nullptr;
  std::string lastUri;            // the last address the page had; the engine forgets it in a crash
  bool committed = false;
  // A navigation is being asked for, or has started and not committed yet: the engine already
  // gives its address, but the page shown is still the old one.
  bool asking = false;
  bool provisional = false;
  bool canGoBack = false, canGoForward = false;
  bool backForwardTold = false;   // the first state is told even when it is "neither"
  std::string statusText;
  std::string findText;           // the text of the search under way, empty when none
  detail::TFindTicker findTicker;  // while the find bar's search is shown
  // The engine hands a key the page did not use back to the view once more, later and maybe
  // after other keys: the same event, so a press is told from its echo by time, code and state.
  struct TKeyStamp {
    guint32 time;
    guint16 code;
    guint state;
    bool operator==(const TKeyStamp&) const = default;
  };
  std::deque<TKeyStamp> pendingKeys;  // presses whose echo may still come
  std::unordered_map<std::string, WebKitWebResource*> resources;  // each holds a reference
  std::deque<std::string> resourceOrder;
  // A form's resubmission waiting for the owner's answer; holds a reference.
  WebKitPolicyDecision* resubmit = nullptr;
  // The certificate page's way on: its link's address (one no page can guess), the certificate
  // and the host it would be accepted for, and the address to load then; holds a reference.
  struct TCertificateWayOn {
    std::string link, host, uri;
    GTlsCertificate* certificate = nullptr;
  } wayOn;
  void ForgetWayOn() {
    if (wayOn.certificate) g_object_unref(wayOn.certificate);
    wayOn = {};
  }
  // A load waiting for its server: the time-out that ends it, and whether it has.
  guint serverWait = 0;
  bool serverTimedOut = false;
  void WaitForServer();
  void StopWaitingForServer();
  static gboolean OnServerWaitOver(gpointer data);
  // Async requests check it before calling back, so nothing reaches a destroyed control.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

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
}

TWebBrowser::TImpl::~TImpl() {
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
  g_signal_connect(view, "script-dialog", G_CALLBACK(detail::OnScriptDialog), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(detail::OnAuthenticate), this);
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

void TWebBrowser::TImpl::OnTitleChanged(GObject*, GParamSpec*, TImpl* self) {
  if (self->notice || self->errorPage != TErrorPage::None) return;
  if (self->owner.OnTitleChanged) self->owner.OnTitleChanged(Str(webkit_web_view_get_title(self->view)));
}

void TWebBrowser::TImpl::OnUriChanged(GObject*, GParamSpec*, TImpl* self) {
  if (self->notice || self->noticeShown) return;
  // A javascript: address runs in the page on show, whose address it never becomes.
  if (rtl::IsScriptAddress(Str(webkit_web_view_get_uri(self->view)))) return;
  if (const gchar* uri = webkit_web_view_get_uri(self->view); uri && *uri) self->lastUri = uri;
  if (self->asking || self->provisional || self->errorPage != TErrorPage::None) return;  // told at the commit
  if (self->owner.OnAddressChanged) self->owner.OnAddressChanged(Str(webkit_web_view_get_uri(self->view)));
}

void TWebBrowser::TImpl::OnIsLoadingChanged(GObject*, GParamSpec*, TImpl* self) {
  if (self->notice || self->errorPage == TErrorPage::Loading) return;
  if (!webkit_web_view_is_loading(self->view)) self->provisional = false;
  if (self->owner.OnBusyChanged) self->owner.OnBusyChanged(webkit_web_view_is_loading(self->view));
}

void TWebBrowser::TImpl::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TImpl* self) {
  std::string url = self->owner.Address();
  TWebBrowser& owner = self->owner;
  if (self->notice) {
    if (event == WEBKIT_LOAD_FINISHED) self->notice = false;
    return;
  }
  if (self->errorPage == TErrorPage::Loading) {
    if (event == WEBKIT_LOAD_FINISHED) {
      self->errorPage = TErrorPage::Shown;
      self->UpdateBackForward();
    }
    return;
  }
  if (event == WEBKIT_LOAD_STARTED && self->errorPage == TErrorPage::Shown) self->errorPage = TErrorPage::None;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->terminated = false;
      self->provisional = true;
      self->WaitForServer();
      if (owner.OnLoadStarted) owner.OnLoadStarted(url);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      self->WaitForServer();  // another server, or the same asked again
      break;  // the address follows through notify::uri
    case WEBKIT_LOAD_COMMITTED:
      self->StopWaitingForServer();
      self->committed = true;
      self->provisional = false;
      self->UpdateBackForward();
      if (owner.OnLoadCommitted) owner.OnLoadCommitted(url);
      break;
    case WEBKIT_LOAD_FINISHED:
      self->StopWaitingForServer();
      self->provisional = false;
      // What follows a failure is the error page's load.
      if (self->errorPage == TErrorPage::Failed) self->errorPage = TErrorPage::Loading;
      self->UpdateBackForward();
      if (owner.OnLoadFinished) owner.OnLoadFinished(url);
      break;
  }
}

gboolean TWebBrowser::TImpl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                          TImpl* self) {
  // A load cut short by Stop, by the next navigation or by turning into a download is no failure
  // the user needs to hear of; the load still finishes.
  bool cancelled = error && ((error->domain == WEBKIT_NETWORK_ERROR &&
                              error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                             (error->domain == WEBKIT_POLICY_ERROR &&
                              error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
  // Our own stop of a load whose server never answered: a time-out, told as one.
  const bool timedOut = std::exchange(self->serverTimedOut, false) && cancelled;
  if ((cancelled && !timedOut) || self->notice) return FALSE;
  const std::string failing = Str(uri);
  const std::string reason =
      timedOut ? LoadErrorReason(g_quark_to_string(G_IO_ERROR), G_IO_ERROR_TIMED_OUT, std::string())
               : LoadErrorReason(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                 error ? Str(error->message) : std::string());
  // Ours in place of the engine's (English) page; given from here, the engine keeps it in the
  // failing address's history entry, so Back goes to the page before.
  self->errorPage = TErrorPage::Failed;
  webkit_web_view_load_alternate_html(self->view, ErrorPageHtml(failing, reason).c_str(), failing.c_str(), nullptr);
  if (self->owner.OnLoadFailed) self->owner.OnLoadFailed(failing, reason);
  return TRUE;
}

gboolean TWebBrowser::TImpl::OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                                                       GTlsCertificateFlags errors, TImpl* self) {
  if (self->notice) return FALSE;
  const std::string failing = Str(uri);
  const std::string reason = CertificateErrorReason(unsigned(errors));
  self->ForgetWayOn();
  gchar* token = g_uuid_string_random();
  self->wayOn.link = std::string("qelm-certificate:") + token;
  g_free(token);
  GUri* parsed = g_uri_parse(failing.c_str(), G_URI_FLAGS_NONE, nullptr);
  self->wayOn.host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  self->wayOn.uri = failing;
  self->wayOn.certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  // Stands in the failing address's history entry, as the other error pages do.
  self->errorPage = TErrorPage::Failed;
  webkit_web_view_load_alternate_html(self->view, CertificateErrorPageHtml(failing, reason, self->wayOn.link).c_str(),
                                      failing.c_str(), nullptr);
  if (self->owner.OnLoadFailed) self->owner.OnLoadFailed(failing, reason);
  return TRUE;  // no load-failed after it
}

// The certificate page's link: the engine accepts that certificate for that host, for this run
// only (the context keeps it in memory), and the page loads.
bool TWebBrowser::TImpl::TakeWayOn(const std::string& uri) {
  if (wayOn.link.empty() || uri != wayOn.link || !wayOn.certificate || wayOn.host.empty()) return false;
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), wayOn.certificate,
                                                    wayOn.host.c_str());
  const std::string target = wayOn.uri;
  ForgetWayOn();
  std::weak_ptr<int> life = alive;
  auto* state = new std::pair<std::weak_ptr<int>, std::pair<TImpl*, std::string>>(life, {this, target});
  // Not from inside the engine's question about the link.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer data) -> gboolean {
    auto* st = static_cast<std::pair<std::weak_ptr<int>, std::pair<TImpl*, std::string>>*>(data);
    if (!st->first.expired()) st->second.first->owner.Navigate(st->second.second);
    return G_SOURCE_REMOVE;
  }, state, [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<int>, std::pair<TImpl*, std::string>>*>(data); });
  return true;
}

GtkWidget* TWebBrowser::TImpl::OnCreate(WebKitWebView*, WebKitNavigationAction* action, TImpl* self) {
  TNewWindowRequest request;
  if (WebKitURIRequest* r = webkit_navigation_action_get_request(action))
    request.URL = Str(webkit_uri_request_get_uri(r));
  request.UserGesture = webkit_navigation_action_is_user_gesture(action);
  if (self->owner.OnNewWindow) self->owner.OnNewWindow(request);
  return nullptr;  // no window of the engine's own, ever: the owner decides where it opens
}

gboolean TWebBrowser::TImpl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, TImpl* self) {
  if (self->preloading) {
    self->preload.Hold(decision, type);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return detail::TakeAsDownload(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;  // the engine's defaults
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
    return self->AskResubmit(decision);
  if (WebKitURIRequest* r = webkit_navigation_action_get_request(action);
      r && self->TakeWayOn(Str(webkit_uri_request_get_uri(r)))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A link opened with the middle button or with Ctrl held asks for a new window, as users
  // expect of a browser; the engine alone would follow it in this page.
  bool newWindow = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                   (webkit_navigation_action_get_mouse_button(action) == 2 ||
                    (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0);
  if (!newWindow) return FALSE;
  TNewWindowRequest request;
  if (WebKitURIRequest* r = webkit_navigation_action_get_request(action))
    request.URL = Str(webkit_uri_request_get_uri(r));
  if (rtl::SameTextAscii(request.URL.substr(0, 11), "javascript:")) return FALSE;  // runs in this page
  request.UserGesture = webkit_navigation_action_is_user_gesture(action);
  webkit_policy_decision_ignore(decision);
  if (self->owner.OnNewWindow) self->owner.OnNewWindow(request);
  return TRUE;
}

// The engine itself waits for a server that accepted the connection and never answers as long
// as the connection stays: the load ends after kServerWaitMs (QELM_SERVER_WAIT_MS, for tests)
// on the error page with the time-out reason.
void TWebBrowser::TImpl::WaitForServer() {
  StopWaitingForServer();
  const char* v = std::getenv("QELM_SERVER_WAIT_MS");
  const long ms = v ? std::strtol(v, nullptr, 10) : 0;
  const guint limit = ms > 0 ? guint(ms) : kServerWaitMs;
  serverWait = g_timeout_add(limit, OnServerWaitOver, this);
}

void TWebBrowser::TImpl::StopWaitingForServer() {
  if (serverWait) g_source_remove(serverWait);
  serverWait = 0;
}

gboolean TWebBrowser::TImpl::OnServerWaitOver(gpointer data) {
  auto* self = static_cast<TImpl*>(data);
  self->serverWait = 0;
  if (self->Alive() && self->provisional) {
    self->serverTimedOut = true;
    webkit_web_view_stop_loading(self->view);  // load-failed follows, cancelled
  }
  return G_SOURCE_REMOVE;
}

// A posted form is never sent again unasked: the engine waits for the owner's answer.
gboolean TWebBrowser::TImpl::AskResubmit(WebKitPolicyDecision* decision) {
  if (resubmit || !owner.OnFormResubmission) {
    webkit_policy_decision_ignore(decision);  // the question already open still stands
    return TRUE;
  }
  resubmit = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  std::weak_ptr<int> life = alive;
  owner.OnFormResubmission([this, life](bool resend) {
    if (life.expired() || !resubmit) return;
    WebKitPolicyDecision* d = std::exchange(resubmit, nullptr);
    if (resend)
      webkit_policy_decision_use(d);
    else
      webkit_policy_decision_ignore(d);
    g_object_unref(d);
  });
  return TRUE;
}

void TWebBrowser::TImpl::OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                              TImpl* self) {
  std::string text;
  if (webkit_hit_test_result_context_is_link(hit)) text = Str(webkit_hit_test_result_get_link_uri(hit));
  if (text == self->statusText) return;
  self->statusText = text;
  if (self->owner.OnStatusTextChanged) self->owner.OnStatusTextChanged(text);
}

gboolean TWebBrowser::TImpl::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                                           WebKitHitTestResult* hit, TImpl* self) {
  detail::TranslateEngineMenu(menu);  // shown when the owner shows none
  if (!self->owner.OnContextMenu) return FALSE;
  THitTest h;
  h.IsLink = webkit_hit_test_result_context_is_link(hit);
  h.IsImage = webkit_hit_test_result_context_is_image(hit);
  h.IsMedia = webkit_hit_test_result_context_is_media(hit);
  h.IsEditable = webkit_hit_test_result_context_is_editable(hit);
  h.IsSelection = webkit_hit_test_result_context_is_selection(hit);
  h.LinkURL = Str(webkit_hit_test_result_get_link_uri(hit));
  h.LinkText = Str(webkit_hit_test_result_get_link_label(hit));
  h.ImageURL = Str(webkit_hit_test_result_get_image_uri(hit));
  h.MediaURL = Str(webkit_hit_test_result_get_media_uri(hit));
  gdouble x = 0, y = 0, rx = 0, ry = 0;
  if (event && gdk_event_get_coords(event, &x, &y) && gdk_event_get_root_coords(event, &rx, &ry)) {
    h.X = static_cast<int>(x);
    h.Y = static_cast<int>(y);
    h.RootX = static_cast<int>(rx);
    h.RootY = static_cast<int>(ry);
  } else if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(self->view)))) {
    // Opened from the keyboard: the menu goes where the pointer is.
    gint px = 0, py = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
    h.RootX = px;
    h.RootY = py;
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(self->view))) {
      gint ox = 0, oy = 0;
      gdk_window_get_origin(w, &ox, &oy);
      h.X = px - ox;
      h.Y = py - oy;
    }
  }
  return self->owner.OnContextMenu(h) ? TRUE : FALSE;
}

gboolean TWebBrowser::TImpl::OnButtonPressEvent(GtkWidget*, GdkEventButton* event, TImpl* self) {
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS) return FALSE;
  if (self->owner.OnClick) {
    TMouseClick click;
    click.Button = static_cast<int>(event->button);
    click.X = static_cast<int>(event->x);
    click.Y = static_cast<int>(event->y);
    click.RootX = static_cast<int>(event->x_root);
    click.RootY = static_cast<int>(event->y_root);
    click.DoubleClick = event->type == GDK_2BUTTON_PRESS;
    self->owner.OnClick(click);
  }
  return FALSE;  // the page still gets the click
}

gboolean TWebBrowser::TImpl::OnKeyPressEvent(GtkWidget*, GdkEventKey* event, TImpl* self) {
  TKeyEvent key;
  key.KeyVal = event->keyval;
  key.VirtualKey = VirtualKeyFromKeyVal(event->keyval);
  key.Ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  key.Shift = (event->state & GDK_SHIFT_MASK) != 0;
  key.Alt = (event->state & GDK_MOD1_MASK) != 0;
  TKeyStamp stamp{event->time, event->hardware_keycode, event->state};
  for (auto it = self->pendingKeys.begin(); it != self->pendingKeys.end(); ++it)
    if (*it == stamp) {
      self->pendingKeys.erase(it);
      // The echo of a key the page did not use: the owner's, else the toolkit's.
      return self->owner.OnUnusedKey && self->owner.OnUnusedKey(key) ? TRUE : FALSE;
    }
  if (self->owner.OnKeyDown && self->owner.OnKeyDown(key)) return TRUE;  // swallowed: no echo
  self->pendingKeys.push_back(stamp);
  if (self->pendingKeys.size() > kMaxPendingKeys) self->pendingKeys.pop_front();
  return FALSE;
}

void TWebBrowser::TImpl::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                TImpl* self) {
  self->terminated = true;
  self->provisional = false;
  TTermination r = TTermination::Crashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) r = TTermination::ExceededMemory;
  else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) r = TTermination::TerminatedByApi;
  if (self->owner.OnWebProcessTerminated) self->owner.OnWebProcessTerminated(r);
}

void TWebBrowser::TImpl::OnClose(WebKitWebView*, TImpl* self) {
  if (self->owner.OnCloseRequested) self->owner.OnCloseRequested();
}

void TWebBrowser::TImpl::OnResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                               WebKitURIRequest* request, TImpl* self) {
  self->RememberResource(Str(webkit_uri_request_get_uri(request)), resource);
}

void TWebBrowser::TImpl::OnDestroy(GtkWidget*, TImpl* self) {
  // A parent destroyed the view: the object stays (we hold it), the page is gone.
  self->destroyed = true;
}

void TWebBrowser::TImpl::OnBackForwardListChanged(WebKitBackForwardList*, WebKitBackForwardListItem* added,
                                                  gpointer, TImpl* self) {
  // The entry the engine adds for a notice that is loading is the notice's.
  if (self->notice && added && !self->noticeItem) self->noticeItem = WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(added));
  self->UpdateBackForward();
}

void TWebBrowser::TImpl::OnFoundText(WebKitFindController*, guint matchCount, TImpl* self) {
  if (self->owner.OnFindResult) self->owner.OnFindResult(true, matchCount);
}

void TWebBrowser::TImpl::OnFailedToFindText(WebKitFindController*, TImpl* self) {
  if (self->owner.OnFindResult) self->owner.OnFindResult(false, 0);
}

void TWebBrowser::TImpl::OnCountedMatches(WebKitFindController*, guint matchCount, TImpl* self) {
  if (self->owner.OnMatchesCounted) self->owner.OnMatchesCounted(matchCount);
}

void TWebBrowser::TImpl::RememberResource(const std::string& url, WebKitWebResource* resource) {
  if (url.empty()) return;
  auto it = resources.find(url);
  if (it != resources.end()) {
    g_object_unref(it->second);
    it->second = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
    return;
  }
  resources.emplace(url, WEBKIT_WEB_RESOURCE(g_object_ref(resource)));
  resourceOrder.push_back(url);
  while (resourceOrder.size() > kMaxRememberedResources) {
    auto old = resources.find(resourceOrder.front());
    if (old != resources.end()) {
      g_object_unref(old->second);
      resources.erase(old);
    }
    resourceOrder.pop_front();
  }
}

// ---------------------------------------------------------------------------------------------
// Async requests: each owns its callback and a weak token of the control.

namespace {

struct TDataRequest {
  std::weak_ptr<int> alive;
  TWebBrowser::TDataCallback done;
  std::function<void(TWebBrowser::TDataCallback)> fallback;  // when the data is not there

  void Finish(bool ok, std::string bytes) {
    if (!ok && fallback && !alive.expired()) {
      auto f = std::move(fallback);
      f(std::move(done));
      return;
    }
    if (!alive.expired() && done) done(ok, bytes);
  }
};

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

void GetData(WebKitWebResource* resource, std::unique_ptr<TDataRequest> request) {
  webkit_web_resource_get_data(resource, nullptr, OnResourceData, request.release());
}

// A fetch through the page's own session into a temporary file, read back and removed.
struct TPrivateFetch {
  std::weak_ptr<int> alive;
  TWebBrowser::TDataCallback done;
  std::string path;
  bool failed = false;
};

gboolean OnDownloadDecideDestination(WebKitDownload* download, gchar*, TPrivateFetch* d) {
  // The 4.1 interface takes the destination as a file URI.
  gchar* uri = g_filename_to_uri(d->path.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void OnDownloadFailed(WebKitDownload*, GError*, TPrivateFetch* d) { d->failed = true; }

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

TWebBrowser::TWebBrowser() : m_Impl(std::make_unique<TImpl>(*this)) {}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const std::string& address) {
  std::string url = NormalizeAddress(address);
  if (url.empty() || !m_Impl->Alive()) return;
  m_Impl->notice = m_Impl->noticeShown = false;
  m_Impl->EndErrorPageLoad();
  if (m_Impl->TakeUpPreload(url)) return;
  // The engine names the address asked for at once; the owner knows it, and hears it again at
  // the commit (or not at all when it is a move within the page, which is shown at once).
  m_Impl->asking = true;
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
  if (m_Impl->Alive() && !m_Impl->preloading) webkit_web_view_stop_loading(m_Impl->view);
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
  std::string uri = Str(webkit_web_view_get_uri(m_Impl->view));
  // A script the user ran is no address of the page's.
  return rtl::IsScriptAddress(uri) ? m_Impl->lastUri : uri;
}
bool TWebBrowser::IsTerminated() const { return m_Impl->terminated; }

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

void TWebBrowser::GetMainResourceData(TDataCallback done) {
  WebKitWebResource* main = m_Impl->Alive() ? webkit_web_view_get_main_resource(m_Impl->view) : nullptr;
  if (!main) {
    if (done) done(false, std::string());
    return;
  }
  GetData(main, std::unique_ptr<TDataRequest>(new TDataRequest{m_Impl->alive, std::move(done), {}}));
}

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

void TWebBrowser::FindCount(const std::string& text, std::function<void(int)> done) {
  if (!m_Impl->Alive() || !m_Impl->committed) {
    if (done) done(0);
    return;
  }
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindCountBody(), text, 0, std::move(done));
  m_Impl->findTicker.Start(m_Impl->view, m_Impl->alive);
}

void TWebBrowser::FindToTxt(const std::string& text, int n, std::function<void(int)> done) {
  if (!m_Impl->Alive() || !m_Impl->committed) {
    if (done) done(0);
    return;
  }
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindMarkBody(), text, n, std::move(done));
  // The highlights follow the view by our ticks: the page can cancel none of them.
  m_Impl->findTicker.Start(m_Impl->view, m_Impl->alive);
}

void TWebBrowser::ClearFindElement() {
  m_Impl->findTicker.Stop();
  if (!m_Impl->Alive() || !m_Impl->committed) return;
  detail::CallFind(m_Impl->view, m_Impl->alive, detail::FindClearBody(), {}, 0, {});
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
