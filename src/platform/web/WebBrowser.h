// The page control: one web page over the platform's web engine, with what a page frame asks of a
// browser control (navigation, load events, new-window requests, context menus, find, the bytes
// of loaded resources). No engine or toolkit type shows here, so subsystem code can hold one.
//
// Every call and every event runs on the window thread. Events are plain std::function members;
// assign them before the first navigation. An event may destroy neither the control nor its plug.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/WebAddress.h"
#include "platform/web/Downloads.h"

namespace web {

// A toolkit widget (a GtkWidget* inside src/platform), handed between platform layers only.
using NativeWidget = void*;

// What a page asks for when it wants a new window: a link with a target, or a script.
struct TNewWindowRequest {
  std::string URL;           // the address the new window would open (may be empty for window.open())
  bool UserGesture = false;  // a click or a key made the request; false for a script pop-up
};

// The thing under the pointer when the context menu was asked for.
struct THitTest {
  bool IsLink = false;
  bool IsImage = false;
  bool IsMedia = false;
  bool IsEditable = false;   // a text field or editable content
  bool IsSelection = false;  // inside selected text
  std::string LinkURL;       // absolute href of the link
  std::string LinkText;      // the link's label
  std::string ImageURL;      // absolute src of the picture
  std::string MediaURL;
  int X = 0, Y = 0;          // in the page control's coordinates
  int RootX = 0, RootY = 0;  // on the screen, where a popup menu belongs
};

struct TMouseClick {
  int Button = 1;            // 1 left, 2 middle, 3 right
  int X = 0, Y = 0;          // in the page control's coordinates
  int RootX = 0, RootY = 0;
  bool DoubleClick = false;
};

struct TKeyEvent {
  unsigned KeyVal = 0;       // the toolkit's key symbol (X keysym)
  int VirtualKey = 0;        // the same key as a virtual-key code: 'A'..'Z' 65..90, '0'..'9', VK_F1..
  bool Ctrl = false, Shift = false, Alt = false;
};

enum class TTermination { Crashed, ExceededMemory, TerminatedByApi };

enum class TFindDirection { Forward, Backward };

class TWebBrowser {
 public:
  // Needs the toolkit (InitToolkit). All controls share one web context whose data and cache
  // live beside the programs (WebDataFolder, WebCacheFolder).
  TWebBrowser();
  ~TWebBrowser();
  TWebBrowser(const TWebBrowser&) = delete;
  TWebBrowser& operator=(const TWebBrowser&) = delete;

  // ---- navigation
  // Loads an address as typed: blanks trimmed, "http://" put in front when it names no scheme,
  // "file://" in front of an absolute path. An empty address does nothing.
  void Navigate(const std::string& address);
  // Shows the given markup as the page, with baseURL as its address for relative links.
  void LoadHtml(const std::string& html, const std::string& baseURL = "about:blank");
  // Shows markup in place of the current page (a notice that its web process ended) without
  // telling the owner of a load, a title or an address: the page keeps its address, and
  // Refresh, GoBack, GoForward or Navigate load again in a fresh web process.
  void ShowNotice(const std::string& html);
  void Stop();
  void Refresh();
  void GoBack();
  void GoForward();

  // ---- state
  bool IsBusy() const;          // a main-frame load is under way
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool HasDocument() const;     // a page has been committed (the control is not blank)
  std::string Title() const;
  std::string Address() const;  // the main frame's current address
  // True once the engine's web process has gone, until the next navigation starts a new one.
  bool IsTerminated() const;
  // The page on show is the answer to a posted form (reloading it would post again).
  bool IsFormAnswer() const;
  // Asks the page whether it may close: a page with a beforeunload handler asks the user the
  // leave question. done runs once, true when the page may go (no handler, the user leaves, or
  // its web process does not answer in time), false when the user stays.
  void TryClose(std::function<void(bool close)> done);
  // Ends the page's web process (a page that hangs); OnWebProcessTerminated follows.
  void TerminateWebProcess();

  // ---- view
  NativeWidget Widget() const;  // for TPagePlug and the toolkit layer
  void Focus();
  bool HasFocus() const;        // the page is the focus of its window (plug)
  void SetZoom(double factor);  // 1.0 is 100 %
  // One zoom step larger (direction > 0), smaller (< 0), or back to 100 % (0); Ctrl with the
  // wheel over the page does the same by itself.
  void ZoomStep(int direction);
  // The page's sound off or on (the engine's is-muted).
  void SetMuted(bool muted);
  bool IsMuted() const;
  double Zoom() const;

  // ---- find: every match is highlighted; the engine keeps the current match selected.
  // A new text starts at the first match going forward, at the last one going backward.
  void Find(const std::string& text, TFindDirection direction = TFindDirection::Forward,
            bool caseSensitive = false);
  void FindNext();
  void FindPrevious();
  void CountMatches(const std::string& text, bool caseSensitive = false);
  void FindClear();             // removes the highlights and ends the search

  // ---- the find bar's search: our own script in a script world the page cannot reach. Every
  // case-insensitive match of text in the rendered text of the top document, also inside words
  // and across elements. Each done runs once: with 0 when the page has no document to search,
  // with -1 when the call failed (it is asked once more first) or did not answer in time; calls
  // run in the page in the order made, and one that never ends is given up by the next.
  // The number of matches.
  void FindCount(const std::string& text, std::function<void(int total)> done);
  // Wraps the matches in red bold on yellow, match n (1-based) on blue, scrolled into view with
  // its bottom at the view's bottom; done gets the number of matches. Every match when there are
  // few; on a big page those near the view, following the scroll (a new text clears the old).
  void FindToTxt(const std::string& text, int n, std::function<void(int total)> done = {});
  // Unwraps every highlight and joins the text it split: the page's markup reads as before.
  void ClearFindElement();

  // ---- content
  using TDataCallback = std::function<void(bool ok, const std::string& bytes)>;
  // The bytes of the main resource as the server sent them (view source).
  void GetMainResourceData(TDataCallback done);
  // The bytes of a resource the page loaded (a picture for save picture); fetched again through
  // the page's session when the page no longer holds it.
  void GetResourceData(const std::string& url, TDataCallback done);
  // Saves what the address names as a file (a link saved as): the download goes to OnDownload
  // as a navigation that became one does.
  void DownloadURL(const std::string& url);
  // Saves the page as one MHTML file.
  void SaveToFile(const std::string& path, std::function<void(bool ok)> done);
  // Runs a script in the page; the result is the script value as text (strings unquoted).
  void RunScript(const std::string& script,
                 std::function<void(bool ok, const std::string& result)> done = {});
  // An editing command of the engine: "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo".
  void ExecuteEditingCommand(const std::string& command);
  void Print();

  // ---- events
  // May come after OnLoadFinished; an empty text while a new page has no title yet (or none).
  std::function<void(const std::string& title)> OnTitleChanged;
  // The shown page's address changed within it (a fragment, history.pushState); a new page's
  // address is told by OnLoadCommitted, not while its navigation is pending. A move within the
  // page that Navigate asked for then finishes as a load does (OnLoadFinished).
  std::function<void(const std::string& url)> OnAddressChanged;
  // The address of the link under the pointer; an empty text when the pointer leaves the link.
  std::function<void(const std::string& text)> OnStatusTextChanged;
  // Told once the first page commits, then on every change.
  std::function<void(bool canGoBack, bool canGoForward)> OnBackForwardChanged;
  std::function<void(bool busy)> OnBusyChanged;
  // Main frame only: started, committed (the new address is the page's), finished (also after a
  // failure, which OnLoadFailed reports first; a load cut short by Stop or by the next
  // navigation is no failure and only finishes).
  std::function<void(const std::string& url)> OnLoadStarted;
  std::function<void(const std::string& url)> OnLoadCommitted;
  std::function<void(const std::string& url)> OnLoadFinished;
  // The failing address and the reason in words; an error page in Chinese naming both then
  // stands in the page's place (at that address, in its history entry) without telling the
  // owner of its own load, title or address.
  std::function<void(const std::string& url, const std::string& error)> OnLoadFailed;
  // A navigation became a file download (an attachment, a type the engine cannot show) or
  // DownloadURL was called: the owner asks where to save it and starts or cancels it. Without
  // a handler every download is cancelled.
  std::function<void(std::shared_ptr<TDownload> download)> OnDownload;
  // The engine never opens a window of its own: every request lands here and is then refused.
  // Links with target=_blank, window.open (with or without a click), and links opened with the
  // middle button or with Ctrl held.
  std::function<void(const TNewWindowRequest& request)> OnNewWindow;
  std::function<void(const TMouseClick& click)> OnClick;
  // Once per key press, before the page sees it; return true to swallow the key.
  std::function<bool(const TKeyEvent& key)> OnKeyDown;
  // A key the page did not use (no edit field took it, no script of the page stopped it), after
  // the page saw it; return true when the owner used it.
  std::function<bool(const TKeyEvent& key)> OnUnusedKey;
  // Return true when the owner showed its own menu; false lets the engine show its menu.
  std::function<bool(const THitTest& hit)> OnContextMenu;
  // A navigation would send a posted form again (a reload of its answer, by whatever asked for
  // it): it waits until answer runs, true to send it, false to load nothing. Without a handler
  // it is refused. Once answered, a later answer does nothing.
  std::function<void(std::function<void(bool resend)> answer)> OnFormResubmission;
  std::function<void(TTermination reason)> OnWebProcessTerminated;
  std::function<void()> OnCloseRequested;  // the page called window.close()
  // The user answered the page's leave question with 取消: the page stays and nothing loads
  // (also when the question came from TryClose, which answers false).
  std::function<void()> OnLeaveRefused;
  // Find results: found or not, with the number of matches on the page (all of them, not the
  // index of the current one, which the engine does not tell).
  std::function<void(bool found, unsigned matchCount)> OnFindResult;
  std::function<void(unsigned matchCount)> OnMatchesCounted;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> m_Impl;
};

// The address Navigate loads for what the user typed (empty for an empty text).
using rtl::NormalizeAddress;

}  // namespace web
