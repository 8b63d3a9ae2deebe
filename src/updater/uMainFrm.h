// The updater's one window: a borderless skinned 522 x 394 window with a rotating
// advertisement, a progress bar and a cancel button. One second after start it queues the
// Install job for its download worker; the worker's progress handlers (run on the worker
// thread, touching no control) post the bar's position; $13A0 closes the window once the
// installer has started, MsgUpgradeFailed says what went wrong and the window stays.
//
// Threads: the window thread owns every control and the advertisement list; the worker
// thread runs DownloadWorkBegin/DownloadWork/DownloadWorkEnd, which touch only the atomics
// m_MaxCount and m_LastPosition and post to the window's handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/LumoButton.h"
#include "controls/LumoIcoButton.h"
#include "controls/LumoSkinPanel.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Image.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/TrayIcon.h"
#include "skin/uSkinRecords.h"
#include "updater/SkinProgressBar.h"
#include "updater/uDownloadThread.h"

namespace upgrade {

inline constexpr char kUpgradeTitle[] = "Vantri浏览器自动更新";

// Process-wide settings from User.ini, read once by LoadUserConfig.
extern std::string g_FontName;  // [FONT] NAME, "宋体"
extern int g_FontSize;          // [FONT] SIZE, 9
extern std::string g_SkinPath;  // [SKIN] PATH, "Default"

// One advertisement of AD/AD.txt.
struct TADItem {
  int32_t ID = 0;
  std::string Pic;  // at most 200 GBK bytes
  std::string URL;  // at most 200 GBK bytes
};

struct TUpgradeOptions {
  std::string ProgramFolder;            // empty: the running program's folder
  std::string CacheFolder;              // empty: CachePathFromEnvironment()
  std::vector<std::string> Arguments;   // after the program name: URL, SHA-256
  // Opens an advertisement's link; empty: os::OpenURL.
  std::function<bool(const std::string& url)> OpenURL;
  TInstallTransfer Transfer;            // CA file and limits of the installer's GET
};

// argv[1] (the URL, whole) and argv[2] (64 hex digits) are what the program needs; false with
// the reason when they are missing or malformed (the program then exits 2, before any window).
bool CheckArguments(const std::vector<std::string>& args, std::string* error);

// $XDG_CACHE_HOME/Qelm/Upgrade ($HOME/.cache when it is unset or relative), or a private temp
// folder when neither names an absolute folder.
std::string CachePathFromEnvironment();

// The installer's file name: the URL cut at its first "?" or "#", then the text after its last
// "/". Empty when that is empty, "." or "..", over 200 bytes or holds a control byte.
std::string GetURLFileName(const std::string& url);

// The Part's q exactly: count x 500 / total, rounded half to even, in integers; 0 when total <= 0.
int ProgressPosition(int64_t count, int64_t total);

class TMainFrm : public vcl::TForm {
 public:
  explicit TMainFrm(TUpgradeOptions options = {});
  ~TMainFrm() override;

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormDestroy();
  void LoadUserConfig();
  void InitSkin();
  // 0 once the installer has started, else 1.
  int ExitCode() const { return m_InstallerStarted ? 0 : 1; }

  // ---- advertisements ----
  void LoadADList();
  void ShowAD(int32_t ID);
  void LogoTimerTimer(vcl::TObject* Sender);
  void ImagePanelClick(vcl::TObject* Sender);

  // ---- the job and its progress ----
  void UpgradeTimerTimer(vcl::TObject* Sender);
  void DownloadWorkBegin(int64_t AWorkCountMax);  // worker thread
  bool DownloadWork(int64_t AWorkCount);          // worker thread; false: stop the transfer
  void DownloadWorkEnd();                         // worker thread
  int ProgressPosts() const { return m_ProgressPosts.load(); }

  // ---- buttons, tray and dragging ----
  void CloseButClick(vcl::TObject* Sender);
  void MinButClick(vcl::TObject* Sender);
  void RzTrayIconClick(vcl::TObject* Sender);
  void SkinPanelMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void SkinPanelMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void SkinPanelMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void CaptionLabelMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void DragWindow(int X, int Y, vcl::TShiftState Shift);
  bool PtInTitleRect(int X, int Y) const;

  // ---- controls, bottom to top ----
  TLumoSkinPanel SkinPanel;
  vcl::TImage ImagePanel;
  vcl::TImage Image2;
  vcl::TImage Image1;
  vcl::TLabel CaptionLabel;
  TLumoButton MinBut;
  TLumoButton CloseBut;
  vcl::TLabel RzLabel1;
  TSkinProgressBar DownloadProgress;
  TLumoIcoButton ExitBut;
  vcl::TTrayIcon RzTrayIcon;
  std::vector<gp::IGPBitmap> ImageList;  // 128 x 128
  vcl::TTimer LogoTimer;
  vcl::TTimer UpgradeTimer;

  // ---- state ----
  std::string m_DownloadURL;
  std::string m_Sha256;
  std::vector<std::unique_ptr<TADItem>> m_ADList;
  int32_t m_CurrID = 0;
  int OldMouseX = 0, OldMouseY = 0;
  vcl::TRect g_TitleRect;
  std::string m_SaveFilePath;  // of the queued job; empty before it
  TDownloadThread* DownloadThread() const { return g_DownloadThread.get(); }

 private:
  void MsgUpgradeClose(vcl::TMessage& msg);
  void MsgUpgradeProgress(vcl::TMessage& msg);
  void MsgUpgradeFailed(vcl::TMessage& msg);
  void PostPosition(int position);  // worker thread
  std::string SkinFile(const std::string& name) const;
  void ApplyHeaderStrip(TLumoButton& btn, const TSysBtn& item);

  TUpgradeOptions m_Options;
  std::string m_ProgramFolder;
  std::unique_ptr<TDownloadThread> g_DownloadThread;
  // The worker as its own thread sees it: set once it exists, never cleared (its callbacks end
  // before it does), so the handlers never read g_DownloadThread while the window resets it.
  std::atomic<TDownloadThread*> m_Worker{nullptr};
  std::atomic<int64_t> m_MaxCount{0};
  std::atomic<int> m_LastPosition{-1};
  std::atomic<int> m_ProgressPosts{0};
  bool m_InstallerStarted = false;
};

// The program: arguments checked (exit 2), then the window until it closes.
int UpgradeMain(int argc, char** argv);

}  // namespace upgrade
