// The window of one file download, the page host's own: where the file goes, how far it is and
// how fast, "取消" while it runs; at the end "下载完成" (or "下载结束" for a file saved whose
// end nothing could check) with "打开", "打开文件夹" and "关闭", or the reason of a failure or an
// interruption. It is placed on the shell's main window as the page host's other
// dialogs are, but holds nothing modal, and lives apart from the tab that started it: each
// transfer has its own, until the user closes it.
//
// Window thread only. The holder tells it the transfer's progress and end; the window owns its
// toolkit window, which may go (closed by the user) while the holder still talks to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/web/Downloads.h"

namespace web {

struct TDownloadWindowLook {
  std::string FontName = "微软雅黑";
  int FontSize = 9;  // points
};

class TDownloadWindow {
 public:
  // Shows the window of a transfer into path; cancel runs once when "取消" is pressed.
  TDownloadWindow(const std::string& path, const TDownloadWindowLook& look, std::function<void()> cancel);
  ~TDownloadWindow();  // the toolkit window stays until the user closes it
  TDownloadWindow(const TDownloadWindow&) = delete;
  TDownloadWindow& operator=(const TDownloadWindow&) = delete;

  void Progress(uint64_t received, uint64_t total);
  void Ended(TDownloadEnd end, const std::string& reason);

  // The toolkit window's title while it is open (for tests); empty once closed.
  std::string Title() const;

  struct TImpl;

 private:
  std::shared_ptr<TImpl> m_Impl;
};

// How far, in whole percent (0 when the size is unknown): the window's and the status bar's.
int DownloadPercent(uint64_t received, uint64_t total);
// "1.5 MB / 300.0 MB (0%)", or the amount alone when the size is unknown; "31 字节" below a
// kilobyte.
std::string DownloadAmountText(uint64_t received, uint64_t total);
// "850 KB/秒", "1.2 MB/秒".
std::string DownloadSpeedText(uint64_t bytesPerSecond);

// Bytes per second over the last seconds, from (tick in ms, bytes so far) samples.
class TSpeedMeter {
 public:
  void Add(uint64_t tickMs, uint64_t bytes);
  uint64_t BytesPerSecond() const { return m_Rate; }

 private:
  struct TSample {
    uint64_t tick = 0, bytes = 0;
  };
  TSample m_Samples[8];
  size_t m_Count = 0, m_Next = 0;
  uint64_t m_Rate = 0;
};

}  // namespace web
