// The page host's end of the link: the link thread TMainThread. It connects to the shell, logs
// in, sends the keep-alive every 5 seconds, writes the events the window thread queues to the
// socket, and turns the shell's commands into window messages for the host form
// (WM_IPC_BASE + MainMsg). When the link ends (a refused login, a lost connection, the shell's
// Close) it sets m_Stop and then m_bFree, which the host form's close timer turns into the end
// of the process.
//
// The link thread wakes as soon as its queue gains a record and otherwise every 50 ms, which is
// the cadence of the keep-alive check.
//
// The page host's link classes live in namespace pagehost: the shell's end uses the same
// class names, and the two ends meet in one process in tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/uMemIni.h"
#include "link/uIPCDefine.h"
#include "link/uSkiffIPC.h"

namespace pagehost {

class TSkiffServer;
class TIPCControl;

// ---- Queue records and the blocks posted to the host form -----------------------------------

enum TSvrType : uint8_t {
  tstRecv,  // a command from the shell, or the synthetic link-lost packet
  tstSend,  // an event to send
  tstURL,   // unused
};

struct TMsgBuffer {
  TSvrType SvrType = tstRecv;
  TOutPacketed pOutpacket;
  std::string Buffer;  // private copy of the payload
  int32_t BufferLen = 0;
};

inline constexpr size_t IPC_TEXT_FIELD_UNITS = 4096;

// $2B1B: open a URL in a tab (also posted by a start-page tile with BrHandle 0).
struct TOpenURLBlock {
  int32_t TabID = 0;
  char16_t URL[IPC_TEXT_FIELD_UNITS] = {};  // at most 4095 characters, zero-terminated
  int32_t BrHandle = 0;                     // the shell's tab sheet
};
static_assert(sizeof(TOpenURLBlock) == 8200);

// $2B1C: show the start page in a tab.
struct TStartBlock {
  int32_t TabID = 0;
  int32_t BrHandle = 0;
};
static_assert(sizeof(TStartBlock) == 8);

// $2B2E and $2B2F: show one tab, hide the others.
struct TShowHideBlock {
  int32_t ShowTabID = 0;
  int32_t HideTabID = 0;  // read, not used
};
static_assert(sizeof(TShowHideBlock) == 8);

// The host form's message for a command: WM_IPC_BASE + MainMsg.
constexpr uint32_t HostMessage(uint16_t MainMsg) { return WM_IPC_BASE + MainMsg; }

// ---- What the link thread needs of the host form ---------------------------------------------

// The page-area rectangle and the settings of the Login reply.
struct TPageAreaValues {
  int32_t m_iX = 0, m_iY = 0, m_iW = 0, m_iH = 0;
  int32_t NewPage = 0;
  bool IsSound = false;
  bool IsKillAD = false;
  int32_t Percentage = 0;
};

// The page-area lock: the link thread writes the values as one unit before it posts the
// message that tells the form to use them; the window thread reads them as one unit, so a
// frame never sees a width of one command and a height of another.
class TPageArea {
 public:
  void StoreLogin(const TIPCLoginReply& reply);
  // IPC_Config: the settings only, the page area stays.
  void StoreConfig(const TIPCLoginReply& config);
  void StoreMove(const TIPCRect& rect);
  TPageAreaValues Read() const;

 private:
  mutable std::mutex m_Lock;
  TPageAreaValues m_Values;
};

// The host form as the link thread sees it. Every call comes from the link thread; a block
// posted belongs to the form from then on.
class IHostForm {
 public:
  virtual ~IHostForm() = default;
  // A message whose wParam is a number (a TabID or 0).
  virtual void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void PostOpenURLBlock(uint32_t Msg, std::unique_ptr<TOpenURLBlock> block) = 0;
  virtual void PostStartBlock(uint32_t Msg, std::unique_ptr<TStartBlock> block) = 0;
  virtual void PostShowHideBlock(uint32_t Msg, std::unique_ptr<TShowHideBlock> block) = 0;
  virtual TPageArea& PageArea() = 0;
};

// ---- The link thread ------------------------------------------------------------------------

class TMainThread {
 public:
  static constexpr uint32_t kCycleMs = 50;
  static constexpr uint32_t kHitIntervalMs = 5000;
  static constexpr int32_t kConnectTimeOut = 10;  // seconds

  // Starts the link thread at once. The form must outlive it.
  explicit TMainThread(IHostForm& form);
  ~TMainThread();
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  // Window thread, right after construction: connects to 127.0.0.1:iPort (waiting up to 10
  // seconds) and queues the login. False, and the link stopped, when it cannot connect.
  bool StartIPC(const std::string& sSession, int32_t iPort);

  // Thread-safe producer entry; an echoed keep-alive is dropped.
  void AddQueue(TSvrType SvrType, const TOutPacketed& pOutPacket, const void* pData,
                int32_t iDatalen);
  void AddQueue(TSvrType SvrType, const TIPCPacket& packet);

  // The link's connection gets the block; nothing is sent when there is none.
  void SendMsgToSkiff(const void* pData, int32_t iDatalen);
  // The sending routine: header (DataSize = iDatalen) and payload.
  void IPCSendMsg(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen);
  void PollHit();

  // The link is usable: events may be queued.
  bool LinkUsable() const { return !m_Stop && m_IPCControl != nullptr; }
  // Logged in: the shell has accepted the session.
  bool LoggedIn() const { return m_LoggedIn; }
  // Keep-alives sent so far.
  int32_t HitCount() const { return m_HitCount; }

  // The link has ended: no more polling, sending or dispatching.
  std::atomic<bool> m_Stop{false};
  // Set by the link thread once it has seen m_Stop; the close timer ends the process on it.
  std::atomic<bool> m_bFree{false};

  // The event builder, for the window thread.
  std::unique_ptr<TIPCControl> m_IPCControl;

 private:
  void Execute();
  void Reponse();
  // False when the link has stopped and the rest of the pass is dropped.
  bool Handle(TMsgBuffer& rec);
  void HandleCommand(const TMsgBuffer& rec);
  void PostFocus(int32_t TabID);

  IHostForm& m_Form;

  std::mutex QueueCS;
  std::condition_variable m_QueueWake;
  std::vector<TMsgBuffer> m_Queue;
  bool m_Terminated = false;

  uint32_t m_LastSendHit = 0;
  std::atomic<int32_t> m_HitCount{0};
  std::atomic<bool> m_LoggedIn{false};
  std::atomic<int32_t> m_LinkHandle{0};  // the connection's handle number; 0 without one
  TMemStreamIniFile pMemStream;

  std::thread m_Thread;
  // Declared last so that it is destroyed first: its workers may still queue while it ends.
  std::unique_ptr<TSkiffServer> m_IPCClient;
};

// The link thread of the running page host (set by the host form that creates it).
extern TMainThread* g_MainThread;

// The address the shell's first tab will open, read once and removed as the session is; empty
// when the shell gave none.
std::string ReadFirstAddress();

// Reads the page host's start parameters: the session from the environment (and removes it
// there, so the page host's own children do not inherit it) and the shell's port from the
// first command-line argument. False when the session is blank or the port is not a number
// from 1 to 65535: the page host then ends without connecting.
bool ReadLinkArguments(int argc, const char* const* argv, std::string& sSession, int32_t& iPort);

}  // namespace pagehost
