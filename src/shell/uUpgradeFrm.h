// The upgrade dialog: a member of the dialog family that shows the running and the newest
// version. "升级" starts the updater Upgrade with the installer's address and SHA-256 and closes
// the shell; "取消" and the close button only hide it. Made on first use (g_UpgradeFrm) and
// destroyed with the main window; window thread only.
#pragma once

#include <memory>
#include <string>

#include "dialogs/uShellDialog.h"

class TMainFrm;

inline constexpr char kUpgradeCaption[] = "Vantri浏览器升级";
inline constexpr char kUpgradeProgram[] = "Upgrade";
inline constexpr char kCurrVerLabel[] = "您使用的Vantri浏览器版本：";
inline constexpr char kLastVerLabel[] = "当前最新Vantri浏览器版本：";
// Why "升级" is not offered, shown in the dialog as it opens: the configuration names no
// installer with its SHA-256 (the updater runs nothing it cannot check), or the updater is missing.
inline constexpr char kUpgradeIncompleteText[] = "升级信息不完整，无法升级。";
inline constexpr char kUpgradeNoUpdaterText[] = "找不到升级程序，无法升级。";
// Told when the updater would not start; the shell then stays.
inline constexpr char kUpgradeNoStartText[] = "无法启动升级程序。";

class TUpgradeFrm : public TShellDialog {
 public:
  explicit TUpgradeFrm(TMainFrm& main);

  // The skin: backdrop, close button and push buttons from the family's pass, fonts on the
  // form and the labels.
  void FormCreate();
  void InitUpgrade();
  // Reads Config.ini's version, installer address and hash together, then fills the labels and
  // offers "升级" only when the upgrade can be carried out, saying why not otherwise.
  void ShowVer();
  // Why the upgrade cannot be carried out with what ShowVer read; empty when it can.
  std::string UpgradeBlocker() const;
  void OKButClick();
  void ExitButClick() { Hide(); }
  void CloseButClick() { Hide(); }

  TShellImage Image1, Image2;
  TShellLabel RzLabel1, RzLabel2;
  TShellLabel ReasonLabel;  // why "升级" is not offered; hidden while it is
  TLumoIcoButton OKBut, ExitBut;

 private:
  void OfferUpgrade();
  TMainFrm& m_Main;
};

// The one upgrade dialog; null until first needed and after the main window went.
extern std::unique_ptr<TUpgradeFrm> g_UpgradeFrm;
