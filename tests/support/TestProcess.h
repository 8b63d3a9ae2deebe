// Small helpers of the tests that drive real programs: a command's output (xdotool, xwininfo,
// import), polling for a condition with a bound, a whole file's bytes, a port of the test's own
// where nothing listens, and the private copy of
// the program folder every test runs the programs from (the programs write their history, cache
// and settings beside themselves: never into the build's folder, which a user starts next).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/rtl/SafeFile.h"

namespace testsupport {

// A loopback port of the test's own where nothing listens: bound and never listening, so a
// connection there is refused and no other test can take the number while this object lives.
class TClosedPort {
 public:
  TClosedPort() {
    m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      m_Port = ntohs(a.sin_port);
  }
  ~TClosedPort() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  TClosedPort(const TClosedPort&) = delete;
  TClosedPort& operator=(const TClosedPort&) = delete;
  int Port() const { return m_Port; }

 private:
  int m_Fd = -1;
  int m_Port = 0;
};

// Runs command through /bin/sh (test commands of our own, never outside text) and returns its
// standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Asks done() every stepMs until it holds or timeoutMs passed; its last answer.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 50) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return done();
}

// Runs work and watches it for up to timeoutMs: a bound for what must end, never a measure of
// how fast. Work still running then hangs: the test fails and its process ends there, as
// nothing the work holds could be freed safely.
inline void MustEnd(const std::function<void()>& work, int timeoutMs, const std::string& what) {
  std::promise<void> ended;
  std::thread watch([done = ended.get_future(), timeoutMs, what]() {
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) return;
    std::fprintf(stderr, "FAILED: %s did not end within %d ms\n", what.c_str(), timeoutMs);
    std::fflush(nullptr);
    std::_Exit(1);
  });
  work();
  ended.set_value();
  watch.join();
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
  std::string data;
  return rtl::ReadFileContents(path, data) ? data : std::string();
}

// True while process pid runs: it exists and is no zombie left for a parent that does not reap
// it (the state follows the last ')' of /proc/<pid>/stat; the name before it may hold any).
inline bool ProcessRuns(int pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A copy of the program folder in a new folder made from pattern (mkdtemp's "XXXXXX"), without
// the files the programs write beside themselves (the user's history, cache, favourites and
// settings, also what the user's own use of the folder left): the test's are its own, and start
// as a new user's. Empty when it fails.
inline std::string CopyProgramFolder(const std::string& dist, std::string pattern,
                                     std::initializer_list<const char*> alsoLeftOut = {}) {
  if (!::mkdtemp(pattern.data())) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dist, ec)) {
    const std::string name = entry.path().filename().string();
    bool leave = false;
    for (const char* mine : {"WebCache", "WebData", "IcoCache", "Recent.ini", "User.ini", "Favorites.xml",
                             "Collection.xml", "Config.ini"})
      leave = leave || name == mine;
    for (const char* other : alsoLeftOut) leave = leave || name == other;
    if (!leave) fs::copy(entry.path(), fs::path(pattern) / name, fs::copy_options::recursive, ec);
    if (ec) break;
  }
  if (ec) {
    fs::remove_all(pattern);
    return {};
  }
  return pattern;
}

// CopyProgramFolder for one test's life: removed with everything the programs wrote there.
class TProgramFolderCopy {
 public:
  explicit TProgramFolderCopy(const std::string& dist, std::string pattern = "/tmp/qelm-programs-XXXXXX",
                              std::initializer_list<const char*> alsoLeftOut = {})
      : path_(CopyProgramFolder(dist, std::move(pattern), alsoLeftOut)) {}
  ~TProgramFolderCopy() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TProgramFolderCopy(const TProgramFolderCopy&) = delete;
  TProgramFolderCopy& operator=(const TProgramFolderCopy&) = delete;

  const std::string& Path() const { return path_; }  // empty when the copy failed
  std::string Program(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testsupport
