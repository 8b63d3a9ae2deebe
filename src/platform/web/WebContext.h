// Inside the web layer only: the one web context and settings every page shares.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace web {
class TWebBrowser;
}

namespace web::detail {

// Created with the first page; lives until the process ends (pages of every tab use it).
WebKitWebContext* SharedWebContext();
WebKitSettings* SharedSettings();
// The pages' own scripts of ours, in the page's world: fullscreen refused as the standard says.
WebKitUserContentManager* SharedUserContent();
// What a new page view is already loading: the address PrewarmEngine was given, whose
// navigation waits for the page's owner, with the policy decisions the engine asked meanwhile
// (each holds a reference). Empty for a view that loads nothing yet.
struct TPreload {
  std::string URL;
  std::vector<std::pair<WebKitPolicyDecision*, WebKitPolicyDecisionType>> Held;

  // Keeps a decision the engine waits on until the owner says where the page goes.
  void Hold(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    Held.emplace_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)), type);
  }
  // Refuses every decision held: nothing the preload asked for is requested.
  void IgnoreHeld();
};

// A new page view on the shared context and settings, floating. The first one after
// PrewarmEngine takes the prewarmed web process: with an address given there, it is the
// prewarmed page itself, told in `preload`. Every page keeps a process of its own, so a crash
// stays in its tab.
WebKitWebView* NewPageView(TPreload& preload);

// Downloads (Downloads.cpp): the context's downloads go to the page that started them; a
// download marked private (a resource fetched for the page's owner) decides on its own.
void WatchDownloads(WebKitWebContext* context);
void MarkPrivateDownload(WebKitDownload* download);
void SetDownloadOwner(WebKitWebView* view, TWebBrowser* owner);  // null: none any more
// A main page's response of a type the engine cannot show: made a download (TRUE).
gboolean TakeAsDownload(WebKitPolicyDecision* decision);
// A download of url by the view's page, asked about as any other.
void DownloadURL(WebKitWebView* view, const std::string& url);

// The engine's own context menu with Chinese labels where its catalogue has none (EngineMenu.cpp).
void TranslateEngineMenu(WebKitContextMenu* menu);

// What a page control hears of its page's dialogs; any hook may be empty.
struct TDialogWatch {
  std::function<void()> LeaveAsked;               // the leave question is on show
  std::function<void(bool leave)> LeaveAnswered;  // false: the user stays
  std::function<void()> LoginShown;
  std::function<void()> LoginClosed;              // answered, or given up with its page
};
using TDialogWatchRef = std::shared_ptr<TDialogWatch>;

// The engine's dialogs as ours (EngineDialogs.cpp): script dialogs titled in Chinese, and the
// login a server asks for, where Escape cancels and Return confirms. Handlers of the view's
// "script-dialog" and "authenticate", their data a TDialogWatchRef* (a dialog keeps it weakly,
// so a control that drops it hears nothing more); TRUE when the dialog is ours to answer.
gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* request, gpointer watch);
gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer watch);

// Dialogs (PageDialogs.cpp): every dialog of this process opens modal, centred on the window
// it belongs to (the shell's main window for one asked by a page) and takes the keyboard, also
// with no window manager. Installed once; a second call does nothing.
void PlaceDialogs();
// The page's upload field opens our own chooser, placed like the dialogs and closed with the
// page (UploadChooser.cpp).
void HandleFileChoosers(WebKitWebView* view);
// Before it is shown: the window is placed like the dialogs but holds nothing modal; cascade
// (0 for the first open one) moves it a step down and right of the ones before.
void MarkModeless(GtkWindow* window, int cascade);

}  // namespace web::detail
