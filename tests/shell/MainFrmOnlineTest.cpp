// The main window's online favourites against the fake server, headless: the log-in form from
// offlinebtn, the state buttons, the prompts, the list form and the download, the log-out, and
// where the password may and may not go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "FakeSkiffLink.h"
#include "favourites/uFavoritesDownFrm.h"
#include "favourites/uFavoritesNetFrm.h"
#include "favourites/uFavoritesThread.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/FakeFavoritesServer.h"
#include "support/TestSkin.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;

namespace {

// A password distinct enough to search for: the test looks for it in every file of the folder and
// in the trace to prove it went only to the server.
constexpr char kPassword[] = "Pw-7f3a9c";

// Binary mode keeps the \r\n pairs, so files compare byte for byte; a file that cannot be opened
// reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first visible form of type F among the application's forms, or null; dynamic_cast skips
// forms of other types, and with vcl::TForm any visible form matches.
template <class F>
F* OpenForm() {
  for (vcl::TForm* f : vcl::Application->Forms())
    if (auto* p = dynamic_cast<F*>(f); p && p->Visible()) return p;
  return nullptr;
}

// Each test gets a fake favourites server, a program folder with a page-host stub, and ini files
// that point the window at that server's port.
class MainFrmOnlineTest : public ::testing::Test {
 protected:
  // The server must start first so that its port can be written into Config.ini; User.ini's text
  // is kept in userIni so the test can check later that the file was never rewritten.
  MainFrmOnlineTest() {
    EXPECT_TRUE(server.Start());
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n");
    // UserID and UserPaw here take no effect and are never rewritten.
    userIni = "[FAVORITES]\r\nServer=127.0.0.1\r\nUserID=old\r\nUserPaw=oldpaw\r\n";
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), userIni);
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Config.ini"),
                               "[FAVORITES]\r\nPort=" + std::to_string(server.Port()) + "\r\nURL=http://x.example/\r\n");
  }
  // The idle hook is cleared first so that no WithForm action left over from a test runs while the
  // window is torn down; the server stops last.
  ~MainFrmOnlineTest() override {
    hl::SetIdleHook({});
    frm.reset();
    g_SkinControl.reset();
    server.Stop();
  }
  // The prompts go to the prompts list instead of being shown; passing worker = false starts the
  // window without a favourites worker.
  TMainFrm& Start(bool worker = true) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.SkinFolder = std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default";
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(std::make_unique<TFakeSkiffLink>(log)); };
    o.OnPrompt = [this](const std::string& t) { prompts.push_back(t); };
    o.NoFavoritesWorker = !worker;
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    hl::ProcessMessages();
    return *frm;
  }
  // Runs a modal step: act(form) once the form of type F shows; closes it after 10 s anyway.
  template <class F>
  void WithForm(const std::function<bool(F&)>& act) {
    // The hook runs on each idle pass of the modal loop and sleeps 2 ms each time so it does not
    // spin. Until act returns true it is tried again on the next pass. After 10 s the form is
    // hidden, so a stuck step ends the modal loop instead of hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    hl::SetIdleHook([act, deadline] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      F* f = OpenForm<F>();
      if (!f) return;
      if (act(*f)) return;
      if (std::chrono::steady_clock::now() > deadline) f->Hide();
    });
  }
  // Reply code 0 makes the server accept the log-in. The form is given the user u1, Enter, the
  // password and Enter again.
  void LogIn() {
    server.SetReply(FavoritesOnline, 0);
    WithForm<TFavoritesOnlineFrm>([](TFavoritesOnlineFrm& f) {
      hl::TypeText(f, "u1");
      hl::PressKey(f, vcl::VK_RETURN);
      hl::TypeText(f, kPassword);
      hl::PressKey(f, vcl::VK_RETURN);
      return true;
    });
    // The hook is installed first because this click blocks inside the modal log-in form. The
    // online button shows only once the server's reply has come back, so the test waits for it.
    frm->offlinebtnClick();
    hl::SetIdleHook({});
    ASSERT_TRUE(hl::WaitUntil([&] { return frm->onlinebtn->Visible(); }));
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::string userIni;
  TFakeFavoritesServer server;
  std::vector<std::string> log, prompts;
  std::unique_ptr<TMainFrm> frm;
};

}  // namespace

TEST_F(MainFrmOnlineTest, LogInFromOfflinebtnShowsOnlineAndLogOutShowsOfflineAtOnce) {
  const std::string trace = rtl::PathJoin(folder.Path(), "trace.txt");
  // Tracing starts before Start so that every favourites event of the run is written to the file.
  rtl::SetTraceFile(trace);
  Start();
  EXPECT_TRUE(frm->offlinebtn->Visible());
  EXPECT_FALSE(frm->onlinebtn->Visible());
  LogIn();
  EXPECT_FALSE(frm->offlinebtn->Visible());
  auto online = server.MessagesOf(FavoritesOnline);
  ASSERT_EQ(online.size(), 1u);
  // The password is present on the wire, inside the Online message.
  EXPECT_EQ(online[0].Payload(), std::string("[Online]\r\nUserStyle=1\r\nUserID=u1\r\nUserPaw=") + kPassword + "\r\n");
  EXPECT_EQ(favourites::HeaderUserID(online[0].Header), "u1");
  // 退出登录: offline at once; the disconnect that follows changes nothing.
  frm->N43Click();
  EXPECT_TRUE(frm->offlinebtn->Visible());
  EXPECT_FALSE(frm->onlinebtn->Visible());
  EXPECT_TRUE(server.WaitForClosed(1));
  // The predicate never holds, so this only pumps messages for 300 ms, giving a late disconnect
  // notice time to arrive.
  hl::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(frm->offlinebtn->Visible());
  // Offline requests send nothing.
  frm->FavoritesWorker()->SendFavoritesDownlist();
  hl::WaitUntil([] { return false; }, 200);
  EXPECT_TRUE(server.MessagesOf(FavoritesDownlist).empty());
  // The window is destroyed and tracing stopped before the files are searched, so anything written
  // at shutdown is included.
  frm.reset();
  rtl::SetTraceFile("");
  // The password reached the wire only: not User.ini, no file of the folder, not the trace.
  EXPECT_EQ(ReadAll(rtl::PathJoin(folder.Path(), "User.ini")), userIni);
  // The scan covers every regular file under the folder, including trace.txt itself.
  for (const auto& e : fs::recursive_directory_iterator(folder.Path()))
    if (e.is_regular_file()) EXPECT_EQ(ReadAll(e.path().string()).find(kPassword), std::string::npos) << e.path();
  std::string t = ReadAll(trace);
  EXPECT_NE(t.find("favourites-online"), std::string::npos);
  EXPECT_NE(t.find("favourites-offline"), std::string::npos);
  EXPECT_NE(t.find("favourites-ui 0 onlinebtn"), std::string::npos);
}

TEST_F(MainFrmOnlineTest, RepliesShowTheirTextsOnlyForTheirType) {
  Start();
  // Each row posts a result code as the message's WPARAM. An empty Text means no prompt is
  // expected, because that code is not one of its own message type's codes.
  struct {
    vcl::UINT Msg;
    uint16_t Result;
    const char* Text;
  } rows[] = {
      {WM_FAVORITES_ONLINE, 1003, "您登录的账号不存在!"},
      {WM_FAVORITES_ONLINE, 1004, "您登录的账号和密码不匹配，请重新登录！"},
      {WM_FAVORITES_ONLINE, 1005, "您登录的账号已经在线，不能重复登录!"},
      {WM_FAVORITES_REG, 1009, "您注册的账号已经存在!"},
      {WM_FAVORITES_REG, 1100, "目前网络收藏夹不对游客开放!"},
      {WM_FAVORITES_DOWN, 1006, "请您先进行登录！"},
      {WM_FAVORITES_DOWN, 1007, "网络收藏夹出错异常！"},
      {WM_FAVORITES_DOWN, 1008, "没有找到相应的网络收藏夹！"},
      {WM_FAVORITES_ONLINE, 1009, ""},
      {WM_FAVORITES_REG, 1004, ""},
      {WM_FAVORITES_DOWN, 4321, ""},
  };
  for (auto& row : rows) {
    prompts.clear();
    vcl::PostMessage(frm->Handle(), row.Msg, row.Result);
    hl::ProcessMessages();
    EXPECT_EQ(prompts, row.Text[0] ? std::vector<std::string>{row.Text} : std::vector<std::string>{})
        << row.Msg << " " << row.Result;
    // None of these results logs the user in.
    EXPECT_TRUE(frm->offlinebtn->Visible());
  }
  // A registration with result 0 counts as a log-in, and WM_FAVORITES_OFFLINE undoes it.
  vcl::PostMessage(frm->Handle(), WM_FAVORITES_REG, 0);
  hl::ProcessMessages();
  EXPECT_TRUE(frm->onlinebtn->Visible());
  EXPECT_FALSE(frm->offlinebtn->Visible());
  vcl::PostMessage(frm->Handle(), WM_FAVORITES_OFFLINE);
  hl::ProcessMessages();
  EXPECT_TRUE(frm->offlinebtn->Visible());
}

TEST_F(MainFrmOnlineTest, TheChosenUploadReplacesFavoritesXmlByteForByte) {
  Start();
  const std::string xml = rtl::PathJoin(folder.Path(), "Favorites.xml");
  testsupport::WriteTextFile(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites/>\n");
  LogIn();
  // The list reply is GBK-encoded and has two entries; the download request must carry the chosen
  // name in GBK too.
  server.SetReply(FavoritesDownlist, 0,
                  rtl::Utf8ToGbk("[1]\r\nFavoritesName=甲\r\nTime=t1\r\nIntroduction=\r\n"
                                 "[2]\r\nFavoritesName=乙\r\nTime=t2\r\nIntroduction=第二\r\n"));
  const std::string payload =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorites>\r\n"
      "  <item><id>1</id><title>Downloaded</title><url>http://a.example/</url><icon/><sort>0</sort></item>\r\n"
      "</Favorites>\r\n";
  const int menuBefore = frm->FavoritesMemu->Items().Count();
  server.SetReply(FavoritesDownload, 0, payload);
  WithForm<TFavoritesDownFrm>([](TFavoritesDownFrm& f) {
    // Returning false keeps the hook polling until both rows of the list have arrived.
    if (f.Items().size() < 2) return false;
    f.ChooseRowAt(100, 120);  // the second row
    f.OKButClick();
    return true;
  });
  frm->N40Click();
  hl::SetIdleHook({});
  // The action ends with OKButClick and returns true, so the test waits for the server to receive
  // a FavoritesDownload request.
  ASSERT_TRUE(server.WaitFor(FavoritesDownload, 1));
  EXPECT_EQ(server.MessagesOf(FavoritesDownload)[0].Payload(),
            rtl::Utf8ToGbk("[Download]\r\nUserID=u1\r\nFavoritesName=乙\r\n"));
  // The file is polled because the download lands some time after the form closes.
  ASSERT_TRUE(hl::WaitUntil([&] { return ReadAll(xml) == payload; }));
  EXPECT_TRUE(prompts.empty());
  // The menu shows the new file's entry after its fixed ones.
  hl::ProcessMessages();
  const vcl::TMenuItem& menu = frm->FavoritesMemu->Items();
  EXPECT_EQ(menu.Count(), menuBefore + 1);
  EXPECT_EQ(menu[menu.Count() - 1].Caption, "Downloaded");
}

TEST_F(MainFrmOnlineTest, ADownloadThatIsNotXmlOrWasNeverAskedForLeavesTheFile) {
  Start();
  const std::string xml = rtl::PathJoin(folder.Path(), "Favorites.xml");
  const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites/>\n";
  testsupport::WriteTextFile(xml, old);
  LogIn();
  // Unasked: dropped by the worker.
  ASSERT_TRUE(server.SendRaw(1, TFakeFavoritesServer::Message(FavoritesDownload, 0, "<Favorites><x/></Favorites>")));
  hl::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(ReadAll(xml), old);
  // Asked, but not XML: the old file stays, and the user is told.
  server.SetReply(FavoritesDownload, 0, "this is not xml <<<");
  frm->FavoritesWorker()->SendFavoritesDownload("甲");
  ASSERT_TRUE(hl::WaitUntil([&] { return !prompts.empty(); }));
  EXPECT_EQ(prompts, std::vector<std::string>{"网络收藏夹出错异常！"});
  EXPECT_EQ(ReadAll(xml), old);
  // The failed download leaves no temporary .download file beside the old one.
  EXPECT_FALSE(fs::exists(xml + ".download"));
}

TEST_F(MainFrmOnlineTest, WithoutAWorkerTheCommandsDoNothing) {
  // The window starts without a favourites worker, so each of these commands must be a no-op and
  // the window stays offline.
  Start(false);
  EXPECT_EQ(frm->FavoritesWorker(), nullptr);
  frm->offlinebtnClick();
  frm->N40Click();
  frm->N41Click();
  frm->N43Click();
  frm->onlinebtnClick();
  EXPECT_TRUE(frm->offlinebtn->Visible());
  // This holds if the first visible form is the main window or if no log-in form is visible, so no
  // favourites form was left open.
  EXPECT_EQ(OpenForm<vcl::TForm>() == frm.get() || OpenForm<TFavoritesOnlineFrm>() == nullptr, true);
}
