/*
 * Runs a worker thread that drains a queue of download jobs. Each job is INI text whose section
 * names a download URL, a save path and, for favicons, a tab ID. MakeIcoJobText and
 * MakeDownloadJobText build that text. RunJob reads the keys and fetches the URL over HTTP with
 * the transfer's limits. It then checks that the body is the expected kind and replaces the file,
 * returning the path or empty. The Download_* handlers choose the section, limits and check, then
 * post a message to the main window on success. The destructor terminates the queue, joins the
 * thread and frees any jobs still queued.
 */
#include "shell/uDownloadThread.h"

#include <pugixml.hpp>

#include <chrono>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Trace.h"

std::unique_ptr<TDownloadThread> g_DownloadThread;

namespace {


// The service answers an unknown host with an error page and status 200 now and then: only a
// body the picture loader reads is a favicon.
bool IsPicture(const std::string& body) { return gp::TGPBitmap::FromMemory(body.data(), body.size()) != nullptr; }

// A body counts as XML only when it parses and has a document element.
bool IsXml(const std::string& body) {
  pugi::xml_document doc;
  return doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_auto) &&
         doc.document_element();
}

}  // namespace

// Accepts only a [VER] section, matched with either case and ignoring spaces, that holds a LastVer
// key with a non-blank value. For example, "[ver]\r\nLastVer = 3" passes, while a LastVer before
// any section does not.
bool IsConfigIni(std::string_view body) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  bool inVer = false;
  while (!body.empty()) {
    const size_t end = body.find_first_of("\r\n");
    const std::string line = rtl::Trim(body.substr(0, end));
    // With no line end left, the rest of the text is the last line. For CRLF, the bare "\n"
    // becomes an empty line that is skipped.
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // Any other header, or a "[VER" with no closing bracket, ends the VER section.
      inVer = line.back() == ']' && rtl::SameTextAscii(rtl::Trim(line.substr(1, line.size() - 2)), "VER");
      continue;
    }
    const size_t eq = line.find('=');
    if (inVer && eq != std::string::npos && rtl::SameTextAscii(rtl::Trim(line.substr(0, eq)), "LastVer") &&
        !rtl::Trim(line.substr(eq + 1)).empty())
      return true;
  }
  return false;
}

std::string MakeIcoJobText(int32_t TabID, const std::string& url, const std::string& savePath) {
  // Each value is cut to its first line, so a line break inside a value cannot begin another key
  // or section.
  return "\xEF\xBB\xBF[ICO]\r\nTabID=" + std::to_string(TabID) + "\r\nDownloadURL=" + std::string(rtl::FirstLine(url)) +
         "\r\nSaveFilePath=" + std::string(rtl::FirstLine(savePath)) + "\r\n";
}

// RunJob reads back the same section name that the handler passes.
std::string MakeDownloadJobText(const std::string& section, const std::string& url, const std::string& savePath) {
  return "\xEF\xBB\xBF[" + std::string(rtl::FirstLine(section)) + "]\r\nDownloadURL=" + std::string(rtl::FirstLine(url)) + "\r\nSaveFilePath=" +
         std::string(rtl::FirstLine(savePath)) + "\r\n";
}

// The thread starts running Execute as soon as the object is constructed.
TDownloadThread::TDownloadThread(vcl::HWND mainWindow, TDownloadTransfer transfer)
    : FMainWindow(mainWindow), FTransfer(std::move(transfer)), FThread([this] { Execute(); }) {}

// Terminate comes first so that Run can stop and an HTTP Get in progress sees Cancelled. After the
// join, FreeQueue frees the jobs that were never taken.
TDownloadThread::~TDownloadThread() {
  m_Queue.Terminate();
  if (FThread.joinable()) FThread.join();
  m_Queue.FreeQueue();
}

void TDownloadThread::Execute() {
  m_Queue.Run([this] { Reponse(); });
}

// Takes the whole waiting chain at once. Next is read before the unique_ptr frees each node at the
// end of its pass.
void TDownloadThread::Reponse() {
  PDownloadBuffer chain = m_Queue.TakeAll();
  while (chain) {
    std::unique_ptr<TDownloadBuffer> job(chain);
    chain = chain->Next;
    // Dropped jobs are counted too.
    ++FJobsTaken;
    if (m_Queue.Terminated()) continue;  // the process is ending: the rest is dropped unread
    const TOutPacketed& h = job->pOutpacket;
    switch (h.MainMsg) {
      case DOWN_Ico: Download_Ico(h, job->Buffer, job->BufferLen); break;
      case DOWN_Config: Download_Config(h, job->Buffer, job->BufferLen); break;
      case DOWN_Collection: Download_CollectionXml(h, job->Buffer, job->BufferLen); break;
      case DOWN_CheckConfig: Download_CheckConfig(h, job->Buffer, job->BufferLen); break;
      default: break;  // another kind is dropped unread
    }
  }
}

std::string TDownloadThread::RunJob(const std::string& section, const std::string& pData, int32_t iDatalen,
                                    uint64_t maxBytes, bool freshConnection, TBodyCheck check, int32_t* tabID) {
  // 1. The job's keys.
  pMemStream.Clear();
  // Exactly iDatalen bytes of pData are read as INI text.
  pMemStream.LoadFromBuffer(pData.data(), iDatalen);
  // A missing TabID reads as 0.
  if (tabID) *tabID = pMemStream.MemIniReadInteger(section, "TabID", 0);
  const std::string url = pMemStream.MemIniReadString(section, "DownloadURL", "");
  const std::string path = pMemStream.MemIniReadString(section, "SaveFilePath", "");
  // If either key is missing or empty, nothing is fetched and the job yields an empty path.
  if (url.empty() || path.empty()) return {};

  // 2.-3. The GET; a favicon goes on a connection of its own.
  http::TGetOptions o;
  o.ConnectTimeoutSec = FTransfer.ConnectTimeoutSec;
  o.TotalTimeoutSec = FTransfer.TotalTimeoutSec;
  o.MaxBytes = maxBytes;
  o.CaFile = FTransfer.CaFile;
  o.FreshConnection = freshConnection;
  // Lets a long download stop once the destructor terminates the queue.
  o.Cancelled = [this] { return m_Queue.Terminated(); };
  http::TGetResult r = m_HttpDownload.Get(url, o);
  if (!r.Ok()) {
    rtl::Trace("download-failed", 0, std::string(http::ErrorName(r.Error)) + " " + url);
    return {};
  }
  // Each check applies only to its own kind. Any other TBodyCheck value saves the body unchecked.
  if ((check == bcPicture && !IsPicture(r.Body)) || (check == bcXml && !IsXml(r.Body)) ||
      (check == bcConfigIni && !IsConfigIni(r.Body))) {
    rtl::Trace("download-refused", 0, url);
    return {};
  }

  // 4. The old file is replaced whole or left as it was.
  if (!rtl::ReplaceFileContents(path, r.Body)) {
    rtl::Trace("download-unsaved", 0, path);
    return {};
  }
  // The trace records the byte count and the saved path.
  rtl::Trace("download-saved", int64_t(r.Body.size()), path);
  return path;
}

void TDownloadThread::Download_Ico(const TOutPacketed&, const std::string& pData, int32_t iDatalen) {
  int32_t tabID = 0;
  // A favicon uses a fresh connection and must decode as a picture. The tab ID is read from the
  // job's ICO section.
  std::string path = RunJob("ICO", pData, iDatalen, kFaviconMaxBytes, true, bcPicture, &tabID);
  if (path.empty()) return;
  // 5. The tab and the whole path, however deep the folder.
  vcl::PostMessage(FMainWindow, WM_MSG_DOWNLOADICO, 0,
                   vcl::MakeBlock<TDownloadIcoBlock>(TDownloadIcoBlock{tabID, std::move(path)}));
}

void TDownloadThread::Download_Config(const TOutPacketed&, const std::string& pData, int32_t iDatalen) {
  // An error page served with 200 is a failed download: Config.ini stays as it was.
  if (RunJob("Config", pData, iDatalen, kConfigMaxBytes, false, bcConfigIni).empty()) return;
  vcl::PostMessage(FMainWindow, WM_MSG_UPDATECONFIG, 0, 0);
}

void TDownloadThread::Download_CollectionXml(const TOutPacketed&, const std::string& pData, int32_t iDatalen) {
  // The collection is only saved. No message is posted to the main window.
  RunJob("Collection", pData, iDatalen, kConfigMaxBytes, false, bcXml);
}

void TDownloadThread::Download_CheckConfig(const TOutPacketed&, const std::string& pData, int32_t iDatalen) {
  // This reads the same Config section as Download_Config but posts WM_MSG_DOWNCHECKCONFIG
  // instead.
  if (RunJob("Config", pData, iDatalen, kConfigMaxBytes, false, bcConfigIni).empty()) return;
  vcl::PostMessage(FMainWindow, WM_MSG_DOWNCHECKCONFIG, 0, 0);
}
