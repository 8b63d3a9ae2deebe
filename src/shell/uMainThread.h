// The shell's end of the page-host link: the message pump TMainThread. Every command the window
// thread sends to the page host and every event that arrives from it passes through the pump's
// one queue; the pump turns events into tab-record updates and window messages for the main
// window, starts the page host and owns the listener.
//
// The pump wakes as soon as its queue gains a record or a batch of notifications falls due, and
// otherwise every 50 ms, which is the cadence of its timed work.
//
// A connection is the page host only once it has logged in with the current session; before
// that nothing it sends is dispatched (its keep-alives are still echoed), and a wrong session is
// answered with Result 5000 and the connection closed. Logins are checked on the transport's
// worker, so other programs' attempts never queue ahead of the page host's records; the rules
// for connections still waiting to log in are TLoginGate's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/uMemIni.h"
#include "platform/net/Winsock.h"
#include "platform/rtl/SyncObjs.h"
#include "link/uIPCDefine.h"
#include "link/uSkiffIPC.h"
#include "shell/uHostGroups.h"
#include "shell/uLoginGate.h"

class TSubSkiffServer;
class TIPCControl;
class TPageHostHeadStart;

// ---- Queue records and the blocks handed to the main window ---------------------------------

enum TSvrType : uint8_t {
  nUser,      // queued by the window thread
  nSubProc,   // received from the page host
  nDownload,  // a third origin that nothing uses
};

// One record of the pump queue: the queue owns it and its payload copy.
struct TMsgBuffer {
  TSvrType SvrType = nUser;
  TOutPacketed pOutpacket;
  int32_t SocketHandle = 0;  // the connection it came from; 0 for the window thread's records
  std::string Buffer;        // private copy of the payload
  int32_t BufferLen = 0;
};

// One batched notification: a copy of the header of a message from the page host.
struct TFrmBuffer {
  TOutPacketed pOutpacket;
};
// The batch posted as $2B74, in arrival order; the main window owns it once posted.
using TFrmBatch = std::vector<TFrmBuffer>;

// Whether the main window shows anything for a notification (title, status, address, back,
// forward, load complete); it passes over the rest (login, progress, ...).
bool WindowShowsNotification(int32_t mainMsg);

// The batching rule of the notifications, on ticks its caller reads. At most one batch goes out
// per kIntervalMs, none is lost and arrival order is kept. A record the window shows, arriving
// when no batch has gone out for kIntervalMs, goes out kGatherMs later with what came meanwhile,
// or as soon as a title joins it: a load's first events (commit, back/forward, title) come
// within a few ms of each other, and the title, which the user waits for, should not miss the
// first batch. Two kinds of post never wait for the interval: the first title of a tab's load (its
// first title, or the first after its load's start or the end of its last load) goes out at
// once with what came before it, as it is what the user waits for; and records the window passes
// over (login, progress, ...) open no batch of their own and take no turn: they travel with the
// next batch, or go out by themselves kIntervalMs after they came without delaying the next one.
// Thread-safe.
class TFrmBatcher {
 public:
  static constexpr uint32_t kIntervalMs = 500;
  static constexpr uint32_t kGatherMs = 40;

  // standIn: a title that only stands in for the page's own (the address of a page that has
  // none yet, as a new load begins); it is no load's first title.
  void Add(const TOutPacketed& pOutPacket, uint32_t now, bool standIn = false);
  // The batch due at tick now, or null: nothing gathered, or not due yet.
  std::unique_ptr<TFrmBatch> Take(uint32_t now);
  // Milliseconds from now until Take can give a batch, at most limit (also when nothing waits).
  uint32_t WaitMs(uint32_t now, uint32_t limit);

 private:
  // The tick from which the gathered batch may go out, and whether now has reached it;
  // meaningful only while it is not empty.
  uint32_t DueLocked() const;
  bool IsDueLocked(uint32_t now) const;

  std::mutex m_Lock;
  std::unique_ptr<TFrmBatch> m_Frm = std::make_unique<TFrmBatch>();
  uint32_t m_FirstAt = 0;        // arrival of the batch's first record
  bool m_Shown = false;          // the batch holds a record the window shows...
  uint32_t m_FirstShownAt = 0;   // ...the first of which came at this tick
  bool m_Titled = false;         // the batch holds a title...
  uint32_t m_TitleAt = 0;        // ...which came at this tick
  bool m_LoadTitled = false;     // the batch holds the first title of a load...
  uint32_t m_LoadTitleAt = 0;    // ...which came at this tick
  bool m_Posted = false;         // a batch has taken its turn...
  uint32_t m_LastTime = 0;       // ...at this tick
  std::set<int32_t> m_TitledTabs;  // tabs whose load has had its first title
};

// Fixed UTF-16 text fields hold 4095 characters and a terminating zero.
inline constexpr size_t IPC_TEXT_FIELD_UNITS = 4096;

// The block of $2BD8 and $2BE3: a tab and an address.
struct TURLBlock {
  int32_t TabID = 0;
  char16_t URL[IPC_TEXT_FIELD_UNITS] = {};
};
static_assert(sizeof(TURLBlock) == 8196);

// The block of $2C0A: a tab, a count and a blocked address.
struct TADBlock {
  int32_t TabID = 0;
  int32_t Count = 0;
  char16_t URL[IPC_TEXT_FIELD_UNITS] = {};
};
static_assert(sizeof(TADBlock) == 8200);

// Window messages the pump sends to the main window.
inline constexpr uint32_t WM_IPC_LOGIN = WM_IPC_BASE + IPC_Login;             // $2B12 MsgLogin
inline constexpr uint32_t WM_IPC_FRM = WM_IPC_BASE + 100;                     // $2B74 MsgFrm
inline constexpr uint32_t WM_IPC_NEWURL = WM_IPC_BASE + IPC_NewURL;           // $2BD8 MsgNewUrl
inline constexpr uint32_t WM_IPC_STARTNEWURL = WM_IPC_BASE + IPC_StartNewURL; // $2BE3
inline constexpr uint32_t WM_IPC_ACTIVEFRM = WM_IPC_BASE + IPC_MostTop;       // $2BE4
inline constexpr uint32_t WM_IPC_KILLAD = WM_IPC_BASE + IPC_KillAD;           // $2C0A MsgKillAD
inline constexpr uint32_t WM_IPC_PROMPT = WM_IPC_BASE + IPC_Prompt;           // $2BDD MsgPrompt
// wParam: the TabID asked (0: the window); lParam: 1 it may close, 0 the user stays.
inline constexpr uint32_t WM_IPC_CLOSEANSWER = WM_IPC_BASE + IPC_CloseAnswer; // $2BE8 MsgCloseAnswer
// The page host is gone: its logged-in connection closed (wParam 0) or the process the pump
// started ended (wParam 1). Either may come, or both, for one loss. wParam 2: the process the
// pump started last ended (or could not be started) before it logged in; lParam counts which
// start that was, from 1 for the first CreateProc the pump ran.
inline constexpr uint32_t WM_IPC_HOSTLOST = WM_IPC_BASE + 401;               // $2CA1
enum : uintptr_t { HOSTLOST_LINK = 0, HOSTLOST_PROCESS = 1, HOSTLOST_BEFORE_LOGIN = 2 };

// What follows a page's title in the window caption.
inline constexpr char SHELL_CAPTION[] = "Vantri浏览器1.0";
// The program's name without its version (dialogs, the desktop entry).
inline constexpr char SHELL_CAPTION_NAME[] = "Vantri浏览器";

// ---- What the pump needs of the main window --------------------------------------------------

// The fields of a tab record that the pump writes when page-host events arrive. The main
// window's tab record holds them (it may simply derive from this); the pump writes them only
// while it holds the tab-list lock.
struct TTabLinkState {
  std::string URL;
  std::string TabText;
  std::string TabHint;
  std::string Caption;
  // TabText is the address standing in for a page without a title (yet): it names the tab but
  // is never recorded in the history as the page's title.
  bool TitleStandIn = false;
  std::string TabBarText;  // status text
  int32_t ProgressMax = 0;
  int32_t ProgressPos = 0;
  bool ProgressComplete = false;
  bool bBack = false;
  bool bForward = false;
};

// The settings the Login reply carries.
struct TShellLoginConfig {
  int32_t NewPage = 0;
  bool IsSound = false;
  bool IsKillAD = false;
};

// The main window as the pump sees it. Every call comes from the pump thread. Blocks handed
// over belong to the window from then on (a message to a window that is gone frees its block).
// The pump never calls a Post or Send method while it holds TabListCS.
class IShellWindow {
 public:
  virtual ~IShellWindow() = default;

  // A posted message without a block ($2B12, $2BE4).
  virtual void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) = 0;
  // $2BE3: the block and the payload's length in bytes as lParam.
  virtual void PostURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block, intptr_t lParam) = 0;
  // $2C0A.
  virtual void PostADBlock(uint32_t Msg, std::unique_ptr<TADBlock> block) = 0;
  // $2B74: one batch of notifications.
  virtual void PostFrmBatch(uint32_t Msg, std::unique_ptr<TFrmBatch> batch) = 0;
  // $2BD8 is sent: the pump waits until the window has opened the new tab.
  virtual intptr_t SendURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block) = 0;

  // The tab-list lock, and the tab record of a TabID (null when there is none), looked up
  // while the pump holds the lock. The record stays valid while the lock is held.
  virtual rtl::TCriticalSection& TabListCS() = 0;
  virtual TTabLinkState* FindTab(int32_t TabID) = 0;

  // Read for the Login reply, with TabListCS held: the page-area rectangle, and the settings
  // after the pump has switched ad blocking off.
  virtual TIPCRect GetBrPostion() = 0;
  virtual void SetIsKillAD(bool IsKillAD) = 0;
  virtual TShellLoginConfig GetLoginConfig() = 0;
};

// ---- The pump -------------------------------------------------------------------------------

class TMainThread {
 public:
  // iListenPort: kPickPort for the first free port from 20000 (GetListenPort; should it be
  // taken by the time the listener opens, the next free one); 0 for one the system picks
  // (tests, benchmarks); any other value is used as it is.
  static constexpr int32_t kPickPort = -1;
  static constexpr int32_t kFirstListenPort = 20000;
  // Notifications reach the main window at most this often, in batches (TFrmBatcher).
  static constexpr uint32_t kFrmIntervalMs = TFrmBatcher::kIntervalMs;
  static constexpr uint32_t kCycleMs = 50;

  // Starts the pump at once. The window must outlive the pump. A page host started ahead of the
  // window (head, when it started one) is taken over: its listener is the pump's, served once
  // the window starts the net, and its process is the first page host started.
  explicit TMainThread(IShellWindow& window, int32_t iListenPort = kPickPort,
                       TPageHostHeadStart* head = nullptr);
  ~TMainThread();
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  // Thread-safe producer entry. A keep-alive (MainMsg 2000) is echoed at once to the
  // connection it came from, on the calling thread, and not queued.
  void AddQueue(TSvrType nSvrType, const TOutPacketed& pOutPacket, const void* pData,
                int32_t iDatalen, int32_t iSocketHandle);
  void AddQueue(TSvrType nSvrType, const TIPCPacket& packet, int32_t iSocketHandle = 0);

  // The sending routine: header (DataSize = iDatalen) and payload to the page host's
  // connection; dropped while there is none.
  void SendMsgToSubSkiff(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen);

  // First port from iFirst to 65534 on which a listener can be opened; 0 when none is free.
  static int32_t GetListenPort(int32_t iFirst = kFirstListenPort);
  // A status text of more than 50 characters: its first 50 and "...".
  static std::string GetStatusTxt(std::string_view sTxt);
  // A new session text in the GUID form, from the system's random source.
  static std::string NewSession();

  void AddFrmQueue(const TOutPacketed& pOutPacket, bool standInTitle = false);

  // The session a page host must log in with. A page host started by the pump (MainMsg 500)
  // sets it from its parameters; until one is set every login is refused.
  void SetSession(std::string sSession);
  std::string GetSession() const;

  // The listening port: chosen at construction, the real one once listening.
  int32_t GetMainPort() const { return m_MainPort; }
  bool IsListening() const;
  // The page host's connection; 0 until one has logged in.
  int32_t GetBrHandle() const { return m_BrHandle; }
  // Process id of the last page host started, or 0 (-errno when starting failed).
  int32_t GetLastProcess() const { return m_LastProcess; }

  // The command builder, for the window thread.
  std::unique_ptr<TIPCControl> IPCControl;

 private:
  void Execute();
  void Reponse();
  void PollCheckFrm();
  void Dispatch(TMsgBuffer& rec);
  void DispatchFromPageHost(TMsgBuffer& rec);
  // True for a title that only stands in for the page's own (TFrmBatcher::Add).
  bool DispatchTabEvent(const TMsgBuffer& rec);
  void IPC_Login(const TMsgBuffer& rec);
  void Self_CreateProc(const TMsgBuffer& rec);
  void Self_StartNet();
  void SendTo(int32_t iSocketHandle, const TOutPacketed& header, const void* pData,
              int32_t iDatalen);
  void LinkClosed(int32_t iSocketHandle);

  // The listener's side, on the transport's workers: admission, each frame, the login check.
  void OnPeerOpened(int32_t handle);
  void OnPeerFrame(const TOutPacketed& header, std::string_view payload, int32_t handle);
  void CheckLogin(const TOutPacketed& header, std::string_view payload, int32_t handle);
  // On the pump: closes the connections that did not log in in time.
  void CloseLateLogins();
  // On the pump: tells the window once when the page host it started has ended.
  void WatchPageHost();
  // On the pump: ends the engine processes a page host that has ended left behind.
  void EndOrphanedEngines();

  IShellWindow& m_Window;

  // The pump queue; the pump waits on m_QueueWake for it to gain a record.
  std::mutex QueueCS;
  std::condition_variable m_QueueWake;
  std::vector<TMsgBuffer> m_Queue;
  bool m_Terminated = false;

  TFrmBatcher m_Frm;

  mutable std::mutex m_SessionLock;
  std::string m_Session;

  std::atomic<int32_t> m_MainPort{0};
  // The listener of a page host started ahead of the window, until Self_StartNet serves it.
  net::TSocket m_HeadListener = net::INVALID_SOCKET;
  bool m_ListenAnyPort = false;
  bool m_PickPort = false;
  std::atomic<int32_t> m_BrHandle{0};
  std::atomic<int32_t> m_LastProcess{0};
  int32_t m_EndedProcess = 0;  // the last page-host process whose end was told (pump only)
  // Pump only: CreateProc records run so far, the one m_LastProcess came from, and whether a
  // login has come since it was started.
  uint32_t m_Starts = 0;
  uint32_t m_LastProcessStart = 0;
  bool m_LastProcessLoggedIn = false;
  // Pump only: every page host started (each leads a process group of its own), until its
  // group's engine processes are ended.
  THostGroups m_HostGroups;
  std::set<int32_t> m_LoggedIn;  // connections that logged in and are still open (pump only)

  TMemStreamIniFile pMemStream;
  TLoginGate m_Gate;

  std::thread m_Thread;
  // The listener, destroyed first; its workers may still call AddQueue while it shuts down.
  std::unique_ptr<TSubSkiffServer> m_SubSkiff;
  // The same object, for the workers' keep-alive echoes: never changes while they run.
  TSubSkiffServer* m_Server = nullptr;
};

// The pump of the running shell (set by the main window that creates it).
extern TMainThread* g_MainThread;
