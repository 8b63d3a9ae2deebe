// The remote configuration and the upgrade: the version comparison, the one-shot timer and both
// checks with the real download worker on a loopback cpp-httplib server serving GBK bodies, the
// failures that must leave Config.ini alone, the upgrade dialog's skin and drag, and its OK
// button starting a recording fake updater.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Sha256.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "shell/uUpgradeFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestHttpServer.h"
#include "support/TestSkin.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;

namespace {

// Root of the shipped default skin under the source tree; Start hands it to the main window, so
// the upgrade dialog loads real pictures unless a test swaps g_SkinControl.
std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

// The file's raw bytes, so comparisons against the GBK bodies below are byte for byte. The call's
// result is not checked; the tests compare only the string it leaves, which starts empty.
std::string ReadAll(const std::string& path) {
  std::string data;
  rtl::ReadFileContents(path, data);
  return data;
}

// A Config.ini body in GBK, as the maker's server sends it.
std::string ConfigBody(const std::string& lastVer, const std::string& url = "http://127.0.0.1:1/VantriSetup.exe",
                       const std::string& sha = std::string(64, 'a')) {
  return rtl::Utf8ToGbk("; 远程配置\r\n[URL]\r\nHOME=http://127.0.0.1/首页\r\n[VER]\r\nLastVer=" + lastVer +
                        "\r\nDownloadURL=" + url + "\r\nSHA256=" + sha + "\r\n");
}

// The favourites document served at /Collection.xml, GBK-encoded to match its own declaration. The
// timer test expects the saved Collection.xml to equal these bytes unchanged.
const std::string kCollectionGbk = rtl::Utf8ToGbk(
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Collection><Dir name=\"购物\"><Site><title>淘宝网</title>"
    "<url>http://127.0.0.1/taobao</url></Site></Dir></Collection>\r\n");

// Splits on '\n' only, so a CRLF line keeps its '\r'. A final newline adds no empty line, because
// the loop ends once start passes the size. For example, "a\n\nb" gives {"a", "", "b"}, while
// "a\nb\n" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// One job as the main window reported it through OnDownloadJob: its header, its text, and At, the
// headless clock's reading minus T0, in the units hl::AdvanceTime takes.
struct TJob {
  TOutPacketed Header;
  std::string Text;
  uint64_t At;
};

class UpgradeTest : public ::testing::Test {
 protected:
  // Order matters here. The trace file is set before the shell can log. Both handlers are
  // registered before Server.Start. The served body, Config.ini and User.ini all exist before
  // Start builds the main window that reads them.
  UpgradeTest() {
    // A program folder whose name no GBK text can hold.
    Dir = folder.Path() + "/程序-😀";
    fs::create_directories(Dir);
    testsupport::WriteTextFile(Dir + "/Skiff", "#!/bin/sh\n");
    Trace = folder.Path() + "/trace.log";
    // Trace lines go to this file so Answers can count " config-saved " lines; the destructor sets
    // the trace file back to "".
    rtl::SetTraceFile(Trace);
    auto& s = Server.Server();
    // Handlers run on the server's threads, so every shared field is touched under Mutex. Each
    // request is logged in Paths and answered with whatever SetServed last stored, so a test can
    // change status, body and content type between runs.
    s.Get(kConfigDocumentPath, [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(Mutex);
      Paths.push_back(req.path);
      res.status = Status;
      res.set_content(Body, Type);
    });
    // Always answers with the fixed GBK collection, logged in Paths like the configuration
    // request.
    s.Get("/Collection.xml", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(Mutex);
      Paths.push_back(req.path);
      res.set_content(kCollectionGbk, "text/xml");
    });
    Server.Start();
    SetServed(ConfigBody("1.0.0.9"));
    OldConfig = rtl::Utf8ToGbk("[URL]\r\nCOLLECTION=" + Server.URL("/Collection.xml") +
                               "\r\n[VER]\r\nLastVer=1.0.0.1\r\nDownloadURL=http://127.0.0.1:1/old.exe\r\nSHA256=" +
                               std::string(64, 'b') + "\r\n");
    testsupport::WriteTextFile(Dir + "/Config.ini", OldConfig);
    // Server.URL("") plus the slash SetConfigServer appends; the endpoint test shows trailing
    // slashes are stripped when the setting is read.
    SetConfigServer(Server.URL(""));
  }
  // The main window is destroyed first; the version test shows g_UpgradeFrm becomes null with it.
  // Then the global skin goes, then the server stops, and the trace file is reset last.
  ~UpgradeTest() override {
    frm.reset();
    g_SkinControl.reset();
    Server.Stop();
    rtl::SetTraceFile("");
  }

  // Replaces User.ini entirely, leaving only the [ENDPOINTS] section.
  void SetConfigServer(const std::string& server) {
    testsupport::WriteTextFile(Dir + "/User.ini", "[ENDPOINTS]\r\nCONFIG=" + server + "/\r\n");
  }
  void SetServed(const std::string& body, int status = 200, const std::string& type = "text/plain") {
    std::lock_guard<std::mutex> lock(Mutex);
    Body = body;
    Status = status;
    Type = type;
  }
  // Returns a copy taken under the lock, so callers read a snapshot while handler threads may
  // still append.
  std::vector<std::string> ServedPaths() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Paths;
  }

  // Prompts and queued download jobs are recorded through the options. The download worker itself
  // still runs: WaitForJobs watches g_DownloadThread. The short timeouts bound the
  // refused-connection case. T0 is read after construction and before FormCreate, so job times
  // count from FormCreate. m_CurrVer is set after FormCreate, so the checks compare against
  // currVer. WM_IPC_LOGIN is then handled by the pump before Start returns.
  TMainFrm& Start(const std::string& currVer = "1.0.0.1") {
    TMainFrmOptions o;
    o.ProgramFolder = Dir;
    o.SkinFolder = ShippedSkin();
    o.FaviconService = "http://127.0.0.1:9";
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
    o.OnFatal = [](const std::string&) {};
    o.OnPrompt = [this](const std::string& text) { Prompts.push_back(text); };
    o.OnDownloadJob = [this](const TOutPacketed& h, const std::string& text) {
      Jobs.push_back({h, text, hl::Now() - T0});
    };
    o.Download.ConnectTimeoutSec = 2;
    o.Download.TotalTimeoutSec = 5;
    frm = std::make_unique<TMainFrm>(std::move(o));
    T0 = hl::Now();
    frm->FormCreate();
    frm->m_CurrVer = currVer;
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
    return *frm;
  }

  // Number of recorded jobs whose header carries the given main message, e.g. DOWN_Config.
  int Count(uint16_t mainMsg) const {
    int n = 0;
    for (const TJob& j : Jobs) n += j.Header.MainMsg == mainMsg;
    return n;
  }
  // Moves the clock on in small steps until the timer queued its configuration job.
  void FireTimer() {
    // At most 100 steps of 100, i.e. 10000 clock units, which covers the 5000 to 9000 interval the
    // timer test checks. The loop stops at the first step after which a configuration job exists,
    // and the assertion then demands exactly one.
    for (int i = 0; i < 100 && Count(DOWN_Config) == 0; ++i) hl::AdvanceTime(100);
    ASSERT_EQ(Count(DOWN_Config), 1);
  }
  // Rereads the whole trace on every call and counts lines containing " config-saved " with a
  // space on each side; each such line is one finished check.
  int Answers() {
    int n = 0;
    for (const std::string& line : SplitLines(ReadAll(Trace)))
      n += line.find(" config-saved ") != std::string::npos;
    return n;
  }
  // Pumps until n checks have run.
  void WaitForAnswers(int n) {
    // Waits while pumping, giving up after 15000; on failure the message shows how many answers
    // were seen.
    ASSERT_TRUE(hl::WaitUntil([&] { return Answers() >= n; }, 15000)) << Answers();
  }
  // Pumps until the worker took n jobs, then a little more for a post that might follow.
  void WaitForJobs(int n) {
    // g_DownloadThread may not exist yet, so it is tested before JobsTaken. The second wait's
    // predicate is never true: it only pumps for its full 300, and its result is ignored.
    ASSERT_TRUE(hl::WaitUntil([&] { return g_DownloadThread && g_DownloadThread->JobsTaken() >= n; }, 15000));
    hl::WaitUntil([] { return false; }, 300);
  }
  // Checks the pointer first, so it is false before any dialog exists.
  bool DialogShown() const { return g_UpgradeFrm && g_UpgradeFrm->Visible(); }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  testsupport::TTestHttpServer Server;
  // Dir is the program folder, Trace the log file, OldConfig the bytes first written as
  // Config.ini.
  std::string Dir, Trace, OldConfig;
  std::vector<std::string> log, Prompts;
  std::vector<TJob> Jobs;
  uint64_t T0 = 0;
  std::unique_ptr<TMainFrm> frm;

  // Guards Body, Type, Status and Paths, which the handler threads share with the test thread.
  std::mutex Mutex;
  std::string Body, Type = "text/plain";
  int Status = 200;
  std::vector<std::string> Paths;
};

}  // namespace

TEST(IsVerErrorTest, TheLastComponentIsIgnoredAndATextWithoutDotComparesWhole) {
  struct {
    const char *NewVer, *OldVer;
    bool Result;
  } cases[] = {
      {"1.0.0.9", "1.0.0.1", false}, {"1.0.1.0", "1.0.0.1", true}, {"0.9.0.0", "1.0.0.1", true},
      {"1.0.0.1", "1.0.0.1", false}, {"2", "1.0.0.1", true},       {"abc", "abc", false},
      {"", "", false},               {"1.0.0.", "1.0.0.1", false}, {"", "1.0.0.1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMainFrm::isVerError(c.NewVer, c.OldVer), c.Result) << c.NewVer << " / " << c.OldVer;
}

// A byte-order mark, spaces around names and the case of section and key are all accepted. A
// non-empty LastVer inside [VER] is required, so an HTML page containing the same words is
// refused.
TEST(ConfigIniCheckTest, OnlyIniTextWithAVersionMayReplaceConfigIni) {
  EXPECT_TRUE(IsConfigIni("[VER]\r\nLastVer=1.0.0.1\r\n"));
  EXPECT_TRUE(IsConfigIni("\xEF\xBB\xBF[URL]\nHOME=x\n [ ver ] \n  lastver = 2 \n"));
  EXPECT_TRUE(IsConfigIni(ConfigBody("1.0.1.0")));
  EXPECT_FALSE(IsConfigIni("<html><body>[VER] LastVer=1</body></html>"));
  EXPECT_FALSE(IsConfigIni("[URL]\r\nLastVer=1.0.0.1\r\n"));
  EXPECT_FALSE(IsConfigIni("[VER]\r\nLastVer=\r\n"));
  EXPECT_FALSE(IsConfigIni(""));
}

// With no CONFIG entry, or a non-HTTP scheme like file:, the built-in endpoint is used. Otherwise
// trailing slashes and spaces are dropped and the scheme lowercased, and the document address
// appends a fixed path.
TEST(ConfigSettingsTest, TheConfigurationEndpointAndTheInstallersHash) {
  testsupport::TTempProgramFolder folder;
  const std::string dir = folder.Path();
  struct {
    std::string UserIni, Server;
  } cases[] = {
      {"", "https://www.vantri.example"},
      {"[ENDPOINTS]\r\nCONFIG=http://127.0.0.1:8080/\r\n", "http://127.0.0.1:8080"},
      {"[endpoints]\r\nconfig = HTTPS://cfg.example// \r\n", "https://cfg.example"},
      {"[ENDPOINTS]\r\nCONFIG=file:///etc/passwd\r\n", "https://www.vantri.example"},
  };
  for (const auto& c : cases) {
    // Each case rewrites User.ini and reloads it, so no earlier case leaks into the next.
    testsupport::WriteTextFile(dir + "/User.ini", c.UserIni);
    LoadConfig(dir);
    EXPECT_EQ(g_ConfigServer, c.Server) << c.UserIni;
    EXPECT_EQ(ConfigDocumentURL(), c.Server + "/download/normal/config/Config.xml");
  }
  // No Config.ini has been written yet, so no hash is known.
  EXPECT_EQ(g_DownloadSHA256, "");
  testsupport::WriteTextFile(dir + "/Config.ini", "[ver]\r\nlastver=3.0.0.0\r\nsha256=" + std::string(64, 'c') + "\r\n");
  LoadConfig(dir);
  EXPECT_EQ(g_LastVer, "3.0.0.0");
  // This Config.ini names no DownloadURL, so the address is built from the configuration server
  // just loaded, the last case's built-in one.
  EXPECT_EQ(g_DownloadURL, g_ConfigServer + "/download/Vantri浏览器.exe");
  EXPECT_EQ(g_DownloadSHA256, std::string(64, 'c'));
}

TEST_F(UpgradeTest, TheTimerFiresOnceAndBothFilesHoldTheServedBytes) {
  SetServed(ConfigBody("1.0.0.1"));
  Start();
  // The timer interval is a whole number of thousands between 5000 and 9000, and the first job's
  // time must fall in the same window.
  const unsigned interval = frm->ConfigTimer()->Interval();
  EXPECT_TRUE(interval >= 5000 && interval <= 9000 && interval % 1000 == 0) << interval;
  FireTimer();
  const TJob config = Jobs[0];
  EXPECT_GE(config.At, 5000u);
  EXPECT_LE(config.At, 9000u);
  // The jobs as queued: header, section, address and file, UTF-8 with its mark.
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(config.Header.Sign, SIGN_SELF);
  EXPECT_EQ(config.Header.MainMsg, DOWN_Config);
  EXPECT_EQ(config.Text, "\xEF\xBB\xBF[Config]\r\nDownloadURL=" + Server.URL(kConfigDocumentPath) +
                             "\r\nSaveFilePath=" + Dir + "/Config.ini\r\n");
  EXPECT_EQ(Jobs[1].Header.Sign, SIGN_SELF);
  EXPECT_EQ(Jobs[1].Header.MainMsg, DOWN_Collection);
  EXPECT_EQ(Jobs[1].Text, "\xEF\xBB\xBF[Collection]\r\nDownloadURL=" + Server.URL("/Collection.xml") +
                              "\r\nSaveFilePath=" + Dir + "/Collection.xml\r\n");
  // Waits for one check to finish, then for the worker to have fetched both documents; only then
  // are the saved files compared.
  WaitForAnswers(1);
  WaitForJobs(2);
  EXPECT_EQ(ServedPaths(), (std::vector<std::string>{kConfigDocumentPath, "/Collection.xml"}));
  EXPECT_EQ(ReadAll(Dir + "/Config.ini"), ConfigBody("1.0.0.1"));
  EXPECT_EQ(ReadAll(Dir + "/Collection.xml"), kCollectionGbk);
  // Not again within a minute.
  for (int i = 0; i < 60; ++i) hl::AdvanceTime(1000);
  EXPECT_EQ(Count(DOWN_Config), 1);
  EXPECT_EQ(Count(DOWN_Collection), 1);
  EXPECT_FALSE(frm->ConfigTimer()->Enabled());
  // Equal versions: the automatic check shows nothing.
  EXPECT_FALSE(DialogShown());
  EXPECT_TRUE(Prompts.empty());
}

// The table shows two rules. An automatic check opens the dialog only when isVerError is true. A
// manual check, from N36Click, opens it whenever the versions differ at all, or the running
// version is empty, and otherwise prompts kUpToDateText. Either way m_bUpdateConfig ends false.
TEST_F(UpgradeTest, ChecksAgainstTheRunningVersion) {
  struct {
    std::string Remote, CurrVer;
    bool Manual, Dialog, Prompt;
  } cases[] = {
      {"1.0.0.9", "1.0.0.1", false, false, false},  // a newer build only
      {"1.0.0.9", "1.0.0.1", true, true, false},
      {"1.0.1.0", "1.0.0.1", false, true, false},
      {"0.9.0.0", "1.0.0.1", false, true, false},   // an older release counts as well
      {"1.0.0.1", "1.0.0.1", true, false, true},
      {"1.0.0.1", "1.0.0.1", false, false, false},
      {"1.0.0.1", "", true, true, false},          // a program without a version
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Remote + " / " + c.CurrVer + (c.Manual ? " manual" : " automatic"));
    Prompts.clear();
    Jobs.clear();
    SetServed(ConfigBody(c.Remote));
    // The previous case removed the trace file, so each case's Answers count starts at zero.
    rtl::SetTraceFile(Trace);
    Start(c.CurrVer);
    if (c.Manual)
      frm->N36Click();
    else
      FireTimer();
    WaitForAnswers(1);
    EXPECT_EQ(DialogShown(), c.Dialog);
    EXPECT_EQ(Prompts, c.Prompt ? std::vector<std::string>{kUpToDateText} : std::vector<std::string>{});
    EXPECT_FALSE(frm->m_bUpdateConfig);
    if (c.Dialog) {
      EXPECT_EQ(g_UpgradeFrm->RzLabel2.Caption(), kLastVerLabel + c.Remote);
    }
    frm.reset();
    EXPECT_EQ(g_UpgradeFrm, nullptr);  // destroyed with the main window
    g_SkinControl.reset();
    fs::remove(Trace);
  }
}

TEST_F(UpgradeTest, AManualCheckBeforeTheTimerShowsTheDialogNeverThePrompt) {
  Start();
  frm->N36Click();
  FireTimer();
  WaitForAnswers(2);
  EXPECT_TRUE(DialogShown());
  EXPECT_TRUE(Prompts.empty());
}

// The manual request sets m_bUpdateConfig even though the automatic job is already queued; the
// first answer to arrive is judged by the manual rule and clears the flag.
TEST_F(UpgradeTest, AManualCheckTheAutomaticDownloadAnswersGetsTheManualRule) {
  Start();
  FireTimer();
  // Asked after the automatic job was queued, before its answer arrived: that answer is first.
  frm->N36Click();
  EXPECT_TRUE(frm->m_bUpdateConfig);
  WaitForAnswers(2);
  EXPECT_TRUE(DialogShown());
  EXPECT_TRUE(Prompts.empty());
  EXPECT_FALSE(frm->m_bUpdateConfig);
}

// Three failures: a 404 with an empty body, the address of a server already stopped, and a 200
// HTML page. Each case waits for three jobs. None may log a saved check, show anything, clear
// m_bUpdateConfig or change Config.ini.
TEST_F(UpgradeTest, FailedDownloadsCheckNothingAndKeepConfigIni) {
  enum { kNotFound, kRefused, kHtml };
  for (int kind : {kNotFound, kRefused, kHtml}) {
    SCOPED_TRACE(kind);
    Prompts.clear();
    Jobs.clear();
    SetConfigServer(Server.URL(""));
    if (kind == kNotFound) SetServed("", 404);
    if (kind == kRefused) {
      testsupport::TTestHttpServer closed;
      closed.Start();
      const std::string url = closed.URL("");
      closed.Stop();
      SetConfigServer(url);
    }
    if (kind == kHtml) SetServed("<html><body>服务器忙</body></html>", 200, "text/html");
    Start();
    frm->N36Click();
    FireTimer();
    WaitForJobs(3);
    EXPECT_EQ(Answers(), 0);
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Prompts.empty());
    EXPECT_TRUE(frm->m_bUpdateConfig);
    EXPECT_EQ(ReadAll(Dir + "/Config.ini"), OldConfig);
    frm.reset();
    g_SkinControl.reset();
  }
}

// ---- OK, with a fake updater ----

namespace {

class UpgradeOkTest : public UpgradeTest {
 protected:
  // An updater that writes its working folder, $0 and its arguments, one a line.
  void WriteFakeUpgrade(bool executable = true, const std::string& name = "Upgrade") {
    // The script writes to a .tmp file and renames it, so argv.txt appears only once complete. Its
    // lines are pwd, $0, then each argument.
    const std::string out = Dir + "/argv.txt";
    testsupport::WriteTextFile(Dir + "/" + name,
                               "#!/bin/sh\n{ pwd; printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                               "done; } > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
    ::chmod((Dir + "/" + name).c_str(), executable ? 0755 : 0644);
  }
  std::vector<std::string> Recorded() {
    // Waits up to 10000 for the updater's record; on timeout the expectation fails and the read
    // returns whatever exists.
    EXPECT_TRUE(hl::WaitUntil([&] { return rtl::FileExists(Dir + "/argv.txt"); }, 10000));
    return SplitLines(ReadAll(Dir + "/argv.txt"));
  }
  // The dialog's version, address and hash come from this Config.ini, written just before it is
  // shown.
  void ShowDialogFor(const std::string& url, const std::string& sha) {
    testsupport::WriteTextFile(Dir + "/Config.ini", ConfigBody("2.0.0.0", url, sha));
    frm->ShowUpgrade(true);
    hl::ProcessMessages();
    ASSERT_TRUE(DialogShown());
  }
};

}  // namespace

TEST_F(UpgradeOkTest, OkStartsTheUpdaterWithTheAddressAndHashAndClosesTheShell) {
  WriteFakeUpgrade();
  Start();
  // Spaces and non-ASCII in the address must reach the updater as a single argument.
  const std::string url = "http://127.0.0.1:1/新 版/Vantri Setup.exe";
  const std::string sha = rtl::Sha256Hex("installer");
  ShowDialogFor(url, sha);
  g_UpgradeFrm->OKButClick();
  EXPECT_FALSE(g_UpgradeFrm->Visible());
  hl::ProcessMessages();
  EXPECT_TRUE(frm->m_bClose);  // $2CA0 closed the window
  // Expected record: working folder Dir, $0 the updater's full path, then the address, then the
  // hash.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{Dir, Dir + "/Upgrade", url, sha}));
  EXPECT_TRUE(Prompts.empty());
}

TEST_F(UpgradeOkTest, TheNewestConfigIniGivesTheLabelAndTheUpdatersArguments) {
  WriteFakeUpgrade(true, "upgrade");  // found ignoring case
  const std::string sha = rtl::Sha256Hex("new installer");
  SetServed(ConfigBody("1.0.1.0", "http://127.0.0.1:1/new.exe", sha));
  Start();
  FireTimer();
  WaitForAnswers(1);
  ASSERT_TRUE(DialogShown());
  EXPECT_EQ(g_UpgradeFrm->RzLabel1.Caption(), std::string(kCurrVerLabel) + "1.0.0.1");
  EXPECT_EQ(g_UpgradeFrm->RzLabel2.Caption(), std::string(kLastVerLabel) + "1.0.1.0");
  // The click as a user makes it.
  hl::Click(*g_UpgradeFrm, 236, 153);
  hl::ProcessMessages();
  EXPECT_EQ(Recorded(), (std::vector<std::string>{Dir, Dir + "/upgrade", "http://127.0.0.1:1/new.exe", sha}));
  EXPECT_TRUE(frm->m_bClose);
}

// What cannot be carried out is not offered: as the dialog opens, "升级" is disabled and the
// dialog says why; pressing it (as the user would) starts nothing, tells nothing else and keeps
// the shell. A configuration that names the installer's hash later offers it again.
TEST_F(UpgradeOkTest, AnUpgradeThatCannotBeCarriedOutIsNotOfferedAndSaysWhyAsTheDialogOpens) {
  struct {
    const char* Name;
    std::string Url, Sha;
    bool Updater;
    const char* Reason;
  } cases[] = {
      {"no hash", "http://127.0.0.1:1/a.exe", "", true, kUpgradeIncompleteText},
      {"63 digits", "http://127.0.0.1:1/a.exe", std::string(63, 'a'), true, kUpgradeIncompleteText},
      {"not hex", "http://127.0.0.1:1/a.exe", std::string(63, 'a') + "g", true, kUpgradeIncompleteText},
      {"blank address", "  ", rtl::Sha256Hex("a"), true, kUpgradeIncompleteText},
      {"no updater", "http://127.0.0.1:1/a.exe", rtl::Sha256Hex("a"), false, kUpgradeNoUpdaterText},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompts.clear();
    // The updater is removed before every case, so only cases that ask for one have it.
    fs::remove(Dir + "/Upgrade");
    if (c.Updater) WriteFakeUpgrade();
    ShowDialogFor(c.Url, c.Sha);
    TUpgradeFrm& d = *g_UpgradeFrm;
    EXPECT_FALSE(d.OKBut.Enabled());
    EXPECT_TRUE(d.ReasonLabel.Visible());
    EXPECT_EQ(d.ReasonLabel.Caption(), c.Reason);
    // The disabled button is clicked at its centre and also called directly; neither path may
    // start the updater or close the shell.
    const vcl::TRect r = d.OKBut.BoundsRect();
    hl::Click(d, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    d.OKButClick();  // also when called some other way
    hl::ProcessMessages();
    EXPECT_TRUE(DialogShown());
    EXPECT_TRUE(Prompts.empty());
    EXPECT_FALSE(frm->m_bClose);
    EXPECT_FALSE(rtl::FileExists(Dir + "/argv.txt"));
    d.Hide();
  }
  // Everything there: offered, with no reason on show.
  WriteFakeUpgrade();
  ShowDialogFor("http://127.0.0.1:1/a.exe", rtl::Sha256Hex("a"));
  EXPECT_TRUE(g_UpgradeFrm->OKBut.Enabled());
  EXPECT_FALSE(g_UpgradeFrm->ReasonLabel.Visible());
}

// The updater was there when the dialog opened but went before the press: nothing starts, and
// the dialog now says why.
TEST_F(UpgradeOkTest, AnUpdaterGoneBeforeThePressStartsNothingAndIsTold) {
  WriteFakeUpgrade();
  Start();
  ShowDialogFor("http://127.0.0.1:1/a.exe", rtl::Sha256Hex("a"));
  ASSERT_TRUE(g_UpgradeFrm->OKBut.Enabled());
  // The updater is removed after the dialog enabled OK, so OKButClick must look again and then
  // disable OK with kUpgradeNoUpdaterText.
  fs::remove(Dir + "/Upgrade");
  g_UpgradeFrm->OKButClick();
  hl::ProcessMessages();
  EXPECT_TRUE(DialogShown());
  EXPECT_FALSE(g_UpgradeFrm->OKBut.Enabled());
  EXPECT_EQ(g_UpgradeFrm->ReasonLabel.Caption(), kUpgradeNoUpdaterText);
  EXPECT_FALSE(frm->m_bClose);
  EXPECT_TRUE(Prompts.empty());
}

TEST_F(UpgradeOkTest, AnUpdaterThatCannotStartIsToldAndTheShellStays) {
  Start();
  // Mode 0644 leaves the script unexecutable: the dialog hides, kUpgradeNoStartText is prompted,
  // and the shell stays.
  WriteFakeUpgrade(false);
  ShowDialogFor("http://127.0.0.1:1/a.exe", rtl::Sha256Hex("a"));
  EXPECT_TRUE(g_UpgradeFrm->OKBut.Enabled());
  g_UpgradeFrm->OKButClick();
  hl::ProcessMessages();
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(Prompts, std::vector<std::string>{kUpgradeNoStartText});
  EXPECT_FALSE(frm->m_bClose);
  EXPECT_FALSE(rtl::FileExists(Dir + "/argv.txt"));
}

TEST_F(UpgradeOkTest, CancelAndCloseHideTheDialogAndTheShellStays) {
  Start();
  ShowDialogFor("http://127.0.0.1:1/a.exe", rtl::Sha256Hex("a"));
  // (326, 153) falls on ExitBut, which starts at x 286 on the same row as OK.
  hl::Click(*g_UpgradeFrm, 326, 153);
  hl::ProcessMessages();
  EXPECT_FALSE(DialogShown());
  frm->ShowUpgrade(true);
  hl::ProcessMessages();
  ASSERT_TRUE(DialogShown());
  g_UpgradeFrm->CloseBut.OnClick(nullptr);
  EXPECT_FALSE(DialogShown());
  EXPECT_FALSE(frm->m_bClose);
}

// ---- the window, skin and drag ----

TEST_F(UpgradeTest, TheDialogsWindowAndControls) {
  Start();
  frm->ShowUpgrade(true);
  hl::ProcessMessages();
  TUpgradeFrm& d = *g_UpgradeFrm;
  const hl::TWindowRecord w = hl::WindowOf(d);
  EXPECT_EQ(w.Title, kUpgradeCaption);
  EXPECT_EQ(w.Bounds.Width(), 381);
  EXPECT_EQ(w.Bounds.Height(), 179);
  EXPECT_TRUE(w.KeepAbove);
  EXPECT_EQ(w.TransientFor, frm.get());
  const vcl::TRect area = vcl::WorkArea();
  // Centred in the work area with integer division, e.g. a work area 1000 wide gives Left =
  // area.Left + 309.
  EXPECT_EQ(d.Left(), area.Left + (area.Width() - 381) / 2);
  EXPECT_EQ(d.Top(), area.Top + (area.Height() - 179) / 2);
  EXPECT_EQ(d.CaptionLabel.Caption(), "Vantri浏览器1.0");
  EXPECT_EQ(d.OKBut.Caption(), "升级");
  EXPECT_EQ(d.ExitBut.Caption(), "取消");
  EXPECT_EQ(d.CloseBut.Hint(), "关闭");
  EXPECT_EQ(std::vector<int>({d.OKBut.Left(), d.OKBut.Top(), d.OKBut.Width(), d.OKBut.Height()}),
            std::vector<int>({196, 140, 80, 26}));
  EXPECT_EQ(std::vector<int>({d.ExitBut.Left(), d.ExitBut.Top()}), std::vector<int>({286, 140}));
  // A second request while it shows changes nothing; false hides it.
  frm->ShowUpgrade(true);
  EXPECT_EQ(g_UpgradeFrm.get(), &d);
  frm->ShowUpgrade(false);
  EXPECT_FALSE(d.Visible());
}

// Every picture is a strip of flat-coloured cells, so a sampled pixel identifies which cell was
// drawn.
TEST_F(UpgradeTest, InitUpgradeFromAFlatColourSkin) {
  Start();
  // The shipped Skin.xml over flat strips, one colour per cell.
  const std::string skin = folder.SkinFolder("Flat");
  fs::copy_file(ShippedSkin() + "/Skin.xml", skin + "/Skin.xml");
  g_SkinControl = std::make_unique<TSkinControl>();
  g_SkinControl->SetSkinFolder(skin);
  g_SkinControl->LoadSkinXml();
  const TSkinControl& s = *g_SkinControl;
  ASSERT_TRUE(testsupport::PaintStrip(skin + "/" + s.m_Header.close.statusimage, s.m_Header.close.statussize.X,
                                      s.m_Header.close.statussize.Y, s.m_Header.close.statuscount));
  ASSERT_TRUE(testsupport::PaintStrip(skin + "/" + s.m_Normal.btnImage, 80, 26, s.m_Normal.btncount));
  ASSERT_TRUE(testsupport::PaintStrip(skin + "/" + s.m_Normal.frmimage, 381, 179, 1));
  TUpgradeFrm d(*frm);
  // The close button sits at x 340, i.e. 381 − 40 − 1, one pixel from the top and right edges.
  EXPECT_EQ(std::vector<int>({d.CloseBut.Left(), d.CloseBut.Top(), d.CloseBut.Width(), d.CloseBut.Height()}),
            std::vector<int>({340, 1, 40, 30}));
  const int hot = s.m_Toolbar.backbtn.statuslist[1];
  EXPECT_EQ(d.PushUpCell(), hot);
  EXPECT_EQ(d.PushDownCell(), int(s.m_Toolbar.backbtn.statuslist[2]));
  d.Show();
  hl::ProcessMessages();
  // Idle, the OK button draws the hot cell: its right edge shows that cell's colour.
  const vcl::TColor px = hl::PaintWindow(d).Canvas().Pixel(d.OKBut.Left() + 76, d.OKBut.Top() + 13);
  EXPECT_EQ(vcl::TColor(testsupport::CellColor(hot) & 0xFFFFFF), px);
}

TEST_F(UpgradeTest, ADragFromAVersionLabelMovesTheDialogAndAMoveAfterReleaseDoesNot) {
  Start();
  frm->ShowUpgrade(true);
  hl::ProcessMessages();
  TUpgradeFrm& d = *g_UpgradeFrm;
  const int left = d.Left(), top = d.Top();
  // A press on RzLabel2, then moves with the left button held, drag the window; afterwards it must
  // have moved.
  hl::MouseDown(d, vcl::mbLeft, 100, 92);  // on RzLabel2
  hl::MouseMove(d, 120, 100, vcl::TShiftState{vcl::ssLeft});
  hl::MouseMove(d, 140, 110, vcl::TShiftState{vcl::ssLeft});
  hl::MouseUp(d, vcl::mbLeft, 140, 110);
  hl::ProcessMessages();
  EXPECT_NE(std::pair(d.Left(), d.Top()), std::pair(left, top));
  // The window manager keeps the release of a move; a press and release on a label disarms.
  hl::Click(d, 100, 66);
  EXPECT_EQ(d.OldMouseX, -1);
  const int left2 = d.Left(), top2 = d.Top();
  // No press precedes these moves, so the drag is disarmed and the window stays put despite
  // ssLeft.
  hl::MouseMove(d, 100, 66, vcl::TShiftState{vcl::ssLeft});  // on RzLabel1, never pressed
  hl::MouseMove(d, 130, 80, vcl::TShiftState{vcl::ssLeft});
  hl::ProcessMessages();
  EXPECT_EQ(std::pair(d.Left(), d.Top()), std::pair(left2, top2));
}
