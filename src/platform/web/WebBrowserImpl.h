// The page control's inside, shared by its units: WebBrowser.cpp (the control's life and its
// public calls), WebBrowserEvents.cpp (the engine's signals: loads, policy, input, find) and
// WebBrowserData.cpp (asynchronous requests for the page's data). Only these include it.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/web/FindCalls.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebContext.h"

namespace web {

namespace detail {

// Matches the find controller may count; past it the engine stops counting.
constexpr guint kMaxFindMatches = 100000;
// Resources remembered per page for GetResourceData; older ones are fetched again.
constexpr size_t kMaxRememberedResources = 512;
// How long a load waits for its server's answer before it ends as timed out: 5 minutes.
constexpr guint kServerWaitMs = 5 * 60 * 1000;
// Key presses remembered to recognise their echo from the engine.
constexpr size_t kMaxPendingKeys = 32;
// How long a page asked to close may take to answer before it goes all the same (its web
// process is busy or gone), unless it shows the leave question; QELM_CLOSE_ANSWER_MS for tests.
constexpr guint kCloseAnswerMs = 3000;

inline std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace detail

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
  static gboolean OnScrollEvent(GtkWidget*, GdkEventScroll* event, TImpl* self);
  void WatchDialogs();
  // The close asked by TryClose is answered (once).
  void AnswerClose(bool close);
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
  // The address of the last navigation that asked for a page without a body of its own (GET),
  // and the one already asked again after the engine cancelled it by itself.
  std::string plainRequest, cancelRetried;
  // A load waiting for its server: the time-out that ends it, and whether it has.
  guint serverWait = 0;
  bool serverTimedOut = false;
  bool userStopped = false;  // the load under way was stopped by the user
  void WaitForServer();
  void StopWaitingForServer();
  static gboolean OnServerWaitOver(gpointer data);
  // The leave question and the login, as the page's dialogs tell them.
  detail::TDialogWatchRef dialogWatch = std::make_shared<detail::TDialogWatch>();
  bool loginOpen = false;   // the login is on show: the server's wait stands still
  // TryClose's answer while the page decides; the guard that lets a page that never answers go.
  std::function<void(bool)> closing;
  guint closeGuard = 0;
  bool leaveAsked = false;  // the leave question of the close is on show
  // Navigate was called and no load has started: a move within the page ends it instead.
  bool navigating = false;
  // A main-frame navigation that posts a form is under way; the page on show is one's answer.
  bool posting = false, formAnswer = false;
  // The address of the page on show; after 取消 at the leave question (stayed) it is the page's
  // address, as the engine goes on naming the address refused.
  std::string shownUri;
  bool stayed = false;
  // Async requests check it before calling back, so nothing reaches a destroyed control.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace web
