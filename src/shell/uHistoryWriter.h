// Recent.ini written off the window thread. The window thread hands over the file's bytes
// (a recorded page appends its lines, a removal or a clear gives the whole text); a thread of
// its own writes the whole file through a temporary file and a rename, at most once every
// gather interval, and at once on Flush. A failed write keeps the bytes for the next one and is
// told once per run of failures through OnError, on the writer's thread; OnWritten follows the
// next write that succeeds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class THistoryWriter {
 public:
  // onError(errno) and onWritten() run on the writer's thread.
  THistoryWriter(std::string path, uint32_t gatherMs, std::function<void(int error)> onError = {},
                 std::function<void()> onWritten = {});
  // Writes what is pending, then ends the thread.
  ~THistoryWriter();
  THistoryWriter(const THistoryWriter&) = delete;
  THistoryWriter& operator=(const THistoryWriter&) = delete;

  // The file's bytes as they stand, without a write (what is already on disk).
  void Reset(std::string text);
  // Lines added at the end; written at the next gathered write.
  void Append(std::string_view bytes);
  // The whole text; written at the next gathered write.
  void Replace(std::string text);
  // Writes what is pending now and waits for it; false when the write failed (or nothing was
  // written because the last one failed and nothing changed since).
  bool Flush();
  // The text the file should hold.
  std::string Text() const;
  // Whether bytes are waiting to be written.
  bool Pending() const;
  const std::string& Path() const { return m_Path; }

 private:
  void Run();
  // Writes m_Text as it stands; the lock is held on entry and on return, not during the write.
  bool WriteNow(std::unique_lock<std::mutex>& lock);

  const std::string m_Path;
  const uint32_t m_GatherMs;
  std::function<void(int)> m_OnError;
  std::function<void()> m_OnWritten;
  mutable std::mutex m_Lock;
  mutable std::condition_variable m_Done;
  std::condition_variable m_Wake;
  // The writer's own text (only a write changes it, outside the lock while m_Writing) and what
  // the window thread handed over since, under the lock: a whole text when m_Replace, and lines
  // to add after it (or after the writer's text). The window thread never waits for a copy of
  // the whole file.
  std::string m_Text, m_Whole, m_Pending;
  bool m_Replace = false;
  uint64_t m_Version = 0;  // counts the changes handed over
  uint64_t m_Written = 0;  // the version on disk
  bool m_Writing = false;
  bool m_Failing = false;  // the last write failed (told once)
  bool m_FlushAsked = false;
  bool m_Stop = false;
  std::thread m_Thread;
};
