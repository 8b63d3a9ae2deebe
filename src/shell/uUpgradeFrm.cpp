#include "shell/uUpgradeFrm.h"

#include "platform/os/Spawn.h"
#include "platform/rtl/Sha256.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uShellConfig.h"
#include "shell/uShellRes.h"

std::unique_ptr<TUpgradeFrm> g_UpgradeFrm;

TUpgradeFrm::TUpgradeFrm(TMainFrm& main)
    : TShellDialog(381, 179, kUpgradeCaption, TDialogCells::BackButton), m_Main(main) {
  SetName("UpgradeFrm");
  CentreOnScreen();
  Image1.SetParent(this);
  Image1.SetBounds(6, 5, 24, 24);
  Image1.SetPicture(ResPicture("logo"));
  CaptionLabel.SetBounds(36, 9, 200, 17);
  CaptionLabel.SetCaption("Vantri浏览器1.0");
  Image2.SetParent(this);
  Image2.SetBounds(24, 56, 48, 48);
  Image2.SetPicture(ResPicture("prompt"));
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(88, 58, 280, 17);
  RzLabel1.SetCaption(kCurrVerLabel);
  RzLabel2.SetParent(this);
  RzLabel2.SetBounds(88, 84, 280, 17);
  RzLabel2.SetCaption(kLastVerLabel);
  ReasonLabel.SetParent(this);
  ReasonLabel.SetBounds(88, 110, 280, 17);
  ReasonLabel.Hide();
  OKBut.SetParent(this);
  OKBut.SetBounds(196, 140, 80, 26);
  OKBut.SetCaption("升级");
  OKBut.SetHint("升级");
  ExitBut.SetParent(this);
  ExitBut.SetBounds(286, 140, 80, 26);
  ExitBut.SetCaption("取消");
  ExitBut.SetHint("取消");
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  ExitBut.OnClick = [this](vcl::TObject*) { ExitButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  // A drag starts on the backdrop (the family's), the caption or either version line.
  AddDragControl(CaptionLabel);
  AddDragControl(RzLabel1);
  AddDragControl(RzLabel2);
  AddLabel(RzLabel1);
  AddLabel(RzLabel2);
  AddLabel(ReasonLabel);
  AddPushButton(OKBut, true);
  AddPushButton(ExitBut, false);
  FormCreate();
}

// The backend draws every window through a back buffer, so double buffering needs no switch.
void TUpgradeFrm::FormCreate() { InitUpgrade(); }

void TUpgradeFrm::InitUpgrade() { InitDialog(); }

void TUpgradeFrm::ShowVer() {
  TConfigVer ver = ReadConfigVer(m_Main.ProgramFolder());
  g_LastVer = std::move(ver.LastVer);
  g_DownloadURL = std::move(ver.DownloadURL);
  g_DownloadSHA256 = std::move(ver.SHA256);
  RzLabel1.SetCaption(kCurrVerLabel + m_Main.m_CurrVer);
  RzLabel2.SetCaption(kLastVerLabel + g_LastVer);
  OfferUpgrade();
}

std::string TUpgradeFrm::UpgradeBlocker() const {
  // What the updater refuses: no installer address, or no hash to check the installer by.
  if (rtl::Trim(g_DownloadURL).empty() || !rtl::IsSha256Hex(g_DownloadSHA256)) return kUpgradeIncompleteText;
  const std::string program = rtl::FindFileIgnoringCase(m_Main.ProgramFolder(), kUpgradeProgram);
  if (program.empty() || !rtl::FileExists(program)) return kUpgradeNoUpdaterText;
  return {};
}

void TUpgradeFrm::OfferUpgrade() {
  const std::string reason = UpgradeBlocker();
  OKBut.SetEnabled(reason.empty());
  ReasonLabel.SetCaption(reason);
  ReasonLabel.SetVisible(!reason.empty());
  if (!reason.empty()) rtl::Trace("upgrade-refused", 0, reason);
}

void TUpgradeFrm::OKButClick() {
  // 1.-2. Without the updater, the installer's address or its hash nothing starts: the dialog
  // stays and says why (the files may have changed since it opened).
  const std::string& folder = m_Main.ProgramFolder();
  if (!UpgradeBlocker().empty()) {
    OfferUpgrade();
    return;
  }
  const std::string program = rtl::FindFileIgnoringCase(folder, kUpgradeProgram);
  // 3. argv, no shell: the address reaches the updater whole, blanks and all.
  const int32_t pid =
      os::Spawn(program, {program, g_DownloadURL, g_DownloadSHA256}, folder, {}, os::spDetached);
  Hide();
  if (pid <= 0) {
    rtl::Trace("upgrade-start-failed", pid, program);
    m_Main.ShowPrompt(kUpgradeNoStartText);
    return;
  }
  rtl::Trace("upgrade-started", pid, g_DownloadURL);
  vcl::PostMessage(m_Main.Handle(), WM_MSG_SKIFFCLOSE, 0, 0);
}
