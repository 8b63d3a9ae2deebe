/*
 * Supplies the program's frame factory, putting the web layer's browser control, page plug,
 * download window and desktop helpers behind the pagehost interfaces. TWebPageView passes each
 * call straight to its browser control, and passes the control's events on to the callbacks in
 * Events. TWebDesktop holds one menu holder and one download-window look, so a menu skin also sets
 * the font of download windows made after it. TWebDesktop also watches launched programs on a
 * timer until each one exits or its hand-over time passes. TWebFrameFactory owns a single desktop
 * for its whole life and makes a new plug or page on each request.
 */
#include "pagehost/uWebFrames.h"

#include "pagehost/uFrameMenu.h"

#include "platform/os/Launcher.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TextViewer.h"
#include "platform/rtl/System.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/web/DownloadWindow.h"
#include "platform/web/PageDesktop.h"
#include "platform/web/PagePlug.h"
#include "platform/web/WebBrowser.h"

namespace pagehost {

namespace {

class TWebPageView : public IPageView {
 public:
  TWebPageView() {
    // Every event of the control is handed on to whatever the frame wired.
    m_Browser.OnTitleChanged = [this](const std::string& t) { if (Events.OnTitleChanged) Events.OnTitleChanged(t); };
    m_Browser.OnAddressChanged = [this](const std::string& u) { if (Events.OnAddressChanged) Events.OnAddressChanged(u); };
    m_Browser.OnStatusTextChanged = [this](const std::string& t) {
      if (Events.OnStatusTextChanged) Events.OnStatusTextChanged(t);
    };
    m_Browser.OnBackForwardChanged = [this](bool b, bool f) {
      if (Events.OnBackForwardChanged) Events.OnBackForwardChanged(b, f);
    };
    m_Browser.OnLoadStarted = [this](const std::string& u) { if (Events.OnLoadStarted) Events.OnLoadStarted(u); };
    m_Browser.OnLoadCommitted = [this](const std::string& u) { if (Events.OnLoadCommitted) Events.OnLoadCommitted(u); };
    m_Browser.OnLoadFinished = [this](const std::string& u) { if (Events.OnLoadFinished) Events.OnLoadFinished(u); };
    m_Browser.OnLoadFailed = [this](const std::string& u, const std::string& reason) {
      if (Events.OnLoadFailed) Events.OnLoadFailed(u, reason);
    };
    // A download that no frame takes is cancelled, so it is never left waiting for an answer.
    m_Browser.OnDownload = [this](std::shared_ptr<web::TDownload> d) {
      if (Events.OnDownload)
        Events.OnDownload(std::move(d));
      else
        d->Cancel();
    };
    m_Browser.OnNewWindow = [this](const web::TNewWindowRequest& r) { if (Events.OnNewWindow) Events.OnNewWindow(r); };
    m_Browser.OnClick = [this](const web::TMouseClick& c) { if (Events.OnClick) Events.OnClick(c); };
    // With no handler wired, these three return false, so the control is told the key or menu was
    // not handled.
    m_Browser.OnKeyDown = [this](const web::TKeyEvent& k) { return Events.OnKeyDown && Events.OnKeyDown(k); };
    m_Browser.OnUnusedKey = [this](const web::TKeyEvent& k) { return Events.OnUnusedKey && Events.OnUnusedKey(k); };
    m_Browser.OnContextMenu = [this](const web::THitTest& h) { return Events.OnContextMenu && Events.OnContextMenu(h); };
    m_Browser.OnWebProcessTerminated = [this](web::TTermination r) {
      if (Events.OnWebProcessTerminated) Events.OnWebProcessTerminated(r);
    };
    // With no handler, the resubmission is declined at once, so the answer callback is always
    // called.
    m_Browser.OnFormResubmission = [this](std::function<void(bool)> answer) {
      if (Events.OnFormResubmission)
        Events.OnFormResubmission(std::move(answer));
      else
        answer(false);
    };
    m_Browser.OnLeaveRefused = [this] { if (Events.OnLeaveRefused) Events.OnLeaveRefused(); };
  }

  web::NativeWidget Widget() override { return m_Browser.Widget(); }
  void Navigate(const std::string& url) override { m_Browser.Navigate(url); }
  void Stop() override { m_Browser.Stop(); }
  void Refresh() override { m_Browser.Refresh(); }
  void GoBack() override { m_Browser.GoBack(); }
  void GoForward() override { m_Browser.GoForward(); }
  void ShowNotice(const std::string& html) override { m_Browser.ShowNotice(html); }
  bool IsBusy() const override { return m_Browser.IsBusy(); }
  bool HasDocument() const override { return m_Browser.HasDocument(); }
  std::string Address() const override { return m_Browser.Address(); }
  std::string Title() const override { return m_Browser.Title(); }
  void Focus() override { m_Browser.Focus(); }
  void SetMuted(bool muted) override { m_Browser.SetMuted(muted); }
  void GetMainResourceData(TDataCallback done) override { m_Browser.GetMainResourceData(std::move(done)); }
  void GetResourceData(const std::string& url, TDataCallback done) override {
    m_Browser.GetResourceData(url, std::move(done));
  }
  void SaveToFile(const std::string& path, std::function<void(bool)> done) override {
    m_Browser.SaveToFile(path, std::move(done));
  }
  void DownloadURL(const std::string& url) override { m_Browser.DownloadURL(url); }
  void Print() override { m_Browser.Print(); }
  void ZoomStep(int direction) override { m_Browser.ZoomStep(direction); }
  double Zoom() const override { return m_Browser.Zoom(); }
  bool IsFormAnswer() const override { return m_Browser.IsFormAnswer(); }
  void TryClose(std::function<void(bool)> done) override { m_Browser.TryClose(std::move(done)); }
  void FindCount(const std::string& text, std::function<void(int)> done) override {
    m_Browser.FindCount(text, std::move(done));
  }
  void FindToTxt(const std::string& text, int n, std::function<void(int)> done) override {
    m_Browser.FindToTxt(text, n, std::move(done));
  }
  void ClearFindElement() override { m_Browser.ClearFindElement(); }

 private:
  web::TWebBrowser m_Browser;
};

class TWebPagePlug : public IPagePlug {
 public:
  // Members use m_Plug without a null check, so the plug given here must not be null; CreatePlug
  // only passes a plug it has checked.
  explicit TWebPagePlug(std::unique_ptr<web::TPagePlug> plug) : m_Plug(std::move(plug)) {}
  uint32_t Socket() const override { return m_Plug->Socket(); }
  void Add(web::NativeWidget child, int height, int position) override { m_Plug->Add(child, height, position); }
  void Remove(web::NativeWidget child) override { m_Plug->Remove(child); }
  void SetVisible(web::NativeWidget child, bool visible) override { m_Plug->SetVisible(child, visible); }
  bool IsVisible(web::NativeWidget child) const override { return m_Plug->IsVisible(child); }

 private:
  std::unique_ptr<web::TPagePlug> m_Plug;
};

class TWebDownloadView : public IDownloadView {
 public:
  TWebDownloadView(const std::string& path, const web::TDownloadWindowLook& look, std::function<void()> cancel)
      : m_Window(path, look, std::move(cancel)) {}
  void Progress(uint64_t received, uint64_t total) override { m_Window.Progress(received, total); }
  void Ended(web::TDownloadEnd end, const std::string& reason) override { m_Window.Ended(end, reason); }

 private:
  web::TDownloadWindow m_Window;
};

class TWebDesktop : public IPageDesktop {
 public:
  void Popup(const std::vector<TMenuItem>& items, int rootX, int rootY) override { m_Menu.Popup(items, rootX, rootY); }
  // The skin's font is copied into m_Look, so only download windows made after this call use it.
  void SetMenuSkin(const TFrameMenuSkin& skin) override {
    m_Menu.SetSkin(skin);
    m_Look.FontName = skin.FontName;
    m_Look.FontSize = skin.FontSize;
  }
  void SetClipboardText(const std::string& text) override { vcl::Clipboard().SetAsText(text); }
  std::function<void()> ChooseSaveFile(const std::string& title, const std::string& suggestedName, bool picture,
                                       std::function<void(const std::string&)> done) override {
    return web::ChooseSaveFile(title, suggestedName, picture, std::move(done));
  }
  std::shared_ptr<IDownloadView> ShowDownload(const std::string& path, std::function<void()> cancel) override {
    return std::make_shared<TWebDownloadView>(path, m_Look, std::move(cancel));
  }
  void StartProgram(const os::TUserProgram& program, std::function<void(bool)> done) override {
    // No shell between: the file name is one argument, whatever it holds.
    const os::TLaunchResult r = os::LaunchUserProgram(program, "", os::spQuiet);
    // If the launch fails, done is called at once with false and nothing is watched.
    if (!r.Ok) {
      done(false);
      return;
    }
    // A desktop entry's process is the system's once GIO has started it: nothing to watch.
    if (r.Pid <= 0) {
      done(true);
      return;
    }
    // Each watch gets a deadline kHandOverMs after now. For example, a start at tick 5000 gives
    // Until 15000.
    m_Watches.push_back({r.Pid, rtl::GetTickCount64() + kHandOverMs, std::move(done)});
    if (!m_WatchTimer) {
      // Made on first use: a timer needs the application, which this outlives at both ends.
      m_WatchTimer = std::make_unique<vcl::TTimer>();
      m_WatchTimer->SetInterval(100);
      m_WatchTimer->OnTimer = [this](vcl::TObject*) { WatchPrograms(); };
    }
    // The timer is turned on for every new watch, because WatchPrograms turns it off once the list
    // is empty.
    m_WatchTimer->SetEnabled(true);
  }
  std::function<void()> AskResubmitForm(std::function<void(bool)> done) override {
    return web::AskResubmitForm(std::move(done));
  }
  os::TUserProgram TextViewer(const std::string& file) override {
    std::string id = os::DefaultTextViewer();
    // An empty id means there is no default viewer. The empty program returned here is how callers
    // see that.
    if (id.empty()) return {};
    // The file is the viewer's only argument, and the third member is left empty.
    return {std::move(id), {file}, {}};
  }
  std::string FindProgram(const std::string& name) override { return os::FindOnPath(name); }
  // The timer is destroyed before the watches are cleared, so WatchPrograms cannot run any more.
  // Pending done callbacks are dropped without being called.
  void HostClosing() override {
    m_Menu.Drop();
    m_WatchTimer.reset();
    m_Watches.clear();
  }

 private:
  // A helper that hands the file on (xdg-open) ends within this when it finds nothing to open
  // it with; one that still runs then has handed it over or is the viewer itself.
  static constexpr uint64_t kHandOverMs = 10000;

  // Pid is the child to poll, Until is the tick count at which it counts as handed over, and Done
  // gets the result.
  struct TWatch {
    int32_t Pid = 0;
    uint64_t Until = 0;
    std::function<void(bool)> Done;
  };

  // Each child is polled with a wait of zero. If it has exited, the result is true only for exit
  // code 0. If it is still running at or after Until, the result is true. For example, with Until
  // 15000, a child still alive at tick 15050 gives done(true). Callbacks are collected first and
  // called only after the loop, because a callback that starts another program would push onto
  // m_Watches while the loop is iterating over it.
  void WatchPrograms() {
    std::vector<std::pair<std::function<void(bool)>, bool>> ended;
    const uint64_t now = rtl::GetTickCount64();
    for (auto it = m_Watches.begin(); it != m_Watches.end();) {
      int code = 0;
      if (os::WaitForChild(it->Pid, 0, &code)) {
        ended.emplace_back(std::move(it->Done), code == 0);
      } else if (now >= it->Until) {
        ended.emplace_back(std::move(it->Done), true);
      } else {
        ++it;
        continue;
      }
      it = m_Watches.erase(it);
    }
    // The timer is turned off before the callbacks run, so a callback that calls StartProgram
    // turns it back on instead of being overridden.
    if (m_Watches.empty()) m_WatchTimer->SetEnabled(false);
    for (auto& [done, ok] : ended) done(ok);
  }

  TFrameMenuHolder m_Menu;
  web::TDownloadWindowLook m_Look;  // the user's font, as the menus have it
  std::vector<TWatch> m_Watches;
  std::unique_ptr<vcl::TTimer> m_WatchTimer;
};

class TWebFrameFactory : public IFrameFactory {
 public:
  // Returns nullptr when the web layer cannot make a plug for brHandle, so callers must check the
  // result.
  std::unique_ptr<IPagePlug> CreatePlug(uint32_t brHandle) override {
    std::unique_ptr<web::TPagePlug> plug = web::TPagePlug::Create(brHandle);
    if (!plug) return nullptr;
    return std::make_unique<TWebPagePlug>(std::move(plug));
  }
  // Each page owns a new browser control of its own; nothing is shared between pages.
  std::unique_ptr<IPageView> CreatePage() override { return std::make_unique<TWebPageView>(); }
  // Every call returns the same desktop, and the reference stays valid only while the factory
  // lives.
  IPageDesktop& Desktop() override { return m_Desktop; }

 private:
  TWebDesktop m_Desktop;
};

}  // namespace

// The factory's concrete type is visible only in this file, so callers get it only through this
// function.
std::unique_ptr<IFrameFactory> CreateWebFrameFactory() { return std::make_unique<TWebFrameFactory>(); }

}  // namespace pagehost
