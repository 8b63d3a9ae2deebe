// TSkinFrm: the skin chooser ("换肤界面"), opened modally by the caption bar's skin button and
// freed when it closes. Every skin folder under the program's "Skin/" shows as its preview
// with its name, two per row in one bitmap inside a scroll box; a click selects one and frames
// it with the selection frame; "使 用" writes the folder's name to User.ini [SKIN] PATH and
// posts $05F7 to the main window, which re-skins itself and the page host.
//
// Of the dialog family (uShellDialog.h), but only transient for the main window, not kept
// above, and skinned again on every show. Window thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/uList.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ScrollBox.h"
#include "dialogs/uShellDialog.h"

// One listed skin; owned by TSkinFrm::m_SkinList.
struct TSkinRecord {
  std::string sPath;  // program folder + "/Skin/" + sName
  std::string sName;  // the folder's name, whole (UTF-8 with a GBK form)
  vcl::TRect SkinRect;  // where its preview lies in m_SkinBmp (set while drawing)
};
using PSkinRecord = TSkinRecord*;

inline constexpr int kSkinTileHeight = 180;
inline constexpr int kSkinPreviewWidth = 300, kSkinPreviewHeight = 140;
// The frame drawn round a selected preview when no frame picture is found.
inline constexpr vcl::TColor kSkinFrameColor = 12949760;
inline constexpr char kSkinSaveFailedText[] = "无法保存皮肤设置";

// The bitmap of previews, drawn once and shown at its own size.
class TSkinImage : public vcl::TGraphicControl {
 public:
  const vcl::TBitmap* Picture = nullptr;

 protected:
  void Paint() override;
};

class TSkinFrm : public TShellDialog {
 public:
  // programFolder: where "Skin/" and "User.ini" are; mainWindow: where "使 用" posts $05F7.
  TSkinFrm(const std::string& programFolder, vcl::HWND mainWindow);
  ~TSkinFrm() override;

  // Fills the list ("默认" first, then the other real sub-folders in byte order of their
  // names) and returns its count.
  int GetSkinCount(TDoubleList& tSkinList);
  void DrawSkinBox();
  void DrawSkin(PSkinRecord pSkin, int iRow, int iCol);
  // Selects the skin whose preview holds (x, y) in the bitmap's coordinates.
  void DrawSelectSkin(int x, int y);
  void SkinImageMouseUp(int X, int Y) { DrawSelectSkin(X, Y); }
  void UseButClick();
  void OkButClick() { Close(); }
  void CloseButClick() { Close(); }

  PSkinRecord Skin(int index) { return static_cast<PSkinRecord>(m_SkinList.Items(index)); }
  int SkinCount() const { return m_SkinList.Count(); }
  int CurrSkinID() const { return m_CurrSkinID; }
  bool Scrolling() const { return m_bScroll; }
  vcl::TBitmap& SkinBmp() { return *m_SkinBmp; }

  // Tells the user why "使 用" did nothing; empty: a message window.
  std::function<void(const std::string& text)> OnMessage;

  TShellImage Image2;
  TShellLabel RzLabel1;
  vcl::TWinControl RzPanel1;
  vcl::TScrollBox SkinScrollBox;
  TLumoIcoButton UseBut, OkBut;

 private:
  // The file of the skin's own folder, else of the active skin's; empty when neither has it.
  std::string SelectPicture(const TSkinRecord& skin, const std::string& name) const;
  void DrawPreview(const TSkinRecord& skin, bool withName);

  std::string m_ProgramFolder;
  vcl::HWND m_MainWindow;
  TDoubleList m_SkinList;
  std::unique_ptr<vcl::TBitmap> m_SkinBmp;
  TSkinImage* m_SkinImage = nullptr;
  std::unique_ptr<TSkinImage> m_SkinImageOwner;
  int m_CurrSkinID = -1;
  bool m_bScroll = false;
};
