// Recent.ini read on a thread of its own at start-up: the window works while the file is read,
// and nothing the run does meanwhile is lost or written over the user's long history. The
// tests hold the loader before it reads (a gate), act, then let it go.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "NavFixture.h"

namespace {

using THistory = std::vector<std::pair<std::string, std::string>>;

// Holds the loader's thread until opened.
class TGate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Changed.wait(lock, [&] { return m_Open; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Open = true;
    }
    m_Changed.notify_all();
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_Open = false;
};

std::string Entry(const std::string& title, const std::string& url) {
  return "[" + url + "]\r\nURL=" + url + "\r\nTitle=" + title + "\r\n";
}

class HistoryLoadTest : public NavFixture {
 protected:
  ~HistoryLoadTest() override {
    // A test that failed before opening the gate must not leave the loader waiting.
    gate->Open();
  }

  // The user's history of three pages, as the program writes it.
  void WriteOldHistory() {
    WriteHistoryFile(Entry("旧页面 一", "http://old1.test/") + Entry("旧页面 二", "http://old2.test/") +
                     Entry("旧页面 三", "http://old3.test/"));
    rtl::ReadFileContents(HistoryFile(), oldBytes);
  }
  const THistory old{{"旧页面 一", "http://old1.test/"}, {"旧页面 二", "http://old2.test/"}, {"旧页面 三", "http://old3.test/"}};

  // A start whose history stays unread until the gate opens.
  void StartHeld() {
    gate->Open();
    gate = std::make_shared<TGate>();
    beforeHistoryRead = [g = gate] { g->Wait(); };
    Start(false);
    ASSERT_TRUE(frm->HistoryLoading());
  }

  // Lets the loader read and waits for the window to take what it read, through its messages.
  void LetTheLoadIn() {
    gate->Open();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (frm->HistoryLoading() && std::chrono::steady_clock::now() < until) {
      vcl::headless::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(frm->HistoryLoading());
  }

  std::string RawFile() const {
    std::string raw;
    rtl::ReadFileContents(HistoryFile(), raw);
    return raw;
  }

  std::shared_ptr<TGate> gate = std::make_shared<TGate>();
  std::string oldBytes;
};

TEST_F(HistoryLoadTest, AVisitWhileTheFileIsReadIsKeptAfterItsEntriesAndNothingIsWrittenBefore) {
  WriteOldHistory();
  StartHeld();
  EXPECT_EQ(History(), THistory{});
  frm->SaveURL("新页面", "http://new.test/");
  // Known to the run's own entries, as ever.
  frm->SaveURL("新页面", "http://new-again.test/");
  // A page the file already holds (by title; and by address): the entry read comes first.
  frm->SaveURL("旧页面 二", "http://elsewhere.test/");
  frm->SaveURL("Another title", "http://old3.test/");
  EXPECT_EQ(History(), (THistory{{"新页面", "http://new.test/"},
                                 {"旧页面 二", "http://elsewhere.test/"},
                                 {"Another title", "http://old3.test/"}}));
  // Written now, the file would hold these few entries in place of the user's history.
  EXPECT_FALSE(frm->FlushHistory());
  EXPECT_EQ(RawFile(), oldBytes);

  LetTheLoadIn();
  THistory expected = old;
  expected.emplace_back("新页面", "http://new.test/");
  EXPECT_EQ(History(), expected);
  ExpectHistoryAgrees();
  EXPECT_EQ(RawFile(), oldBytes + rtl::Utf8ToGbk(Entry("新页面", "http://new.test/")));
  // Suggestions draw on every entry once it is in.
  TDoubleList matches;
  frm->GetFilterURL("old", matches);
  EXPECT_EQ(matches.Count(), 3);
}

TEST_F(HistoryLoadTest, ClosingWhileTheFileIsReadKeepsItWholeWithTheRunsVisits) {
  WriteOldHistory();
  StartHeld();
  frm->SaveURL("新页面", "http://new.test/");
  // The close waits for the entries; the loader is let go only once the close is under way.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gate->Open();
  });
  frm.reset();
  opener.join();
  EXPECT_EQ(RawFile(), oldBytes + rtl::Utf8ToGbk(Entry("新页面", "http://new.test/")));
  // And the next start reads both.
  beforeHistoryRead = nullptr;
  Start(false);
  THistory expected = old;
  expected.emplace_back("新页面", "http://new.test/");
  EXPECT_EQ(History(), expected);
}

TEST_F(HistoryLoadTest, ClosingWhileTheFileIsReadWithNothingDoneLeavesTheFileAsItIs) {
  WriteOldHistory();
  struct stat before {};
  ASSERT_EQ(stat(HistoryFile().c_str(), &before), 0);
  StartHeld();
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gate->Open();
  });
  frm.reset();
  opener.join();
  EXPECT_EQ(RawFile(), oldBytes);
  struct stat after {};
  ASSERT_EQ(stat(HistoryFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not written again either
}

// A row removed or the history cleared before the entries were in: as if they had been in.
TEST_F(HistoryLoadTest, ARemovalOrAClearWhileTheFileIsReadAppliesToTheEntriesRead) {
  struct {
    const char* name;
    std::function<void(TMainFrm&)> act;
    THistory expected;
  } cases[] = {
      {"the run's entry for a page the file holds, removed by its row",
       [](TMainFrm& f) {
         f.SaveURL("旧页面 二 (new title)", "http://old2.test/");
         ASSERT_TRUE(f.DelURLEntry("旧页面 二 (new title)", "http://old2.test/"));
       },
       {{"旧页面 一", "http://old1.test/"}, {"旧页面 三", "http://old3.test/"}}},
      {"removed by its address",
       [](TMainFrm& f) { f.DelURL("http://old1.test/"); },
       {{"旧页面 二", "http://old2.test/"}, {"旧页面 三", "http://old3.test/"}}},
      {"cleared, then a visit",
       [](TMainFrm& f) {
         f.SaveURL("Before the clear", "http://before.test/");
         f.ClearHistory();
         f.SaveURL("After the clear", "http://after.test/");
       },
       {{"After the clear", "http://after.test/"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOldHistory();
    StartHeld();
    c.act(*frm);
    EXPECT_EQ(RawFile(), oldBytes);
    LetTheLoadIn();
    EXPECT_EQ(History(), c.expected);
    ExpectHistoryAgrees();
    frm.reset();
    beforeHistoryRead = nullptr;
    Start(false);
    EXPECT_EQ(History(), c.expected);
    frm.reset();
  }
}

// What the start leaves in the file: the entries' own lines in GBK, written again only when the
// file held anything else. A file kept as it was gets the next visit appended to its bytes, so
// it must already be the program's own text.
TEST_F(HistoryLoadTest, TheFileIsWrittenAgainAtStartExactlyWhenItHoldsOtherBytesThanItsEntries) {
  const std::string entries = Entry("页面 A", "http://a.test/") + Entry("Page B", "http://b.test/");
  struct {
    const char* name;
    std::string bytes;
    bool rewritten;
  } cases[] = {
      {"the program's own text", rtl::Utf8ToGbk(entries), false},
      {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + entries, true},
      {"a comment line", rtl::Utf8ToGbk(";kept by hand\r\n" + entries), true},
      {"a blank line at the end", rtl::Utf8ToGbk(entries + "\r\n"), true},
      {"LF line ends", rtl::Utf8ToGbk("[http://a.test/]\nURL=http://a.test/\nTitle=页面 A\n"
                                      "[http://b.test/]\nURL=http://b.test/\nTitle=Page B\n"),
       true},
      {"blanks around a value", rtl::Utf8ToGbk("[http://a.test/]\r\nURL= http://a.test/\r\nTitle=页面 A\r\n" +
                                               Entry("Page B", "http://b.test/")),
       true},
      {"keys in another order", rtl::Utf8ToGbk("[http://a.test/]\r\nTitle=页面 A\r\nURL=http://a.test/\r\n" +
                                               Entry("Page B", "http://b.test/")),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frm.reset();
    ASSERT_TRUE(rtl::ReplaceFileContents(HistoryFile(), c.bytes));
    struct stat before {};
    ASSERT_EQ(stat(HistoryFile().c_str(), &before), 0);
    Start(false);
    EXPECT_EQ(History(), (THistory{{"页面 A", "http://a.test/"}, {"Page B", "http://b.test/"}}));
    ASSERT_TRUE(frm->FlushHistory());
    struct stat after {};
    ASSERT_EQ(stat(HistoryFile().c_str(), &after), 0);
    // Every write is a new file renamed over the old one.
    EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    EXPECT_EQ(RawFile(), c.rewritten ? rtl::Utf8ToGbk(entries) : c.bytes);
    // The next visit's lines follow the text the file holds.
    frm->SaveURL("页面 C", "http://c.test/");
    ASSERT_TRUE(frm->FlushHistory());
    EXPECT_EQ(RawFile(), rtl::Utf8ToGbk(entries + Entry("页面 C", "http://c.test/")));
  }
}

// A Recent.ini that cannot be read (here a folder of that name) is never written over: the run
// keeps its pages in memory only.
TEST_F(HistoryLoadTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  std::filesystem::create_directory(HistoryFile());
  testsupport::WriteTextFile(rtl::PathJoin(HistoryFile(), "inside"), "the user's");
  Start(false);
  frm->SaveURL("Page", "http://page.test/");
  EXPECT_EQ(History(), (THistory{{"Page", "http://page.test/"}}));
  EXPECT_FALSE(frm->FlushHistory());
  vcl::headless::ProcessMessages();
  frm.reset();
  EXPECT_TRUE(std::filesystem::is_directory(HistoryFile()));
  EXPECT_TRUE(rtl::FileExists(rtl::PathJoin(HistoryFile(), "inside")));
  // No write was tried: no failed save to tell.
  EXPECT_EQ(prompts, std::vector<std::string>{});
}

}  // namespace
