// The client side of the online favourites link: one connection to the favourites server
// through the event-select transport in client mode, and the worker TFavoritesThread that
// connects, sends queued requests and the heartbeat, and turns replies into window messages.
//
// Threads: the window thread calls the Send* requests and FavoritesDisConnect; the transport's
// worker runs ClientReceive and ClientDisconnect (they only queue records); this worker runs
// Execute: connects (register and log-in carry "connect first", so the window never waits),
// sends, beats, dispatches. QueueCS guards First and Last only; m_Connected, the list form's
// handle and the server's SocketHandle are atomics. The worker never touches a window: it posts
// to the main window and sends the list synchronously to the list form's handle.
//
// The password lives in m_UserPaw only: never written to a file, traced or printed, and wiped
// at log-out and at the end, as is every payload copy that carries it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/uIOEvent.h"
#include "favourites/uFavoritesNet.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/vcl/Messages.h"

// To the main window (posted, WPARAM = the reply's Result).
inline constexpr vcl::UINT WM_FAVORITES_REG = vcl::WM_USER + 600;      // $0658
inline constexpr vcl::UINT WM_FAVORITES_ONLINE = vcl::WM_USER + 601;   // $0659
inline constexpr vcl::UINT WM_FAVORITES_OFFLINE = vcl::WM_USER + 602;  // $065A, no parameters
// To the list form (sent): WPARAM = payload followed by one zero byte, LPARAM = its length.
inline constexpr vcl::UINT WM_FAVORITES_DOWNLIST = vcl::WM_USER + 603;  // $065B
// To the main window (posted): WPARAM = Result; with 0 the block is a TFavoritesDownload.
inline constexpr vcl::UINT WM_FAVORITES_DOWN = vcl::WM_USER + 604;  // $065C

inline constexpr const char* FAVORITES_DEFAULT_SERVER = "192.0.2.1";
inline constexpr int32_t FAVORITES_DEFAULT_PORT = 22000;

namespace favourites {

enum TSvrType : int32_t { nSelf, nFavorites };

// One queued record: a request to send, or a message received (or made up) to dispatch.
struct TMsgBuffer {
  TSvrType SvrType = nSelf;
  TFavoritesOutPacketed pOutpacket{};
  int32_t SocketHandle = 0;  // the connection a received message came from
  std::unique_ptr<char[]> Buffer;
  int32_t BufferLen = 0;
  bool ConnectFirst = false;  // register and log-in: connect when there is no connection
  bool Secret = false;        // the payload holds the password: wiped before it is freed
  TMsgBuffer* Next = nullptr;

  ~TMsgBuffer();
};

// The bytes of a downloaded Favorites.xml, posted to the window with WM_FAVORITES_DOWN.
struct TFavoritesDownload {
  std::string Bytes;
};

}  // namespace favourites

// The requests the forms make; the worker answers them, tests record them.
class IFavoritesRequests {
 public:
  virtual ~IFavoritesRequests() = default;
  virtual void SendFavoritesReg(const std::string& sUserID, const std::string& sUserPaw) = 0;
  virtual void SendFavoritesOnline(const std::string& sUserID, const std::string& sUserPaw) = 0;
  virtual void SendFavoritesUpload(const std::string& sFavoritesName, const std::string& sIntroduction,
                                   const std::string& sFilePath) = 0;
  virtual void SendFavoritesDownlist() = 0;
  virtual void SendFavoritesClear() = 0;
  virtual void SendFavoritesDelete(const std::string& sFavoritesName) = 0;
  virtual void SendFavoritesDownload(const std::string& sFavoritesName) = 0;
  // The list form's handle, 0 for none.
  virtual void SetListWindow(vcl::HWND wnd) = 0;
};

class TFavoritesThread;
class TFavoritesServer;

class TFavoritesClient : public TEventSocketClient {
 public:
  explicit TFavoritesClient(TFavoritesServer* parent);

  void ClientReceive();
  void ClientDisconnect();

  TFavoritesFramer SpareStream;
  int64_t m_iPos = 0;  // reads so far
  TFavoritesServer* Parent;
};

class TFavoritesServer : public TEventSocketServer {
 public:
  explicit TFavoritesServer(TFavoritesThread* owner);
  ~TFavoritesServer() override;

  TFavoritesThread* Owner;
  std::atomic<int32_t> SocketHandle{-1};
};

class TFavoritesThread : public IFavoritesRequests {
 public:
  // Milliseconds of a monotonic clock; tests drive their own.
  using TClock = std::function<uint64_t()>;

  TFavoritesThread(std::string serverIP, int32_t port, std::string programFolder, vcl::HWND mainWnd,
                   TClock clock = {});
  ~TFavoritesThread() override;
  TFavoritesThread(const TFavoritesThread&) = delete;
  TFavoritesThread& operator=(const TFavoritesThread&) = delete;

  // The worker loop on a thread of its own, until Stop.
  void Start();
  void Stop();
  // One pass of the loop without its sleep: Reponse, then the heartbeat.
  void RunCycle();

  // Requests (window thread).
  void SendFavoritesReg(const std::string& sUserID, const std::string& sUserPaw) override;
  void SendFavoritesOnline(const std::string& sUserID, const std::string& sUserPaw) override;
  void SendFavoritesUpload(const std::string& sFavoritesName, const std::string& sIntroduction,
                           const std::string& sFilePath) override;
  void SendFavoritesDownlist() override;
  void SendFavoritesClear() override;
  void SendFavoritesDelete(const std::string& sFavoritesName) override;
  void SendFavoritesDownload(const std::string& sFavoritesName) override;

  // Connects with the transport's 10-second time-out on the calling thread (the worker).
  bool FavoritesConnect();
  // Log-out: closes the connection, forgets the password, posts the offline state.
  void FavoritesDisConnect();

  // Any thread.
  void AddQueue(favourites::TSvrType nSvrType, const TFavoritesOutPacketed& pOutPacket,
                const char* pData, int32_t iDatalen, int32_t socketHandle = 0, bool connectFirst = false,
                bool secret = false);
  // Worker thread: header and payload in one block to the current connection.
  bool SendMsgToFavorites(const TFavoritesOutPacketed& pOutPacket, const char* pData, int32_t iDatalen);

  // The list form's handle: published before its first list request, cleared before it is
  // destroyed.
  void SetListWindow(vcl::HWND wnd) override { m_ListWnd.store(wnd); }

  bool Connected() const { return m_Connected.load(); }
  std::string UserID() const;
  const std::string& ProgramFolder() const { return m_ProgramFolder; }
  TFavoritesServer& Server() { return *m_FavoritesServer; }
  // Seconds a connect may take (10; tests shorten it).
  int32_t ConnectTimeOut = 10;

 private:
  friend class TFavoritesClient;

  void Execute();
  void Reponse();
  void Heartbeat();
  void SendSelf(favourites::TMsgBuffer& rec);
  void Dispatch(favourites::TMsgBuffer& rec);
  void QueueRequest(uint16_t mainType, const std::string& payload, bool connectFirst, bool secret);
  void StoreAccount(const std::string& sUserID, const std::string& sUserPaw);
  bool OnlineOrDrop() const { return m_Connected.load(); }

  // The dispatch table.
  void FavoritesReg(favourites::TMsgBuffer& rec);
  void FavoritesOnline(favourites::TMsgBuffer& rec);
  void FavoritesOffline(favourites::TMsgBuffer& rec);
  void FavoritesIgnore(favourites::TMsgBuffer& rec);
  void FavoritesDownlist(favourites::TMsgBuffer& rec);
  void FavoritesDownload(favourites::TMsgBuffer& rec);

  std::string m_FavoritesIP;
  int32_t m_FavoritesPort;
  std::string m_ProgramFolder;
  vcl::HWND m_MainWnd;
  TClock m_Clock;

  mutable std::mutex m_AccountLock;  // m_UserID, m_UserPaw
  std::string m_UserID;
  std::string m_UserPaw;
  std::optional<uint64_t> m_dLastHit;  // none at creation: the first beat goes at once

  rtl::TCriticalSection QueueCS;
  favourites::TMsgBuffer* First = nullptr;
  favourites::TMsgBuffer* Last = nullptr;

  std::unique_ptr<TFavoritesServer> m_FavoritesServer;
  std::atomic<bool> m_Connected{false};
  std::atomic<vcl::HWND> m_ListWnd{0};
  // Downloads sent this run whose reply has not come yet; a 7008 counts only against one.
  std::atomic<int32_t> m_DownloadsPending{0};

  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};
