// TMainFrm: Qelm's main window. It keeps one record per browser tab (button in the tab strip,
// embedding socket in the page area whose X window id is the tab's BrHandle), sends the page
// host its commands through the link, handles the page host's events, and is what the pump
// sees of the shell (IShellWindow).
//
// Threads: everything here runs on the window thread, except the IShellWindow calls the pump
// makes. The tab-list lock guards the tab list and the record fields the pump writes; the
// window thread never touches a control or sends a message while it holds the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "controls/LumoButton.h"
#include "controls/LumoSkinTabButton.h"
#include "core/uList.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "shell/uIPCWindow.h"
#include "shell/uMainThread.h"
#include "shell/uShellChrome.h"
#include "shell/uShellConfig.h"
#include "shell/uShellLink.h"
#include "shell/uTabStrip.h"

class TSkinControl;

// ---- the tab record ------------------------------------------------------------------------

enum TBrType : uint8_t { tttURL, tttStart, tttConfig };

// One tab. The fields of TTabLinkState are those the pump writes under the tab-list lock.
struct TTabRecord : TTabLinkState {
  bool bClose = false;  // a close is under way; later close requests are ignored
  TBrType TabType = tttURL;
  int32_t TabID = 0;
  std::unique_ptr<TLumoSkinTabButton> Tab;
  std::unique_ptr<vcl::TEmbedSocket> Sheet;  // its Tag is the TabID
  std::string URLIco;      // cached favicon of the current address, empty when none
  std::string CurrURLIco;  // the favicon last shown in the address bar
  int32_t URLHandle = 0, StartHandle = 0;
  bool bStop = false;
  TTabButtonState TabState = bsTabUp;
  bool ProcessShow = true;  // the page host was last told to show this tab
};
using PTabRecord = TTabRecord*;

// The page-area rectangle of the Login reply.
struct TURLPos {
  uint16_t X = 0, Y = 0, W = 0, H = 0;
};

// Window messages of the main window.
inline constexpr uint32_t WM_MSG_CLOSEBR = vcl::WM_USER + 504;     // $05F8 MsgCloseBr
inline constexpr uint32_t WM_MSG_FORMMAXMIN = vcl::WM_USER + 500;  // $05F4 MsgFormMaxMin
inline constexpr uint32_t WM_MSG_SKIFFCLOSE = WM_IPC_BASE + 400;   // $2CA0 MsgSkiffClose

inline constexpr char kSkiffProgram[] = "Skiff";
inline constexpr uint32_t kLoginTimeoutMs = 15000;

// What the program tells the user when it cannot go on.
inline constexpr char kSkiffMissingText[] = "无法启动页面进程 Skiff，程序将退出。";
inline constexpr char kSkiffNoLoginText[] = "页面进程 Skiff 没有响应，程序将退出。";
inline constexpr char kSkinUnreadableText[] = "皮肤文件无法读取，程序将退出。";
inline constexpr char kSkiffLostText[] = "页面进程多次意外退出，程序将退出。";
// A page host lost this many times within kHostLossWindowMs ends the shell.
inline constexpr size_t kMaxHostLosses = 3;
inline constexpr uint64_t kHostLossWindowMs = 60000;

struct TMainFrmOptions {
  TSkiffLinkFactory LinkFactory;  // empty: the pump (MakePumpLink)
  std::string ProgramFolder;      // empty: the running program's folder
  std::string SkinFolder;         // empty: ProgramFolder/Skin/g_SkinPath
  std::vector<std::string> Args;  // command-line arguments after the program name
  // Told the user when the page host is missing or never logs in; the window then closes.
  // Empty: a message window.
  std::function<void(const std::string& text)> OnFatal;
};

// The pump's messages reach the window through TIPCWindowLink, on the form's own handle.
class TMainFrm : public vcl::TForm, public TIPCWindowLink {
 public:
  using vcl::TForm::Handle;
  explicit TMainFrm(TMainFrmOptions options = {});
  ~TMainFrm() override;

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormDestroy();
  void StartBr(int iTabID);
  void StartIPC();

  // ---- tabs ----
  PTabRecord CreateTab(const std::string& sURL, bool bShowFront, TBrType iTabStyle);
  void AddTab(PTabRecord pTab);
  void DelTab(PTabRecord pTab);
  PTabRecord FindTab(int iTabID, int& iPos);
  void ClearTab();
  void ClickTab(vcl::TObject* Sender);
  void OnCloseTab(vcl::TObject* Sender, int TabID);
  void CloseAllTab();
  void SettabIco(PTabRecord pTab, bool bComplete);
  int GetAllTabWidth();
  void GetMaxMinTabCount();
  int SetShowTabPos();
  void SetTabPos(int iLeft, TLumoSkinTabButton& Tab);
  void SetShowTabPanel();
  void SetLeftRightMovebtnPos();
  void SetTabPostion();
  void SetTabState(TLumoSkinTabButton& Tab);
  void SetBackPanel(PTabRecord pTab, bool bVisable);
  void SetBackPanel(PTabRecord pShowTab, PTabRecord pHideTab);
  void SetShowTabInfo();
  void URLPanelResize(vcl::TObject* Sender);
  void TurnURLIco();
  void leftmovebtnClick(vcl::TObject* Sender);
  void rightmovebtnClick(vcl::TObject* Sender);
  void AddTabButClick(vcl::TObject* Sender);

  // ---- message handlers ----
  void MsgLogin(vcl::TMessage& Msg);
  void MsgFrm(vcl::TMessage& Msg);
  void MsgTitle(int iTabID);
  void MsgStatusBar(int iTabID);
  void MsgAddress(int iTabID);
  void MsgToolBarBack(int iTabID);
  void MsgToolBarForward(int iTabID);
  void MsgDownloadComplete(int iTabID);
  void MsgNewUrl(vcl::TMessage& Msg);
  void MsgStartNewURL(vcl::TMessage& Msg);
  void MsgActiveFrm(vcl::TMessage& Msg);
  void MsgKillAD(vcl::TMessage& Msg);
  void MsgCloseBr(vcl::TMessage& Msg);
  void MsgSkiffClose(vcl::TMessage& Msg);
  // The page host ended without being asked: a new one is started, and after its login every
  // open tab is made again there (RecreateTabs).
  void MsgHostLost(vcl::TMessage& Msg);
  void RecreateTabs();
  void MsgFormMaxMin(vcl::TMessage& Msg);

  // ---- layout and chrome ----
  void InitSkin();
  void InitTab(TLumoSkinTabButton& URLTab, TBrType TabStyle);
  void SetElementPos(bool bMove);
  void SetCaptionPos();
  void SetMoveBtnPos();
  vcl::TControl* GetrelyControl(std::string_view sControlName) const;
  TURLPos ComputeBrPostion() const;

  // ---- IShellWindow (the pump's thread); the messages are TIPCWindowLink's ----
  rtl::TCriticalSection& TabListCS() override { return m_TabListCS; }
  TTabLinkState* FindTab(int32_t TabID) override;
  TIPCRect GetBrPostion() override;
  void SetIsKillAD(bool IsKillAD) override;
  TShellLoginConfig GetLoginConfig() override;

  // ---- public fields ----
  std::string m_CurrVer;
  bool m_bReLogin = false;
  bool m_bClose = false;
  uint32_t m_KillADCount = 0;
  // Of PTabRecord, in strip order. DelTab and ClearTab free the records they take out, after
  // releasing the lock, so no control is destroyed while the pump may wait for it.
  TDoubleList m_TabList;
  int32_t m_CurrTabID = 0;
  uint16_t m_MaxTabWidth = kMaxTabWidth, m_MinTabWidth = kMinTabWidth;
  int m_LeftTabPos = 0, m_HotTabPos = 0;
  int m_TotalTabWidth = 0;
  uint16_t m_MaxTabCount = 1, m_MinTabCount = 0;
  int m_URLWidth = 0, m_URLHeight = 0;
  bool bAddressState = false;
  bool m_CurrShowFinishPnled = false;
  TConfig m_Config;

  // ---- controls ----
  TShellBackdrop* SkinPanel = nullptr;
  TShellSkinPanel* TabBackgroundPanel = nullptr;
  TShellLabel* CaptionLabel = nullptr;
  TShellLabel* StatusBarLabel = nullptr;
  TLumoButton* closebtn = nullptr;
  TLumoButton* maxbtn = nullptr;
  TLumoButton* resbtn = nullptr;
  TLumoButton* minbtn = nullptr;
  TLumoButton* AddTabBut = nullptr;
  TLumoButton* leftmovebtn = nullptr;
  TLumoButton* rightmovebtn = nullptr;
  TShellPageArea* URLPageControl = nullptr;

  // ---- for tests ----
  int TabCount() { return m_TabList.Count(); }
  // The list's cursor moves on every read, so reads take the lock the pump looks tabs up under.
  PTabRecord TabAt(int i) {
    rtl::TLockGuard lock(m_TabListCS);
    return static_cast<PTabRecord>(m_TabList.Items(i));
  }
  ISkiffLink* Link() const { return m_Link.get(); }
  // The window caption and status text as shown.
  std::string CaptionText() const { return CaptionLabel->Caption(); }
  std::string StatusText() const { return StatusBarLabel->Caption(); }
  const std::string& AddressText() const { return m_AddressText; }
  bool LoginTimerRunning() const;

 private:
  void CreateControls();
  // Steps of the start-up whose parts are built by later work.
  void CreateAddressWindow();
  void LoadURLList();
  void InstallMessageHook();
  void CreateDownloadWorker();
  void CreateFavoritesWorker();
  void ShowSearchPlaceholder();
  void LoadFavoritesMenus();
  void LoadCollectionBar();
  void ActivateSkinnedMenus();
  void StartConfigTimer();
  void SaveURL(const std::string& sTitle, const std::string& sURL);
  // The cached favicon of an address, empty when none (the download of a missing one is
  // later work).
  std::string SaveURLIco(int iTabID, const std::string& sURL);
  // The address edit's text, until the address box exists.
  void SetAddressText(const std::string& text) { m_AddressText = text; }
  PTabRecord NewTab(const std::string& sURL, TBrType iTabStyle, bool bShowFront, bool bBringToFront);
  void SendTabCommand(PTabRecord pTab, const std::string& sURL);
  void StoreBrPostion();
  void Fatal(const std::string& text);
  void LoginTimeout();
  void ApplyStrip(TLumoButton& btn, const struct TSysBtn& item, bool withDisabled);
  void PlaceByRule(vcl::TControl& element, const struct TSysBtn& item);
  std::string SkinPicture(std::string_view name) const;
  TTabStripSkin StripSkin() const;
  void FormResized(vcl::TObject* Sender);
  void SetCaptionText(const std::string& text);
  std::string m_AddressText;

  TMainFrmOptions m_Options;
  std::string m_ProgramFolder;
  rtl::TCriticalSection m_TabListCS;
  mutable std::mutex m_AreaLock;
  TURLPos m_BrPostion;  // the page area as the window last laid it out (m_AreaLock)
  std::unique_ptr<vcl::TTimer> m_TurnTimer;   // the loading animation, once a second
  std::unique_ptr<vcl::TTimer> m_LoginTimer;  // the page host must log in within this
  std::vector<vcl::TControl*> m_Components;   // in creation order, for GetrelyControl
  bool m_DragArmed = false;  // a left press on the backdrop; the next move with it held drags
  int m_MouseY = 0;          // last press or move over the backdrop, for the double-click test
  bool m_Fatal = false;
  bool m_Created = false;
  bool m_HostStarting = false;   // a page host was started and has not logged in yet
  bool m_RecreateTabs = false;   // the next login makes the open tabs again
  std::vector<uint64_t> m_HostLosses;  // when the page host was lost, within the last minute
  // Declared last so that it goes first: the pump calls into this window until it has ended.
  std::unique_ptr<ISkiffLink> m_Link;
};

// The running main window, or null.
extern TMainFrm* MainFrm;
