#include "core/uCompeletionport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "platform/rtl/System.h"

namespace {

// Markers in the overlapped field of packets the transport posts to itself; never read.
net::TOverlapped* StopPacket() { return reinterpret_cast<net::TOverlapped*>(~uintptr_t{0}); }
net::TOverlapped* FinalReleasePacket() { return reinterpret_cast<net::TOverlapped*>(~uintptr_t{1}); }

constexpr int kAcceptsPerPost = 20;
// The watch thread's longest wait: short enough to notice changed settings soon.
constexpr uint32_t kWatchWaitMs = 1000;

// Milliseconds from then to now; a tick count that wrapped below the stamp counts as 0 and
// moves the stamp to now.
uint32_t Elapsed(std::atomic<uint32_t>& stamp, uint32_t now) {
  uint32_t then = stamp.load();
  if (now < then) {
    stamp = now;
    return 0;
  }
  return now - then;
}

}  // namespace

// ---------------------------------------------------------------- TSocketClient

TSocketClient::TSocketClient() { ResetClient(); }

TSocketClient::~TSocketClient() {
  rtl::TLockGuard lock(SendCS);
  FreeMemNodes(m_SendFirst);
  m_SendFirst = m_SendLast = nullptr;
}

bool TSocketClient::TryRef() {
  int32_t n = m_reference_cnt.load();
  while (n > 0)
    if (m_reference_cnt.compare_exchange_weak(n, n + 1)) return true;
  return false;
}

void TSocketClient::Unref() {
  if (m_reference_cnt.fetch_sub(1) == 1 && m_Parent && m_Parent->m_hCompPort)
    m_Parent->m_hCompPort->Post(0, reinterpret_cast<uintptr_t>(this), FinalReleasePacket());
}

void TSocketClient::ReleaseSocket() {
  if (!m_Live.exchange(false)) return;
  bConnect = false;
  {
    rtl::TLockGuard lock(SendCS);
    net::TSocket s = Socket.exchange(net::INVALID_SOCKET);
    if (s != net::INVALID_SOCKET) net::CloseSocket(s);
    FreeMemNodes(m_SendFirst);
    m_SendFirst = m_SendLast = nullptr;
    m_SendQueued = 0;
  }
  Unref();
}

int32_t TSocketClient::SendData(const void* pData, int32_t iDataLen) {
  if (iDataLen <= 0 || !pData) return 0;
  if (!TryRef()) return 0;
  m_SendTotal += iDataLen;
  ++m_SendCount;
  int32_t sent = QueueSend(static_cast<const char*>(pData), iDataLen);
  Unref();
  return sent;
}

int32_t TSocketClient::QueueSend(const char* pData, int32_t iDataLen) {
  // Cut and copy outside the lock; append all pieces in one go so that two callers' blocks
  // never interleave.
  TMemNode* first = nullptr;
  TMemNode* last = nullptr;
  for (int32_t off = 0; off < iDataLen; off += IO_PIECE_SIZE) {
    int32_t len = iDataLen - off < IO_PIECE_SIZE ? iDataLen - off : IO_PIECE_SIZE;
    auto* node = new TMemNode;
    node->Buf = std::make_unique<char[]>(static_cast<size_t>(len));
    std::memcpy(node->Buf.get(), pData + off, static_cast<size_t>(len));
    node->Len = len;
    (last ? last->Next : first) = node;
    last = node;
  }
  int error = 0;
  bool full = false;
  {
    rtl::TLockGuard lock(SendCS);
    if (Socket == net::INVALID_SOCKET) {
      FreeMemNodes(first);
      return 0;
    }
    full = m_SendQueued + iDataLen > SEND_QUEUE_LIMIT;
    if (full) {
      FreeMemNodes(first);
    } else {
      (m_SendLast ? m_SendLast->Next : m_SendFirst) = first;
      m_SendLast = last;
      m_SendQueued += iDataLen;
      if (!bSending) error = PostSend(0);
    }
  }
  if (full) {
    // The peer has stopped reading: give up on it rather than hold its backlog.
    m_Parent->ReportError(net::WSAENOBUFS, SocketHandle);
    ReleaseSocket();
    return 0;
  }
  if (error) {
    m_Parent->ReportError(error, SocketHandle);
    ReleaseSocket();
  }
  return iDataLen;
}

int TSocketClient::PostSend(uint32_t len) {
  // A piece that goes out at once needs no completion: carry on with the rest and the next
  // pieces here, until the queue is empty or a send has to wait for the socket.
  for (;;) {
    if (len == 0 && m_SendFirst) {
      TMemNode* node = m_SendFirst;
      m_SendFirst = node->Next;
      if (!m_SendFirst) m_SendLast = nullptr;
      len = static_cast<uint32_t>(node->Len);
      m_SendQueued -= node->Len;
      std::memcpy(m_SendIOData.Buffer, node->Buf.get(), len);
      delete node;
    }
    bSending = len > 0;
    if (!bSending) return 0;
    m_SendIOData.SocketOper = OPER_SEND;
    m_SendIOData.DataBuf.len = len;
    m_SendIOData.DataBuf.buf = m_SendIOData.Buffer;
    m_SendIOData.Overlapped = {};
    ++m_reference_cnt;  // the send in flight holds the object
    uint32_t sentNow = 0;
    int rc = net::StartSend(Socket, m_SendIOData.Buffer, len, &m_SendIOData.Overlapped, &sentNow);
    if (rc != 0 || sentNow > 0) --m_reference_cnt;  // the caller still holds its own reference
    if (rc != 0) {
      bSending = false;
      return rc;
    }
    if (sentNow == 0) return 0;  // its completion will come
    m_ActiveTick = rtl::GetTickCount();
    uint32_t rest = sentNow < len ? len - sentNow : 0;
    if (rest > 0) std::memmove(m_SendIOData.Buffer, m_SendIOData.Buffer + sentNow, rest);
    len = rest;
  }
}

void TSocketClient::SendCompleted(uint32_t bytes) {
  int error = 0;
  {
    rtl::TLockGuard lock(SendCS);
    uint32_t len = m_SendIOData.DataBuf.len;
    uint32_t rest = bytes < len ? len - bytes : 0;
    if (rest > 0) std::memmove(m_SendIOData.Buffer, m_SendIOData.Buffer + bytes, rest);
    bSending = false;
    if (Socket != net::INVALID_SOCKET) error = PostSend(rest);
  }
  if (error) {
    m_Parent->ReportError(error, SocketHandle);
    ReleaseSocket();
  }
}

void TSocketClient::PostRecv() {
  int error = 0;
  {
    rtl::TLockGuard lock(SendCS);
    if (Socket == net::INVALID_SOCKET) return;
    std::memset(m_RecvIOData.Buffer, 0, IO_PIECE_SIZE);
    m_RecvIOData.SocketOper = OPER_RECEIVE;
    m_RecvIOData.DataBuf.len = IO_PIECE_SIZE;
    m_RecvIOData.DataBuf.buf = m_RecvIOData.Buffer;
    m_RecvIOData.Overlapped = {};
    ++m_PostRecvCnt;
    ++m_reference_cnt;
    error = net::StartRecv(Socket, m_RecvIOData.Buffer, IO_PIECE_SIZE, &m_RecvIOData.Overlapped);
    if (error) {
      --m_PostRecvCnt;
      --m_reference_cnt;  // the caller still holds its own reference
    }
  }
  if (error) {
    m_Parent->ReportError(error, SocketHandle);
    ReleaseSocket();
  }
}

void TSocketClient::RecvCompleted(uint32_t bytes) {
  m_RecvTotal += bytes;
  try {
    if (OnRecive) OnRecive(m_RecvIOData.Buffer, static_cast<int32_t>(bytes));
  } catch (...) {
    m_Parent->ReportError(errno, SocketHandle);
  }
  if (!bConnect)
    Close();
  else
    PostRecv();
}

void TSocketClient::Close() {
  if (!bClose.exchange(true)) dCloseTime = rtl::GetTickCount();
  ReleaseSocket();
}

void TSocketClient::ResetClient() {
  rtl::TLockGuard lock(SendCS);
  bSending = false;
  FreeMemNodes(m_SendFirst);
  m_SendFirst = m_SendLast = nullptr;
  m_SendQueued = 0;
  m_FreeTick = rtl::GetTickCount();
  m_RecvCount = 0;
  m_SendCount = 0;
  m_RecvTotal = 0;
  m_SendTotal = 0;
  m_reference_cnt = 0;
  m_PostRecvCnt = 0;
  m_Live = false;
  m_Announced = false;
  bConnect = false;
  RemoteIP.clear();
  Socket = net::INVALID_SOCKET;
  SocketHandle = 0;
  bClose = false;
  dCloseTime = 0;
  std::memset(m_RecvIOData.Buffer, 0, IO_PIECE_SIZE);
  m_RecvIOData.SocketHandle = 0;
  m_RecvIOData.Socket = net::INVALID_SOCKET;
}

// ---------------------------------------------------------------- TSocketServer

TSocketServer::TSocketServer(int32_t iWorkThreadCount)
    : m_hCompPort(std::make_unique<net::TCompletionPort>()),
      m_AcceptEvent(std::make_unique<net::TNetEvent>()),
      m_StopEvent(std::make_unique<net::TNetEvent>()) {
  m_AcceptList.SetName("AcceptList");
  m_ClientList.SetName("ClientList");
  m_ObjectList.SetName("ObjectList");
  m_TimeOutClient = m_TimeOutPool = rtl::GetTickCount();
  // A port that could not be created is reported by StartServer and StartClient, once OnError
  // can have been assigned.
  int n = iWorkThreadCount > 0 ? iWorkThreadCount : 2 * net::GetProcessorCount() + 2;
  m_WorkThreadCount = static_cast<uint16_t>(n);
  for (int i = 0; i < n; ++i) m_pWorkThreads.emplace_back([this] { WorkExecute(); });
}

TSocketServer::~TSocketServer() { Destroy(); }

void TSocketServer::Destroy() {
  std::lock_guard<std::mutex> destroyLock(m_DestroyLock);  // a second caller waits for the first
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Stop = true;
  // Calls already inside SendData, StartClient, ... finish before anything is torn down.
  while (m_Calls.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m_StopEvent->Set();
  {
    std::lock_guard<std::mutex> lock(m_WatchLock);
    if (m_pWatchThread.joinable()) m_pWatchThread.join();
  }
  m_hCompPort->Post(0, 0, StopPacket());
  for (auto& t : m_pWorkThreads)
    if (t.joinable()) t.join();

  // No thread of ours runs now: close every socket, then the port (which drops the failed
  // completions that closing queued), then free every object.
  net::TSocket listen = m_iListen.exchange(net::INVALID_SOCKET);
  if (listen != net::INVALID_SOCKET) {
    net::WSAEventSelect(listen, nullptr, 0);
    net::CloseSocket(listen);
  }
  std::vector<TSocketClient*> all;
  {
    rtl::TLockGuard lock(AcceptCS);
    m_AcceptList.MoveBeforeFirst();
    for (m_AcceptList.MoveNext(); !m_AcceptList.IsAfterLast(); m_AcceptList.MoveNext())
      all.push_back(static_cast<TSocketClient*>(m_AcceptList.Examine()));
    m_AcceptList.Clear();
    m_AcceptHash.Clear();
  }
  {
    rtl::TLockGuard lock(ClientCS);
    m_ClientList.MoveBeforeFirst();
    for (m_ClientList.MoveNext(); !m_ClientList.IsAfterLast(); m_ClientList.MoveNext())
      all.push_back(static_cast<TSocketClient*>(m_ClientList.Examine()));
    m_ClientList.Clear();
    m_ClientHash.Clear();
  }
  {
    rtl::TLockGuard lock(ObjectCS);
    m_ObjectList.MoveBeforeFirst();
    for (m_ObjectList.MoveNext(); !m_ObjectList.IsAfterLast(); m_ObjectList.MoveNext())
      all.push_back(static_cast<TSocketClient*>(m_ObjectList.Examine()));
    m_ObjectList.Clear();
  }
  for (TSocketClient* c : all) {
    net::TSocket s = c->Socket.exchange(net::INVALID_SOCKET);
    if (s != net::INVALID_SOCKET) net::CloseSocket(s);
    // An accept that completed but was never handled holds its new socket here.
    if (c->m_RecvIOData.SocketOper == OPER_ACCEPT && c->m_RecvIOData.Socket != net::INVALID_SOCKET) {
      net::CloseSocket(c->m_RecvIOData.Socket);
      c->m_RecvIOData.Socket = net::INVALID_SOCKET;
    }
  }
  m_hCompPort->Close();
  for (TSocketClient* c : all) FreeObject(c);
  FreeObject(m_pListenSocket);
  m_pListenSocket = nullptr;
}

void TSocketServer::ReportError(int32_t error, int32_t handle) {
  if (!OnError) return;
  try {
    OnError(error, handle);
  } catch (...) {
    // A failing error handler must not take a worker down with it.
  }
}

// ---- objects and handle numbers

bool TSocketServer::HandleInUse(int32_t h) {
  void* item = nullptr;
  if (m_pListenSocket && m_pListenSocket->SocketHandle == h) return true;
  return m_ClientHash.Find(h, item) || m_AcceptHash.Find(h, item);
}

int32_t TSocketServer::NextHandle() {
  std::lock_guard<std::mutex> lock(m_HandleLock);
  int32_t h = m_CurrSocketHandle;
  // Advance, wrapping back to 1000, past every number a live or pending connection holds.
  int32_t v = h;
  for (int guard = 0; guard < 1 << 20; ++guard) {
    v = static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
    if (v < 1000) v = 1000;
    if (!HandleInUse(v)) break;
  }
  m_CurrSocketHandle = v;
  return h;
}

TSocketClient* TSocketServer::AllocObject() {
  rtl::TLockGuard lock(ObjectCS);
  if (m_ObjectList.IsEmpty()) return nullptr;
  auto* c = static_cast<TSocketClient*>(m_ObjectList.First());
  m_ObjectList.DeleteAtCursor();
  return c;
}

void TSocketServer::ReleaseObject(TSocketClient* c) {
  if (!c) return;
  c->ResetClient();
  rtl::TLockGuard lock(ObjectCS);
  m_ObjectList.Add(c);
}

void TSocketServer::FreeObject(TSocketClient* c) { delete c; }

TSocketClient* TSocketServer::CreateSocketClient(net::TSocket s) {
  TSocketClient* c = AllocObject();
  if (!c && OnCreateClientSocket) {
    try {
      c = OnCreateClientSocket().release();
    } catch (...) {
      c = nullptr;
    }
  }
  if (!c) c = new TSocketClient;
  c->ResetClient();
  c->Socket = s;
  c->SocketHandle = NextHandle();
  c->m_Parent = this;
  c->m_RecvIOData.SocketHandle = c->SocketHandle;
  c->m_SendIOData.SocketHandle = c->SocketHandle;
  return c;
}

// ---- server mode

bool TSocketServer::StartServer(const std::string& sMainIP, int32_t iMainPort) {
  ++m_Calls;  // before looking at m_Stop: Destroy sets it, then waits for the calls in progress
  bool ok = false;
  if (CanStartListening()) {
    int error = 0;
    net::TSocket s = net::CreateListenSocket(sMainIP, iMainPort, &error);
    if (s == net::INVALID_SOCKET)
      ReportError(error, -1);
    else
      ok = ServeListener(s);
  }
  --m_Calls;
  return ok;
}

bool TSocketServer::StartServerOn(net::TSocket listening) {
  ++m_Calls;
  bool ok = false;
  if (listening == net::INVALID_SOCKET)
    ReportError(net::WSAENOTSOCK, -1);
  else if (CanStartListening())
    ok = ServeListener(listening);
  else
    net::CloseSocket(listening);
  --m_Calls;
  return ok;
}

bool TSocketServer::CanStartListening() {
  if (!m_Stop && !m_hCompPort->CreateError() && m_iListen == net::INVALID_SOCKET) return true;
  if (m_hCompPort->CreateError()) ReportError(m_hCompPort->CreateError(), -1);
  return false;
}

bool TSocketServer::ServeListener(net::TSocket s) {
  m_pListenSocket = CreateSocketClient(s);
  int error = m_hCompPort->Associate(s, reinterpret_cast<uintptr_t>(m_pListenSocket));
  if (!error) error = net::WSAEventSelect(s, m_AcceptEvent.get(), net::FD_ACCEPT);
  if (error) {
    net::CloseSocket(s);
    // Nothing was started on it: back to the pool, so that a second try makes its own.
    m_pListenSocket->Socket = net::INVALID_SOCKET;
    ReleaseObject(m_pListenSocket);
    m_pListenSocket = nullptr;
    ReportError(error, -1);
    return false;
  }
  m_iListen = s;
  m_LinkType = nServer;
  StartWatchThread();
  PostAccepts(kAcceptsPerPost);
  return true;
}

int32_t TSocketServer::GetListenPort() const {
  net::TSocket s = m_iListen;
  return s == net::INVALID_SOCKET ? -1 : net::GetLocalPort(s);
}

void TSocketServer::PostAccepts(int count) {
  for (int i = 0; i < count && !m_Stop && !m_AcceptPaused; ++i)
    if (!PostAccept()) break;
}

bool TSocketServer::PostAccept() {
  net::TSocket listen = m_iListen;
  if (listen == net::INVALID_SOCKET) return false;
  // The accepted socket is made by the accept itself and lands in the TIOData.
  TSocketClient* c = CreateSocketClient(net::INVALID_SOCKET);
  TIOData& io = c->m_RecvIOData;
  io.SocketOper = OPER_ACCEPT;
  io.Socket = net::INVALID_SOCKET;
  io.SocketHandle = c->SocketHandle;
  io.Overlapped = {};
  {
    rtl::TLockGuard lock(AcceptCS);
    m_AcceptHash.Insert(c->SocketHandle, c);
    m_AcceptList.Add(c);
  }
  int rc = net::StartAccept(listen, &io.Socket, &io.Overlapped);
  if (rc == 0) return true;
  {
    rtl::TLockGuard lock(AcceptCS);
    m_AcceptHash.Delete(c->SocketHandle);
    m_AcceptList.Remove(c);
  }
  ReleaseObject(c);
  ReportError(rc, -1);
  PauseAccepts(rc);
  return false;
}

void TSocketServer::PauseAccepts(int error) {
  if (error != EMFILE && error != ENFILE) return;
  m_AcceptPauseTick = rtl::GetTickCount();
  m_AcceptPaused = true;
}

uint32_t TSocketServer::AcceptPauseLeft(uint32_t now) {
  if (!m_AcceptPaused) return 0;
  const uint32_t passed = Elapsed(m_AcceptPauseTick, now);
  if (passed < kAcceptBackOffMs) return kAcceptBackOffMs - passed;
  // The connections that waited meanwhile gave no new edge: ask for them now.
  m_AcceptPaused = false;
  PostAccepts(kAcceptsPerPost);
  return m_AcceptPaused ? kAcceptBackOffMs : 0;
}

void TSocketServer::AcceptCompleted(TIOData* io, int error) {
  TSocketClient* c = nullptr;
  {
    rtl::TLockGuard lock(AcceptCS);
    void* item = nullptr;
    if (m_AcceptHash.Find(io->SocketHandle, item)) {
      c = static_cast<TSocketClient*>(item);
      m_AcceptHash.Delete(io->SocketHandle);
      m_AcceptList.Remove(c);
    }
  }
  if (!c) return;
  if (error) {
    // Closing the listening socket aborts the pending accepts: not worth a report.
    if (error != net::WSA_OPERATION_ABORTED) ReportError(error, -1);
    ReleaseObject(c);
    PauseAccepts(error);
    return;
  }
  net::TSocket s = io->Socket;
  c->Socket = s;
  std::string ip = net::GetPeerAddress(s);
  if (ip == "0.0.0.0") ip = "127.0.0.1";
  {
    rtl::TLockGuard lock(c->SendCS);
    c->RemoteIP = ip;
  }
  bool admitted = !m_Stop;
  if (admitted && OnCheckIP) {
    try {
      admitted = OnCheckIP(ip);
    } catch (...) {
      admitted = false;
    }
  }
  if (!admitted) {
    c->Socket = net::INVALID_SOCKET;
    net::CloseSocket(s);
    ReleaseObject(c);
    return;
  }
  // Pieces go out one at a time: with Nagle's rule each would wait for the peer's delayed
  // acknowledgement.
  net::SetNoDelay(s, true);
  c->m_ActiveTick = rtl::GetTickCount();
  c->bConnect = true;
  c->m_reference_cnt = 2;  // the connection's own, and this handler's until it is done
  c->m_Live = true;
  AddClient(c);
  int rc = m_hCompPort->Associate(s, reinterpret_cast<uintptr_t>(c));
  if (rc != 0) {
    ReportError(rc, c->SocketHandle);
    c->ReleaseSocket();
    c->Unref();
    return;
  }
  // OnConect comes before the first receive is posted, so it always precedes OnRecive.
  c->m_Announced = true;
  if (OnConect) {
    try {
      OnConect(ip, c->SocketHandle);
    } catch (...) {
      ReportError(ERROR_HANDLER_EXCEPTION, c->SocketHandle);
    }
  }
  c->PostRecv();
  c->Unref();
}

// ---- client mode

TSocketClient* TSocketServer::StartClient(const std::string& sMainIP, int32_t iMainPort, int32_t iTimeOut) {
  ++m_Calls;
  if (m_Stop || m_hCompPort->CreateError()) {
    if (m_hCompPort->CreateError()) ReportError(m_hCompPort->CreateError(), -1);
    --m_Calls;
    return nullptr;
  }
  int error = 0;
  net::TSocket s = net::CreateConnectSocket(sMainIP, iMainPort, iTimeOut, &error);
  if (s == net::INVALID_SOCKET) {
    ReportError(error, -1);
    --m_Calls;
    return nullptr;
  }
  net::SetNoDelay(s, true);
  TSocketClient* c = CreateSocketClient(s);
  int rc = m_hCompPort->Associate(s, reinterpret_cast<uintptr_t>(c));
  if (rc != 0) {
    ReportError(rc, -1);
    c->Socket = net::INVALID_SOCKET;
    net::CloseSocket(s);
    ReleaseObject(c);
    --m_Calls;
    return nullptr;
  }
  c->m_ActiveTick = rtl::GetTickCount();
  c->bConnect = true;
  c->m_reference_cnt = 2;
  c->m_Live = true;
  AddClient(c);
  m_LinkType = nClient;
  StartWatchThread();
  c->m_Announced = true;
  if (OnConect) {
    try {
      OnConect("", c->SocketHandle);
    } catch (...) {
      ReportError(ERROR_HANDLER_EXCEPTION, c->SocketHandle);
    }
  }
  c->PostRecv();
  c->Unref();
  --m_Calls;
  return c;
}

// ---- live connections

void TSocketServer::AddClient(TSocketClient* c) {
  rtl::TLockGuard lock(ClientCS);
  m_ClientHash.Insert(c->SocketHandle, c);
  m_ClientList.Add(c);
}

void TSocketServer::RemoveClient(TSocketClient* c) {
  {
    rtl::TLockGuard lock(ClientCS);
    m_ClientHash.Delete(c->SocketHandle);
    m_ClientList.Remove(c);
  }
  c->m_FreeTick = rtl::GetTickCount();
  // The handle number no longer finds the connection when OnDisconnect runs.
  if (c->m_Announced && c->OnDisconnect) {
    try {
      c->OnDisconnect();
    } catch (...) {
      ReportError(ERROR_HANDLER_EXCEPTION, c->SocketHandle);
    }
  }
  ReleaseObject(c);
}

TSocketClient* TSocketServer::FindClientRef(int32_t handle) {
  rtl::TLockGuard lock(ClientCS);
  void* item = nullptr;
  if (!m_ClientHash.Find(handle, item) || !item) return nullptr;
  auto* c = static_cast<TSocketClient*>(item);
  return c->TryRef() ? c : nullptr;
}

bool TSocketServer::PeerIsProcess(int32_t iSocketHandle, int32_t pid) {
  TSocketClient* c = FindClientRef(iSocketHandle);
  if (!c) return false;
  bool yes = false;
  {
    // The descriptor is not closed while SendCS is held.
    rtl::TLockGuard lock(c->SendCS);
    const net::TSocket s = c->Socket;
    yes = s != net::INVALID_SOCKET && net::PeerIsProcess(s, pid);
  }
  c->Unref();
  return yes;
}

int32_t TSocketServer::SendData(const void* pData, int32_t iDatalen, int32_t iSocketHandle) {
  if (iDatalen <= 0 || !pData) return 0;
  ++m_Calls;
  int32_t result = 0;
  if (!m_Stop) {
    if (TSocketClient* c = FindClientRef(iSocketHandle)) {
      result = c->SendData(pData, iDatalen);
      c->Unref();
    }
  }
  --m_Calls;
  return result;
}

void TSocketServer::SocketClientClose(int32_t iSocketHandle) {
  ++m_Calls;
  if (TSocketClient* c = m_Stop ? nullptr : FindClientRef(iSocketHandle)) {
    c->Close();
    c->Unref();
  }
  --m_Calls;
}

int32_t TSocketServer::GetClientCount() {
  rtl::TLockGuard lock(ClientCS);
  return m_ClientList.Count();
}

// ---- threads

void TSocketServer::StartWatchThread() {
  std::lock_guard<std::mutex> lock(m_WatchLock);
  if (!m_pWatchThread.joinable() && !m_Stop) m_pWatchThread = std::thread([this] { WatchExecute(); });
}

void TSocketServer::WatchExecute() {
  net::TNetEvent* events[2] = {m_StopEvent.get(), m_AcceptEvent.get()};
  while (!m_Stop) {
    uint32_t sweep = SweepInterval;
    uint32_t wait = sweep < kWatchWaitMs ? sweep : kWatchWaitMs;
    // While accepts are paused the accept event is not waited on: it would fire at once again.
    const uint32_t pause = AcceptPauseLeft(rtl::GetTickCount());
    if (pause > 0 && pause < wait) wait = pause;
    if (wait == 0) wait = 1;
    uint32_t r = net::WSAWaitForMultipleEvents(pause > 0 ? 1 : 2, events, static_cast<int>(wait));
    if (m_Stop) break;
    if (pause == 0 && r == net::WSA_WAIT_EVENT_0 + 1) {
      m_AcceptEvent->Reset();
      net::TNetworkEvents ne;
      int rc = net::WSAEnumNetworkEvents(m_iListen, m_AcceptEvent.get(), ne);
      if (rc != 0)
        ReportError(rc, -1);
      else if (ne.lNetworkEvents & net::FD_ACCEPT)
        PostAccepts(kAcceptsPerPost);
    }
    CheckTimeOut();
  }
}

void TSocketServer::WorkExecute() {
  for (;;) {
    net::TCompletion c;
    if (!m_hCompPort->GetQueuedCompletionStatus(c, -1)) return;
    if (c.Overlapped == StopPacket()) {
      m_hCompPort->Post(0, 0, StopPacket());  // for the next worker
      return;
    }
    try {
      HandleCompletion(c);
    } catch (...) {
      auto* client = reinterpret_cast<TSocketClient*>(c.Key);
      ReportError(ERROR_HANDLER_EXCEPTION, client ? client->SocketHandle.load() : -1);
    }
  }
}

void TSocketServer::HandleCompletion(const net::TCompletion& c) {
  auto* client = reinterpret_cast<TSocketClient*>(c.Key);
  if (!client || !c.Overlapped) return;
  if (c.Overlapped == FinalReleasePacket()) {
    RemoveClient(client);
    return;
  }
  TIOData* io = IODataOf(c.Overlapped);
  if (client == m_pListenSocket) {
    if (io->SocketOper == OPER_ACCEPT)
      AcceptCompleted(io, c.Error);
    else
      ReportError(ERROR_UNKNOWN_OPERATION, client->SocketHandle);
    return;
  }
  bool ok = c.Error == 0 && c.BytesTransferred > 0;
  if (ok) client->m_ActiveTick = rtl::GetTickCount();
  // A failed receive or send is the connection's error, reported once, before it closes; an
  // abort is only our own Close showing (and 0 bytes the peer's close).
  if (c.Error != 0 && c.Error != net::WSA_OPERATION_ABORTED && client->m_Live &&
      (io->SocketOper == OPER_RECEIVE || io->SocketOper == OPER_SEND))
    ReportError(c.Error, client->SocketHandle);
  switch (io->SocketOper) {
    case OPER_RECEIVE:
      // A failure or 0 bytes is how a peer's close or our own Close shows.
      if (ok) {
        client->RecvCompleted(c.BytesTransferred);
        ++client->m_RecvCount;
      } else {
        client->ReleaseSocket();
      }
      --client->m_PostRecvCnt;
      client->Unref();
      break;
    case OPER_SEND:
      if (ok) {
        client->SendCompleted(c.BytesTransferred);
      } else {
        client->ReleaseSocket();
        rtl::TLockGuard lock(client->SendCS);
        client->bSending = false;
      }
      client->Unref();
      break;
    default:
      ReportError(ERROR_UNKNOWN_OPERATION, client->SocketHandle);
      break;
  }
}

// ---- sweeps

void TSocketServer::CheckTimeOut() {
  uint32_t now = rtl::GetTickCount();
  uint32_t sweep = SweepInterval;
  if (Elapsed(m_TimeOutPool, now) >= sweep) {
    m_TimeOutPool = now;
    CheckPoolTimeOut(now);
  }
  if (Elapsed(m_TimeOutClient, now) >= sweep) {
    m_TimeOutClient = now;
    CheckClientTimeOut(now);
  }
}

void TSocketServer::CheckPoolTimeOut(uint32_t now) {
  std::vector<TSocketClient*> expired;
  {
    rtl::TLockGuard lock(ObjectCS);
    if (m_ObjectList.IsEmpty()) return;
    // From the end: the oldest objects were pooled first, at the front.
    m_ObjectList.MoveAfterLast();
    m_ObjectList.MovePrior();
    while (!m_ObjectList.IsBeforeFirst()) {
      auto* c = static_cast<TSocketClient*>(m_ObjectList.Examine());
      if (Elapsed(c->m_FreeTick, now) >= PoolTimeOut) {
        expired.push_back(c);
        m_ObjectList.DeleteAtCursor();  // the cursor moves to the following item
      }
      m_ObjectList.MovePrior();
    }
  }
  for (TSocketClient* c : expired) FreeObject(c);
}

void TSocketServer::CheckClientTimeOut(uint32_t now) {
  uint64_t limit = static_cast<uint64_t>(NoDataTime) * 1000u;
  rtl::TLockGuard lock(ClientCS);
  m_ClientList.MoveBeforeFirst();
  for (m_ClientList.MoveNext(); !m_ClientList.IsAfterLast(); m_ClientList.MoveNext()) {
    auto* c = static_cast<TSocketClient*>(m_ClientList.Examine());
    if (!c->bConnect || Elapsed(c->m_ActiveTick, now) >= limit) c->Close();
  }
}
