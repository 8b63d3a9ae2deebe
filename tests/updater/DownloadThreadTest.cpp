// The updater's worker on loopback cpp-httplib servers, with a real "#!/bin/sh" installer that
// records where and as what it was started: success, every failure kind (nothing saved, nothing
// started), unknown jobs, cancel after the body and during a stall, HTTPS with the test CA.
#include "updater/uDownloadThread.h"

#include <gtest/gtest.h>

#include "support/TestProcess.h"
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/rtl/Sha256.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestHttpServer.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;
using testsupport::PatternBody;
using testsupport::TTestHttpServer;
using upgrade::MsgUpgradeClose;
using upgrade::MsgUpgradeFailed;

namespace {

using testsupport::ReadAll;

// Records the worker's posts.
class TRecordingWindow : public vcl::TForm {
 public:
  // Counts each MsgUpgradeClose post and records each MsgUpgradeFailed's WParam as a failure code,
  // in arrival order.
  TRecordingWindow() {
    SetMessageHandler(MsgUpgradeClose, [this](vcl::TMessage&) { ++Closes; });
    SetMessageHandler(MsgUpgradeFailed, [this](vcl::TMessage& m) { Failures.push_back(int(m.WParam)); });
  }
  int Closes = 0;
  std::vector<int> Failures;
};

// Each test gets its own temporary root, a headless application, a recording window and a plain
// server carrying every route.
class DownloadThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-upgrade-XXXXXX";
    Root = ::mkdtemp(tmpl);
    // Nothing creates Cache here; the first test checks the worker makes it with mode 0700.
    Cache = Root + "/cache/Qelm/Upgrade";  // missing: the worker makes it
    Marker = Root + "/started.txt";
    // The installer writes its working directory and $0 to Marker, showing where and under what
    // path it was started.
    Script = "#!/bin/sh\nprintf '%s\\n%s\\n' \"$PWD\" \"$0\" > '" + Marker + "'\n";
    auto& s = Server.Server();
    s.Get("/setup.sh", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Script, "application/octet-stream");
    });
    // This body has no "#!" line. Had it run, it would create "ran" in its working folder, which
    // the failure cases check is absent.
    s.Get("/plain.sh", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("touch ran\n", "application/octet-stream");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("x", "text/plain");
    });
    // Announces 1,000,000 bytes, then sends eight 50,000-byte pieces and returns false at offset
    // 400,000, so the body ends short.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= 400000) return false;
                                 const std::string piece(50000, 'c');
                                 sink.write(piece.data(), piece.size());
                                 return true;
                               });
    });
    // Each call waits 100 ms and writes nothing, so the transfer never progresses; it ends only
    // once the server is stopping.
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink&) {
        Server.Pause(100);
        return !Server.Stopping();
      });
    });
    Server.Start();
    Window.Show();
  }
  void TearDown() override {
    Worker.reset();
    // An installer the worker started runs on its own and may still be writing its marker.
    std::error_code ec;
    // Tries up to 50 times, 100 ms apart, about five seconds in all.
    for (int i = 0; i < 50; ++i) {
      fs::remove_all(Root, ec);
      if (!ec && !fs::exists(Root)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void StartWorker(upgrade::TInstallTransfer transfer = {}, upgrade::TDownloadEvents events = {}) {
    // Every test's transfer gets a 2-second connect timeout; the window's handle is where the
    // worker posts.
    transfer.ConnectTimeoutSec = 2;
    Worker = std::make_unique<upgrade::TDownloadThread>(Window.Handle(), std::move(events), transfer);
  }
  void Queue(const std::string& url, const std::string& path, const std::string& sha,
             uint16_t mainMsg = UPGRADE_Install) {
    // mainMsg defaults to UPGRADE_Install; other values exercise how unknown jobs are dropped.
    const std::string text = upgrade::MakeInstallJobText(url, path, sha);
    Worker->AddQueue(MakeOutPacketed(mainMsg), text.data(), int32_t(text.size()));
  }
  // Pumps posts until the window heard something (or the worker took n jobs and went idle).
  bool WaitForOutcome(int timeoutMs = 10000) {
    return hl::WaitUntil([this] { return Window.Closes > 0 || !Window.Failures.empty(); }, timeoutMs);
  }
  std::string SavePath() const { return Cache + "/setup.sh"; }

  // App is declared first, so it is built before Window and destroyed after it.
  vcl::TApplication App{vcl::TBackendKind::Headless};
  TRecordingWindow Window;
  TTestHttpServer Server;
  std::unique_ptr<upgrade::TDownloadThread> Worker;
  std::string Root, Cache, Marker, Script;
};

TEST_F(DownloadThreadTest, VerifiedInstallerIsSavedPrivatelyAndStartedInItsFolder) {
  StartWorker();
  Queue(Server.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script));
  ASSERT_TRUE(WaitForOutcome());
  ASSERT_TRUE(hl::WaitUntil([this] { return fs::exists(Marker); }, 5000));
  EXPECT_EQ(ReadAll(SavePath()), Script);
  struct stat st {};
  ASSERT_EQ(::stat(SavePath().c_str(), &st), 0);
  // Both the saved installer and the folder it was saved in must be mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(Cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The marker proves the installer ran with Cache as its working directory and the save path as
  // $0.
  EXPECT_EQ(ReadAll(Marker), Cache + "\n" + SavePath() + "\n");
  // The condition never holds, so this only pumps posts for 200 ms to catch a late one.
  hl::WaitUntil([] { return false; }, 200);  // nothing more arrives
  EXPECT_EQ(Window.Closes, 1);
  EXPECT_TRUE(Window.Failures.empty());
  EXPECT_EQ(Worker->m_State(), upgrade::tdsNone);
  EXPECT_GT(Worker->InstallerPid(), 0);
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(Cache)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The same digest in upper-case hex must still be accepted.
TEST_F(DownloadThreadTest, UpperCaseDigestMatchesToo) {
  StartWorker();
  std::string sha = rtl::Sha256Hex(Script);
  for (char& c : sha) c = char(std::toupper(static_cast<unsigned char>(c)));
  Queue(Server.URL("/setup.sh"), SavePath(), sha);
  ASSERT_TRUE(WaitForOutcome());
  EXPECT_EQ(Window.Closes, 1);
  EXPECT_TRUE(hl::WaitUntil([this] { return fs::exists(Marker); }, 5000)) << "the installer did not start";
}

TEST_F(DownloadThreadTest, EachFailureSavesAndStartsNothingAndSaysWhich) {
  // A folder sits at the save path, so saving there must fail.
  fs::create_directories(Root + "/folder.sh");
  struct TCase {
    std::string Name, Path, Sha, SavePath;
    int Code;
  } cases[] = {
      {"hash mismatch", "/setup.sh", rtl::Sha256Hex("other"), SavePath(), upgrade::ufChecksum},
      {"no hash", "/setup.sh", "", SavePath(), upgrade::ufChecksum},
      {"404", "/missing", rtl::Sha256Hex(""), SavePath(), upgrade::ufDownload},
      {"500", "/broken", rtl::Sha256Hex("x"), SavePath(), upgrade::ufDownload},
      {"cut at 400,000", "/cut", rtl::Sha256Hex(std::string(1000000, 'c')), SavePath(), upgrade::ufDownload},
      {"save path a folder", "/setup.sh", rtl::Sha256Hex(Script), Root + "/folder.sh", upgrade::ufSaveOrStart},
      {"no #!", "/plain.sh", rtl::Sha256Hex("touch ran\n"), SavePath(), upgrade::ufSaveOrStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.Failures.clear();
    StartWorker();
    // The "cut" digest is of the full 1,000,000 bytes, so only the short body can make that case
    // fail.
    Queue(Server.URL(c.Path), c.SavePath, c.Sha);
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Window.Failures, std::vector<int>{c.Code});
    EXPECT_EQ(Window.Closes, 0);
    // is_regular_file lets the folder case pass even though folder.sh exists.
    EXPECT_FALSE(fs::is_regular_file(c.SavePath));
    EXPECT_FALSE(fs::exists(Marker));
    EXPECT_FALSE(fs::exists(Cache + "/ran"));
    EXPECT_EQ(Worker->InstallerPid(), 0);
    // Cache may not exist if the job failed before creating it.
    if (fs::exists(Cache)) {
      EXPECT_TRUE(fs::is_empty(Cache));
    }
  }
}

TEST_F(DownloadThreadTest, OtherJobsAreDroppedUnread) {
  StartWorker();
  // Message 2 is not UPGRADE_Install: the job must be taken without the server ever being asked.
  Queue(Server.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script), 2);
  ASSERT_TRUE(hl::WaitUntil([this] { return Worker->JobsTaken() == 1; }, 5000));
  hl::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(Server.Requests(), 0);
  EXPECT_EQ(Window.Closes, 0);
  EXPECT_TRUE(Window.Failures.empty());
}

TEST_F(DownloadThreadTest, CancelAfterTheWholeBodyPostsNothing) {
  // The worker as its own thread sees it (Worker itself is the test thread's).
  std::atomic<upgrade::TDownloadThread*> self{nullptr};
  upgrade::TDownloadEvents events;
  events.DownloadWorkEnd = [&self] {
    if (auto* w = self.load()) w->SetbDipose(true);
  };
  StartWorker({}, events);
  self = Worker.get();
  Queue(Server.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script));
  // Waits until the single job is taken and its one request answered.
  ASSERT_TRUE(hl::WaitUntil([this] { return Worker->JobsTaken() == 1 && Server.Requests() == 1; }, 5000));
  hl::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Window.Closes, 0);
  EXPECT_TRUE(Window.Failures.empty());
  EXPECT_FALSE(fs::exists(SavePath()));
  EXPECT_EQ(Worker->m_State(), upgrade::tdsDownloading);  // back to tdsNone only when not cancelled
}

TEST_F(DownloadThreadTest, StalledTransferEndsSoonAfterTheCancelFlag) {
  std::atomic<bool> begun{false};
  upgrade::TDownloadEvents events;
  // DownloadWorkBegin marks that the stalled transfer has started before the cancel is tested.
  events.DownloadWorkBegin = [&](int64_t) { begun = true; };
  StartWorker({}, events);
  Queue(Server.URL("/stall"), SavePath(), rtl::Sha256Hex("x"));
  ASSERT_TRUE(hl::WaitUntil([&] { return begun.load(); }, 5000));
  EXPECT_EQ(Worker->m_State(), upgrade::tdsDownloading);
  hl::WaitUntil([] { return false; }, 300);
  const auto start = std::chrono::steady_clock::now();
  Worker->SetbDipose(true);
  Worker.reset();  // joins the worker
  // The stall never ends by itself, so finishing within 1.5 s means the worker noticed the cancel
  // flag during the transfer.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
  // Pumps any posts queued before destruction, so a late failure would show.
  hl::ProcessMessages();
  EXPECT_TRUE(Window.Failures.empty());
  EXPECT_FALSE(fs::exists(SavePath()));
}

TEST_F(DownloadThreadTest, DestroyWhileQueuedRunsNothing) {
  StartWorker();
  Queue(Server.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script));
  Worker.reset();
  // Waiting 200 ms gives any installer started by mistake time to write the marker.
  hl::ProcessMessages();
  ::usleep(200000);
  EXPECT_FALSE(fs::exists(Marker));
  EXPECT_EQ(Window.Closes, 0);
}

// Adds a TLS server alongside the plain one; its /down route redirects to the plain server's
// /setup.sh.
class DownloadThreadTlsTest : public DownloadThreadTest {
 protected:
  void SetUp() override {
    DownloadThreadTest::SetUp();
    Tls.Server().Get("/setup.sh", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Script, "application/octet-stream");
    });
    Tls.Server().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(Server.URL("/setup.sh"));
    });
    Tls.Start();
  }
  TTestHttpServer Tls{true};
};

TEST_F(DownloadThreadTlsTest, HttpsWorksWithTheTestCaOnly) {
  upgrade::TInstallTransfer withCa;
  withCa.CaFile = TTestHttpServer::CaFile();
  StartWorker(withCa);
  Queue(Tls.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script));
  ASSERT_TRUE(WaitForOutcome());
  EXPECT_EQ(Window.Closes, 1);
  // Cache is removed and the count reset so the second run starts fresh; without CaFile the same
  // request must fail as a download failure.
  Worker.reset();
  fs::remove_all(Cache);
  Window.Closes = 0;
  StartWorker();
  Queue(Tls.URL("/setup.sh"), SavePath(), rtl::Sha256Hex(Script));
  ASSERT_TRUE(WaitForOutcome());
  EXPECT_EQ(Window.Failures, std::vector<int>{upgrade::ufDownload});
  EXPECT_FALSE(fs::exists(SavePath()));
}

TEST_F(DownloadThreadTlsTest, RedirectFromHttpsToHttpFails) {
  upgrade::TInstallTransfer withCa;
  withCa.CaFile = TTestHttpServer::CaFile();
  StartWorker(withCa);
  Queue(Tls.URL("/down"), SavePath(), rtl::Sha256Hex(Script));
  ASSERT_TRUE(WaitForOutcome());
  EXPECT_EQ(Window.Failures, std::vector<int>{upgrade::ufDownload});
  // The plain server must see no request at all, so the redirect was refused before it was
  // followed.
  EXPECT_EQ(Server.Requests(), 0);
  EXPECT_FALSE(fs::exists(SavePath()));
}

}  // namespace

// The configuration's digest and the file's differ in one digit only, the first or the last:
// the installer is neither kept nor started.
TEST_F(DownloadThreadTest, ADigestOffByOneDigitStartsNothing) {
  const std::string right = rtl::Sha256Hex(Script);
  for (size_t digit : {size_t(0), right.size() - 1}) {
    SCOPED_TRACE(digit);
    std::string sha = right;
    // 'f' becomes 'e' and anything else becomes 'f', so the digit always differs.
    sha[digit] = right[digit] == 'f' ? 'e' : 'f';
    Window.Failures.clear();
    StartWorker();
    Queue(Server.URL("/setup.sh"), SavePath(), sha);
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(Window.Failures, std::vector<int>{upgrade::ufChecksum});
    EXPECT_EQ(Window.Closes, 0);
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_FALSE(fs::exists(Marker));
    EXPECT_EQ(Worker->InstallerPid(), 0);
  }
}
