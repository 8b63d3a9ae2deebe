#include "shell/uHistoryWriter.h"

#include <chrono>
#include <utility>

#include "platform/rtl/SafeFile.h"

THistoryWriter::THistoryWriter(std::string path, uint32_t gatherMs, std::function<void(int)> onError,
                               std::function<void()> onWritten)
    : m_Path(std::move(path)), m_GatherMs(gatherMs), m_OnError(std::move(onError)), m_OnWritten(std::move(onWritten)) {
  m_Thread = std::thread([this] { Run(); });
}

THistoryWriter::~THistoryWriter() {
  Flush();
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Stop = true;
  }
  m_Wake.notify_all();
  m_Thread.join();
}

void THistoryWriter::Reset(std::string text) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Whole = std::move(text);
  m_Pending.clear();
  m_Replace = true;
  // Already on disk: nothing to write until the next change.
  m_Written = ++m_Version;
}

void THistoryWriter::Append(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pending.append(bytes);
    ++m_Version;
  }
  m_Wake.notify_all();
}

void THistoryWriter::Replace(std::string text) {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Whole = std::move(text);
    m_Pending.clear();
    m_Replace = true;
    ++m_Version;
  }
  m_Wake.notify_all();
}

std::string THistoryWriter::Text() const {
  std::unique_lock<std::mutex> lock(m_Lock);
  // The writer's own text changes outside the lock while it writes.
  m_Done.wait(lock, [&] { return !m_Writing; });
  return (m_Replace ? m_Whole : m_Text) + m_Pending;
}

bool THistoryWriter::Pending() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Written != m_Version;
}

bool THistoryWriter::Flush() {
  std::unique_lock<std::mutex> lock(m_Lock);
  // A write under way may hold older bytes: wait for it, then write what is left.
  m_Done.wait(lock, [&] { return !m_Writing; });
  if (m_Written == m_Version) return !m_Failing;
  return WriteNow(lock);
}

bool THistoryWriter::WriteNow(std::unique_lock<std::mutex>& lock) {
  m_Writing = true;
  const uint64_t version = m_Version;
  // What was handed over is taken out under the lock and joined to the writer's text after it:
  // the window thread goes on handing over while a long history is copied or the disk is slow.
  const bool replace = m_Replace;
  std::string whole, added;
  whole.swap(m_Whole);
  added.swap(m_Pending);
  m_Replace = false;
  lock.unlock();
  if (replace) m_Text.swap(whole);
  m_Text.append(added);
  int error = 0;
  const bool ok = rtl::ReplaceFileContents(m_Path, m_Text, &error);
  const bool wasFailing = m_Failing;
  if (!ok && !wasFailing && m_OnError) m_OnError(error);
  if (ok && wasFailing && m_OnWritten) m_OnWritten();
  lock.lock();
  m_Failing = !ok;
  if (ok) m_Written = version;
  m_Writing = false;
  m_Done.notify_all();
  return ok;
}

void THistoryWriter::Run() {
  std::unique_lock<std::mutex> lock(m_Lock);
  // The start counts as a write: the load has just read or written the file.
  auto last = std::chrono::steady_clock::now();
  for (;;) {
    m_Wake.wait(lock, [&] { return m_Stop || (m_Written != m_Version && !m_Writing); });
    if (m_Stop) return;
    // Gather: visits within the interval after the last write go out in one write.
    const auto due = last + std::chrono::milliseconds(m_GatherMs);
    if (m_Wake.wait_until(lock, due, [&] { return m_Stop; })) return;
    if (m_Writing || m_Written == m_Version) continue;
    WriteNow(lock);
    last = std::chrono::steady_clock::now();
  }
}
