// The URL history: Recent.ini read by its sections in file order and written whole from the
// list, the known-page rule, removing and clearing, and the web cache cleared with it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "NavFixture.h"
#include "support/FileSizeLimit.h"

namespace {

using THistory = std::vector<std::pair<std::string, std::string>>;

std::string Fixture(const std::string& name) {
  std::string s;
  rtl::ReadFileContents(std::string(QELM_TEST_DATA) + "/" + name, s);
  return s;
}

class HistoryTest : public NavFixture {
 protected:
  void StartWithFile(const std::string& fixture) {
    rtl::ReplaceFileContents(HistoryFile(), Fixture(fixture));
    Start(false);
  }
  // The page on show reports its title.
  void Visit(const std::string& title, const std::string& url) { frm->SaveURL(title, url); }
  // The pump wrote the tab's title fields; the window hears of it in a batch.
  void TitleArrives(PTabRecord tab, const std::string& text, const std::string& url, bool standIn) {
    {
      rtl::TLockGuard lock(frm->TabListCS());
      tab->TabText = text;
      tab->URL = url;
      tab->TitleStandIn = standIn;
    }
    auto batch = std::make_unique<TFrmBatch>();
    TFrmBuffer b;
    b.pOutpacket = MakeOutPacketed(IPC_URLTitle, tab->TabID);
    batch->push_back(b);
    frm->PostFrmBatch(WM_IPC_FRM, std::move(batch));
    vcl::headless::ProcessMessages();
  }
};

}  // namespace

TEST_F(HistoryTest, DuplicatesAndSectionsWithoutAddressAreDroppedAtLoadAndFromTheFile) {
  StartWithFile("history_duplicates.ini");
  EXPECT_EQ(History(), (THistory{{"首页 A", "http://a.test/"}, {"Page E", "http://e.test/"}}));
  ExpectHistoryAgrees();
  // GBK, CR LF, the three lines of each entry.
  std::string raw;
  rtl::ReadFileContents(HistoryFile(), raw);
  EXPECT_EQ(raw, rtl::Utf8ToGbk("[http://a.test/]\r\nURL=http://a.test/\r\nTitle=首页 A\r\n"
                                "[http://e.test/]\r\nURL=http://e.test/\r\nTitle=Page E\r\n"));
}

TEST_F(HistoryTest, AFileWithNothingToDropIsNotRewrittenAtStartButIsOnTheNextVisit) {
  const std::string clean = rtl::Utf8ToGbk("[http://a.test/]\r\nURL=http://a.test/\r\nTitle=首页 A\r\n");
  ASSERT_TRUE(rtl::ReplaceFileContents(HistoryFile(), clean));
  struct stat before{};
  ASSERT_EQ(stat(HistoryFile().c_str(), &before), 0);
  Start(false);
  EXPECT_EQ(History(), (THistory{{"首页 A", "http://a.test/"}}));
  struct stat after{};
  ASSERT_EQ(stat(HistoryFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // every rewrite is a new file renamed over it
  Visit("Page E", "http://e.test/");
  ASSERT_TRUE(frm->FlushHistory());
  std::string raw;
  rtl::ReadFileContents(HistoryFile(), raw);
  EXPECT_EQ(raw, clean + "[http://e.test/]\r\nURL=http://e.test/\r\nTitle=Page E\r\n");
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, SectionNamedUnlikeItsAddressIsReadByItsURLAndRewrittenUnderIt) {
  StartWithFile("history_renamed_section.ini");
  EXPECT_EQ(History(),
            (THistory{{"Renamed section", "http://renamed.test/page"}, {"Other page", "http://other.test/"}}));
  EXPECT_EQ(ReadHistoryFile().rfind("[http://renamed.test/page]\r\nURL=http://renamed.test/page\r\n", 0), 0u);
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, AddressesDifferingOnlyInCaseAreBothKeptAcrossRestarts) {
  StartWithFile("history_case_variants.ini");
  const THistory both{{"Upper path", "http://h/Path"}, {"Lower path", "http://h/path"}};
  EXPECT_EQ(History(), both);
  Visit("Third", "http://h/PATH");
  Start(false);
  EXPECT_EQ(History(), (THistory{both[0], both[1], {"Third", "http://h/PATH"}}));
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, KnownPagesAreNotRecordedAgainUntilTheHistoryIsCleared) {
  Start(false);
  EXPECT_EQ(History(), THistory{});
  EXPECT_TRUE(rtl::FileExists(HistoryFile()));  // the start-up rewrite makes it
  struct {
    const char* title;
    const char* url;
    bool recorded;
  } steps[] = {
      {"Alpha", "http://alpha.test/", true},
      {"Alpha", "http://other.test/", false},  // same title, other address
      {"Beta", "http://alpha.test/", false},   // same address, other title
      {"  ", "http://blank-title.test/", false},
      {"Gamma", "   ", false},
      {"Gamma", "http://gamma.test/", true},
  };
  THistory expected;
  for (const auto& s : steps) {
    Visit(s.title, s.url);
    if (s.recorded) expected.emplace_back(s.title, s.url);
    EXPECT_EQ(History(), expected) << s.title << " " << s.url;
    ExpectHistoryAgrees();
  }
  frm->ClearURL();
  EXPECT_EQ(History(), THistory{});
  EXPECT_EQ(ReadHistoryFile(), "");
  ExpectHistoryAgrees();
  Visit("Alpha", "http://alpha.test/");
  EXPECT_EQ(History(), (THistory{{"Alpha", "http://alpha.test/"}}));
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, LongTextsAreCutAndATitleNeverAddsALine) {
  Start(false);
  const std::string longTitle(5000, 't');
  Visit(longTitle, "http://long.test/");
  Visit("Line one\r\n[evil]\r\nURL=http://evil.test/", "http://lines.test/");
  ASSERT_EQ(History().size(), 2u);
  EXPECT_EQ(History()[0].first, std::string(kHistoryTextUnits, 't'));
  EXPECT_EQ(History()[1].first, "Line one");
  Start(false);
  EXPECT_EQ(History().size(), 2u);
  ExpectHistoryAgrees();
}

// The cut falls on the blank after 4094 letters (found by the fuzzer): kept, the blank would be
// in memory but not in what the file gives back at the next start.
TEST_F(HistoryTest, ABlankWhereALongTextIsCutIsTrimmedInMemoryAsInTheFile) {
  StartWithFile("history_blank_at_the_cut.ini");
  const THistory expected{{std::string(4094, 'a'), "http://cut.test/"}};
  EXPECT_EQ(History(), expected);
  Start(false);
  EXPECT_EQ(History(), expected);
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, DelURLRemovesExactlyThatAddress) {
  StartWithFile("history_case_variants.ini");
  EXPECT_FALSE(frm->DelURL("HTTP://H/PATH"));
  EXPECT_TRUE(frm->DelURL("http://h/path"));
  EXPECT_EQ(History(), (THistory{{"Upper path", "http://h/Path"}}));
  ExpectHistoryAgrees();
  EXPECT_FALSE(frm->DelURLEntry("Wrong title", "http://h/Path"));
  EXPECT_TRUE(frm->DelURLEntry("Upper path", "http://h/Path"));
  EXPECT_EQ(History(), THistory{});
  ExpectHistoryAgrees();
}

TEST_F(HistoryTest, ClearHistoryEmptiesTheCacheKeepsCookiesAndFollowsNoLink) {
  namespace fs = std::filesystem;
  const fs::path root = folder.Path();
  fs::create_directories(root / "WebCache" / "sub");
  testsupport::WriteTextFile((root / "WebCache" / "a.bin").string(), "cached");
  testsupport::WriteTextFile((root / "WebCache" / "sub" / "b.bin").string(), "cached");
  fs::create_directories(root / "WebData");
  testsupport::WriteTextFile((root / "WebData" / "cookies.sqlite").string(), "cookies");
  fs::create_directories(root / "outside");
  testsupport::WriteTextFile((root / "outside" / "keep.txt").string(), "keep");
  fs::create_symlink(root / "outside" / "keep.txt", root / "WebCache" / "link-to-file");
  fs::create_directory_symlink(root / "outside", root / "WebCache" / "link-to-folder");

  Start(false);
  frm->SaveURL("Page", "http://page.test/");
  frm->ClearHistory();

  EXPECT_TRUE(fs::is_directory(root / "WebCache"));
  EXPECT_TRUE(fs::is_empty(root / "WebCache"));
  EXPECT_TRUE(fs::exists(root / "WebData" / "cookies.sqlite"));
  EXPECT_TRUE(fs::exists(root / "outside" / "keep.txt"));
  EXPECT_EQ(History(), THistory{});
  EXPECT_EQ(ReadHistoryFile(), "");
  EXPECT_EQ(prompts, std::vector<std::string>{kHistoryClearedText});
  // Without a cache folder it still clears and tells once more.
  fs::remove_all(root / "WebCache");
  frm->ClearHistory();
  EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(HistoryTest, TitleOfTheTabOnShowIsRecorded) {
  Start(true);
  TitleArrives(frm->TabAt(frm->m_HotTabPos), "Shown page", "http://shown.test/", false);
  EXPECT_EQ(History(), (THistory{{"Shown page", "http://shown.test/"}}));
}

// A page without a title (or before its title comes) is named by its address; recorded, the
// address would make the page known and its own title could never be recorded after it.
TEST_F(HistoryTest, AnAddressStandingInForTheTitleIsNotRecordedAndThePagesOwnTitleIs) {
  Start(true);
  PTabRecord tab = frm->TabAt(frm->m_HotTabPos);
  TitleArrives(tab, "http://typed.test/", "http://typed.test/", true);
  EXPECT_EQ(tab->Tab->TabText(), "http://typed.test/");  // it still names the tab
  EXPECT_EQ(History(), THistory{});
  EXPECT_EQ(ReadHistoryFile().find("typed.test"), std::string::npos);
  TitleArrives(tab, "Typed page", "http://typed.test/", false);
  EXPECT_EQ(History(), (THistory{{"Typed page", "http://typed.test/"}}));
}

// A script typed into the address box is no page: recorded, choosing it later from the
// suggestions would run it in whatever page is on show.
TEST_F(HistoryTest, AScriptAddressIsNeverRecorded) {
  Start(true);
  PTabRecord tab = frm->TabAt(frm->m_HotTabPos);
  for (const char* script : {"javascript:alert(1)", " JavaScript:void(0)", "javascript:"}) {
    TitleArrives(tab, "Page before", script, false);
    Visit("Page before", script);
  }
  EXPECT_EQ(History(), THistory{});
  EXPECT_EQ(ReadHistoryFile().find("script"), std::string::npos);
}

namespace {

// ---- writing off the window thread ----

TEST_F(HistoryTest, VisitsAreGatheredForTheWriterAndWrittenWholeAtTheEnd) {
  Start(false);
  const std::string empty = ReadHistoryFile();
  Visit("Page A", "http://a.test/");
  Visit("Page B", "http://b.test/");
  // The writer's interval has not come: the window thread wrote nothing.
  std::string raw;
  rtl::ReadFileContents(HistoryFile(), raw);
  EXPECT_EQ(raw, empty);
  // Closing the window writes what was gathered.
  frm.reset();
  rtl::ReadFileContents(HistoryFile(), raw);
  EXPECT_EQ(raw, "[http://a.test/]\r\nURL=http://a.test/\r\nTitle=Page A\r\n"
                 "[http://b.test/]\r\nURL=http://b.test/\r\nTitle=Page B\r\n");
}

TEST_F(HistoryTest, AFailedWriteIsToldOnceAndTheVisitsAreWrittenByTheNextWriteThatWorks) {
  Start(false);
  Visit("Page A", "http://a.test/");
  ASSERT_TRUE(frm->FlushHistory());
  const std::string before = ReadHistoryFile();
  {
    testsupport::TFileSizeLimit full(16);
    ASSERT_TRUE(full.Set());
    Visit("Page B", "http://b.test/");
    EXPECT_FALSE(frm->FlushHistory());
    Visit("Page C", "http://c.test/");
    EXPECT_FALSE(frm->FlushHistory());
    vcl::headless::ProcessMessages();
  }
  // Told once, in the window's own message box, with the reason.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], std::string(kHistorySaveFailedText) + "（文件超过了允许的大小）。" + kKeptForNextSaveText);
  std::string raw;
  rtl::ReadFileContents(HistoryFile(), raw);
  EXPECT_EQ(rtl::GbkToUtf8(raw), before);  // the old file, whole
  // Nothing was lost meanwhile: memory and, once it can be written, the file hold all three.
  EXPECT_EQ(History(), (THistory{{"Page A", "http://a.test/"}, {"Page B", "http://b.test/"}, {"Page C", "http://c.test/"}}));
  ASSERT_TRUE(frm->FlushHistory());
  ExpectHistoryAgrees();
  // The next failure is told again.
  {
    testsupport::TFileSizeLimit full(16);
    Visit("Page D", "http://d.test/");
    EXPECT_FALSE(frm->FlushHistory());
    vcl::headless::ProcessMessages();
  }
  EXPECT_EQ(prompts.size(), 2u);
}

}  // namespace
