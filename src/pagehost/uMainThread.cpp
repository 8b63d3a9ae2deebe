/*
 * Runs the page host's side of the link on one thread of its own. The constructor routes the
 * socket server's frame and link-lost callbacks into AddQueue, so the shell's commands and the
 * window thread's outgoing events share one locked queue. Execute waits on that queue for up to 50
 * ms at a time, checks the keep-alive, then empties the queue in Reponse, which passes each record
 * to Handle. Handle sends outgoing records, ends the pass on link loss, Close or a refused login,
 * and hands any other command to HandleCommand, which decodes the payload and posts a message or
 * an owned block to the host form. TPageArea keeps the login and move values under its own lock
 * for the window thread to read.
 */
#include "pagehost/uMainThread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pagehost/uSkiffIPC.h"
#include "pagehost/uSubSkiffNet.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"
#include "platform/rtl/Trace.h"

namespace pagehost {

TMainThread* g_MainThread = nullptr;

// ---- page area ------------------------------------------------------------------------------

void TPageArea::StoreLogin(const TIPCLoginReply& reply) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Values.m_iX = reply.X;
  m_Values.m_iY = reply.Y;
  m_Values.m_iW = reply.W;
  m_Values.m_iH = reply.H;
  m_Values.NewPage = reply.NewPage;
  m_Values.IsSound = reply.IsSound;
  m_Values.IsKillAD = reply.IsKillAD;
  m_Values.Percentage = reply.Percentage;
}

// Takes the same reply type as the login but copies only the three toggles; the rectangle and
// Percentage keep their last stored values.
void TPageArea::StoreConfig(const TIPCLoginReply& config) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Values.NewPage = config.NewPage;
  m_Values.IsSound = config.IsSound;
  m_Values.IsKillAD = config.IsKillAD;
}

void TPageArea::StoreMove(const TIPCRect& rect) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Values.m_iX = rect.X;
  m_Values.m_iY = rect.Y;
  m_Values.m_iW = rect.W;
  m_Values.m_iH = rect.H;
}

// Returns a copy taken under the lock, so the caller can read several fields without holding it.
TPageAreaValues TPageArea::Read() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Values;
}

// ---- start parameters -----------------------------------------------------------------------

namespace {

// An entry of the environment, removed there: the page host's own children do not inherit it.
std::string TakeEnv(const char* name) {
  // A missing variable yields an empty string, and unsetenv runs either way.
  const char* env = std::getenv(name);
  std::string value = env ? env : "";
  ::unsetenv(name);
  return value;
}

}  // namespace

bool ReadLinkArguments(int argc, const char* const* argv, std::string& sSession,
                       int32_t& iPort) {
  sSession = TakeEnv(SKIFF_SESSION_ENV);
  iPort = 0;
  // Only argv[1] is read; text that is not a number falls back to 0 through StrToIntDef's default,
  // e.g. "abc" gives 0 and " 8080 " gives 8080 after Trim.
  if (argc >= 2 && argv && argv[1]) iPort = rtl::StrToIntDef(rtl::Trim(argv[1]), 0);
  // An out-of-range value becomes the same 0 as a parse failure, e.g. 70000 gives 0, so the caller
  // tests one value for "no port".
  if (iPort < 1 || iPort > 65535) iPort = 0;
  // The session is trimmed only for the blank test; sSession itself keeps any surrounding spaces.
  return !rtl::Trim(sSession).empty() && iPort != 0;
}

std::string ReadFirstAddress() { return TakeEnv(SKIFF_FIRST_URL_ENV); }

// ---- life -----------------------------------------------------------------------------------

TMainThread::TMainThread(IHostForm& form) : m_Form(form) {
  // Stamping the start time means the first keep-alive goes out about 5 seconds after
  // construction, not on the first cycle.
  m_LastSendHit = rtl::GetTickCount();
  // The builder is made before the thread starts, because PollHit on that thread calls IPC_Hit
  // through it.
  m_IPCControl = std::make_unique<TIPCControl>(*this);
  TSkiffEvents events;
  // Both callbacks only queue, so received frames are handled on the link thread, in one order
  // with the events the window thread queues.
  events.OnFrame = [this](const TOutPacketed& header, std::string_view payload) {
    AddQueue(tstRecv, header, payload.data(), static_cast<int32_t>(payload.size()));
  };
  events.OnLinkLost = [this] { AddQueue(tstRecv, IPCBuild::LinkLost()); };
  m_IPCClient = std::make_unique<TSkiffServer>(std::move(events), 32768);
  // Started last, once every member that Execute reads has been constructed.
  m_Thread = std::thread([this] { Execute(); });
}

TMainThread::~TMainThread() {
  // m_Stop comes first so that a pass under way skips further work. m_Terminated is set under
  // QueueCS so that the wait predicate cannot miss it between its check and its wait.
  m_Stop = true;
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    m_Terminated = true;
  }
  m_QueueWake.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
  // Reset here, while the queue and its mutex still exist, because the server's callbacks may call
  // AddQueue until the server has ended.
  m_IPCClient.reset();
}

bool TMainThread::StartIPC(const std::string& sSession, int32_t iPort) {
  TSocketClient* c = nullptr;
  // A port outside 1..65535 skips the connect attempt and takes the failure path below.
  if (iPort > 0 && iPort <= 65535) c = m_IPCClient->StartClient("127.0.0.1", iPort, kConnectTimeOut);
  if (!c) {
    std::fprintf(stderr, "Skiff: cannot connect to the shell on port %d\n", iPort);
    // Stopping and waking Execute makes it set m_bFree without polling, so the close timer can end
    // the process.
    m_Stop = true;
    m_QueueWake.notify_all();
    return false;
  }
  // Storing the handle is what enables SendMsgToSkiff and the keep-alive; until then both do
  // nothing.
  m_LinkHandle = c->GetSocketHandle();
  // The login is only queued here; the link thread sends it on its next pass.
  m_IPCControl->IPC_Login(sSession);
  return true;
}

// ---- producers and sending ------------------------------------------------------------------

void TMainThread::AddQueue(TSvrType SvrType, const TOutPacketed& pOutPacket, const void* pData,
                           int32_t iDatalen) {
  // The shell's echo of a keep-alive: nothing acts on it.
  if (SvrType == tstRecv && pOutPacket.MainMsg == IPC_Hit) return;
  // The payload is copied so the caller's buffer may go as soon as this returns; a null or empty
  // payload leaves Buffer empty and BufferLen at 0.
  TMsgBuffer rec;
  rec.SvrType = SvrType;
  rec.pOutpacket = pOutPacket;
  if (pData && iDatalen > 0) {
    rec.Buffer.assign(static_cast<const char*>(pData), static_cast<size_t>(iDatalen));
    rec.BufferLen = iDatalen;
  }
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    m_Queue.push_back(std::move(rec));
  }
  // Notified after the lock is released; Execute is the only waiter on this condition in the shown
  // code.
  m_QueueWake.notify_one();
}

void TMainThread::AddQueue(TSvrType SvrType, const TIPCPacket& packet) {
  AddQueue(SvrType, packet.Header, packet.Payload.data(),
           static_cast<int32_t>(packet.Payload.size()));
}

void TMainThread::SendMsgToSkiff(const void* pData, int32_t iDatalen) {
  // The handle is read once so that the check and the send use the same value.
  const int32_t handle = m_LinkHandle;
  if (handle == 0) return;
  m_IPCClient->SendData(pData, iDatalen, handle);
}

void TMainThread::IPCSendMsg(const TOutPacketed& pOutPacket, const void* pData,
                             int32_t iDatalen) {
  // A null pointer or a length of 0 or less encodes an empty payload, e.g. the keep-alive's
  // (nullptr, 0) gives a header-only frame.
  const std::string frame = EncodeIPCFrame(
      pOutPacket, std::string_view(static_cast<const char*>(pData),
                                   pData && iDatalen > 0 ? static_cast<size_t>(iDatalen) : 0));
  SendMsgToSkiff(frame.data(), static_cast<int32_t>(frame.size()));
}

void TMainThread::PollHit() {
  const uint32_t now = rtl::GetTickCount();
  // A tick count that wrapped below the stamp restarts the interval.
  if (now < m_LastSendHit) m_LastSendHit = now;
  // The unsigned difference is the elapsed time, e.g. with a stamp of 1000, a now of 6001 gives
  // 5001 > 5000 and a hit is due, while 6000 exactly still waits.
  if (now - m_LastSendHit <= kHitIntervalMs) return;
  // The stamp moves on even without a connection, so the check fires at most once per interval.
  m_LastSendHit = now;
  if (m_LinkHandle == 0) return;  // never a keep-alive without a connection
  // Counted before the send: the peer may read the frame before this thread runs on.
  ++m_HitCount;
  m_IPCControl->IPC_Hit();
}

// ---- the link loop --------------------------------------------------------------------------

void TMainThread::Execute() {
  // QueueCS is held only for the wait and the flag tests; PollHit and Reponse run unlocked because
  // Reponse and AddQueue take the lock themselves.
  std::unique_lock<std::mutex> lock(QueueCS);
  while (!m_Terminated) {
    // The 50 ms cycle paces the keep-alive; a new record or a stop wakes the thread at once.
    m_QueueWake.wait_for(lock, std::chrono::milliseconds(kCycleMs),
                         [this] { return m_Terminated || !m_Queue.empty() || m_Stop; });
    // Termination is tested before any work, so a destructor that is joining gets no further
    // sends.
    if (m_Terminated) break;
    lock.unlock();
    if (!m_Stop) {
      PollHit();
      Reponse();
    }
    // Once m_Stop is seen, m_bFree tells the close timer; the loop then only waits for
    // m_Terminated.
    if (m_Stop) m_bFree = true;
    lock.lock();
    // Stopped: nothing more to do but wait for the end.
    if (m_bFree) m_QueueWake.wait(lock, [this] { return m_Terminated; });
  }
  // Also covers a stop that arrived after the last pass, so m_bFree is set whenever the loop exits
  // with m_Stop set.
  if (m_Stop) m_bFree = true;
}

void TMainThread::Reponse() {
  // The whole queue is swapped out under the lock, so producers wait only for the swap and not for
  // sending or dispatch; records added meanwhile go to the next pass.
  std::vector<TMsgBuffer> records;
  {
    std::lock_guard<std::mutex> lock(QueueCS);
    records.swap(m_Queue);
  }
  for (TMsgBuffer& rec : records)
    if (!Handle(rec)) break;  // the link has ended: the rest of the pass is dropped
}

bool TMainThread::Handle(TMsgBuffer& rec) {
  // Outgoing events go out in queue order, interleaved with the commands handled around them.
  if (rec.SvrType == tstSend) {
    IPCSendMsg(rec.pOutpacket, rec.Buffer.data(), rec.BufferLen);
    return true;
  }
  // Any other type, such as tstURL, is ignored and the pass continues.
  if (rec.SvrType != tstRecv) return true;
  switch (rec.pOutpacket.MainMsg) {
    case IPC_LinkLost:
    case IPC_Close:
      // Returning false drops the records after this one; later passes skip Reponse because m_Stop
      // is now set.
      m_Stop = true;
      return false;
    case IPC_Login: {
      if (rec.pOutpacket.Result != IPC_RESULT_OK) {
        std::fprintf(stderr, "Skiff: the shell refused the login (Result %u)\n",
                     rec.pOutpacket.Result);
        m_Stop = true;
        return false;
      }
      // The shared stream is reloaded for each record and is used only on this thread.
      pMemStream.Clear();
      pMemStream.LoadFromBuffer(rec.Buffer);
      // The values are stored before the message is posted, so the form finds the login rectangle
      // already in place when it handles it.
      m_Form.PageArea().StoreLogin(IPCRead::LoginReply(pMemStream));
      m_LoggedIn = true;
      m_Form.PostMessage(HostMessage(IPC_Login), 0, 0);
      return true;
    }
    default:
      HandleCommand(rec);
      return true;
  }
}

void TMainThread::PostFocus(int32_t TabID) {
  m_Form.PostMessage(HostMessage(IPC_SetFocus), static_cast<uintptr_t>(TabID), 0);
}

void TMainThread::HandleCommand(const TMsgBuffer& rec) {
  // tab is the header's TabID; the open-URL, start and show-hide blocks carry the payload's TabIDs
  // instead.
  const uint16_t msg = rec.pOutpacket.MainMsg;
  const int32_t tab = rec.pOutpacket.TabID;
  const uint32_t wm = HostMessage(msg);
  // The payload is loaded for every command, even for those that read nothing from it.
  pMemStream.Clear();
  pMemStream.LoadFromBuffer(rec.Buffer);
  switch (msg) {
    case IPC_OpenURL: {
      const TIPCOpenURL cmd = IPCRead::OpenURL(pMemStream);
      auto block = std::make_unique<TOpenURLBlock>();
      block->TabID = cmd.TabID;
      rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, cmd.URL);
      block->BrHandle = cmd.BrHandle;
      // Ownership of the block passes to the form with the post; the focus message for the
      // header's tab is posted after it.
      m_Form.PostOpenURLBlock(wm, std::move(block));
      PostFocus(tab);
      return;
    }
    case IPC_Start: {
      const TIPCStart cmd = IPCRead::Start(pMemStream);
      auto block = std::make_unique<TStartBlock>();
      block->TabID = cmd.TabID;
      block->BrHandle = cmd.BrHandle;
      // Unlike open-URL, no focus message follows a start command.
      m_Form.PostStartBlock(wm, std::move(block));
      return;
    }
    case IPC_Move:
      // The new size is in place before the form hears of it.
      m_Form.PageArea().StoreMove(IPCRead::Move(pMemStream));
      m_Form.PostMessage(wm, static_cast<uintptr_t>(tab), 0);
      return;
    case IPC_Config:
      // The settings are in place before the form hears of them.
      m_Form.PageArea().StoreConfig(IPCRead::Config(pMemStream));
      m_Form.PostMessage(wm, 0, 0);
      return;
    case IPC_CloseBr:
    case IPC_AskClose:
    case IPC_ShowSource:
    case IPC_Find:
      m_Form.PostMessage(wm, static_cast<uintptr_t>(tab), 0);
      return;
    case IPC_SetFocus:
    case IPC_SaveWeb:
    case IPC_SavePng:
    case IPC_ReLoadSkin:
      m_Form.PostMessage(wm, 0, 0);
      return;
    case IPC_ShowHide:
    case IPC_Show2Hide: {
      const TIPCShowHide cmd = IPCRead::ShowHide(pMemStream);
      rtl::TraceStep("host-switch-received", cmd.ShowTabID);
      auto block = std::make_unique<TShowHideBlock>();
      block->ShowTabID = cmd.ShowTabID;
      block->HideTabID = cmd.HideTabID;
      m_Form.PostShowHideBlock(wm, std::move(block));
      // Focus goes to the tab being shown, taken from the payload rather than from the header.
      PostFocus(cmd.ShowTabID);
      return;
    }
    case IPC_Forward:
    case IPC_Back:
    case IPC_Pause:
    case IPC_Ref:
    case IPC_Stop:
      m_Form.PostMessage(wm, static_cast<uintptr_t>(tab), 0);
      // Navigation commands post with the header's tab and then post focus for that tab.
      PostFocus(tab);
      return;
    default:
      return;  // unknown commands are ignored
  }
}

}  // namespace pagehost
