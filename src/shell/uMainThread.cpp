#include "shell/uMainThread.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/uIocpGlobal.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"
#include "platform/rtl/Trace.h"
#include "platform/web/EngineProcesses.h"
#include "shell/uPageHostStart.h"
#include "shell/uSkiffIPC.h"
#include "shell/uSubSkiffNet.h"

TMainThread* g_MainThread = nullptr;

namespace {

// A page host that ended is given this long for its engine processes to end as they do when
// their host closes (the network process writes what it keeps); the rest are then killed.
constexpr uint32_t kEngineGraceMs = 1000;

// Disconnects reach the pump as a record no peer can forge: the frame reader refuses any Sign
// but SIGN_IPC on the socket.
bool IsLinkClosedRecord(const TMsgBuffer& rec) {
  return rec.pOutpacket.Sign == SIGN_SELF && rec.pOutpacket.MainMsg == IPC_LinkLost;
}

bool Elapsed(uint32_t since, uint32_t now, uint32_t ms) {
  // Unsigned difference: right across the wrap of the 32-bit tick count as well.
  return now - since >= ms;
}

}  // namespace

// ---- life -----------------------------------------------------------------------------------

TMainThread::TMainThread(IShellWindow& window, int32_t iListenPort, TPageHostHeadStart* head)
    : m_Window(window) {
  if (head && head->Started() && !head->TakenOver()) {
    // As if CreateProc had run: the first start, its session, its group to watch.
    m_PickPort = true;
    m_MainPort = head->Port();
    m_HeadListener = head->TakeOver();
    SetSession(head->Session());
    m_Starts = m_LastProcessStart = 1;
    m_LastProcess = head->Pid();
    m_HostGroups.Add(head->Pid());
  } else if (iListenPort == kPickPort) {
    m_PickPort = true;
    m_MainPort = GetListenPort();
  } else {
    m_MainPort = iListenPort;
    m_ListenAnyPort = iListenPort == 0;
  }
  IPCControl = std::make_unique<TIPCControl>(*this);
  TSubSkiffEvents events;
  events.OnFrame = [this](const TOutPacketed& header, std::string_view payload, int32_t handle) {
    OnPeerFrame(header, payload, handle);
  };
  events.OnLinkOpened = [this](int32_t handle) { OnPeerOpened(handle); };
  events.OnLinkClosed = [this](int32_t handle) {
    m_Gate.Closed(handle);
    AddQueue(nSubProc, MakeOutPacketed(IPC_LinkLost, 0, SIGN_SELF), nullptr, 0, handle);
  };
  m_SubSkiff = std::make_unique<TSubSkiffServer>(std::move(events), 32768);
  m_Server = m_SubSkiff.get();
  m_Thread = std::thread([this] { Execute(); });
}

TMainThread::~TMainThread() {
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    m_Terminated = true;
  }
  m_QueueWake.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
  // The listener goes first (its workers end with it, and may still echo a keep-alive through
  // m_Server meanwhile); then the queue and the batch.
  m_SubSkiff.reset();
  if (m_HeadListener != net::INVALID_SOCKET) net::CloseSocket(m_HeadListener);
}

// ---- producers ------------------------------------------------------------------------------

void TMainThread::AddQueue(TSvrType nSvrType, const TOutPacketed& pOutPacket, const void* pData,
                           int32_t iDatalen, int32_t iSocketHandle) {
  if (pOutPacket.MainMsg == IPC_Hit) {
    // Answered here, on the receiving worker, so that a pump blocked in $2BD8 cannot let the
    // link time out. It goes back to the connection it came from, logged in or not.
    const TIPCPacket echo = IPCBuild::HitEcho(pOutPacket);
    SendTo(iSocketHandle, echo.Header, nullptr, 0);
    return;
  }
  TMsgBuffer rec;
  rec.SvrType = nSvrType;
  rec.pOutpacket = pOutPacket;
  rec.SocketHandle = iSocketHandle;
  if (pData && iDatalen > 0) {
    rec.Buffer.assign(static_cast<const char*>(pData), static_cast<size_t>(iDatalen));
    rec.BufferLen = iDatalen;
  }
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    m_Queue.push_back(std::move(rec));
  }
  m_QueueWake.notify_one();
}

void TMainThread::AddQueue(TSvrType nSvrType, const TIPCPacket& packet, int32_t iSocketHandle) {
  AddQueue(nSvrType, packet.Header, packet.Payload.data(),
           static_cast<int32_t>(packet.Payload.size()), iSocketHandle);
}

void TMainThread::AddFrmQueue(const TOutPacketed& pOutPacket, bool standInTitle) {
  m_Frm.Add(pOutPacket, rtl::GetTickCount(), standInTitle);
}

// ---- the notification batches ---------------------------------------------------------------

bool WindowShowsNotification(int32_t mainMsg) {
  switch (mainMsg) {
    case IPC_URLTitle:
    case IPC_URLStatusBar:
    case IPC_URLAddress:
    case IPC_ToolBarBack:
    case IPC_ToolBarForward:
    case IPC_DownloadComplete:
      return true;
    default:
      return false;
  }
}

void TFrmBatcher::Add(const TOutPacketed& pOutPacket, uint32_t now, bool standIn) {
  std::lock_guard<std::mutex> lock(m_Lock);
  const int32_t msg = pOutPacket.MainMsg;
  if (m_Frm->empty()) m_FirstAt = now;
  if (!m_Shown && WindowShowsNotification(msg)) {
    m_Shown = true;
    m_FirstShownAt = now;
  }
  if (msg == IPC_URLTitle) {
    if (!m_Titled) {
      m_Titled = true;
      m_TitleAt = now;
    }
    if (!standIn && m_TitledTabs.insert(pOutPacket.TabID).second && !m_LoadTitled) {
      m_LoadTitled = true;
      m_LoadTitleAt = now;
    }
  } else if (msg == IPC_StartURL || msg == IPC_DownloadComplete) {
    // A new load begins, or the last one is over: the tab's next title is a first one again.
    m_TitledTabs.erase(pOutPacket.TabID);
  }
  m_Frm->push_back(TFrmBuffer{pOutPacket});
}

uint32_t TFrmBatcher::DueLocked() const {
  if (m_LoadTitled) return m_LoadTitleAt;
  if (!m_Shown) return m_FirstAt + kIntervalMs;
  const uint32_t ready = m_Titled ? m_TitleAt : m_FirstShownAt + kGatherMs;
  if (!m_Posted) return ready;
  // Never two batches within the interval: the later of the two, compared as distances from
  // the last post (right across the wrap).
  const uint32_t interval = m_LastTime + kIntervalMs;
  return ready - m_LastTime > interval - m_LastTime ? ready : interval;
}

bool TFrmBatcher::IsDueLocked(uint32_t now) const {
  // Seen from the batch's first record, which came after the last post.
  return now - m_FirstAt >= DueLocked() - m_FirstAt;
}

std::unique_ptr<TFrmBatch> TFrmBatcher::Take(uint32_t now) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_Frm->empty() || !IsDueLocked(now)) return nullptr;
  std::unique_ptr<TFrmBatch> batch = std::move(m_Frm);
  m_Frm = std::make_unique<TFrmBatch>();
  // Only a batch with something to show takes the interval's turn.
  if (m_Shown) {
    m_Posted = true;
    m_LastTime = now;
  }
  m_Shown = m_Titled = m_LoadTitled = false;
  return batch;
}

uint32_t TFrmBatcher::WaitMs(uint32_t now, uint32_t limit) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_Frm->empty()) return limit;
  if (IsDueLocked(now)) return 0;
  const uint32_t left = DueLocked() - now;
  return left < limit ? left : limit;
}

// ---- sending --------------------------------------------------------------------------------

void TMainThread::SendTo(int32_t iSocketHandle, const TOutPacketed& header, const void* pData,
                         int32_t iDatalen) {
  if (iSocketHandle == 0) return;
  const std::string frame = EncodeIPCFrame(
      header, std::string_view(static_cast<const char*>(pData),
                               pData && iDatalen > 0 ? static_cast<size_t>(iDatalen) : 0));
  m_Server->SendData(frame.data(), static_cast<int32_t>(frame.size()), iSocketHandle);
}

void TMainThread::SendMsgToSubSkiff(const TOutPacketed& pOutPacket, const void* pData,
                                    int32_t iDatalen) {
  SendTo(m_BrHandle, pOutPacket, pData, iDatalen);
}

// ---- helpers --------------------------------------------------------------------------------

int32_t TMainThread::GetListenPort(int32_t iFirst) {
  for (int32_t port = iFirst < 1 ? 1 : iFirst; port <= 65534; ++port)
    if (IsPortFree(port)) return port;
  return 0;
}

std::string TMainThread::GetStatusTxt(std::string_view sTxt) {
  if (rtl::Utf16Length(sTxt) <= 50) return std::string(sTxt);
  return rtl::CutToUtf16Units(sTxt, 50) + "...";
}

std::string TMainThread::NewSession() { return rtl::CreateGuidString(); }

void TMainThread::SetSession(std::string sSession) {
  std::lock_guard<std::mutex> lock(m_SessionLock);
  m_Session = std::move(sSession);
}

std::string TMainThread::GetSession() const {
  std::lock_guard<std::mutex> lock(m_SessionLock);
  return m_Session;
}

bool TMainThread::IsListening() const { return m_Server->GetListenPort() > 0; }

// ---- the listener's rules ------------------------------------------------------------------

void TMainThread::OnPeerOpened(int32_t handle) {
  const uint32_t now = rtl::GetTickCount();
  if (!m_Gate.Admit(handle, now)) {
    // Other programs holding every place must not keep the page host out (nor delay a
    // restarted one until a place frees): its own connection comes from the process we started.
    if (m_Server->PeerIsProcess(handle, m_LastProcess)) {
      m_Gate.AdmitHost(handle, now);
      AddQueue(nSubProc, IPCBuild::Connect(), handle);
      return;
    }
    // One line a second at most: a program may knock thousands of times.
    static std::atomic<uint32_t> s_LastTold{0};
    const uint32_t told = s_LastTold;
    if (told == 0 || Elapsed(told, now, 1000)) {
      s_LastTold = now;
      std::fprintf(stderr, "Qelm: %zu connections are waiting to log in; closing new ones\n",
                   TLoginGate::kMaxWaiting);
    }
    m_Server->SocketClientClose(handle);
    return;
  }
  AddQueue(nSubProc, IPCBuild::Connect(), handle);
}

void TMainThread::OnPeerFrame(const TOutPacketed& header, std::string_view payload,
                              int32_t handle) {
  switch (m_Gate.Frame(handle, header)) {
    case TLoginGate::TVerdict::Pass:
      AddQueue(nSubProc, header, payload.data(), static_cast<int32_t>(payload.size()), handle);
      return;
    case TLoginGate::TVerdict::Login:
      CheckLogin(header, payload, handle);
      return;
    case TLoginGate::TVerdict::Close:
      // The frames after the first in the same chunk find it closing already.
      if (!m_Gate.Refused(handle)) return;
      std::fprintf(stderr, "Qelm: message %u before a login; closing the connection\n",
                   static_cast<unsigned>(header.MainMsg));
      m_Server->SocketClientClose(handle);
      return;
  }
}

void TMainThread::CheckLogin(const TOutPacketed& header, std::string_view payload,
                             int32_t handle) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(payload);
  const TIPCLoginRequest req = IPCRead::Login(ini);
  const std::string session = GetSession();
  if (session.empty() || req.Session != session) {
    // Refused: the 20-byte answer, then the connection is closed and never the page host.
    m_Gate.Refused(handle);
    const TIPCPacket refused = IPCBuild::LoginRefused(header);
    SendTo(handle, refused.Header, nullptr, 0);
    m_Server->SocketClientClose(handle);
    std::fprintf(stderr, "Qelm: page-host login with a wrong session refused\n");
    return;
  }
  m_Gate.LoggedIn(handle);
  AddQueue(nSubProc, header, payload.data(), static_cast<int32_t>(payload.size()), handle);
}

void TMainThread::CloseLateLogins() {
  for (int32_t handle : m_Gate.TakeExpired(rtl::GetTickCount())) {
    std::fprintf(stderr, "Qelm: a connection did not log in within %u ms; closing it\n",
                 TLoginGate::kLoginTimeOutMs);
    m_Server->SocketClientClose(handle);
  }
}

// ---- the pump -------------------------------------------------------------------------------

void TMainThread::Execute() {
  std::unique_lock<std::mutex> lock(QueueCS);
  while (!m_Terminated) {
    // The 50 ms cycle paces the timed work; a new record wakes the pump at once, and a batch
    // falling due within the cycle ends the wait when it does.
    const uint32_t wait = m_Frm.WaitMs(rtl::GetTickCount(), kCycleMs);
    m_QueueWake.wait_for(lock, std::chrono::milliseconds(wait),
                         [this] { return m_Terminated || !m_Queue.empty(); });
    if (m_Terminated) break;
    lock.unlock();
    Reponse();
    PollCheckFrm();
    CloseLateLogins();
    WatchPageHost();
    EndOrphanedEngines();
    lock.lock();
  }
}

void TMainThread::Reponse() {
  std::vector<TMsgBuffer> records;
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    records.swap(m_Queue);
  }
  for (TMsgBuffer& rec : records) Dispatch(rec);
}

void TMainThread::Dispatch(TMsgBuffer& rec) {
  if (rec.SvrType == nSubProc) {
    DispatchFromPageHost(rec);
    return;
  }
  if (rec.SvrType != nUser) return;
  if (rec.pOutpacket.Sign == SIGN_SELF && rec.pOutpacket.MainMsg == SELF_CreateProc) {
    Self_CreateProc(rec);
  } else if (rec.pOutpacket.Sign == SIGN_SELF && rec.pOutpacket.MainMsg == SELF_StartNet) {
    Self_StartNet();
  } else if (rec.pOutpacket.Sign == SIGN_IPC) {
    SendMsgToSubSkiff(rec.pOutpacket, rec.Buffer.data(), rec.BufferLen);
    if (rec.pOutpacket.MainMsg == IPC_Show2Hide || rec.pOutpacket.MainMsg == IPC_ShowHide)
      rtl::TraceStep("switch-sent", rec.pOutpacket.TabID);
  }
  // A packet meant for our own threads never goes on the socket: the page host would cut the
  // link on its Sign.
}

void TMainThread::DispatchFromPageHost(TMsgBuffer& rec) {
  const int32_t h = rec.SocketHandle;
  if (IsLinkClosedRecord(rec)) {
    LinkClosed(h);
    return;
  }
  const uint16_t msg = rec.pOutpacket.MainMsg;
  if (msg == IPC_Connect) return;  // not the page host until it has logged in
  if (msg == ::IPC_Login) {
    IPC_Login(rec);
    return;
  }
  // Nothing from a connection that has not logged in is dispatched.
  if (!m_LoggedIn.count(h)) return;
  const bool standIn = DispatchTabEvent(rec);
  AddFrmQueue(rec.pOutpacket, standIn);
}

void TMainThread::LinkClosed(int32_t iSocketHandle) {
  m_LoggedIn.erase(iSocketHandle);
  if (iSocketHandle == 0 || m_BrHandle != iSocketHandle) return;
  m_BrHandle = 0;
  // The window tells a deliberate end (its last tab closed) from a loss.
  m_Window.PostMessage(WM_IPC_HOSTLOST, HOSTLOST_LINK, 0);
}

void TMainThread::WatchPageHost() {
  const int32_t pid = m_LastProcess;
  if (pid <= 0 || pid == m_EndedProcess || os::ChildRunning(pid)) return;
  m_EndedProcess = pid;
  // One that dies before its login is told at once, not left to the window's login time-out.
  if (m_LastProcessLoggedIn)
    m_Window.PostMessage(WM_IPC_HOSTLOST, HOSTLOST_PROCESS, 0);
  else
    m_Window.PostMessage(WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, static_cast<intptr_t>(m_LastProcessStart));
}

void TMainThread::EndOrphanedEngines() {
  const auto running = [](int32_t group) { return os::ChildRunning(group); };
  for (int32_t group : m_HostGroups.TakeDue(rtl::GetTickCount(), kEngineGraceMs, running)) {
    // A host killed or crashed leaves its engine processes behind, and one whose page spins in
    // script would spin on for good: they have nobody left to serve.
    const int killed = os::EndGroupMembers(group, web::EngineProgramNames());
    if (killed > 0)
      std::fprintf(stderr, "Qelm: ended %d engine processes left by page host %d\n", killed, group);
  }
}

void TMainThread::IPC_Login(const TMsgBuffer& rec) {
  const int32_t h = rec.SocketHandle;
  pMemStream.Clear();
  pMemStream.LoadFromBuffer(rec.Buffer);
  const TIPCLoginRequest req = IPCRead::Login(pMemStream);
  const std::string session = GetSession();
  if (session.empty() || req.Session != session) {
    // Refused: the 20-byte answer, then the connection is closed and never the page host.
    const TIPCPacket refused = IPCBuild::LoginRefused(rec.pOutpacket);
    SendTo(h, refused.Header, nullptr, 0);
    LinkClosed(h);
    m_Server->SocketClientClose(h);
    std::fprintf(stderr, "Qelm: page-host login with a wrong session refused\n");
    return;
  }
  m_LoggedIn.insert(h);
  m_BrHandle = h;
  // The session is the last started page host's, so this is its login.
  m_LastProcessLoggedIn = true;
  m_Window.PostMessage(WM_IPC_LOGIN, static_cast<uintptr_t>(req.TabID), 0);

  TIPCRect area;
  TShellLoginConfig config;
  {
    rtl::TLockGuard lock(m_Window.TabListCS());
    area = m_Window.GetBrPostion();
    m_Window.SetIsKillAD(false);
    config = m_Window.GetLoginConfig();
  }
  const TIPCPacket reply = IPCBuild::LoginReply(rec.pOutpacket, area.X, area.Y, area.W, area.H,
                                                config.NewPage, config.IsSound, config.IsKillAD);
  SendTo(h, reply.Header, reply.Payload.data(), static_cast<int32_t>(reply.Payload.size()));
  AddFrmQueue(rec.pOutpacket);
}

bool TMainThread::DispatchTabEvent(const TMsgBuffer& rec) {
  const uint16_t msg = rec.pOutpacket.MainMsg;
  // Records that carry no payload leave the reader empty; every key then reads 0 or "".
  pMemStream.Clear();
  pMemStream.LoadFromBuffer(rec.Buffer);

  switch (msg) {
    case IPC_NewURL: {
      const TIPCTabURL ev = IPCRead::NewURL(pMemStream);
      auto block = std::make_unique<TURLBlock>();
      block->TabID = ev.TabID;
      rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, ev.URL);
      m_Window.SendURLBlock(WM_IPC_NEWURL, std::move(block));
      return false;
    }
    case IPC_StartNewURL: {
      const TIPCTabURL ev = IPCRead::StartNewURL(pMemStream);
      auto block = std::make_unique<TURLBlock>();
      block->TabID = ev.TabID;
      rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, ev.URL);
      m_Window.PostURLBlock(WM_IPC_STARTNEWURL, std::move(block), rec.BufferLen);
      return false;
    }
    case IPC_MostTop:
      m_Window.PostMessage(WM_IPC_ACTIVEFRM, 0, 0);
      return false;
    case IPC_CloseAnswer:
      // At once, not with the next batch: the tab or the window closes as the user answered.
      m_Window.PostMessage(WM_IPC_CLOSEANSWER, static_cast<uintptr_t>(uint32_t(rec.pOutpacket.TabID)),
                           rec.pOutpacket.Result ? 1 : 0);
      return false;
    case IPC_Prompt:
      m_Window.PostMessage(WM_IPC_PROMPT, static_cast<uintptr_t>(uint32_t(IPCRead::Prompt(pMemStream).Kind)), 0);
      return false;
    case IPC_KillAD: {
      const TIPCKillAD ev = IPCRead::KillAD(pMemStream);
      auto block = std::make_unique<TADBlock>();
      block->TabID = ev.TabID;
      block->Count = ev.Count;
      rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, ev.ADURL);
      m_Window.PostADBlock(WM_IPC_KILLAD, std::move(block));
      return false;
    }
    default:
      break;
  }

  // The rest update a tab record, under the tab-list lock from look-up to the last write.
  rtl::TLockGuard lock(m_Window.TabListCS());
  switch (msg) {
    case IPC_URLTitle: {
      const TIPCURLTitle ev = IPCRead::URLTitle(pMemStream);
      TTabLinkState* tab = m_Window.FindTab(ev.TabID);
      // The page host names a page without a title by its address.
      const bool standIn = rtl::Trim(ev.TitleTxt).empty() || ev.TitleTxt == ev.URL;
      if (!tab || rtl::Trim(ev.TitleTxt).empty()) return standIn;
      if (!rtl::Trim(ev.URL).empty()) tab->URL = ev.URL;
      tab->TabText = ev.TitleTxt;
      tab->TabHint = ev.TitleTxt;
      tab->Caption = ev.TitleTxt + "-" + SHELL_CAPTION;
      tab->TitleStandIn = standIn;
      return standIn;
    }
    case IPC_URLStatusBar: {
      const TIPCStatusBar ev = IPCRead::URLStatusBar(pMemStream);
      TTabLinkState* tab = m_Window.FindTab(ev.TabID);
      if (tab && !rtl::Trim(ev.StatusBarTxt).empty())
        tab->TabBarText = GetStatusTxt(ev.StatusBarTxt);
      return false;
    }
    case IPC_ProgressPos: {
      const TIPCProgressPos ev = IPCRead::ProgressPos(pMemStream);
      if (TTabLinkState* tab = m_Window.FindTab(ev.TabID)) {
        tab->ProgressMax = ev.Max;
        tab->ProgressPos = ev.Pos;
        tab->ProgressComplete = ev.Visible == 0;
      }
      return false;
    }
    case IPC_URLAddress: {
      const TIPCAddress ev = IPCRead::URLAddress(pMemStream);
      if (TTabLinkState* tab = m_Window.FindTab(ev.TabID)) tab->URL = ev.URLAddress;
      return false;
    }
    case IPC_ToolBarBack: {
      const TIPCTabFlag ev = IPCRead::ToolBarBack(pMemStream);
      if (TTabLinkState* tab = m_Window.FindTab(ev.TabID)) tab->bBack = ev.Value;
      return false;
    }
    case IPC_ToolBarForward: {
      const TIPCTabFlag ev = IPCRead::ToolBarForward(pMemStream);
      if (TTabLinkState* tab = m_Window.FindTab(ev.TabID)) tab->bForward = ev.Value;
      return false;
    }
    case IPC_DownloadComplete:
      if (TTabLinkState* tab = m_Window.FindTab(rec.pOutpacket.TabID))
        tab->ProgressComplete = true;
      return false;
    default:
      return false;  // only the notification
  }
}

void TMainThread::PollCheckFrm() {
  if (std::unique_ptr<TFrmBatch> batch = m_Frm.Take(rtl::GetTickCount()))
    m_Window.PostFrmBatch(WM_IPC_FRM, std::move(batch));
}

// ---- starting the page host -----------------------------------------------------------------

void TMainThread::Self_CreateProc(const TMsgBuffer& rec) {
  // Counted whatever becomes of it: the window numbers its starts the same way.
  const uint32_t start = ++m_Starts;
  m_LastProcessStart = start;
  m_LastProcessLoggedIn = false;
  TIPCCreateProc cp;
  if (!IPCRead::CreateProc(rec.Buffer, pMemStream, cp)) {
    std::fprintf(stderr, "Qelm: start of the page host refused: bad parameters\n");
    m_Window.PostMessage(WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, static_cast<intptr_t>(start));
    return;
  }
  // The page host logs in with the session it is started with.
  SetSession(cp.Session);
  const std::string program = PageHostProgram(cp.Path, cp.ExeName);
  // The port the listener really has: it may have moved on since the packet was built.
  const int32_t port = IsListening() ? GetMainPort() : cp.Port;
  const int32_t pid = SpawnPageHost(program, cp.Path, cp.Session, port);
  m_LastProcess = pid;
  if (pid > 0) m_HostGroups.Add(pid);
  if (pid < 0) {
    std::fprintf(stderr, "Qelm: cannot start the page host %s: %s\n", program.c_str(),
                 std::strerror(-pid));
    m_Window.PostMessage(WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, static_cast<intptr_t>(start));
  }
}

void TMainThread::Self_StartNet() {
  if (IsListening()) return;
  // The page host started ahead of the window was told this listener's port.
  if (m_HeadListener != net::INVALID_SOCKET &&
      m_Server->StartServerOn(std::exchange(m_HeadListener, net::INVALID_SOCKET))) {
    m_MainPort = m_Server->GetListenPort();
    return;
  }
  const int32_t port = m_MainPort;
  // No free port was found: there is no listener and the page host ends itself.
  if (port == 0 && !m_ListenAnyPort) return;
  // This machine only: the page host is always local.
  if (m_Server->StartServer("127.0.0.1", port)) {
    m_MainPort = m_Server->GetListenPort();
    return;
  }
  // The port chosen at construction was taken meanwhile: the next free one.
  if (!m_PickPort || port >= 65534) return;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int32_t next = GetListenPort(m_MainPort + 1);
    if (next == 0) return;
    m_MainPort = next;
    if (m_Server->StartServer("127.0.0.1", next)) return;
  }
}
