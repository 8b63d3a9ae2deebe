// TMainFrm: the recommended sites of Collection.xml (folder buttons on their bar, a popup menu
// per folder, the same sites again in the "推荐" menu, a chosen site opened in the tab on show)
// and the default-browser registration of the tools menu. Window thread only.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>

#include "platform/os/DesktopIntegration.h"
#include "platform/os/OpenURL.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Trace.h"
#include "shell/uMainFrm.h"
#include "shell/uSetDefaultFrm.h"
#include "skin/uSkinControl.h"

namespace {

constexpr char kCollectionFile[] = "Collection.xml";

}  // namespace

// ---- loading ---------------------------------------------------------------------------------------

bool TMainFrm::LoadCollection() {
  const std::string path = rtl::PathJoin(m_ProgramFolder, kCollectionFile);
  std::string bytes;
  if (!rtl::FileExists(path) || !rtl::ReadFileContents(path, bytes)) return false;
  // 2. Parsed into the document the window keeps.
  if (!m_Collection) m_Collection = std::make_unique<pugi::xml_document>();
  std::vector<TCollectionFolderText> folders;
  if (!ParseCollectionText(std::move(bytes), *m_Collection, folders)) return false;
  m_CollectionList.clear();
  // 3. Every named folder gets its button; sites of a repeated name go to the first.
  for (TCollectionFolderText& folder : folders) {
    AddCollectionDir(folder.sDir);
    for (auto& site : folder.Sites) AddCollection(folder.sDir, std::move(site));
  }
  rtl::Trace("collection-loaded", int64_t(m_CollectionList.size()));
  return true;
}

void TMainFrm::AddCollectionDir(const std::string& sDir) {
  TLumoMemuButton& btn = SkinPanel->Make<TLumoMemuButton>();
  btn.SetName("CollectionBut" + std::to_string(m_CollectionList.size()));
  btn.Font().SetName(g_FontName);
  btn.Font().SetSize(g_FontSize);
  if (g_SkinControl) SkinCollectionButton(btn);
  auto dir = std::make_unique<TCollectionDir>(sDir, &btn);
  dir->pMemu = std::make_unique<vcl::TPopupMenu>(this);
  dir->pMemu->Images = &FavoritesImageList;
  dir->pMemu->AutoHotkeys = false;
  dir->pMemu->OnClose = [b = &btn](vcl::TObject*) { b->SetMemuState(msNone); };
  m_CollectionList.push_back(std::move(dir));
}

PCollectionDir TMainFrm::FindCollectionDir(const std::string& sDir) const {
  const std::string want = rtl::LowerAscii(rtl::Trim(sDir));
  for (auto& dir : m_CollectionList)
    if (rtl::LowerAscii(rtl::Trim(dir->sDir)) == want) return dir.get();
  return nullptr;
}

void TMainFrm::AddCollection(const std::string& sDir, std::unique_ptr<TCollectionNode> pNode) {
  // A second folder of the same name gets a button, but its sites go to the first.
  if (PCollectionDir dir = FindCollectionDir(sDir)) dir->CollectionList.push_back(std::move(pNode));
}

// ---- the bar and the menus -------------------------------------------------------------------------

void TMainFrm::SetCollectionPos() {
  vcl::TCanvas& canvas = *Canvas();
  canvas.Font().SetName(g_FontName);
  canvas.Font().SetSize(g_FontSize);
  int x = (g_SkinControl ? g_SkinControl->m_Collectionbar.statuspos.X : 0) + 10;
  for (size_t i = 0; i < m_CollectionList.size(); ++i) {
    TCollectionDir& dir = *m_CollectionList[i];
    TLumoMemuButton& btn = *dir.pCollectionBut;
    const int w = canvas.TextWidth(dir.sDir);
    btn.SetBounds(x, btn.Top(), w + 30, btn.Height());
    btn.SetCaption(dir.sDir);
    btn.Tag = intptr_t(i);
    btn.OnClick = [this](vcl::TObject* sender) { OnClickCollection(sender); };
    x += w + 40;
  }
}

void TMainFrm::AddCollectionToShowMemu(TCollectionDir& dir) {
  vcl::TMenuItem& root = dir.pMemu->Items();
  for (auto& node : dir.CollectionList) {
    vcl::TMenuItem& item = root.Add(node->sTitle, [this](vcl::TObject* s) { OnClickCollectionItem(s); });
    item.ImageIndex = 0;
    item.Tag = node->iTag;
  }
}

void TMainFrm::AddCollectionMemu() {
  for (auto& dir : m_CollectionList) AddCollectionToShowMemu(*dir);
}

void TMainFrm::AddMainCollectionMemu() {
  if (!CollectionMemu) return;
  vcl::TMenuItem& root = CollectionMemu->Items();
  for (auto& dir : m_CollectionList) {
    vcl::TMenuItem& folder = root.Add(dir->sDir);
    folder.ImageIndex = 1;
    folder.Tag = 0;
    for (auto& node : dir->CollectionList) {
      vcl::TMenuItem& item = root.Add(node->sTitle, [this](vcl::TObject* s) { OnClickCollectionItem(s); });
      item.ImageIndex = 0;
      item.Tag = node->iTag;
    }
  }
}

void TMainFrm::LoadCollectionBar() {
  if (!LoadCollection()) return;
  SetCollectionPos();
  AddCollectionMemu();
  AddMainCollectionMemu();
}

// ---- clicks ------------------------------------------------------------------------------------------

void TMainFrm::OnClickCollection(vcl::TObject* Sender) {
  if (m_bClose) return;
  auto* btn = dynamic_cast<TLumoMemuButton*>(Sender);
  if (!btn) return;
  // By the button's index: two folders of one name are two buttons, each with its own menu.
  const intptr_t index = btn->Tag;
  if (index < 0 || size_t(index) >= m_CollectionList.size()) return;
  TCollectionDir& dir = *m_CollectionList[size_t(index)];
  for (auto& other : m_CollectionList)
    if (other->pCollectionBut != btn) other->pCollectionBut->SetMemuState(msNone);
  PopupMenuOf(btn, dir.pMemu.get());
}

void TMainFrm::OnClickCollectionItem(vcl::TObject* Sender) {
  if (m_bClose) return;
  const auto* item = dynamic_cast<vcl::TMenuItem*>(Sender);
  const PCollectionNode node = [&]() -> PCollectionNode {
    if (!item) return nullptr;
    for (auto& dir : m_CollectionList)
      for (auto& n : dir->CollectionList)
        if (n->iTag == item->Tag) return n.get();
    return nullptr;
  }();
  // The list comes over plain http: only a web address is opened (javascript: would run in
  // the page on show).
  if (node && os::IsWebURL(node->sUrl)) PostHistoryBlock(Handle(), WM_MSG_SELECTURL, node->sTitle, node->sUrl);
  for (auto& dir : m_CollectionList) dir->pCollectionBut->SetMemuState(msNone);
}

// ---- default browser ---------------------------------------------------------------------------------

bool TMainFrm::SetDefaultSkiff() {
  os::TWebHandlerEntry e;
  e.Name = SHELL_CAPTION_NAME;
  e.ProgramPath = os::RunningProgramPath();
  std::string error;
  if (os::RegisterWebHandler(e, &error)) {
    rtl::Trace("default-browser", 1, e.ProgramPath);
    return true;
  }
  std::fprintf(stderr, "Qelm: could not make this program the default browser: %s\n", error.c_str());
  return false;
}

void TMainFrm::N27Click() {
  if (!m_SetDefaultFrm) {
    std::function<void()> setDefault = m_Options.SetDefault;
    if (!setDefault) setDefault = [this] { SetDefaultSkiff(); };
    m_SetDefaultFrm = std::make_unique<TSetDefaultFrm>(std::move(setDefault));
  }
  m_SetDefaultFrm->Show();
}
