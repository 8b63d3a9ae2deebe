#include "pagehost/uURLFrm.h"

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <random>
#include <utility>

#include "pagehost/uMainFrm.h"
#include "platform/os/PrivateFiles.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "platform/rtl/WebAddress.h"
#include "skin/uSkinControl.h"

namespace pagehost {

namespace {

// On the page's usual white background, with what ended the page.
std::string CrashedPageNotice(web::TTermination reason) {
  const char* text = reason == web::TTermination::ExceededMemory ? "网页占用的内存过多，已被停止。请刷新。"
                                                                 : "网页已崩溃，请刷新。";
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                     "<body style=\"margin:0;background:#fff;color:#333;font:14px sans-serif\">"
                     "<p style=\"margin-top:120px;text-align:center\">") +
         text + "</p></body></html>";
}

constexpr char kBlankPage[] = "about:blank";
// How long a loaded page without a title told is given to tell its own before it is named by
// its address.
constexpr unsigned kTitleWaitMs = 1000;

bool CoinFromClock() {
  static std::minstd_rand engine(static_cast<unsigned>(rtl::GetTickCount64()));
  return (engine() & 1) != 0;
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

TURLFrm::TURLFrm(TMainFrm& host, IPagePlug& plug, std::unique_ptr<IPageView> page)
    : m_Host(host), m_Plug(plug), m_Page(std::move(page)) {
  SetName("URLFrm");
  StatusCoin = CoinFromClock;
  InputClock = rtl::GetTickCount64;
  m_Downloads = std::make_unique<TFrameDownloads>(
      m_Host.Factory().Desktop(),
      [this](const std::string& text) {
        rtl::Trace("host-download-status", m_TabID, text);
        if (IPageHostLink* link = m_Host.UsableLink()) link->IPC_URLStatusBar(m_TabID, text);
      },
      [this] { return InputClock(); });
  iBookCount = 0;
  m_Plug.Add(m_Page->Widget());
  m_Plug.SetVisible(m_Page->Widget(), false);
  CreateFindPanel();
  InitMenuSkin();
  InstallHandlers();
  ConnectPageEvents();
}

TURLFrm::~TURLFrm() {
  // The page's events must not reach a frame that is going; nor its question's answer.
  m_Closing = true;
  if (auto close = std::exchange(m_CloseResubmit, nullptr)) close();
  m_Page->Events = TPageEvents{};
  m_Plug.Remove(FindForm.NativeWidget());
  m_Plug.Remove(m_Page->Widget());
}

void TURLFrm::InstallHandlers() {
  SetMessageHandler(WM_FRM_SHOW, [this](vcl::TMessage&) { MsgShowFrm(); });
  SetMessageHandler(WM_FRM_HIDE, [this](vcl::TMessage&) { MsgHideFrm(); });
  SetMessageHandler(WM_FRM_BLOCKMOVE, [this](vcl::TMessage&) { MsgBlockMove(); });
  SetMessageHandler(WM_BR_OPENURL, [this](vcl::TMessage&) { MsgOpenURL(); });
  SetMessageHandler(WM_BR_MOVE, [this](vcl::TMessage&) { MsgMove(); });
  SetMessageHandler(WM_BR_REF, [this](vcl::TMessage&) { Msgref(); });
  SetMessageHandler(WM_BR_RELOADSKIN, [this](vcl::TMessage&) { MsgReloadSkin(); });
  SetMessageHandler(WM_BR_SHOWSOURCE, [this](vcl::TMessage&) { MsgShowSource(); });
  SetMessageHandler(WM_BR_FIND, [this](vcl::TMessage&) { MsgFind(); });
  SetMessageHandler(WM_BR_SAVEWEB, [this](vcl::TMessage&) { MsgSaveWEB(); });
}

void TURLFrm::ConnectPageEvents() {
  TPageEvents& e = m_Page->Events;
  e.OnTitleChanged = [this](const std::string& title) { OnTitleChanged(title); };
  e.OnStatusTextChanged = [this](const std::string& text) { OnStatusTextChanged(text); };
  e.OnBackForwardChanged = [this](bool back, bool forward) { OnBackForwardChanged(back, forward); };
  e.OnLoadStarted = [this](const std::string& url) { OnLoadStarted(url); };
  e.OnLoadCommitted = [this](const std::string& url) {
    rtl::Trace("host-commit", m_TabID, url);
    m_Downloads->PageChanged();
    m_TitleTold = false;
    m_ShownAddress = url;
    ResetFindForNewPage();
    OnAddressMaybeChanged();
  };
  e.OnAddressChanged = [this](const std::string& url) {
    m_ShownAddress = url;
    OnAddressMaybeChanged();
  };
  e.OnLoadFinished = [this](const std::string&) { OnLoadFinished(); };
  e.OnLoadFailed = [this](const std::string& url, const std::string& reason) { OnLoadFailed(url, reason); };
  e.OnDownload = [this](std::shared_ptr<web::TDownload> d) { OnDownload(std::move(d)); };
  e.OnNewWindow = [this](const web::TNewWindowRequest& r) { OnNewWindow(r); };
  e.OnClick = [this](const web::TMouseClick& c) { OnClick(c); };
  e.OnKeyDown = [this](const web::TKeyEvent& k) { return OnKeyDown(k); };
  e.OnUnusedKey = [this](const web::TKeyEvent& k) { return OnUnusedKey(k); };
  e.OnContextMenu = [this](const web::THitTest& h) { return OnContextMenu(h); };
  e.OnWebProcessTerminated = [this](web::TTermination reason) { OnWebProcessTerminated(reason); };
  e.OnFormResubmission = [this](std::function<void(bool)> answer) { OnFormResubmission(std::move(answer)); };
  e.OnLeaveRefused = [this] { OnLeaveRefused(); };
}

// ---- helpers ------------------------------------------------------------------------------------

bool TURLFrm::FrameShowing() const { return m_Plug.IsVisible(m_Page->Widget()); }

bool TURLFrm::IsHot() const { return m_Host.m_HotTabID == m_TabID; }

void TURLFrm::StopIfBusy() {
  if (m_Page->IsBusy()) m_Page->Stop();
}

void TURLFrm::FocusPage() {
  if (m_Page->HasDocument()) m_Page->Focus();
}

bool TURLFrm::ShowsAddress(const std::string& typed) const {
  return !m_Page->IsFormAnswer() && rtl::SameAddress(typed, m_ShownAddress);
}

void TURLFrm::AskClose(std::function<void(bool close)> done) {
  rtl::Trace("host-ask-close", m_TabID, m_ShownAddress);
  std::weak_ptr<int> life = LifeToken();
  m_Page->TryClose([this, life, done = std::move(done)](bool close) {
    if (!life.expired()) rtl::Trace("host-close-answer", m_TabID, close ? "close" : "keep");
    done(close);
  });
}

void TURLFrm::OnLeaveRefused() {
  rtl::Trace("host-leave-refused", m_TabID, m_ShownAddress);
  // The shell shows the typed address and spins: it hears the page's own address again and a
  // finished load.
  if (IPageHostLink* link = m_Host.UsableLink(); link && IsHot()) {
    // The page on show; the engine may still name the address refused.
    const std::string address = m_ShownAddress.empty() ? m_Page->Address() : m_ShownAddress;
    if (!address.empty()) {
      m_Address = address;
      link->IPC_URLAddress(m_TabID, address);
    }
  }
  OnLoadFinished();
}

void TURLFrm::ResetFindForNewPage() {
  iBookCount = 0;
  NewFindGeneration();
  m_FindElementList.clear();
  if (FindCountLabel.Caption().empty()) return;
  SetCounterText("");
  rtl::Trace("find-reset", m_TabID, m_ShownAddress);
}

void TURLFrm::PlaceVisible() {
  pagehost::TPageAreaValues area = m_Host.Area();
  // The plug takes the socket's size; the frame only fills it and remembers the page area.
  m_Plug.SetVisible(m_Page->Widget(), true);
  // The find bar's surface is as wide as it was made: it spans the page's width.
  FindForm.SetBounds(0, 0, area.m_iW, FindForm.Height());
  if (m_bFindShowing) m_Plug.SetVisible(FindForm.NativeWidget(), true);
  m_iW = area.m_iW;
  m_iH = area.m_iH;
}

// ---- messages from the host form ---------------------------------------------------------------

void TURLFrm::MsgShowFrm() {
  rtl::TraceStep("host-frame-show", m_TabID);
  PlaceVisible();
  FocusPage();
}

void TURLFrm::MsgHideFrm() {
  m_Plug.SetVisible(m_Page->Widget(), false);
  m_Plug.SetVisible(FindForm.NativeWidget(), false);
}

void TURLFrm::MsgBlockMove() {
  pagehost::TPageAreaValues area = m_Host.Area();
  if (area.m_iW == m_iW && area.m_iH == m_iH) return;
  PlaceVisible();
  FocusPage();
}

void TURLFrm::MsgOpenURL() {
  iBookCount = 0;
  NewFindGeneration();  // a count of the old page never moves the new one's position
  StopIfBusy();
  if (rtl::Trim(m_URL).empty()) return;
  m_Complete = false;
  PlaceVisible();
  rtl::Trace("host-navigate", m_TabID, m_URL);
  m_Page->Navigate(m_URL);
  if (rtl::IsScriptAddress(m_URL)) {
    // A script runs in the page on show and loads nothing: the tab stops spinning and the
    // address box shows the page's own address again, never the script.
    OnLoadFinished();
    IPageHostLink* link = m_Host.UsableLink();
    if (link && IsHot() && !m_ShownAddress.empty()) {
      m_Address = m_ShownAddress;
      link->IPC_URLAddress(m_TabID, m_ShownAddress);
    }
  }
  FocusPage();
}

void TURLFrm::MsgMove() {
  if (!FrameShowing()) return;
  PlaceVisible();
  FocusPage();
}

void TURLFrm::Msgref() {
  iBookCount = 0;
  NewFindGeneration();
  StopIfBusy();
  m_Complete = false;
  m_Page->Refresh();
  FocusPage();
}

void TURLFrm::MsgReloadSkin() {
  InitFindPanel();
  InitMenuSkin();
}

void TURLFrm::InitMenuSkin() {
  // The menus are the desktop's, shared by every frame: each frame gives the same settings.
  TFrameMenuSkin skin;
  skin.FontName = m_Host.m_FontName;
  skin.FontSize = m_Host.m_FontSize;
  if (g_SkinControl) skin.SelectedPic = SkinPicturePath(m_Host.SkinFolder(), g_SkinControl->m_Normal.menuitemImage);
  m_Host.Factory().Desktop().SetMenuSkin(skin);
}

void TURLFrm::MsgShowSource() { ViewSource(); }

void TURLFrm::MsgFind() { ShowFindPanel(); }

void TURLFrm::MsgSaveWEB() { SavePage(); }

// ---- page events ----------------------------------------------------------------------------

void TURLFrm::OnTitleChanged(const std::string& title) {
  m_TitleTold = true;
  IPageHostLink* link = m_Host.UsableLink();
  if (!link) return;
  // A page without a title is named by its address, as the shell never takes a blank title;
  // a blank page keeps the tab's own name ("空白页").
  std::string address = m_Page->Address();
  if (rtl::Trim(title).empty() && rtl::SameTextAscii(address, kBlankPage)) return;
  rtl::Trace("host-title", m_TabID, title);
  link->IPC_URLTitle(m_TabID, rtl::Trim(title).empty() ? address : title, address);
}

void TURLFrm::OnStatusTextChanged(const std::string& text) {
  if (rtl::Trim(text).empty() || text == m_StatusText) return;
  m_StatusText = text;
  IPageHostLink* link = m_Host.UsableLink();
  if (!link || !IsHot()) return;
  // While a page loads, about half of its status texts are dropped; a dropped one is not sent
  // later.
  if (!m_Complete && !(StatusCoin && StatusCoin())) return;
  link->IPC_URLStatusBar(m_TabID, text);
}

void TURLFrm::OnBackForwardChanged(bool canGoBack, bool canGoForward) {
  m_ForwardEnabled = canGoForward;
  m_BackEnabled = canGoBack;
  IPageHostLink* link = m_Host.UsableLink();
  if (!link) return;
  link->IPC_ToolBarForward(m_TabID, canGoForward);
  link->IPC_ToolBarBack(m_TabID, canGoBack);
  if (PBrRecord record = m_Host.FindBr(m_TabID)) {
    record->bForward = canGoForward;
    record->bBack = canGoBack;
  }
}

void TURLFrm::OnLoadStarted(const std::string& url) {
  IPageHostLink* link = m_Host.UsableLink();
  if (!link || !IsHot()) return;
  link->IPC_StartURL(m_TabID);
  // Until the server answers, the status bar says whom the load waits for; never thinned out.
  if (std::string host = WaitedHost(url); !host.empty()) link->IPC_URLStatusBar(m_TabID, "正在等待 " + host + " 的响应...");
}

void TURLFrm::OnAddressMaybeChanged() {
  IPageHostLink* link = m_Host.UsableLink();
  if (!link || !IsHot()) return;
  std::string address = m_Page->Address();
  if (address.empty() || address == m_Address) return;
  m_Address = address;
  link->IPC_URLAddress(m_TabID, address);
}

void TURLFrm::OnLoadFinished() {
  // The top-level document is done: sent for every tab, so a background tab stops its
  // loading animation too.
  m_Complete = true;
  IPageHostLink* link = m_Host.UsableLink();
  if (!link) return;
  link->IPC_DownloadComplete(m_TabID);
  // A first page without a title of its own (a text file, a picture) tells no title change at
  // all: it is named by its address, not left with the tab's earlier name. A page's own title
  // may come a little after its load: the stand-in waits for it.
  if (m_TitleTold) return;
  if (!m_TitleTimer) {
    m_TitleTimer = std::make_unique<vcl::TTimer>();
    m_TitleTimer->SetInterval(kTitleWaitMs);
    m_TitleTimer->OnTimer = [this](vcl::TObject*) {
      m_TitleTimer->SetEnabled(false);
      if (!m_TitleTold && rtl::Trim(m_Page->Title()).empty() && !m_Page->Address().empty()) OnTitleChanged("");
    };
  }
  m_TitleTimer->SetEnabled(false);
  m_TitleTimer->SetEnabled(true);
}

void TURLFrm::OnLoadFailed(const std::string& url, const std::string& reason) {
  rtl::Trace("host-load-failed", m_TabID, url + " " + reason);
  if (!url.empty()) m_ShownAddress = url;  // the error page stands at it
  IPageHostLink* link = m_Host.UsableLink();
  if (!link || url.empty()) return;
  // The error page stands for the page: the tab and the window are named by the failing
  // address, every time (the page's title may not change from one failure to the next), as a
  // stand-in the shell never records as a title.
  link->IPC_URLTitle(m_TabID, url, url);
  if (IsHot() && url != m_Address) {
    m_Address = url;
    link->IPC_URLAddress(m_TabID, url);
  }
}

void TURLFrm::OnWebProcessTerminated(web::TTermination reason) {
  // The tab is no longer loading; its page area says what happened instead of staying grey,
  // and refresh, back, forward or a new address load again in a fresh web process.
  OnLoadFinished();
  m_Page->ShowNotice(CrashedPageNotice(reason));
}

void TURLFrm::OnFormResubmission(std::function<void(bool resend)> answer) {
  rtl::Trace("host-resubmit-asked", m_TabID, m_ShownAddress);
  std::weak_ptr<int> life = LifeToken();
  m_CloseResubmit = m_Host.Factory().Desktop().AskResubmitForm([this, life, answer = std::move(answer)](bool resend) {
    if (life.expired() || m_Closing) return;
    m_CloseResubmit = nullptr;
    rtl::Trace("host-resubmit", m_TabID, resend ? "resend" : "cancel");
    answer(resend);
    // Nothing loads: the tab stops spinning as after a load.
    if (!resend) OnLoadFinished();
  });
}

void TURLFrm::OnNewWindow(const web::TNewWindowRequest& request) {
  // The engine's own window is always refused; at most a new shell tab opens.
  rtl::Trace("host-new-window", m_TabID, request.URL);
  IPageHostLink* link = m_Host.UsableLink();
  if (!link || !IsHot()) return;
  // window.open('') asks for a window all the same: a blank tab, as the shell refuses none.
  const std::string url = rtl::Trim(request.URL).empty() ? std::string(kBlankPage) : request.URL;
  if (!m_Host.Config().IsKillAD) {
    link->IPC_NewURL(url);
    return;
  }
  // Blocking: only what the user clicked opens, the link the status bar showed or a request
  // that came from a click or a key; the rest is counted as a blocked pop-up.
  if (url == m_StatusText || request.UserGesture)
    link->IPC_NewURL(url);
  else
    link->IPC_KillAD(m_TabID, url);
}

void TURLFrm::OnClick(const web::TMouseClick& click) {
  m_Downloads->NoteInput();
  if (click.Button != 1) return;
  if (IPageHostLink* link = m_Host.UsableLink(); link && IsHot()) link->IPC_MostTop();
}

bool TURLFrm::OnKeyDown(const web::TKeyEvent& key) {
  m_Downloads->NoteInput();
  // Ctrl+F toggles the find bar and never reaches the page, nor do the browser's own keys.
  if (key.VirtualKey == 70 && key.Ctrl) {
    ToggleFindPanel();
    return true;
  }
  return PageKey(key, false);
}

bool TURLFrm::OnUnusedKey(const web::TKeyEvent& key) { return PageKey(key, true); }

bool TURLFrm::PageKey(const web::TKeyEvent& key, bool unused) {
  constexpr int kBackspace = 0x08, kEscape = 0x1B, kLeft = 0x25, kRight = 0x27, kF5 = 0x74;
  const bool plain = !key.Ctrl && !key.Alt && !key.Shift;
  const bool altOnly = key.Alt && !key.Ctrl && !key.Shift;
  // Only what the page left unused: Backspace in an edit field deletes.
  if (unused) return key.VirtualKey == kBackspace && plain && GoBackForward(true);
  // The browser's before the page's. Esc stops a load (a page still loading is not yet the
  // user's to press keys in); without one it stays the page's.
  if (key.VirtualKey == kEscape && plain) {
    if (!m_Page->IsBusy()) return false;
    m_Complete = false;
    m_Page->Stop();
    return true;
  }
  // F5 (also with Ctrl) refreshes as the host's refresh does; a form's answer asks first.
  if (key.VirtualKey == kF5 && !key.Alt && !key.Shift) {
    Msgref();
    return true;
  }
  if (ZoomKey(key)) return true;
  if (key.VirtualKey == kLeft && altOnly) return GoBackForward(true);
  if (key.VirtualKey == kRight && altOnly) return GoBackForward(false);
  if (key.VirtualKey == 'P' && key.Ctrl && !key.Alt && !key.Shift) {
    m_Page->Print();
    return true;
  }
  return false;
}

// Ctrl+plus (also Ctrl+= and the keypad's +), Ctrl+minus and Ctrl+0: the page's own zoom,
// per tab, as the browser control gave it.
bool TURLFrm::ZoomKey(const web::TKeyEvent& key) {
  if (!key.Ctrl || key.Alt) return false;
  int direction = 2;
  switch (key.KeyVal) {
    case 0x2b: case 0x3d: case 0xffab: direction = 1; break;   // plus, equal, KP_Add
    case 0x2d: case 0x5f: case 0xffad: direction = -1; break;  // minus, underscore, KP_Subtract
    case 0x30: case 0xffb0: case 0xff9e: direction = 0; break; // 0, KP_0, KP_Insert
    default: return false;
  }
  m_Page->ZoomStep(direction);
  rtl::Trace("host-zoom", m_TabID, std::to_string(int(m_Page->Zoom() * 100 + 0.5)));
  return true;
}

bool TURLFrm::GoBackForward(bool back) {
  // Only when the page can; the shell's buttons, caption and loading state follow from the
  // page's events.
  if (!(back ? m_BackEnabled : m_ForwardEnabled)) return false;
  StopIfBusy();
  m_Complete = false;
  if (back)
    m_Page->GoBack();
  else
    m_Page->GoForward();
  return true;
}

bool TURLFrm::OnContextMenu(const web::THitTest& hit) {
  std::vector<TMenuItem> items;
  if (hit.IsEditable || hit.IsSelection) return false;  // the engine's own menu
  if (hit.IsMedia) {
    // A moving picture (video): the dynamic-source image's menu.
    items = ImageArtMenu();
  } else if (hit.IsImage) {
    if (rtl::Trim(hit.ImageURL).empty()) return false;
    m_ImageURL = rtl::Trim(hit.ImageURL);
    items = ImageMenu();
  } else if (hit.IsLink) {
    if (rtl::Trim(hit.LinkURL).empty()) return false;
    m_AnchorURL = rtl::Trim(hit.LinkURL);
    items = AnchorMenu();
  } else {
    items = DefaultMenu();
  }
  m_Host.Factory().Desktop().Popup(items, hit.RootX, hit.RootY);
  return true;
}

// ---- menus ----------------------------------------------------------------------------------

std::function<void()> TURLFrm::Guarded(std::function<void()> work) {
  std::weak_ptr<int> life = LifeToken();
  return [life, work = std::move(work)] {
    if (!life.expired()) work();
  };
}

std::function<void()> TURLFrm::Command(void (TURLFrm::*method)()) {
  return Guarded([this, method] { (this->*method)(); });
}

std::vector<TMenuItem> TURLFrm::DefaultMenu() {
  return {
      {"返回", m_BackEnabled, Guarded([this] { StopIfBusy(), m_Page->GoBack(); })},
      {"前进", m_ForwardEnabled, Guarded([this] { StopIfBusy(), m_Page->GoForward(); })},
      {"刷新", true, Guarded([this] { StopIfBusy(), m_Page->Refresh(); })},
      {"-", true, {}},
      {"另存为", true, Command(&TURLFrm::SavePage)},
      {"打印", true, Guarded([this] { m_Page->Print(); })},
      {"查看源代码", true, Command(&TURLFrm::ViewSource)},
  };
}

std::vector<TMenuItem> TURLFrm::ImageMenu() {
  return {
      {"图片另存为", true, Command(&TURLFrm::SavePicture)},
      {"复制图片地址", true, Guarded([this] { m_Host.Factory().Desktop().SetClipboardText(m_ImageURL); })},
      {"复制图片", false, {}},
      {"在新标签页中打开图片", true, Guarded([this] {
         if (IPageHostLink* link = m_Host.UsableLink(); link && IsHot()) link->IPC_NewURL(m_ImageURL);
       })},
  };
}

std::vector<TMenuItem> TURLFrm::ImageArtMenu() {
  // Every item without a command.
  std::vector<TMenuItem> items;
  for (const char* caption : {"返回4", "前进", "刷新", "-", "另存为", "打印", "查看网页源代码"})
    items.push_back({caption, true, {}});
  return items;
}

std::vector<TMenuItem> TURLFrm::AnchorMenu() {
  return {
      {"在新标签页中打开链接", true, Guarded([this] {
         if (IPageHostLink* link = m_Host.UsableLink(); link && IsHot()) link->IPC_NewURL(m_AnchorURL);
       })},
      {"链接另存为", true, Guarded([this] {
         m_Downloads->NoteSaveCommand();
         m_Page->DownloadURL(m_AnchorURL);
       })},
      {"复制链接地址", true, Guarded([this] { m_Host.Factory().Desktop().SetClipboardText(m_AnchorURL); })},
  };
}

// ---- view source, save picture, save page -------------------------------------------------------

void TURLFrm::ViewSource() {
  IPageDesktop& desktop = m_Host.Factory().Desktop();
  const int32_t tab = m_TabID;
  // The shell tells a failure in its prompt; the host form outlives the frame, not the process.
  std::function<void()> failed = [host = &m_Host, life = m_Host.LifeToken(), tab] {
    if (life.expired()) return;
    if (IPageHostLink* link = host->UsableLink()) link->IPC_Prompt(tab, IPC_PROMPT_VIEWSOURCE);
  };
  // Without a viewer nothing starts, not even the fetch.
  if (SourceViewer(desktop, "-").Empty()) {
    failed();
    return;
  }
  m_Page->GetMainResourceData([tab, &desktop, failed](bool ok, const std::string& bytes) {
    static std::atomic<int> serial{0};
    std::string folder = ok ? os::PrivateTempFolder() : std::string();
    // ".txt", so the desktop opens a text viewer and not a browser.
    char name[64];
    std::snprintf(name, sizeof name, "source-%d-%d.txt", int(tab), ++serial);
    std::string file = rtl::PathJoin(folder, name);
    os::TUserProgram viewer;
    if (!folder.empty() && os::WritePrivateFile(file, bytes)) viewer = SourceViewer(desktop, file);
    if (viewer.Empty()) {
      failed();
      return;
    }
    desktop.StartProgram(viewer, [failed](bool handedOver) {
      if (!handedOver) failed();
    });
  });
}

void TURLFrm::SavePicture() {
  std::string url = m_ImageURL;
  if (url.empty()) return;
  std::weak_ptr<int> life = LifeToken();
  IPageDesktop& desktop = m_Host.Factory().Desktop();
  desktop.ChooseSaveFile("图片另存为", GetPictureName(url), true, [this, life, url](const std::string& path) {
    if (path.empty() || life.expired()) return;
    m_Page->GetResourceData(url, [path](bool ok, const std::string& bytes) {
      // Nothing is written for a picture that could not be had.
      if (ok && !bytes.empty()) rtl::ReplaceFileContents(path, bytes);
    });
  });
}

void TURLFrm::SavePage() {
  std::weak_ptr<int> life = LifeToken();
  // Named after the page, as the page's own save names it: its title, else its address.
  const std::string name = web::PageFileName(m_Page->Title(), m_Page->Address(), ".mhtml");
  m_Host.Factory().Desktop().ChooseSaveFile("另存为", name, false, [this, life](const std::string& path) {
    if (path.empty() || life.expired()) return;
    m_Page->SaveToFile(path, [](bool) {});
  });
}

// ---- file downloads -----------------------------------------------------------------------------

void TURLFrm::OnDownload(std::shared_ptr<web::TDownload> download) {
  rtl::Trace("host-download", m_TabID, download->URL() + " " + download->FileName());
  m_Downloads->Add(std::move(download));
}

// ---- free helpers -------------------------------------------------------------------------------

std::string GetPictureName(const std::string& url) { return web::ProposedFileName(url, "picture"); }

std::string WaitedHost(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::string name = rtl::UpperAscii(url.substr(0, scheme));
  if (name != "HTTP" && name != "HTTPS") return {};
  std::string host = url.substr(scheme + 3, url.find_first_of("/?#", scheme + 3) - (scheme + 3));
  if (size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  if (!host.empty() && host[0] == '[') return host.substr(0, host.find(']') + 1);  // [::1]:8080
  return host.substr(0, host.find(':'));
}

os::TUserProgram SourceViewer(IPageDesktop& desktop, const std::string& file) {
  // Never the desktop's opener for the file: it sniffs the markup as a web page and hands it to
  // a web browser (this one, when it is the default), where its scripts run.
  if (os::TUserProgram viewer = desktop.TextViewer(file); !viewer.Empty()) return viewer;
  static const char* const kViewers[] = {"gedit", "gnome-text-editor", "mousepad", "pluma", "xed", "kate",
                                         "kwrite", "featherpad", "leafpad", "geany", "xedit"};
  for (const char* name : kViewers) {
    std::string path = desktop.FindProgram(name);
    if (!path.empty()) return {{}, {}, {path, file}};
  }
  return {};
}

}  // namespace pagehost
