// TMainFrm: the remote configuration and the version checks. A one-shot timer some seconds after
// start-up fetches Config.ini and Collection.xml through the download worker; each saved
// Config.ini is compared with the running version, and another version shows the upgrade
// dialog. The help menu's "检查更新" asks for the same download and always answers.
#include <random>

#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uUpgradeFrm.h"

namespace {

std::string CutBeforeLastDot(const std::string& v) {
  const size_t dot = v.rfind('.');
  return dot == std::string::npos ? v : v.substr(0, dot);
}

}  // namespace

void TMainFrm::StartConfigTimer() {
  std::random_device rd;
  std::uniform_int_distribution<int> steps(0, kConfigTimerSteps);
  LoadCollectionTimer = std::make_unique<vcl::TTimer>();
  LoadCollectionTimer->SetEnabled(false);
  LoadCollectionTimer->SetInterval(kConfigTimerBaseMs + kConfigTimerStepMs * unsigned(steps(rd)));
  LoadCollectionTimer->OnTimer = [this](vcl::TObject*) { LoadCollectionTimerTimer(); };
  LoadCollectionTimer->SetEnabled(true);
}

void TMainFrm::LoadCollectionTimerTimer() {
  // 1. Once per run.
  if (LoadCollectionTimer) LoadCollectionTimer->SetEnabled(false);
  rtl::Trace("config-timer", 0);
  // 2.-3. The list's address is the one read at start-up, from the previous run's Config.ini.
  MsgDownConfig(ConfigDocumentURL(), rtl::PathJoin(m_ProgramFolder, "Config.ini"));
  MsgDownCollction(g_CollectionURL, rtl::PathJoin(m_ProgramFolder, "Collection.xml"));
}

void TMainFrm::QueueDownload(uint16_t mainMsg, const std::string& section, const std::string& url,
                             const std::string& savePath) {
  const TOutPacketed header = MakeOutPacketed(mainMsg, 0, SIGN_SELF);
  const std::string text = MakeDownloadJobText(section, url, savePath);
  if (m_Options.OnDownloadJob) m_Options.OnDownloadJob(header, text);
  if (!g_DownloadThread) return;
  g_DownloadThread->AddQueue(header, text.data(), int32_t(text.size()));
}

void TMainFrm::MsgDownConfig(const std::string& sConfigURLXml, const std::string& sConfig) {
  QueueDownload(DOWN_Config, "Config", sConfigURLXml, sConfig);
}

void TMainFrm::MsgCheckConfig(const std::string& sConfigURLXml, const std::string& sConfig) {
  QueueDownload(DOWN_CheckConfig, "Config", sConfigURLXml, sConfig);
}

void TMainFrm::MsgDownCollction(const std::string& sCollctionURLXml, const std::string& sCollctionXml) {
  QueueDownload(DOWN_Collection, "Collection", sCollctionURLXml, sCollctionXml);
}

bool TMainFrm::isVerError(const std::string& sNewVer, const std::string& sOldVer) {
  return CutBeforeLastDot(sNewVer) != CutBeforeLastDot(sOldVer);
}

void TMainFrm::MsgUpdateConfig(vcl::TMessage&) {
  rtl::Trace("config-saved", 0, "auto");
  isUpgrade();
}

void TMainFrm::isUpgrade() {
  g_LastVer = ReadConfigVer(m_ProgramFolder).LastVer;
  // A manual check still waiting takes this answer by its own rule, so it never hears "up to
  // date" about a newer build.
  if (m_bUpdateConfig) {
    AnswerManualCheck();
    return;
  }
  if (isVerError(g_LastVer, m_CurrVer)) ShowUpgrade(true);
}

void TMainFrm::N36Click() {
  m_bUpdateConfig = true;
  MsgCheckConfig(ConfigDocumentURL(), rtl::PathJoin(m_ProgramFolder, "Config.ini"));
}

void TMainFrm::MsgDownCheckConfig(vcl::TMessage&) {
  rtl::Trace("config-saved", 0, "manual");
  g_LastVer = ReadConfigVer(m_ProgramFolder).LastVer;
  if (g_LastVer != m_CurrVer) {
    m_bUpdateConfig = false;
    ShowUpgrade(true);
    return;
  }
  if (m_bUpdateConfig) AnswerManualCheck();
}

void TMainFrm::AnswerManualCheck() {
  m_bUpdateConfig = false;
  if (g_LastVer != m_CurrVer)
    ShowUpgrade(true);
  else
    ShowPrompt(kUpToDateText);
}

void TMainFrm::ShowUpgrade(bool bShow) {
  if (!bShow) {
    if (g_UpgradeFrm && g_UpgradeFrm->Visible()) g_UpgradeFrm->Hide();
    return;
  }
  if (!g_UpgradeFrm) g_UpgradeFrm = std::make_unique<TUpgradeFrm>(*this);
  if (g_UpgradeFrm->Visible()) return;
  g_UpgradeFrm->Show();
  g_UpgradeFrm->ShowVer();
  rtl::Trace("upgrade-shown", 0, g_LastVer);
}
