// TMainFrm: the local favourites. The tree and its file (m_Favorites), the dynamic part of the
// favourites menu, the side panel with its tree view, adding, deleting and moving entries, and
// the .url shortcut folder's import and export. Every change is saved and reloaded at once.
#include <algorithm>
#include <map>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uMessageFrms.h"
#include "shell/uShellMessage.h"
#include "skin/uSkinControl.h"

using favourites::PMemuNodeInfo;
using favourites::TLoadResult;
using favourites::TNodeList;

namespace {

// Width of the side panel in pixels. Its left edge, top and height come from the skin in
// ShowFinishingPanel.
constexpr int kFinishingPanelWidth = 316;
// The value AskIE hands to SetSelectMaxCount for the import question; the export question gets
// kExportIECountdown.
constexpr int kImportIECountdown = 5;
constexpr int kExportIECountdown = 10;
enum : int { kItemImage = 0, kFolderImage = 1 };

// OpenDir stores each entry's iLoadID as the node's object data; this reads it back for GetNode
// lookups.
int32_t IdOf(const vcl::TTreeNode* node) { return int32_t(node->IntData()); }

// One line per control and place: the layout runs often, the places change seldom.
void TraceRect(std::map<std::string, std::string>& traced, const char* name, const vcl::TControl* c) {
  // When tracing is off this returns early, so no screen position or string is built on every
  // layout pass.
  if (!c || !rtl::TraceOn()) return;
  const vcl::TPoint p = c->ClientToScreen({0, 0});
  const std::string place = std::to_string(p.X) + " " + std::to_string(p.Y) + " " + std::to_string(c->Width()) + " " +
                            std::to_string(c->Height());
  // The map is keyed by control name. Its first lookup creates an empty string, and a formatted
  // place always contains spaces, so the first call for a name always traces.
  std::string& last = traced[name];
  if (last == place) return;
  last = place;
  rtl::Trace("favourites-ui", 0, std::string(name) + " " + place);
}

}  // namespace

std::string TMainFrm::FavoritesPath() const { return rtl::PathJoin(m_ProgramFolder, kFavoritesFile); }

// ---- start-up ----------------------------------------------------------------------------------

void TMainFrm::LoadFavoritesMenus() {
  // The handlers and view settings are bound before loading, so they are in place even when the
  // file is missing or broken and no menu is built.
  BindFavoritesHandlers();
  if (LoadFavorites()) AddFavoritesMemu();
}

void TMainFrm::BindFavoritesHandlers() {
  SetMessageHandler(WM_MSG_SAVEFAVORITES, [this](vcl::TMessage& m) { MsgSaveFavorites(m); });
  SetMessageHandler(WM_MSG_IMPORTIE, [this](vcl::TMessage& m) { MsgImportIE(m); });
  SetMessageHandler(WM_MSG_EXPORTIE, [this](vcl::TMessage& m) { MsgExportIE(m); });
  // The view uses FavoritesImageList, and kItemImage and kFolderImage index into it, so the
  // panel's tree and the menu show the same pictures.
  favoriteview->SetImages(&FavoritesImageList);
  favoriteview->DragMode = vcl::dmAutomatic;
  favoriteview->SetIndent(22);
  favoriteview->SetItemHeight(22);
  favoriteview->RowSelect = true;
  favoriteview->ShowLines = false;
  favoriteview->ShowButtons = false;  // everything is expanded; the GTK side shows no expanders
  favoriteview->SetShowRoot(false);
  favoriteview->ReadOnly = true;
  favoriteview->Font().SetName(g_FontName);
  favoriteview->Font().SetSize(g_FontSize);
  favoriteview->OnDblClick = [this](vcl::TObject*) { favoriteviewDblClick(); };
  favoriteview->OnDragOver = [this](vcl::TObject*, vcl::TObject*, int x, int y, vcl::TDragState, bool& ok) {
    favoriteviewDragOver(x, y, ok);
  };
  favoriteview->OnDragDrop = [this](vcl::TObject*, vcl::TObject*, int x, int y) { favoriteviewDragDrop(x, y); };
  side_Label->SetCaption(kOrganizeFavoritesCaption);
  side_favorite_But->SetHint(kOrganizeFavoritesCaption);
  side_favorite_But->SetShowHint(true);
  side_favorite_But->OnClick = [this](vcl::TObject*) { side_favorite_ButClick(); };
  side_favorite_But->OnMouseEnter = [this](vcl::TObject*) { side_favorite_ButMouseEnter(); };
  HideSideBut->SetHint("隐藏侧边栏");
  HideSideBut->SetShowHint(true);
  HideSideBut->OnClick = [this](vcl::TObject*) { HideSideButClick(); };
  FavoritesShowBut->SetHint(kOrganizeFavoritesCaption);
  FavoritesShowBut->SetShowHint(true);
  FavoritesShowBut->OnClick = [this](vcl::TObject*) { FavoritesShowButClick(); };
  addfavoritesbut->OnClick = [this](vcl::TObject*) { addfavoritesbutClick(); };
  delfavoritesbut->OnClick = [this](vcl::TObject*) { delfavoritesbutClick(); };
  // The mouse-up counts only when the button is released inside favoritebtn, so pressing and then
  // moving off the button does nothing.
  favoritebtn->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
    if (favoritebtn->ClientRect().Contains({x, y})) favoritebtnMouseUp(b);
  };
}

void TMainFrm::TraceFavoritesUi() {
  TraceRect(m_FavoritesUiTraced, "favoritebtn", favoritebtn);
  TraceRect(m_FavoritesUiTraced, "FavoritesShowBut", FavoritesShowBut);
  // The tree view is traced only while the side panel is shown.
  if (m_CurrShowFinishPnled) TraceRect(m_FavoritesUiTraced, "favoriteview", favoriteview);
  // The online state button that shows (both share one place).
  if (offlinebtn && offlinebtn->Visible()) TraceRect(m_FavoritesUiTraced, "offlinebtn", offlinebtn);
  if (onlinebtn && onlinebtn->Visible()) TraceRect(m_FavoritesUiTraced, "onlinebtn", onlinebtn);
}

// ---- the file -----------------------------------------------------------------------------------

bool TMainFrm::LoadFavorites() {
  // m_KeepFavoriteKeys is true only during the reload in SaveAndReloadFavorites; it asks Load to
  // keep each entry's key.
  const TLoadResult r = m_Favorites.Load(FavoritesPath(), m_KeepFavoriteKeys);
  // Broken and Damaged both warn the user, and Missing warns nobody. Damaged still returns true
  // with what was read, while Missing and Broken return false, so no menu is built.
  if (r == TLoadResult::Broken || r == TLoadResult::Damaged) NoteDamagedFavorites(r);
  if (r == TLoadResult::Missing || r == TLoadResult::Broken) return false;
  rtl::Trace("favourites-loaded", favourites::CountEntries(m_Favorites.List()));
  return true;
}

void TMainFrm::NoteDamagedFavorites(TLoadResult r) {
  const int read = favourites::CountEntries(m_Favorites.List());
  std::string text = std::string(kFavoritesDamagedText);
  if (r == TLoadResult::Damaged) {
    if (read > 0) text += "读出了损坏处之前的 " + std::to_string(read) + " 项。";
    int error = 0;
    // Returns the path of the set-aside copy, or an empty string with the cause left in error.
    const std::string kept = m_Favorites.KeepDamagedCopy(FavoritesPath(), &error);
    rtl::Trace("favourites-damaged", read, kept);
    if (!kept.empty())
      text += "原文件另存为 " + kept.substr(kept.rfind('/') + 1) + "。";
    else
      text += "原文件无法另存（" + rtl::WriteErrorText(error) + "），不会被覆盖。";
  } else {
    rtl::Trace("favourites-damaged", 0, "unreadable");
    text += "文件无法读取，不会被覆盖。";
  }
  TellUser(text);
}

bool TMainFrm::SaveFavorites() {
  const bool ok = m_Favorites.Save(FavoritesPath());
  if (ok) {
    rtl::Trace("favourites-saved", favourites::CountEntries(m_Favorites.List()));
  } else {
    const int error = m_Favorites.LastError();
    // A zero LastError means Save failed without a system error, and the message then reports
    // kFavoritesTooDeepText as the reason.
    const std::string reason = error ? rtl::WriteErrorText(error) : std::string(kFavoritesTooDeepText);
    rtl::Trace("favourites-save-failed", favourites::CountEntries(m_Favorites.List()), reason);
    TellUser(std::string(kFavoritesSaveFailedText) + "（" + reason + "）。" + kKeptForNextSaveText);
  }
  // The flag follows the last save's outcome: it stays set after a failure until a save succeeds
  // or ReloadFavorites clears it.
  m_FavoritesUnsaved = !ok;
  return ok;
}

void TMainFrm::MsgSaveFavorites(vcl::TMessage&) { SaveAndReloadFavorites(); }

void TMainFrm::SaveAndReloadFavorites() {
  // The menu's dynamic entries go first because both branches below add them again from the tree.
  ClearMemu();
  if (SaveFavorites()) {
    // The reload of what was just written keeps every entry's key, so open dialogs still name
    // the same folders.
    m_KeepFavoriteKeys = true;
    if (LoadFavorites()) AddFavoritesMemu();
    m_KeepFavoriteKeys = false;
  } else {
    // Not written: the tree in memory is what the user made; it stays, numbered as a load of
    // it would be, until a save succeeds.
    m_Favorites.Renumber();
    AddFavoritesMemu();
  }
  // After the menu, the skinned menus are refreshed, the panel's tree is rebuilt by OpenDir, and
  // an open add dialog is told through FavoritesReloaded.
  ActivateSkinnedMenus();
  OpenDir();
  if (m_FavoritesFrm) m_FavoritesFrm->FavoritesReloaded();
}

void TMainFrm::ReloadFavorites() {
  ClearMemu();
  if (LoadFavorites()) AddFavoritesMemu();
  // The flag is cleared whatever the load returns.
  m_FavoritesUnsaved = false;
  ActivateSkinnedMenus();
  OpenDir();
  if (m_FavoritesFrm) m_FavoritesFrm->FavoritesReloaded();
}

PMemuNodeInfo TMainFrm::GetNode(int32_t iDeleteID, bool bDeleteed) {
  // Looks up by iLoadID anywhere in the tree. The drop handler uses the four-argument form with
  // true to take ownership of the entry.
  return favourites::GetNode(m_Favorites.List(), iDeleteID, bDeleteed);
}

// ---- the menu ------------------------------------------------------------------------------------

std::string TMainFrm::GetShowCaption(const std::string& sCaption) {
  vcl::TCanvas& c = *Canvas();
  // Every reload measures every caption again, in the menu and in the panel: remember them
  // for the font they were measured with.
  const std::string font = c.Font().Name() + "/" + std::to_string(c.Font().Size());
  // The cache key is the font name and size, e.g. "Sans/9". Any change empties the cache, because
  // every width depends on the font.
  if (font != m_ShowCaptionFont) {
    m_ShowCaptions.clear();
    m_ShowCaptionFont = font;
  }
  if (auto it = m_ShowCaptions.find(sCaption); it != m_ShowCaptions.end()) return it->second;
  // At over 100000 entries the whole cache is dropped at once, not just the oldest entries.
  if (m_ShowCaptions.size() > 100000) m_ShowCaptions.clear();
  return m_ShowCaptions[sCaption] = MeasureShowCaption(sCaption);
}

std::string TMainFrm::MeasureShowCaption(const std::string& sCaption) {
  vcl::TCanvas& c = *Canvas();
  // A caption that fits is returned unchanged, with no ellipsis.
  if (c.TextWidth(sCaption) <= kMaxFavoriteCaptionWidth) return sCaption;
  // The caption is cut by code points rather than bytes, so a cut never splits a UTF-8 sequence.
  const std::u32string chars = rtl::Utf8ToUtf32(sCaption);
  auto prefix = [&](size_t n) { return rtl::Utf32ToUtf8(chars.substr(0, n)); };
  // The first prefix wider than the limit, by bisection (widths grow with the prefix).
  size_t lo = 0, hi = chars.size();  // prefix(lo) fits, prefix(hi) does not
  // The full caption is known to be too wide from the check above, so the invariant holds from the
  // start. Example: 10 chars where 6 fit gives mid 5 (lo=5), mid 7 (hi=7), mid 6 (lo=6), which
  // stops at hi=7 and yields prefix(6) plus "...".
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    (c.TextWidth(prefix(mid)) > kMaxFavoriteCaptionWidth ? hi : lo) = mid;
  }
  return prefix(hi - 1) + "...";
}

namespace {

// Folders first, then items, each group in list order; at every level.
void AddMenuLevel(TMainFrm& f, vcl::TMenuItem& parent, const TNodeList& list, std::vector<vcl::TMenuItem*>* top) {
  // Pass 0 adds folders and pass 1 adds items, so each level lists folders before items and keeps
  // their relative order.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& n : list) {
      if (n->bDir != (pass == 0)) continue;
      auto entry = std::make_unique<vcl::TMenuItem>();
      // Tag carries iLoadID so that OnClickFavoritesItem can find the entry again through GetNode.
      entry->Tag = n->iLoadID;
      if (n->bDir) {
        entry->Caption = n->sName;
        entry->ImageIndex = kFolderImage;
        // Nested levels pass nullptr, so only top-level entries are recorded, and ClearMemu
        // deletes just those.
        AddMenuLevel(f, *entry, *n->DirList, nullptr);
      } else {
        // Items show the measured, possibly shortened title; folder names are shown uncut.
        entry->Caption = f.GetShowCaption(n->sTitle);
        entry->ImageIndex = kItemImage;
        entry->OnClick = [&f](vcl::TObject* s) { f.OnClickFavoritesItem(s); };
      }
      // Add takes ownership and returns the added item; its address is what ClearMemu later looks
      // for.
      vcl::TMenuItem& added = parent.Add(std::move(entry));
      if (top) top->push_back(&added);
    }
}

}  // namespace

void TMainFrm::AddFavoritesMemu() {
  // Without a menu nothing is recorded, so ClearMemu has nothing to remove.
  if (!FavoritesMemu) return;
  AddMenuLevel(*this, FavoritesMemu->Items(), m_Favorites.List(), &m_FavoritesMenuItems);
}

void TMainFrm::ClearMemu() {
  if (!FavoritesMemu) return;
  vcl::TMenuItem& items = FavoritesMemu->Items();
  // Only what AddFavoritesMemu added: an entry numbered 9999 is one of them in a big tree.
  for (auto it = m_FavoritesMenuItems.rbegin(); it != m_FavoritesMenuItems.rend(); ++it)
    if (const int i = items.IndexOf(*it); i >= 0) items.Delete(i);
  m_FavoritesMenuItems.clear();
}

void TMainFrm::OnClickFavoritesItem(vcl::TObject* Sender) {
  auto* item = dynamic_cast<vcl::TMenuItem*>(Sender);
  if (!item) return;
  // A stale id or a folder id does nothing.
  PMemuNodeInfo node = GetNode(int32_t(item->Tag), false);
  if (!node || node->bDir) return;
  // Title and URL travel in a history block to the WM_MSG_SELECTURL handler, which shows the URL
  // and then runs gobtnClick.
  PostHistoryBlock(Handle(), WM_MSG_SELECTURL, node->sTitle, node->sUrl);
}

// ---- the side panel -------------------------------------------------------------------------------

void TMainFrm::OpenDir() {
  // BeginUpdate and EndUpdate bracket the rebuild so the view repaints once.
  favoriteview->Items().BeginUpdate();
  favoriteview->Items().Clear();
  // The lambda is held in a std::function so it can call itself for nested folders.
  std::function<void(vcl::TTreeNode*, const favourites::TMemuNodeInfo&)> add = [&](vcl::TTreeNode* parent,
                                                                                 const favourites::TMemuNodeInfo& n) {
    vcl::TTreeNode* node = favoriteview->Items().AddChildObject(parent, GetShowCaption(n.bDir ? n.sName : n.sTitle),
                                                                reinterpret_cast<void*>(intptr_t(n.iLoadID)));
    node->SetImageIndex(n.bDir ? kFolderImage : kItemImage);
    node->SetSelectedIndex(node->ImageIndex());
    if (n.bDir)
      for (const auto& c : *n.DirList) add(node, *c);  // below the top level: as stored
  };
  // The top level: folders first, then items.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& n : m_Favorites.List())
      if (n->bDir == (pass == 0)) add(nullptr, *n);
  favoriteview->Items().EndUpdate();
  // The view has no expand buttons, so every folder is opened here.
  favoriteview->FullExpand();
}

void TMainFrm::ShowFinishingPanel(bool bShow) {
  if (g_SkinControl) {
    // The panel's top is urlpanelstatuspos.X, and its height is SkinPanel's height plus Y minus X.
    // For example, 600 + 20 - 80 gives 540.
    const rtl::TPoint u = g_SkinControl->m_Distinctive.urlpanelstatuspos;
    FavoritesFinishingPanel->SetBounds(g_SkinControl->m_Tabbar.tabbkpanel.pos.Left, u.X, kFinishingPanelWidth,
                                       SkinPanel->Height() + u.Y - u.X);
  }
  FavoritesFinishingPanel->SetVisible(bShow);
}

void TMainFrm::ToggleFinishingPanel(bool bShow, bool bOpenDir) {
  // The flag is set first; TraceFavoritesUi reads it to decide whether to trace the view.
  m_CurrShowFinishPnled = bShow;
  // Repaints are coalesced: the panel, its parts and the sheets change in one.
  ShowFinishingPanel(bShow);
  SetElementPos(true);
  // Hiding the panel, or showing it without bOpenDir, leaves the tree as it is.
  if (bShow && bOpenDir) {
    side_favorite_But->SetState(bsTabDown);
    side_Label->SetCaption(kOrganizeFavoritesCaption);
    OpenDir();
  }
}

void TMainFrm::FavoritesShowButClick() { ToggleFinishingPanel(!m_CurrShowFinishPnled, true); }

void TMainFrm::HideSideButClick() { ToggleFinishingPanel(false, false); }

void TMainFrm::side_favorite_ButClick() { side_favorite_But->SetState(bsTabDown); }

void TMainFrm::side_favorite_ButMouseEnter() {
  // The hot state is set only when the button is not down, so hovering never undoes the pressed
  // look.
  if (side_favorite_But->State() != bsTabDown) side_favorite_But->SetState(bsTabHot);
}

void TMainFrm::favoritebtnMouseUp(vcl::TMouseButton Button) {
  if (Button == vcl::mbLeft) addfavoritesbutClick();
  else if (Button == vcl::mbRight) FavoritesShowButClick();
}

void TMainFrm::addfavoritesbutClick() {
  // The start tab offers nothing. Text and URL are copied under m_TabListCS, the lock guarding the
  // tab list.
  PTabRecord tab = HotTab();
  if (!tab || tab->TabType == tttStart) return;
  std::string text, url;
  {
    rtl::TLockGuard lock(m_TabListCS);
    text = tab->TabText;
    url = tab->URL;
  }
  if (text.empty() || url.empty()) return;
  // The dialog is created once and reused. Its folder list is refreshed by its OpenDir before it
  // shows.
  if (!m_FavoritesFrm) m_FavoritesFrm = std::make_unique<TFavoritesFrm>(*this);
  m_FavoritesFrm->SetTitleURL(text, url);
  m_FavoritesFrm->OpenDir();
  m_FavoritesFrm->Show();
}

void TMainFrm::favoriteviewDblClick() {
  vcl::TTreeNode* node = favoriteview->Selected();
  // Folders with children are skipped here; an empty folder is skipped by the bDir test below.
  if (!node || node->HasChildren()) return;
  PMemuNodeInfo entry = GetNode(IdOf(node), false);
  if (entry && !entry->bDir) CreateTab(entry->sUrl, true, tttURL);
}

void TMainFrm::delfavoritesbutClick() {
  vcl::TTreeNode* node = favoriteview->Selected();
  if (!node) return;
  // The id is read before node->Delete() destroys the node.
  const int32_t id = IdOf(node);
  node->Delete();
  // After DelFavorites removes the entry from the tree, the save-and-reload rebuilds the menu and
  // the panel.
  DelFavorites(m_Favorites.List(), id);
  SaveAndReloadFavorites();
}

void TMainFrm::favoriteviewDragDrop(int X, int Y) {
  vcl::TTreeNode* dragged = favoriteview->Selected();
  vcl::TTreeNode* target = dragged ? favoriteview->GetNodeAt(X, Y) : nullptr;
  // 1. A target that is an item or an empty nested folder, the dragged entry or below it: nothing.
  if (!target || (!target->HasChildren() && target->Parent())) return;
  PMemuNodeInfo folder = GetNode(IdOf(target), false);
  PMemuNodeInfo moving = GetNode(IdOf(dragged), false);
  if (!folder || !folder->bDir || !moving || favourites::IsInside(*moving, folder->iKey)) return;
  // Nor a move that would nest folders deeper than a file can hold.
  const int movingDepth = moving->bDir ? 1 + favourites::FolderDepth(*moving->DirList) : 0;
  if (favourites::LevelOf(m_Favorites.List(), folder->iKey) + movingDepth > favourites::kMaxFolderDepth) return;
  const vcl::THitTests hit = favoriteview->GetHitTestInfoAt(X, Y);
  const bool onItem = hit.Contains(vcl::htOnItem) || hit.Contains(vcl::htOnIcon);
  // Hits on any other part of the view refuse the drop.
  if (!onItem && !hit.Contains(vcl::htNowhere) && !hit.Contains(vcl::htOnIndent)) return;
  // 3. The view first, as the user sees it; the reload rebuilds it from the tree anyway.
  dragged->MoveTo(target, onItem ? vcl::naAddChild : hit.Contains(vcl::htNowhere) ? vcl::naAdd : vcl::naInsert);
  // 4. Into the target folder, whatever the hit test gave.
  std::unique_ptr<favourites::TMemuNodeInfo> taken;
  // Takes ownership of the moved entry out of the tree. folder stays reachable because IsInside
  // has ruled out it lying inside the moved entry.
  favourites::GetNode(m_Favorites.List(), moving->iLoadID, true, &taken);
  // The entry is appended last in the folder, whatever place MoveTo gave it in the view.
  if (taken) folder->DirList->push_back(std::move(taken));
  SaveAndReloadFavorites();
}

// ---- the shortcut folder ---------------------------------------------------------------------------

std::string TMainFrm::IEFavoritesFolder() {
  // The folder's path is read from User.ini in the program folder. An empty result is reported
  // through OnPrompt if set, else in a message box.
  const std::string path = GetIEFavoritesPath(rtl::PathJoin(m_ProgramFolder, "User.ini"));
  if (!path.empty()) return ResolveIEFavoritesPath(path);
  if (m_Options.OnPrompt) m_Options.OnPrompt(kIEFavoritesKeyError);
  else ShowShellMessage(kIEFavoritesKeyErrorCaption, kIEFavoritesKeyError);
  // An empty path makes ImportIE and ExportIE stop.
  return {};
}

namespace {

void AskIE(std::unique_ptr<TSelectFrm>& frm, vcl::HWND reply, const char* text, int count, uint32_t msg) {
  // The form is created on first use and kept in the caller's pointer; a question already on show
  // is not asked again.
  if (!frm) frm = std::make_unique<TSelectFrm>();
  if (frm->Visible()) return;
  frm->SetSelectCaption(text);
  frm->SetSelectMaxCount(count);
  frm->SetSelectMsgID(msg);
  // The answer comes back as msg to this window and is handled in MsgImportIE or MsgExportIE.
  frm->SetSelectParentHandle(reply);
  frm->Show();
  frm->ShowCaption();
}

}  // namespace

void TMainFrm::N55Click() { AskIE(m_SelectIEFrm, Handle(), kImportIEQuestion, kImportIECountdown, WM_MSG_IMPORTIE); }

void TMainFrm::IE1Click() { AskIE(m_ExportIEFrm, Handle(), kExportIEQuestion, kExportIECountdown, WM_MSG_EXPORTIE); }

void TMainFrm::MsgImportIE(vcl::TMessage& Msg) {
  // Only the low byte of WParam counts: 0x01 imports, while 0x100 does nothing.
  if (Msg.WParam & 0xFF) ImportIE();
}

void TMainFrm::MsgExportIE(vcl::TMessage& Msg) {
  if (Msg.WParam & 0xFF) ExportIE();
}

void TMainFrm::ImportIE() {
  const std::string folder = IEFavoritesFolder();
  if (folder.empty()) return;
  // The list is only scratch space: it is cleared before walking the folder and again after
  // merging.
  m_IEFavoritesList.clear();
  RecursiveIEDirFavorites(folder, m_IEFavoritesList);
  TIEImportCount count;
  // This calls the free function, not this member. It merges the list into the tree, fills the
  // counts, and returns false when nothing changed.
  const bool changed = ::ImportIE(m_IEFavoritesList, m_Favorites.List(), &count);
  m_IEFavoritesList.clear();
  rtl::Trace("favourites-import", 0, std::to_string(count.Added) + " added " + std::to_string(count.Skipped) + " skipped");
  // The message is posted, so the save and rebuild run later in MsgSaveFavorites.
  if (changed) vcl::PostMessage(Handle(), WM_MSG_SAVEFAVORITES, 0, 0);
}

void TMainFrm::ExportIE() {
  const std::string folder = IEFavoritesFolder();
  if (folder.empty()) return;
  // Export only reads the tree, so no save or reload follows.
  RecursiveExportIE(m_Favorites.List(), folder);
}
