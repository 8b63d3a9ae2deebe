/*
 * Runs the updater's download worker: the constructor's thread waits in the queue's Run loop and
 * hands each batch to Reponse, which sends Install jobs to Download_Install. A job goes from its
 * ini text to an in-memory transfer, a SHA-256 check, SaveInstaller's temporary file and rename,
 * and a detached launch, and it ends with MsgUpgradeClose or, through Fail, MsgUpgradeFailed. The
 * bDipose flag is polled during the transfer and checked after it and after the save, so a closing
 * window stops the job without a post.
 */
#include "updater/uDownloadThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Launcher.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Sha256.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Trace.h"

namespace upgrade {

namespace {

// "a/b" gives "a", "/b" gives "/", and a path with no slash gives ".", so the caller always gets a
// folder to make.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes folder and its missing parents, each new one mode 0700.
bool MakeFolders(const std::string& folder) {
  // Recursion stops at the first path that exists, and an existing non-folder fails; EEXIST
  // accepts a folder made between the stat and the mkdir.
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}


}  // namespace

// Each value is cut to its first line before it is joined, so a line break inside the url, the
// path or the hash cannot start another key.
std::string MakeInstallJobText(const std::string& url, const std::string& savePath,
                               const std::string& sha256) {
  return "\xEF\xBB\xBF[Install]\r\nDownloadURL=" + std::string(rtl::FirstLine(url)) + "\r\nSaveFilePath=" + std::string(rtl::FirstLine(savePath)) +
         "\r\nSha256=" + std::string(rtl::FirstLine(sha256)) + "\r\n";
}

TDownloadThread::TDownloadThread(vcl::HWND mainWindow, TDownloadEvents events, TInstallTransfer transfer)
    : FMainWindow(mainWindow), FEvents(std::move(events)), FTransfer(std::move(transfer)),
      FThread([this] { Execute(); }) {}

// The flag is set before Terminate so that a running job stops at its next check, and the join
// comes before FreeQueue so that the worker no longer touches the queue when the jobs left in it
// are freed.
TDownloadThread::~TDownloadThread() {
  SetbDipose(true);
  m_Queue.Terminate();
  if (FThread.joinable()) FThread.join();
  m_Queue.FreeQueue();
}

void TDownloadThread::Execute() {
  m_Queue.Run([this] { Reponse(); });
}

void TDownloadThread::Reponse() {
  // TakeAll hands over the whole chain at once; each job is owned by a unique_ptr, so it is freed
  // when its loop pass ends, and a job that is not Install is counted and dropped.
  TDownloadBuffer* chain = m_Queue.TakeAll();
  while (chain) {
    std::unique_ptr<TDownloadBuffer> job(chain);
    chain = chain->Next;
    ++FJobsTaken;
    // Once the window is going, queued jobs are dropped unread.
    if (job->pOutpacket.MainMsg == UPGRADE_Install && !m_Queue.Terminated())
      Download_Install(job->pOutpacket, job->Buffer, job->BufferLen);
  }
}

void TDownloadThread::Fail(TUpgradeFailure kind, const std::string& why) {
  std::fprintf(stderr, "Upgrade: %s\n", why.c_str());
  rtl::Trace("upgrade-failed", int64_t(kind), why);
  vcl::PostMessage(FMainWindow, MsgUpgradeFailed, kind, 0);
}

bool TDownloadThread::SaveInstaller(const std::string& path, const std::string& body, std::string& error) {
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder)) {
    error = "cannot make the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp fills in the six X with a unique name beside path, so the rename stays within one
  // folder and the installer appears at path only when it is complete.
  std::string tmp = path + ".partXXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    error = "cannot write in " + folder + ": " + std::strerror(errno);
    return false;
  }
  // fchmod makes the file runnable, and fsync comes before the rename; close runs even after an
  // earlier step fails, so the descriptor is never left open.
  bool ok = ::fchmod(fd, 0700) == 0 && rtl::WriteAllToFd(fd, body) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = "cannot save " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
  }
  return ok;
}

void TDownloadThread::Download_Install(const TOutPacketed&, const std::string& pData, int32_t iDatalen) {
  // 1. The job's keys.
  pMemStream.Clear();
  pMemStream.LoadFromBuffer(pData.data(), iDatalen);
  const std::string url = pMemStream.MemIniReadString("Install", "DownloadURL", "");
  const std::string path = pMemStream.MemIniReadString("Install", "SaveFilePath", "");
  const std::string sha256 = pMemStream.MemIniReadString("Install", "Sha256", "");

  // 2-3. The transfer, into memory.
  FState = tdsDownloading;
  http::TGetOptions o;
  o.ConnectTimeoutSec = FTransfer.ConnectTimeoutSec;
  o.TotalTimeoutSec = 0;
  o.LowSpeedBytes = 1;
  o.LowSpeedTimeSec = FTransfer.StallTimeSec;
  o.MaxBytes = FTransfer.MaxBytes;
  o.CaFile = FTransfer.CaFile;
  o.Cancelled = [this] { return bDipose(); };
  o.OnBegin = FEvents.DownloadWorkBegin;
  // The flag is checked before the window's handler is asked, so a closing window stops the
  // transfer even when no DownloadWork handler is set.
  o.OnWork = [this](int64_t count) {
    if (bDipose()) return false;
    return FEvents.DownloadWork ? FEvents.DownloadWork(count) : true;
  };
  o.OnEnd = FEvents.DownloadWorkEnd;
  http::TGetResult r = m_HttpDownload.Get(url, o);

  // 4-5. A failed or cancelled transfer ends here; m_State stays tdsDownloading.
  if (bDipose()) return;
  if (!r.Ok()) {
    Fail(ufDownload, "download of " + url + " failed (" + http::ErrorName(r.Error) + "): " + r.Message);
    return;
  }
  FState = tdsNone;

  // The body must be the one the caller named before it may touch the disk.
  if (!rtl::SameSha256(rtl::Sha256Hex(r.Body), sha256)) {
    Fail(ufChecksum, "the installer's SHA-256 does not match; nothing was saved");
    return;
  }

  // 7. Save, then 8. start it as a program of its own, in its folder.
  std::string error;
  if (path.empty() || !SaveInstaller(path, r.Body, error)) {
    Fail(ufSaveOrStart, path.empty() ? "no save path" : error);
    return;
  }
  // The body is released before the launch, so the installer's bytes are not held in memory while
  // it runs.
  r.Body.clear();
  r.Body.shrink_to_fit();
  // If the window closed during the save, no installer is started and the saved file is removed.
  if (bDipose()) {
    ::unlink(path.c_str());
    return;
  }
  // The user's program, as any other we start for the user: their environment, none of our
  // descriptors.
  const os::TLaunchResult started = os::LaunchUserProgram({{}, {}, {path}}, FolderOf(path), os::spDetached);
  if (!started.Ok) {
    ::unlink(path.c_str());
    Fail(ufSaveOrStart, "cannot start " + path + ": " + started.Error);
    return;
  }
  const int32_t pid = started.Pid;
  FInstallerPid = pid;
  rtl::Trace("installer-started", pid, path);
  // 9. The window closes.
  vcl::PostMessage(FMainWindow, MsgUpgradeClose, 0, 0);
}

}  // namespace upgrade
