/*
 * Turns message fields into framed packets and back again. TIPCPayload collects "[Section]" and
 * "key=value" lines in a string list and converts them to GBK only once, in Text(). The IPCBuild
 * functions fill a payload, pair it with a header from MakeOutPacketed or a copy of a received
 * header, and set DataSize to the GBK byte count. The IPCRead functions take values back out of a
 * TMemStreamIniFile that the caller has already loaded. CreateProc is the exception: it loads the
 * ini itself, because its parameters trail the INI text.
 */
#include "link/uSkiffIPC.h"

#include "platform/rtl/Strings.h"

namespace S = IPCSection;
namespace K = IPCKey;

std::string IPCSafeText(std::string_view utf8) {
  // The explicit length 3 matters: a view built from the bare literal would stop at the NUL, so a
  // NUL in the text would never be found. Cutting at the first match drops everything after it, so
  // "a\nb=1" becomes "a".
  const size_t cut = utf8.find_first_of(std::string_view("\r\n\0", 3));
  if (cut != std::string_view::npos) utf8 = utf8.substr(0, cut);
  // A UTF-16 unit never takes fewer than one UTF-8 byte. So a text of at most IPC_MAX_TEXT_UNITS
  // bytes cannot pass the limit, and it skips the conversion.
  if (utf8.size() <= IPC_MAX_TEXT_UNITS) return std::string(utf8);  // fewer bytes than units
  return rtl::CutToUtf16Units(utf8, IPC_MAX_TEXT_UNITS);
}

TIPCPayload& TIPCPayload::Section(std::string_view name) {
  std::string line;
  // Two more bytes for the brackets: the name "ab" becomes the 4-byte line "[ab]".
  line.reserve(name.size() + 2);
  line += '[';
  line += name;
  line += ']';
  m_Strings.Add(line);
  return *this;
}

TIPCPayload& TIPCPayload::AddInt(std::string_view key, int64_t value) {
  std::string line(key);
  line += '=';
  // Signed decimal, so AddInt("X", -5) adds the line "X=-5". The int64_t parameter holds every
  // int32_t field and the parameter byte count unchanged.
  line += std::to_string(value);
  m_Strings.Add(line);
  return *this;
}

TIPCPayload& TIPCPayload::AddBool(std::string_view key, bool value) {
  // Booleans travel as the integers 1 and 0, and the readers take any nonzero value as true.
  return AddInt(key, value ? 1 : 0);
}

TIPCPayload& TIPCPayload::AddText(std::string_view key, std::string_view utf8) {
  std::string line(key);
  line += '=';
  line += IPCSafeText(utf8);
  m_Strings.Add(line);
  return *this;
}

// All lines are converted together after the last Add. A length taken from this string is
// therefore the byte count on the wire, not the UTF-8 size.
std::string TIPCPayload::Text() const { return rtl::Utf8ToGbk(m_Strings.Text()); }

namespace IPCBuild {

namespace {

TIPCPacket HeaderOnly(uint16_t msg, int32_t tab = 0, int32_t sign = SIGN_IPC) {
  return TIPCPacket{MakeOutPacketed(msg, tab, sign), {}};
}

TIPCPacket WithPayload(uint16_t msg, int32_t tab, const TIPCPayload& payload,
                       int32_t sign = SIGN_IPC) {
  // Text() is called once here and stored, so the DataSize below counts exactly the bytes that are
  // sent.
  TIPCPacket p{MakeOutPacketed(msg, tab, sign), payload.Text()};
  // DataSize is the GBK byte length. A title of four Chinese characters is 12 bytes in UTF-8 but 8
  // bytes here.
  p.Header.DataSize = static_cast<int32_t>(p.Payload.size());
  return p;
}

// A reply or echo: the received header with its own Result, DataSize set by the payload.
TIPCPacket CopyOf(const TOutPacketed& received, uint16_t result, std::string payload = {}) {
  // The header is copied whole, so the msg, tab and sign of the request come back unchanged.
  TIPCPacket p{received, std::move(payload)};
  p.Header.Result = result;
  // Padding is zeroed, so none of the received header's padding bytes is sent back.
  p.Header.Padding = 0;
  // An empty payload gives DataSize 0. A reply or echo built without text is therefore
  // header-only, whatever the received header claimed.
  p.Header.DataSize = static_cast<int32_t>(p.Payload.size());
  return p;
}

}  // namespace

TIPCPacket LoginReply(const TOutPacketed& request, int32_t X, int32_t Y, int32_t W, int32_t H,
                      int32_t NewPage, bool IsSound, bool IsKillAD) {
  TIPCPayload p;
  // Two sections share one payload: "[Login]" with the position and size, then "[Config]".
  // IPCRead::LoginReply reads both from the same loaded text.
  p.Section(S::Login).AddInt(K::X, X).AddInt(K::Y, Y).AddInt(K::W, W).AddInt(K::H, H);
  p.Section(S::Config)
      .AddInt(K::NewPage, NewPage)
      .AddBool(K::IsSound, IsSound)
      .AddBool(K::IsKillAD, IsKillAD);
  return CopyOf(request, IPC_RESULT_OK, p.Text());
}

TIPCPacket LoginRefused(const TOutPacketed& request) {
  // No payload, so DataSize is 0 and only Result tells the refusal.
  return CopyOf(request, IPC_RESULT_BAD_SESSION);
}

TIPCPacket OpenURL(int32_t TabID, std::string_view URL, int32_t BrHandle) {
  TIPCPayload p;
  // The URL passes through IPCSafeText inside AddText, so a line break in it cannot start a new
  // key.
  p.Section(S::OpenURL).AddInt(K::TabID, TabID).AddText(K::URL, URL).AddInt(K::BrHandle, BrHandle);
  return WithPayload(IPC_OpenURL, TabID, p);
}

TIPCPacket Start(int32_t TabID, int32_t BrHandle) {
  TIPCPayload p;
  p.Section(S::Start).AddInt(K::TabID, TabID).AddInt(K::BrHandle, BrHandle);
  return WithPayload(IPC_Start, TabID, p);
}

TIPCPacket Move(int32_t TabID, int32_t X, int32_t Y, int32_t W, int32_t H) {
  TIPCPayload p;
  p.Section(S::Move).AddInt(K::X, X).AddInt(K::Y, Y).AddInt(K::W, W).AddInt(K::H, H);
  return WithPayload(IPC_Move, TabID, p);
}

// For header-only messages the tab travels in the header, and the payload stays empty.
TIPCPacket Close(int32_t TabID) { return HeaderOnly(IPC_Close, TabID); }
TIPCPacket CloseBr(int32_t TabID) { return HeaderOnly(IPC_CloseBr, TabID); }
TIPCPacket AskClose(int32_t TabID) { return HeaderOnly(IPC_AskClose, TabID); }

TIPCPacket ShowHide(int32_t ShowTabID, int32_t HideTabID) {
  TIPCPayload p;
  p.Section(S::ShowHide).AddInt(K::ShowTabID, ShowTabID).AddInt(K::HideTabID, HideTabID);
  // Tab 0 in the header: both tab ids are carried in the payload instead.
  return WithPayload(IPC_ShowHide, 0, p);
}

TIPCPacket Show2Hide(int32_t ShowTabID, int32_t HideTabID) {
  TIPCPayload p;
  // Same section and keys as ShowHide, and only the message number differs, so IPCRead::ShowHide
  // reads both.
  p.Section(S::ShowHide).AddInt(K::ShowTabID, ShowTabID).AddInt(K::HideTabID, HideTabID);
  return WithPayload(IPC_Show2Hide, 0, p);
}

TIPCPacket Forward(int32_t TabID) { return HeaderOnly(IPC_Forward, TabID); }
TIPCPacket Back(int32_t TabID) { return HeaderOnly(IPC_Back, TabID); }
TIPCPacket Pause(int32_t TabID) { return HeaderOnly(IPC_Pause, TabID); }
TIPCPacket Ref(int32_t TabID) { return HeaderOnly(IPC_Ref, TabID); }
TIPCPacket Stop(int32_t TabID) { return HeaderOnly(IPC_Stop, TabID); }
TIPCPacket SaveWeb(int32_t TabID) { return HeaderOnly(IPC_SaveWeb, TabID); }
TIPCPacket ReLoadSkin() { return HeaderOnly(IPC_ReLoadSkin); }
TIPCPacket Config(int32_t NewPage, bool IsSound, bool IsKillAD) {
  TIPCPayload p;
  p.Section(S::Config).AddInt(K::NewPage, NewPage).AddBool(K::IsSound, IsSound).AddBool(K::IsKillAD, IsKillAD);
  return TIPCPacket{MakeOutPacketed(IPC_Config), p.Text()};
}
TIPCPacket ShowSource(int32_t TabID) { return HeaderOnly(IPC_ShowSource, TabID); }
TIPCPacket Find(int32_t TabID) { return HeaderOnly(IPC_Find, TabID); }

// The received Result is passed back as the reply's own Result. The echo therefore differs from
// what arrived only in Padding and DataSize.
TIPCPacket HitEcho(const TOutPacketed& received) { return CopyOf(received, received.Result); }

TIPCPacket Login(std::string_view Session) {
  TIPCPayload p;
  // The session is cut by IPCSafeText like any page text.
  p.Section(S::Login).AddText(K::Session, Session);
  return WithPayload(IPC_Login, 0, p);
}

TIPCPacket NewURL(std::string_view URL) {
  TIPCPayload p;
  p.Section(S::NewURL).AddText(K::URL, URL);
  return WithPayload(IPC_NewURL, 0, p);
}

TIPCPacket URLTitle(int32_t TabID, std::string_view Title, std::string_view URL) {
  TIPCPayload p;
  p.Section(S::Title).AddInt(K::TabID, TabID).AddText(K::TitleTxt, Title).AddText(K::URL, URL);
  return WithPayload(IPC_URLTitle, TabID, p);
}

TIPCPacket URLStatusBar(int32_t TabID, std::string_view StatusBar) {
  TIPCPayload p;
  // The status text goes under the same section as the title, and IPCRead::URLStatusBar reads it
  // from there.
  p.Section(S::Title).AddInt(K::TabID, TabID).AddText(K::StatusBarTxt, StatusBar);
  return WithPayload(IPC_URLStatusBar, TabID, p);
}

TIPCPacket StartURL(int32_t TabID) {
  TIPCPayload p;
  p.Section(S::StartURL).AddInt(K::TabID, TabID);
  return WithPayload(IPC_StartURL, TabID, p);
}

TIPCPacket ProgressPos(int32_t TabID, int32_t Pos, int32_t Max, bool Visible,
                       std::string_view URL) {
  TIPCPayload p;
  // Max is written last, but the readers look keys up by name, so line order within a section does
  // not matter.
  p.Section(S::ProgressPos)
      .AddInt(K::TabID, TabID)
      .AddInt(K::Pos, Pos)
      .AddBool(K::Visible, Visible)
      .AddText(K::URL, URL)
      .AddInt(K::Max, Max);
  return WithPayload(IPC_ProgressPos, TabID, p);
}

TIPCPacket URLAddress(int32_t TabID, std::string_view Address) {
  TIPCPayload p;
  p.Section(S::Address).AddInt(K::TabID, TabID).AddText(K::URLAddress, Address);
  return WithPayload(IPC_URLAddress, TabID, p);
}

TIPCPacket ToolBarBack(int32_t TabID, bool Back) {
  TIPCPayload p;
  p.Section(S::ToolBarBack).AddInt(K::TabID, TabID).AddBool(K::Back, Back);
  return WithPayload(IPC_ToolBarBack, TabID, p);
}

TIPCPacket ToolBarForward(int32_t TabID, bool Forward) {
  TIPCPayload p;
  p.Section(S::ToolBarForward).AddInt(K::TabID, TabID).AddBool(K::Forward, Forward);
  return WithPayload(IPC_ToolBarForward, TabID, p);
}

TIPCPacket StartNewURL(int32_t TabID, std::string_view URL) {
  TIPCPayload p;
  p.Section(S::StartNewURL).AddInt(K::TabID, TabID).AddText(K::URL, URL);
  return WithPayload(IPC_StartNewURL, TabID, p);
}

TIPCPacket MostTop() { return HeaderOnly(IPC_MostTop); }
TIPCPacket DownloadComplete(int32_t TabID) { return HeaderOnly(IPC_DownloadComplete, TabID); }
TIPCPacket CloseAnswer(int32_t TabID, bool close) {
  TIPCPacket p = HeaderOnly(IPC_CloseAnswer, TabID);
  // The answer travels in Result, 1 for close and 0 otherwise, with no payload.
  p.Header.Result = close ? 1 : 0;
  return p;
}

TIPCPacket KillAD(int32_t TabID, std::string_view ADURL) {
  TIPCPayload p;
  p.Section(S::KillAD).AddInt(K::TabID, TabID).AddInt(K::Count, 1).AddText(K::ADURL, ADURL);
  return WithPayload(IPC_KillAD, TabID, p);
}

TIPCPacket Prompt(int32_t TabID, int32_t Kind) {
  TIPCPayload p;
  p.Section(S::Prompt).AddInt(K::TabID, TabID).AddInt(K::Kind, Kind);
  return WithPayload(IPC_Prompt, TabID, p);
}

TIPCPacket Hit() { return HeaderOnly(IPC_Hit); }

TIPCPacket Connect() { return HeaderOnly(IPC_Connect); }
TIPCPacket LinkLost() { return HeaderOnly(IPC_LinkLost); }

TIPCPacket CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                      int32_t Port) {
  rtl::TStringList params;
  // The session is cut like payload text, so a line break in it cannot add a parameter line and
  // shift the port onto a third line.
  params.Add(IPCSafeText(Session));
  params.Add(std::to_string(Port));
  // Converted to GBK on its own, so its byte length, written as DataSize, is exactly what the
  // reader slices off the end. For example, session "abc" and port 8080 give "abc" CR LF "8080" CR
  // LF: 11 bytes, so DataSize=11.
  const std::string paramBytes = rtl::Utf8ToGbk(params.Text());
  TIPCPayload p;
  p.Section(S::CreateProc)
      .AddText(K::Path, Path)
      .AddText(K::ExeName, ExeName)
      .AddInt(K::DataSize, static_cast<int64_t>(paramBytes.size()));
  // SIGN_SELF with tab 0 marks an in-process message. The INI text comes first and the parameter
  // bytes are appended after it.
  TIPCPacket packet{MakeOutPacketed(SELF_CreateProc, 0, SIGN_SELF), p.Text() + paramBytes};
  // The header's DataSize counts both parts, unlike the inner DataSize key, which counts only the
  // parameters.
  packet.Header.DataSize = static_cast<int32_t>(packet.Payload.size());
  return packet;
}

TIPCPacket StartNet() { return HeaderOnly(SELF_StartNet, 0, SIGN_SELF); }

}  // namespace IPCBuild

namespace IPCRead {

namespace {

std::string Str(const TMemStreamIniFile& ini, std::string_view sec, std::string_view key) {
  return ini.MemIniReadString(sec, key, "");
}

int32_t Int(const TMemStreamIniFile& ini, std::string_view sec, std::string_view key) {
  return ini.MemIniReadInteger(sec, key, 0);
}

}  // namespace

TIPCLoginRequest Login(const TMemStreamIniFile& ini) {
  // The Login builder writes no TabID, so this reads 0.
  return {Str(ini, S::Login, K::Session), Int(ini, S::Login, K::TabID)};
}

TIPCLoginReply LoginReply(const TMemStreamIniFile& ini) {
  TIPCLoginReply r;
  r.X = Int(ini, S::Login, K::X);
  r.Y = Int(ini, S::Login, K::Y);
  r.W = Int(ini, S::Login, K::W);
  r.H = Int(ini, S::Login, K::H);
  r.NewPage = Int(ini, S::Config, K::NewPage);
  // Compared with 0, so any nonzero value, such as 2, reads true.
  r.IsSound = Int(ini, S::Config, K::IsSound) != 0;
  r.IsKillAD = Int(ini, S::Config, K::IsKillAD) != 0;
  r.Percentage = Int(ini, S::Config, K::Percentage);
  return r;
}

TIPCLoginReply Config(const TMemStreamIniFile& ini) {
  TIPCLoginReply r;
  r.NewPage = Int(ini, S::Config, K::NewPage);
  r.IsSound = Int(ini, S::Config, K::IsSound) != 0;
  r.IsKillAD = Int(ini, S::Config, K::IsKillAD) != 0;
  return r;
}

TIPCOpenURL OpenURL(const TMemStreamIniFile& ini) {
  return {Int(ini, S::OpenURL, K::TabID), Str(ini, S::OpenURL, K::URL),
          Int(ini, S::OpenURL, K::BrHandle)};
}

TIPCStart Start(const TMemStreamIniFile& ini) {
  return {Int(ini, S::Start, K::TabID), Int(ini, S::Start, K::BrHandle)};
}

TIPCRect Move(const TMemStreamIniFile& ini) {
  return {Int(ini, S::Move, K::X), Int(ini, S::Move, K::Y), Int(ini, S::Move, K::W),
          Int(ini, S::Move, K::H)};
}

TIPCShowHide ShowHide(const TMemStreamIniFile& ini) {
  return {Int(ini, S::ShowHide, K::ShowTabID), Int(ini, S::ShowHide, K::HideTabID)};
}

TIPCTabURL NewURL(const TMemStreamIniFile& ini) {
  return {Int(ini, S::NewURL, K::TabID), Str(ini, S::NewURL, K::URL)};
}

TIPCURLTitle URLTitle(const TMemStreamIniFile& ini) {
  return {Int(ini, S::Title, K::TabID), Str(ini, S::Title, K::TitleTxt), Str(ini, S::Title, K::URL)};
}

TIPCStatusBar URLStatusBar(const TMemStreamIniFile& ini) {
  return {Int(ini, S::Title, K::TabID), Str(ini, S::Title, K::StatusBarTxt)};
}

TIPCProgressPos ProgressPos(const TMemStreamIniFile& ini) {
  // Visible stays an integer here, unlike the toolbar flags, which are turned into bool.
  return {Int(ini, S::ProgressPos, K::TabID), Int(ini, S::ProgressPos, K::Pos),
          Int(ini, S::ProgressPos, K::Max), Int(ini, S::ProgressPos, K::Visible),
          Str(ini, S::ProgressPos, K::URL)};
}

TIPCAddress URLAddress(const TMemStreamIniFile& ini) {
  return {Int(ini, S::Address, K::TabID), Str(ini, S::Address, K::URLAddress)};
}

TIPCTabFlag ToolBarBack(const TMemStreamIniFile& ini) {
  return {Int(ini, S::ToolBarBack, K::TabID), Int(ini, S::ToolBarBack, K::Back) != 0};
}

TIPCTabFlag ToolBarForward(const TMemStreamIniFile& ini) {
  return {Int(ini, S::ToolBarForward, K::TabID), Int(ini, S::ToolBarForward, K::Forward) != 0};
}

TIPCTabURL StartNewURL(const TMemStreamIniFile& ini) {
  return {Int(ini, S::StartNewURL, K::TabID), Str(ini, S::StartNewURL, K::URL)};
}

TIPCKillAD KillAD(const TMemStreamIniFile& ini) {
  return {Int(ini, S::KillAD, K::TabID), Int(ini, S::KillAD, K::Count), Str(ini, S::KillAD, K::ADURL)};
}

TIPCPrompt Prompt(const TMemStreamIniFile& ini) { return {Int(ini, S::Prompt, K::TabID), Int(ini, S::Prompt, K::Kind)}; }

bool CreateProc(std::string_view payload, TMemStreamIniFile& ini, TIPCCreateProc& out) {
  // The ini is loaded from the whole payload, parameter bytes included.
  ini.LoadFromBuffer(payload);
  // Cleared first, so no field from an earlier call survives into this result.
  out = TIPCCreateProc{};
  out.Path = Str(ini, S::CreateProc, K::Path);
  out.ExeName = Str(ini, S::CreateProc, K::ExeName);
  const int32_t n = Int(ini, S::CreateProc, K::DataSize);
  // A count outside the payload would point before its start: refuse it.
  if (n < 0 || static_cast<size_t>(n) > payload.size()) return false;
  // The parameters are the last n bytes: for a 60-byte payload with DataSize 11, that is bytes 49
  // to 59. An n of 0 gives empty Params.
  out.Params = rtl::GbkToUtf8(payload.substr(payload.size() - static_cast<size_t>(n)));
  rtl::TStringList lines;
  lines.SetText(out.Params);
  if (lines.Count() > 0) out.Session = lines[0];
  // Trimmed first, and text that is not a number gives Port 0.
  if (lines.Count() > 1) out.Port = rtl::StrToIntDef(rtl::Trim(lines[1]), 0);
  return true;
}

}  // namespace IPCRead
