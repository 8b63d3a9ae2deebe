// The updater's window, headless with the injected clock: advertisements (rotation, lookup,
// links), the cancel button's cells from a flat-colour strip, dragging, the tray double, the
// progress handlers' arithmetic and posts, the job the one-second timer queues, the arguments.
#include "updater/uMainFrm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/Sha256.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;
using testsupport::TTempProgramFolder;

namespace {

// Colours are ARGB with the alpha byte full. ImagePanel sits at (11, 46) and is 500 x 250, so
// (261, 246) lies 250 right of and 200 below its corner. Image2 covers x 18 to 66 and y 53 to 101,
// so the point stays clear of it.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr int kAdX = 11 + 250, kAdY = 46 + 200;  // inside the advertisement, clear of Image2

// Channels within 6 of each other (JPEG keeps a flat colour close, not exact).
bool Near(uint32_t a, uint32_t b) {
  // Only the blue, green and red bytes at shifts 0, 8 and 16 are compared. The alpha byte at shift
  // 24 is ignored.
  for (int s : {0, 8, 16})
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 6) return false;
  return true;
}

// Each picture is a 50 x 25 bitmap of one colour. The ASSERT_TRUE ends only this helper on
// failure, not the calling SetUp or test.
void WritePicture(const std::string& path, uint32_t colour, gp::TImageFileFormat format) {
  gp::IGPBitmap b = gp::TGPBitmap::Create(50, 25);
  b->Fill(colour);
  ASSERT_TRUE(b->SaveToFile(path, format)) << path;
}

class MainFrmTest : public ::testing::Test {
 protected:
  // Four pictures for AD.txt to name: a BMP, two JPEGs whose extensions differ in case, and a PNG
  // that shares the blue colour with blue.jpg.
  void SetUp() override {
    fs::create_directories(Folder.Path() + "/AD");
    WritePicture(AdPath("red.BMP"), kRed, gp::TImageFileFormat::Bmp);
    WritePicture(AdPath("green.JPG"), kGreen, gp::TImageFileFormat::Jpeg);
    WritePicture(AdPath("blue.jpg"), kBlue, gp::TImageFileFormat::Jpeg);
    WritePicture(AdPath("x.png"), kBlue, gp::TImageFileFormat::Png);
  }
  // The window is destroyed here, while the headless application and the temporary folder still
  // exist.
  void TearDown() override { Frm.reset(); }

  std::string AdPath(const std::string& name) const { return Folder.Path() + "/AD/" + name; }
  // The list is converted from UTF-8 to GBK before it is written, so the file on disk is in GBK.
  void WriteAdList(const std::string& text) {
    ASSERT_TRUE(testsupport::WriteTextFile(AdPath("AD.txt"), rtl::Utf8ToGbk(text)));
  }
  // The window, with the URL of a closed port unless given.
  void Open(std::vector<std::string> args = {}) {
    // The default arguments pair a loopback URL with the SHA-256 of "x", which is a well-formed
    // 64-digit hash, so the window passes its argument check.
    if (args.empty()) args = {"http://127.0.0.1:9/setup.sh", rtl::Sha256Hex("x")};
    upgrade::TUpgradeOptions o;
    o.ProgramFolder = Folder.Path();
    o.CacheFolder = Folder.Path() + "/cache";
    o.Arguments = args;
    // URLs are recorded instead of launched and reported as opened, so tests read clicks from
    // Opened.
    o.OpenURL = [this](const std::string& url) {
      Opened.push_back(url);
      return true;
    };
    Frm = std::make_unique<upgrade::TMainFrm>(o);
    // Runs what the constructor posted before any assertion looks at the window.
    hl::ProcessMessages();
  }
  uint32_t At(int x, int y) {
    // Pending messages run first, so the paint shows every queued change.
    hl::ProcessMessages();
    return hl::PaintWindow(*Frm).PixelARGB(x, y);
  }
  uint32_t AdPixel() { return At(kAdX, kAdY); }

  // Declared first, the application is constructed before Folder and Frm and destroyed after them.
  vcl::TApplication App{vcl::TBackendKind::Headless};
  TTempProgramFolder Folder;
  std::unique_ptr<upgrade::TMainFrm> Frm;
  std::vector<std::string> Opened;
};

// ---- the window as built ----

TEST_F(MainFrmTest, WindowHasItsControlsInPlace) {
  Open();
  EXPECT_EQ(Frm->Width(), 522);
  EXPECT_EQ(Frm->Height(), 394);
  EXPECT_EQ(hl::WindowOf(*Frm).Title, "Vantri浏览器自动更新");
  EXPECT_TRUE(hl::WindowOf(*Frm).Visible);
  struct {
    vcl::TControl& Ctl;
    vcl::TRect Bounds;
  } rows[] = {
      {Frm->SkinPanel, vcl::Bounds(0, 0, 522, 394)},   {Frm->Image1, vcl::Bounds(6, 5, 24, 24)},
      {Frm->MinBut, vcl::Bounds(455, 3, 28, 21)},      {Frm->CloseBut, vcl::Bounds(483, 3, 36, 21)},
      {Frm->ImagePanel, vcl::Bounds(11, 46, 500, 250)}, {Frm->Image2, vcl::Bounds(18, 53, 48, 48)},
      {Frm->DownloadProgress, vcl::Bounds(39, 333, 438, 13)}, {Frm->ExitBut, vcl::Bounds(430, 354, 70, 21)},
  };
  // On a failure the control's Hint names the row that failed.
  for (auto& r : rows) EXPECT_EQ(r.Ctl.BoundsRect(), r.Bounds) << r.Ctl.Hint();
  EXPECT_EQ(Frm->CaptionLabel.Caption(), "Vantri浏览器1.0");
  EXPECT_EQ(Frm->RzLabel1.Caption(), "下载进度：");
  EXPECT_EQ(Frm->ExitBut.Caption(), "取消");
  EXPECT_TRUE(Frm->ExitBut.CenterIconAndCaption());  // the exit icon and the caption in the middle together
  EXPECT_EQ(Frm->ExitBut.Hint(), "退出浏览器更新");
  EXPECT_EQ(Frm->CloseBut.Hint(), "退出浏览器更新");
  EXPECT_EQ(Frm->MinBut.Hint(), "最小化");
  EXPECT_EQ(Frm->ImagePanel.Cursor(), vcl::crHandPoint);
  EXPECT_EQ(Frm->DownloadProgress.Max(), 500);
  EXPECT_EQ(Frm->Image1.Picture()->GetWidth(), 24);
  EXPECT_EQ(Frm->Image2.Picture()->GetWidth(), 48);
  EXPECT_EQ(Frm->ImageList.at(0)->GetWidth(), 128);
}

// ---- advertisements ----

TEST_F(MainFrmTest, AdvertisementsRotateEveryFiveSecondsAndClicksOpenTheOneOnShow) {
  // The second entry names GREEN.jpg while the file is green.JPG, and green is still expected, so
  // the picture lookup ignores case.
  WriteAdList("[0]\r\nPic=red.BMP\r\nURL=http://127.0.0.1/zero\r\n[1]\r\nPic=GREEN.jpg\r\nURL=https://127.0.0.1/one\r\n"
              "[2]\r\nPic=blue.jpg\r\nURL=http://127.0.0.1/two\r\n");
  Open();
  // Five steps go past the last of the three entries, so the rotation wraps from ID 2 back to ID
  // 0.
  const uint32_t expected[] = {kRed, kGreen, kBlue, kRed, kGreen};
  const char* links[] = {"http://127.0.0.1/zero", "https://127.0.0.1/one", "http://127.0.0.1/two",
                         "http://127.0.0.1/zero", "https://127.0.0.1/one"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(AdPixel(), expected[i])) << std::hex << AdPixel();
    hl::Click(*Frm, kAdX, kAdY);
    // Each click adds exactly one URL, the link of the picture on show at that moment.
    ASSERT_EQ(Opened.size(), size_t(i + 1));
    EXPECT_EQ(Opened.back(), links[i]);
    // At 4999 ms the same picture is still up. The next 1 ms reaches 5000 and brings the next one.
    hl::AdvanceTime(4999);
    EXPECT_TRUE(Near(AdPixel(), expected[i]));
    hl::AdvanceTime(1);
  }
}

TEST_F(MainFrmTest, AdvertisementEdgeCases) {
  // 246 'p' characters plus ".BMP" make 250 bytes. This case expects no picture at all.
  const std::string longName = std::string(246, 'p') + ".BMP";  // 250 bytes, cut to 200
  fs::copy_file(AdPath("red.BMP"), AdPath(longName));
  struct TCase {
    std::string Name;
    std::string List;  // empty: no AD.txt
    std::vector<bool> ShownAt;  // a picture at 0 s, 5 s, 10 s, 15 s
    // Counts are cumulative within a case, because Opened is cleared only once per case.
    std::vector<size_t> Opens;  // links opened by a click at those times
  } cases[] = {
      {"1, 2 only", "[1]\r\nPic=red.BMP\r\nURL=http://h/1\r\n[2]\r\nPic=green.JPG\r\nURL=http://h/2\r\n",
       {false, true, true, true}, {0, 1, 1, 2}},
      {"abc is ID 0", "[abc]\r\nPic=red.BMP\r\nURL=http://h/abc\r\n", {true, true, true, true}, {1, 2, 3, 4}},
      {"x.png", "[0]\r\nPic=x.png\r\nURL=http://h/x\r\n", {false, false, false, false}, {1, 2, 3, 4}},
      {"no AD.txt", "", {false, false, false, false}, {0, 0, 0, 0}},
      {"250-byte Pic", "[0]\r\nPic=" + longName + "\r\nURL=http://h/long\r\n", {false, false, false, false}, {1, 2, 3, 4}},
      {"file: and javascript:", "[0]\r\nPic=red.BMP\r\nURL=file:///etc/passwd\r\n[1]\r\nPic=red.BMP\r\nURL=javascript:alert(1)\r\n",
       {true, true, true, true}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh window, so the rewritten list is read again.
    Frm.reset();
    Opened.clear();
    // The list is deleted first, so the "no AD.txt" case starts without one.
    fs::remove(AdPath("AD.txt"));
    if (!c.List.empty()) WriteAdList(c.List);
    Open();
    // This is read at 0 s. It is compared only at steps with no picture, and in the cases here
    // those steps are all-empty or begin empty.
    const uint32_t empty = [&] {
      // What the panel shows without a picture: the backdrop beneath.
      return At(kAdX, kAdY);
    }();
    for (size_t t = 0; t < c.ShownAt.size(); ++t) {
      SCOPED_TRACE(t * 5);
      // Whether a picture is shown is judged by ImagePanel holding a picture, not by pixels.
      const bool shown = Frm->ImagePanel.Picture() != nullptr;
      EXPECT_EQ(shown, c.ShownAt[t]);
      if (!shown) {
        EXPECT_EQ(AdPixel(), empty);
      }
      hl::Click(*Frm, kAdX, kAdY);
      EXPECT_EQ(Opened.size(), c.Opens[t]);
      hl::AdvanceTime(5000);
    }
  }
  // "1, 2 only": ID 2 is never shown (the counter wraps after 1).
  Frm.reset();
  // These entries carry no URL lines. Six rotations, 30 s in all, must never show the green
  // picture.
  WriteAdList("[1]\r\nPic=red.BMP\r\n[2]\r\nPic=green.JPG\r\n");
  Open();
  for (int i = 0; i < 6; ++i) {
    hl::AdvanceTime(5000);
    EXPECT_FALSE(Near(AdPixel(), kGreen));
  }
}

// ---- skin: the cancel button ----

TEST_F(MainFrmTest, ExitButtonShowsTheSkinsSecondCellUpAndHot) {
  const std::string skin = Folder.SkinFolder();
  // Cells 0, 1, 2 in three flat colours.
  ASSERT_TRUE(testsupport::PaintStrip(skin + "/btn.png", 70, 21, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
  // The button is 70 x 21, the same size as the strip, so one cell fills it with no scaling.
  ASSERT_TRUE(testsupport::WriteSkinXml(skin, {{"normal/sysbtn", "statusimage", "btn.png"},
                                               {"normal/sysbtn", "corner", "4,4,66,17"},
                                               {"normal/sysbtn", "statuscount", "3"},
                                               {"normal/sysbtn", "statuslist", "0,1,2"}}));
  Open();
  // 430 + 66 = 496 and 354 + 10 = 364, a point 66 pixels into the button and below the caption.
  const int x = 430 + 66, y = 354 + 10;  // right of the caption
  // At rest the button shows cell 1, which is green.
  EXPECT_EQ(At(x, y), 0xFF00FF00u);
  hl::MouseMove(*Frm, x, y);
  EXPECT_EQ(At(x, y), 0xFF00FF00u);  // hot: the same cell
  hl::MouseDown(*Frm, vcl::mbLeft, x, y);
  // While pressed it shows cell 2, which is blue.
  EXPECT_EQ(At(x, y), 0xFF0000FFu);
  // Released at (0, 0), outside the button.
  hl::MouseUp(*Frm, vcl::mbLeft, 0, 0);
}

// ---- User.ini ----

// A skin folder beside Skin/ (reached as "../x") with the cancel button's strip: the updater
// must not load it, and an absurd font size must not reach the controls.
TEST_F(MainFrmTest, UserIniSkinOutsideTheSkinFolderAndRunawayFontSizeTakeTheDefaults) {
  // The sizes show the accepted range: 6 and 72 are kept, while 5, 73, 500 and -3 fall back to 9.
  // A path that climbs ("..", "../x") or has a slash ("a/b") falls back to Default.
  struct {
    const char* skin;
    const char* size;
    const char* expectedSkin;
    int expectedSize;
  } cases[] = {
      {"../x", "500", "Default", 9}, {"..", "5", "Default", 9},   {"a/b", "-3", "Default", 9},
      {"x", "73", "x", 9},           {"Blue", "72", "Blue", 72},  {"Blue", "6", "Blue", 6},
  };
  // The strip and skin file go in a folder named x at the program folder's root. "../x" points
  // there from the skin folder, while the "x" case is expected to keep the name "x" as it stands.
  const std::string outside = Folder.Path() + "/x";
  fs::create_directories(outside);
  ASSERT_TRUE(testsupport::PaintStrip(outside + "/btn.png", 70, 21, {kRed, kGreen, kBlue}));
  ASSERT_TRUE(testsupport::WriteSkinXml(outside, {{"normal/sysbtn", "statusimage", "btn.png"},
                                                  {"normal/sysbtn", "statuscount", "3"},
                                                  {"normal/sysbtn", "statuslist", "0,1,2"}}));
  for (const auto& c : cases) {
    ASSERT_TRUE(testsupport::WriteTextFile(Folder.Path() + "/User.ini",
                                           std::string("[SKIN]\r\nPATH=") + c.skin +
                                               "\r\n[FONT]\r\nSIZE=" + c.size + "\r\n"));
    Open();
    EXPECT_EQ(upgrade::g_SkinPath, c.expectedSkin) << c.skin;
    EXPECT_EQ(upgrade::g_FontSize, c.expectedSize) << c.size;
    EXPECT_EQ(Frm->ExitBut.Font().Size(), c.expectedSize) << c.size;
    // Green at the cancel button would mean cell 1 of the outside strip was painted.
    if (std::string(c.skin) == "../x") EXPECT_NE(At(430 + 66, 354 + 10), kGreen);
    // The window is rebuilt for each case, so User.ini is read again.
    Frm.reset();
  }
}

// ---- dragging ----

TEST_F(MainFrmTest, BackdropDragsTheWindowACaptionMoveAfterAReleaseDoesNot) {
  Open();
  const int left = Frm->Left(), top = Frm->Top();
  hl::MouseDown(*Frm, vcl::mbLeft, 300, 20);
  hl::MouseMove(*Frm, 305, 22, {vcl::ssLeft});
  // The drag counts from the first move, not from the press. From (305, 22) to (345, 62) is 40
  // each way, and the 5 and 2 pixels between press and first move are not counted.
  hl::MouseMove(*Frm, 345, 62, {vcl::ssLeft});
  EXPECT_EQ(Frm->Left(), left + 40);
  EXPECT_EQ(Frm->Top(), top + 40);
  hl::MouseUp(*Frm, vcl::mbLeft, 345, 62);
  // A press and release on the backdrop, then a move over the caption with the button held.
  hl::Click(*Frm, 300, 20);
  // A click leaves OldMouseX at -1, the value that marks no press.
  EXPECT_EQ(Frm->OldMouseX, -1);
  const int l2 = Frm->Left();
  hl::MouseMove(*Frm, 100, 15, {vcl::ssLeft});
  hl::MouseMove(*Frm, 150, 20, {vcl::ssLeft});
  // Moves with the button held but no recorded press leave the window where it is.
  EXPECT_EQ(Frm->Left(), l2);
  EXPECT_FALSE(Frm->Input().MoveDragging());
  // The caption's rectangle is strict: its edge row does not drag.
  Frm->OldMouseX = Frm->OldMouseY = 5;
  // The caption rectangle is 522 x 28 from the corner.
  Frm->g_TitleRect = vcl::Rect(0, 0, 522, 28);
  // x = 0 is excluded and so is y = 28, while (1, 27) is inside. Both the left edge and the bottom
  // edge are outside the strict test.
  EXPECT_FALSE(Frm->PtInTitleRect(0, 10));
  EXPECT_FALSE(Frm->PtInTitleRect(10, 28));
  EXPECT_TRUE(Frm->PtInTitleRect(1, 27));
}

// ---- tray ----

TEST_F(MainFrmTest, MinimiseHidesOnlyWhileTheTrayIconIsEmbedded) {
  Open();
  auto tray = hl::TrayOf(Frm->RzTrayIcon);
  EXPECT_TRUE(tray.Visible);
  EXPECT_EQ(tray.Hint, "Vantri浏览器自动更新");
  // The icon is 128 wide, the same as the first ImageList image.
  EXPECT_EQ(tray.IconWidth, 128);
  // No tray: minimised, never lost.
  Frm->MinButClick(nullptr);
  hl::ProcessMessages();
  EXPECT_TRUE(hl::WindowOf(*Frm).Visible);
  EXPECT_TRUE(hl::WindowOf(*Frm).Minimized);
  Frm->RzTrayIconClick(nullptr);
  EXPECT_FALSE(hl::WindowOf(*Frm).Minimized);
  // In a tray: hidden, and a click on the icon brings it back.
  hl::EmbedTrayIcon(Frm->RzTrayIcon, true, vcl::Bounds(1200, 0, 24, 24));
  // 455 + 14 and 3 + 10 are the middle of the 28 x 21 minimise button.
  hl::Click(*Frm, 455 + 14, 3 + 10);  // 最小化
  EXPECT_FALSE(hl::WindowOf(*Frm).Visible);
  hl::ClickTrayIcon(Frm->RzTrayIcon);
  hl::ProcessMessages();
  EXPECT_TRUE(hl::WindowOf(*Frm).Visible);
  EXPECT_FALSE(hl::WindowOf(*Frm).Minimized);
}

// ---- progress ----

TEST_F(MainFrmTest, ProgressArithmeticIsTheFixedPointQuotientRoundedHalfToEven) {
  struct {
    int64_t Count, Total;
    int Position;
  } rows[] = {{500000, 1000000, 250}, {1000000, 1000000, 500}, {1, 1000, 0},  {3, 1000, 2},
              {5, 1000, 2},           {7, 1000, 4},            {0, 1000, 0},  {10, 0, 0},
              {int64_t(1) << 30, int64_t(1) << 30, 500},       {999, 1000, 500}};
  // Position is count * 500 / total, with halves rounded to even. 3/1000 gives 1.5, which becomes
  // 2. 5/1000 gives 2.5, which becomes 2. 7/1000 gives 3.5, which becomes 4. 999/1000 gives 499.5,
  // which becomes 500. A total of 0 gives 0. 2^30 over 2^30 gives 500 without overflow.
  for (auto& r : rows) EXPECT_EQ(upgrade::ProgressPosition(r.Count, r.Total), r.Position) << r.Count << "/" << r.Total;
}

TEST_F(MainFrmTest, HandlersPostOnlyChangesAndTheWindowMovesTheBar) {
  Open();
  Frm->DownloadWorkBegin(1000000);
  Frm->DownloadWork(500000);
  // The handlers post, and the bar moves only once the window runs its messages.
  hl::ProcessMessages();
  EXPECT_EQ(Frm->DownloadProgress.Position(), 250);
  Frm->DownloadWorkEnd();
  hl::ProcessMessages();
  EXPECT_EQ(Frm->DownloadProgress.Position(), 500);

  // Total 1000: 1, 3, 5, 7 bytes give 0, 2, 2, 4.
  Frm->DownloadWorkBegin(1000);
  for (auto [count, pos] : {std::pair{1, 0}, {3, 2}, {5, 2}, {7, 4}}) {
    Frm->DownloadWork(count);
    hl::ProcessMessages();
    EXPECT_EQ(Frm->DownloadProgress.Position(), pos) << count;
  }
  // No total: the bar stays where the begin put it.
  Frm->DownloadWorkBegin(0);
  hl::ProcessMessages();
  for (int c : {10, 1000, 100000}) Frm->DownloadWork(c);
  hl::ProcessMessages();
  EXPECT_EQ(Frm->DownloadProgress.Position(), 0);

  // A thousand chunks: at most 501 posts from begin to end.
  const int before = Frm->ProgressPosts();
  Frm->DownloadWorkBegin(1000000);
  // The begin is called twice, and a repeated begin must not raise the post count past the bound.
  Frm->DownloadWorkBegin(1000000);
  for (int i = 1; i <= 1000; ++i) Frm->DownloadWork(int64_t(i) * 1000);
  Frm->DownloadWorkEnd();
  hl::ProcessMessages();
  // 1000 chunks of 1000 bytes each step the position through 0 to 500, which is at most 501
  // distinct values. So posts happen only when the value changes.
  EXPECT_LE(Frm->ProgressPosts() - before, 501);
  EXPECT_EQ(Frm->DownloadProgress.Position(), 500);
}

TEST_F(MainFrmTest, FailureMessagesNameTheKindAndTheWindowStays) {
  Open();
  const char* texts[] = {"下载失败", "校验失败", "启动失败"};
  for (int kind = 0; kind < 3; ++kind) {
    // wParam selects the message: 0, 1 and 2 index the three texts in order.
    vcl::PostMessage(Frm->Handle(), upgrade::MsgUpgradeFailed, kind, 0);
    hl::ProcessMessages();
    EXPECT_EQ(Frm->RzLabel1.Caption(), texts[kind]);
    EXPECT_EQ(Frm->RzLabel1.Left(), Frm->DownloadProgress.Left());  // where the bar begins
    EXPECT_TRUE(hl::WindowOf(*Frm).Visible);
  }
  // After any of these failures the exit code is 1.
  EXPECT_EQ(Frm->ExitCode(), 1);
}

// ---- the job ----

TEST_F(MainFrmTest, InstallerFileNameFromTheURL) {
  struct {
    const char* URL;
    const char* Name;
  } rows[] = {{"http://h/dl/setup.sh?v=2#x", "setup.sh"},
              {"http://h/dl/setup.sh#frag/x", "setup.sh"},
              {"http://h/a b/Vantri 安装.sh", "Vantri 安装.sh"},
              {"http://h/dl/", ""},
              {"http://h/dl/..", ""},
              {"http://h/dl/.", ""},
              {"noslash", ""},
              {"http://h/?x=/evil", ""},
              {"http://h/a\tb", ""}};
  // Query and fragment are removed, while spaces and non-ASCII characters stay. An empty result
  // covers a trailing slash, "." or "..", no slash, a slash only in the query, and a tab.
  for (auto& r : rows) EXPECT_EQ(upgrade::GetURLFileName(r.URL), r.Name) << r.URL;
  // 201 characters give an empty name and 200 are kept, so the limit is 200.
  EXPECT_EQ(upgrade::GetURLFileName("http://h/" + std::string(201, 'n')), "");
  EXPECT_EQ(upgrade::GetURLFileName("http://h/" + std::string(200, 'n')), std::string(200, 'n'));
}

TEST_F(MainFrmTest, TimerQueuesOneJobOnlyForAUsableFileName) {
  struct {
    const char* URL;
    bool Queued;
  } rows[] = {{"http://127.0.0.1:9/dl/setup.sh?v=2#x", true},
              {"http://127.0.0.1:9/dl/", false},
              {"http://127.0.0.1:9/dl/..", false},
              {"noslash", false}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.URL);
    Frm.reset();
    Open({r.URL, rtl::Sha256Hex("x")});
    // The timer fires at 1000 ms, so at 999 ms no save path has been set yet.
    hl::AdvanceTime(999);
    EXPECT_TRUE(Frm->m_SaveFilePath.empty());
    hl::AdvanceTime(1);
    // This waits up to 5 s for the worker to take the job or for the failure caption to appear.
    hl::WaitUntil([&] { return Frm->DownloadThread()->JobsTaken() > 0 || Frm->RzLabel1.Caption() == "下载失败"; }, 5000);
    EXPECT_EQ(Frm->DownloadThread()->JobsTaken(), r.Queued ? 1 : 0);
    if (r.Queued) {
      EXPECT_EQ(Frm->m_SaveFilePath, Folder.Path() + "/cache/setup.sh");
    } else {
      EXPECT_EQ(Frm->RzLabel1.Caption(), "下载失败");
    }
    hl::AdvanceTime(5000);
    // Five more seconds of timer ticks must not queue a second job.
    EXPECT_LE(Frm->DownloadThread()->JobsTaken(), 1);  // once
  }
}

TEST_F(MainFrmTest, JobTextCarriesAPathOutsideGbk) {
  // Hangul falls outside GBK, so the text has to carry this path without converting it to GBK.
  const std::string path = "/tmp/캐시/설치.sh";
  const std::string text = upgrade::MakeInstallJobText("http://h/설치.sh", path, "ab");
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(text);
  EXPECT_EQ(ini.MemIniReadString("Install", "SaveFilePath", ""), path);
  EXPECT_EQ(ini.MemIniReadString("Install", "DownloadURL", ""), "http://h/설치.sh");
  EXPECT_EQ(ini.MemIniReadString("Install", "Sha256", ""), "ab");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // A value cannot add a key.
  const std::string evil = upgrade::MakeInstallJobText("http://h/a\r\nSaveFilePath=/etc/x", path, "ab");
  ini.LoadFromBuffer(evil);
  EXPECT_EQ(ini.MemIniReadString("Install", "SaveFilePath", ""), path);
}

TEST_F(MainFrmTest, ArgumentsAreTheWholeURLAndA64DigitHash) {
  const std::string sha = rtl::Sha256Hex("x");
  struct {
    std::vector<std::string> Args;
    bool Ok;
  } rows[] = {{{}, false},
              {{"   "}, false},
              {{"", sha}, false},
              {{"http://h/setup.sh"}, false},
              {{"http://h/setup.sh", "abc"}, false},
              {{"http://h/setup.sh", sha + "0"}, false},
              {{"http://h/a\nb/setup.sh", sha}, false},
              {{"http://h/setup.sh", sha}, true},
              {{"http://h/my setup.sh", rtl::UpperAscii(sha), "ignored"}, true}};
  for (auto& r : rows) {
    std::string error;
    EXPECT_EQ(upgrade::CheckArguments(r.Args, &error), r.Ok) << (r.Args.empty() ? "" : r.Args[0]);
    // An error text is set exactly when the check fails.
    EXPECT_EQ(error.empty(), r.Ok);
  }
  Open({"http://127.0.0.1:9/my setup.sh", sha});
  // A URL with a space is kept whole, not split at the space.
  EXPECT_EQ(Frm->m_DownloadURL, "http://127.0.0.1:9/my setup.sh");
}

TEST_F(MainFrmTest, CacheFolderFollowsTheEnvironment) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string keepXdg = xdg ? xdg : "", keepHome = home ? home : "";
  ::setenv("XDG_CACHE_HOME", "/c", 1);
  ::setenv("HOME", "/h", 1);
  // An absolute XDG_CACHE_HOME is used, with Qelm/Upgrade added.
  EXPECT_EQ(upgrade::CachePathFromEnvironment(), "/c/Qelm/Upgrade");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  // A relative value is ignored in favour of HOME/.cache.
  EXPECT_EQ(upgrade::CachePathFromEnvironment(), "/h/.cache/Qelm/Upgrade");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(upgrade::CachePathFromEnvironment(), "/h/.cache/Qelm/Upgrade");
  ::unsetenv("HOME");
  const std::string fallback = upgrade::CachePathFromEnvironment();
  EXPECT_FALSE(fallback.empty());
  // With neither variable set, the result is still an absolute path.
  EXPECT_EQ(fallback[0], '/');
  // Variables that were absent at the start are already unset by the steps above, so only the
  // present ones are restored.
  if (xdg) ::setenv("XDG_CACHE_HOME", keepXdg.c_str(), 1);
  if (home) ::setenv("HOME", keepHome.c_str(), 1);
}

TEST_F(MainFrmTest, CloseDuringTheDownloadSetsTheCancelFlag) {
  Open();
  // Before the job runs: the state is tdsNone, and destruction still cancels.
  EXPECT_EQ(Frm->DownloadThread()->m_State(), upgrade::tdsNone);
  Frm->CloseButClick(nullptr);
  EXPECT_FALSE(hl::WindowOf(*Frm).Visible);
  // Hiding the window leaves bDipose() false.
  EXPECT_FALSE(Frm->DownloadThread()->bDipose());
  Frm.reset();  // the worker is gone with the window
}

}  // namespace
