// The page host's end of the link against a raw loopback listener that plays the shell.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/uMemIni.h"
#include "link_e2e/LinkFakes.h"
#include "pagehost/uSkiffIPC.h"
#include "platform/rtl/System.h"
#include "support/TestProcess.h"

using namespace linktest;
using pagehost::HostMessage;

namespace {

// `SetUp` checks that the login frame's INI payload carries this session.
constexpr char kSession[] = "{6D1E0C3B-2A9F-4B57-8E21-0F4C9D7A3B65}";

// Each test starts with the link connected to the raw listener and its login received but not yet
// answered.
class PageHostEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the link thread exists, so the keep-alive timing is measured from no later than
    // the thread's start.
    created = rtl::GetTickCount();
    link = std::make_unique<pagehost::TMainThread>(form);
    ASSERT_TRUE(link->StartIPC(kSession, shell.Port()));
    conn = shell.Accept();
    ASSERT_TRUE(conn);
    // Skips any other frame that comes before the login.
    auto login = conn->ReadFrameOf(IPC_Login);
    ASSERT_TRUE(login);
    TMemStreamIniFile ini;
    ini.LoadFromBuffer(login->Payload);
    EXPECT_EQ(IPCRead::Login(ini).Session, kSession);
    // Kept so that `LoginReply` and `LoginRefused` can answer this exact request.
    loginRequest = login->Header;
  }
  // Accepts the login with a default page area, waits for the form's login post, then clears the
  // form so tests count only the posts their own actions cause.
  void Accept(int32_t X = 1, int32_t Y = 2, int32_t W = 640, int32_t H = 480) {
    conn->Send(IPCBuild::LoginReply(loginRequest, X, Y, W, H, 1, true, false));
    ASSERT_TRUE(WaitUntil([&] { return form.CountOf(HostMessage(IPC_Login)) == 1; }));
    form.Clear();
  }

  RawListener shell;
  FakeHostForm form;
  std::unique_ptr<pagehost::TMainThread> link;
  std::unique_ptr<RawConnection> conn;
  TOutPacketed loginRequest;
  uint32_t created = 0;  // just before the link thread was made
};

}  // namespace

// The reply's area 5,6,1024,700 and settings 1,true,false must already be in the page area when
// the post is made. `Percentage` stays 0 because the reply does not set it.
TEST_F(PageHostEnd, AcceptedLoginStoresPageAreaAndSettingsBeforePosting) {
  conn->Send(IPCBuild::LoginReply(loginRequest, 5, 6, 1024, 700, 1, true, false));
  auto posts = form.WaitForPosts(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Msg, 0x2B12u);
  EXPECT_EQ(posts[0].WParam, 0u);
  const pagehost::TPageAreaValues& v = posts[0].AreaAtPost;
  EXPECT_EQ(v.m_iX, 5);
  EXPECT_EQ(v.m_iY, 6);
  EXPECT_EQ(v.m_iW, 1024);
  EXPECT_EQ(v.m_iH, 700);
  EXPECT_EQ(v.NewPage, 1);
  EXPECT_TRUE(v.IsSound);
  EXPECT_FALSE(v.IsKillAD);
  EXPECT_EQ(v.Percentage, 0);
  EXPECT_TRUE(link->LoggedIn());
  EXPECT_FALSE(link->m_bFree);
}

TEST_F(PageHostEnd, RefusedLoginEndsTheLinkWithoutShowing) {
  link->m_IPCControl->IPC_MostTop();  // queued in the same pass as the refusal, or later
  conn->Send(IPCBuild::LoginRefused(loginRequest));
  // Waits for the thread to finish, then expects a stop and no login post to the form.
  ASSERT_TRUE(WaitUntil([&] { return link->m_bFree.load(); }));
  EXPECT_TRUE(link->m_Stop);
  EXPECT_EQ(form.CountOf(HostMessage(IPC_Login)), 0u);
  // Nothing is sent after the link stopped.
  link->m_IPCControl->IPC_StartURL(1);
  // A short 300 ms wait is enough to show that nothing is sent.
  EXPECT_EQ(conn->ReadFrameOf(IPC_StartURL, 300), std::nullopt);
}

// Table-driven: each command's posts must arrive in the listed order with the listed WParam, and
// every LParam must be 0.
TEST_F(PageHostEnd, EveryCommandReachesTheFormWithItsBlocks) {
  Accept();
  // The 12-character prefix plus 4988 characters gives 5000, more than the field read back with
  // size 4096 can hold.
  const std::string longURL = "http://long/" + LongText(5000 - 12);
  struct Expect {
    uint32_t Msg;
    uintptr_t WParam;
  };
  struct Case {
    const char* name;
    TIPCPacket command;
    std::vector<Expect> posts;  // in order
    std::function<void(const std::vector<THostPost>&)> check;
  };
  const Case cases[] = {
      {"open URL", IPCBuild::OpenURL(5, "http://a.example/", 0x3A00001),
       {{0x2B1B, 0}, {0x2B28, 5}},
       [](const std::vector<THostPost>& p) {
         ASSERT_TRUE(p[0].OpenURL);
         EXPECT_EQ(p[0].OpenURL->TabID, 5);
         EXPECT_EQ(rtl::ReadUtf16Field(p[0].OpenURL->URL, 4096), "http://a.example/");
         EXPECT_EQ(p[0].OpenURL->BrHandle, 0x3A00001);
       }},
      {"open URL of 5000 characters", IPCBuild::OpenURL(6, longURL, 7),
       {{0x2B1B, 0}, {0x2B28, 6}},
       [&](const std::vector<THostPost>& p) {
         // Only the first 4095 of the 5000 characters are expected back.
         EXPECT_EQ(rtl::ReadUtf16Field(p[0].OpenURL->URL, 4096), longURL.substr(0, 4095));
       }},
      {"start", IPCBuild::Start(8, 0x3A00002), {{0x2B1C, 0}},
       [](const std::vector<THostPost>& p) {
         ASSERT_TRUE(p[0].Start);
         EXPECT_EQ(p[0].Start->TabID, 8);
         EXPECT_EQ(p[0].Start->BrHandle, 0x3A00002);
       }},
      {"move", IPCBuild::Move(3, 0, 0, 800, 600), {{0x2B24, 3}},
       [](const std::vector<THostPost>& p) {
         // The new size is in place when the form hears of it.
         EXPECT_EQ(p[0].AreaAtPost.m_iW, 800);
         EXPECT_EQ(p[0].AreaAtPost.m_iH, 600);
         EXPECT_EQ(p[0].AreaAtPost.NewPage, 1);  // the settings stay
       }},
      {"close tab", IPCBuild::CloseBr(4), {{0x2B27, 4}}, nullptr},
      {"show/hide", IPCBuild::ShowHide(9, 2), {{0x2B2E, 0}, {0x2B28, 9}},
       [](const std::vector<THostPost>& p) {
         ASSERT_TRUE(p[0].ShowHide);
         EXPECT_EQ(p[0].ShowHide->ShowTabID, 9);
         EXPECT_EQ(p[0].ShowHide->HideTabID, 2);
       }},
      {"show2hide", IPCBuild::Show2Hide(10, 9), {{0x2B2F, 0}, {0x2B28, 10}},
       [](const std::vector<THostPost>& p) {
         ASSERT_TRUE(p[0].ShowHide);
         EXPECT_EQ(p[0].ShowHide->ShowTabID, 10);
       }},
      {"forward", IPCBuild::Forward(7), {{0x2B42, 7}, {0x2B28, 7}}, nullptr},
      {"back", IPCBuild::Back(7), {{0x2B43, 7}, {0x2B28, 7}}, nullptr},
      {"pause", IPCBuild::Pause(7), {{0x2B44, 7}, {0x2B28, 7}}, nullptr},
      {"refresh", IPCBuild::Ref(7), {{0x2B45, 7}, {0x2B28, 7}}, nullptr},
      {"stop", IPCBuild::Stop(7), {{0x2B46, 7}, {0x2B28, 7}}, nullptr},
      {"save page", IPCBuild::SaveWeb(7), {{0x2B9C, 0}}, nullptr},
      {"save picture", TIPCPacket{MakeOutPacketed(IPC_SavePng), {}}, {{0x2B9D, 0}}, nullptr},
      {"reload skin", IPCBuild::ReLoadSkin(), {{0x2B9E, 0}}, nullptr},
      {"set focus", TIPCPacket{MakeOutPacketed(IPC_SetFocus), {}}, {{0x2B28, 0}}, nullptr},
      {"view source", IPCBuild::ShowSource(11), {{0x2BE6, 11}}, nullptr},
      {"find", IPCBuild::Find(12), {{0x2BE7, 12}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so `posts[0]` is this command's first post.
    form.Clear();
    conn->Send(c.command);
    // An unknown number, then a probe: once the probe is in, nothing more comes of the command.
    conn->Send(TIPCPacket{MakeOutPacketed(999), {}});
    conn->Send(TIPCPacket{MakeOutPacketed(IPC_SetFocus), {}});
    // One extra post is awaited for the probe; the set-focus case shows the probe alone yields
    // exactly one post.
    auto posts = form.WaitForPosts(c.posts.size() + 1);
    // An exact count confirms that the unknown number 999 produced no post.
    ASSERT_EQ(posts.size(), c.posts.size() + 1);
    for (size_t i = 0; i < c.posts.size(); ++i) {
      EXPECT_EQ(posts[i].Msg, c.posts[i].Msg) << i;
      EXPECT_EQ(posts[i].WParam, c.posts[i].WParam) << i;
      EXPECT_EQ(posts[i].LParam, 0) << i;
    }
    EXPECT_EQ(posts.back().Msg, 0x2B28u);  // the probe
    // Checks that need the block contents run on the whole post list.
    if (c.check) c.check(posts);
  }
}

TEST_F(PageHostEnd, CloseCommandEndsTheLink) {
  Accept();
  conn->Send(IPCBuild::Close(1));
  ASSERT_TRUE(WaitUntil([&] { return link->m_bFree.load(); }));
  // Closing the link posts nothing to the form.
  EXPECT_EQ(form.Count(), 0u);
}

TEST_F(PageHostEnd, LostConnectionEndsTheLink) {
  Accept();
  // Dropping the connection from the shell's side must stop the link and leave it unusable.
  conn->Close();
  ASSERT_TRUE(WaitUntil([&] { return link->m_bFree.load(); }));
  EXPECT_TRUE(link->m_Stop);
  EXPECT_FALSE(link->LinkUsable());
}

TEST_F(PageHostEnd, BrokenFramingFromTheShellEndsTheLink) {
  Accept();
  TOutPacketed h = MakeOutPacketed(IPC_OpenURL, 1);
  h.DataSize = 40000;  // refused without waiting for the payload
  // Twenty bytes hold the header alone, with none of the 40000 payload bytes it announces.
  std::string bytes(20, '\0');
  WriteOutPacketed(h, reinterpret_cast<uint8_t*>(bytes.data()));
  conn->SendBytes(bytes);
  ASSERT_TRUE(WaitUntil([&] { return link->m_bFree.load(); }));
  // The link closes its socket after refusing the frame.
  EXPECT_TRUE(conn->WaitClosed());
  EXPECT_EQ(form.Count(), 0u);
}

TEST_F(PageHostEnd, EventsReachTheSocketAndTheEchoIsDropped) {
  Accept();
  conn->Send(IPCBuild::HitEcho(IPCBuild::Hit().Header));  // an echo arriving: nothing happens
  // The expected payload shows the title cut at the line break, so the injected line becomes
  // neither a value nor a key.
  link->m_IPCControl->IPC_URLTitle(3, "Title\nTitleTxt=evil", "http://t/");
  auto f = conn->ReadFrameOf(IPC_URLTitle);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Header.TabID, 3);
  EXPECT_EQ(f->Payload, "[Title]\r\nTabID=3\r\nTitleTxt=Title\r\nURL=http://t/\r\n");
  EXPECT_EQ(form.Count(), 0u);
}

TEST_F(PageHostEnd, KeepAliveEveryFiveSeconds) {
  Accept();
  auto first = conn->ReadFrameOf(IPC_Hit, 10000);
  ASSERT_TRUE(first);
  // Unsigned difference of tick counts, in milliseconds, since just before the link thread was
  // made.
  const uint32_t at = rtl::GetTickCount() - created;
  // Five seconds after the link thread started; it cannot come early, how late it comes
  // depends on the machine.
  EXPECT_GE(at, 4990u) << "first keep-alive after " << at << " ms";
  // The whole frame is compared byte for byte: 6 fixed bytes followed by 14 zero bytes, 20 in all.
  EXPECT_EQ(first->Frame(), std::string("\xFF\xFF\xFF\x0F\xD0\x07", 6) + std::string(14, '\0'));
  EXPECT_EQ(link->HitCount(), 1);
}

// No listener on the port: `StartIPC` fails, the thread finishes, and no keep-alive is counted.
// Port 0 is refused as well.
TEST(PageHostStart, NothingListeningEndsTheLinkWithoutKeepAlive) {
  FakeHostForm form;
  pagehost::TMainThread link(form);
  const testsupport::TClosedPort closed;
  EXPECT_FALSE(link.StartIPC(kSession, closed.Port()));
  ASSERT_TRUE(WaitUntil([&] { return link.m_bFree.load(); }));
  EXPECT_EQ(link.HitCount(), 0);
  EXPECT_FALSE(link.StartIPC(kSession, 0));
}

TEST(PageHostStart, SessionComesFromTheEnvironmentAndPortFromTheCommandLine) {
  struct Case {
    const char* env;  // null: not set
    std::vector<const char*> argv;
    bool ok;
    const char* session;
    int32_t port;
  };
  // A port with surrounding spaces is accepted. An unset session leaves the session empty, while a
  // session of only spaces fails but is still returned. A missing, zero, non-numeric or
  // above-65535 port gives port 0.
  const Case cases[] = {
      {"{S}", {"Skiff", "20001"}, true, "{S}", 20001},
      {"{S}", {"Skiff", " 20001 "}, true, "{S}", 20001},
      {nullptr, {"Skiff", "20001"}, false, "", 20001},
      {"   ", {"Skiff", "20001"}, false, "   ", 20001},
      {"{S}", {"Skiff"}, false, "{S}", 0},
      {"{S}", {"Skiff", "0"}, false, "{S}", 0},
      {"{S}", {"Skiff", "abc"}, false, "{S}", 0},
      {"{S}", {"Skiff", "70000"}, false, "{S}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(no port)");
    // Set or unset again for each case, since every read removes the variable.
    if (c.env)
      ::setenv(SKIFF_SESSION_ENV, c.env, 1);
    else
      ::unsetenv(SKIFF_SESSION_ENV);
    std::string session;
    // Starts at -1, so the cases prove the port is always written, even with 0 on failure.
    int32_t port = -1;
    EXPECT_EQ(pagehost::ReadLinkArguments(static_cast<int>(c.argv.size()), c.argv.data(),
                                          session, port),
              c.ok);
    EXPECT_EQ(session, c.session);
    EXPECT_EQ(port, c.port);
    // Read once and gone, so the page host's own children do not inherit it.
    EXPECT_EQ(std::getenv(SKIFF_SESSION_ENV), nullptr);
  }
}

TEST(PageHostStart, TheFirstTabsAddressIsReadOnceAndGoneFromTheEnvironment) {
  ::setenv(SKIFF_FIRST_URL_ENV, "http://127.0.0.1/a?b=1&c=2", 1);
  EXPECT_EQ(pagehost::ReadFirstAddress(), "http://127.0.0.1/a?b=1&c=2");
  // Gone, so the engine's processes and the viewers the page host starts do not inherit it.
  EXPECT_EQ(std::getenv(SKIFF_FIRST_URL_ENV), nullptr);
  // A second read finds the variable gone and returns an empty string.
  EXPECT_EQ(pagehost::ReadFirstAddress(), "");
}
