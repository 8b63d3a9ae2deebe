// TMainFrm: the online favourites: the two state buttons, the online menu's commands, the four
// forms run modally, and the worker's replies. Everything here runs on the window thread; the
// worker only posts. A downloaded Favorites.xml replaces the local one here, on the window
// thread, and only when it parses, so it can never race the window's own saves.
#include <filesystem>
#include <string>

#include "favourites/uFavoritesDownFrm.h"
#include "favourites/uFavoritesNetFrm.h"
#include "favourites/uFavoritesThread.h"
#include "favourites/uFavoritesTree.h"
#include "platform/gdiplus/GPBitmap.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

// ---- the state buttons -----------------------------------------------------------------------

void TMainFrm::ShowOnlineState(bool online) {
  offlinebtn->SetVisible(!online);
  onlinebtn->SetVisible(online);
  rtl::Trace(online ? "favourites-online" : "favourites-offline", 0);
  TraceFavoritesUi();
}

void TMainFrm::offlinebtnClick() {
  if (!m_FavoritesWorker) return;
  TOnlineStyle result;
  {
    TFavoritesOnlineFrm frm(*m_FavoritesWorker);
    frm.ShowModal();
    result = frm.m_Result;
  }
  if (result != tosReg) return;
  TFavoritesRegFrm reg(*m_FavoritesWorker);
  reg.ShowModal();
}

void TMainFrm::onlinebtnClick() {
  if (!m_FavoritesWorker || !OnlinePopupMenu || !onlinebtn->Parent()) return;
  const vcl::TPoint at = onlinebtn->Parent()->ClientToScreen({onlinebtn->Left(), onlinebtn->Top() + onlinebtn->Height()});
  OnlinePopupMenu->Popup(at.X, at.Y);
}

// ---- the online menu ---------------------------------------------------------------------------

void TMainFrm::N41Click() {
  if (!m_FavoritesWorker) return;
  TFavoritesUploadFrm frm(*m_FavoritesWorker, FavoritesPath(), m_Options.UploadClock);
  frm.ShowModal();
}

void TMainFrm::N40Click() {
  if (!m_FavoritesWorker) return;
  gp::IGPBitmap mark;
  if (g_SkinControl) {
    std::string path = g_SkinControl->PicturePath(g_SkinControl->m_Skin.skinselecticoname);
    if (!path.empty()) mark = gp::TGPBitmap::FromFile(path);
  }
  std::string name;
  TDownStyle result;
  {
    TFavoritesDownFrm frm(*m_FavoritesWorker, mark);
    frm.ShowModal();
    result = frm.m_Result;
    name = frm.m_FavoritesName;
  }
  if (result == tdsOK) m_FavoritesWorker->SendFavoritesDownload(name);
}

void TMainFrm::N43Click() {
  if (!m_FavoritesWorker) return;
  m_FavoritesWorker->FavoritesDisConnect();
  ShowOnlineState(false);  // at once; the disconnect notice that follows changes nothing
}

// ---- the worker's replies ------------------------------------------------------------------------

void TMainFrm::MsgFavoritesReg(vcl::TMessage& Msg) {
  const auto result = static_cast<uint16_t>(Msg.WParam);
  if (result == FAV_OK) {
    ShowOnlineState(true);
    return;
  }
  std::string_view text = favourites::ResultText(FavoritesReg, result);
  if (!text.empty()) ShowPrompt(std::string(text));
}

void TMainFrm::MsgFavoritesOnline(vcl::TMessage& Msg) {
  const auto result = static_cast<uint16_t>(Msg.WParam);
  if (result == FAV_OK) {
    ShowOnlineState(true);
    return;
  }
  std::string_view text = favourites::ResultText(FavoritesOnline, result);
  if (!text.empty()) ShowPrompt(std::string(text));
}

void TMainFrm::MsgFavoritesOffline(vcl::TMessage&) {
  if (offlinebtn->Visible() && !onlinebtn->Visible()) return;  // already shown
  ShowOnlineState(false);
}

bool TMainFrm::ReplaceFavoritesFile(const std::string& bytes) {
  // The bytes go next to the file first; they replace it only when the store can read them.
  namespace fs = std::filesystem;
  const std::string target = FavoritesPath();
  const std::string staged = target + ".download";
  if (!rtl::ReplaceFileContents(staged, bytes)) return false;
  favourites::TFavoritesStore check;
  std::error_code ec;
  if (check.Load(staged) != favourites::TLoadResult::Loaded) {
    fs::remove(staged, ec);
    return false;
  }
  fs::rename(staged, target, ec);
  if (ec) {
    fs::remove(staged, ec);
    return false;
  }
  return true;
}

void TMainFrm::MsgFavoritesDown(vcl::TMessage& Msg) {
  const auto result = static_cast<uint16_t>(Msg.WParam);
  rtl::Trace("favourites-download", result);
  if (result != FAV_OK) {
    std::string_view text = favourites::ResultText(FavoritesDownload, result);
    if (!text.empty()) ShowPrompt(std::string(text));
    return;
  }
  auto block = Msg.TakeBlock<favourites::TFavoritesDownload>();
  if (!block || !ReplaceFavoritesFile(block->Bytes)) {
    ShowPrompt(std::string(favourites::ResultText(FavoritesDownload, FAV_ERR_SERVER)));
    return;
  }
  ReloadFavorites();  // the menus, the tree and the side panel from the new file, nothing saved
}
