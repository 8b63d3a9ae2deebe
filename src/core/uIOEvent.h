// The event-select TCP transport: one worker thread waits on the connections' event objects
// (1-second waits, sweeps every 5 seconds), at most 62 connections, client mode. Sends are
// written whole from the sending thread and retried when the socket can write again;
// receiving is pull-style: OnRecive carries no data and the handler calls SyncRecv.
//
// Threads: OnCreateClientSocket and OnGetClientSocketHandle run on the caller of StartClient;
// OnRecive on the worker; OnDisconnect on whichever thread closes the connection (the worker's
// sweep or a caller of SocketClientClose), with ClientCS held; OnShutdown on the worker when the
// pool sweep destroys an object; OnError where the error is met.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/uHash.h"
#include "core/uIocpGlobal.h"
#include "core/uList.h"
#include "platform/rtl/SyncObjs.h"

class TEventSocketServer;

class TEventSocketClient {
 public:
  using TOnReceive = std::function<bool()>;

  TEventSocketClient();
  virtual ~TEventSocketClient();
  TEventSocketClient(const TEventSocketClient&) = delete;
  TEventSocketClient& operator=(const TEventSocketClient&) = delete;

  TOnDisConnect OnDisconnect;
  TOnReceive OnRecive;     // no data: read it with SyncRecv
  TOnSend OnSend;          // never fired
  TOnShutdown OnShutdown;

  // Queues the whole block and writes what the socket takes now; the rest goes out when the
  // socket can write again. iDataLen, or 0 for a length of 0 or less, above SendLen, or a
  // closed connection. A block that would leave more than SEND_QUEUE_LIMIT bytes (or two
  // blocks of SendLen, if more) waiting closes the connection after OnError(WSAENOBUFS,
  // handle), and answers 0.
  int32_t SendData(const void* pData, int32_t iDataLen);
  // One receive of up to iBuflen bytes: true with their number in iBuflen. False when nothing
  // is there now (bConnect stays true), or when the peer closed or the connection broke
  // (bConnect becomes false).
  bool SyncRecv(void* pBuf, int32_t& iBuflen);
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

  std::atomic<bool> bConnect{false};

 private:
  friend class TEventSocketServer;

  void HandleSend();
  bool AsyncSend();
  void Initialize();
  void Finalize();
  void ForceClose();

  // Guards the send queue and the socket descriptor.
  rtl::TCriticalSection SendCS;
  TMemNode* First = nullptr;
  TMemNode* Last = nullptr;
  int32_t m_FirstSent = 0;  // bytes of the head block already written
  int64_t m_SendQueued = 0;  // bytes of the queue not yet written
  TIOData RecvIOData;
  std::shared_ptr<net::TNetEvent> m_Event;  // shared with a worker pass that waits on it
  std::atomic<uint32_t> ActiveTick{0};
  std::atomic<uint32_t> FreeTick{0};
  std::atomic<int32_t> Socket{net::INVALID_SOCKET};
  std::atomic<int32_t> SocketHandle{0};
  int32_t m_iSendMaxlen = 8192;
  std::string RemoteIP;  // under SendCS
  bool bSending = false;
  TEventSocketServer* Parent = nullptr;
  std::atomic<int64_t> m_SendTotal{0};
  std::atomic<int32_t> m_SendCount{0};
  std::atomic<int64_t> m_RecvTotal{0};
  std::atomic<int32_t> m_RecvCount{0};
};

class TEventSocketServer {
 public:
  using TOnCreateClientSocket = std::function<std::unique_ptr<TEventSocketClient>(int32_t iSocketHandle)>;
  using TOnGetClientSocketHandle = std::function<void(int32_t iSocketHandle)>;

  static constexpr int32_t MAX_CLIENTS = 62;

  // iWorkThreadCount is not used: there is one worker, started by the first StartClient.
  explicit TEventSocketServer(int32_t iWorkThreadCount = 0);
  virtual ~TEventSocketServer();
  TEventSocketServer(const TEventSocketServer&) = delete;
  TEventSocketServer& operator=(const TEventSocketServer&) = delete;

  // Stops the worker, closes every live connection (each fires OnDisconnect), frees every
  // object. Afterwards every call answers 0 or null. The destructor calls it; a subclass whose
  // handlers use its own members calls it in its own destructor.
  void Destroy();

  TEventSocketClient* StartClient(const std::string& sMainIP, int32_t iMainPort, int32_t iTimeOut);
  int32_t SendData(const void* pData, int32_t iDatalen, int32_t iSocketHandle);
  void SocketClientClose(int32_t iSocketHandle);
  TEventSocketClient* CreateSocketClient(net::TSocket s);
  void FreeClient(TEventSocketClient* pSocket);
  int32_t GetClientCount();

  TOnCheckIP OnCheckIP;  // not used in client mode
  TOnConnect OnConect;   // never fired in client mode
  TOnCreateClientSocket OnCreateClientSocket;
  TOnError OnError;
  TOnGetClientSocketHandle OnGetClientSocketHandle;

  std::atomic<uint32_t> NoDataTime{30};       // idle time-out, seconds
  std::atomic<int32_t> SendLen{8192};         // the largest block SendData accepts
  std::atomic<uint32_t> SweepInterval{5000};  // ms between idle sweeps and between pool sweeps
  std::atomic<uint32_t> PoolTimeOut{60000};   // ms a pooled object may stay unused

 protected:
  int32_t m_CurrSocketHandle = 1000;  // under ClientCS

 private:
  friend class TEventSocketClient;

  void WorkExecute();
  void WorkPass();
  void ServeEvents(TEventSocketClient* c, int32_t handle, const std::shared_ptr<net::TNetEvent>& event);
  // Under ClientCS: the handle still names c, live, with the event of the served pass.
  bool IsServed(TEventSocketClient* c, int32_t handle, const std::shared_ptr<net::TNetEvent>& event);
  void CheckTimeOut();
  void ReportError(int32_t error, int32_t handle);
  void ReturnToPool(TEventSocketClient* c);

  std::atomic<uint32_t> m_TimeOutClient{0};
  std::atomic<uint32_t> m_TimeOutPool{0};
  std::thread m_pWorkThread;
  std::mutex m_WorkLock;
  TDoubleList m_ClientList;
  TIntHashLine m_ClientHash{1024};
  rtl::TCriticalSection ClientCS;
  TDoubleList m_ObjectPoolList;
  rtl::TCriticalSection ObjectCS;
  std::atomic<bool> m_Stop{false};
  std::atomic<int32_t> m_Calls{0};
  std::mutex m_DestroyLock;
  bool m_Destroyed = false;
  std::atomic<TLinkType> m_LinkType{nClient};
  // Wakes the worker: a connection was added, or the object is being destroyed.
  std::shared_ptr<net::TNetEvent> m_WakeEvent;
};
