// The completion-port TCP transport. One TSocketServer runs as a server (listens and accepts)
// or as a client (connects out); every connection is a TSocketClient addressed by a handle
// number (1000 upward). Sends are queued in pieces of 4096 bytes with one send outstanding;
// one receive of up to 4096 bytes is outstanding per connection. Connection objects are pooled.
//
// Threads: OnCreateClientSocket runs on whichever thread needs an object; OnCheckIP and
// OnConect (server mode) on the worker that completed the accept, OnConect (client mode) on
// the caller of StartClient; OnRecive and OnDisconnect on workers; OnError wherever the error
// is met. Events of one connection never overlap: OnConect, then OnRecive calls one at a time,
// then exactly one OnDisconnect. Handlers must not block and must not destroy the server.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/uHash.h"
#include "core/uIocpGlobal.h"
#include "core/uList.h"
#include "platform/rtl/SyncObjs.h"

class TSocketServer;

using TOnReceive = std::function<bool(const char* pData, int32_t iDataLen)>;

class TSocketClient {
 public:
  TSocketClient();
  virtual ~TSocketClient();
  TSocketClient(const TSocketClient&) = delete;
  TSocketClient& operator=(const TSocketClient&) = delete;

  // Set these once (in the factory); they stay with the object when it is reused.
  TOnDisConnect OnDisconnect;
  TOnReceive OnRecive;
  TOnSend OnSend;          // never fired
  TOnShutdown OnShutdown;  // never fired

  // Queues a copy of the bytes; iDataLen, or 0 for a length of 0 or less or a closed connection.
  // Bytes beyond SEND_QUEUE_LIMIT waiting to go out close the connection after
  // OnError(WSAENOBUFS, handle), and answer 0.
  int32_t SendData(const void* pData, int32_t iDataLen);
  // Closes the connection; OnDisconnect follows on a worker once its operations have ended.
  void Close();

  int32_t GetSocketHandle() const { return SocketHandle; }
  int64_t GetRecvTotal() const { return m_RecvTotal; }
  int64_t GetSendTotal() const { return m_SendTotal; }
  int32_t GetRecvCount() const { return m_RecvCount; }
  int32_t GetSendCount() const { return m_SendCount; }
  std::string GetRemoteIP() {
    rtl::TLockGuard lock(SendCS);
    return RemoteIP;
  }

  // Cleared to ask for the connection to be closed after the current receive.
  std::atomic<bool> bConnect{false};

 private:
  friend class TSocketServer;

  bool TryRef();
  void Unref();
  // Drops the connection's own reference: closes the socket (its pending operations then fail)
  // and frees the send queue. Only the first call does anything.
  void ReleaseSocket();
  int32_t QueueSend(const char* pData, int32_t iDataLen);
  int PostSend(uint32_t len);  // under SendCS; 0 or the error of the failed start
  void PostRecv();
  void SendCompleted(uint32_t bytes);
  void RecvCompleted(uint32_t bytes);
  void ResetClient();

  // Guards the send queue, bSending and the socket descriptor (so it is never closed while
  // an operation is being started on it).
  rtl::TCriticalSection SendCS;
  TMemNode* m_SendFirst = nullptr;
  TMemNode* m_SendLast = nullptr;
  int64_t m_SendQueued = 0;  // bytes in the queue, at most SEND_QUEUE_LIMIT
  std::atomic<int32_t> m_PostRecvCnt{0};
  TIOData m_RecvIOData;
  TIOData m_SendIOData;
  std::atomic<uint32_t> m_FreeTick{0};
  std::atomic<uint32_t> m_ActiveTick{0};
  std::atomic<int32_t> Socket{net::INVALID_SOCKET};
  std::atomic<int32_t> SocketHandle{0};
  bool bSending = false;
  std::string RemoteIP;  // under SendCS
  // The connection's own reference plus one per operation in flight or call in progress;
  // reaching 0 posts the final release.
  std::atomic<int32_t> m_reference_cnt{0};
  std::atomic<bool> m_Live{false};
  bool m_Announced = false;  // OnConect was fired, so OnDisconnect is owed
  TSocketServer* m_Parent = nullptr;
  std::atomic<int64_t> m_RecvTotal{0};
  std::atomic<int32_t> m_RecvCount{0};
  std::atomic<int64_t> m_SendTotal{0};
  std::atomic<int32_t> m_SendCount{0};
  std::atomic<bool> bClose{false};
  std::atomic<uint32_t> dCloseTime{0};
};

class TSocketServer {
 public:
  using TOnCreateClientSocket = std::function<std::unique_ptr<TSocketClient>()>;

  // Starts the worker threads: iWorkThreadCount, or twice the processors plus 2 for 0.
  explicit TSocketServer(int32_t iWorkThreadCount = 0);
  virtual ~TSocketServer();
  TSocketServer(const TSocketServer&) = delete;
  TSocketServer& operator=(const TSocketServer&) = delete;

  // Listens on sMainIP ("0.0.0.0": every local address; "127.0.0.1": this machine only) and
  // iMainPort (0: a free port, see GetListenPort). False after reporting the error.
  bool StartServer(const std::string& sMainIP, int32_t iMainPort);
  // Serves a socket that is already bound and listening (made before this server existed); the
  // server owns it from now on, also when it answers false after reporting the error.
  bool StartServerOn(net::TSocket listening);
  // Connects out; the connection or null after OnError(error, -1).
  TSocketClient* StartClient(const std::string& sMainIP, int32_t iMainPort, int32_t iTimeOut);

  // Stops the threads and closes every connection without firing events; frees every object.
  // Returns within the time the workers take to finish their current handlers. Afterwards
  // every call answers 0 or null. The destructor calls it; a subclass whose handlers use its
  // own members calls it in its own destructor, before those members go.
  void Destroy();

  int32_t SendData(const void* pData, int32_t iDatalen, int32_t iSocketHandle);
  void SocketClientClose(int32_t iSocketHandle);

  int32_t GetListenPort() const;
  // True when the far end of the live connection iSocketHandle belongs to process pid.
  bool PeerIsProcess(int32_t iSocketHandle, int32_t pid);
  int32_t GetWorkThreadCount() const { return static_cast<int32_t>(m_pWorkThreads.size()); }
  // Live connections.
  int32_t GetClientCount();

  // Set before starting.
  TOnCheckIP OnCheckIP;
  TOnConnect OnConect;
  TOnCreateClientSocket OnCreateClientSocket;
  TOnError OnError;

  // May be changed at any time; the watch thread looks at them at least once a second.
  std::atomic<uint32_t> NoDataTime{30};        // idle time-out, seconds
  std::atomic<int32_t> SendLen{8192};          // for users sizing their buffers; not used here
  std::atomic<uint32_t> SweepInterval{10000};  // ms between idle sweeps and between pool sweeps
  std::atomic<uint32_t> PoolTimeOut{60000};    // ms a pooled object may stay unused
  static constexpr uint32_t kAcceptBackOffMs = 100;

 protected:
  std::atomic<int32_t> m_CurrSocketHandle{1000};

 private:
  friend class TSocketClient;

  TSocketClient* CreateSocketClient(net::TSocket s);
  int32_t NextHandle();
  bool HandleInUse(int32_t h);
  TSocketClient* AllocObject();
  void ReleaseObject(TSocketClient* c);
  void FreeObject(TSocketClient* c);
  // Not stopped, the port made and no listener yet; reports a port that could not be made.
  bool CanStartListening();
  // Puts the listener on the port and starts accepting; closes it after reporting a failure.
  bool ServeListener(net::TSocket s);
  void PostAccepts(int count);
  bool PostAccept();
  // Out of descriptors: accepting again at once would only fail again, so the watch thread
  // waits kAcceptBackOffMs before it posts new accepts.
  void PauseAccepts(int error);
  // The watch thread's wait while accepts are paused; posts them again once the pause is over.
  uint32_t AcceptPauseLeft(uint32_t now);
  void AcceptCompleted(TIOData* io, int error);
  void AddClient(TSocketClient* c);
  void RemoveClient(TSocketClient* c);
  void StartWatchThread();
  void WatchExecute();
  void WorkExecute();
  void HandleCompletion(const net::TCompletion& c);
  void CheckTimeOut();
  void CheckPoolTimeOut(uint32_t now);
  void CheckClientTimeOut(uint32_t now);
  void ReportError(int32_t error, int32_t handle);
  // Finds a live connection and holds it (Unref when done); null when there is none.
  TSocketClient* FindClientRef(int32_t handle);

  std::atomic<bool> m_AcceptPaused{false};
  std::atomic<uint32_t> m_AcceptPauseTick{0};
  std::atomic<uint32_t> m_TimeOutClient{0};
  std::atomic<uint32_t> m_TimeOutPool{0};

  std::thread m_pWatchThread;
  std::mutex m_WatchLock;
  std::vector<std::thread> m_pWorkThreads;

  TIntHashLine m_AcceptHash{1024};
  TSingleList m_AcceptList;
  rtl::TCriticalSection AcceptCS;
  TIntHashLine m_ClientHash{1024};
  TSingleList m_ClientList;
  rtl::TCriticalSection ClientCS;
  TDoubleList m_ObjectList;
  rtl::TCriticalSection ObjectCS;
  std::mutex m_HandleLock;

  std::unique_ptr<net::TCompletionPort> m_hCompPort;
  std::atomic<TLinkType> m_LinkType{nServer};
  std::unique_ptr<net::TNetEvent> m_AcceptEvent;
  std::unique_ptr<net::TNetEvent> m_StopEvent;
  std::atomic<bool> m_Stop{false};
  std::mutex m_DestroyLock;
  bool m_Destroyed = false;
  std::atomic<int32_t> m_Calls{0};  // public calls in progress; Destroy waits for them
  std::atomic<net::TSocket> m_iListen{net::INVALID_SOCKET};
  TSocketClient* m_pListenSocket = nullptr;
  uint16_t m_WorkThreadCount = 0;
};
