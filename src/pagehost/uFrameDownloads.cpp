#include "pagehost/uFrameDownloads.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/rtl/Trace.h"
#include "platform/web/DownloadWindow.h"

namespace pagehost {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

struct TFrameDownloads::TQuestion {
  std::shared_ptr<web::TDownload> download;
  std::function<void()> close;  // the dialog, while it is open
  bool unasked = false;
  bool answered = false;
};

TFrameDownloads::TFrameDownloads(IPageDesktop& desktop, std::function<void(const std::string&)> tell,
                                 std::function<uint64_t()> now)
    : m_Desktop(desktop),
      m_Tell(std::make_shared<std::function<void(const std::string&)>>(std::move(tell))),
      m_Now(std::move(now)) {}

TFrameDownloads::~TFrameDownloads() {
  // Nothing of this tab is told any more; what was never started goes with it.
  *m_Tell = nullptr;
  std::deque<std::shared_ptr<web::TDownload>> waiting = std::move(m_Waiting);
  m_Waiting.clear();
  for (auto& d : waiting) d->Cancel();
  std::deque<std::shared_ptr<TQuestion>> open = std::move(m_Open);
  m_Open.clear();
  for (auto& q : open) {
    q->answered = true;
    if (q->close) std::exchange(q->close, nullptr)();
    q->download->Cancel();
  }
}

void TFrameDownloads::NoteInput() {
  m_LastInput = m_Now();
  m_HasInput = true;
}

// The save command's download says so itself (Requested): no gesture is left for the page.
void TFrameDownloads::NoteSaveCommand() {}

void TFrameDownloads::PageChanged() { m_HasInput = false; }

bool TFrameDownloads::TakeGesture() {
  if (!m_HasInput || m_Now() - m_LastInput > kGestureMs) return false;
  m_HasInput = false;  // one click or key, one download: a burst behind it waits as any other
  return true;
}

void TFrameDownloads::Add(std::shared_ptr<web::TDownload> download) {
  const std::string name = download->FileName();
  const bool asked = download->Requested() || TakeGesture();
  if (asked) {
    Ask(std::move(download), false);
    return;
  }
  if (!m_UnaskedOpen && m_Waiting.empty()) {
    Ask(std::move(download), true);
    return;
  }
  if (m_Waiting.size() >= kMaxWaiting) {
    // A page that starts more at once than anyone would ask for: the rest never reach the user.
    download->Cancel();
    if (*m_Tell) (*m_Tell)("已阻止下载：" + name + "（网页同时要求下载的文件太多）");
    return;
  }
  m_Waiting.push_back(std::move(download));
}

void TFrameDownloads::Ask(std::shared_ptr<web::TDownload> download, bool unasked) {
  auto question = std::make_shared<TQuestion>();
  question->download = download;
  question->unasked = unasked;
  if (unasked) m_UnaskedOpen = true;
  m_Open.push_back(question);
  std::weak_ptr<std::function<void(const std::string&)>> alive = m_Tell;
  std::function<void()> close =
      m_Desktop.ChooseSaveFile("另存为", download->FileName(), false, [this, alive, question](const std::string& path) {
        if (question->answered) return;
        question->answered = true;
        if (alive.expired()) {
          // The tab went while the dialog was open: nothing is saved.
          question->download->Cancel();
          return;
        }
        Answered(question, path);
      });
  if (!question->answered) question->close = std::move(close);
}

void TFrameDownloads::Answered(const std::shared_ptr<TQuestion>& question, const std::string& path) {
  question->close = nullptr;
  m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), question), m_Open.end());
  if (question->unasked) m_UnaskedOpen = false;
  // Cancel leaves nothing anywhere; a chosen file is replaced only once the transfer is whole.
  if (path.empty()) {
    const std::string name = question->download->FileName();
    question->download->Cancel();
    if (*m_Tell) (*m_Tell)("已取消下载：" + name);
  } else {
    Start(question->download, path);
  }
  if (question->unasked) AskNextWaiting();
}

void TFrameDownloads::AskNextWaiting() {
  if (m_UnaskedOpen || m_Waiting.empty()) return;
  std::shared_ptr<web::TDownload> next = std::move(m_Waiting.front());
  m_Waiting.pop_front();
  Ask(std::move(next), true);
}

void TFrameDownloads::Start(const std::shared_ptr<web::TDownload>& download, const std::string& path) {
  // The chosen file's name, not the server's, in the status bar and the window.
  const std::string name = BaseName(path);
  std::weak_ptr<web::TDownload> weak = download;
  std::shared_ptr<IDownloadView> window = m_Desktop.ShowDownload(path, [weak] {
    if (auto d = weak.lock()) d->Cancel();
  });
  std::weak_ptr<std::function<void(const std::string&)>> tell = m_Tell;
  auto say = [tell](const std::string& text) {
    if (auto t = tell.lock(); t && *t) (*t)(text);
  };
  auto last = std::make_shared<std::string>();
  download->OnProgress = [window, say, last, name](uint64_t received, uint64_t total) {
    if (window) window->Progress(received, total);
    std::string text = DownloadProgressText(name, received, total);
    if (text == *last) return;  // one text per step, not one per block of data
    *last = text;
    say(text);
  };
  download->OnEnded = [window, say, name](web::TDownloadEnd end, const std::string& reason) {
    if (window) window->Ended(end, reason);
    switch (end) {
      case web::TDownloadEnd::Finished: say("下载完成：" + name); break;
      case web::TDownloadEnd::Unconfirmed: say("下载结束：" + name + "，无法确认文件是否完整"); break;
      case web::TDownloadEnd::Interrupted: say("下载中断：" + name); break;
      case web::TDownloadEnd::Cancelled: say("已取消下载：" + name); break;
      case web::TDownloadEnd::Failed: say("下载失败：" + name + "，" + reason); break;
    }
  };
  download->Start(path);
}

void ShowInterruptedDownloads(IPageDesktop& desktop) {
  for (const std::string& path : web::TakeInterruptedDownloads()) {
    rtl::Trace("host-download-interrupted", 0, path);
    if (std::shared_ptr<IDownloadView> window = desktop.ShowDownload(path, {}))
      window->Ended(web::TDownloadEnd::Interrupted, "页面进程意外退出，文件没有保存");
  }
}

std::string DownloadProgressText(const std::string& name, uint64_t received, uint64_t total) {
  char amount[64];
  if (total > 0) {
    std::snprintf(amount, sizeof amount, "%d%%", web::DownloadPercent(received, total));  // the window's figure
  } else if (received < 1048576) {
    // Without a size, steps of a kilobyte below a megabyte, of a tenth of one above.
    std::snprintf(amount, sizeof amount, "%d KB", int(received / 1024));
  } else {
    std::snprintf(amount, sizeof amount, "%.1f MB", double(received * 10 / 1048576) / 10.0);
  }
  return "正在下载：" + name + " " + amount;
}

}  // namespace pagehost
