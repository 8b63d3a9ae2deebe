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

// The encoding its XML declaration names, lower-cased; empty when it names none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  const std::string decl = rtl::LowerAscii(bytes.substr(0, end));
  const size_t at = decl.find("encoding");
  if (at == std::string::npos) return {};
  const size_t q = decl.find_first_of("\"'", at);
  if (q == std::string::npos) return {};
  const size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string::npos) return {};
  return decl.substr(q + 1, q2 - q - 1);
}

bool IsGbkFamily(const std::string& encoding) {
  return encoding == "gbk" || encoding == "gb2312" || encoding == "gb18030" || encoding == "cp936";
}

std::string Short(std::string_view text) { return rtl::CutToGbkBytes(text, kCollectionTextBytes); }

}  // namespace

// ---- loading ---------------------------------------------------------------------------------------

bool TMainFrm::LoadCollection() {
  // 1.
  const std::string path = rtl::PathJoin(m_ProgramFolder, kCollectionFile);
  std::string bytes;
  if (!rtl::FileExists(path) || !rtl::ReadFileContents(path, bytes)) return false;
  // 2. A file that declares GBK is converted first; the parser reads UTF-8 from then on.
  if (!m_Collection) m_Collection = std::make_unique<pugi::xml_document>();
  pugi::xml_encoding encoding = pugi::encoding_auto;
  if (IsGbkFamily(DeclaredEncoding(bytes))) {
    bytes = rtl::GbkToUtf8(bytes);
    encoding = pugi::encoding_utf8;
  }
  if (!m_Collection->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, encoding)) {
    m_Collection->reset();
    return false;
  }
  m_CollectionList.clear();
  // 3. Folders are the document element's children; a blank name skips one, unnumbered.
  int32_t counter = 1;
  for (pugi::xml_node folder : m_Collection->document_element().children()) {
    if (folder.type() != pugi::node_element) continue;
    const std::string name = Short(rtl::Trim(folder.attribute("name").as_string()));
    if (name.empty()) continue;
    AddCollectionDir(name);
    for (pugi::xml_node site : folder.children()) {
      if (site.type() != pugi::node_element) continue;
      auto node = std::make_unique<TCollectionNode>();
      node->iTag = counter++;
      node->sTitle = Short(rtl::Trim(site.child("title").text().as_string()));
      // Whole: a cut address opens another page.
      node->sUrl = rtl::CutToUtf16Units(site.child("url").text().as_string(), kCollectionUrlUnits);
      node->sIcon = Short(site.child("icon").text().as_string());
      AddCollection(name, std::move(node));
    }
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
