/*
 * Tests the trace log. `FormatTraceLine` renders one event as a single text line.
 * `ReloadTraceSetting` reads the target file from the `QELM_TRACE` environment variable, and
 * `SetTraceFile` sets it directly. `Trace` appends lines to that file. The fixture creates a fresh
 * temporary directory for each test and removes the file and then the directory afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // Uses `TMPDIR` when it is set and non-empty, otherwise `/tmp`. `mkdtemp` overwrites the six
    // X's in place, which is why it is given the string's writable buffer.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/events.txt";
  }
  void TearDown() override {
    rtl::SetTraceFile("");
    ::unsetenv("QELM_TRACE");
    // The file must go first because `rmdir` fails on a directory that still holds anything.
    std::remove(file_.c_str());
    ::rmdir(dir_.c_str());
  }
  std::vector<std::string> Lines() const {
    std::ifstream f(file_);
    std::vector<std::string> out;
    // Returns the lines without their newlines; a file that does not exist gives an empty vector
    // because the first `getline` already fails.
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
  }
  std::string dir_, file_;
};

TEST(TraceLine, HoldsTickEventIdAndOneLineOfText) {
  struct {
    uint64_t tick;
    const char* event;
    int64_t id;
    const char* text;
    const char* line;
  } cases[] = {
      {12, "login", 0, "", "12 login 0\n"},
      {345, "title", 7, "起始页 two words", "345 title 7 起始页 two words\n"},
      {9, "title", -1, "a\r\nb\nc", "9 title -1 a  b c\n"},  // breaks cannot split an event
  };
  // Each break in the text becomes one space, so `"a\r\nb\nc"` turns into `"a  b c"` with two
  // spaces. Empty text leaves no trailing space after the id, as in `"12 login 0"`.
  for (const auto& c : cases) EXPECT_EQ(rtl::FormatTraceLine(c.tick, c.event, c.id, c.text), c.line) << c.text;
}

TEST_F(TraceTest, UnsetWritesNothing) {
  ::unsetenv("QELM_TRACE");
  rtl::ReloadTraceSetting();
  EXPECT_FALSE(rtl::TraceOn());
  rtl::Trace("login", 0);
  EXPECT_FALSE(rtl::FileExists(file_));
}

TEST_F(TraceTest, EnvironmentNamesTheFileAndLinesAreAppended) {
  { std::ofstream(file_) << "earlier line\n"; }
  ::setenv("QELM_TRACE", file_.c_str(), 1);
  // The variable is read only on reload, so it has to be set before this call.
  rtl::ReloadTraceSetting();
  ASSERT_TRUE(rtl::TraceOn());
  // Ticks taken before and after the call bracket the tick stamped on the line.
  const uint64_t before = rtl::GetTickCount64();
  rtl::Trace("tab-created", 3, "http://127.0.0.1/a.html");
  rtl::Trace("download-complete", 3);
  const std::vector<std::string> lines = Lines();
  // The earlier line survives, so tracing appends rather than truncates.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier line");
  std::istringstream first(lines[1]);
  uint64_t tick = 0;
  std::string event, url;
  int id = 0;
  first >> tick >> event >> id >> url;
  EXPECT_GE(tick, before);
  EXPECT_LE(tick, rtl::GetTickCount64());
  EXPECT_EQ(event, "tab-created");
  EXPECT_EQ(id, 3);
  EXPECT_EQ(url, "http://127.0.0.1/a.html");
  EXPECT_NE(lines[2].find(" download-complete 3"), std::string::npos);
}

TEST_F(TraceTest, LinesFromManyThreadsStayWhole) {
  rtl::SetTraceFile(file_);
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Four threads each write 200 lines, 800 in all. Each line's text is 50 copies of its
      // thread's letter, so an interleaved or torn line shows up as an id that does not match its
      // letters.
      for (int i = 0; i < kEach; ++i) rtl::Trace("title", t, std::string(50, char('a' + t)));
    });
  for (auto& th : threads) th.join();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  for (const std::string& line : lines) {
    std::istringstream in(line);
    uint64_t tick;
    std::string event, text;
    int id = -1;
    in >> tick >> event >> id >> text;
    ASSERT_EQ(event, "title") << line;
    ASSERT_TRUE(id >= 0 && id < kThreads) << line;
    EXPECT_EQ(text, std::string(50, char('a' + id))) << line;
  }
}

TEST_F(TraceTest, AFileThatCannotBeOpenedIsSkippedQuietly) {
  // The folders along this path do not exist, and tracing must not create them.
  rtl::SetTraceFile(dir_ + "/no/such/folder/events.txt");
  rtl::Trace("login", 0);  // must neither crash nor create anything
  EXPECT_FALSE(rtl::DirectoryExists(dir_ + "/no"));
}

}  // namespace
