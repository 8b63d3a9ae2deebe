// The updater's download worker: one thread that runs the one Install job the window queues.
// It fetches the installer into memory (platform/http), checks the body's SHA-256 against the
// job's before anything touches the disk, saves it through a temporary file renamed in the
// cache folder (mode 0700), starts it as a program in a session of its own and posts
// MsgUpgradeClose to the window. A failure posts MsgUpgradeFailed with its kind and writes one
// stderr line; a cancelled job (bDipose) posts nothing.
//
// Threads: AddQueue, bDipose and m_State may be called from the window thread; everything else
// runs on the worker. QueueCS guards First/Last. The worker reaches the window only by posting;
// the progress events it raises run on the worker and must touch no control.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/uMemIni.h"
#include "link/uDownloadQueue.h"
#include "link/uIPCDefine.h"
#include "platform/http/HttpGet.h"
#include "platform/vcl/Messages.h"

namespace upgrade {

// $13A0: the installer started; the window closes. Both parameters 0.
inline constexpr vcl::UINT MsgUpgradeClose = vcl::WM_USER + 4000;
// The bar's new Position (wParam), posted by the progress handlers only when it changes.
inline constexpr vcl::UINT MsgUpgradeProgress = vcl::WM_USER + 4001;
// The job failed: wParam one of TUpgradeFailure.
inline constexpr vcl::UINT MsgUpgradeFailed = vcl::WM_USER + 4002;
enum TUpgradeFailure : vcl::WPARAM { ufDownload = 0, ufChecksum = 1, ufSaveOrStart = 2 };

enum TDownloadState : uint8_t { tdsNone, tdsDownloading };

// The Install job's text, read by Download_Install: UTF-8 with a byte-order mark (a path outside
// GBK must survive), lines "[Install]", "DownloadURL=", "SaveFilePath=", "Sha256=", each ended by
// CR LF. Values are cut at a CR or LF, so none can add a key.
std::string MakeInstallJobText(const std::string& url, const std::string& savePath,
                               const std::string& sha256);

// The window's progress handlers, run on the worker during a transfer. DownloadWork answers
// false to stop the transfer.
struct TDownloadEvents {
  std::function<void(int64_t AWorkCountMax)> DownloadWorkBegin;
  std::function<bool(int64_t AWorkCount)> DownloadWork;
  std::function<void()> DownloadWorkEnd;
};

// Transfer settings; tests shorten the stall limit and pass their CA file.
struct TInstallTransfer {
  std::string CaFile;
  uint32_t ConnectTimeoutSec = 30;
  uint32_t StallTimeSec = 60;  // under 1 byte/s this long fails; no whole-transfer limit
  uint64_t MaxBytes = uint64_t(1) << 30;
};

class TDownloadThread {
 public:
  // Starts the thread at once; posts go to mainWindow.
  TDownloadThread(vcl::HWND mainWindow, TDownloadEvents events, TInstallTransfer transfer = {});
  // Sets bDipose (a queued or starting job must not run after the window is gone), marks the
  // thread terminated, waits for it (a transfer ends within a second of the flag) and frees
  // the jobs still queued.
  ~TDownloadThread();
  TDownloadThread(const TDownloadThread&) = delete;
  TDownloadThread& operator=(const TDownloadThread&) = delete;

  // Copies header and text and appends them under QueueCS; wakes the worker.
  void AddQueue(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen) {
    m_Queue.AddQueue(pOutPacket, pData, iDatalen);
  }

  bool bDipose() const { return FbDipose.load() != 0; }
  void SetbDipose(bool v) { FbDipose.store(v ? 1 : 0); }
  TDownloadState m_State() const { return TDownloadState(FState.load()); }

  // The installer's process id once started (0 before); for tests and traces.
  int32_t InstallerPid() const { return FInstallerPid.load(); }
  // Jobs taken from the queue so far, Install or not.
  int JobsTaken() const { return FJobsTaken.load(); }

 private:
  void Execute();
  void Reponse();
  void Download_Install(const TOutPacketed& pOutPacket, const std::string& pData, int32_t iDatalen);
  // Writes the body beside path and renames it over path; false (nothing left) on failure.
  static bool SaveInstaller(const std::string& path, const std::string& body, std::string& error);
  void Fail(TUpgradeFailure kind, const std::string& why);

  const vcl::HWND FMainWindow;
  const TDownloadEvents FEvents;
  const TInstallTransfer FTransfer;

  TDownloadQueue m_Queue;

  std::atomic<uint8_t> FState{tdsNone};
  std::atomic<uint8_t> FbDipose{0};
  std::atomic<int32_t> FInstallerPid{0};
  std::atomic<int> FJobsTaken{0};

  http::THttpClient m_HttpDownload;  // worker thread only
  TMemStreamIniFile pMemStream;      // worker thread only
  std::thread FThread;               // last: starts once everything above exists
};

}  // namespace upgrade
