// The skinned popup menus: TLumoXPMenu, a component of a form that owner-draws every popup menu
// of that form (flat menu colour, icon column, check and radio marks, separator line, default
// items' shade, shortcut at the right, and a 9-grid selection picture from the skin), and frames
// each open menu window in its colour. One process-wide manager, g_XPMenuManager, lists the
// components and chooses the one whose colour the frames use; it lives while a component is
// registered and installs the popup windows' frame renderer.
//
// The component reads User.ini [SKIN] PATH into g_XPMenuSkinPath and, from that skin's Skin.xml,
// the menu colour (normal/menu@color) and the selection picture's corner (normal/menuitem@corner).
// Window thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/GdiPlus.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace pugi {
class xml_document;
}

class TLumoXPMenu;

class TLumoXPMenuManager {
 public:
  TLumoXPMenuManager();
  ~TLumoXPMenuManager();
  void Add(TLumoXPMenu* AXPMenu);
  void Delete(TLumoXPMenu* AXPMenu);  // the last removal frees g_XPMenuManager
  void UpdateActiveXPMenu(TLumoXPMenu* AXPMenu);
  TLumoXPMenu* ActiveXPMenu() const { return FActiveXPMenu; }
  bool DisableSubclassing = false;
  void AddForm(vcl::TForm* f);
  void RemoveForm(vcl::TForm* f);
  bool IsFormSubclassed(vcl::TForm* f) const;
  bool IsComponentSubclassed(const void*) const { return false; }
  const std::vector<TLumoXPMenu*>& XPMenuList() const { return FXPMenuList; }

 private:
  std::vector<TLumoXPMenu*> FXPMenuList;
  TLumoXPMenu* FActiveXPMenu = nullptr;
  std::vector<vcl::TForm*> FFormList, FPendingFormsList;
};

extern std::unique_ptr<TLumoXPMenuManager> g_XPMenuManager;
extern std::string g_XPMenuSkinPath;

class TLumoXPMenu : public vcl::TObject {
 public:
  explicit TLumoXPMenu(vcl::TForm& AOwner);
  ~TLumoXPMenu() override;
  // The form calls it after setting the stored values: registers with the manager.
  void Loaded();
  // What our forms store for their component (the menu colour and the icon column differ, the
  // rest is alike: 12-pixel 微软雅黑 until the form gives the user's font), then activation and
  // Loaded, in the order a form loads them.
  void LoadStored(vcl::TColor color, int iconWidth);

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  vcl::TForm* Form() const { return FForm; }
  void SetForm(vcl::TForm* Value);
  vcl::TFont& Font() { return FFont; }
  void SetFont(const vcl::TFont& Value) { FFont.Assign(Value); }
  const std::string& SelectedPic() const { return FSelectedPic; }
  void SetSelectedPic(const std::string& Value);

  // stored; derived colours follow at the next activation
  vcl::TColor Color = vcl::clWhite;
  vcl::TColor SeparatorColor = vcl::clBlack;
  vcl::TColor DisabledColor = vcl::clGray;
  int IconWidth = 24;
  vcl::TRect DivisionRect{5, 2, 45, 20};
  std::uint8_t DimLevel = 0, GrayLevel = 0;
  bool AutoDetect = false, DisableSubclassing = false;
  vcl::TColor EdgeColor = vcl::clBlack;
  int PopupMenuTag = 0;
  std::string SkinPath;

  // drawing colours (DeriveDrawColors)
  vcl::TColor FSelectFontColor = vcl::clBlack;
  vcl::TColor FFColor = 0, FFSelectBorderColor = 0, FFSelectFontColor = 0, FFCheckedColor = 0, FFDisabledColor = 0,
              FFSeparatorColor = 0;
  bool Is16Bit = true;
  bool FSettingWindowRng = false;
  gp::IGPBitmap ImgSelect;
  std::unique_ptr<vcl::TBitmap> ImgBmp;

  void InitComponent(vcl::TPopupMenu* Comp);
  void ActivateMenuItem(vcl::TMenuItem* MenuItem, bool SubMenus);
  void HookPopupMenu(vcl::TPopupMenu* Menu, bool On);
  void LoadConfig();
  static vcl::TColor GetXmlColor(const pugi::xml_document& doc);
  static vcl::TRect GetcornerRect(const pugi::xml_document& doc);
  static void GetSystemMenuFont(vcl::TFont& Font);
  void DeriveDrawColors(vcl::TCanvas* ACanvas);

  // Where the painter puts an item's caption and shortcut in the item rectangle R (menu
  // coordinates), and the least row width that holds both with the margins: the caption starts
  // 3 pixels after the icon column (with the leading blank the painter adds) and everything
  // ends kTextRightMargin before the row's far edge.
  static constexpr int kTextRightMargin = 10;
  struct TItemText {
    vcl::TRect Caption, ShortCut;  // ShortCut empty when the item has none
    int Needed = 0;
  };
  TItemText TextLayout(const vcl::TMenuItem& Item, const vcl::TRect& R) const;
  // 24 in a menu with an image list, else 8: the icon column the painter gives the item.
  static int IconColumnOf(const vcl::TMenuItem& Item);

  void ItemMeasureHandler(vcl::TObject* Sender, vcl::TCanvas& ACanvas, int& Width, int& Height);
  void ItemDrawHandler(vcl::TObject* Sender, vcl::TCanvas& ACanvas, vcl::TRect ARect, bool Selected);
  void RenderMenuItem(vcl::TMenuItem* Item, vcl::TCanvas& ACanvas, vcl::TRect R, bool Selected);
  void RenderCheck(vcl::TMenuItem* Item, const vcl::TRect& C, vcl::TCanvas& ACanvas, bool HasIcon, bool Enabled);
  void RenderItemIcon(vcl::TMenuItem* Item, vcl::TCanvas& ACanvas, bool RightToLeft, bool Checked, bool Enabled,
                      bool Selected, const vcl::TRect& I, vcl::TBitmap& Icon);
  void RenderItemText(vcl::TMenuItem* Item, const std::string& Text, bool RightToLeft, bool IsDefault,
                      bool Enabled, bool Selected, vcl::TRect X, vcl::TCanvas& ACanvas, const std::string& ShortCut);
  // The frame of an open menu window, on its canvas; false when nothing was drawn.
  bool RenderPopupFrame(vcl::TCanvas& ACanvas, int w, int h, bool RightToLeft);

  static vcl::TColor DarkenRGB(vcl::TColor Color, int n);
  static vcl::TColor LightenRGB(vcl::TColor Color, int p);
  static vcl::TColor GreyLevelColor(vcl::TColor Color, int n);
  static void GreyOutBitmap(vcl::TBitmap& Bitmap, int n);
  static void FadeBitmap(vcl::TBitmap& Bitmap, int p);

 private:
  void PaintSelection(vcl::TCanvas& Target, const vcl::TRect& R, const vcl::TRect& W);
  bool FActive = false;
  vcl::TForm* FForm;
  vcl::TFont FFont;
  std::string FSelectedPic;
  bool FRegistered = false;
};
