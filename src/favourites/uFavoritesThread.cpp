/*
 * Runs the online-favourites link on a worker thread that drains one queue every 50 ms. The window
 * thread queues requests (nSelf) and the socket callbacks queue received messages (nFavorites),
 * both as TMsgBuffer records in one singly linked list guarded by QueueCS. Reponse takes the whole
 * list under the lock and handles it outside: nSelf records connect if needed and are sent, and
 * nFavorites records go through a table to handlers that post to the main window. The account and
 * password sit behind m_AccountLock, and the copies that hold the password are wiped after use.
 * SocketHandle of -1 means no socket to send on.
 */
#include "favourites/uFavoritesThread.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"

using favourites::TMsgBuffer;
using favourites::TSvrType;

namespace {

// Heartbeat sends at most one 9000 message per 5000 ms of the injected clock.
constexpr uint64_t kHitInterval = 5000;  // ms between heartbeats
constexpr int kCycleSleep = 50;          // ms the worker sleeps between passes
// ClientReceive reads up to this many bytes per SyncRecv call.
constexpr int32_t kReadChunk = 4096;

}  // namespace

favourites::TMsgBuffer::~TMsgBuffer() {
  // Only records flagged Secret, the register and log-in payloads, are zeroed before the buffer is
  // freed.
  if (Secret && Buffer) Wipe(Buffer.get(), static_cast<size_t>(BufferLen));
}

// ---- the connection ----

TFavoritesClient::TFavoritesClient(TFavoritesServer* parent) : Parent(parent) {
  // The receive callback drains the socket in ClientReceive and always reports true.
  OnRecive = [this] {
    ClientReceive();
    return true;
  };
  OnDisconnect = [this] { ClientDisconnect(); };
}

// Reads until SyncRecv fails and feeds each chunk to this connection's framer. Every complete
// message is queued for the worker, tagged with this socket's handle, so FavoritesOffline can tell
// an old connection from the current one.
void TFavoritesClient::ClientReceive() {
  char buf[kReadChunk];
  const int32_t handle = GetSocketHandle();
  TFavoritesThread* owner = Parent->Owner;
  auto deliver = [owner, handle](const TFavoritesOutPacketed& h, const char* payload, int32_t len) {
    owner->AddQueue(favourites::nFavorites, h, payload, len, handle);
  };
  for (;;) {
    int32_t n = kReadChunk;
    if (!SyncRecv(buf, n)) {
      // The server closed: end the connection now rather than at the next idle sweep.
      if (!bConnect) Close();
      break;
    }
    ++m_iPos;
    if (!SpareStream.Append(buf, static_cast<size_t>(n), deliver)) {
      std::fprintf(stderr, "favourites: the server broke the framing (sign or size), disconnecting\n");
      // A broken stream ends the connection; Append has already emptied the framer.
      Close();
      return;
    }
  }
}

void TFavoritesClient::ClientDisconnect() {
  // Queues a made-up FavoritesOffline message with this handle, so the worker, not the socket
  // thread, changes state and tells the main window.
  const int32_t handle = GetSocketHandle();
  SpareStream.Clear();
  TFavoritesOutPacketed h = favourites::MakeHeader(::FavoritesOffline);
  Parent->Owner->AddQueue(favourites::nFavorites, h, nullptr, 0, handle);
  // Only this connection's handle is forgotten: a newer connection keeps its own.
  int32_t expected = handle;
  // Example: old connection 5 replaced by 7; the disconnect of 5 finds 7 in SocketHandle, the
  // exchange fails, and 7 stays.
  Parent->SocketHandle.compare_exchange_strong(expected, -1);
}

TFavoritesServer::TFavoritesServer(TFavoritesThread* owner) : Owner(owner) {
  // SendLen allows a whole message of the longest size. Both hooks below record the newest socket
  // handle, which SendMsgToFavorites sends on.
  SendLen = FAVORITES_MAX_MESSAGE;
  NoDataTime = 30;
  OnCreateClientSocket = [this](int32_t iSocketHandle) -> std::unique_ptr<TEventSocketClient> {
    SocketHandle = iSocketHandle;
    return std::make_unique<TFavoritesClient>(this);
  };
  OnGetClientSocketHandle = [this](int32_t iSocketHandle) { SocketHandle = iSocketHandle; };
}

TFavoritesServer::~TFavoritesServer() { Destroy(); }

// ---- the worker ----

TFavoritesThread::TFavoritesThread(std::string serverIP, int32_t port, std::string programFolder,
                                   vcl::HWND mainWnd, TClock clock)
    : m_FavoritesIP(std::move(serverIP)),
      m_FavoritesPort(port),
      m_ProgramFolder(std::move(programFolder)),
      m_MainWnd(mainWnd),
      m_Clock(clock ? std::move(clock) : TClock([] { return rtl::GetTickCount64(); })),
      m_FavoritesServer(std::make_unique<TFavoritesServer>(this)) {}

TFavoritesThread::~TFavoritesThread() {
  // Stop joins the worker first, and the server is destroyed before the list is freed, so neither
  // the worker nor a socket callback touches the queue while it is deleted; secret records are
  // wiped by their destructor.
  Stop();
  m_FavoritesServer->Destroy();
  TMsgBuffer* rec = First;
  First = Last = nullptr;
  while (rec) {
    TMsgBuffer* next = rec->Next;
    delete rec;
    rec = next;
  }
  std::lock_guard<std::mutex> lock(m_AccountLock);
  favourites::Wipe(m_UserPaw);
}

void TFavoritesThread::Start() {
  // A second Start while the thread runs does nothing.
  if (m_Thread.joinable()) return;
  m_Stop = false;
  m_Thread = std::thread([this] { Execute(); });
}

void TFavoritesThread::Stop() {
  m_Stop = true;
  // Blocks until the current pass and its 50 ms sleep end.
  if (m_Thread.joinable()) m_Thread.join();
}

void TFavoritesThread::Execute() {
  while (!m_Stop) {
    RunCycle();
    std::this_thread::sleep_for(std::chrono::milliseconds(kCycleSleep));
  }
}

void TFavoritesThread::RunCycle() {
  // Queued records are handled before the heartbeat in each pass.
  Reponse();
  Heartbeat();
}

void TFavoritesThread::Reponse() {
  TMsgBuffer* rec;
  {
    rtl::TLockGuard lock(QueueCS);
    rec = First;
    First = Last = nullptr;
  }
  while (rec) {
    // Owning each record as it is visited frees it after handling; Next is read while the record
    // is still alive.
    std::unique_ptr<TMsgBuffer> owned(rec);
    rec = rec->Next;
    if (owned->SvrType == favourites::nSelf)
      SendSelf(*owned);
    else if (owned->SvrType == favourites::nFavorites)
      Dispatch(*owned);
  }
}

void TFavoritesThread::Heartbeat() {
  uint64_t now = m_Clock();
  // m_dLastHit is empty before the first beat, so the first pass always sends. After that, with
  // the last beat at 10000, a now of 14999 waits and 15000 sends.
  if (m_dLastHit && now - *m_dLastHit < kHitInterval) return;
  m_dLastHit = now;
  // No connect is tried; with no socket the message is simply not sent.
  SendMsgToFavorites(favourites::MakeHeader(::FavoritesHit), nullptr, 0);
}

void TFavoritesThread::SendSelf(TMsgBuffer& rec) {
  // Register and log-in requests connect when there is no link or no recorded socket; other
  // requests are dropped while disconnected.
  if (rec.ConnectFirst) {
    if (!m_Connected || m_FavoritesServer->SocketHandle == -1) {
      if (!FavoritesConnect()) return;  // no server: the request is dropped, nothing shown
    }
  } else if (!m_Connected) {
    return;
  }
  bool sent = SendMsgToFavorites(rec.pOutpacket, rec.Buffer.get(), rec.BufferLen);
  // Counts only downloads actually sent, so FavoritesDownload accepts one reply per sent request.
  if (sent && rec.pOutpacket.MainType == ::FavoritesDownload) ++m_DownloadsPending;
}

bool TFavoritesThread::SendMsgToFavorites(const TFavoritesOutPacketed& pOutPacket, const char* pData,
                                          int32_t iDatalen) {
  // A negative length sends nothing; a null pData sends the header alone.
  if (iDatalen < 0) return false;
  std::string message = favourites::BuildMessage(
      pOutPacket, std::string_view(pData ? pData : "", pData ? static_cast<size_t>(iDatalen) : 0));
  bool sent = false;
  // Read once, so the check and the send use the same handle even if a socket hook changes
  // SocketHandle meanwhile.
  int32_t handle = m_FavoritesServer->SocketHandle;
  if (!message.empty() && handle != -1)
    sent = m_FavoritesServer->SendData(message.data(), static_cast<int32_t>(message.size()), handle) > 0;
  // The transport copied it; this copy may hold a password.
  favourites::Wipe(message);
  return sent;
}

bool TFavoritesThread::FavoritesConnect() {
  TEventSocketClient* c = m_FavoritesServer->StartClient(m_FavoritesIP, m_FavoritesPort, ConnectTimeOut);
  // A null client means no connection was made.
  if (!c) return false;
  // The socket handle itself arrives through the server's hooks, not here.
  m_Connected = true;
  return true;
}

// The password is wiped even when already disconnected. exchange(false) makes a second call close
// nothing and post nothing.
void TFavoritesThread::FavoritesDisConnect() {
  {
    std::lock_guard<std::mutex> lock(m_AccountLock);
    favourites::Wipe(m_UserPaw);
  }
  if (!m_Connected.exchange(false)) return;
  int32_t handle = m_FavoritesServer->SocketHandle;
  if (handle != -1) m_FavoritesServer->SocketClientClose(handle);
  vcl::PostMessage(m_MainWnd, WM_FAVORITES_OFFLINE);
}

// Copies pData into the record's own buffer, so the caller may wipe or free its data right after;
// a null or empty payload gives a record with no buffer. Records join the tail, so the worker sees
// them in arrival order.
void TFavoritesThread::AddQueue(TSvrType nSvrType, const TFavoritesOutPacketed& pOutPacket,
                                const char* pData, int32_t iDatalen, int32_t socketHandle,
                                bool connectFirst, bool secret) {
  auto rec = std::make_unique<TMsgBuffer>();
  rec->SvrType = nSvrType;
  rec->pOutpacket = pOutPacket;
  rec->SocketHandle = socketHandle;
  rec->ConnectFirst = connectFirst;
  rec->Secret = secret;
  if (pData && iDatalen > 0) {
    rec->Buffer = std::make_unique<char[]>(static_cast<size_t>(iDatalen));
    std::memcpy(rec->Buffer.get(), pData, static_cast<size_t>(iDatalen));
    rec->BufferLen = iDatalen;
  }
  rtl::TLockGuard lock(QueueCS);
  // From here the list owns the record; Reponse or the destructor frees it.
  TMsgBuffer* raw = rec.release();
  if (Last)
    Last->Next = raw;
  else
    First = raw;
  Last = raw;
}

// ---- requests (window thread) ----

std::string TFavoritesThread::UserID() const {
  std::lock_guard<std::mutex> lock(m_AccountLock);
  return m_UserID;
}

// The old password is zeroed before it is replaced, so its bytes are not left behind in the
// string's storage.
void TFavoritesThread::StoreAccount(const std::string& sUserID, const std::string& sUserPaw) {
  std::lock_guard<std::mutex> lock(m_AccountLock);
  m_UserID = sUserID;
  favourites::Wipe(m_UserPaw);
  m_UserPaw = sUserPaw;
}

void TFavoritesThread::QueueRequest(uint16_t mainType, const std::string& payload, bool connectFirst,
                                    bool secret) {
  if (payload.size() > static_cast<size_t>(FAVORITES_MAX_PAYLOAD)) return;  // never sent
  // The header carries the account stored at queue time, read under the lock.
  TFavoritesOutPacketed h = favourites::MakeHeader(mainType, UserID());
  // Socket handle 0 marks a record made on this side.
  AddQueue(favourites::nSelf, h, payload.data(), static_cast<int32_t>(payload.size()), 0, connectFirst,
           secret);
}

void TFavoritesThread::SendFavoritesReg(const std::string& sUserID, const std::string& sUserPaw) {
  // Stored first, so this request's header and later Delete and Download payloads carry this
  // account.
  StoreAccount(sUserID, sUserPaw);
  std::string payload = favourites::RegPayload(sUserID, sUserPaw);
  QueueRequest(::FavoritesReg, payload, true, true);
  // The payload holds the password; it is zeroed once AddQueue has copied it into a Secret record.
  favourites::Wipe(payload);
}

void TFavoritesThread::SendFavoritesOnline(const std::string& sUserID, const std::string& sUserPaw) {
  StoreAccount(sUserID, sUserPaw);
  std::string payload = favourites::OnlinePayload(sUserID, sUserPaw);
  QueueRequest(::FavoritesOnline, payload, true, true);
  favourites::Wipe(payload);
}

void TFavoritesThread::SendFavoritesUpload(const std::string& sFavoritesName,
                                           const std::string& sIntroduction,
                                           const std::string& sFilePath) {
  if (!OnlineOrDrop()) return;
  std::string file;
  // An unreadable file queues nothing. The upload is queued without ConnectFirst, so the worker
  // drops it unless a connection is live when it is handled.
  if (!rtl::ReadFileContents(sFilePath, file)) return;
  QueueRequest(::FavoritesUpload, favourites::UploadPayload(sFavoritesName, sIntroduction, file), false,
               false);
}

void TFavoritesThread::SendFavoritesDownlist() {
  // No payload: the header alone.
  if (OnlineOrDrop()) QueueRequest(::FavoritesDownlist, {}, false, false);
}

void TFavoritesThread::SendFavoritesClear() {
  if (OnlineOrDrop()) QueueRequest(::FavoritesClear, {}, false, false);
}

void TFavoritesThread::SendFavoritesDelete(const std::string& sFavoritesName) {
  if (OnlineOrDrop())
    QueueRequest(::FavoritesDelete, favourites::DeletePayload(UserID(), sFavoritesName), false, false);
}

void TFavoritesThread::SendFavoritesDownload(const std::string& sFavoritesName) {
  if (OnlineOrDrop())
    QueueRequest(::FavoritesDownload, favourites::DownloadPayload(UserID(), sFavoritesName), false, false);
}

// ---- dispatch (worker thread) ----

void TFavoritesThread::Dispatch(TMsgBuffer& rec) {
  using THandler = void (TFavoritesThread::*)(TMsgBuffer&);
  struct TRow {
    uint16_t MainType;
    THandler Handler;
  };
  // Upload, Clear and Delete replies are accepted and ignored.
  static constexpr TRow kTable[] = {
      {::FavoritesReg, &TFavoritesThread::FavoritesReg},
      {::FavoritesOnline, &TFavoritesThread::FavoritesOnline},
      {::FavoritesOffline, &TFavoritesThread::FavoritesOffline},
      {::FavoritesUpload, &TFavoritesThread::FavoritesIgnore},
      {::FavoritesDownlist, &TFavoritesThread::FavoritesDownlist},
      {::FavoritesClear, &TFavoritesThread::FavoritesIgnore},
      {::FavoritesDelete, &TFavoritesThread::FavoritesIgnore},
      {::FavoritesDownload, &TFavoritesThread::FavoritesDownload},
  };
  for (const TRow& row : kTable)
    if (row.MainType == rec.pOutpacket.MainType) return (this->*row.Handler)(rec);
  // 9000 and unknown types: dropped.
}

void TFavoritesThread::FavoritesReg(TMsgBuffer& rec) {
  // The result code goes to the main window as the message's parameter.
  vcl::PostMessage(m_MainWnd, WM_FAVORITES_REG, rec.pOutpacket.Result);
}

void TFavoritesThread::FavoritesOnline(TMsgBuffer& rec) {
  vcl::PostMessage(m_MainWnd, WM_FAVORITES_ONLINE, rec.pOutpacket.Result);
}

void TFavoritesThread::FavoritesOffline(TMsgBuffer& rec) {
  // A notice of a connection that a newer one has replaced changes nothing.
  int32_t current = m_FavoritesServer->SocketHandle;
  // A notice made on this side (handle 0), one from the current handle, or any notice when no
  // handle is recorded applies; one from a replaced handle, such as 5 after 7 took over, returns
  // here.
  if (rec.SocketHandle != 0 && current != -1 && current != rec.SocketHandle) return;
  m_Connected = false;
  vcl::PostMessage(m_MainWnd, WM_FAVORITES_OFFLINE);
}

void TFavoritesThread::FavoritesIgnore(TMsgBuffer&) {}

void TFavoritesThread::FavoritesDownlist(TMsgBuffer& rec) {
  // Error replies show nothing, and a list that arrives while no list window is registered is
  // dropped.
  if (rec.pOutpacket.Result != FAV_OK) return;
  vcl::HWND wnd = m_ListWnd.load();
  if (wnd == 0) return;
  // The copy ends with a zero byte so the receiver can read the list as C text; SendMessage waits
  // for the window, so the copy lives until the call returns and is freed after it.
  auto copy = std::make_unique<char[]>(static_cast<size_t>(rec.BufferLen) + 1);
  if (rec.BufferLen > 0) std::memcpy(copy.get(), rec.Buffer.get(), static_cast<size_t>(rec.BufferLen));
  copy[static_cast<size_t>(rec.BufferLen)] = '\0';
  vcl::SendMessage(wnd, WM_FAVORITES_DOWNLIST, reinterpret_cast<vcl::WPARAM>(copy.get()), rec.BufferLen);
}

void TFavoritesThread::FavoritesDownload(TMsgBuffer& rec) {
  // Only the reply to a download this run sent counts.
  int32_t pending = m_DownloadsPending.load();
  // Decrements only while the count is above zero, retrying with the reloaded value if another
  // thread changed it. Example: with 1 pending and two replies, the first takes it to 0 and is
  // shown, and the second returns.
  do {
    if (pending <= 0) return;
  } while (!m_DownloadsPending.compare_exchange_weak(pending, pending - 1));
  uint16_t result = rec.pOutpacket.Result;
  if (result == FAV_OK) {
    auto block = std::make_unique<favourites::TFavoritesDownload>();
    if (rec.BufferLen > 0) block->Bytes.assign(rec.Buffer.get(), static_cast<size_t>(rec.BufferLen));
    // The bytes travel in a block that the message owns; an error reply carries only its result
    // code.
    vcl::PostMessage(m_MainWnd, WM_FAVORITES_DOWN, result, vcl::TBlock(std::move(block)));
  } else {
    vcl::PostMessage(m_MainWnd, WM_FAVORITES_DOWN, result);
  }
}
