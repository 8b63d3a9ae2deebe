// The shell's download worker: one thread that runs the jobs the window queues, one after the
// other in queue order: a favicon (261), the remote configuration (263, 265) and the
// recommended-sites list (264). Each job is a GET into memory (platform/http), the body saved
// through rtl::ReplaceFileContents (the old file stays whole when anything fails), then, for
// some kinds, a message posted to the main window. Failures are silent: nothing saved, nothing
// posted.
//
// Threads: AddQueue runs on the window thread; everything else on the worker. QueueCS guards
// First/Last; the jobs themselves run unlocked. The worker reaches the window only by posting.
// g_DownloadThread is made by the main window at start-up and kept to the end of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/uMemIni.h"
#include "link/uDownloadQueue.h"
#include "link/uIPCDefine.h"
#include "platform/http/HttpGet.h"
#include "platform/vcl/Messages.h"

// Posted by the worker to the main window.
inline constexpr uint32_t WM_MSG_DOWNLOADICO = WM_IPC_BASE + 300;      // $2C3C MsgDownloadIco
inline constexpr uint32_t WM_MSG_UPDATECONFIG = vcl::WM_USER + 505;    // $05F9 MsgUpdateConfig
inline constexpr uint32_t WM_MSG_DOWNCHECKCONFIG = vcl::WM_USER + 506; // $05FA MsgDownCheckConfig

// The block of $2C3C: the tab the favicon was fetched for and the whole path of its file.
struct TDownloadIcoBlock {
  int32_t TabID = 0;
  std::string SaveFilePath;
};

// True when body is INI text (the profile routines' rules: names ignore ASCII case, blanks
// around them do not count) whose [VER] section has a LastVer with a value: the only body that
// may replace Config.ini.
bool IsConfigIni(std::string_view body);

// Size caps of the job kinds.
inline constexpr uint64_t kFaviconMaxBytes = uint64_t(1) << 20;
inline constexpr uint64_t kConfigMaxBytes = uint64_t(4) << 20;

// A job text: UTF-8 with a byte-order mark (paths outside GBK survive), lines ended by CR LF.
// "[ICO]", "TabID=", "DownloadURL=", "SaveFilePath=" for a favicon; "[Config]" or
// "[Collection]" with "DownloadURL=" and "SaveFilePath=" for the others. Values are cut at a CR
// or LF, so none can add a key.
std::string MakeIcoJobText(int32_t TabID, const std::string& url, const std::string& savePath);
std::string MakeDownloadJobText(const std::string& section, const std::string& url,
                                const std::string& savePath);

// Transfer settings; tests shorten the time-outs and pass their CA file.
struct TDownloadTransfer {
  std::string CaFile;
  uint32_t ConnectTimeoutSec = 10;
  uint32_t TotalTimeoutSec = 30;
};

class TDownloadThread {
 public:
  // Starts the thread at once; posts go to mainWindow.
  explicit TDownloadThread(vcl::HWND mainWindow, TDownloadTransfer transfer = {});
  // Destroy: marks the thread terminated, cancels the running GET (it ends within a second),
  // joins and frees the jobs still queued.
  ~TDownloadThread();
  TDownloadThread(const TDownloadThread&) = delete;
  TDownloadThread& operator=(const TDownloadThread&) = delete;

  // Window thread: copies header and text, appends them under QueueCS and wakes the worker.
  void AddQueue(const TOutPacketed& pOutPacket, const void* pData, int32_t iDatalen) {
    m_Queue.AddQueue(pOutPacket, pData, iDatalen);
  }

  // Jobs taken from the queue so far, of any kind (tests).
  int JobsTaken() const { return FJobsTaken.load(); }

 private:
  void Execute();
  void Reponse();
  void Download_Ico(const TOutPacketed& pOutPacket, const std::string& pData, int32_t iDatalen);
  void Download_Config(const TOutPacketed& pOutPacket, const std::string& pData, int32_t iDatalen);
  void Download_CollectionXml(const TOutPacketed& pOutPacket, const std::string& pData, int32_t iDatalen);
  void Download_CheckConfig(const TOutPacketed& pOutPacket, const std::string& pData, int32_t iDatalen);
  // The common steps: read the section's keys, GET, check, save. Returns the save path when the
  // file now holds the body, empty when the job ended early.
  enum TBodyCheck { bcNone, bcPicture, bcXml, bcConfigIni };
  std::string RunJob(const std::string& section, const std::string& pData, int32_t iDatalen, uint64_t maxBytes,
                     bool freshConnection, TBodyCheck check, int32_t* tabID = nullptr);

  const vcl::HWND FMainWindow;
  const TDownloadTransfer FTransfer;

  TDownloadQueue m_Queue;
  std::atomic<int> FJobsTaken{0};

  http::THttpClient m_HttpDownload;  // worker thread only
  TMemStreamIniFile pMemStream;      // worker thread only
  std::thread FThread;               // last: starts once everything above exists
};

// The shell's one worker, made by the main window; null before.
extern std::unique_ptr<TDownloadThread> g_DownloadThread;
