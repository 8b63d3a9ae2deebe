// The page-host link between Qelm (shell) and Skiff (page host), declared in one place:
// the 20-byte header, the Sign and Result values, the frame bound, and the catalogue of every
// MainMsg with its direction, its header TabID and its payload sections and keys.
// Builders and readers (uSkiffIPC) and both ends refer to these names only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Header -------------------------------------------------------------------------------

// Every message: this header, then DataSize bytes of GBK INI text. Little-endian on the wire;
// WriteOutPacketed/ReadOutPacketed convert, so the struct itself is host order.
struct TOutPacketed {
  int32_t Sign = 0;      // SIGN_IPC on the socket, SIGN_SELF inside the shell
  uint16_t MainMsg = 0;  // catalogue number
  uint16_t SubMsg = 0;   // always 0
  int32_t TabID = 0;     // the tab concerned; 0 when none
  uint16_t Result = 0;   // reply code: IPC_RESULT_OK or IPC_RESULT_BAD_SESSION
  uint16_t Padding = 0;  // written as zero, ignored on receipt
  int32_t DataSize = 0;  // payload bytes after the header; the sender always sets it
};
static_assert(sizeof(TOutPacketed) == 20);
static_assert(offsetof(TOutPacketed, Sign) == 0);
static_assert(offsetof(TOutPacketed, MainMsg) == 4);
static_assert(offsetof(TOutPacketed, SubMsg) == 6);
static_assert(offsetof(TOutPacketed, TabID) == 8);
static_assert(offsetof(TOutPacketed, Result) == 12);
static_assert(offsetof(TOutPacketed, Padding) == 14);
static_assert(offsetof(TOutPacketed, DataSize) == 16);

inline constexpr size_t IPC_HEADER_SIZE = sizeof(TOutPacketed);

inline constexpr int32_t SIGN_IPC = 0x0FFFFFFF;
// Packets the shell queues to its own threads; never valid on the socket.
inline constexpr int32_t SIGN_SELF = static_cast<int32_t>(0xBBBBBBBBu);

inline constexpr uint16_t IPC_RESULT_OK = 0;
inline constexpr uint16_t IPC_RESULT_BAD_SESSION = 5000;

// Each connection reassembles frames in a buffer of this size (the transport's SendLen,
// 32768 + 4096); a frame must be strictly smaller.
inline constexpr int32_t IPC_FRAME_BUFFER_SIZE = 36864;
// Builders cut every text value to this many UTF-16 units, which is what the receivers keep
// (their fixed text fields hold 4095 characters), so no message can outgrow the buffer.
inline constexpr size_t IPC_MAX_TEXT_UNITS = 4095;

// Window messages that carry a link message to a form: WM_IPC_BASE + MainMsg.
inline constexpr uint32_t WM_IPC_BASE = 0x0400 + 10000;  // WM_USER + 10000 = $2B10

// A zeroed header with Sign, MainMsg and TabID set.
TOutPacketed MakeOutPacketed(uint16_t MainMsg, int32_t TabID = 0, int32_t Sign = SIGN_IPC);
// Little-endian form: out must hold IPC_HEADER_SIZE bytes; the padding is written as zero.
void WriteOutPacketed(const TOutPacketed& header, uint8_t* out);
TOutPacketed ReadOutPacketed(const uint8_t* in);
// Header and payload as one block for the transport; DataSize is set to payload's length.
std::string EncodeIPCFrame(const TOutPacketed& header, std::string_view payload = {});

// ---- MainMsg numbers ------------------------------------------------------------------------

// Qelm -> Skiff (commands)
inline constexpr uint16_t IPC_OpenURL = 11;
inline constexpr uint16_t IPC_Start = 12;
inline constexpr uint16_t IPC_Move = 20;
inline constexpr uint16_t IPC_Close = 21;
inline constexpr uint16_t IPC_CloseBr = 23;
// The user closes a tab (TabID), or the window (TabID 0): its pages may ask first.
inline constexpr uint16_t IPC_AskClose = 25;
inline constexpr uint16_t IPC_SetFocus = 24;  // the page host maps it; the shell never sends it
inline constexpr uint16_t IPC_ShowHide = 30;
inline constexpr uint16_t IPC_Show2Hide = 31;
inline constexpr uint16_t IPC_Forward = 50;
inline constexpr uint16_t IPC_Back = 51;
inline constexpr uint16_t IPC_Pause = 52;
inline constexpr uint16_t IPC_Ref = 53;
inline constexpr uint16_t IPC_Stop = 54;
inline constexpr uint16_t IPC_SaveWeb = 140;
inline constexpr uint16_t IPC_SavePng = 141;  // the page host maps it; the shell never sends it
inline constexpr uint16_t IPC_ReLoadSkin = 142;
// The settings the status bar's toggles change, for a page host already logged in.
inline constexpr uint16_t IPC_Config = 143;
inline constexpr uint16_t IPC_ShowSource = 214;
inline constexpr uint16_t IPC_Find = 215;

// Both ways: the login (request from Skiff, reply from Qelm) and the keep-alive (from Skiff,
// echoed by Qelm).
inline constexpr uint16_t IPC_Login = 2;
inline constexpr uint16_t IPC_Hit = 2000;

// Skiff -> Qelm (events)
inline constexpr uint16_t IPC_NewURL = 200;
inline constexpr uint16_t IPC_URLTitle = 201;
inline constexpr uint16_t IPC_URLStatusBar = 202;
inline constexpr uint16_t IPC_StartURL = 204;
// Something the user asked of the page host failed: the shell tells it with its prompt.
inline constexpr uint16_t IPC_Prompt = 205;
inline constexpr uint16_t IPC_ProgressPos = 206;  // read by the shell; the page host never sends it
inline constexpr uint16_t IPC_URLAddress = 207;
inline constexpr uint16_t IPC_ToolBarBack = 208;
inline constexpr uint16_t IPC_ToolBarForward = 209;
inline constexpr uint16_t IPC_StartNewURL = 211;
inline constexpr uint16_t IPC_MostTop = 212;
inline constexpr uint16_t IPC_DownloadComplete = 213;
inline constexpr uint16_t IPC_KillAD = 250;
// The answer to IPC_AskClose for that TabID: Result 1 when it may close, 0 when the user stays.
inline constexpr uint16_t IPC_CloseAnswer = 216;

// What an IPC_Prompt tells (its Kind); the shell words it. Unknown kinds show nothing.
inline constexpr int32_t IPC_PROMPT_VIEWSOURCE = 1;  // the page's source could not be handed to a viewer

// Never on the socket
inline constexpr uint16_t IPC_Connect = 0;       // SIGN_IPC, shell pump: a page host connected
inline constexpr uint16_t IPC_LinkLost = 1;      // SIGN_IPC, page-host queue: the link was lost
inline constexpr uint16_t SELF_CreateProc = 500; // SIGN_SELF, shell pump: start the page host
inline constexpr uint16_t SELF_StartNet = 501;   // SIGN_SELF, shell pump: start listening
inline constexpr uint16_t DOWN_Ico = 261;        // SIGN_SELF, shell download worker jobs
inline constexpr uint16_t DOWN_Config = 263;
inline constexpr uint16_t DOWN_Collection = 264;
inline constexpr uint16_t DOWN_CheckConfig = 265;
inline constexpr uint16_t UPGRADE_Install = 1;   // SIGN_IPC, the updater's own download job

// ---- Payload sections and keys --------------------------------------------------------------

namespace IPCSection {
inline constexpr char Login[] = "Login";
inline constexpr char Config[] = "Config";
inline constexpr char OpenURL[] = "OpenURL";
inline constexpr char Start[] = "Start";
inline constexpr char Move[] = "Move";
inline constexpr char ShowHide[] = "ShowHide";  // IPC_ShowHide and IPC_Show2Hide alike
inline constexpr char NewURL[] = "NewURL";
inline constexpr char Title[] = "Title";        // IPC_URLTitle and IPC_URLStatusBar alike
inline constexpr char StartURL[] = "StartURL";
inline constexpr char ProgressPos[] = "ProgressPos";
inline constexpr char Address[] = "Address";
inline constexpr char ToolBarBack[] = "ToolBarBack";
inline constexpr char ToolBarForward[] = "ToolBarForward";
inline constexpr char StartNewURL[] = "StartNewURL";
inline constexpr char KillAD[] = "KillAD";
inline constexpr char Prompt[] = "Prompt";
inline constexpr char CreateProc[] = "CreateProc";
inline constexpr char Ico[] = "ICO";
inline constexpr char Collection[] = "Collection";
inline constexpr char Install[] = "Install";
}  // namespace IPCSection

namespace IPCKey {
inline constexpr char X[] = "X";
inline constexpr char Y[] = "Y";
inline constexpr char W[] = "W";
inline constexpr char H[] = "H";
inline constexpr char NewPage[] = "NewPage";
inline constexpr char IsSound[] = "IsSound";
inline constexpr char IsKillAD[] = "IsKillAD";
inline constexpr char Percentage[] = "Percentage";  // read by the page host, never sent
inline constexpr char Session[] = "Session";
inline constexpr char TabID[] = "TabID";
inline constexpr char URL[] = "URL";
inline constexpr char BrHandle[] = "BrHandle";
inline constexpr char ShowTabID[] = "ShowTabID";
inline constexpr char HideTabID[] = "HideTabID";
inline constexpr char TitleTxt[] = "TitleTxt";
inline constexpr char StatusBarTxt[] = "StatusBarTxt";
inline constexpr char Pos[] = "Pos";
inline constexpr char Max[] = "Max";
inline constexpr char Visible[] = "Visible";
inline constexpr char URLAddress[] = "URLAddress";
inline constexpr char Back[] = "Back";
inline constexpr char Forward[] = "Forward";
inline constexpr char Count[] = "Count";
inline constexpr char ADURL[] = "ADURL";
inline constexpr char Kind[] = "Kind";
inline constexpr char Path[] = "Path";
inline constexpr char ExeName[] = "ExeName";
inline constexpr char DataSize[] = "DataSize";
inline constexpr char DownloadURL[] = "DownloadURL";
inline constexpr char SaveFilePath[] = "SaveFilePath";
}  // namespace IPCKey

// ---- Catalogue ------------------------------------------------------------------------------

enum class TIPCDirection : uint8_t {
  ToPageHost,  // Qelm -> Skiff
  ToShell,     // Skiff -> Qelm
  Internal,    // queued inside one process, never on the socket
};

// What the header's TabID holds.
enum class TIPCHeaderTab : uint8_t { Zero, Tab, AsReceived };

// One section of a payload and its keys in the order they are written (unused slots null).
struct TIPCPayloadSection {
  const char* Section = nullptr;
  std::array<const char*, 5> Keys{};
};

struct TIPCCatalogueEntry {
  uint16_t MainMsg;
  const char* Name;
  TIPCDirection Direction;
  int32_t Sign;
  TIPCHeaderTab HeaderTab;
  std::array<TIPCPayloadSection, 2> Payload;  // no section: header only
};

namespace ipc_catalogue_detail {
using D = TIPCDirection;
using T = TIPCHeaderTab;
namespace S = IPCSection;
namespace K = IPCKey;

#define IPC_ENTRY(msg, dir, sign, tab, ...) {msg, #msg, dir, sign, tab, {{__VA_ARGS__}}}
inline constexpr TIPCCatalogueEntry kTable[] = {
    // Qelm -> Skiff
    IPC_ENTRY(IPC_Login, D::ToPageHost, SIGN_IPC, T::AsReceived,  // Result 0; 5000: no payload
              {S::Login, {K::X, K::Y, K::W, K::H}},
              {S::Config, {K::NewPage, K::IsSound, K::IsKillAD}}),
    IPC_ENTRY(IPC_OpenURL, D::ToPageHost, SIGN_IPC, T::Tab,
              {S::OpenURL, {K::TabID, K::URL, K::BrHandle}}),
    IPC_ENTRY(IPC_Start, D::ToPageHost, SIGN_IPC, T::Tab, {S::Start, {K::TabID, K::BrHandle}}),
    IPC_ENTRY(IPC_Move, D::ToPageHost, SIGN_IPC, T::Tab, {S::Move, {K::X, K::Y, K::W, K::H}}),
    IPC_ENTRY(IPC_Close, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_CloseBr, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_AskClose, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_SetFocus, D::ToPageHost, SIGN_IPC, T::Zero),
    IPC_ENTRY(IPC_ShowHide, D::ToPageHost, SIGN_IPC, T::Zero,
              {S::ShowHide, {K::ShowTabID, K::HideTabID}}),
    IPC_ENTRY(IPC_Show2Hide, D::ToPageHost, SIGN_IPC, T::Zero,
              {S::ShowHide, {K::ShowTabID, K::HideTabID}}),
    IPC_ENTRY(IPC_Forward, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Back, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Pause, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Ref, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Stop, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_SaveWeb, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_SavePng, D::ToPageHost, SIGN_IPC, T::Zero),
    IPC_ENTRY(IPC_ReLoadSkin, D::ToPageHost, SIGN_IPC, T::Zero),
    IPC_ENTRY(IPC_Config, D::ToPageHost, SIGN_IPC, T::Zero,
              {S::Config, {K::NewPage, K::IsSound, K::IsKillAD}}),
    IPC_ENTRY(IPC_ShowSource, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Find, D::ToPageHost, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_Hit, D::ToPageHost, SIGN_IPC, T::AsReceived),  // the echo, at once
    // Skiff -> Qelm
    IPC_ENTRY(IPC_Login, D::ToShell, SIGN_IPC, T::Zero, {S::Login, {K::Session}}),
    IPC_ENTRY(IPC_NewURL, D::ToShell, SIGN_IPC, T::Zero, {S::NewURL, {K::URL}}),  // no TabID
    IPC_ENTRY(IPC_URLTitle, D::ToShell, SIGN_IPC, T::Tab,
              {S::Title, {K::TabID, K::TitleTxt, K::URL}}),
    IPC_ENTRY(IPC_URLStatusBar, D::ToShell, SIGN_IPC, T::Tab,
              {S::Title, {K::TabID, K::StatusBarTxt}}),
    IPC_ENTRY(IPC_StartURL, D::ToShell, SIGN_IPC, T::Tab, {S::StartURL, {K::TabID}}),
    IPC_ENTRY(IPC_Prompt, D::ToShell, SIGN_IPC, T::Tab, {S::Prompt, {K::TabID, K::Kind}}),
    IPC_ENTRY(IPC_ProgressPos, D::ToShell, SIGN_IPC, T::Tab,
              {S::ProgressPos, {K::TabID, K::Pos, K::Visible, K::URL, K::Max}}),
    IPC_ENTRY(IPC_URLAddress, D::ToShell, SIGN_IPC, T::Tab,
              {S::Address, {K::TabID, K::URLAddress}}),
    IPC_ENTRY(IPC_ToolBarBack, D::ToShell, SIGN_IPC, T::Tab, {S::ToolBarBack, {K::TabID, K::Back}}),
    IPC_ENTRY(IPC_ToolBarForward, D::ToShell, SIGN_IPC, T::Tab,
              {S::ToolBarForward, {K::TabID, K::Forward}}),
    IPC_ENTRY(IPC_StartNewURL, D::ToShell, SIGN_IPC, T::Tab, {S::StartNewURL, {K::TabID, K::URL}}),
    IPC_ENTRY(IPC_MostTop, D::ToShell, SIGN_IPC, T::Zero),
    IPC_ENTRY(IPC_DownloadComplete, D::ToShell, SIGN_IPC, T::Tab),
    IPC_ENTRY(IPC_CloseAnswer, D::ToShell, SIGN_IPC, T::Tab),  // Result 1: close, 0: stay
    IPC_ENTRY(IPC_KillAD, D::ToShell, SIGN_IPC, T::Tab, {S::KillAD, {K::TabID, K::Count, K::ADURL}}),
    IPC_ENTRY(IPC_Hit, D::ToShell, SIGN_IPC, T::Zero),  // every 5 seconds
    // Inside one process
    IPC_ENTRY(IPC_Connect, D::Internal, SIGN_IPC, T::Zero),
    IPC_ENTRY(IPC_LinkLost, D::Internal, SIGN_IPC, T::Zero),
    // "[CreateProc]" is followed by DataSize bytes: session CR LF port CR LF.
    IPC_ENTRY(SELF_CreateProc, D::Internal, SIGN_SELF, T::Zero,
              {S::CreateProc, {K::Path, K::ExeName, K::DataSize}}),
    IPC_ENTRY(SELF_StartNet, D::Internal, SIGN_SELF, T::Zero),
    IPC_ENTRY(DOWN_Ico, D::Internal, SIGN_SELF, T::Zero,
              {S::Ico, {K::TabID, K::DownloadURL, K::SaveFilePath}}),
    IPC_ENTRY(DOWN_Config, D::Internal, SIGN_SELF, T::Zero,
              {S::Config, {K::DownloadURL, K::SaveFilePath}}),
    IPC_ENTRY(DOWN_Collection, D::Internal, SIGN_SELF, T::Zero,
              {S::Collection, {K::DownloadURL, K::SaveFilePath}}),
    IPC_ENTRY(DOWN_CheckConfig, D::Internal, SIGN_SELF, T::Zero,
              {S::Config, {K::DownloadURL, K::SaveFilePath}}),
};
#undef IPC_ENTRY
}  // namespace ipc_catalogue_detail

// The whole link, as a table. The Login reply's "[Config]" carries no "Percentage"; the page
// host reads it as 0.
inline constexpr const auto& IPC_CATALOGUE = ipc_catalogue_detail::kTable;

// The catalogue entry for a number travelling in a direction; null when there is none
// (an unknown number is ignored by its receiver). For Internal, IPC_LinkLost answers 1.
const TIPCCatalogueEntry* FindIPCMessage(uint16_t MainMsg, TIPCDirection Direction);
// "IPC_OpenURL", or the number in decimal when the catalogue does not know it.
std::string IPCMessageName(uint16_t MainMsg, TIPCDirection Direction);
