#include "platform/web/WebBrowserImpl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/rtl/Strings.h"
#include "platform/rtl/WebAddress.h"
#include "platform/web/CertificatePage.h"
#include "platform/web/ErrorPage.h"
#include "platform/web/FindScript.h"
#include "platform/web/Toolkit.h"

namespace web {

using namespace detail;

namespace {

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
// The engine's signals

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
  const std::string uri = Str(webkit_web_view_get_uri(self->view));
  self->shownUri = uri;
  self->stayed = false;
  if (self->owner.OnAddressChanged) self->owner.OnAddressChanged(uri);
  // A typed address within the page (a fragment, a slide's #/3) moves at once and loads
  // nothing: the owner, waiting since it navigated, hears it end as a load would.
  if (std::exchange(self->navigating, false) && self->owner.OnLoadFinished) self->owner.OnLoadFinished(uri);
}

void TWebBrowser::TImpl::OnIsLoadingChanged(GObject*, GParamSpec*, TImpl* self) {
  if (self->notice || self->errorPage == TErrorPage::Loading) return;
  if (!webkit_web_view_is_loading(self->view)) self->provisional = false;
  if (self->owner.OnBusyChanged) self->owner.OnBusyChanged(webkit_web_view_is_loading(self->view));
}

void TWebBrowser::TImpl::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, TImpl* self) {
  if (event == WEBKIT_LOAD_STARTED) self->stayed = false;  // the engine's address is the load's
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
      self->navigating = false;
      self->stayed = false;
      self->serverTimedOut = false;
      self->userStopped = false;
      self->terminated = false;
      self->provisional = true;
      self->WaitForServer();
      if (owner.OnLoadStarted) owner.OnLoadStarted(url);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      self->WaitForServer();  // another server, or the same asked again
      break;  // the address follows through notify::uri
    case WEBKIT_LOAD_COMMITTED:
      self->cancelRetried.clear();
      self->StopWaitingForServer();
      self->committed = true;
      self->formAnswer = std::exchange(self->posting, false);
      self->shownUri = url;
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
  const bool stopped = self->serverTimedOut || self->userStopped;
  // Our own stop of a load whose server never answered: a time-out, told as one.
  const bool timedOut = std::exchange(self->serverTimedOut, false) && cancelled;
  if ((cancelled && !timedOut) || self->notice) return FALSE;
  const std::string failing = Str(uri);
  // A page fetched plainly that the engine cancelled by itself is asked for once more before the
  // user is told.
  if (error && AskAgainAfterEngineCancel({g_quark_to_string(error->domain), error->code, failing, self->plainRequest,
                                          self->cancelRetried, stopped})) {
    self->cancelRetried = failing;
    // Asked from the main loop's next turn: asked from inside the failure, the engine may cancel
    // the new load with the old one.
    struct TAgain {
      std::weak_ptr<int> alive;
      TImpl* impl;
      std::string uri;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* again = static_cast<TAgain*>(data);
          if (!again->alive.expired() && again->impl->Alive() && again->impl->cancelRetried == again->uri)
            webkit_web_view_load_uri(again->impl->view, again->uri.c_str());
          return G_SOURCE_REMOVE;
        },
        new TAgain{self->alive, self, failing}, [](gpointer data) { delete static_cast<TAgain*>(data); });
    return TRUE;
  }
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
  if (WebKitURIRequest* r = webkit_navigation_action_get_request(action)) {
    const gchar* method = webkit_uri_request_get_http_method(r);
    self->plainRequest = !method || g_ascii_strcasecmp(method, "GET") == 0 ? Str(webkit_uri_request_get_uri(r)) : "";
    self->posting = rtl::SameTextAscii(Str(method), "POST");
  }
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
  if (loginOpen) return;  // counted again once the user has answered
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
  // The page lets the close that TryClose asked for go on; else its script called close().
  if (self->closing) {
    self->AnswerClose(true);
    return;
  }
  if (self->owner.OnCloseRequested) self->owner.OnCloseRequested();
}

gboolean TWebBrowser::TImpl::OnScrollEvent(GtkWidget*, GdkEventScroll* event, TImpl* self) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  // Ctrl with the wheel zooms the page, as the browser control did; the page does not scroll.
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = 1;
  else if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) direction = event->delta_y < 0 ? 1 : -1;
  if (direction == 0) return FALSE;
  self->owner.ZoomStep(direction);
  return TRUE;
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
  // An entry while no load is under way: the move within the page that Navigate asked for is
  // done (the engine named its address at once and tells no load of it).
  if (added && !self->provisional && !self->notice && std::exchange(self->navigating, false)) {
    const std::string uri = self->owner.Address();
    self->shownUri = uri;
    if (self->owner.OnAddressChanged) self->owner.OnAddressChanged(uri);
    if (self->owner.OnLoadFinished) self->owner.OnLoadFinished(uri);
  }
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

}  // namespace web
