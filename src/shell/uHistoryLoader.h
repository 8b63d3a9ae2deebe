// Recent.ini read off the window thread at start-up, so that the window shows while a long
// history is read. The loader reads the file, parses it and builds the entries and both indexes
// over them on a thread of its own; the window thread takes the result whole when it is in
// (TMainFrm adds what the run did meanwhile). Nothing of the result is shared before Take: the
// thread owns it until it ends, and Take waits for that end.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/uHistoryFile.h"

struct THistoryLoad {
  enum class TState {
    Read,        // the file was read
    Missing,     // there is no file
    Unreadable,  // there is one that cannot be read: Error holds the errno
    Cancelled,   // the read was given up (the result holds nothing)
  };
  TState State = TState::Missing;
  int Error = 0;
  // The entries in file order, without sections lacking an address and without pages already
  // known by title or address; the indexes hold exactly them.
  std::vector<std::unique_ptr<THistoryItem>> Items;
  THistoryIndex Titles{1024};
  THistoryIndex Addresses{1024};
  // The bytes the file is to hold for Items, and whether the file holds other ones (a dropped
  // section, a byte-order mark): then the text is to be written.
  std::string Text;
  bool Rewrite = false;
};

// Reads the file now, on the calling thread. A cancel seen during the read gives a Cancelled
// result.
THistoryLoad LoadHistoryFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);

class THistoryLoader {
 public:
  // Starts reading path. beforeRead, when given, runs first on the loader's thread (tests hold
  // the load there); onDone runs on it when the result is ready, unless the load was cancelled.
  THistoryLoader(std::string path, std::function<void()> onDone, std::function<void()> beforeRead = {});
  // Gives up what is still to read and waits for the thread.
  ~THistoryLoader();
  THistoryLoader(const THistoryLoader&) = delete;
  THistoryLoader& operator=(const THistoryLoader&) = delete;

  // Waits for the load and gives its result; once.
  THistoryLoad Take();
  // Whether the result is ready (Take would not wait).
  bool Done() const { return m_Done.load(); }

 private:
  std::atomic<bool> m_Cancel{false};
  std::atomic<bool> m_Done{false};
  THistoryLoad m_Result;
  std::thread m_Thread;
};
