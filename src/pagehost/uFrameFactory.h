// What the page host's frames are built from: the plug of a tab, the page control and the
// desktop services of the frames' menus (the start page is a vcl form inside the plug). The
// programs get them over the web layer (uWebFrames); tests hand in recording doubles, so the
// host form, the registry and the frames run headless with no web engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Launcher.h"
#include "platform/web/WebBrowser.h"

namespace pagehost {

// The events of a page control, as the frame wires them (see web::TWebBrowser for each).
struct TPageEvents {
  std::function<void(const std::string& title)> OnTitleChanged;
  std::function<void(const std::string& url)> OnAddressChanged;
  std::function<void(const std::string& text)> OnStatusTextChanged;
  std::function<void(bool canGoBack, bool canGoForward)> OnBackForwardChanged;
  std::function<void(const std::string& url)> OnLoadStarted;
  std::function<void(const std::string& url)> OnLoadCommitted;
  std::function<void(const std::string& url)> OnLoadFinished;
  std::function<void(const std::string& url, const std::string& reason)> OnLoadFailed;
  std::function<void(std::shared_ptr<web::TDownload> download)> OnDownload;
  std::function<void(const web::TNewWindowRequest& request)> OnNewWindow;
  std::function<void(const web::TMouseClick& click)> OnClick;
  std::function<bool(const web::TKeyEvent& key)> OnKeyDown;
  std::function<bool(const web::TKeyEvent& key)> OnUnusedKey;
  std::function<bool(const web::THitTest& hit)> OnContextMenu;
  std::function<void(web::TTermination reason)> OnWebProcessTerminated;
  std::function<void(std::function<void(bool resend)> answer)> OnFormResubmission;
  std::function<void()> OnLeaveRefused;
};

// One page control.
class IPageView {
 public:
  virtual ~IPageView() = default;
  virtual web::NativeWidget Widget() = 0;

  virtual void Navigate(const std::string& url) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  // Markup in place of a page whose web process ended; the page keeps its address.
  virtual void ShowNotice(const std::string& html) = 0;

  virtual bool IsBusy() const = 0;
  virtual bool HasDocument() const = 0;
  virtual std::string Address() const = 0;
  virtual std::string Title() const = 0;  // empty for a page without a title of its own
  virtual void Focus() = 0;
  // The page's sound off (true) or on.
  virtual void SetMuted(bool muted) = 0;
  // One zoom step larger (> 0), smaller (< 0), or back to 100 % (0); the zoom now (1.0 = 100 %).
  virtual void ZoomStep(int direction) = 0;
  virtual double Zoom() const = 0;
  // The page on show answers a posted form.
  virtual bool IsFormAnswer() const = 0;
  // Asks the page whether it may close (its leave question); done runs once.
  virtual void TryClose(std::function<void(bool close)> done) = 0;

  using TDataCallback = web::TWebBrowser::TDataCallback;
  virtual void GetMainResourceData(TDataCallback done) = 0;
  virtual void GetResourceData(const std::string& url, TDataCallback done) = 0;
  virtual void SaveToFile(const std::string& path, std::function<void(bool ok)> done) = 0;
  // Saves what url names as a file: a download through OnDownload.
  virtual void DownloadURL(const std::string& url) = 0;
  virtual void Print() = 0;

  // The find bar's search (see web::TWebBrowser): each done runs once, in the order asked.
  virtual void FindCount(const std::string& text, std::function<void(int total)> done) = 0;
  virtual void FindToTxt(const std::string& text, int n, std::function<void(int total)> done) = 0;
  virtual void ClearFindElement() = 0;

  TPageEvents Events;
};

// One plug per tab inside the shell's tab-sheet socket, holding that tab's frames. It does not
// own them; a frame removes itself before it goes.
class IPagePlug {
 public:
  virtual ~IPagePlug() = default;
  virtual uint32_t Socket() const = 0;
  // Children stack top to bottom: height < 0 fills what the fixed ones leave; position < 0
  // appends. A new child is hidden.
  virtual void Add(web::NativeWidget child, int height = -1, int position = -1) = 0;
  virtual void Remove(web::NativeWidget child) = 0;
  virtual void SetVisible(web::NativeWidget child, bool visible) = 0;
  virtual bool IsVisible(web::NativeWidget child) const = 0;
};

// One item of a frame's popup menu.
struct TMenuItem {
  std::string Caption;         // "-" is a separator
  bool Enabled = true;
  std::function<void()> OnClick;  // empty: an item without a command (shown disabled)
};

// What InitSkin gives the frames' menus: the item font and the selection picture.
struct TFrameMenuSkin {
  std::string FontName = "微软雅黑";
  int FontSize = 9;         // points, as User.ini [FONT] SIZE
  std::string SelectedPic;  // the selection picture's file; empty keeps the one loaded
  bool operator==(const TFrameMenuSkin&) const = default;
};

// The window of one download, apart from its tab (web::TDownloadWindow in the programs).
class IDownloadView {
 public:
  virtual ~IDownloadView() = default;
  virtual void Progress(uint64_t received, uint64_t total) = 0;
  virtual void Ended(web::TDownloadEnd end, const std::string& reason) = 0;
};

// What the frames' menu commands need of the desktop.
class IPageDesktop {
 public:
  virtual ~IPageDesktop() = default;
  // Shows the menu at the pointer (screen position rootX, rootY); an item's command runs on the
  // window thread after the menu has closed.
  virtual void Popup(const std::vector<TMenuItem>& items, int rootX, int rootY) = 0;
  // The menus' skin, given at a frame's creation and again on a skin change; the menus also
  // re-read the skin's menu colour and corner then.
  virtual void SetMenuSkin(const TFrameMenuSkin& skin) = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // Asks where to save (a picture: with the picture kinds as filters); done runs with the
  // chosen path, or with an empty text when cancelled. The answer closes the dialog while it is
  // open (its tab went): done then runs with an empty text.
  virtual std::function<void()> ChooseSaveFile(const std::string& title, const std::string& suggestedName,
                                               bool picture, std::function<void(const std::string& path)> done) = 0;
  // Shows the window of a download into path, in the menus' font; cancel runs on its "取消".
  virtual std::shared_ptr<IDownloadView> ShowDownload(const std::string& path, std::function<void()> cancel) = 0;
  // Starts a program for the user (os::LaunchUserProgram: a desktop entry through GIO, else argv
  // with argv[0] a full path, no shell between, its output dropped). done runs once on the window
  // thread: false when it could not start, or (argv) ended failing within the hand-over time (a
  // viewer that found nothing to open the file with); true when it started (a desktop entry),
  // ended well or still runs then.
  virtual void StartProgram(const os::TUserProgram& program, std::function<void(bool handedOver)> done) = 0;
  // Asks whether a posted form is sent again; done runs once with the answer (false when the
  // question was closed). The answer closes the question while it is open (its tab went).
  virtual std::function<void()> AskResubmitForm(std::function<void(bool resend)> done) = 0;
  // The desktop's own viewer of plain text (never a web browser) as its desktop entry with file;
  // empty when it has none to take.
  virtual os::TUserProgram TextViewer(const std::string& file) = 0;
  // The PATH entry that holds an executable of that name; empty when none.
  virtual std::string FindProgram(const std::string& name) = 0;
  // The host form is going: what was made on it (a menu) and pending callbacks go first.
  virtual void HostClosing() {}
};

class IFrameFactory {
 public:
  virtual ~IFrameFactory() = default;
  // A plug in the socket `brHandle`; null for 0 or a window that does not exist.
  virtual std::unique_ptr<IPagePlug> CreatePlug(uint32_t brHandle) = 0;
  virtual std::unique_ptr<IPageView> CreatePage() = 0;
  virtual IPageDesktop& Desktop() = 0;
};

}  // namespace pagehost
