/*
 * Event-driven client connections: each TEventSocketClient wraps one connected socket and a queue
 * of pending sends guarded by SendCS, while TEventSocketServer connects, tracks, pools and closes
 * clients and runs one worker thread. StartClient takes a pooled object (or makes one), binds a
 * network event to the socket, registers the client in m_ClientList and m_ClientHash under
 * ClientCS, and wakes the worker. The worker repeats WorkPass: run the timeout sweeps, wait on the
 * wake event plus every connected client's event, and hand read, write and close bits to
 * ServeEvents. FreeClient unregisters a live client, fires OnDisconnect and returns the object to
 * the pool, where objects idle past PoolTimeOut are deleted. m_Calls counts public calls in
 * progress so that Destroy can wait for them before joining the worker.
 */
#include "core/uIOEvent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/rtl/System.h"

namespace {

// The worker's wait timeout, and its back-off after a failed wait: a pass ends at least this
// often, so the timeout sweeps still run when no socket is signalled.
constexpr int kWaitMs = 1000;
// Size of the stack buffer used to drain and discard input when a client has no OnRecive handler.
constexpr int32_t kScratchSize = 8192;

// Ticks since the stamp. When the counter has wrapped, the stamp restarts at now and 0 is
// returned: then = 0xFFFFFF00 and now = 0x10 stores 0x10 and yields 0, so the interval is counted
// again from the wrap.
uint32_t Elapsed(std::atomic<uint32_t>& stamp, uint32_t now) {
  uint32_t then = stamp.load();
  if (now < then) {  // the tick count wrapped: start counting again from now
    stamp = now;
    return 0;
  }
  return now - then;
}

// Errors after which SyncRecv marks the connection as down; any other error, such as would-block,
// leaves bConnect as it was.
bool IsBrokenConnection(int error) {
  switch (error) {
    case net::WSAENOTSOCK:
    case net::WSAEOPNOTSUPP:
    case net::WSAECONNABORTED:
    case net::WSAECONNRESET:
    case net::WSAENOTCONN:
    case EPIPE:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- TEventSocketClient

TEventSocketClient::TEventSocketClient() { Initialize(); }

// Exchanging the socket for INVALID_SOCKET means only one of the destructor and ForceClose gets a
// valid descriptor to close.
TEventSocketClient::~TEventSocketClient() {
  rtl::TLockGuard lock(SendCS);
  FreeMemNodes(First);
  First = Last = nullptr;
  net::TSocket s = Socket.exchange(net::INVALID_SOCKET);
  if (s != net::INVALID_SOCKET) net::CloseSocket(s);
}

// Readies an object for a new connection: clears the send queue and counters, and sets bConnect so
// the worker includes it. Socket and handle are left alone; CreateSocketClient sets them right
// after.
void TEventSocketClient::Initialize() {
  rtl::TLockGuard lock(SendCS);
  FreeMemNodes(First);
  First = Last = nullptr;
  m_FirstSent = 0;
  m_SendQueued = 0;
  ActiveTick = rtl::GetTickCount();
  bSending = false;
  bConnect = true;
  m_SendTotal = 0;
  m_SendCount = 0;
  m_RecvTotal = 0;
  m_RecvCount = 0;
  RemoteIP.clear();
}

// Run before an object enters the pool. It only forgets the socket value; the callers close it
// through ForceClose first.
void TEventSocketClient::Finalize() {
  rtl::TLockGuard lock(SendCS);
  RemoteIP.clear();
  Socket = net::INVALID_SOCKET;
  FreeMemNodes(First);
  First = Last = nullptr;
  m_FirstSent = 0;
  m_SendQueued = 0;
  SocketHandle = 0;
  RecvIOData.SocketHandle = 0;
  RecvIOData.Socket = net::INVALID_SOCKET;
}

// WSAEventSelect with no event detaches the socket before it closes. Resetting m_Event keeps
// WorkPass from putting this client in its wait set, and any unsent data is dropped.
void TEventSocketClient::ForceClose() {
  rtl::TLockGuard lock(SendCS);
  net::TSocket s = Socket.exchange(net::INVALID_SOCKET);
  if (s != net::INVALID_SOCKET) {
    net::WSAEventSelect(s, nullptr, 0);
    net::CloseSocket(s);
  }
  m_Event.reset();
  FreeMemNodes(First);
  First = Last = nullptr;
  m_FirstSent = 0;
  m_SendQueued = 0;
}

// Returns 0 for null data, a non-positive length, a length above m_iSendMaxlen, a closed socket or
// a full queue. The limit is never below two maximum messages: with m_iSendMaxlen = 8192 it is at
// least 16384 bytes.
int32_t TEventSocketClient::SendData(const void* pData, int32_t iDataLen) {
  if (!pData || iDataLen <= 0 || iDataLen > m_iSendMaxlen) return 0;
  const int64_t limit = std::max<int64_t>(SEND_QUEUE_LIMIT, 2 * int64_t{m_iSendMaxlen});
  bool full = false;
  {
    rtl::TLockGuard lock(SendCS);
    if (Socket == net::INVALID_SOCKET) return 0;
    // m_SendQueued counts every byte not yet sent, including the unsent tail of the first node.
    full = m_SendQueued + iDataLen > limit;
    if (!full) {
      m_SendQueued += iDataLen;
      m_SendTotal += iDataLen;
      ++m_SendCount;
      auto* node = new TMemNode;
      node->Buf = std::make_unique<char[]>(static_cast<size_t>(iDataLen));
      std::memcpy(node->Buf.get(), pData, static_cast<size_t>(iDataLen));
      node->Len = iDataLen;
      (Last ? Last->Next : First) = node;
      Last = node;
    }
  }
  // Close is called only after SendCS is released: FreeClient takes ClientCS and then SendCS, and
  // calling it while holding SendCS would reverse that order.
  if (full) {
    // The peer has stopped reading: give up on it rather than hold its backlog.
    if (Parent) Parent->ReportError(net::WSAENOBUFS, SocketHandle);
    Close();
    return 0;
  }
  // Data the socket does not take now stays queued until the next FD_WRITE.
  HandleSend();
  return iDataLen;
}

// Sending counts as activity for the idle sweep; the loop stops once AsyncSend makes no progress.
void TEventSocketClient::HandleSend() {
  ActiveTick = rtl::GetTickCount();
  while (AsyncSend()) {
  }
}

// One send of what remains of the first node. A node of 100 bytes that takes 60 leaves m_FirstSent
// at 60 and 40 bytes queued; a later send of 40 frees the node and resets m_FirstSent to 0.
bool TEventSocketClient::AsyncSend() {
  int error = 0;
  bool sent = false;
  {
    rtl::TLockGuard lock(SendCS);
    net::TSocket s = Socket;
    if (!First || s == net::INVALID_SOCKET) return false;
    int n = net::Send(s, First->Buf.get() + m_FirstSent, First->Len - m_FirstSent, &error);
    if (n >= 0) {
      m_FirstSent += n;
      m_SendQueued -= n;
      if (m_FirstSent >= First->Len) {
        TMemNode* node = First;
        First = node->Next;
        if (!First) Last = nullptr;
        delete node;
        m_FirstSent = 0;
      }
      sent = true;
    }
  }
  // A full buffer is no error: the rest goes out on the next write event.
  if (error && error != net::WSAEWOULDBLOCK && Parent) Parent->ReportError(error, SocketHandle);
  return sent;
}

// One receive. On success iBuflen becomes the byte count. Recv runs under SendCS, so ForceClose
// cannot close the descriptor during the call.
bool TEventSocketClient::SyncRecv(void* pBuf, int32_t& iBuflen) {
  if (!pBuf || iBuflen <= 0) return false;
  int error = 0;
  int n;
  {
    rtl::TLockGuard lock(SendCS);
    net::TSocket s = Socket;
    if (s == net::INVALID_SOCKET) {
      bConnect = false;
      return false;
    }
    n = net::Recv(s, pBuf, iBuflen, &error);
  }
  if (n > 0) {
    iBuflen = n;
    m_RecvTotal += n;
    return true;
  }
  // A zero-byte read means the peer closed; either that or a broken-connection error clears
  // bConnect, and the next idle sweep frees the client.
  if (n == 0 || IsBrokenConnection(error)) bConnect = false;
  return false;
}

// Closing goes through the server so the client is also unregistered and pooled; with no Parent
// nothing happens.
void TEventSocketClient::Close() {
  if (Parent) Parent->FreeClient(this);
}

// ---------------------------------------------------------------- TEventSocketServer

TEventSocketServer::TEventSocketServer(int32_t /*iWorkThreadCount*/)
    : m_WakeEvent(std::make_shared<net::TNetEvent>()) {
  m_ClientList.SetName("ClientList");
  m_ObjectPoolList.SetName("ObjectPoolList");
  // Both sweep stamps start now, so the first sweeps wait a full SweepInterval.
  m_TimeOutClient = m_TimeOutPool = rtl::GetTickCount();
}

TEventSocketServer::~TEventSocketServer() { Destroy(); }

// Runs once. m_Stop turns new public calls away, and the wait lets calls already inside finish.
// The worker is joined before clients are freed, so ServeEvents cannot touch them. Live clients
// are copied out first because FreeClient removes them from m_ClientList; their objects land in
// the pool, which is then emptied and deleted.
void TEventSocketServer::Destroy() {
  std::lock_guard<std::mutex> destroyLock(m_DestroyLock);
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Stop = true;
  while (m_Calls.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m_WakeEvent->Set();
  {
    std::lock_guard<std::mutex> lock(m_WorkLock);
    if (m_pWorkThread.joinable()) m_pWorkThread.join();
  }
  {
    rtl::TLockGuard lock(ClientCS);
    std::vector<TEventSocketClient*> live;
    m_ClientList.MoveBeforeFirst();
    for (m_ClientList.MoveNext(); !m_ClientList.IsAfterLast(); m_ClientList.MoveNext())
      live.push_back(static_cast<TEventSocketClient*>(m_ClientList.Examine()));
    for (TEventSocketClient* c : live) FreeClient(c);
  }
  std::vector<TEventSocketClient*> pooled;
  {
    rtl::TLockGuard lock(ObjectCS);
    m_ObjectPoolList.MoveBeforeFirst();
    for (m_ObjectPoolList.MoveNext(); !m_ObjectPoolList.IsAfterLast(); m_ObjectPoolList.MoveNext())
      pooled.push_back(static_cast<TEventSocketClient*>(m_ObjectPoolList.Examine()));
    m_ObjectPoolList.Clear();
  }
  for (TEventSocketClient* c : pooled) delete c;
}

// A handler exception is swallowed so it cannot end the worker thread.
void TEventSocketServer::ReportError(int32_t error, int32_t handle) {
  if (!OnError) return;
  try {
    OnError(error, handle);
  } catch (...) {
    // A failing error handler must not take the worker down with it.
  }
}

int32_t TEventSocketServer::GetClientCount() {
  rtl::TLockGuard lock(ClientCS);
  return m_ClientList.Count();
}

TEventSocketClient* TEventSocketServer::CreateSocketClient(net::TSocket s) {
  int32_t h;
  {
    rtl::TLockGuard lock(ClientCS);
    h = m_CurrSocketHandle;
    // Advance, wrapping back to 1000, past every number a live connection holds.
    int32_t v = h;
    // m_CurrSocketHandle moves to the next number that m_ClientHash does not hold, never below
    // 1000. The unsigned add avoids signed overflow: INT32_MAX + 1 becomes negative and is reset
    // to 1000. The search gives up after 2^20 tries.
    void* item = nullptr;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      v = static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
      if (v < 1000) v = 1000;
      if (!m_ClientHash.Find(v, item)) break;
    }
    m_CurrSocketHandle = v;
  }
  TEventSocketClient* c = nullptr;
  {
    rtl::TLockGuard lock(ObjectCS);
    // A pooled object is reused and OnGetClientSocketHandle is told the handle; otherwise
    // OnCreateClientSocket may supply one, and the server owns whatever it returns.
    if (!m_ObjectPoolList.IsEmpty()) {
      c = static_cast<TEventSocketClient*>(m_ObjectPoolList.First());
      m_ObjectPoolList.DeleteAtCursor();
    }
  }
  if (c) {
    if (OnGetClientSocketHandle) {
      try {
        OnGetClientSocketHandle(h);
      } catch (...) {
        ReportError(ERROR_HANDLER_EXCEPTION, h);
      }
    }
  } else if (OnCreateClientSocket) {
    try {
      c = OnCreateClientSocket(h).release();
    } catch (...) {
      c = nullptr;
    }
  }
  if (!c) c = new TEventSocketClient;
  // Initialize comes first, since it clears the queue but does not set the socket values assigned
  // next.
  c->Initialize();
  c->Socket = s;
  c->SocketHandle = h;
  c->RecvIOData.Socket = s;
  c->RecvIOData.SocketHandle = h;
  c->m_iSendMaxlen = SendLen;
  c->Parent = this;
  return c;
}

void TEventSocketServer::ReturnToPool(TEventSocketClient* c) {
  c->Finalize();
  // FreeTick lets the pool sweep delete the object once it has been idle for PoolTimeOut.
  c->FreeTick = rtl::GetTickCount();
  rtl::TLockGuard lock(ObjectCS);
  m_ObjectPoolList.Add(c);
}

TEventSocketClient* TEventSocketServer::StartClient(const std::string& sMainIP, int32_t iMainPort, int32_t iTimeOut) {
  // The TLeave guard decrements m_Calls on every return path, so Destroy's wait ends.
  ++m_Calls;
  struct TLeave {
    std::atomic<int32_t>& n;
    ~TLeave() { --n; }
  } leave{m_Calls};
  if (m_Stop) return nullptr;
  if (GetClientCount() >= MAX_CLIENTS) return nullptr;
  int error = 0;
  net::TSocket s = net::CreateConnectSocket(sMainIP, iMainPort, iTimeOut, &error);
  if (s == net::INVALID_SOCKET) {
    ReportError(error, 0);
    return nullptr;
  }
  TEventSocketClient* c = CreateSocketClient(s);
  auto event = std::make_shared<net::TNetEvent>();
  int rc = net::WSAEventSelect(s, event.get(), net::FD_READ | net::FD_WRITE | net::FD_CLOSE);
  if (rc != 0) {
    ReportError(rc, 0);
    c->ForceClose();
    ReturnToPool(c);
    return nullptr;
  }
  {
    rtl::TLockGuard lock(ClientCS);
    // Others may have connected meanwhile: the wait set holds 64 events at most.
    if (m_ClientList.Count() >= MAX_CLIENTS) {
      c->ForceClose();
      ReturnToPool(c);
      return nullptr;
    }
    c->m_Event = event;
    m_ClientList.Add(c);
    // The handle key is what SendData, SocketClientClose, FreeClient and IsServed use to find the
    // client.
    m_ClientHash.Insert(c->SocketHandle, c);
  }
  {
    std::lock_guard<std::mutex> lock(m_WorkLock);
    // The worker starts on the first successful connection; m_WorkLock keeps this start apart from
    // the join in Destroy.
    if (!m_pWorkThread.joinable() && !m_Stop) m_pWorkThread = std::thread([this] { WorkExecute(); });
  }
  m_LinkType = nClient;
  m_WakeEvent->Set();  // the worker takes the new connection into its wait set now
  return c;
}

int32_t TEventSocketServer::SendData(const void* pData, int32_t iDatalen, int32_t iSocketHandle) {
  if (!pData || iDatalen <= 0 || iDatalen > SendLen) return 0;
  ++m_Calls;
  int32_t result = 0;
  if (!m_Stop) {
    // Holding ClientCS keeps FreeClient from pooling the object while it queues data.
    rtl::TLockGuard lock(ClientCS);
    void* item = nullptr;
    if (m_ClientHash.Find(iSocketHandle, item) && item)
      result = static_cast<TEventSocketClient*>(item)->SendData(pData, iDatalen);
  }
  --m_Calls;
  return result;
}

void TEventSocketServer::SocketClientClose(int32_t iSocketHandle) {
  ++m_Calls;
  {
    rtl::TLockGuard lock(ClientCS);
    void* item = nullptr;
    if (m_ClientHash.Find(iSocketHandle, item) && item) FreeClient(static_cast<TEventSocketClient*>(item));
  }
  --m_Calls;
}

void TEventSocketServer::FreeClient(TEventSocketClient* pSocket) {
  if (!pSocket) return;
  rtl::TLockGuard lock(ClientCS);
  void* item = nullptr;
  // Requiring the hash to map this handle to this object makes a second free, or a free of a
  // pooled or reused object, do nothing.
  if (!m_ClientHash.Find(pSocket->SocketHandle, item) || item != pSocket) return;  // not live
  pSocket->bConnect = false;
  pSocket->ForceClose();
  pSocket->FreeTick = rtl::GetTickCount();
  m_ClientHash.Delete(pSocket->SocketHandle);
  m_ClientList.Remove(pSocket);
  // OnDisconnect runs with ClientCS held, after the client is unregistered and before it is
  // pooled.
  if (pSocket->OnDisconnect) {
    try {
      pSocket->OnDisconnect();
    } catch (...) {
      ReportError(ERROR_HANDLER_EXCEPTION, pSocket->SocketHandle);
    }
  }
  ReturnToPool(pSocket);
}

// ---- the worker

void TEventSocketServer::WorkExecute() {
  while (!m_Stop) WorkPass();
}

void TEventSocketServer::CheckTimeOut() {
  uint32_t now = rtl::GetTickCount();
  uint32_t sweep = SweepInterval;
  // Pooled objects are collected under ObjectCS, but OnShutdown and delete run after the lock is
  // released.
  if (Elapsed(m_TimeOutPool, now) >= sweep) {
    m_TimeOutPool = now;
    std::vector<TEventSocketClient*> expired;
    {
      rtl::TLockGuard lock(ObjectCS);
      m_ObjectPoolList.MoveBeforeFirst();
      m_ObjectPoolList.MoveNext();
      while (!m_ObjectPoolList.IsAfterLast()) {
        auto* c = static_cast<TEventSocketClient*>(m_ObjectPoolList.Examine());
        if (Elapsed(c->FreeTick, now) >= PoolTimeOut) {
          expired.push_back(c);
          m_ObjectPoolList.DeleteAtCursor();  // the cursor moves to the next item
        } else {
          m_ObjectPoolList.MoveNext();
        }
      }
    }
    for (TEventSocketClient* c : expired) {
      if (c->OnShutdown) {
        try {
          c->OnShutdown();
        } catch (...) {
        }
      }
      delete c;
    }
  }
  if (Elapsed(m_TimeOutClient, now) >= sweep) {
    m_TimeOutClient = now;
    // NoDataTime is in seconds: 60 gives 60000 ticks. The 64-bit product cannot overflow.
    uint64_t limit = static_cast<uint64_t>(NoDataTime) * 1000u;
    rtl::TLockGuard lock(ClientCS);
    std::vector<TEventSocketClient*> stale;
    m_ClientList.MoveBeforeFirst();
    for (m_ClientList.MoveNext(); !m_ClientList.IsAfterLast(); m_ClientList.MoveNext()) {
      auto* c = static_cast<TEventSocketClient*>(m_ClientList.Examine());
      // Stale clients are collected first, because FreeClient removes entries from the list being
      // walked.
      if (!c->bConnect || Elapsed(c->ActiveTick, now) >= limit) stale.push_back(c);
    }
    for (TEventSocketClient* c : stale) FreeClient(c);
  }
}

void TEventSocketServer::WorkPass() {
  CheckTimeOut();

  // Slot 0 wakes the worker; then the connections that still count as connected, in order.
  std::vector<std::shared_ptr<net::TNetEvent>> events{m_WakeEvent};
  // These run parallel to events; index 0 stands for the wake event.
  std::vector<TEventSocketClient*> sockets{nullptr};
  std::vector<int32_t> handles{0};
  {
    rtl::TLockGuard lock(ClientCS);
    m_ClientList.MoveBeforeFirst();
    // The wake event takes one of the WSA_MAXIMUM_WAIT_EVENTS slots; clients beyond the cap wait
    // for a later pass.
    for (m_ClientList.MoveNext(); !m_ClientList.IsAfterLast() && events.size() < net::WSA_MAXIMUM_WAIT_EVENTS;
         m_ClientList.MoveNext()) {
      auto* c = static_cast<TEventSocketClient*>(m_ClientList.Examine());
      if (!c->bConnect || !c->m_Event) continue;
      events.push_back(c->m_Event);
      sockets.push_back(c);
      handles.push_back(c->SocketHandle);
    }
  }
  // The shared_ptr copies in events keep every event alive through the wait, even if ForceClose
  // resets m_Event meanwhile.
  std::vector<net::TNetEvent*> raw;
  for (auto& e : events) raw.push_back(e.get());
  uint32_t r = net::WSAWaitForMultipleEvents(static_cast<uint32_t>(raw.size()), raw.data(), kWaitMs);
  if (r == net::WSA_WAIT_TIMEOUT) return;
  // A failed or out-of-range result sleeps instead of spinning on the error.
  if (r == net::WSA_WAIT_FAILED || r >= raw.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
    return;
  }
  if (r == 0) {
    // The pass ends so the next one rebuilds the wait set with the new connection.
    m_WakeEvent->Reset();
    return;
  }
  // Serve every connection that is signalled now, not only the first, so that a busy
  // connection early in the list cannot starve the ones after it.
  for (size_t i = r; i < raw.size(); ++i)
    if (i == r || raw[i]->IsSet()) ServeEvents(sockets[i], handles[i], events[i]);
}

bool TEventSocketServer::IsServed(TEventSocketClient* c, int32_t handle,
                                  const std::shared_ptr<net::TNetEvent>& event) {
  void* item = nullptr;
  // The handle must map to this object and the object must still carry this event; a freed and
  // reused object fails at least one test.
  return m_ClientHash.Find(handle, item) && item == c && c->m_Event == event;
}

void TEventSocketServer::ServeEvents(TEventSocketClient* c, int32_t handle,
                                     const std::shared_ptr<net::TNetEvent>& event) {
  // Each step first checks, under the lock that closing and connecting take, that the handle
  // still names this object with this event: a user thread may free the connection meanwhile
  // and StartClient hand the pooled object to a new one, which must not get the old one's bits.
  net::TNetworkEvents ne;
  {
    // Its events are read under the same lock, so the descriptor is still its own.
    rtl::TLockGuard lock(ClientCS);
    if (!IsServed(c, handle, event)) return;
    // The event bits are fetched and reset here, so each signal is served once.
    int rc = net::WSAEnumNetworkEvents(c->Socket, event.get(), ne);
    if (rc != 0) {
      ReportError(rc, handle);
      return;
    }
  }
  // Read first, so data that came with the close is handed over before the close is noted.
  if (ne.lNetworkEvents & net::FD_READ) {
    {
      rtl::TLockGuard lock(ClientCS);
      if (!IsServed(c, handle, event)) return;
      c->ActiveTick = rtl::GetTickCount();
      ++c->m_RecvCount;
    }
    // The handler runs unlocked: it may send, close, or wait on the user's own locks.
    if (c->OnRecive) {
      try {
        c->OnRecive();
      } catch (...) {
        ReportError(ERROR_HANDLER_EXCEPTION, handle);
      }
    } else {
      char scratch[kScratchSize];
      int32_t len = kScratchSize;
      while (c->SyncRecv(scratch, len)) len = kScratchSize;
    }
  }
  if (ne.lNetworkEvents & net::FD_WRITE) {
    {
      rtl::TLockGuard lock(ClientCS);
      if (!IsServed(c, handle, event)) return;
    }
    // FD_WRITE means buffer space has freed up, so queued data is sent.
    c->HandleSend();
  }
  // The next idle sweep closes it and fires OnDisconnect. Marked under the lock, so it can
  // only ever mark the connection whose close this is.
  if (ne.lNetworkEvents & net::FD_CLOSE) {
    rtl::TLockGuard lock(ClientCS);
    if (IsServed(c, handle, event)) c->bConnect = false;
  }
}
