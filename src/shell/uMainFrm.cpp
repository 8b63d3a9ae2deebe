// TMainFrm: creation, settings, the page host's start and login, the link's window side, and
// shutdown. The tabs are in uMainFrmTabs.cpp, skin and layout in uMainFrmLayout.cpp.
#include "shell/uMainFrm.h"

#include <pugixml.hpp>
#include <utility>

#include <cstdio>
#include <exception>

#include "platform/net/Winsock.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFile.h"
#include "link/uEndpoints.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uAddressFrm.h"
#include "favourites/uFavoritesThread.h"
#include "shell/uMessageFrms.h"
#include "shell/uSetDefaultFrm.h"
#include "shell/uShellMessage.h"
#include "shell/uUpgradeFrm.h"
#include "skin/uSkinControl.h"

TMainFrm* MainFrm = nullptr;
TFavoritesThread* g_FavoritesThread = nullptr;

namespace {

// Private: the start-up found something the user must be told (wParam: which text). Outside
// the numbers the catalogue gives ($0659 is the online favourites' MsgFavoritesOnline).
constexpr uint32_t WM_MSG_FATAL = vcl::WM_USER + 900;
// Private: the message box closed; the next held notice, if any.
constexpr uint32_t WM_MSG_NEXTNOTICE = vcl::WM_USER + 903;
enum : uintptr_t { kFatalMissing = 0, kFatalNoLogin = 1, kFatalSkin = 2 };

const char* FatalText(uintptr_t kind) {
  switch (kind) {
    case kFatalMissing: return kSkiffMissingText;
    case kFatalSkin: return kSkinUnreadableText;
    default: return kSkiffNoLoginText;
  }
}

}  // namespace

TMainFrm::TMainFrm(TMainFrmOptions options)
    : m_Options(std::move(options)) {
  MainFrm = this;
  TShellDialog::SetMainWindow(this);
  SetHandle(vcl::TForm::Handle());
  m_ProgramFolder = m_Options.ProgramFolder.empty() ? rtl::ProgramFolder() : m_Options.ProgramFolder;
  m_TabList.SetName("m_TabList");
  SetName("MainFrm");
  SetColor(vcl::clWhite);
  vcl::TForm::SetCaption(SHELL_CAPTION);
  CreateControls();
  CreateMenus();

  SetMessageHandler(WM_IPC_LOGIN, [this](vcl::TMessage& m) { MsgLogin(m); });
  SetMessageHandler(WM_IPC_FRM, [this](vcl::TMessage& m) { MsgFrm(m); });
  SetMessageHandler(WM_IPC_NEWURL, [this](vcl::TMessage& m) { MsgNewUrl(m); });
  SetMessageHandler(WM_IPC_STARTNEWURL, [this](vcl::TMessage& m) { MsgStartNewURL(m); });
  SetMessageHandler(WM_IPC_ACTIVEFRM, [this](vcl::TMessage& m) { MsgActiveFrm(m); });
  SetMessageHandler(WM_IPC_KILLAD, [this](vcl::TMessage& m) { MsgKillAD(m); });
  SetMessageHandler(WM_IPC_PROMPT, [this](vcl::TMessage& m) { MsgPrompt(m); });
  SetMessageHandler(WM_MSG_CLOSEBR, [this](vcl::TMessage& m) { MsgCloseBr(m); });
  SetMessageHandler(WM_IPC_CLOSEANSWER, [this](vcl::TMessage& m) { MsgCloseAnswer(m); });
  SetMessageHandler(WM_MSG_SKIFFCLOSE, [this](vcl::TMessage& m) { MsgSkiffClose(m); });
  SetMessageHandler(WM_IPC_HOSTLOST, [this](vcl::TMessage& m) { MsgHostLost(m); });
  SetMessageHandler(WM_MSG_FORMMAXMIN, [this](vcl::TMessage& m) { MsgFormMaxMin(m); });
  SetMessageHandler(WM_MSG_SETSKIN, [this](vcl::TMessage& m) { MsgSetSkin(m); });
  SetMessageHandler(WM_FAVORITES_REG, [this](vcl::TMessage& m) { MsgFavoritesReg(m); });
  SetMessageHandler(WM_FAVORITES_ONLINE, [this](vcl::TMessage& m) { MsgFavoritesOnline(m); });
  SetMessageHandler(WM_FAVORITES_OFFLINE, [this](vcl::TMessage& m) { MsgFavoritesOffline(m); });
  SetMessageHandler(WM_FAVORITES_DOWN, [this](vcl::TMessage& m) { MsgFavoritesDown(m); });
  SetMessageHandler(WM_MSG_DOWNLOADICO, [this](vcl::TMessage& m) { MsgDownloadIco(m); });
  SetMessageHandler(WM_MSG_UPDATECONFIG, [this](vcl::TMessage& m) { MsgUpdateConfig(m); });
  SetMessageHandler(WM_MSG_DOWNCHECKCONFIG, [this](vcl::TMessage& m) { MsgDownCheckConfig(m); });
  SetMessageHandler(WM_MSG_FATAL, [this](vcl::TMessage& m) { Fatal(FatalText(m.WParam)); });
  SetMessageHandler(WM_MSG_HISTORYFAILED, [this](vcl::TMessage& m) { MsgHistoryFailed(m); });
  SetMessageHandler(WM_MSG_HISTORYLOADED, [this](vcl::TMessage&) { MsgHistoryLoaded(); });
  SetMessageHandler(WM_MSG_HANDOVER, [this](vcl::TMessage& m) { MsgHandOver(m); });
  SetMessageHandler(WM_MSG_NEXTNOTICE, [this](vcl::TMessage&) { ShowNextNotice(); });

  m_TurnTimer = std::make_unique<vcl::TTimer>();
  m_TurnTimer->SetEnabled(false);
  m_TurnTimer->SetInterval(1000);
  m_TurnTimer->OnTimer = [this](vcl::TObject*) { TurnURLIco(); };
  m_LoginTimer = std::make_unique<vcl::TTimer>();
  m_LoginTimer->SetEnabled(false);
  m_LoginTimer->SetInterval(kLoginTimeoutMs);
  m_LoginTimer->OnTimer = [this](vcl::TObject*) { LoginTimeout(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction&) { FormDestroy(); };
  OnCloseQuery = [this](vcl::TObject*, bool& canClose) { canClose = CloseQueryPages(); };
}

TMainFrm::~TMainFrm() {
  // The user's files first: what a failed save left in memory gets one more try, and the
  // history's writer writes what it gathered.
  if (m_FavoritesUnsaved) m_Favorites.Save(FavoritesPath());
  // A history still being read: what the run did meanwhile is written after the entries read,
  // so the close waits for them; with nothing to add the file stays as it is, unread.
  if (HistoryLoading()) {
    if (!m_URLList.IsEmpty() || !m_HistoryRemovedWhileLoading.empty() || m_HistoryClearedWhileLoading)
      FinishHistoryLoad();
    else
      m_HistoryLoader.reset();
  }
  m_HistoryWriter.reset();
  // The pump first: it calls into this window until its thread has ended. It may be waiting in
  // $2BD8 for this thread, so the window's handle goes before it is stopped.
  Detach();
  m_Link.reset();
  // The worker posts to this window; it ends (and forgets the password) with it.
  if (g_FavoritesThread == m_FavoritesWorker.get()) g_FavoritesThread = nullptr;
  m_FavoritesWorker.reset();
  // The worker posts to this window only; its jobs end with it.
  if (m_Created) g_DownloadThread.reset();
  // The upgrade dialog is transient for this window: it goes first.
  g_UpgradeFrm.reset();
  LoadCollectionTimer.reset();
  m_TurnTimer.reset();
  m_LoginTimer.reset();
  ClearTab();
  // The program-wide hooks call into this window.
  if (vcl::Application && m_HooksInstalled) {
    vcl::Application->OnMessage = nullptr;
    vcl::Application->OnDeactivate = nullptr;
  }
  if (MainFrm == this) MainFrm = nullptr;
  if (TShellDialog::MainWindow() == this) TShellDialog::SetMainWindow(nullptr);
}

// ---- start-up ------------------------------------------------------------------------------

void TMainFrm::FormCreate() {
  if (m_Created) return;
  m_Created = true;
  try {
    // 1.
    if (vcl::Application) {
      vcl::Application->HintPause = 100;
      vcl::Application->HintHidePause = 200000;
    }
    // 2.
    m_bReLogin = false;
    m_bClose = false;
    // 3.
    m_CurrVer = GetFileVersionString(rtl::PathJoin(m_ProgramFolder, "Qelm"));
    m_KillADCount = 0;
    // 4.
    LoadConfig(m_ProgramFolder);
    // What a save killed halfway left behind (another running program's files stay).
    if (const int stale = rtl::RemoveStaleTempFiles(m_ProgramFolder))
      rtl::Trace("stale-temp-removed", stale);
    // 5.
    g_SkinControl = std::make_unique<TSkinControl>();
    g_SkinControl->SetSkinPath(g_SkinPath);
    if (!m_Options.SkinFolder.empty())
      g_SkinControl->SetSkinFolder(m_Options.SkinFolder);
    else if (!m_Options.ProgramFolder.empty())
      g_SkinControl->SetSkinFolder(rtl::PathJoin(rtl::PathJoin(m_ProgramFolder, "Skin"), g_SkinPath));
    // A skin that cannot be used gives "Default" for this run; without that, no window.
    if (g_SkinControl->LoadSkinOrDefault("Qelm") == TSkinControl::TSkinUse::None) {
      vcl::PostMessage(Handle(), WM_MSG_FATAL, kFatalSkin);
      return;
    }
    // 6. Kept as given; a blank argument counts as none only when the first tab opens.
    g_StartURL = m_Options.Args.empty() ? std::string() : m_Options.Args[0];
    // 7.
    m_CurrShowFinishPnled = false;
    if (vcl::Application) vcl::Application->ShowMainForm = false;
    // 8.
    CreateAddressWindow();
    // 9. The favourites tree takes them when it is built.
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{URLEdt, SearchEdt, CaptionLabel, StatusBarLabel, side_Label}) {
      c->Font().SetName(g_FontName);
      c->Font().SetSize(g_FontSize);
    }
    // 10. Read on a thread of its own: a history of years must not keep the window from showing.
    StartLoadURLList();
    // 11.
    m_CurrTabID = 0;
    m_MaxTabWidth = kMaxTabWidth;
    m_MinTabWidth = kMinTabWidth;
    m_LeftTabPos = 0;
    m_HotTabPos = 0;
    // 12.
    InitSkin();
    SetElementPos(true);
    GetMaxMinTabCount();
    // 13.
    InstallMessageHook();
    bAddressState = false;
    // 14.
    m_Link = m_Options.LinkFactory ? m_Options.LinkFactory(*this) : MakePumpLink(*this, m_Options.HeadStart.get());
    // 15.
    StartIPC();
    StartBr(m_CurrTabID + 1);
    // 16.
    CreateDownloadWorker();
    CreateFavoritesWorker();
    // 17.
    ShowSearchPlaceholder();
    // 18.
    LoadFavoritesMenus();
    LoadCollectionBar();
    // 19.
    {
      rtl::TLockGuard lock(m_TabListCS);
      m_Config = TConfig{npNew, true, false, 0};
    }
    Canvas()->Font().SetName(g_FontName);
    Canvas()->Font().SetSize(g_FontSize);
    ActivateSkinnedMenus();
    // 20.
    m_TurnTimer->SetEnabled(true);
    // 21.
    StartConfigTimer();
  } catch (const std::exception& e) {
    // The steps after the failing one are skipped; the window lives on as far as it got.
    std::fprintf(stderr, "Qelm: start-up stopped: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Qelm: start-up stopped\n");
  }
}

void TMainFrm::CreateFavoritesWorker() {
  if (m_Options.NoFavoritesWorker || m_FavoritesWorker) return;
  // The server's address: User.ini [FAVORITES] Server, a dotted IPv4 address; the port:
  // Config.ini [FAVORITES] Port. [FAVORITES] UserID and UserPaw are not read.
  std::string server = rtl::Trim(rtl::TIniFile(rtl::PathJoin(m_ProgramFolder, "User.ini"))
                                     .ReadString("FAVORITES", "Server", FAVORITES_DEFAULT_SERVER));
  if (!net::IsDottedAddress(server)) server = FAVORITES_DEFAULT_SERVER;
  int port = rtl::TIniFile(rtl::PathJoin(m_ProgramFolder, "Config.ini"))
                 .ReadInteger("FAVORITES", "Port", FAVORITES_DEFAULT_PORT);
  if (port <= 0 || port > 65535) port = FAVORITES_DEFAULT_PORT;
  m_FavoritesWorker = std::make_unique<TFavoritesThread>(server, port, m_ProgramFolder, Handle());
  m_FavoritesWorker->Start();
  g_FavoritesThread = m_FavoritesWorker.get();
}

void TMainFrm::ActivateSkinnedMenus() {
  // The stored settings of the window's skinned-menu component, then its activation.
  if (!LumoXPMenuActive) {
    auto xp = std::make_unique<TLumoXPMenu>(*this);
    xp->LoadStored(12972539, 24);
    LumoXPMenuActive = std::move(xp);
    // The skin pass ran before the component existed: give it the skin's font, picture and colour.
    InitMemuPic();
    SetmenuColor();
    return;
  }
  LumoXPMenuActive->SetActive(true);
}

void TMainFrm::CreateDownloadWorker() {
  m_FaviconService = m_Options.FaviconService.empty() ? ReadEndpoint(m_ProgramFolder, TEndpoint::Favicon)
                                                      : m_Options.FaviconService;
  g_DownloadThread = std::make_unique<TDownloadThread>(Handle(), m_Options.Download);
}

void TMainFrm::StartBr(int) {
  if (m_HostStarts == 0 && m_Options.HeadStart && m_Options.HeadStart->TakenOver()) {
    // The program started this page host before the window; the pump watches it already.
    g_Session = m_Options.HeadStart->Session();
    NoteHostStarted();
    return;
  }
  // 1.-2. Without the page host's program, or without a session from the system's random
  // source, nothing starts; the user is told and the shell ends.
  const std::string path = m_ProgramFolder;
  TPageHostLaunch launch = PreparePageHostLaunch(path);
  if (!launch.Ready()) {
    vcl::PostMessage(Handle(), WM_MSG_FATAL, kFatalMissing);
    return;
  }
  g_Session = std::move(launch.Session);
  // 3.-5. The pump starts the process: the session in its environment, the port on its
  // command line.
  if (!m_Link) return;
  m_Link->Self_CreateProc(path, kSkiffProgram, g_Session, m_Link->ListenPort());
  NoteHostStarted();
}

void TMainFrm::NoteHostStarted() {
  ++m_HostStarts;
  m_HostStarting = true;
  rtl::Trace("page-host-start", 0);
  m_LoginTimer->SetEnabled(false);
  m_LoginTimer->SetEnabled(true);
}

void TMainFrm::StartIPC() {
  if (m_Link) m_Link->Self_StartNet();
}

bool TMainFrm::LoginTimerRunning() const { return m_LoginTimer && m_LoginTimer->Enabled(); }

void TMainFrm::LoginTimeout() {
  m_LoginTimer->SetEnabled(false);
  Fatal(kSkiffNoLoginText);
}

void TMainFrm::Fatal(const std::string& text) {
  if (m_Fatal) return;
  m_Fatal = true;
  m_LoginTimer->SetEnabled(false);
  m_TurnTimer->SetEnabled(false);
  if (m_Options.OnFatal)
    m_Options.OnFatal(text);
  else
    ShowShellMessage(SHELL_CAPTION, text);
  Close();
}

void TMainFrm::FormDestroy() {
  m_bClose = true;
  // Nothing is sent to the page host: it sees its connection close and ends by itself.
  if (vcl::Application) vcl::Application->Terminate();
}

// ---- login and window messages ---------------------------------------------------------------

void TMainFrm::MsgLogin(vcl::TMessage&) {
  m_LoginTimer->SetEnabled(false);
  m_HostStarting = false;
  if (m_Fatal) return;
  rtl::Trace("login", 0, m_bReLogin ? "again" : "first");
  if (!m_bReLogin) {
    m_bReLogin = true;
    if (!rtl::Trim(g_StartURL).empty())
      CreateTab(g_StartURL, true, tttURL);
    else
      CreateTab("", true, tttStart);
    Show();
    for (std::string& url : std::exchange(m_HandedOver, {})) OpenHandedOver(url);
    ShowNextNotice();
  } else if (std::exchange(m_RecreateTabs, false)) {
    // A new page host after the old one was lost: the open tabs are made again there.
    RecreateTabs();
  } else {
    // A new page host after the last tab closed: its start tab replaces the old tab.
    ClearTab();
    CreateTab("", true, tttStart);
  }
}

void TMainFrm::MsgKillAD(vcl::TMessage& Msg) {
  std::unique_ptr<TADBlock> block = Msg.TakeBlock<TADBlock>();
  if (!block) return;
  m_KillADCount += uint32_t(block->Count);
  ADKillBut->SetCaption(std::to_string(m_KillADCount));
}

void TMainFrm::MsgSkiffClose(vcl::TMessage&) { Close(); }

// ---- notices and hand-over ---------------------------------------------------------------------

void TMainFrm::TellUser(const std::string& text) {
  m_Notices.push_back(text);
  ShowNextNotice();
}

void TMainFrm::ShowNextNotice() {
  // Before the window shows, a box transient for it would stand alone: held for the login.
  if (!m_bReLogin && !m_Options.OnPrompt) return;
  while (!m_Notices.empty()) {
    if (m_PromptFrm && m_PromptFrm->Visible()) return;
    const std::string text = m_Notices.front();
    m_Notices.erase(m_Notices.begin());
    const bool made = !m_PromptFrm;
    ShowPrompt(text);
    if (made && m_PromptFrm) {
      const vcl::HWND wnd = Handle();
      m_PromptFrm->OnHide = [wnd](vcl::TObject*) { vcl::PostMessage(wnd, WM_MSG_NEXTNOTICE); };
    }
  }
}

void TMainFrm::MsgHandOver(vcl::TMessage& Msg) {
  std::unique_ptr<THandOverBlock> block = Msg.TakeBlock<THandOverBlock>();
  if (!block) return;
  // A window that is closing opens nothing: the start that sent it waits for it to end.
  if (m_bClose || m_Fatal) {
    block->Taken.set_value(false);
    return;
  }
  rtl::Trace("handed-over", 0, block->URL);
  block->Taken.set_value(true);
  if (!m_bReLogin) {
    m_HandedOver.push_back(std::move(block->URL));
    return;
  }
  OpenHandedOver(block->URL);
}

void TMainFrm::OpenHandedOver(const std::string& sURL) {
  if (rtl::Trim(sURL).empty())
    CreateTab("", true, tttStart);
  else
    CreateTab(sURL, true, tttURL);
  RaiseWindow();
}

// ---- IShellWindow: called on the pump's thread -----------------------------------------------

TTabLinkState* TMainFrm::FindTab(int32_t TabID) {
  int pos = 0;
  return FindTab(TabID, pos);
}

TIPCRect TMainFrm::GetBrPostion() {
  std::lock_guard<std::mutex> lock(m_AreaLock);
  return TIPCRect{m_BrPostion.X, m_BrPostion.Y, m_BrPostion.W, m_BrPostion.H};
}

void TMainFrm::SetIsKillAD(bool IsKillAD) { m_Config.IsKillAD = IsKillAD; }

TShellLoginConfig TMainFrm::GetLoginConfig() {
  return TShellLoginConfig{int32_t(m_Config.NewPage), m_Config.IsSound, m_Config.IsKillAD};
}

void TMainFrm::StoreBrPostion() {
  const TURLPos pos = ComputeBrPostion();
  std::lock_guard<std::mutex> lock(m_AreaLock);
  m_BrPostion = pos;
}
