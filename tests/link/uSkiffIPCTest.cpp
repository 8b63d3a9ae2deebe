// Wire form of the link's messages: byte-exact frames, payload text, the catalogue, the safe
// cut of text values and the readers.
#include "link/uSkiffIPC.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/uMemIni.h"
#include "platform/rtl/Strings.h"
#include "link/uIPCDefine.h"

namespace {

// Renders bytes as two uppercase hex digits each, separated by single spaces; for example, bytes
// 0x01 and 0xAB give "01 AB".
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes the whole literal except its terminator, so embedded NUL bytes survive where a const char*
// constructor would stop at the first one.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// Parses a packet's payload into the ini form that the IPCRead functions consume.
TMemStreamIniFile Load(const TIPCPacket& p) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(p.Payload);
  return ini;
}

// The keep-alive has no payload, so its frame is the 20-byte header alone.
TEST(IPCHeaderTest, KeepAliveFrameIsExact) {
  EXPECT_EQ(Hex(IPCBuild::Hit().Frame()),
            "FF FF FF 0F D0 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(IPCHeaderTest, MoveFrameIsExact) {
  const std::string frame = IPCBuild::Move(3, 0, 0, 800, 600).Frame();
  // 52 bytes: the 20-byte header followed by the 32 bytes of [Move] text checked below.
  ASSERT_EQ(frame.size(), 52u);
  EXPECT_EQ(Hex(frame.substr(0, 20)),
            "FF FF FF 0F 14 00 00 00 03 00 00 00 00 00 00 00 20 00 00 00");
  EXPECT_EQ(frame.substr(20), "[Move]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\n");
}

// Each field gets a distinct value, so the expected hex pins the exact layout. DataSize 0x01020304
// has four different bytes, which makes their written order visible.
TEST(IPCHeaderTest, WritesLittleEndianAndIgnoresPadding) {
  TOutPacketed h = MakeOutPacketed(IPC_KillAD, -2, SIGN_SELF);
  h.SubMsg = 0x0102;
  h.Result = IPC_RESULT_BAD_SESSION;
  h.Padding = 0xFFFF;
  h.DataSize = 0x01020304;
  uint8_t out[IPC_HEADER_SIZE];
  WriteOutPacketed(h, out);
  EXPECT_EQ(Hex(std::string_view(reinterpret_cast<char*>(out), sizeof out)),
            "BB BB BB BB FA 00 02 01 FE FF FF FF 88 13 00 00 04 03 02 01");
  out[14] = 0x55;  // padding from a peer is ignored
  const TOutPacketed r = ReadOutPacketed(out);
  EXPECT_EQ(r.Sign, SIGN_SELF);
  EXPECT_EQ(r.MainMsg, IPC_KillAD);
  EXPECT_EQ(r.SubMsg, 0x0102);
  EXPECT_EQ(r.TabID, -2);
  EXPECT_EQ(r.Result, IPC_RESULT_BAD_SESSION);
  // ReadOutPacketed reports Padding as 0 whatever the bytes hold, while every other field
  // round-trips.
  EXPECT_EQ(r.Padding, 0);
  EXPECT_EQ(r.DataSize, 0x01020304);
}

// A reply built from the request header puts the area in [Login] and the settings in [Config]. The
// expected header writes the text length as one low byte and three zeros, which holds here because
// the text is 79 bytes.
TEST(IPCLoginTest, AcceptedReplyCarriesAreaAndConfig) {
  const TIPCPacket request = IPCBuild::Login("{S}");
  EXPECT_EQ(request.Payload, "[Login]\r\nSession={S}\r\n");
  // After the header, the arguments become X, Y, W, H, NewPage, IsSound and IsKillAD in that
  // order, as the expected text shows.
  const TIPCPacket reply = IPCBuild::LoginReply(request.Header, 0, 60, 1024, 640, 1, true, false);
  const std::string frame = reply.Frame();
  const std::string text =
      "[Login]\r\nX=0\r\nY=60\r\nW=1024\r\nH=640\r\n"
      "[Config]\r\nNewPage=1\r\nIsSound=1\r\nIsKillAD=0\r\n";
  ASSERT_EQ(frame.size(), 20 + text.size());
  EXPECT_EQ(Hex(frame.substr(0, 20)), "FF FF FF 0F 02 00 00 00 00 00 00 00 00 00 00 00 " +
                                          Hex(std::string(1, static_cast<char>(text.size()))) +
                                          " 00 00 00");
  EXPECT_EQ(frame.substr(20), text);

  const TIPCLoginReply r = IPCRead::LoginReply(Load(reply));
  EXPECT_EQ(r.Y, 60);
  EXPECT_EQ(r.W, 1024);
  EXPECT_EQ(r.H, 640);
  EXPECT_EQ(r.NewPage, 1);
  EXPECT_TRUE(r.IsSound);
  EXPECT_FALSE(r.IsKillAD);
  // The payload has no Percentage key, so it reads 0.
  EXPECT_EQ(r.Percentage, 0);
}

// A refusal sends no ini text; the whole answer is the 20-byte header and its Result field.
TEST(IPCLoginTest, RefusedReplyIsTwentyBytesWithResult5000) {
  const TIPCPacket request = IPCBuild::Login("{wrong}");
  EXPECT_EQ(Hex(IPCBuild::LoginRefused(request.Header).Frame()),
            "FF FF FF 0F 02 00 00 00 00 00 00 00 88 13 00 00 00 00 00 00");
}

TEST(IPCLoginTest, RequestReadsSessionAndNoTabID) {
  const TIPCLoginRequest r = IPCRead::Login(Load(IPCBuild::Login("{0F1E2D3C-0000-4000-8000-00AABBCCDDEE}")));
  EXPECT_EQ(r.Session, "{0F1E2D3C-0000-4000-8000-00AABBCCDDEE}");
  // The login payload has no TabID key, so the reader yields 0.
  EXPECT_EQ(r.TabID, 0);
}

// The payload's DataSize=14 counts the raw bytes after the ini text: "{S-1}\r\n" is 7 and
// "20003\r\n" is 7.
TEST(IPCCreateProcTest, PayloadIsIniTextThenParameterBytes) {
  const TIPCPacket p = IPCBuild::CreateProc("/opt/q/", "Skiff", "{S-1}", 20003);
  EXPECT_EQ(p.Header.Sign, SIGN_SELF);
  EXPECT_EQ(p.Header.MainMsg, SELF_CreateProc);
  EXPECT_EQ(p.Payload,
            "[CreateProc]\r\nPath=/opt/q/\r\nExeName=Skiff\r\nDataSize=14\r\n{S-1}\r\n20003\r\n");
  EXPECT_EQ(Hex(p.Frame().substr(0, 20)),
            "BB BB BB BB F4 01 00 00 00 00 00 00 00 00 00 00 " +
                Hex(std::string(1, static_cast<char>(p.Payload.size()))) + " 00 00 00");

  TMemStreamIniFile ini;
  TIPCCreateProc r;
  ASSERT_TRUE(IPCRead::CreateProc(p.Payload, ini, r));
  EXPECT_EQ(r.Path, "/opt/q/");
  EXPECT_EQ(r.ExeName, "Skiff");
  // Params keeps the raw lines; Session is the first of them and Port the second.
  EXPECT_EQ(r.Params, "{S-1}\r\n20003\r\n");
  EXPECT_EQ(r.Session, "{S-1}");
  EXPECT_EQ(r.Port, 20003);
}

TEST(IPCCreateProcTest, GbkPathRoundTripsAndBadCountIsRefused) {
  const TIPCPacket p = IPCBuild::CreateProc("/home/用户/浏览器/", "Skiff", "{S}", 1);
  // The non-ASCII path is written GBK-encoded into the payload and comes back as UTF-8 when read.
  EXPECT_NE(p.Payload.find(rtl::Utf8ToGbk("Path=/home/用户/浏览器/\r\n")), std::string::npos);
  TMemStreamIniFile ini;
  TIPCCreateProc r;
  ASSERT_TRUE(IPCRead::CreateProc(p.Payload, ini, r));
  EXPECT_EQ(r.Path, "/home/用户/浏览器/");

  // A DataSize beyond the payload would reach before its start.
  EXPECT_FALSE(IPCRead::CreateProc("[CreateProc]\r\nExeName=Skiff\r\nDataSize=9999\r\n", ini, r));
  // When the count is refused, ExeName has already been read, and Params stays empty.
  EXPECT_EQ(r.ExeName, "Skiff");
  EXPECT_TRUE(r.Params.empty());
  // A negative count is refused too.
  EXPECT_FALSE(IPCRead::CreateProc("[CreateProc]\r\nDataSize=-3\r\n", ini, r));
}

// Every builder against the catalogue: number, Sign, header TabID, sections and keys in order.
struct BuiltCase {
  const char* name;
  TIPCPacket packet;
  // The catalogue is looked up by number and direction together, so the direction is needed to
  // find the entry.
  TIPCDirection direction;
  int32_t tab;  // the TabID the builder was given (for TIPCHeaderTab::Tab)
};

// One sample of every builder, each tagged with the direction its catalogue entry is filed under.
std::vector<BuiltCase> AllBuilders() {
  const TOutPacketed login = IPCBuild::Login("{S}").Header;
  using D = TIPCDirection;
  return {
      {"LoginReply", IPCBuild::LoginReply(login, 1, 2, 3, 4, 1, true, false), D::ToPageHost, 0},
      {"OpenURL", IPCBuild::OpenURL(5, "http://a/", 77), D::ToPageHost, 5},
      {"Start", IPCBuild::Start(5, 77), D::ToPageHost, 5},
      {"Move", IPCBuild::Move(5, 1, 2, 3, 4), D::ToPageHost, 5},
      {"Close", IPCBuild::Close(5), D::ToPageHost, 5},
      {"CloseBr", IPCBuild::CloseBr(5), D::ToPageHost, 5},
      {"AskClose", IPCBuild::AskClose(5), D::ToPageHost, 5},
      {"ShowHide", IPCBuild::ShowHide(5, 6), D::ToPageHost, 0},
      {"Show2Hide", IPCBuild::Show2Hide(5, 6), D::ToPageHost, 0},
      {"Forward", IPCBuild::Forward(5), D::ToPageHost, 5},
      {"Back", IPCBuild::Back(5), D::ToPageHost, 5},
      {"Pause", IPCBuild::Pause(5), D::ToPageHost, 5},
      {"Ref", IPCBuild::Ref(5), D::ToPageHost, 5},
      {"Stop", IPCBuild::Stop(5), D::ToPageHost, 5},
      {"SaveWeb", IPCBuild::SaveWeb(5), D::ToPageHost, 5},
      {"ReLoadSkin", IPCBuild::ReLoadSkin(), D::ToPageHost, 0},
      {"ShowSource", IPCBuild::ShowSource(5), D::ToPageHost, 5},
      {"Find", IPCBuild::Find(5), D::ToPageHost, 5},
      {"HitEcho", IPCBuild::HitEcho(IPCBuild::Hit().Header), D::ToPageHost, 0},
      {"Login", IPCBuild::Login("{S}"), D::ToShell, 0},
      {"NewURL", IPCBuild::NewURL("http://n/"), D::ToShell, 0},
      {"URLTitle", IPCBuild::URLTitle(5, "t", "http://u/"), D::ToShell, 5},
      {"URLStatusBar", IPCBuild::URLStatusBar(5, "s"), D::ToShell, 5},
      {"StartURL", IPCBuild::StartURL(5), D::ToShell, 5},
      {"ProgressPos", IPCBuild::ProgressPos(5, 10, 100, true, "http://p/"), D::ToShell, 5},
      {"URLAddress", IPCBuild::URLAddress(5, "http://a/"), D::ToShell, 5},
      {"ToolBarBack", IPCBuild::ToolBarBack(5, true), D::ToShell, 5},
      {"ToolBarForward", IPCBuild::ToolBarForward(5, false), D::ToShell, 5},
      {"StartNewURL", IPCBuild::StartNewURL(5, "http://s/"), D::ToShell, 5},
      {"MostTop", IPCBuild::MostTop(), D::ToShell, 0},
      {"DownloadComplete", IPCBuild::DownloadComplete(5), D::ToShell, 5},
      {"CloseAnswer", IPCBuild::CloseAnswer(5, false), D::ToShell, 5},
      {"KillAD", IPCBuild::KillAD(5, "http://ad/"), D::ToShell, 5},
      {"Prompt", IPCBuild::Prompt(5, IPC_PROMPT_VIEWSOURCE), D::ToShell, 5},
      {"Hit", IPCBuild::Hit(), D::ToShell, 0},
      {"Connect", IPCBuild::Connect(), D::Internal, 0},
      {"LinkLost", IPCBuild::LinkLost(), D::Internal, 0},
      {"StartNet", IPCBuild::StartNet(), D::Internal, 0},
  };
}

// The one answer carried in the header: the tab (or the window) may close.
TEST(IPCCatalogueTest, TheCloseAnswerTellsItInTheResult) {
  // Result is 1 when closing is allowed and 0 when not. A zero tab stays zero in the header.
  EXPECT_EQ(IPCBuild::CloseAnswer(5, true).Header.Result, 1);
  EXPECT_EQ(IPCBuild::CloseAnswer(5, false).Header.Result, 0);
  EXPECT_EQ(IPCBuild::CloseAnswer(0, true).Header.TabID, 0);
}

// Besides number and Sign, each builder must leave SubMsg and Result at 0 and set DataSize to the
// payload's byte length.
TEST(IPCCatalogueTest, EveryBuilderMatchesItsEntry) {
  for (const BuiltCase& c : AllBuilders()) {
    SCOPED_TRACE(c.name);
    const TIPCCatalogueEntry* e = FindIPCMessage(c.packet.Header.MainMsg, c.direction);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c.packet.Header.Sign, e->Sign);
    EXPECT_EQ(c.packet.Header.SubMsg, 0);
    EXPECT_EQ(c.packet.Header.Result, 0);
    EXPECT_EQ(c.packet.Header.DataSize, static_cast<int32_t>(c.packet.Payload.size()));
    // The header carries the builder's tab only when the entry says the header holds the tab;
    // otherwise it carries 0.
    EXPECT_EQ(c.packet.Header.TabID, e->HeaderTab == TIPCHeaderTab::Tab ? c.tab : 0);

    // The payload's lines, section by section, against the table.
    rtl::TStringList lines;
    // The payload is GBK on the wire, so it is converted to UTF-8 before being split into lines.
    lines.SetText(rtl::GbkToUtf8(c.packet.Payload));
    std::vector<std::string> expected;
    for (const TIPCPayloadSection& s : e->Payload) {
      // An entry with a null section adds no lines, and null keys inside a section are skipped the
      // same way.
      if (!s.Section) continue;
      expected.push_back(std::string("[") + s.Section + "]");
      for (const char* k : s.Keys)
        if (k) expected.push_back(std::string(k) + "=");
    }
    ASSERT_EQ(lines.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < lines.Count(); ++i) {
      // Section lines must match whole; key lines only up to and including the '=', since values
      // differ per sample.
      if (expected[i].back() == ']')
        EXPECT_EQ(lines[i], expected[i]);
      else
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
    }
    // A non-empty payload must end with CRLF, so its last line is complete.
    if (!c.packet.Payload.empty()) {
      EXPECT_EQ(c.packet.Payload.substr(c.packet.Payload.size() - 2), "\r\n");
    }
  }
}

TEST(IPCCatalogueTest, NumbersAreUniquePerDirection) {
  std::set<std::pair<uint16_t, TIPCDirection>> seen;
  // Each number and direction pair may appear only once, so one number can recur only under
  // another direction.
  for (const auto& e : IPC_CATALOGUE)
    EXPECT_TRUE(seen.insert({e.MainMsg, e.Direction}).second) << e.Name;
  EXPECT_EQ(IPCMessageName(IPC_Move, TIPCDirection::ToPageHost), "IPC_Move");
  // A number missing from the catalogue is named by its decimal digits.
  EXPECT_EQ(IPCMessageName(999, TIPCDirection::ToShell), "999");
  // The window message for a link message is WM_IPC_BASE plus its number.
  EXPECT_EQ(WM_IPC_BASE + IPC_Login, 0x2B12u);
  // Show2Hide shares its section with ShowHide.
  EXPECT_STREQ(FindIPCMessage(IPC_Show2Hide, TIPCDirection::ToPageHost)->Payload[0].Section,
               "ShowHide");
}

// Each reader gets its own builder's output. The values test signs and widths: a negative
// BrHandle, a negative X, and a handle wider than 16 bits.
TEST(IPCReadTest, EveryPayloadReadsBack) {
  const auto open = IPCRead::OpenURL(Load(IPCBuild::OpenURL(4, "http://x/?a=1&b=2", 0x3A00007)));
  EXPECT_EQ(open.TabID, 4);
  EXPECT_EQ(open.URL, "http://x/?a=1&b=2");
  EXPECT_EQ(open.BrHandle, 0x3A00007);

  const auto start = IPCRead::Start(Load(IPCBuild::Start(4, -9)));
  EXPECT_EQ(start.TabID, 4);
  EXPECT_EQ(start.BrHandle, -9);

  const auto move = IPCRead::Move(Load(IPCBuild::Move(4, -1, 2, 800, 600)));
  EXPECT_EQ(move.X, -1);
  EXPECT_EQ(move.H, 600);

  const auto sh = IPCRead::ShowHide(Load(IPCBuild::Show2Hide(8, 9)));
  EXPECT_EQ(sh.ShowTabID, 8);
  EXPECT_EQ(sh.HideTabID, 9);

  const auto nu = IPCRead::NewURL(Load(IPCBuild::NewURL("http://new/")));
  EXPECT_EQ(nu.TabID, 0);  // no TabID key
  EXPECT_EQ(nu.URL, "http://new/");

  const auto title = IPCRead::URLTitle(Load(IPCBuild::URLTitle(3, "新闻 中心", "http://t/")));
  EXPECT_EQ(title.TabID, 3);
  EXPECT_EQ(title.TitleTxt, "新闻 中心");
  EXPECT_EQ(title.URL, "http://t/");

  const auto status = IPCRead::URLStatusBar(Load(IPCBuild::URLStatusBar(3, "完成")));
  EXPECT_EQ(status.StatusBarTxt, "完成");

  const auto prog = IPCRead::ProgressPos(Load(IPCBuild::ProgressPos(3, 40, 100, true, "http://p/")));
  EXPECT_EQ(prog.Pos, 40);
  EXPECT_EQ(prog.Max, 100);
  EXPECT_EQ(prog.Visible, 1);
  EXPECT_EQ(prog.URL, "http://p/");

  EXPECT_EQ(IPCRead::URLAddress(Load(IPCBuild::URLAddress(3, "http://addr/"))).URLAddress,
            "http://addr/");
  EXPECT_TRUE(IPCRead::ToolBarBack(Load(IPCBuild::ToolBarBack(3, true))).Value);
  EXPECT_FALSE(IPCRead::ToolBarForward(Load(IPCBuild::ToolBarForward(3, false))).Value);
  EXPECT_TRUE(IPCRead::ToolBarForward(Load(IPCBuild::ToolBarForward(3, true))).Value);

  const auto snu = IPCRead::StartNewURL(Load(IPCBuild::StartNewURL(6, "http://tile/")));
  EXPECT_EQ(snu.TabID, 6);
  EXPECT_EQ(snu.URL, "http://tile/");

  const auto ad = IPCRead::KillAD(Load(IPCBuild::KillAD(6, "http://pop/")));
  // One ad URL gives Count 1.
  EXPECT_EQ(ad.Count, 1);
  EXPECT_EQ(ad.ADURL, "http://pop/");

  const auto prompt = IPCRead::Prompt(Load(IPCBuild::Prompt(6, IPC_PROMPT_VIEWSOURCE)));
  EXPECT_EQ(prompt.TabID, 6);
  EXPECT_EQ(prompt.Kind, IPC_PROMPT_VIEWSOURCE);
}

// A section with none of its keys reads as zeros and empty strings rather than failing.
TEST(IPCReadTest, MissingKeysReadZeroOrEmpty) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(std::string_view("[Title]\r\n"));
  const auto t = IPCRead::URLTitle(ini);
  EXPECT_EQ(t.TabID, 0);
  EXPECT_TRUE(t.TitleTxt.empty());
  EXPECT_TRUE(t.URL.empty());
}

// Page text can never add a key: every text value ends at its first CR, LF or NUL.
struct CutCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(IPCSafeTextTest, CutsAtLineBreaksAndNul) {
  // The first CR, LF or NUL and everything after it are dropped, so a leading break leaves
  // nothing, while '=', ';' and brackets pass. The Nul case needs Bytes, since a plain literal
  // would end at the NUL.
  const CutCase cases[] = {
      {"Cr", "abc\rTabID=99", "abc"},
      {"Lf", "abc\nTabID=99", "abc"},
      {"CrLf", "abc\r\nTabID=99", "abc"},
      {"Nul", Bytes("abc\0TabID=99"), "abc"},
      {"LeadingBreak", "\nTabID=99", ""},
      {"Plain", "a=b;c [d]", "a=b;c [d]"},
  };
  for (const auto& c : cases) EXPECT_EQ(IPCSafeText(c.text), c.expected) << c.name;
}

TEST(IPCSafeTextTest, TitleWithLineBreakCannotOverrideKeys) {
  const TIPCPacket p = IPCBuild::URLTitle(3, "Evil\r\nTabID=99\r\nURL=http://evil/", "http://good/");
  // The title is cut at its first break, so the builder's own TabID and URL stay the only such
  // keys.
  EXPECT_EQ(p.Payload, "[Title]\r\nTabID=3\r\nTitleTxt=Evil\r\nURL=http://good/\r\n");
  const auto t = IPCRead::URLTitle(Load(p));
  EXPECT_EQ(t.TabID, 3);
  EXPECT_EQ(t.TitleTxt, "Evil");
  EXPECT_EQ(t.URL, "http://good/");

  // A session with a break cannot add parameter lines to the page host's start.
  const TIPCPacket cp = IPCBuild::CreateProc("/p/", "Skiff", "{S}\r\n1\r\n", 7);
  // The session is cut to "{S}", so the raw lines remain the session and then the given port 7.
  TMemStreamIniFile ini;
  TIPCCreateProc r;
  ASSERT_TRUE(IPCRead::CreateProc(cp.Payload, ini, r));
  EXPECT_EQ(r.Session, "{S}");
  EXPECT_EQ(r.Port, 7);
}

TEST(IPCSafeTextTest, LongTextsAreCutSoEveryMessageFitsTheFrameBuffer) {
  const std::string longUrl = "http://x/" + std::string(40000, 'a');
  const auto open = IPCRead::OpenURL(Load(IPCBuild::OpenURL(1, longUrl, 0)));
  // Texts are cut to IPC_MAX_TEXT_UNITS UTF-16 units; for this ASCII URL that is the same number
  // of characters.
  EXPECT_EQ(open.URL, longUrl.substr(0, IPC_MAX_TEXT_UNITS));

  // The largest event: two texts of 4095 two-byte GBK characters.
  std::string han;
  // 5000 of these characters exceed the cap, so both texts are cut.
  for (int i = 0; i < 5000; ++i) han += "汉";
  // INT32_MIN gives the TabID its longest decimal form, adding to the worst case.
  const TIPCPacket title = IPCBuild::URLTitle(INT32_MIN, han, han);
  // The whole frame, header included, stays below the frame buffer size.
  EXPECT_LT(title.Frame().size(), static_cast<size_t>(IPC_FRAME_BUFFER_SIZE));
  EXPECT_EQ(rtl::Utf16Length(IPCRead::URLTitle(Load(title)).TitleTxt), IPC_MAX_TEXT_UNITS);

  // A character outside the BMP counts two units and is never split.
  std::string astral;
  // Each of these characters is 4 UTF-8 bytes and 2 UTF-16 units, so 2100 of them make 4200 units.
  // Under the 4095-unit cap, 2047 whole pairs fill 4094 units; the 2048th would need 4096, so it
  // is dropped rather than split.
  for (int i = 0; i < 2100; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(rtl::Utf16Length(IPCSafeText(astral)), 4094u);
}

TEST(IPCPayloadTest, UnmappableCharactersBecomeQuestionMarks) {
  // The character outside the BMP has no GBK form and becomes a single '?'. The empty URL still
  // writes its key.
  const TIPCPacket p = IPCBuild::URLTitle(1, "a\xF0\x9F\x98\x80" "b", "");
  EXPECT_EQ(p.Payload, "[Title]\r\nTabID=1\r\nTitleTxt=a?b\r\nURL=\r\n");
}

}  // namespace
