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
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/LumoButton.h"
#include "controls/LumoFramePanel.h"
#include "controls/LumoIcoButton.h"
#include "controls/LumoMemuButton.h"
#include "controls/LumoSkinPanel.h"
#include "controls/LumoTabButton.h"
#include "controls/SkinPanel.h"
#include "controls/LumoSkinTabButton.h"
#include "controls/LumoXPMenu.h"
#include "core/uHash.h"
#include "core/uList.h"
#include "favourites/uFavoritesFrm.h"
#include "favourites/uFavoritesTree.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/uCollectionFile.h"
#include "shell/uDownloadThread.h"
#include "shell/uHistoryFile.h"
#include "shell/uHistoryLoader.h"
#include "shell/uHistoryWriter.h"
#include "shell/uIEFavorites.h"
#include "shell/uIPCWindow.h"
#include "shell/uMainThread.h"
#include "shell/uPageHostStart.h"
#include "shell/uSearch.h"
#include "shell/uShellChrome.h"
#include "shell/uShellRes.h"
#include "shell/uShellConfig.h"
#include "shell/uShellLink.h"
#include "shell/uTabStrip.h"
#include "skin/uSkinRecords.h"

class TSkinControl;
class TSetDefaultFrm;
namespace pugi {
class xml_document;
}

// ---- recommended sites -----------------------------------------------------------------------

// One folder: its button on the bar (owned by the backdrop), its popup menu and its sites.
struct TCollectionDir {
  TCollectionDir(std::string dir, TLumoMemuButton* button) : sDir(std::move(dir)), pCollectionBut(button) {}
  std::string sDir;  // trimmed, cut to 200 GBK bytes
  TLumoMemuButton* pCollectionBut = nullptr;
  std::unique_ptr<vcl::TPopupMenu> pMemu;
  std::vector<std::unique_ptr<TCollectionNode>> CollectionList;
};
using PCollectionDir = TCollectionDir*;

class TAddressFrm;
class TPromptFrm;
class TAboutFrm;
class TFavoritesThread;
class TSkinFrm;
class TSelectFrm;

// ---- the tab record ------------------------------------------------------------------------

enum TBrType : uint8_t { tttURL, tttStart, tttConfig };

// One tab. The fields of TTabLinkState are those the pump writes under the tab-list lock.
struct TTabRecord : TTabLinkState {
  bool bClose = false;  // a close is under way; later close requests are ignored
  // The page host asks the tab's page whether it may close (bAskingClose); it may (bMayClose).
  bool bAskingClose = false;
  bool bMayClose = false;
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
inline constexpr uint32_t WM_MSG_SETSKIN = vcl::WM_USER + 503;     // $05F7 MsgSetSkin
inline constexpr uint32_t WM_MSG_SKIFFCLOSE = WM_IPC_BASE + 400;   // $2CA0 MsgSkiffClose
// The download worker's answers, WM_MSG_UPDATECONFIG ($05F9, MsgUpdateConfig) and
// WM_MSG_DOWNCHECKCONFIG ($05FA, MsgDownCheckConfig), are declared with the worker
// (shell/uDownloadThread.h), which posts them.

// The configuration timer: 5000 ms plus 1000 ms times a whole number from 0 to 4.
inline constexpr unsigned kConfigTimerBaseMs = 5000;
inline constexpr unsigned kConfigTimerStepMs = 1000;
inline constexpr int kConfigTimerSteps = 4;
// The manual check's answer when the newest version is the running one.
inline constexpr char kUpToDateText[] = "您的版本已经最新，无需更新!";
// Open an address / show it in the address edit; both carry a THistoryBlock.
inline constexpr uint32_t WM_MSG_SELECTURL = vcl::WM_USER + 100;     // $0464 MsgSelectURL
inline constexpr uint32_t WM_MSG_SELECTURLKEY = vcl::WM_USER + 101;  // $0465 MsgSelectURLKey
// The favourites changed: save and reload (wParam, lParam 0). WM_MSG_SAVEFAVORITES is the
// favourites dialogs' own constant.
inline constexpr uint32_t WM_MSG_IMPORTIE = vcl::WM_USER + 501;  // $05F5 MsgImportIE, wParam: the answer
inline constexpr uint32_t WM_MSG_EXPORTIE = vcl::WM_USER + 502;  // $05F6 MsgExportIE, wParam: the answer

inline constexpr char kFavoritesFile[] = "Favorites.xml";
inline constexpr char kAddFavoritesCaption[] = "添加至收藏夹";
inline constexpr char kOrganizeFavoritesCaption[] = "整理收藏夹";
inline constexpr char kImportIECaption[] = "导入IE收藏夹";
inline constexpr char kExportIECaption[] = "收藏夹导出到IE";
inline constexpr char kImportIEQuestion[] = "您是否确定导入IE收藏夹？";
inline constexpr char kExportIEQuestion[] = "您是否确定将收藏夹导入IE中？";
inline constexpr char kIEFavoritesKeyError[] = "访问收藏夹主键错误！";
inline constexpr char kIEFavoritesKeyErrorCaption[] = "提示信息";
// Widest menu or panel caption before it is cut with "...".
inline constexpr int kMaxFavoriteCaptionWidth = 200;
// The favourites menu's own entries, kept on reload.
inline constexpr int kFixedFavoritesTag = 9999;

// Told when the user's files cannot be written or read.
// "<what> could not be saved (<why>)." then kKeptForNextSaveText.
inline constexpr char kFavoritesSaveFailedText[] = "收藏夹无法保存";
inline constexpr char kHistorySaveFailedText[] = "上网记录无法保存";
inline constexpr char kKeptForNextSaveText[] = "改动在程序运行期间保留，下次保存成功时写入。";
inline constexpr char kFavoritesTooDeepText[] = "文件夹层次太深";
inline constexpr char kFavoritesDamagedText[] = "收藏夹文件已损坏。";
// The history's writer: a failed write (wParam errno) or, lParam 1, a write that worked again.
inline constexpr uint32_t WM_MSG_HISTORYFAILED = vcl::WM_USER + 901;
// Recent.ini has been read on the loader's thread: its entries are ready to be taken.
inline constexpr uint32_t WM_MSG_HISTORYLOADED = vcl::WM_USER + 904;
// Another start of the program from this folder handed over its address (a THandOverBlock).
inline constexpr uint32_t WM_MSG_HANDOVER = vcl::WM_USER + 902;
// The block of WM_MSG_HANDOVER: the address, and the window's answer (false: it is closing;
// broken: the window had gone before it saw the message).
struct THandOverBlock {
  std::string URL;
  std::promise<bool> Taken;
};
// Recent.ini is written at most once in this many milliseconds (and at exit).
inline constexpr uint32_t kHistoryGatherMs = 2000;

// Told once the history is cleared.
inline constexpr char kHistoryClearedText[] = "已经清除了您的上网记录!";
// Told when the page host could not hand a page's source to a viewer.
inline constexpr char kViewSourceFailedText[] = "无法打开网页源代码，没有可以显示它的程序。";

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
  // The download worker's transfer settings (tests shorten them and pass their CA file).
  TDownloadTransfer Download;
  // Run by the set-as-default dialog's "确 定"; empty: SetDefaultSkiff (tests count instead).
  std::function<void()> SetDefault;
  // The favicon service's "scheme://host[:port]"; empty: User.ini [ENDPOINTS] FAVICON.
  std::string FaviconService;
  // Tells the user something that needs no answer (the history was cleared). Empty: the prompt
  // window.
  std::function<void(const std::string& text)> OnPrompt;
  // Local time for the upload form's preset name; empty: the system clock.
  std::function<std::time_t()> UploadClock;
  // Recent.ini's gathered writes: at most one in this many milliseconds.
  uint32_t HistoryGatherMs = kHistoryGatherMs;
  // Runs on the history's loader thread before it reads the file (tests hold the load there).
  std::function<void()> BeforeHistoryRead;
  // No online favourites worker (tests of other parts).
  bool NoFavoritesWorker = false;
  // Sees every job the window queues on the download worker, header and text (tests).
  std::function<void(const TOutPacketed& header, const std::string& text)> OnDownloadJob;
  // A page host the program started before the window (TPageHostHeadStart::Start): the pump
  // takes it over in place of starting one. Only with the pump (no LinkFactory).
  std::shared_ptr<TPageHostHeadStart> HeadStart;
};

// The pump's messages reach the window through TIPCWindowLink, on the form's own handle.
class TMainFrm : public vcl::TForm, public TIPCWindowLink, public IFavoritesHost {
 public:
  using vcl::TForm::Handle;
  explicit TMainFrm(TMainFrmOptions options = {});
  ~TMainFrm() override;

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormDestroy();
  void StartBr(int iTabID);
  // The count, the trace and the login timer of a page host just started.
  void NoteHostStarted();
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
  void MsgStartURL(int iTabID);
  void MsgDownloadComplete(int iTabID);
  void MsgNewUrl(vcl::TMessage& Msg);
  void MsgStartNewURL(vcl::TMessage& Msg);
  void MsgActiveFrm(vcl::TMessage& Msg);
  void MsgKillAD(vcl::TMessage& Msg);
  // The page host asks for one of the prompts (wParam: IPC_PROMPT_...).
  void MsgPrompt(vcl::TMessage& Msg);
  void MsgCloseBr(vcl::TMessage& Msg);
  void MsgCloseAnswer(vcl::TMessage& Msg);
  // The window's close: the pages that want to are asked first (false while they are).
  bool CloseQueryPages();
  void MsgSkiffClose(vcl::TMessage& Msg);
  // The page host ended without being asked: a new one is started, and after its login every
  // open tab is made again there (RecreateTabs).
  void MsgHostLost(vcl::TMessage& Msg);
  void RecreateTabs();
  // Scrolls the strip just enough that the hot tab's button is in it.
  void KeepHotTabInView();
  void MsgFormMaxMin(vcl::TMessage& Msg);
  // $2C3C: a favicon was saved; that tab's URLIco takes its path (shown at its next load).
  void MsgDownloadIco(vcl::TMessage& Msg);

  // ---- favicons ----
  // The cached favicon of an address; empty after queueing its download when there is none
  // (only for http(s) addresses with a host).
  std::string SaveURLIco(int iTabID, const std::string& sURL);
  void DownloadIco(int iTabID, const std::string& sURLIco, const std::string& sFilaPath);

  // ---- URL history and address suggestions (uMainFrmHistory.cpp) ----
  // The history: m_URLList holds the entries in history order and owns them; the two indexes
  // hold exactly the list's entries (an entry with a blank title is only in the address index).
  bool FindURL(const std::string& sTitle, const std::string& sAddr);
  // Reads the file now, on this thread (the history emptied first).
  void LoadURLList();
  // Start-up: empties the history and reads the file on the loader's thread; the window shows
  // meanwhile. Pages recorded, removed or cleared before the entries are in are kept in memory
  // and applied to them when they come (WM_MSG_HISTORYLOADED); nothing reaches the file before.
  void StartLoadURLList();
  bool HistoryLoading() const { return m_HistoryLoader != nullptr; }
  void ForgetHistoryInMemory();
  // Waits for a load under way and takes its entries now.
  void FinishHistoryLoad();
  // Puts the entries of a load in place, followed by what the run did while it was read, and
  // hands the file's text to the writer.
  void TakeLoadedHistory(THistoryLoad load);
  void SetURLIni();
  std::string FormatURLList();  // the file's bytes as the list gives them
  void SaveURL(const std::string& sTitle, const std::string& sURL);
  // Removes the entry of exactly this address / exactly this title and address, from the list,
  // the indexes and the file. False when there is none.
  bool DelURL(const std::string& sURL);
  bool DelURLEntry(const std::string& sTitle, const std::string& sURL);
  void ClearURL();
  void ClearHistory();
  std::string HistoryFilePath() const;
  // Writes what the history still waits to write, now; false when the file cannot be written,
  // and while it is being read (nothing can be written before its entries are in).
  bool FlushHistory();
  // WM_MSG_HISTORYFAILED from the history's writer: wParam the errno of a failed write; lParam 1 when a write
  // succeeded again after failures.
  void MsgHistoryFailed(vcl::TMessage& Msg);
  // Suggestions.
  void ShowAddress(TDoubleList* pShowList, bool bShow);
  void HideAddressWindow();
  void TestingAddressFrm(int X, int Y);
  void MsgSelectURL(vcl::TMessage& Msg);
  void MsgSelectURLKey(vcl::TMessage& Msg);
  TAddressFrm* AddressFrm() const { return m_AddressFrm.get(); }

  // ---- navigation and search (uMainFrmNav.cpp) ----
  void gobtnClick(vcl::TObject* Sender);
  void backbtnClick(vcl::TObject* Sender);
  void forwardbtnClick(vcl::TObject* Sender);
  void stopbtnMouseUp(vcl::TMouseButton Button);
  void refreshbtnMouseUp(vcl::TMouseButton Button);
  void homebtnClick(vcl::TObject* Sender);
  void clearbtnClick(vcl::TObject*) { ClearHistory(); }
  void URLEdtKeyDown(std::uint16_t& Key);
  void URLEdtKeyUp(std::uint16_t& Key, vcl::TShiftState Shift = {});
  void URLEdtDblClick();
  void urlframeDblClick();
  void dropdownbtnMouseUp();
  // Appends every history entry whose address holds sURL (case-sensitive), in history order;
  // the entries stay the history's.
  void GetFilterURL(const std::string& sURL, TDoubleList& pFilterList);
  void ShowURLTxt(const std::string& sURL);
  // The page's own address for the address box: while the box has the keyboard and holds the
  // user's own edits it waits, and the hot tab's latest address shows once the box loses it.
  void ShowPageURLTxt(const std::string& sURL);
  bool m_URLEdtEdited = false;   // typed into since the box last showed an address
  bool m_URLEdtPending = false;  // a page's address waits for the box to lose the keyboard
  bool m_SettingURLTxt = false;  // our own text going in: no edit of the user's
  void ShowDefaultSearchTxt();
  void SearchEdtKeyPress();
  void SearchEdtMouseDown();
  void SearchIcoImgClick();
  void searchselbtnClick() { SearchIcoImgClick(); }
  void N30Click() { ChooseSreachWeb(swBaidu); }
  void Google2Click() { ChooseSreachWeb(swGoogle); }
  void N31Click() { ChooseSreachWeb(swTaobao); }
  void ChooseSreachWeb(TSreachWeb engine);
  void searchbtnClick(vcl::TObject* Sender);
  std::string SreachWeb(TSreachWeb nSreachWeb, const std::string& sSreachConnext) const;
  // The search edit shows the grey placeholder, which is no search text.
  bool SearchPlaceholderShown() const { return m_SearchPlaceholder; }

  // ---- menu bar and commands (uMainFrmMenus.cpp) ----
  // The menu-bar buttons drop their menus at their bottom-left corner.
  void filemenubtnClick() { PopupMenuOf(filemenubtn, FileMemu.get()); }
  void viewmemubtnClick() { PopupMenuOf(viewmemubtn, ViewMemu.get()); }
  void favoritesmemubtnClick() { PopupMenuOf(favoritesmemubtn, FavoritesMemu.get()); }
  void collectionmemubtnClick() { PopupMenuOf(collectionmemubtn, CollectionMemu.get()); }
  void toolmenubtnClick() { PopupMenuOf(toolmenubtn, ToolMemu.get()); }
  void helpmenubtnClick() { PopupMenuOf(helpmenubtn, HelpMemu.get()); }
  // The application's hook: a left or right press in any window of ours hides the suggestions
  // (unless on them) and releases the menu-bar and folder buttons. Never handled.
  void WinMsg(vcl::TMsg& Msg, bool& Handled);
  void ApplicationEventsDeactivate();
  void PageTookFocus();
  // Every menu-bar button and recommended-sites folder button to msNone.
  void ReleaseMenuButtons();
  // The item of that name in any of the window's menus; null when none.
  vcl::TMenuItem* FindMenuItem(std::string_view name) const;
  // The hot tab, null when m_HotTabPos is outside the list.
  PTabRecord HotTab();
  void N5Click() { AddTabButClick(nullptr); }
  void N6Click();
  void N9Click();
  void N10Click() { CloseAllTab(); }
  void N34Click();
  void N25Click() { Close(); }
  void N1Click();
  void N8Click();
  void N16Click();
  void N17Click();
  void N23Click();
  void N24Click();
  void N2Click() { addfavoritesbutClick(); }
  void N11Click() { FavoritesShowButClick(); }
  void N55Click();
  void IE1Click();
  void N3Click() { ClearHistory(); }
  // "设为默认浏览器": the confirmation, made on first use and kept.
  void N27Click();
  void Internet1Click();
  void N4Click() { feedbackbtnClick(); }
  void N13Click();
  // "检查更新": the manual check.
  void N36Click();
  void N29Click();
  void N15Click() { resbtnClick(); }
  void N18Click() { maxbtnClick(); }
  void N26Click() { Minimize(); }
  void N33Click() { Close(); }
  // ---- online favourites (uMainFrmOnline.cpp) ----
  void N41Click();  // upload form
  void N40Click();  // list form, then the download of the chosen upload
  void N43Click();  // log out
  void onlinebtnClick();
  void offlinebtnClick();  // log-in form, then the register form when asked for
  void MsgFavoritesReg(vcl::TMessage& Msg);
  void MsgFavoritesOnline(vcl::TMessage& Msg);
  void MsgFavoritesOffline(vcl::TMessage& Msg);
  void MsgFavoritesDown(vcl::TMessage& Msg);
  TFavoritesThread* FavoritesWorker() const { return m_FavoritesWorker.get(); }
  void feedbackbtnClick();
  void LogoImageClick();
  // The status bar's toggles: the clicked one hides, its partner shows in its place.
  void newpagebtnClick();
  void curpagebtnClick();
  void soundyesbtnClick();
  void soundnobtnClick();
  // Tells a running page host the settings the toggles change.
  void SendConfig();
  // The skin chooser, modal; freed when it closes.
  void OpenSkin();
  // The desktop's network settings, spawned and not waited for; tried in order, the first on
  // PATH wins.
  static const std::vector<std::vector<std::string>>& InternetOptionsPrograms();

  // ---- local favourites (uMainFrmFavorites.cpp) ----
  // The tree lives in m_Favorites from the start (empty until a file loads); every change is
  // saved at once and then reloaded, which renumbers the entries and rebuilds menu and panel.
  // A file that could not be read (or only in part) is told to the user, a copy of it kept
  // aside; a save that fails is told, and the tree stays as the user made it for the next save.
  bool LoadFavorites();
  bool SaveFavorites();
  // A save failed since the last one that succeeded: the tree holds changes the file lacks.
  bool FavoritesUnsaved() const { return m_FavoritesUnsaved; }
  void AddFavoritesMemu();
  // Removes exactly the entries AddFavoritesMemu added.
  void ClearMemu();
  // Remembered per caption and font; MeasureShowCaption measures every time.
  std::string GetShowCaption(const std::string& sCaption);
  std::string MeasureShowCaption(const std::string& sCaption);
  void OpenDir();
  favourites::PMemuNodeInfo GetNode(int32_t iDeleteID, bool bDeleteed);
  void DelFavorites(favourites::TNodeList& list, int32_t id) { favourites::DelFavorites(list, id); }
  void DelAllItem(favourites::TMemuNodeInfo& folder) { favourites::DelAllItem(folder); }
  void MsgSaveFavorites(vcl::TMessage& Msg);
  // The save-and-reload sequence; ReloadFavorites is the same without the save (for a file
  // replaced from outside).
  void SaveAndReloadFavorites();
  void ReloadFavorites();
  void ShowFinishingPanel(bool bShow);
  void FavoritesShowButClick();
  void HideSideButClick();
  void side_favorite_ButClick();
  void side_favorite_ButMouseEnter();
  void favoritebtnMouseUp(vcl::TMouseButton Button);
  void addfavoritesbutClick();
  void delfavoritesbutClick();
  void favoriteviewDblClick();
  void favoriteviewDragOver(int /*X*/, int /*Y*/, bool& Accept) { Accept = true; }
  void favoriteviewDragDrop(int X, int Y);
  void OnClickFavoritesItem(vcl::TObject* Sender);
  std::string FavoritesPath() const;
  // IFavoritesHost
  favourites::TFavoritesStore& FavoritesStore() override { return m_Favorites; }
  vcl::HWND FavoritesHandle() const override { return vcl::TForm::Handle(); }
  vcl::TForm* FavoritesOwner() override { return this; }
  // the shortcut folder
  void MsgImportIE(vcl::TMessage& Msg);
  void MsgExportIE(vcl::TMessage& Msg);
  void ImportIE();
  void ExportIE();
  // The configured folder, resolved; empty (after the message) when none is configured.
  std::string IEFavoritesFolder();
  TFavoritesFrm* FavoritesFrm() const { return m_FavoritesFrm.get(); }
  TSelectFrm* SelectIEFrm() const { return m_SelectIEFrm.get(); }
  TSelectFrm* ExportIEFrm() const { return m_ExportIEFrm.get(); }
  favourites::TFavoritesStore m_Favorites;
  TIEFavoritesList m_IEFavoritesList;

  // ---- remote configuration and the upgrade (uMainFrmUpgrade.cpp) ----
  // The one-shot LoadCollectionTimer: the configuration, then the recommended-sites list.
  void LoadCollectionTimerTimer();
  // Queue jobs 263, 265 and 264 (address, file to save to).
  void MsgDownConfig(const std::string& sConfigURLXml, const std::string& sConfig);
  void MsgCheckConfig(const std::string& sConfigURLXml, const std::string& sConfig);
  void MsgDownCollction(const std::string& sCollctionURLXml, const std::string& sCollctionXml);
  // $05F9: the automatic download was saved; $05FA: the manual one was.
  void MsgUpdateConfig(vcl::TMessage& Msg);
  void MsgDownCheckConfig(vcl::TMessage& Msg);
  // The automatic check: another version apart from the build number shows the dialog.
  void isUpgrade();
  // True when the versions differ once each is cut before its last "."; a text without "." is
  // compared whole.
  static bool isVerError(const std::string& sNewVer, const std::string& sOldVer);
  void ShowUpgrade(bool bShow);
  // A manual check waits for its answer.
  bool m_bUpdateConfig = false;
  const std::string& ProgramFolder() const { return m_ProgramFolder; }
  vcl::TTimer* ConfigTimer() const { return LoadCollectionTimer.get(); }

  // ---- window behaviour ----
  void FormCanResize(int& NewWidth, int& NewHeight, bool& Resize);
  void FormActivate();
  void maxbtnClick();
  void resbtnClick();
  void MsgSetSkin(vcl::TMessage& Msg);
  // Tells the user something that needs no answer, in the message box m_PromptFrm (made on
  // first use, shown without waiting). A text that arrives while the box shows is dropped.
  void ShowPrompt(const std::string& text);
  // The same for what must not be missed (a file not saved or not read): held until the window
  // shows, and one after another while the box shows another.
  void TellUser(const std::string& text);
  // Another start from this folder handed over its address: a new tab for it (the start page
  // for a blank one), in front, the window raised; held until the first login.
  void MsgHandOver(vcl::TMessage& Msg);
  void OpenHandedOver(const std::string& sURL);
  TPromptFrm* PromptFrm() const { return m_PromptFrm.get(); }
  TAboutFrm* AboutFrm() const { return m_AboutFrm.get(); }
  // The skin chooser while its modal run lasts, else null.
  TSkinFrm* SkinFrm() const { return m_SkinFrm; }
  // Returns its argument: every caption text passes through here on its way to CaptionLabel.
  std::string SetCaption(const std::string& sCaption);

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
  // A load finished or a tab closed since the heap's free pages last went back (TurnURLIco).
  bool m_FreeHeapDue = false;
  int m_FreeHeapReturns = 0;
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
  TDoubleList m_URLList{&DisposeHistoryItem};
  THistoryIndex m_URLTitleHash{1024};
  THistoryIndex m_URLAddrHash{1024};
  bool m_CurrShowFinishPnled = false;
  TConfig m_Config;

  // ---- controls, in the order of m_Components ----
  TSkinPanel* SkinPanel = nullptr;
  TShellLabel* CaptionLabel = nullptr;
  TShellImage* LogoImage = nullptr;
  TLumoButton* closebtn = nullptr;
  TLumoButton* maxbtn = nullptr;
  TLumoButton* resbtn = nullptr;
  TLumoButton* minbtn = nullptr;
  TLumoButton* feedbackbtn = nullptr;
  TLumoButton* skinbtn = nullptr;
  TLumoMemuButton* filemenubtn = nullptr;
  TLumoMemuButton* viewmemubtn = nullptr;
  TLumoMemuButton* favoritesmemubtn = nullptr;
  TLumoMemuButton* collectionmemubtn = nullptr;
  TLumoMemuButton* toolmenubtn = nullptr;
  TLumoMemuButton* helpmenubtn = nullptr;
  TLumoButton* backbtn = nullptr;
  TLumoButton* forwardbtn = nullptr;
  TLumoButton* stopbtn = nullptr;
  TLumoButton* refreshbtn = nullptr;
  TLumoButton* homebtn = nullptr;
  TLumoButton* favoritebtn = nullptr;
  TLumoButton* clearbtn = nullptr;
  TLumoFramePanel* urlframe = nullptr;
  TShellImage* URLIcoImg = nullptr;
  vcl::TEdit* URLEdt = nullptr;
  TLumoButton* dropdownbtn = nullptr;
  TLumoButton* gobtn = nullptr;
  TLumoFramePanel* searchframe = nullptr;
  TShellImage* SearchIcoImg = nullptr;
  vcl::TEdit* SearchEdt = nullptr;
  TLumoButton* searchselbtn = nullptr;
  TLumoButton* searchbtn = nullptr;
  TLumoSkinPanel* TabBackgroundPanel = nullptr;
  TLumoButton* AddTabBut = nullptr;
  TLumoButton* leftmovebtn = nullptr;
  TLumoButton* rightmovebtn = nullptr;
  TShellPageArea* URLPageControl = nullptr;
  TLumoSkinPanel* FavoritesFinishingPanel = nullptr;
  TLumoTabButton* side_favorite_But = nullptr;
  TLumoButton* HideSideBut = nullptr;
  TLumoIcoButton* addfavoritesbut = nullptr;
  TLumoIcoButton* delfavoritesbut = nullptr;
  vcl::TTreeView* favoriteview = nullptr;
  TShellLabel* side_Label = nullptr;
  TLumoButton* FavoritesShowBut = nullptr;
  TShellImage* StatusImg = nullptr;
  TShellLabel* StatusBarLabel = nullptr;
  TLumoIcoButton* ADKillBut = nullptr;
  TLumoButton* curpagebtn = nullptr;
  TLumoButton* newpagebtn = nullptr;
  TLumoButton* soundnobtn = nullptr;
  TLumoButton* soundyesbtn = nullptr;
  TLumoIcoButton* onlinebtn = nullptr;
  TLumoIcoButton* offlinebtn = nullptr;

  // ---- recommended sites (uMainFrmCollection.cpp) ----
  // Reads the program folder's Collection.xml into folders, buttons and sites; false when the
  // file is missing or does not parse (then nothing is made).
  bool LoadCollection();
  void AddCollectionDir(const std::string& sDir);
  // The first folder of that name, both trimmed, letter case ignored; null when none.
  PCollectionDir FindCollectionDir(const std::string& sDir) const;
  void AddCollection(const std::string& sDir, std::unique_ptr<TCollectionNode> pNode);
  void SetCollectionPos();
  void AddCollectionMemu();
  void AddCollectionToShowMemu(TCollectionDir& dir);
  void AddMainCollectionMemu();
  void OnClickCollection(vcl::TObject* Sender);
  void OnClickCollectionItem(vcl::TObject* Sender);
  // The default-browser registration; true when both web schemes now start this program.
  bool SetDefaultSkiff();
  TSetDefaultFrm* SetDefaultFrm() const { return m_SetDefaultFrm.get(); }

  // The folders in file order, each owning its sites and menu; empty until the bar is loaded.
  std::vector<std::unique_ptr<TCollectionDir>> m_CollectionList;
  std::unique_ptr<pugi::xml_document> m_Collection;
  // The search engine the search box uses, and the menu that chooses it (opened under the
  // engine icon).
  TSreachWeb m_SreachWeb = swBaidu;
  std::unique_ptr<vcl::TPopupMenu> SreachPopmemu;
  vcl::TMenuItem* N30 = nullptr;      // " 百度搜索"
  vcl::TMenuItem* Google2 = nullptr;  // "Google搜索"
  vcl::TMenuItem* N31 = nullptr;      // "淘宝搜索"
  vcl::TImageList SreachImageList{16, 16};

  // The menus, as the form declares them; made with the window.
  std::unique_ptr<vcl::TPopupMenu> FileMemu, ViewMemu, FavoritesMemu, CollectionMemu, ToolMemu, HelpMemu;
  std::unique_ptr<vcl::TPopupMenu> SysPopupMenu, OnlinePopupMenu;
  vcl::TImageList MenuImageList{16, 16};       // 0 clear, 1 feedback, 2 home, 3 list
  vcl::TImageList FavoritesImageList{16, 16};  // 0 a favourite, 1 a folder
  // The window's menus in the order of the menu table.
  std::vector<vcl::TPopupMenu*> Menus() const;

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
  std::string AddressText() const { return URLEdt->Text(); }
  bool LoginTimerRunning() const;
  int FreeHeapReturns() const { return m_FreeHeapReturns; }

 private:
  void CreateControls();
  // Binds the toolbar's and the address and search boxes' handlers; the last step of
  // CreateControls.
  void BindNavigationHandlers();
  // Steps of the start-up whose parts are built by later work.
  void CreateAddressWindow();
  void InstallMessageHook();
  void CreateDownloadWorker();
  void CreateFavoritesWorker();
  void ShowSearchPlaceholder();
  void LoadFavoritesMenus();
  void LoadCollectionBar();
  void ActivateSkinnedMenus();
  void StartConfigTimer();
  // The manual rule: another version as a whole text shows the dialog, the same one the prompt.
  void AnswerManualCheck();
  void QueueDownload(uint16_t mainMsg, const std::string& section, const std::string& url,
                     const std::string& savePath);
  // The address bar's icon: the favicon file, or none when empty or unreadable.
  void ShowURLIco(const std::string& file);
  PTabRecord NewTab(const std::string& sURL, TBrType iTabStyle, bool bShowFront, bool bBringToFront);
  void SendTabCommand(PTabRecord pTab, const std::string& sURL);
  void StoreBrPostion();
  void Fatal(const std::string& text);
  void LoginTimeout();
  // ---- applying the skin (uMainFrmSkin.cpp) ----
  struct TStripOptions {
    bool Type0 = true;      // DivisionType := 0
    bool Disabled = false;  // also the disabled cell
    bool Size = true;       // the button takes the item's size
    bool Reversed = false;  // Up and Down cells swapped
  };
  template <class C>
  void StripRule(C& btn, const TSysBtn& item, TStripOptions o);
  template <class C>
  bool NineGridRule(C& btn, std::string_view picture, const rtl::TRect& corner, int count, const TStateList3& cells,
                    std::string_view icon);
  void InitBack();
  void InitSysButton();
  void InitMemuButton();
  void InitAdButton();
  void InitToolButton();
  void InitURLFrame();
  void InitMemuPic();
  void InitDropDown();
  void InitGo();
  void InitSreach();
  void InitAddTabBut();
  void InitNewPage();
  void InitSound();
  void InitURLTab();
  void InitCollectionMemu();
  void SkinCollectionButton(TLumoMemuButton& btn);
  void InitMoveBtn();
  void InitFavoritesNet();
  std::vector<std::pair<TLumoMemuButton*, const TMenuBtn*>> MenuButtons() const;
  std::string SkinPicture(std::string_view name) const;
  // The skin's picture decoded, shared within one apply pass; null when the file is missing.
  IGPBitmap SkinBitmap(std::string_view name);
  std::map<std::string, IGPBitmap>* m_PassPictures = nullptr;
  vcl::TSize m_BackdropSize;

  // ---- layout (uMainFrmLayout.cpp) ----
  void PlaceByRule(vcl::TControl& element, std::string_view relyname, TShow show, rtl::TPoint statuspos);
  void PlaceByRule(vcl::TControl& element, const TSysBtn& item);
  bool PlaceByTwoAnchors(vcl::TControl& element, const std::string& leftName, TShow leftShow,
                         const std::string& rightName, TShow rightShow, const rtl::TRect& pos);
  void SetmenuColor();
  void SetTabBkPos();
  void SetNewpagePos();
  void SetSoundPos();
  void SetStatusBarPos();
  void SetSysBtnPos();
  void SetToolBtnPos();
  void SetSreachPos();
  void SetURLPos();
  void SetMemuButPos();
  void SetSidePanelPos();
  void SetURLPageControlPos();
  void SetNetworkFavoritesPos();
  TTabStripSkin StripSkin() const;
  void FormResized(vcl::TObject* Sender);
  void SetCaptionText(const std::string& text);
  static void DisposeHistoryItem(void* item) { delete static_cast<PHistoryItem>(item); }
  PHistoryItem AddHistoryItem(std::unique_ptr<THistoryItem> item);
  void DelHistoryItem(PHistoryItem item);
  void Prompt(const std::string& text);
  // Recent.ini's writer (made with the first load or visit): holds the file's bytes, a recorded
  // page appends its lines, and its thread writes them gathered, off the window thread. Null
  // while the file is being read, and for a run whose file could not be read: anything written
  // then would replace the user's history with the few entries of this run.
  THistoryWriter* HistoryWriter();
  std::unique_ptr<THistoryWriter> m_HistoryWriter;
  // The load under way, and what the run did meanwhile beyond its recorded pages (which are in
  // m_URLList): the addresses it removed, and whether it cleared the history.
  std::unique_ptr<THistoryLoader> m_HistoryLoader;
  std::vector<std::string> m_HistoryRemovedWhileLoading;
  bool m_HistoryClearedWhileLoading = false;
  bool m_HistoryUnreadable = false;
  void MsgHistoryLoaded();
  std::unique_ptr<TAddressFrm> m_AddressFrm;  // kept for the run once made
  std::unique_ptr<TPromptFrm> m_PromptFrm;    // kept for the run once made
  std::unique_ptr<TSetDefaultFrm> m_SetDefaultFrm;  // kept for the run once made
  std::unique_ptr<TAboutFrm> m_AboutFrm;      // kept for the run once made
  std::unique_ptr<TFavoritesFrm> m_FavoritesFrm;  // kept for the run once made
  std::unique_ptr<TSelectFrm> m_SelectIEFrm, m_ExportIEFrm;
  // The menu entries AddFavoritesMemu added, for ClearMemu.
  std::vector<vcl::TMenuItem*> m_FavoritesMenuItems;
  bool m_KeepFavoriteKeys = false;  // the load under way reads back what was just saved
  bool m_FavoritesUnsaved = false;
  void NoteDamagedFavorites(favourites::TLoadResult r);
  // What TellUser holds: until the window shows, and while the box shows another text.
  std::vector<std::string> m_Notices;
  void ShowNextNotice();
  // Addresses handed over before the first login.
  std::vector<std::string> m_HandedOver;
  void BindFavoritesHandlers();
  // Trace: the screen rectangles of the favourites' controls an outside test clicks.
  void TraceFavoritesUi();
  std::map<std::string, std::string> m_FavoritesUiTraced;
  std::unordered_map<std::string, std::string> m_ShowCaptions;
  std::string m_ShowCaptionFont;
  void ToggleFinishingPanel(bool bShow, bool bOpenDir);
  TSkinFrm* m_SkinFrm = nullptr;
  bool m_SearchPlaceholder = false;
  void CreateSreachMenu();
  void CreateMenus();
  void PopupMenuOf(TLumoMemuButton* button, vcl::TPopupMenu* menu);
  // One toggle of the status bar: the settings after the click.
  void SwapToggle(TLumoButton& clicked, TLumoButton& partner, TNewPage newPage, bool isSound);
  void LoadSreachImages();
  bool m_HooksInstalled = false;  // InstallMessageHook set the application's hooks
  void RaiseWindow();
  void DragForm(int x, int y, vcl::TShiftState shift);
  void ReleaseFolderButtons();

  TMainFrmOptions m_Options;
  std::string m_ProgramFolder;
  std::unique_ptr<TFavoritesThread> m_FavoritesWorker;
  void ShowOnlineState(bool online);
  bool ReplaceFavoritesFile(const std::string& bytes);
  std::string m_FaviconService;  // User.ini [ENDPOINTS] FAVICON, read with the worker's start
  rtl::TCriticalSection m_TabListCS;
  mutable std::mutex m_AreaLock;
  TURLPos m_BrPostion;  // the page area as the window last laid it out (m_AreaLock)
  std::unique_ptr<vcl::TTimer> m_TurnTimer;   // the loading animation, once a second
  std::unique_ptr<vcl::TTimer> m_LoginTimer;  // the page host must log in within this
  std::unique_ptr<vcl::TTimer> LoadCollectionTimer;  // fires once, some seconds after start-up
  std::vector<vcl::TControl*> m_Components;   // in creation order, for GetrelyControl
  // Where the left button went down to drag; -1 after a button-up. Both start at 0, so a drag
  // is armed until the first button-up.
  int OldMouseX = 0, OldMouseY = 0;
  vcl::TRect g_TitleRect;           // a left-button drag inside it moves the window
  int m_MouseX = 0, m_MouseY = 0;  // last point over the backdrop, for the double-click test
  bool m_InActivate = false;
  bool m_Fatal = false;
  bool m_Created = false;
  bool m_HostStarting = false;   // a page host was started and has not logged in yet
  bool m_AskingWindowClose = false;  // the page host asks the pages whether the window may close
  bool m_WindowMayClose = false;     // they let it
  uint32_t m_HostStarts = 0;     // page hosts asked of the link so far (the pump counts alike)
  bool m_RecreateTabs = false;   // the next login makes the open tabs again
  std::vector<uint64_t> m_HostLosses;  // when the page host was lost, within the last minute
  // Declared last so that it goes first: the pump calls into this window until it has ended.
  std::unique_ptr<ISkiffLink> m_Link;

 public:
  // Draws every popup menu of the window; made and activated by ActivateSkinnedMenus.
  std::unique_ptr<TLumoXPMenu> LumoXPMenuActive;
};

// The running main window, or null.
extern TMainFrm* MainFrm;
// The online favourites worker of the running main window, null when there is none.
extern TFavoritesThread* g_FavoritesThread;
