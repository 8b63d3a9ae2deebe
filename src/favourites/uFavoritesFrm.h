// The add-to-favourites dialog TFavoritesFrm and the rename dialog TSetDirNameFrm, both
// TFavoritesDialog (borderless, skinned from [normal], dragged by the backdrop, above and
// transient for their owner).
//
// The dialog changes the main window's tree in place and after every change posts
// WM_MSG_SAVEFAVORITES, whose handler saves the file and reloads. It reaches the tree only
// through IFavoritesHost. Its folder nodes carry the key of their entry (0 for the root node
// "收藏夹"), not the entry number, so they still name the same folders after a reload renumbered
// them; a key that names nothing does nothing. Window thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/LumoXPMenu.h"
#include "favourites/uFavoritesTree.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "favourites/uFavoritesDialog.h"

// The favourites changed: save and reload ($0401, no parameters).
inline constexpr uint32_t WM_MSG_SAVEFAVORITES = vcl::WM_USER + 1;

inline constexpr char kFavoritesRootText[] = "收藏夹";
inline constexpr char kAddToFavoritesTitle[] = "添加到收藏夹";

// What the favourites dialogs need of the main window.
class IFavoritesHost {
 public:
  virtual ~IFavoritesHost() = default;
  virtual favourites::TFavoritesStore& FavoritesStore() = 0;
  // Where WM_MSG_SAVEFAVORITES goes.
  virtual vcl::HWND FavoritesHandle() const = 0;
  virtual vcl::TForm* FavoritesOwner() = 0;
};

class TSetDirNameFrm : public TFavoritesDialog {
 public:
  explicit TSetDirNameFrm(vcl::TForm* owner);
  void SetEdtName(const std::string& sDirName);
  void OKButClick();
  void CancelButClick();

  bool m_bOK = false;
  std::string m_DirName;
  TShellLabel RzLabel1;
  vcl::TEdit DirEdt;
  TLumoIcoButton OKBut, CancelBut;
};

class TFavoritesFrm : public TFavoritesDialog {
 public:
  explicit TFavoritesFrm(IFavoritesHost& host);

  void SetTitleURL(const std::string& sTitle, const std::string& sURL);
  // Rebuilds the folder tree from the favourites and fills the two edits.
  void OpenDir();
  // After the main window reloaded the favourites: when a folder node no longer names a folder,
  // the folders are rebuilt; the two edits keep what the user typed.
  void FavoritesReloaded();

  void OKButClick();
  void CancelButClick() { Hide(); }
  void CreateButClick();
  void N1Click();  // "新建文件夹"
  void N2Click();  // "重命名"
  void N4Click();  // "删除"
  void DirTreeViewDblClick();
  void DirTreeViewEdited(vcl::TTreeNode* Node, std::string& S);
  void DirTreeViewCancelEdit(vcl::TTreeNode* Node);

  // The rename dialog while it is open (for tests), else null.
  TSetDirNameFrm* SetDirNameFrm() const { return m_SetDirNameFrm; }

  std::string m_Title, m_URL;
  bool m_bCreateDir = false;
  TShellLabel HintLabel, NameLabel, AddressLabel, DirLabel;
  vcl::TEdit NameEdt, AddressEdt;
  vcl::TTreeView DirTreeView;
  TLumoIcoButton OKBut, CancelBut, CreateBut;
  vcl::TPopupMenu ReNameMemu{this};
  // Draws ReNameMemu as every menu of the shell is drawn, in the user's font.
  TLumoXPMenu XPMenu{*this};

 private:
  static uint64_t KeyOf(const vcl::TTreeNode* node) { return reinterpret_cast<uintptr_t>(node->Data); }
  static void SetKey(vcl::TTreeNode* node, uint64_t key) { node->Data = reinterpret_cast<void*>(uintptr_t(key)); }
  void AddFolders(vcl::TTreeNode* parent, const favourites::TNodeList& list);
  void BuildFolders();
  // The new folder's node below the selected node (the root when none), in its inline edit.
  vcl::TTreeNode* NewFolderNode();
  // Creates the folder of a new node.
  void SaveTree(vcl::TTreeNode* node);
  void Rename(vcl::TTreeNode* node, const std::string& name);
  favourites::PMemuNodeInfo FolderOf(const vcl::TTreeNode* node);
  void PostSave();

  IFavoritesHost& m_Host;
  TSetDirNameFrm* m_SetDirNameFrm = nullptr;
};
