// Recording doubles for the two ends of the page-host link: the shell's main window and the page
// host's host form as sinks that record what they were posted, and raw loopback peers that
// speak the wire format byte for byte (to play a misbehaving page host or shell).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pagehost/uMainThread.h"
#include "platform/rtl/TextFields.h"
#include "link/uIPCFrame.h"
#include "link/uSkiffIPC.h"
#include "shell/uMainThread.h"

namespace linktest {

// Polls pred until it holds or timeoutMs pass; the result of the last poll.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

// ---- the shell's main window ----------------------------------------------------------------

struct TShellPost {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  bool Sent = false;  // SendURLBlock rather than a post
  std::optional<TURLBlock> URLBlock;
  std::optional<TADBlock> ADBlock;
  std::optional<TFrmBatch> Batch;
};

class FakeShellWindow : public IShellWindow {
 public:
  FakeShellWindow();

  void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) override;
  void PostURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block, intptr_t lParam) override;
  void PostADBlock(uint32_t Msg, std::unique_ptr<TADBlock> block) override;
  void PostFrmBatch(uint32_t Msg, std::unique_ptr<TFrmBatch> batch) override;
  intptr_t SendURLBlock(uint32_t Msg, std::unique_ptr<TURLBlock> block) override;
  rtl::TCriticalSection& TabListCS() override { return m_TabCS; }
  TTabLinkState* FindTab(int32_t TabID) override;
  TIPCRect GetBrPostion() override { return Rect; }
  void SetIsKillAD(bool v) override { Config.IsKillAD = v; }
  TShellLoginConfig GetLoginConfig() override { return Config; }

  // Test side.
  std::vector<TShellPost> Posts();
  std::vector<TShellPost> PostsOf(uint32_t Msg);
  size_t CountOf(uint32_t Msg);
  // Every notification posted so far, in order, over all batches.
  std::vector<TOutPacketed> Notifications();
  // Adds a tab record; read it back with Tab under the lock.
  void AddTab(int32_t TabID, const TTabLinkState& state = {});
  TTabLinkState Tab(int32_t TabID);
  // While closed, SendURLBlock waits (the pump is blocked in $2BD8).
  void CloseSendGate();
  void OpenSendGate();
  bool InSend() const { return m_InSend; }

  TIPCRect Rect{10, 20, 800, 600};
  TShellLoginConfig Config{1, true, true};  // IsKillAD on: the pump must switch it off

 private:
  void Record(TShellPost post);

  std::mutex m_Lock;
  std::condition_variable m_GateCv;
  bool m_GateOpen = true;
  std::atomic<bool> m_InSend{false};
  std::vector<TShellPost> m_Posts;
  rtl::TCriticalSection m_TabCS;
  std::map<int32_t, TTabLinkState> m_Tabs;
};

// ---- the page host's host form --------------------------------------------------------------

struct THostPost {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  std::optional<pagehost::TOpenURLBlock> OpenURL;
  std::optional<pagehost::TStartBlock> Start;
  std::optional<pagehost::TShowHideBlock> ShowHide;
  pagehost::TPageAreaValues AreaAtPost;  // the page area as the form would read it then
};

class FakeHostForm : public pagehost::IHostForm {
 public:
  void PostMessage(uint32_t Msg, uintptr_t wParam, intptr_t lParam) override;
  void PostOpenURLBlock(uint32_t Msg, std::unique_ptr<pagehost::TOpenURLBlock> block) override;
  void PostStartBlock(uint32_t Msg, std::unique_ptr<pagehost::TStartBlock> block) override;
  void PostShowHideBlock(uint32_t Msg, std::unique_ptr<pagehost::TShowHideBlock> block) override;
  pagehost::TPageArea& PageArea() override { return m_Area; }

  std::vector<THostPost> Posts();
  size_t Count();
  size_t CountOf(uint32_t Msg);
  // Blocks until at least n posts have arrived (or timeoutMs); the posts so far.
  std::vector<THostPost> WaitForPosts(size_t n, int timeoutMs = 10000);
  void Clear();

 private:
  void Record(THostPost post);

  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::vector<THostPost> m_Posts;
  pagehost::TPageArea m_Area;
};

// ---- raw loopback peers ---------------------------------------------------------------------

// One TCP connection, blocking, with time-outs; frames parsed with the link's own reader.
class RawConnection {
 public:
  explicit RawConnection(int fd = -1) : m_Fd(fd) {}
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Connects to 127.0.0.1:port.
  static std::unique_ptr<RawConnection> Connect(int port);

  bool Valid() const { return m_Fd >= 0; }
  bool SendBytes(const std::string& bytes);
  bool Send(const TIPCPacket& packet) { return SendBytes(packet.Frame()); }
  // The next whole frame within timeoutMs; nullopt on time-out, close or a protocol breach.
  std::optional<TIPCPacket> ReadFrame(int timeoutMs = 10000);
  // The next frame whose MainMsg is msg, skipping others (keep-alives, ...).
  std::optional<TIPCPacket> ReadFrameOf(uint16_t msg, int timeoutMs = 10000);
  // True once the peer has closed (end of stream or reset) within timeoutMs; frames that
  // arrive meanwhile are kept for ReadFrame.
  bool WaitClosed(int timeoutMs = 10000);
  // Raw bytes received so far and not yet taken as frames.
  size_t Pending() const { return m_Frames.size(); }
  void Close();

 private:
  // Reads what is there within timeoutMs into frames; false on end of stream or error.
  bool Pump(int timeoutMs);

  int m_Fd = -1;
  bool m_Eof = false;
  TIPCFrameReader m_Reader;
  std::vector<TIPCPacket> m_Frames;
};

// A listener on 127.0.0.1 and a port the system picks: plays the shell for the page host.
class RawListener {
 public:
  RawListener();
  ~RawListener();
  int Port() const { return m_Port; }
  std::unique_ptr<RawConnection> Accept(int timeoutMs = 10000);

 private:
  int m_Fd = -1;
  int m_Port = 0;
};

// A program folder with a stand-in page host "Skiff" that writes what it was started with
// (session, argument count, first argument, working folder) to started.txt, then runs tail.
struct FakeProgramFolder {
  explicit FakeProgramFolder(const std::string& tail = {});
  ~FakeProgramFolder();
  std::string Report() const;  // empty until the stand-in has written it
  std::string folder;
};

// A text of n ASCII characters.
std::string LongText(size_t n, char c = 'a');

}  // namespace linktest
