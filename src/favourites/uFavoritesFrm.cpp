/*
 * Two favourites dialogs: a modal rename box and the add dialog, which files the current page into
 * the host's favourites store. The add dialog mirrors the store's folders in DirTreeView, tying
 * each node to its store entry by a key set with SetKey; FolderOf turns a node back into its
 * folder by that key, so each action looks the entry up again instead of holding a pointer. Each
 * change to the store is followed by PostSave, which posts WM_MSG_SAVEFAVORITES to the host's
 * window. A folder made from the menu reaches the store only once its name is accepted; one made
 * with the button is stored at once.
 */
#include "favourites/uFavoritesFrm.h"

#include "dialogs/uUserFont.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Messages.h"
#include "skin/uSkinControl.h"

using favourites::PMemuNodeInfo;
using favourites::TMemuNodeInfo;

namespace {

constexpr char kConfirm[] = "确 定";
constexpr char kCancel[] = "取 消";

// Parents and positions a control, setting the caption only when one is given, as edits and the
// tree get none.
void Place(vcl::TControl& c, vcl::TWinControl* parent, int x, int y, int w, int h, const char* caption = nullptr) {
  c.SetParent(parent);
  c.SetBounds(x, y, w, h);
  if (caption) c.SetCaption(caption);
}

}  // namespace

// ---- the rename dialog ------------------------------------------------------------------------

TSetDirNameFrm::TSetDirNameFrm(vcl::TForm* owner) : TFavoritesDialog(379, 151, "重命名", owner) {
  SetName("SetDirNameFrm");
  Place(CaptionLabel, this, 12, 9, 200, 17, "重命名");
  Place(RzLabel1, this, 30, 56, 70, 17, "新名称：");
  Place(DirEdt, this, 100, 52, 240, 21);
  Place(OKBut, this, 180, 108, 76, 22, kConfirm);
  Place(CancelBut, this, 266, 108, 76, 22, kCancel);
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  // The close button cancels rather than just hiding, so m_bOK is false and m_DirName empty
  // afterwards.
  CloseBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  // Enter in the edit confirms exactly as OK does.
  DirEdt.OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_RETURN) OKButClick();
  };
  AddLabel(RzLabel1);
  AddPushButton(OKBut, true);
  AddPushButton(CancelBut, false);
  // InitDialog comes after every label and push button is registered, so its font and skin pass
  // reaches all of them.
  InitDialog();
}

// The whole text is selected so typing replaces the old name.
void TSetDirNameFrm::SetEdtName(const std::string& sDirName) {
  DirEdt.SetText(sDirName);
  DirEdt.SelectAll();
}

// m_bOK and m_DirName are what N2Click reads once the modal run ends.
void TSetDirNameFrm::OKButClick() {
  m_bOK = true;
  m_DirName = DirEdt.Text();
  SetModalResult(vcl::mrOk);
  Close();
}

// Both outputs are reset so a cancelled run never leaves a name from an earlier confirm.
void TSetDirNameFrm::CancelButClick() {
  m_bOK = false;
  m_DirName.clear();
  SetModalResult(vcl::mrCancel);
  Close();
}

// ---- the add dialog -----------------------------------------------------------------------------

TFavoritesFrm::TFavoritesFrm(IFavoritesHost& host)
    : TFavoritesDialog(439, 392, kAddToFavoritesTitle, host.FavoritesOwner()), m_Host(host) {
  SetName("FavoritesFrm");
  Place(CaptionLabel, this, 12, 9, 200, 17, kAddToFavoritesTitle);
  Place(HintLabel, this, 20, 42, 300, 17, "将页面添加到收藏夹中");
  // The labels' column holds "创建到：" also in a 12-point font.
  Place(NameLabel, this, 16, 78, 66, 17, "名称：");
  Place(NameEdt, this, 85, 74, 330, 21);
  Place(AddressLabel, this, 16, 108, 66, 17, "地址：");
  Place(AddressEdt, this, 85, 104, 330, 21);
  Place(DirLabel, this, 16, 138, 66, 17, "创建到：");
  Place(DirTreeView, this, 85, 138, 330, 200);
  Place(CreateBut, this, 85, 352, 90, 22, "新建文件夹");
  Place(OKBut, this, 253, 352, 76, 22, kConfirm);
  Place(CancelBut, this, 339, 352, 76, 22, kCancel);
  DirTreeView.SetIndent(19);
  DirTreeView.RowSelect = true;
  DirTreeView.HotTrack = true;
  // The tree's menu gives new folder, rename and delete through N1Click, N2Click and N4Click.
  DirTreeView.SetPopupMenu(&ReNameMemu);
  ReNameMemu.Items().Add("新建文件夹", [this](vcl::TObject*) { N1Click(); });
  ReNameMemu.Items().Add("重命名", [this](vcl::TObject*) { N2Click(); });
  ReNameMemu.Items().Add("删除", [this](vcl::TObject*) { N4Click(); });
  ReNameMemu.AutoHotkeys = false;
  XPMenu.LoadStored(12972539, 24);
  XPMenu.Font().SetName(g_FontName);
  XPMenu.Font().SetSize(g_FontSize);
  // The menu's selection picture is set only when a skin control exists and the skin folder holds
  // its menuitemImage file.
  if (g_SkinControl)
    if (const std::string pic = DialogPicture(g_SkinControl->m_Normal.menuitemImage); !pic.empty())
      XPMenu.SetSelectedPic(pic);

  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  CreateBut.OnClick = [this](vcl::TObject*) { CreateButClick(); };
  DirTreeView.OnDblClick = [this](vcl::TObject*) { DirTreeViewDblClick(); };
  DirTreeView.OnEdited = [this](vcl::TObject*, vcl::TTreeNode* n, std::string& s) { DirTreeViewEdited(n, s); };
  DirTreeView.OnCancelEdit = [this](vcl::TObject*, vcl::TTreeNode* n) { DirTreeViewCancelEdit(n); };
  for (TShellLabel* l : {&HintLabel, &NameLabel, &AddressLabel, &DirLabel}) AddLabel(*l);
  AddPushButton(OKBut, true);
  AddPushButton(CancelBut, false);
  AddPushButton(CreateBut, true);
  // CreateBut's icon is cleared only after this call, because the skin pass gives every registered
  // push button its confirm or exit icon.
  InitDialog();
  CreateBut.ImgIcon = nullptr;  // the one push button without an icon
  CreateBut.SetIcoString("");
}

// Kept until OpenDir copies them into the edits.
void TFavoritesFrm::SetTitleURL(const std::string& sTitle, const std::string& sURL) {
  m_Title = sTitle;
  m_URL = sURL;
}

// Recurses through the store, adding only entries with bDir set and giving each node its entry's
// iKey; a folder's children come from its DirList, and bookmarks are skipped.
void TFavoritesFrm::AddFolders(vcl::TTreeNode* parent, const favourites::TNodeList& list) {
  for (const auto& n : list) {
    if (!n->bDir) continue;
    vcl::TTreeNode* node = DirTreeView.Items().AddChild(parent, n->sName);
    SetKey(node, n->iKey);
    AddFolders(node, *n->DirList);
  }
}

// Ending an open edit first lets DirTreeViewCancelEdit drop an unnamed new folder while
// m_bCreateDir still says so; the flag is then reset for the rebuilt tree.
void TFavoritesFrm::BuildFolders() {
  if (DirTreeView.IsEditing()) DirTreeView.EndEdit(false);
  m_bCreateDir = false;
  DirTreeView.Items().BeginUpdate();
  DirTreeView.Items().Clear();
  // The root's key 0 never resolves through FolderOf, so actions on the root go to the store's
  // top-level list instead.
  vcl::TTreeNode* root = DirTreeView.Items().AddChild(nullptr, kFavoritesRootText);
  SetKey(root, 0);
  AddFolders(root, m_Host.FavoritesStore().List());
  DirTreeView.Items().EndUpdate();
  DirTreeView.FullExpand();
}

// Rebuilds from the store, fills in the page's title and address and selects no folder, so OK does
// nothing until one is picked.
void TFavoritesFrm::OpenDir() {
  BuildFolders();
  NameEdt.SetText(m_Title);
  AddressEdt.SetText(m_URL);
  DirTreeView.SetSelected(nullptr);
}

// Rebuilds only while visible and only when some non-root node no longer resolves to a folder in
// the store. The selection is remembered by key, with ~0 for none, and restored on every node that
// still carries it.
void TFavoritesFrm::FavoritesReloaded() {
  if (!Visible()) return;
  bool stale = false;
  for (vcl::TTreeNode* n = DirTreeView.Items().GetFirstNode(); n && !stale; n = n->GetNext())
    if (n->Parent() && n != DirTreeView.EditingNode()) stale = FolderOf(n) == nullptr;
  if (!stale) return;
  const uint64_t selected = DirTreeView.Selected() ? KeyOf(DirTreeView.Selected()) : ~uint64_t(0);
  BuildFolders();
  for (vcl::TTreeNode* n = DirTreeView.Items().GetFirstNode(); n; n = n->GetNext())
    if (KeyOf(n) == selected) DirTreeView.SetSelected(n);
}

// Null for no node, for the root's key 0, for a key missing from the store, and for a key whose
// entry is a bookmark.
PMemuNodeInfo TFavoritesFrm::FolderOf(const vcl::TTreeNode* node) {
  if (!node || KeyOf(node) == 0) return nullptr;
  PMemuNodeInfo entry = favourites::FindByKey(m_Host.FavoritesStore().List(), KeyOf(node));
  return entry && entry->bDir ? entry : nullptr;
}

// Saving is left to the host's window through a posted message, so this returns before anything is
// written.
void TFavoritesFrm::PostSave() { vcl::PostMessage(m_Host.FavoritesHandle(), WM_MSG_SAVEFAVORITES, 0, 0); }

// The root files the bookmark at the store's top level and a folder into its DirList; the dialog
// is saved and hidden only after the entry is added.
void TFavoritesFrm::OKButClick() {
  vcl::TTreeNode* node = DirTreeView.Selected();
  if (!node) return;
  auto item = TMemuNodeInfo::NewItem(NameEdt.Text(), AddressEdt.Text(), -1);
  if (!node->Parent()) {
    m_Host.FavoritesStore().List().push_back(std::move(item));
  } else if (PMemuNodeInfo folder = FolderOf(node)) {
    folder->DirList->push_back(std::move(item));
  } else {
    return;  // the folder is gone: the dialog stays open
  }
  PostSave();
  Hide();
}

// Adds a child of the selected node, or of the first node when nothing is selected, under a fresh
// key from NewNodeKey and with the default folder name. Example: when the parent's level has
// reached kMaxFolderDepth, nothing is added.
vcl::TTreeNode* TFavoritesFrm::NewFolderNode() {
  vcl::TTreeNode* parent = DirTreeView.Selected();
  if (!parent) parent = DirTreeView.Items().GetFirstNode();
  if (!parent) return nullptr;  // no root node: the view was emptied
  if (parent->Level() >= favourites::kMaxFolderDepth) return nullptr;  // could not be read back
  vcl::TTreeNode* node = DirTreeView.Items().AddChild(parent, favourites::kNewFolderName);
  SetKey(node, favourites::NewNodeKey());
  DirTreeView.FullExpand();
  return node;
}

// The folder exists only in the tree until its name is accepted; m_bCreateDir tells
// DirTreeViewEdited to store it and DirTreeViewCancelEdit to drop it.
void TFavoritesFrm::N1Click() {
  vcl::TTreeNode* node = NewFolderNode();
  if (!node) return;
  m_bCreateDir = true;
  DirTreeView.SetSelected(node);
  node->EditText();
}

// The folder is stored at once under the default name, so the following edit is a plain rename.
void TFavoritesFrm::CreateButClick() {
  vcl::TTreeNode* node = NewFolderNode();
  if (!node) return;
  SaveTree(node);
  m_bCreateDir = false;
  DirTreeView.SetSelected(node);
  node->EditText();
}

// Puts a folder for the node into the store under its parent: the top-level list when the parent
// is the root, else the parent folder's DirList. The entry takes the node's key, so FolderOf finds
// it later, and a load id one above MaxLoadID of the top-level list. When the parent is missing or
// no longer resolves, nothing is stored or saved.
void TFavoritesFrm::SaveTree(vcl::TTreeNode* node) {
  favourites::TNodeList& list = m_Host.FavoritesStore().List();
  auto folder = TMemuNodeInfo::NewFolder(node->Text(), favourites::MaxLoadID(list) + 1);
  folder->iKey = KeyOf(node);
  vcl::TTreeNode* parent = node->Parent();
  if (parent && !parent->Parent()) {
    list.push_back(std::move(folder));
  } else if (PMemuNodeInfo into = FolderOf(parent)) {
    into->DirList->push_back(std::move(folder));
  } else {
    return;
  }
  PostSave();
}

// Only nodes that resolve to folders are renamed; the stored name is passed through CutField
// first.
void TFavoritesFrm::Rename(vcl::TTreeNode* node, const std::string& name) {
  PMemuNodeInfo folder = FolderOf(node);
  if (!folder) return;
  folder->sName = favourites::CutField(name);
  PostSave();
}

void TFavoritesFrm::DirTreeViewDblClick() {
  vcl::TTreeNode* node = DirTreeView.Selected();
  if (node && node->Parent()) node->EditText();  // the root node "收藏夹" is no folder
}

// The flag is read and cleared first so that any later edit counts as a rename. A blank name keeps
// the node's text: for a new folder the default name is then stored. A rename reaches the store
// only when the text changed.
void TFavoritesFrm::DirTreeViewEdited(vcl::TTreeNode* Node, std::string& S) {
  const bool create = m_bCreateDir;
  m_bCreateDir = false;
  if (rtl::Trim(S).empty()) S = Node->Text();  // a blank name is refused
  if (create) {
    Node->SetText(S);
    SaveTree(Node);
  } else if (S != Node->Text()) {
    Rename(Node, S);
  }
  DirTreeView.FullExpand();
}

void TFavoritesFrm::DirTreeViewCancelEdit(vcl::TTreeNode* Node) {
  // A new folder whose name was never accepted does not exist: its node goes with the edit.
  if (!m_bCreateDir) return;
  m_bCreateDir = false;
  Node->Delete();
}

void TFavoritesFrm::N2Click() {
  vcl::TTreeNode* node = DirTreeView.Selected();
  if (!node) return;
  const uint64_t key = KeyOf(node);
  // The box is a local that lives only for this call; m_SetDirNameFrm points at it only while it
  // runs.
  TSetDirNameFrm frm(this);
  frm.SetEdtName(node->Text());
  m_SetDirNameFrm = &frm;
  frm.ShowModal();
  m_SetDirNameFrm = nullptr;
  // The node may have gone meanwhile (a reload rebuilt the folders): look it up again.
  for (vcl::TTreeNode* n = DirTreeView.Items().GetFirstNode(); n; n = n->GetNext())
    if (KeyOf(n) == key && frm.m_bOK && !rtl::Trim(frm.m_DirName).empty()) {
      n->SetText(frm.m_DirName);
      Rename(n, frm.m_DirName);
      break;
    }
  DirTreeView.FullExpand();
}

// Deletes the node with its children from the tree, then the store entry with the same key, saving
// only when DeleteByKey reports a removal. Once the root is gone, NewFolderNode adds nothing until
// a rebuild.
void TFavoritesFrm::N4Click() {
  vcl::TTreeNode* node = DirTreeView.Selected();
  if (!node) return;
  const uint64_t key = KeyOf(node);
  const bool root = !node->Parent();
  node->Delete();
  if (root) return;  // the view empties; the favourites stay
  if (favourites::DeleteByKey(m_Host.FavoritesStore().List(), key)) PostSave();
}
