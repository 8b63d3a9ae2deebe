// The page host's shared types: the tab record, the start-page entry, the blocks the link
// thread posts to the host form, the login settings and the window messages between the host
// form and its page frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pagehost/uMainThread.h"
#include "platform/vcl/Messages.h"
#include "link/uIPCDefine.h"

namespace pagehost {

class IPagePlug;
class TURLFrm;
class TStartFrm;

// ---- login settings -------------------------------------------------------------------------

enum TNewPage : uint8_t { npCurr = 0, npNew = 1 };

// The settings the Login reply carries. Only IsKillAD is read here (the pop-up rule).
struct TConfig {
  TNewPage NewPage = npCurr;
  bool IsSound = false;
  bool IsKillAD = false;
  uint16_t Percentage = 0;  // never sent, so 0
};

// ---- text fields ----------------------------------------------------------------------------

// The URL fields hold 4095 characters; longer texts are cut on a character boundary.
inline constexpr size_t BR_URL_UNITS = IPC_MAX_TEXT_UNITS;
std::string CutURLField(std::string_view utf8);
// The text of a zero-terminated fixed UTF-16 field of the link's blocks, as UTF-8.
std::string ReadURLField(const char16_t* field, size_t units);
// Fills a fixed field, zero-filled first, with at most units - 1 units of the text.
void FillURLField(char16_t* field, size_t units, std::string_view utf8);

// ---- records --------------------------------------------------------------------------------

enum TBrType : uint8_t { tttURL = 0, tttStart = 1, tttConfig = 2 };

// One tab of the shell. The record owns its frames and the plug that holds them inside the
// shell's tab sheet; the frames go first, then the plug.
struct TBrRecord {
  TBrRecord();
  ~TBrRecord();
  TBrRecord(const TBrRecord&) = delete;
  TBrRecord& operator=(const TBrRecord&) = delete;

  int32_t TabID = 0;
  TBrType Style = tttURL;
  bool bHot = true;  // set at creation, not read
  bool bBack = false;
  bool bForward = false;
  bool bPause = false;
  int32_t BrFrmHandle = 0;
  std::string URL;  // the URL of the last open-URL that navigated the tab; at most 4095 chars
  std::unique_ptr<IPagePlug> Plug;
  std::unique_ptr<TURLFrm> URLFrm;
  std::unique_ptr<TStartFrm> StartFrm;
};
using PBrRecord = TBrRecord*;

// One section of Start/Start.ini.
struct TStartRecord {
  int32_t iID = 0;
  std::string URL;      // at most 4095 characters
  std::string Title;    // key Caption, at most 200 GBK bytes
  std::string PicName;  // key Name, at most 200 GBK bytes
};
using PStartRecord = TStartRecord*;

// ---- blocks the link thread posts to the host form (its own unit declares them) -------------

// ---- window messages ------------------------------------------------------------------------

// Host form <- link thread: WM_IPC_BASE + MainMsg of the command.
inline constexpr vcl::UINT WM_BR_LOGIN = WM_IPC_BASE + IPC_Login;          // $2B12
inline constexpr vcl::UINT WM_BR_OPENURL = WM_IPC_BASE + IPC_OpenURL;      // $2B1B
inline constexpr vcl::UINT WM_BR_START = WM_IPC_BASE + IPC_Start;          // $2B1C
inline constexpr vcl::UINT WM_BR_MOVE = WM_IPC_BASE + IPC_Move;            // $2B24
inline constexpr vcl::UINT WM_BR_CLOSEBR = WM_IPC_BASE + IPC_CloseBr;      // $2B27
inline constexpr vcl::UINT WM_BR_ASKCLOSE = WM_IPC_BASE + IPC_AskClose;    // $2B29
inline constexpr vcl::UINT WM_BR_SETFOCUS = WM_IPC_BASE + IPC_SetFocus;    // $2B28
inline constexpr vcl::UINT WM_BR_SHOWHIDE = WM_IPC_BASE + IPC_ShowHide;    // $2B2E
inline constexpr vcl::UINT WM_BR_SHOW2HIDE = WM_IPC_BASE + IPC_Show2Hide;  // $2B2F
inline constexpr vcl::UINT WM_BR_FORWARD = WM_IPC_BASE + IPC_Forward;      // $2B42
inline constexpr vcl::UINT WM_BR_BACK = WM_IPC_BASE + IPC_Back;            // $2B43
inline constexpr vcl::UINT WM_BR_PAUSE = WM_IPC_BASE + IPC_Pause;          // $2B44
inline constexpr vcl::UINT WM_BR_REF = WM_IPC_BASE + IPC_Ref;              // $2B45
inline constexpr vcl::UINT WM_BR_STOP = WM_IPC_BASE + IPC_Stop;            // $2B46
inline constexpr vcl::UINT WM_BR_SAVEWEB = WM_IPC_BASE + IPC_SaveWeb;      // $2B9C
inline constexpr vcl::UINT WM_BR_SAVEPNG = WM_IPC_BASE + IPC_SavePng;      // $2B9D
inline constexpr vcl::UINT WM_BR_RELOADSKIN = WM_IPC_BASE + IPC_ReLoadSkin;  // $2B9E
inline constexpr vcl::UINT WM_BR_SHOWSOURCE = WM_IPC_BASE + IPC_ShowSource;  // $2BE6
inline constexpr vcl::UINT WM_BR_FIND = WM_IPC_BASE + IPC_Find;            // $2BE7
inline constexpr vcl::UINT WM_BR_CONFIG = WM_IPC_BASE + IPC_Config;        // $2B9F the toggles' settings

// Host form -> page frames (wParam and lParam 0). The frames also take WM_BR_OPENURL (navigate),
// WM_BR_MOVE (fit), WM_BR_REF (refresh), WM_BR_RELOADSKIN, WM_BR_SHOWSOURCE, WM_BR_FIND and
// WM_BR_SAVEWEB under the host's numbers.
inline constexpr vcl::UINT WM_FRM_SHOW = vcl::WM_USER + 5001;       // $1789 MsgShowFrm
inline constexpr vcl::UINT WM_FRM_HIDE = vcl::WM_USER + 5002;       // $178A MsgHideFrm
inline constexpr vcl::UINT WM_FRM_BLOCKMOVE = vcl::WM_USER + 5003;  // $178B MsgBlockMove
// Host form -> itself: the next page asks whether it may close.
inline constexpr vcl::UINT WM_BR_ASKCLOSE_NEXT = vcl::WM_USER + 5010;

}  // namespace pagehost
