// The downloads of one page frame: where each goes (the save question), its window and the
// status bar's texts while it runs. A page cannot stack questions: a click or a key in the page
// lets one download that comes shortly after ask at once, and a save command of the frame's
// menus its own; every other one waits its turn, one question at a time, a few waiting at most (the rest dropped with a line
// in the status bar). What waits or is being asked goes with its tab; a transfer under way
// does not: it and its window run on until the end, telling the status bar only while the
// tab is there.
//
// Window thread only. The frame owns this; transfers hold only weak links back to it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "pagehost/uFrameFactory.h"

namespace pagehost {

class TFrameDownloads {
 public:
  static constexpr size_t kMaxWaiting = 3;      // unasked downloads waiting behind the question
  static constexpr uint64_t kGestureMs = 5000;  // how long a click or key counts as asking

  // tell: a status-bar text of this tab; now: a tick count in milliseconds.
  TFrameDownloads(IPageDesktop& desktop, std::function<void(const std::string& text)> tell,
                  std::function<uint64_t()> now);
  ~TFrameDownloads();  // the open questions close (their downloads cancelled), the waiting ones go
  TFrameDownloads(const TFrameDownloads&) = delete;
  TFrameDownloads& operator=(const TFrameDownloads&) = delete;

  void NoteInput();        // a click or a key in the page
  void NoteSaveCommand();  // the user chose to save (链接另存为); its download is Requested
  void PageChanged();      // a new page: what was done in the one before asks nothing here

  void Add(std::shared_ptr<web::TDownload> download);

  size_t Waiting() const { return m_Waiting.size(); }

 private:
  struct TQuestion;
  bool TakeGesture();
  void Ask(std::shared_ptr<web::TDownload> download, bool unasked);
  void Answered(const std::shared_ptr<TQuestion>& question, const std::string& path);
  void Start(const std::shared_ptr<web::TDownload>& download, const std::string& path);
  void AskNextWaiting();

  IPageDesktop& m_Desktop;
  // Shared with the transfers, which tell through it while it is there.
  std::shared_ptr<std::function<void(const std::string&)>> m_Tell;
  std::function<uint64_t()> m_Now;
  uint64_t m_LastInput = 0;
  bool m_HasInput = false;
  std::deque<std::shared_ptr<TQuestion>> m_Open;  // questions on screen
  bool m_UnaskedOpen = false;                     // one of them is an unasked download's
  std::deque<std::shared_ptr<web::TDownload>> m_Waiting;
};

// Windows for the transfers a page host that ended in the middle left (下载中断), whose files
// are removed; at the page host's start.
void ShowInterruptedDownloads(IPageDesktop& desktop);

// The status text of a download under way: the file's name and how far it is (a percentage, or
// the megabytes so far when the size is unknown).
std::string DownloadProgressText(const std::string& name, uint64_t received, uint64_t total);

}  // namespace pagehost
