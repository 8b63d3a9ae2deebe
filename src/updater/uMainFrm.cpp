/*
 * Runs the updater. UpgradeMain checks the installer URL and SHA-256 arguments, then builds the
 * skinned window, which reads User.ini, loads the skin and the AD list, and creates the download
 * worker. One second later a one-shot timer turns the URL into a cache path and queues the install
 * job. The worker's progress callbacks run on its own thread; they reduce byte counts to a 0..500
 * bar position and post it as a message, which the window thread applies. Close and failure
 * messages end or annotate the run, and ExitCode reports whether the installer started.
 */
#include "updater/uMainFrm.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/OpenURL.h"
#include "platform/os/PrivateFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Sha256.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "skin/uSkinControl.h"
#include "skin/uUserLook.h"
#include "updater/uUpgradePictures.h"

namespace upgrade {

// These are defaults that LoadUserConfig overwrites from User.ini before the skin is built;
// InitSkin then applies them to the cancel button, the canvas and both labels.
std::string g_FontName = "宋体";
int g_FontSize = 9;
std::string g_SkinPath = "Default";

namespace {

// Skin cell lists store 255 for no cell, and it becomes -1 for the division setters; every other
// byte passes through as its index, so 3 stays 3.
int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

// Only C0 bytes and DEL count; bytes 0x80 and above, as in multi-byte UTF-8 or GBK text, pass.
bool HasControlByte(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Null or relative values count as unset, so a relative XDG_CACHE_HOME falls through to HOME.
bool AbsoluteFolder(const char* value) { return value && value[0] == '/'; }

// A negative height asks for a character height in pixels rather than a cell height;
// SetParentFont(false) keeps the form's font from replacing these settings.
void SetLabelFont(vcl::TControl& c, const std::string& name, int pixels, bool bold = false) {
  c.SetParentFont(false);
  c.Font().SetName(name);
  c.Font().SetHeight(-pixels);
  if (bold) c.Font().SetStyle({vcl::fsBold});
}

}  // namespace

// ---- helpers of the program --------------------------------------------------------------------

bool CheckArguments(const std::vector<std::string>& args, std::string* error) {
  // The reason is written only when the caller passed somewhere to put it, and the lambda always
  // yields false so each check can return it directly.
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Only a URL that is blank after trimming is rejected, and the kept argument stays untrimmed.
  // Arguments after the second are ignored.
  if (args.empty() || rtl::Trim(args[0]).empty()) return fail("usage: Upgrade <installer-url> <sha256>");
  if (HasControlByte(args[0])) return fail("the installer URL holds a control character");
  if (args.size() < 2 || !rtl::IsSha256Hex(args[1]))
    return fail("the second argument must be the installer's SHA-256 (64 hex digits)");
  return true;
}

std::string CachePathFromEnvironment() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string base;
  if (AbsoluteFolder(xdg))
    base = xdg;
  else if (AbsoluteFolder(home))
    base = rtl::PathJoin(home, ".cache");
  else
    return os::PrivateTempFolder();
  // For example, HOME=/home/u with no XDG value gives /home/u/.cache plus two fixed subfolders;
  // the temp fallback above gets no subfolders.
  return rtl::PathJoin(rtl::PathJoin(base, "Qelm"), "Upgrade");
}

std::string GetURLFileName(const std::string& url) {
  // When there is no ? or #, find_first_of returns npos and substr keeps the whole string. For
  // example, "/dl/setup.bin?v=2#top" is cut to "/dl/setup.bin" and yields "setup.bin"; "/dl/", or
  // a string with no slash, yields empty.
  const std::string cut = url.substr(0, url.find_first_of("?#"));
  const size_t slash = cut.rfind('/');
  if (slash == std::string::npos) return std::string();
  std::string name = cut.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > 200 || HasControlByte(name))
    return std::string();
  return name;
}

// Scales to the bar's 0..500 range. Count 3 of total 1000 gives 1500/1000, which is q 1 with
// remainder 500, an exact half with odd q, so the result is 2. Count 1 of 1000 gives q 0 with
// remainder 500 and stays 0, because 0 is even.
int ProgressPosition(int64_t count, int64_t total) {
  if (total <= 0) return 0;
  const int64_t num = count * 500;
  int64_t q = num / total;
  const int64_t rem = num % total;
  // Half to even: exactly half goes to the even neighbour.
  if (rem * 2 > total || (rem * 2 == total && (q & 1))) ++q;
  return int(q);
}

// ---- the window ---------------------------------------------------------------------------------

TMainFrm::TMainFrm(TUpgradeOptions options) : m_Options(std::move(options)) {
  // User.ini, Skin and AD are all looked up under this folder, which the options can override.
  m_ProgramFolder = m_Options.ProgramFolder.empty() ? rtl::ProgramFolder() : m_Options.ProgramFolder;
  SetCaption(kUpgradeTitle);
  const vcl::TRect work = vcl::WorkArea();
  // Centres the fixed 522 x 394 window in the work area; a 1920 x 1080 area at the origin gives
  // left 699 and top 343.
  SetBounds(work.Left + (work.Width() - 522) / 2, work.Top + (work.Height() - 394) / 2, 522, 394);

  SkinPanel.SetBounds(0, 0, 522, 394);
  SkinPanel.SetAlign(vcl::alClient);
  SkinPanel.SetTileStyle(ttsCenter);
  SkinPanel.SetAlphaDrawImg(100);
  SkinPanel.SetDrawFrame(false);
  SetLabelFont(SkinPanel, "微软雅黑", 14, true);
  // The backdrop fills the client area, so these three handlers drive window dragging from any
  // spot no other control covers.
  SkinPanel.OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
    SkinPanelMouseDown(s, b, sh, x, y);
  };
  SkinPanel.OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { SkinPanelMouseMove(s, sh, x, y); };
  SkinPanel.OnMouseUp = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
    SkinPanelMouseUp(s, b, sh, x, y);
  };
  SkinPanel.SetParent(this);

  ImagePanel.SetBounds(11, 46, 500, 250);
  ImagePanel.SetStretch(true);
  ImagePanel.SetCursor(vcl::crHandPoint);
  ImagePanel.OnClick = [this](vcl::TObject* s) { ImagePanelClick(s); };
  ImagePanel.SetParent(this);

  Image2.SetBounds(18, 53, 48, 48);
  Image2.SetStretch(true);
  Image2.SetTransparent(true);
  Image2.SetPicture(UpgradeIcon(48));
  Image2.SetParent(this);

  Image1.SetBounds(6, 5, 24, 24);
  Image1.SetStretch(true);
  Image1.SetTransparent(true);
  Image1.SetPicture(UpgradeIcon(24));
  Image1.SetParent(this);

  SetLabelFont(CaptionLabel, "宋体", 12);
  CaptionLabel.SetBounds(40, 10, 222, 17);
  CaptionLabel.SetCaption("Vantri浏览器1.0");
  CaptionLabel.OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
    CaptionLabelMouseMove(s, sh, x, y);
  };
  CaptionLabel.SetParent(this);

  MinBut.SetBounds(455, 3, 28, 21);
  MinBut.SetAnchors({vcl::akTop, vcl::akRight});
  MinBut.SetHint("最小化");
  MinBut.SetShowHint(true);
  MinBut.SetBtnPoint({0, 0});
  MinBut.OnClick = [this](vcl::TObject* s) { MinButClick(s); };
  MinBut.SetParent(this);

  CloseBut.SetBounds(483, 3, 36, 21);
  CloseBut.SetAnchors({vcl::akTop, vcl::akRight});
  CloseBut.SetHint("退出浏览器更新");
  CloseBut.SetShowHint(true);
  CloseBut.SetBtnPoint({0, 0});
  CloseBut.OnClick = [this](vcl::TObject* s) { CloseButClick(s); };
  CloseBut.SetParent(this);

  SetLabelFont(RzLabel1, "宋体", 12);
  RzLabel1.SetBounds(9, 308, 64, 17);
  RzLabel1.SetCaption("下载进度：");
  RzLabel1.SetParent(this);

  DownloadProgress.SetBounds(39, 333, 438, 13);
  // 500 matches ProgressPosition's scale; MsgUpgradeProgress sets it again before each position.
  DownloadProgress.SetMax(500);
  DownloadProgress.SetParent(this);

  ExitBut.SetBounds(430, 354, 70, 21);
  ExitBut.SetCaption("取消");
  ExitBut.SetAlignment(taCenter);
  ExitBut.SetLayout(tlCenter);
  ExitBut.SetCenterIconAndCaption(true);  // the exit icon and "取消" together in the middle
  ExitBut.SetHint("退出浏览器更新");
  ExitBut.SetShowHint(true);
  ExitBut.OnClick = [this](vcl::TObject* s) { CloseButClick(s); };
  ExitBut.SetParent(this);

  // The tray icon takes the first entry, so this push must come before SetIcon indexes it.
  ImageList.push_back(UpgradeIcon(128));
  RzTrayIcon.SetHint(kUpgradeTitle);
  RzTrayIcon.SetIcon(ImageList[0]);
  RzTrayIcon.OnClick = [this](vcl::TObject* s) { RzTrayIconClick(s); };

  // Both timers start disabled. FormCreate enables LogoTimer after the AD list exists and
  // UpgradeTimer after the worker exists, so neither handler runs against missing state.
  LogoTimer.SetEnabled(false);
  LogoTimer.SetInterval(5000);
  LogoTimer.OnTimer = [this](vcl::TObject* s) { LogoTimerTimer(s); };
  UpgradeTimer.SetEnabled(false);
  UpgradeTimer.SetInterval(1000);
  UpgradeTimer.OnTimer = [this](vcl::TObject* s) { UpgradeTimerTimer(s); };

  // These messages arrive through the window's queue, so the handlers run on the window thread
  // even when another thread posted them.
  SetMessageHandler(upgrade::MsgUpgradeClose, [this](vcl::TMessage& m) { MsgUpgradeClose(m); });
  SetMessageHandler(upgrade::MsgUpgradeProgress, [this](vcl::TMessage& m) { MsgUpgradeProgress(m); });
  SetMessageHandler(upgrade::MsgUpgradeFailed, [this](vcl::TMessage& m) { MsgUpgradeFailed(m); });

  FormCreate();
}

TMainFrm::~TMainFrm() { FormDestroy(); }

void TMainFrm::FormCreate() {
  // 2. The arguments were checked before the window: a bad pair never gets this far.
  m_DownloadURL = m_Options.Arguments.size() > 0 ? m_Options.Arguments[0] : std::string();
  m_Sha256 = m_Options.Arguments.size() > 1 ? m_Options.Arguments[1] : std::string();
  // 3-5.
  LoadUserConfig();
  // The skin control is created after LoadUserConfig because its path comes from g_SkinPath;
  // without it, InitSkin returns early.
  g_SkinControl = std::make_unique<TSkinControl>();
  g_SkinControl->SetSkinPath(g_SkinPath);
  g_SkinControl->SetSkinFolder(rtl::PathJoin(rtl::PathJoin(m_ProgramFolder, "Skin"), g_SkinPath));
  g_SkinControl->LoadSkinXml();
  InitSkin();
  // 6-7.
  LoadADList();
  LogoTimer.SetEnabled(true);
  // 8. The worker, bound to this window's progress handlers.
  TDownloadEvents events;
  events.DownloadWorkBegin = [this](int64_t total) { DownloadWorkBegin(total); };
  events.DownloadWork = [this](int64_t count) { return DownloadWork(count); };
  events.DownloadWorkEnd = [this] { DownloadWorkEnd(); };
  // The callbacks capture this, so the worker has to be gone before the window is; FormDestroy
  // resets it.
  g_DownloadThread = std::make_unique<TDownloadThread>(Handle(), std::move(events), m_Options.Transfer);
  // m_Worker gives the worker-thread callbacks a pointer they can read atomically instead of the
  // unique_ptr.
  m_Worker = g_DownloadThread.get();
  // 9-10.
  UpgradeTimer.SetEnabled(true);
  RzTrayIcon.SetVisible(true);
  // UpgradeMain sets ShowMainForm to false; the window is shown here once its skin, AD list,
  // worker and tray icon are in place.
  Show();
}

void TMainFrm::FormDestroy() {
  // Timers stop before the worker is released, so no tick can queue a job on a thread being
  // destroyed.
  LogoTimer.SetEnabled(false);
  UpgradeTimer.SetEnabled(false);
  g_DownloadThread.reset();
  m_ADList.clear();
}

void TMainFrm::LoadUserConfig() {
  rtl::TIniFile ini(rtl::PathJoin(m_ProgramFolder, "User.ini"));
  // The same guards as the other two programs: no skin outside "Skin", no runaway font.
  TUserLook look = ReadUserLook(ini);
  g_FontName = std::move(look.FontName);
  g_FontSize = look.FontSize;
  g_SkinPath = std::move(look.SkinPath);
}

std::string TMainFrm::SkinFile(const std::string& name) const {
  // Returns empty when no skin control exists, and callers treat empty as keeping the default
  // look.
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

void TMainFrm::ApplyHeaderStrip(TLumoButton& btn, const TSysBtn& item) {
  const std::string pic = SkinFile(item.statusimage);
  // A missing or unreadable picture leaves the button with its default look and no division
  // settings.
  if (pic.empty()) return;
  IGPBitmap bmp = gp::TGPBitmap::FromFile(pic);
  if (!bmp) return;
  btn.ImgMain = bmp;
  btn.SetDivisionImg(true);
  btn.DivisionCount = item.statuscount;
  // statuslist holds the Up, Hot and Down cell indexes in that order, each passed through Cell so
  // 255 means none.
  btn.SetDivisionUp(Cell(item.statuslist[0]));
  btn.SetDivisionHot(Cell(item.statuslist[1]));
  btn.SetDivisionDown(Cell(item.statuslist[2]));
}

void TMainFrm::InitSkin() {
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  // 1. Backdrop.
  SkinPanel.SetTileRect(skin.m_Normal.frmcorner);
  if (std::string pic = SkinFile(skin.m_Normal.frmimage); !pic.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) SkinPanel.ImgMain = bmp;
  SkinPanel.SetDivisionImg(true);
  // 2-3. Title buttons.
  ApplyHeaderStrip(CloseBut, skin.m_Header.close);
  ApplyHeaderStrip(MinBut, skin.m_Header.min);
  // 4. The cancel button: its Up cell is the skin's second, as its Hot cell.
  if (std::string pic = SkinFile(skin.m_Normal.btnImage); !pic.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(pic)) ExitBut.ImgMain = bmp;
  ExitBut.Font().SetName(g_FontName);
  ExitBut.Font().SetSize(g_FontSize);
  ExitBut.SetDivisionRect(skin.m_Normal.btncorner);
  ExitBut.SetDivisionImg(true);
  ExitBut.DivisionCount = skin.m_Normal.btncount;
  ExitBut.SetDivisionUp(Cell(skin.m_Normal.btnlist[1]));
  ExitBut.SetDivisionHot(Cell(skin.m_Normal.btnlist[1]));
  ExitBut.SetDivisionDown(Cell(skin.m_Normal.btnlist[2]));
  if (std::string icon = SkinFile(skin.m_Distinctive.upgradeexitimage); !icon.empty()) ExitBut.SetIcoString(icon);
  // 5. Fonts.
  Canvas()->Font().SetName(g_FontName);
  Canvas()->Font().SetSize(g_FontSize);
  // Both labels get the same name and size, replacing the pixel heights the constructor gave them.
  for (vcl::TControl* c : {static_cast<vcl::TControl*>(&CaptionLabel), static_cast<vcl::TControl*>(&RzLabel1)}) {
    c->Font().SetName(g_FontName);
    c->Font().SetSize(g_FontSize);
  }
}

// ---- advertisements ----------------------------------------------------------------------------

void TMainFrm::LoadADList() {
  // Reloading starts empty. When no AD folder exists (searched ignoring case), the list stays
  // empty and ShowAD below returns at once.
  m_ADList.clear();
  const std::string folder = rtl::FindFileIgnoringCase(m_ProgramFolder, "AD");
  if (!folder.empty()) {
    rtl::TIniFile ini(rtl::PathJoin(folder, "AD.txt"));
    rtl::TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& name : sections.Lines()) {
      auto item = std::make_unique<TADItem>();
      // Each INI section becomes one item. A section name that is not an integer gets ID 0, so it
      // shares the first slot shown.
      item->ID = rtl::StrToIntDef(name, 0);
      item->Pic = rtl::CutToGbkBytes(ini.ReadString(name, "Pic", ""), 200);
      item->URL = rtl::CutToGbkBytes(ini.ReadString(name, "URL", ""), 200);
      m_ADList.push_back(std::move(item));
    }
  }
  // Rotation always restarts at ID 0, not at the lowest ID in the file.
  m_CurrID = 0;
  ShowAD(0);
}

void TMainFrm::ShowAD(int32_t ID) {
  const std::string folder = rtl::FindFileIgnoringCase(m_ProgramFolder, "AD");
  if (folder.empty()) return;
  // The first item with this ID whose picture passes the checks and is found wins; a rejected item
  // lets a later one with the same ID be tried.
  for (const auto& item : m_ADList) {
    if (item->ID != ID) continue;
    // A plain name inside the AD folder only.
    const std::string& pic = item->Pic;
    if (pic.empty() || pic == "." || pic == ".." || pic.find_first_of("/\\") != std::string::npos) continue;
    const std::string path = rtl::FindFileIgnoringCase(folder, pic);
    if (path.empty()) continue;
    const size_t dot = pic.rfind('.');
    // The extension comes from the stored name, trimmed and upper-cased, so "ad.jpg " matches
    // .JPG. Other types, or a bitmap that fails to load, leave the current picture shown.
    const std::string ext = rtl::UpperAscii(rtl::Trim(dot == std::string::npos ? std::string() : pic.substr(dot)));
    if (ext == ".BMP" || ext == ".JPG")
      if (IGPBitmap bmp = gp::TGPBitmap::FromFile(path)) ImagePanel.SetPicture(bmp);
    // Any file that is found ends the search, even one of an unlisted type.
    return;
  }
}

void TMainFrm::LogoTimerTimer(vcl::TObject*) {
  // Steps through IDs 0..size-1 and wraps. With an empty list, size-1 is -1, so the ID resets to 0
  // on every tick; an ID no item carries shows nothing new.
  ++m_CurrID;
  if (m_CurrID > int32_t(m_ADList.size()) - 1) m_CurrID = 0;
  ShowAD(m_CurrID);
}

void TMainFrm::ImagePanelClick(vcl::TObject*) {
  for (const auto& item : m_ADList) {
    // Only the first item carrying the current ID is consulted.
    if (item->ID != m_CurrID) continue;
    // Only web links: a file: or javascript: link would run something local.
    if (!os::IsWebURL(item->URL)) return;
    // An injected OpenURL hook replaces the system opener, and its result is ignored.
    if (m_Options.OpenURL)
      m_Options.OpenURL(item->URL);
    else
      os::OpenURL(item->URL);
    return;
  }
}

// ---- the job and its progress -------------------------------------------------------------------

void TMainFrm::UpgradeTimerTimer(vcl::TObject*) {
  // The timer is disabled first so it acts once and the job is queued a single time.
  UpgradeTimer.SetEnabled(false);
  const std::string cache = m_Options.CacheFolder.empty() ? CachePathFromEnvironment() : m_Options.CacheFolder;
  const std::string name = GetURLFileName(m_DownloadURL);
  // A URL with no usable file name never reaches the worker. The failure is posted with ufDownload
  // as its kind, and the window stays open.
  if (name.empty() || cache.empty()) {
    std::fprintf(stderr, "Upgrade: the installer URL names no usable file name: %s\n", m_DownloadURL.c_str());
    rtl::Trace("upgrade-failed", ufDownload, "no file name");
    vcl::PostMessage(Handle(), upgrade::MsgUpgradeFailed, ufDownload, 0);
    return;
  }
  m_SaveFilePath = rtl::PathJoin(cache, name);
  const std::string text = MakeInstallJobText(m_DownloadURL, m_SaveFilePath, m_Sha256);
  // With no worker, the save path is set but nothing is queued.
  if (!g_DownloadThread) return;
  g_DownloadThread->AddQueue(MakeOutPacketed(UPGRADE_Install, 0, SIGN_IPC), text.data(), int32_t(text.size()));
  rtl::Trace("upgrade-job", 0, m_SaveFilePath);
}

void TMainFrm::PostPosition(int position) {
  // exchange stores the new position and returns the old one, so repeats are dropped; positions 0,
  // 3, 3, 4 post three messages. m_LastPosition starts at -1, so the first 0 is always posted.
  if (m_LastPosition.exchange(position) == position) return;
  ++m_ProgressPosts;
  vcl::PostMessage(Handle(), upgrade::MsgUpgradeProgress, vcl::WPARAM(position), 0);
}

void TMainFrm::DownloadWorkBegin(int64_t AWorkCountMax) {
  // The total is stored before the first post so DownloadWork sees it. A total of 0 or less keeps
  // the bar still until DownloadWorkEnd.
  m_MaxCount = AWorkCountMax;
  PostPosition(0);
}

bool TMainFrm::DownloadWork(int64_t AWorkCount) {
  // Returning false once the worker has been flagged, as CloseButClick does during a download, is
  // what stops the transfer.
  if (TDownloadThread* worker = m_Worker.load(); worker && worker->bDipose()) return false;
  const int64_t total = m_MaxCount.load();
  // The min keeps a count above the total from pushing the bar past 500.
  if (total > 0) PostPosition(std::min(ProgressPosition(AWorkCount, total), 500));
  return true;
}

// Posted even when the total was unknown, so the bar always ends full.
void TMainFrm::DownloadWorkEnd() { PostPosition(500); }

void TMainFrm::MsgUpgradeProgress(vcl::TMessage& msg) {
  DownloadProgress.SetMax(500);
  // WParam carries the position PostPosition packed, in 0..500.
  DownloadProgress.SetPosition(int(msg.WParam));
  rtl::Trace("upgrade-progress", int64_t(msg.WParam));
}

void TMainFrm::MsgUpgradeClose(vcl::TMessage&) {
  // Success is marked before closing so ExitCode returns 0.
  m_InstallerStarted = true;
  Close();
}

void TMainFrm::MsgUpgradeFailed(vcl::TMessage& msg) {
  static const char* const kTexts[] = {"下载失败", "校验失败", "启动失败"};
  // Kinds above 2 show the last text instead of reading past the array.
  const size_t kind = std::min<size_t>(msg.WParam, 2);
  RzLabel1.SetCaption(kTexts[kind]);
  // What went wrong stands where the bar begins, not where the bar's title stood.
  RzLabel1.SetLeft(DownloadProgress.Left());
}

// ---- buttons, tray and dragging ----------------------------------------------------------------

void TMainFrm::CloseButClick(vcl::TObject*) {
  // Only an active download is flagged, after which the worker's next DownloadWork call returns
  // false. The window closes in every case.
  if (g_DownloadThread && g_DownloadThread->m_State() == tdsDownloading) g_DownloadThread->SetbDipose(true);
  Close();
}

void TMainFrm::MinButClick(vcl::TObject*) {
  // Hidden only while the tray icon can bring it back; otherwise the window would be lost.
  if (RzTrayIcon.Embedded())
    Hide();
  else
    Minimize();
}

void TMainFrm::RzTrayIconClick(vcl::TObject*) {
  Restore();
  Show();
}

void TMainFrm::SkinPanelMouseDown(vcl::TObject*, vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
  // Only a left press arms dragging; any release disarms it by storing -1.
  if (Button != vcl::mbLeft) return;
  OldMouseX = X;
  OldMouseY = Y;
}

void TMainFrm::SkinPanelMouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
  OldMouseX = -1;
  OldMouseY = -1;
}

void TMainFrm::SkinPanelMouseMove(vcl::TObject*, vcl::TShiftState Shift, int X, int Y) {
  // -1 means no press is held. DragWindow still ignores moves outside the title rectangle or
  // without the left button.
  if (OldMouseX == -1 || OldMouseY == -1) return;
  g_TitleRect = vcl::Rect(0, 0, Width(), Height());
  DragWindow(X, Y, Shift);
}

void TMainFrm::CaptionLabelMouseMove(vcl::TObject*, vcl::TShiftState Shift, int X, int Y) {
  if (OldMouseX == -1 || OldMouseY == -1) return;
  // On the caption label, only the top 28 pixels count as title.
  g_TitleRect = vcl::Rect(0, 0, Width(), 28);
  DragWindow(X, Y, Shift);
}

bool TMainFrm::PtInTitleRect(int X, int Y) const {
  // The comparisons are strict, so edges are excluded: with a 522-wide rectangle, X must lie in
  // 1..521.
  return g_TitleRect.Left < X && X < g_TitleRect.Right && g_TitleRect.Top < Y && Y < g_TitleRect.Bottom;
}

void TMainFrm::DragWindow(int X, int Y, vcl::TShiftState Shift) {
  if (!PtInTitleRect(X, Y) || !Shift.Contains(vcl::ssLeft)) return;
  // Sends the drag-move system command to the window itself, letting the platform move it with the
  // mouse.
  Perform(vcl::WM_SYSCOMMAND, vcl::SC_DRAGMOVE, 0);
}

// ---- the program -------------------------------------------------------------------------------

int UpgradeMain(int argc, char** argv) {
  std::vector<std::string> args;
  // argv[0] is dropped, so args[0] is the URL.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::string error;
  if (!CheckArguments(args, &error)) {
    std::fprintf(stderr, "Upgrade: %s\n", error.c_str());
    // Bad arguments exit with 2 before any window or worker exists.
    return 2;
  }
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  app.Title = kUpgradeTitle;
  app.ShowMainForm = false;
  TUpgradeOptions options;
  options.Arguments = args;
  auto& frm = app.CreateForm<TMainFrm>(std::move(options));
  app.Run();
  // Returns 0 only when the close message marked the installer started, and 1 otherwise, including
  // cancel and failure.
  return frm.ExitCode();
}

}  // namespace upgrade
