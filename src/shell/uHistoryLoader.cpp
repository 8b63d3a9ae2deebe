/*
 * Reads Recent.ini into entries and both indexes, optionally on a thread of its own.
 * LoadHistoryFile decodes the bytes, walks the sections, drops sections without an address and
 * pages already known, and checks whether the file's bytes already match the entries' own lines.
 * THistoryLoader runs that on its thread, with a cancel flag the load polls. Take joins the thread
 * before handing over the result.
 */
#include "shell/uHistoryLoader.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/rtl/SafeFile.h"

namespace {

// A null flag means the load can never be cancelled; relaxed order is enough because the flag
// publishes no other data.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

THistoryLoad CancelledLoad() {
  THistoryLoad load;
  load.State = THistoryLoad::TState::Cancelled;
  return load;
}

}  // namespace

THistoryLoad LoadHistoryFile(const std::string& path, const std::atomic<bool>* cancel) {
  THistoryLoad load;
  std::string bytes;
  int error = 0;
  if (!rtl::ReadFileContents(path, bytes, &error)) {
    // Only ENOENT counts as Missing; any other failure is Unreadable and keeps its errno.
    load.State = error == ENOENT ? THistoryLoad::TState::Missing : THistoryLoad::TState::Unreadable;
    load.Error = error;
    return load;
  }
  load.State = THistoryLoad::TState::Read;
  if (Cancelled(cancel)) return CancelledLoad();
  const std::string text = DecodeHistoryText(bytes);
  // One section per entry at most: room for all of them at once.
  const size_t sections = size_t(std::count(text.begin(), text.end(), '['));
  load.Items.reserve(sections);
  load.Titles.Reserve(sections);
  load.Addresses.Reserve(sections);
  // Whether the text is exactly the entries' own lines, followed piece by piece as they are
  // read: then the file stays as it is and nothing is formatted again.
  bool same = !HistoryTextHasMark(bytes);
  size_t at = 0;
  auto follow = [&](std::string_view piece) {
    if (same && text.compare(at, piece.size(), piece) == 0)
      at += piece.size();
    else
      same = false;
  };
  size_t seen = 0;
  const bool whole = ForEachHistorySection(text, [&](std::string_view url, std::string_view title) {
    // The flag is polled every 4096 sections (seen 4096, 8192, and so on), so even a long history
    // stops soon after a cancel.
    if ((++seen & 0xFFF) == 0 && Cancelled(cancel)) return false;
    // The parser trims the values.
    if (url.empty()) {
      same = false;
      return true;
    }
    std::unique_ptr<THistoryItem> item = MakeHistoryItem(title, url);
    if (!IndexHistoryItem(load.Titles, load.Addresses, item.get())) {
      same = false;
      return true;
    }
    follow("[");
    follow(item->sURL);
    follow("]\r\nURL=");
    follow(item->sURL);
    follow("\r\nTitle=");
    follow(item->sTitle);
    follow("\r\n");
    load.Items.push_back(std::move(item));
    return true;
  });
  if (!whole || Cancelled(cancel)) return CancelledLoad();
  // All sections were kept, each matched its own lines, and nothing follows them: the original
  // bytes are kept and no rewrite is needed.
  if (same && at == text.size()) {
    load.Text = std::move(bytes);
    return load;
  }
  std::vector<const THistoryItem*> items;
  items.reserve(load.Items.size());
  for (const auto& item : load.Items) items.push_back(item.get());
  // Otherwise the kept entries are formatted again in GBK, and the file is marked to be written.
  load.Text = FormatHistoryText(items);
  load.Rewrite = true;
  return load;
}

THistoryLoader::THistoryLoader(std::string path, std::function<void()> onDone, std::function<void()> beforeRead) {
  m_Thread = std::thread([this, path = std::move(path), onDone = std::move(onDone),
                          beforeRead = std::move(beforeRead)] {
    if (beforeRead) beforeRead();
    m_Result = LoadHistoryFile(path, &m_Cancel);
    m_Done = true;
    // m_Done is set before onDone, so Done() is true when onDone runs; a cancelled load never
    // calls onDone.
    if (m_Result.State != THistoryLoad::TState::Cancelled && onDone) onDone();
  });
}

THistoryLoader::~THistoryLoader() {
  // The cancel is set before the join, so the join waits only until the load's next check of the
  // flag.
  m_Cancel = true;
  if (m_Thread.joinable()) m_Thread.join();
}

THistoryLoad THistoryLoader::Take() {
  if (m_Thread.joinable()) m_Thread.join();
  // The result is moved out, so a second call gets a moved-from value.
  return std::move(m_Result);
}
