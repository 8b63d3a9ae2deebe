// Building and reading the link's messages, for both ends. Every builder makes the header and
// the GBK payload the catalogue (uIPCDefine) names; every reader takes the fields back out of
// a payload loaded into a TMemStreamIniFile. The two ends' TIPCControl classes queue what the
// builders make; their pumps dispatch on MainMsg and call the readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uMemIni.h"
#include "platform/rtl/Classes.h"
#include "link/uIPCDefine.h"

// A text value made safe for a payload line: cut at its first CR, LF or NUL (so page text can
// never add a key or end the payload) and to IPC_MAX_TEXT_UNITS UTF-16 units. UTF-8 in and out.
std::string IPCSafeText(std::string_view utf8);

// Payload text: a section line, then key=value lines, each ended by CR LF; GBK on the wire.
// Integers in signed decimal, Booleans as 0 or 1, texts as they are after IPCSafeText.
class TIPCPayload {
 public:
  TIPCPayload& Section(std::string_view name);
  TIPCPayload& AddInt(std::string_view key, int64_t value);
  TIPCPayload& AddBool(std::string_view key, bool value);
  TIPCPayload& AddText(std::string_view key, std::string_view utf8);
  void Clear() { m_Strings.Clear(); }
  // The lines in GBK; characters GBK cannot hold become "?".
  std::string Text() const;

 private:
  rtl::TStringList m_Strings;
};

// One message: its header (DataSize = the payload's length) and its GBK payload (empty for
// header-only messages).
struct TIPCPacket {
  TOutPacketed Header;
  std::string Payload;

  // The bytes for the transport: header (DataSize = payload length) then payload.
  std::string Frame() const { return EncodeIPCFrame(Header, Payload); }
};

namespace IPCBuild {

// ---- Qelm -> Skiff ----
// The answer to a login with the right session: a copy of the request header with Result 0.
TIPCPacket LoginReply(const TOutPacketed& request, int32_t X, int32_t Y, int32_t W, int32_t H,
                      int32_t NewPage, bool IsSound, bool IsKillAD);
// The answer to a login with a wrong session: Result IPC_RESULT_BAD_SESSION, no payload.
TIPCPacket LoginRefused(const TOutPacketed& request);
TIPCPacket OpenURL(int32_t TabID, std::string_view URL, int32_t BrHandle);
TIPCPacket Start(int32_t TabID, int32_t BrHandle);
TIPCPacket Move(int32_t TabID, int32_t X, int32_t Y, int32_t W, int32_t H);
TIPCPacket Close(int32_t TabID);
TIPCPacket CloseBr(int32_t TabID);
TIPCPacket AskClose(int32_t TabID);
TIPCPacket ShowHide(int32_t ShowTabID, int32_t HideTabID);
TIPCPacket Show2Hide(int32_t ShowTabID, int32_t HideTabID);
TIPCPacket Forward(int32_t TabID);
TIPCPacket Back(int32_t TabID);
TIPCPacket Pause(int32_t TabID);
TIPCPacket Ref(int32_t TabID);
TIPCPacket Stop(int32_t TabID);
TIPCPacket SaveWeb(int32_t TabID);
TIPCPacket ReLoadSkin();
// The toggles' settings, as the Login reply's "[Config]".
TIPCPacket Config(int32_t NewPage, bool IsSound, bool IsKillAD);
TIPCPacket ShowSource(int32_t TabID);
TIPCPacket Find(int32_t TabID);
// The keep-alive answer: a header-only copy of what arrived.
TIPCPacket HitEcho(const TOutPacketed& received);

// ---- Skiff -> Qelm ----
TIPCPacket Login(std::string_view Session);
TIPCPacket NewURL(std::string_view URL);
TIPCPacket URLTitle(int32_t TabID, std::string_view Title, std::string_view URL);
TIPCPacket URLStatusBar(int32_t TabID, std::string_view StatusBar);
TIPCPacket StartURL(int32_t TabID);
TIPCPacket ProgressPos(int32_t TabID, int32_t Pos, int32_t Max, bool Visible, std::string_view URL);
TIPCPacket URLAddress(int32_t TabID, std::string_view Address);
TIPCPacket ToolBarBack(int32_t TabID, bool Back);
TIPCPacket ToolBarForward(int32_t TabID, bool Forward);
TIPCPacket StartNewURL(int32_t TabID, std::string_view URL);
TIPCPacket MostTop();
TIPCPacket DownloadComplete(int32_t TabID);
TIPCPacket CloseAnswer(int32_t TabID, bool close);
TIPCPacket KillAD(int32_t TabID, std::string_view ADURL);  // Count is always 1
TIPCPacket Prompt(int32_t TabID, int32_t Kind);
TIPCPacket Hit();

// ---- Inside one process ----
TIPCPacket Connect();   // the shell's listener: a page host connected
TIPCPacket LinkLost();  // the page host's connection: the link was lost
// Start the page host: "[CreateProc]" Path, ExeName, DataSize = n, then the n parameter bytes
// (Session CR LF Port CR LF, GBK).
TIPCPacket CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                      int32_t Port);
TIPCPacket StartNet();

}  // namespace IPCBuild

// ---- Reading payloads (load the payload into the reader first) ------------------------------
// A missing key reads as 0, false or the empty text.

struct TIPCLoginRequest {
  std::string Session;
  int32_t TabID = 0;  // never sent, so 0
};
struct TIPCLoginReply {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  int32_t NewPage = 0;
  bool IsSound = false;
  bool IsKillAD = false;
  int32_t Percentage = 0;  // never sent, so 0
};
struct TIPCOpenURL {
  int32_t TabID = 0;
  std::string URL;
  int32_t BrHandle = 0;
};
struct TIPCStart {
  int32_t TabID = 0;
  int32_t BrHandle = 0;
};
struct TIPCRect {
  int32_t X = 0, Y = 0, W = 0, H = 0;
};
struct TIPCShowHide {
  int32_t ShowTabID = 0;
  int32_t HideTabID = 0;
};
struct TIPCTabURL {  // IPC_NewURL (TabID reads 0) and IPC_StartNewURL
  int32_t TabID = 0;
  std::string URL;
};
struct TIPCURLTitle {
  int32_t TabID = 0;
  std::string TitleTxt;
  std::string URL;
};
struct TIPCStatusBar {
  int32_t TabID = 0;
  std::string StatusBarTxt;
};
struct TIPCProgressPos {
  int32_t TabID = 0;
  int32_t Pos = 0;
  int32_t Max = 0;
  int32_t Visible = 0;
  std::string URL;
};
struct TIPCAddress {
  int32_t TabID = 0;
  std::string URLAddress;
};
struct TIPCTabFlag {  // IPC_ToolBarBack and IPC_ToolBarForward
  int32_t TabID = 0;
  bool Value = false;
};
struct TIPCKillAD {
  int32_t TabID = 0;
  int32_t Count = 0;
  std::string ADURL;
};
struct TIPCPrompt {
  int32_t TabID = 0;
  int32_t Kind = 0;
};
struct TIPCCreateProc {
  std::string Path;
  std::string ExeName;
  std::string Params;   // UTF-8: the parameter bytes after the INI text
  std::string Session;  // the parameters' first line
  int32_t Port = 0;     // the parameters' second line
};

namespace IPCRead {

TIPCLoginRequest Login(const TMemStreamIniFile& ini);
TIPCLoginReply LoginReply(const TMemStreamIniFile& ini);
// IPC_Config: only NewPage, IsSound and IsKillAD are filled.
TIPCLoginReply Config(const TMemStreamIniFile& ini);
TIPCOpenURL OpenURL(const TMemStreamIniFile& ini);
TIPCStart Start(const TMemStreamIniFile& ini);
TIPCRect Move(const TMemStreamIniFile& ini);
TIPCShowHide ShowHide(const TMemStreamIniFile& ini);  // IPC_ShowHide and IPC_Show2Hide
TIPCTabURL NewURL(const TMemStreamIniFile& ini);
TIPCURLTitle URLTitle(const TMemStreamIniFile& ini);
TIPCStatusBar URLStatusBar(const TMemStreamIniFile& ini);
TIPCProgressPos ProgressPos(const TMemStreamIniFile& ini);
TIPCAddress URLAddress(const TMemStreamIniFile& ini);
TIPCTabFlag ToolBarBack(const TMemStreamIniFile& ini);
TIPCTabFlag ToolBarForward(const TMemStreamIniFile& ini);
TIPCTabURL StartNewURL(const TMemStreamIniFile& ini);
TIPCKillAD KillAD(const TMemStreamIniFile& ini);
TIPCPrompt Prompt(const TMemStreamIniFile& ini);
// Loads payload into ini itself, since the parameters are the payload's last DataSize bytes.
// False (and out holding what could be read) when DataSize is negative or longer than the
// payload.
bool CreateProc(std::string_view payload, TMemStreamIniFile& ini, TIPCCreateProc& out);

}  // namespace IPCRead

// The page host's start: the shell puts these in its environment, not on its command line,
// which every local user can read; a process's environment only its owner can.
inline constexpr char SKIFF_SESSION_ENV[] = "SKIFF_SESSION";
// The address the shell's first tab will open, when it has one (an address may carry what is
// private too).
inline constexpr char SKIFF_FIRST_URL_ENV[] = "SKIFF_FIRST_URL";
