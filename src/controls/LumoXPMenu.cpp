/*
 * Owner-draws the popup menus of a form in the active skin's colours. A component reads the skin
 * name from User.ini and the menu colour and selection corner rect from that skin's Skin.xml.
 * While active, it puts its own measure and draw handlers on every item of the form's popup menus,
 * and it removes only those handlers again. Measuring and painting share the icon column rule and
 * TextLayout, so measured widths cover what is drawn. The global manager exists only while a skin
 * file does; it keeps the registered components and lends the active one's RenderPopupFrame to
 * popup windows.
 */
#include "controls/LumoXPMenu.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <pugixml.hpp>

#include "platform/gdiplus/GPGraphics.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "skin/uSkinControl.h"
#include "skin/uSkinReaders.h"

using namespace vcl;

// Null until a component is constructed while a skin file exists; Delete resets it when its last
// component leaves.
std::unique_ptr<TLumoXPMenuManager> g_XPMenuManager;
// Written by every LoadConfig and read by SkinXmlPath, so LoadConfig must run before the skin file
// is looked up.
std::string g_XPMenuSkinPath;

namespace {

// Items carrying this Tag keep whatever handlers they have when hooking; unhooking still clears
// handlers owned by this component.
constexpr std::intptr_t kUnhookedTag = 999;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// The skin file of the active skin, or empty when it does not exist.
std::string SkinXmlPath() {
  // Each step is matched without regard to case: program folder, then Skin, then the skin name,
  // then Skin.xml; any missing step gives an empty path.
  std::string folder = rtl::FindFileIgnoringCase(rtl::ProgramFolder(), "Skin");
  if (folder.empty()) return "";
  folder = rtl::FindFileIgnoringCase(folder, g_XPMenuSkinPath);
  if (folder.empty()) return "";
  std::string file = rtl::FindFileIgnoringCase(folder, "Skin.xml");
  return rtl::FileExists(file) ? file : "";
}

// A copy of a picture for drawing; one without any transparent pixel gets its bottom-left colour
// made transparent (the automatic transparency of the menus' pictures).
void CopyWithAutoTransparency(const TBitmap& src, TBitmap& dst) {
  dst.SetSize(src.Width(), src.Height());
  dst.Clear();
  bool anyTransparent = false;
  // Stops at the first pixel whose alpha is below 255.
  for (int y = 0; y < src.Height() && !anyTransparent; ++y)
    for (int x = 0; x < src.Width(); ++x)
      if ((src.PixelARGB(x, y) >> 24) < 255) {
        anyTransparent = true;
        break;
      }
  // The key is the bottom-left pixel; an empty bitmap gives key 0, and the loops below then do
  // nothing.
  std::uint32_t key = src.Height() > 0 ? src.PixelARGB(0, src.Height() - 1) : 0;
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      std::uint32_t p = src.PixelARGB(x, y);
      // Only pixels equal to the key in all four bytes become fully transparent; a picture that
      // already has transparency is copied unchanged.
      dst.SetPixelARGB(x, y, !anyTransparent && p == key ? 0 : p);
    }
}

// Alpha is dropped; MapBitmap puts the source alpha back.
TColor FromArgb(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Runs of equal pixels are converted once: the last source colour and its result are kept.
template <class F>
void MapBitmap(TBitmap& b, F convert) {
  // Example: a row of ten equal pixels calls convert once and reuses lastDst for the other nine.
  std::uint32_t lastSrc = 0, lastDst = 0;
  bool have = false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      std::uint32_t p = b.PixelARGB(x, y);
      std::uint32_t rgb = p & 0xFFFFFF;
      // Alpha is ignored in the comparison, so pixels differing only in alpha share one conversion
      // and keep their own alpha.
      if (!have || rgb != lastSrc) {
        TColor c = convert(FromArgb(p));
        lastSrc = rgb;
        lastDst = (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        have = true;
      }
      b.SetPixelARGB(x, y, (p & 0xFF000000) | lastDst);
    }
}

void Line(TCanvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

}  // namespace

// ---- manager ---------------------------------------------------------------------------------

TLumoXPMenuManager::TLumoXPMenuManager() {
  // The popup windows ask for their frame here (the Windows form hooked the popup windows).
  SetPopupFrameRenderer([](TCanvas& c, int w, int h, bool rtl) {
    // The manager is looked up at call time, so the frame always comes from whichever component is
    // active now; with none, false is returned.
    TLumoXPMenu* a = g_XPMenuManager ? g_XPMenuManager->ActiveXPMenu() : nullptr;
    return a && a->RenderPopupFrame(c, w, h, rtl);
  });
}

// Unregisters the callback so popup windows cannot reach a destroyed manager.
TLumoXPMenuManager::~TLumoXPMenuManager() { SetPopupFrameRenderer(nullptr); }

void TLumoXPMenuManager::Add(TLumoXPMenu* m) {
  FXPMenuList.push_back(m);
  AddForm(m->Form());
  // Only the first eligible component becomes active; later ones do not replace it.
  if (!FActiveXPMenu && m->Active() && !m->DisableSubclassing && !DisableSubclassing) FActiveXPMenu = m;
}

void TLumoXPMenuManager::Delete(TLumoXPMenu* m) {
  // The active role passes to another eligible component before this one leaves the list.
  if (FActiveXPMenu == m) UpdateActiveXPMenu(m);
  FXPMenuList.erase(std::remove(FXPMenuList.begin(), FXPMenuList.end(), m), FXPMenuList.end());
  // After the reset this object no longer exists, so nothing may follow that touches members.
  if (FXPMenuList.empty() && g_XPMenuManager.get() == this) g_XPMenuManager.reset();  // frees this
}

// The successor is the first other component, in registration order, that is active and allows
// subclassing; when there is none, both form lists are emptied.
void TLumoXPMenuManager::UpdateActiveXPMenu(TLumoXPMenu* m) {
  TLumoXPMenu* next = nullptr;
  if (!DisableSubclassing)
    for (TLumoXPMenu* c : FXPMenuList)
      if (c != m && c->Active() && !c->DisableSubclassing) {
        next = c;
        break;
      }
  if (!next) {
    FFormList.clear();
    FPendingFormsList.clear();
  }
  FActiveXPMenu = next;
}

void TLumoXPMenuManager::AddForm(TForm* f) {
  // Null and already listed forms are ignored, so the list holds no duplicates.
  if (f && !IsFormSubclassed(f)) FFormList.push_back(f);
}
void TLumoXPMenuManager::RemoveForm(TForm* f) {
  FFormList.erase(std::remove(FFormList.begin(), FFormList.end(), f), FFormList.end());
}
bool TLumoXPMenuManager::IsFormSubclassed(TForm* f) const {
  return std::find(FFormList.begin(), FFormList.end(), f) != FFormList.end();
}

// ---- component -------------------------------------------------------------------------------

TLumoXPMenu::TLumoXPMenu(TForm& AOwner) : FForm(&AOwner) {
  // The system menu font comes first; LoadConfig then sets the skin name that SkinXmlPath needs.
  GetSystemMenuFont(FFont);
  LoadConfig();
  std::string file = SkinXmlPath();
  if (!file.empty()) {
    pugi::xml_document doc;
    // A skin file that fails to load gives white; with no skin file, Color keeps the value it
    // already had.
    if (skinxml::LoadSkinDocument(file, doc)) {
      Color = GetXmlColor(doc);
      DivisionRect = GetcornerRect(doc);
    } else {
      Color = clWhite;
    }
  }
  // Set with or without Skin.xml: a component activated after a skin change otherwise drew
  // black disabled text and had no scratch picture for the selection.
  DisabledColor = clInactiveCaption;
  SeparatorColor = 0x0059AC;
  FSelectFontColor = FFont.Color();
  GrayLevel = 10;
  DimLevel = 30;
  IconWidth = 24;
  PopupMenuTag = 1;
  ImgBmp = std::make_unique<TBitmap>();
  // The FF colours used by the painter are snapshots, taken again by SetActive.
  DeriveDrawColors(FForm->Canvas());
  // Without a skin file no manager is made, and Loaded then registers nothing.
  if (!file.empty() && !g_XPMenuManager) g_XPMenuManager = std::make_unique<TLumoXPMenuManager>();
}

TLumoXPMenu::~TLumoXPMenu() {
  // Unhooks this component's handlers so the menus do not call into a destroyed object.
  if (FActive && FForm)
    for (TPopupMenu* m : PopupMenusOf(*FForm)) HookPopupMenu(m, false);
  if (g_XPMenuManager) {
    const auto& l = g_XPMenuManager->XPMenuList();
    // Membership is checked because Loaded may never have registered this component; Delete may
    // destroy the manager.
    if (std::find(l.begin(), l.end(), this) != l.end()) g_XPMenuManager->Delete(this);
  }
}

void TLumoXPMenu::Loaded() {
  // FRegistered prevents a second registration when Loaded runs again, as LoadStored calls it.
  if (g_XPMenuManager && !FRegistered) {
    g_XPMenuManager->Add(this);
    FRegistered = true;
  }
}

// Applies a fixed set of stored values, then activates and registers, in the order a form load
// would.
void TLumoXPMenu::LoadStored(TColor color, int iconWidth) {
  DimLevel = 30;
  GrayLevel = 10;
  TFont font;
  font.SetName("微软雅黑");
  font.SetHeight(-12);
  font.SetColor(clMenuText);
  SetFont(font);
  FSelectFontColor = font.Color();
  Color = color;
  DisabledColor = clInactiveCaption;
  SeparatorColor = 22956;
  IconWidth = iconWidth;
  AutoDetect = false;
  EdgeColor = clBlack;
  PopupMenuTag = 1;
  // SetActive re-reads Skin.xml, so the color argument survives only when no skin file exists.
  SetActive(true);  // stored values first, then the registration, as a form loads them
  Loaded();
}

void TLumoXPMenu::SetActive(bool Value) {
  // FActive is set even when the method returns early below, so the measure handler still treats
  // the component as active.
  FActive = Value;
  if (Value) {
    LoadConfig();
    std::string file = SkinXmlPath();
    pugi::xml_document doc;
    if (file.empty()) return;  // no skin file: the menus stay plain
    if (skinxml::LoadSkinDocument(file, doc)) {
      Color = GetXmlColor(doc);
      DivisionRect = GetcornerRect(doc);
    } else {
      Color = clWhite;
      // Same default corner rect as GetcornerRect uses.
      DivisionRect = {5, 2, 45, 20};
    }
    DeriveDrawColors(FForm ? FForm->Canvas() : nullptr);
    if (FForm)
      for (TPopupMenu* m : PopupMenusOf(*FForm)) HookPopupMenu(m, true);
  } else if (FForm) {
    // Deactivation unhooks the menus whether or not a skin file exists.
    for (TPopupMenu* m : PopupMenusOf(*FForm)) HookPopupMenu(m, false);
  }
  // No menu bar to redraw: the menus are measured and painted afresh at each opening.
}

void TLumoXPMenu::SetForm(TForm* Value) {
  if (Value == FForm) return;
  // The old form's menus are unhooked before switching and the new form's are hooked after.
  bool was = FActive;
  if (was) SetActive(false);
  FForm = Value;
  if (was) SetActive(true);
}

void TLumoXPMenu::SetSelectedPic(const std::string& Value) {
  // The name is kept even when the file is missing or unloadable; ImgSelect then keeps its
  // previous picture.
  FSelectedPic = Value;
  if (rtl::FileExists(Value))
    if (gp::IGPBitmap b = gp::TGPBitmap::FromFile(Value)) ImgSelect = b;
}

void TLumoXPMenu::InitComponent(TPopupMenu* Comp) {
  // Lets a popup menu created after activation be hooked too.
  if (FActive && Comp) HookPopupMenu(Comp, true);
}

void TLumoXPMenu::ActivateMenuItem(TMenuItem* Item, bool SubMenus) {
  if (!Item) return;
  // Handlers already present are kept; the ones added carry this component as owner, so unhooking
  // can tell them apart.
  if (Item->Tag != kUnhookedTag) {
    if (!Item->OnDrawItem)
      Item->OnDrawItem = TMenuDrawItemEvent(
          [this](TObject* s, TCanvas& c, TRect r, bool sel) { ItemDrawHandler(s, c, r, sel); }, this);
    if (!Item->OnMeasureItem)
      Item->OnMeasureItem = TMenuMeasureItemEvent(
          [this](TObject* s, TCanvas& c, int& w, int& h) { ItemMeasureHandler(s, c, w, h); }, this);
  }
  if (SubMenus)
    for (int i = 0; i < Item->Count(); ++i) ActivateMenuItem(Item->Items(i), true);
}

void TLumoXPMenu::HookPopupMenu(TPopupMenu* Menu, bool On) {
  // An empty menu keeps its OwnerDraw setting.
  if (!Menu || Menu->Items().Count() == 0) return;
  Menu->OwnerDraw = On;
  // Walks all nested items with an explicit stack, so no recursion depth limit applies.
  std::vector<TMenuItem*> stack;
  for (int i = 0; i < Menu->Items().Count(); ++i) stack.push_back(Menu->Items().Items(i));
  while (!stack.empty()) {
    TMenuItem* it = stack.back();
    stack.pop_back();
    if (On) {
      // Not recursive here, because the stack already visits every child.
      ActivateMenuItem(it, false);
    } else {
      // Handlers set by others are left in place.
      if (it->OnDrawItem.Owner() == this) it->OnDrawItem = nullptr;
      if (it->OnMeasureItem.Owner() == this) it->OnMeasureItem = nullptr;
    }
    for (int i = 0; i < it->Count(); ++i) stack.push_back(it->Items(i));
  }
}

void TLumoXPMenu::LoadConfig() {
  std::string ini = rtl::FindFileIgnoringCase(rtl::ProgramFolder(), "User.ini");
  if (ini.empty()) ini = rtl::PathJoin(rtl::ProgramFolder(), "User.ini");
  // As in both programs: a name that could leave the skins folder counts as "Default".
  g_XPMenuSkinPath = SafeSkinName(rtl::TIniFile(ini).ReadString("SKIN", "PATH", "Default"));
}

TColor TLumoXPMenu::GetXmlColor(const pugi::xml_document& doc) {
  // Reads root, then normal, then menu, then the color attribute; a missing attribute gives white,
  // an unreadable number gives 0xFFFFFF.
  pugi::xml_node menu = doc.document_element().child("normal").child("menu");
  pugi::xml_attribute a = menu.attribute("color");
  if (!a) return clWhite;
  return TColor(skinxml::ReadNumber(a.value(), 0xFFFFFF));
}

TRect TLumoXPMenu::GetcornerRect(const pugi::xml_document& doc) {
  pugi::xml_node item = doc.document_element().child("normal").child("menuitem");
  const TRect def{5, 2, 45, 20};
  // The default serves both a missing and an invalid attribute.
  return skinxml::ReadRect(item.attribute("corner").value(), def, def);
}

void TLumoXPMenu::GetSystemMenuFont(TFont& Font) {
  // The desktop names one font for its menus and everything else.
  std::string name;
  int points = 0;
  // On failure the font stays as it was.
  if (!SystemFont(name, points)) return;
  Font.SetName(name);
  Font.SetSize(points);
  Font.SetColor(clMenuText);
}

void TLumoXPMenu::DeriveDrawColors(TCanvas*) {
  // True for screen depths above 15 bits; it gates the fading of unselected icons.
  Is16Bit = ScreenDepth() > 15;
  FFColor = Color;
  FFSelectBorderColor = Color;
  FFSelectFontColor = FSelectFontColor;
  FFDisabledColor = DisabledColor;
  FFCheckedColor = clBlack;
  FFSeparatorColor = SeparatorColor;
}

// ---- measuring -------------------------------------------------------------------------------

void TLumoXPMenu::ItemMeasureHandler(TObject* Sender, TCanvas& ACanvas, int& Width, int& Height) {
  // An inactive component leaves the proposed size untouched.
  if (!FActive) return;
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  std::string text = item->IsLine() ? "" : item->Caption;
  std::string sc = ShortCutToText(item->ShortCut);
  // The "WWW" gap separates caption and shortcut, the same gap that TextLayout counts in Needed.
  if (!rtl::Trim(sc).empty()) text += sc + "WWW";
  ACanvas.Font() = FFont;
  // Five pixels of margin, and six more below for a submenu arrow.
  int w = ACanvas.TextWidth(StripAccessMarks(text)) + 5;
  if (item->Count() > 0) w += 6;
  int iw = 0, ih = 0;
  TPopupMenu* menu = item->GetParentMenu();
  if (menu && menu->Images && item->ImageIndex != -1) {
    iw = menu->Images->Width();
    ih = menu->Images->Height();
  } else {
    iw = item->Bitmap.Width();
    ih = item->Bitmap.Height();
  }
  // The column the painter will give the item, not whatever the last painted menu left behind.
  iw = std::max(iw, IconColumnOf(*item));
  // Example: w = 80 and iw = 24 with a proposed Width of 100 give 109.
  if (Width < w + iw) Width = w + iw + 5;
  // Never narrower than what the painter draws: the caption from its text box, in the same font,
  // the shortcut at its right, and the margin at the right.
  if (!item->IsLine()) Width = std::max(Width, TextLayout(*item, {0, 0, 0, 0}).Needed);
  if (item->IsLine()) {
    Height = 4;
    return;
  }
  int th = ACanvas.TextHeight(text.empty() ? "W" : StripAccessMarks(text));
  // Example: text height 16 gives 16 + 12 = 28, a 16-high icon gives 22, so h is 28 and Height at
  // least 30.
  int h = std::max(th + RoundHalfEven(th * 0.75), ih + 6);
  Height = std::max({Height, h, 30});
}

int TLumoXPMenu::IconColumnOf(const TMenuItem& Item) {
  TPopupMenu* menu = Item.GetParentMenu();
  // The same rule RenderMenuItem uses for IconWidth, so measuring and painting agree.
  return menu && menu->Images ? 24 : 8;
}

TLumoXPMenu::TItemText TLumoXPMenu::TextLayout(const TMenuItem& Item, const TRect& R) const {
  TItemText t;
  // A 1 x 1 scratch bitmap measures in FFont, apart from the canvas the menu passes in.
  TBitmap scratch(1, 1);
  TCanvas& c = scratch.Canvas();
  c.Font() = FFont;
  TPopupMenu* menu = Item.GetParentMenu();
  bool rtl = menu && menu->IsRightToLeft();
  int column = IconColumnOf(Item);
  int iconW = 0;
  if (menu && menu->Images && Item.ImageIndex != -1 && menu->Images->Image(Item.ImageIndex))
    iconW = menu->Images->Width();
  else if (Item.Bitmap.Width() > 0)
    iconW = Item.Bitmap.Width();
  // The text box of the painter (steps 4 and 11), in menu coordinates: the item bitmap's W.Left
  // of 4 lands on R.Left.
  int left = column < iconW ? iconW + 4 : column;
  if (rtl && column < iconW) left = iconW + 8;
  left += 3;
  // One extra pixel for a default item, which is drawn with shade passes shifted by up to one
  // pixel.
  int capW = c.TextWidth(StripAccessMarks(" " + Item.Caption)) + (Item.Default ? 1 : 0);
  std::string sc = ShortCutToText(Item.ShortCut);
  int scW = sc.empty() ? 0 : c.TextWidth(sc + " ");
  int th = c.TextHeight("W");
  int top = R.Top + (R.Height() - th) / 2;
  if (!rtl) {
    t.Caption = {R.Left + left, top, R.Left + left + capW, top + th};
    if (scW) t.ShortCut = {R.Right - kTextRightMargin - scW, top, R.Right - kTextRightMargin, top + th};
  } else {
    t.Caption = {R.Right - left - capW, top, R.Right - left, top + th};
    if (scW) t.ShortCut = {R.Left + kTextRightMargin, top, R.Left + kTextRightMargin + scW, top + th};
  }
  // Example: left 31, caption 60, no shortcut and no submenu give 31 + 60 plus kTextRightMargin.
  t.Needed = left + capW + kTextRightMargin + (scW ? c.TextWidth("WWW") + scW : 0) + (Item.Count() > 0 ? 6 : 0);
  return t;
}

// ---- painting --------------------------------------------------------------------------------

void TLumoXPMenu::ItemDrawHandler(TObject* Sender, TCanvas& ACanvas, TRect ARect, bool Selected) {
  // Only standard exceptions are caught; what was drawn before one stays.
  try {
    RenderMenuItem(dynamic_cast<TMenuItem*>(Sender), ACanvas, ARect, Selected);
  } catch (const std::exception&) {
    // what was painted so far stays
  }
}

void TLumoXPMenu::PaintSelection(TCanvas& target, const TRect& R, const TRect& W) {
  int w = R.Width() - 1, h = R.Height() - 1;
  if (w <= 0 || h <= 0) return;
  ImgBmp->SetSize(R.Width() - 1, R.Height() + 1);
  // Copies the already-filled background under the item into the scratch picture, one row down, so
  // the selection picture blends over it.
  ImgBmp->Canvas().CopyRect({0, 0, W.Right - 1 - W.Left, W.Bottom + 2 - W.Top - 1}, target,
                            {W.Left, W.Top + 1, W.Right - 1, W.Bottom + 2});
  if (ImgSelect) {
    gp::TGPGraphics g(ImgBmp->Canvas().Handle());
    const gp::TGPBitmap& pic = *ImgSelect;
    int pw = pic.GetWidth(), ph = pic.GetHeight();
    // DivisionRect gives margins: Left and Top directly, Right and Bottom measured from the far
    // edges. Example: {5, 2, 45, 20} on a 50 x 22 picture gives margins 5, 2, 5, 2.
    int L = DivisionRect.Left, T = DivisionRect.Top, Rc = pw - DivisionRect.Right, B = ph - DivisionRect.Bottom;
    auto piece = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
      // Pieces without width or height are skipped.
      if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
      g.DrawImage(pic, gp::TGPRectF(float(dx), float(dy), float(dw), float(dh)),
                  gp::TGPRectF(float(sx), float(sy), float(sw), float(sh)), gp::TUnit::Pixel);
    };
    // Negative margins or a target smaller than the margins scale the whole picture instead.
    if (w < L + Rc || h < T + B || L < 0 || T < 0 || Rc < 0 || B < 0) {
      // Smaller than the picture's margins: the whole picture scaled in, never nothing.
      piece(0, 0, w, h, 0, 0, pw, ph);
    } else {
      // Nine slices: corners keep their size, edges stretch along one axis and the centre along
      // both.
      int mw = w - L - Rc, mh = h - T - B, smw = pw - L - Rc, smh = ph - T - B;
      piece(0, 0, L, T, 0, 0, L, T);                        // top-left
      piece(w - Rc, 0, Rc, T, pw - Rc, 0, Rc, T);           // top-right
      piece(L, 0, mw, T, L, 0, smw, T);                     // top edge
      piece(0, h - B, L, B, 0, ph - B, L, B);               // bottom-left
      piece(w - Rc, h - B, Rc, B, pw - Rc, ph - B, Rc, B);  // bottom-right
      piece(L, h - B, mw, B, L, ph - B, smw, B);            // bottom edge
      piece(0, T, L, mh, 0, T, L, smh);                     // left edge
      piece(w - Rc, T, Rc, mh, pw - Rc, T, Rc, smh);        // right edge
      piece(L, T, mw, mh, L, T, smw, smh);                  // centre
    }
  }
  // Drawn one row below W.Top, matching the copy above.
  target.Draw(W.Left, W.Top + 1, *ImgBmp);
}

void TLumoXPMenu::RenderMenuItem(TMenuItem* Item, TCanvas& ACanvas, TRect R, bool Selected) {
  if (!Item) return;
  // Four extra columns on the left: W starts at x = 4, and the copy at R.Left - 4 puts W over R.
  TBitmap bmp(R.Width() + 4, R.Height());
  TCanvas& c = bmp.Canvas();
  TRect W{4, 0, R.Width() + 4, R.Height() + 1};
  c.Font() = FFont;
  bool separator = Item->IsLine();
  std::string text = " " + Item->Caption;
  TPopupMenu* menu = Item->GetParentMenu();
  bool rtl = menu && menu->IsRightToLeft();
  TImageList* images = menu ? menu->Images : nullptr;
  bool hasImage = false;
  if (images) {
    // IconWidth is set per item from whether the menu has an image list, overriding any stored
    // value.
    IconWidth = 24;
    hasImage = Item->ImageIndex != -1 && images->Image(Item->ImageIndex);
  } else {
    IconWidth = 8;
  }
  TBitmap icon;
  bool hasIcon = false;
  if (hasImage) {
    // Works on a copy so fading and greying never change the image list or the item's bitmap.
    CopyWithAutoTransparency(*images->Image(Item->ImageIndex), icon);
    hasIcon = true;
  } else if (Item->Bitmap.Width() > 0) {
    CopyWithAutoTransparency(Item->Bitmap, icon);
    hasIcon = true;
  }
  int iconW = hasIcon ? icon.Width() : 0;
  // Centres the 16-pixel icon box in the column: 24 gives 4, 8 gives -4.
  int d = (IconWidth - 16) / 2;
  TRect I{W.Left + d, W.Top + 1 + d, 0, 0};
  I.Right = I.Left + 16;
  I.Bottom = I.Top + 16;
  TRect C = hasIcon ? TRect{I.Left + 1, I.Top + 2, I.Left + 13, I.Top + 14}
                    : TRect{I.Left + 3, I.Top + 3, I.Left + 13, I.Top + 13};
  // An icon wider than the column widens the check rect toward the text.
  if (iconW > IconWidth) {
    if (rtl)
      C.Left = C.Right - iconW;
    else
      C.Right = C.Left + iconW;
  }
  TRect X;
  if (!rtl) {
    X = {W.Left + IconWidth, W.Top, W.Right, W.Bottom};
    if (W.Left + IconWidth < W.Left + iconW) X.Left = W.Left + iconW + 4;
  } else {
    X = {W.Left, W.Top, W.Right - IconWidth, W.Bottom};
    if (X.Right > W.Right - iconW) X.Right = W.Right - iconW - 8;
  }
  c.Brush().Style = bsSolid;
  c.Brush().Color = FFColor;
  // The fill starts at x = 0, so the four extra columns also get the menu colour.
  c.FillRect({W.Left - 4, W.Top, W.Right, W.Bottom});
  // 6., 7.
  if (Selected && Item->Enabled) PaintSelection(c, R, W);
  if (Item->Checked) RenderCheck(Item, C, c, hasIcon, Item->Enabled);
  if (hasIcon) RenderItemIcon(Item, c, rtl, Item->Checked, Item->Enabled, Selected, I, icon);
  if (separator) {
    // Example: an item 4 high gives the line at y = 2.
    int y = X.Top + RoundHalfEven((X.Bottom - X.Top) / 2.0);
    c.Pen().Color = FFSeparatorColor;
    c.Pen().Style = psSolid;
    c.Pen().Width = 1;
    if (rtl)
      Line(c, X.Left, y, X.Right - 7, y);
    else
      Line(c, X.Left + 7, y, X.Right, y);
  } else {
    if (rtl)
      X.Right -= 3;
    else
      X.Left += 3;
    // Centres a one-line text height in the text rect.
    X.Top += (X.Bottom - X.Top - c.TextHeight("W")) / 2;
    RenderItemText(Item, text, rtl, Item->Default, Item->Enabled, Selected, X, c, ShortCutToText(Item->ShortCut));
  }
  ACanvas.CopyRect({R.Left - 4, R.Top, R.Left - 4 + bmp.Width(), R.Top + bmp.Height()}, c,
                   {0, 0, bmp.Width(), bmp.Height()});
}

void TLumoXPMenu::RenderCheck(TMenuItem* Item, const TRect& C, TCanvas& ACanvas, bool HasIcon, bool Enabled) {
  ACanvas.Pen().Style = psSolid;
  ACanvas.Pen().Width = 1;
  ACanvas.Pen().Color = Enabled ? FFSelectBorderColor : FFDisabledColor;
  ACanvas.Brush().Style = bsSolid;
  // A disabled item keeps the brush colour it had.
  if (Enabled) ACanvas.Brush().Color = Color;
  if (Item->RadioItem) {
    if (!Item->Checked) return;
    if (HasIcon) {
      // With an icon a rounded frame surrounds it; without one a filled dot sits in a circle.
      ACanvas.RoundRect(C.Left, C.Top, C.Right, C.Bottom, 6, 6);
    } else {
      ACanvas.Ellipse(C.Left, C.Top, C.Right, C.Bottom);
      TRect dot{C.Left + 2, C.Top + 2, C.Right - 2, C.Bottom - 2};
      ACanvas.Brush().Color = ACanvas.Pen().Color;
      ACanvas.Ellipse(dot.Left, dot.Top, dot.Right, dot.Bottom);
    }
    return;
  }
  if (!Item->Checked) return;
  if (HasIcon) {
    ACanvas.Rectangle(C);
    return;
  }
  // The mark is drawn from five lines in the checked colour, or grey when disabled.
  ACanvas.Pen().Color = Enabled ? FFCheckedColor : FFDisabledColor;
  ACanvas.Rectangle(C);
  ACanvas.Pen().Color = Enabled ? clBlack : FFDisabledColor;
  Line(ACanvas, C.Left + 1, C.Top + 5, C.Left + 4, C.Bottom - 2);
  Line(ACanvas, C.Left + 2, C.Top + 5, C.Left + 4, C.Bottom - 3);
  Line(ACanvas, C.Left + 2, C.Top + 4, C.Left + 5, C.Bottom - 3);
  Line(ACanvas, C.Left + 4, C.Bottom - 3, C.Right + 2, C.Top - 1);
  Line(ACanvas, C.Left + 4, C.Bottom - 2, C.Right - 2, C.Top + 3);
}

void TLumoXPMenu::RenderItemIcon(TMenuItem*, TCanvas& ACanvas, bool RightToLeft, bool Checked, bool Enabled,
                                 bool Selected, const TRect& I, TBitmap& Icon) {
  int y = I.Top + 3;
  int x;
  // Example: IconWidth 24 and a 16-wide icon give x = I.Left + 3.
  if (Icon.Width() < IconWidth)
    x = I.Left + (IconWidth - Icon.Width()) / 2 - 1;
  else
    x = RightToLeft ? I.Right - Icon.Width() - 2 : I.Left + 2;
  // A selected enabled icon shifts one pixel up and left.
  if (Selected && Enabled && !Checked) {
    --x;
    --y;
  }
  // Unselected enabled icons are lightened by DimLevel, only on deeper screens.
  if (!Selected && Enabled && !Checked && Is16Bit) FadeBitmap(Icon, DimLevel);
  if (!Enabled) {
    // Disabled icons are turned grey, then lightened by 40 percent.
    GreyOutBitmap(Icon, GrayLevel);
    FadeBitmap(Icon, 40);
  }
  ACanvas.Draw(x, y, Icon);
}

void TLumoXPMenu::RenderItemText(TMenuItem*, const std::string& Text, bool RightToLeft, bool IsDefault,
                                 bool Enabled, bool Selected, TRect X, TCanvas& ACanvas, const std::string& ShortCut) {
  ACanvas.Font() = FFont;
  // Selection wins over disabled, so a selected disabled item uses the selected font colour.
  TColor color = Selected ? FFSelectFontColor : !Enabled ? FFDisabledColor : FFont.Color();
  ACanvas.Brush().Style = bsClear;
  TTextFlags flags = RightToLeft ? TTextFlags{dtRight, dtRtlReading} : TTextFlags{};
  flags.Include(dtExpandTabs);
  flags.Include(dtSingleLine);
  // Default items get four offset passes, each darkened from the pixel under its top-left corner.
  if (IsDefault && Enabled) {
    const struct {
      int dl, dt, dr, n;
    } shade[] = {{1, 0, 0, 30}, {1, 2, 1, 30}, {0, 1, 0, 40}, {1, 1, 1, 60}};
    for (const auto& s : shade) {
      TRect r{X.Left + s.dl, X.Top + s.dt, X.Right + s.dr, X.Bottom};
      // clNone falls back to the menu colour.
      TColor under = ACanvas.Pixel(r.Left, r.Top);
      ACanvas.Font().SetColor(DarkenRGB(under == clNone ? FFColor : under, s.n));
      ACanvas.DrawText(Text, r, flags);
    }
  }
  ACanvas.Font().SetColor(color);
  ACanvas.DrawText(Text, X, flags);
  // The shortcut goes in the same rect, inset 10 pixels on its trailing side and aligned there;
  // dtNoPrefix shows & literally.
  if (!ShortCut.empty()) {
    std::string sc = ShortCut + " ";
    TTextFlags f = flags;
    if (RightToLeft) {
      X.Left += 10;
      f.Exclude(dtRight);
    } else {
      X.Right -= 10;
      f.Include(dtRight);
    }
    f.Include(dtNoPrefix);
    ACanvas.DrawText(sc, X, f);
  }
  ACanvas.Brush().Style = bsSolid;
}

bool TLumoXPMenu::RenderPopupFrame(TCanvas& c, int w, int h, bool RightToLeft) {
  // FSettingWindowRng blocks re-entry; an empty size or a detached canvas returns false.
  if (FSettingWindowRng || w <= 0 || h <= 0 || !c.Attached()) return false;
  FSettingWindowRng = true;
  c.Brush().Color = clBlack;
  c.FrameRect({0, 0, w, h});
  c.Pen().Style = psSolid;
  c.Pen().Width = 1;
  c.Pen().Color = Color;
  c.Brush().Style = bsClear;
  if (RightToLeft)
    Line(c, w - 3, 2, w - 2, h - 1);
  else
    c.Rectangle(1, 2, 3, h - 1);
  // Rows 1-2 and h-3..h-2 repeat row 3, so the frame joins the items seamlessly.
  for (int x = 1; x < w - 1; ++x) {
    TColor p = c.Pixel(x, 3);
    // Pixels reading clNone are left alone.
    if (p == clNone) continue;
    for (int y : {1, 2, h - 3, h - 2})
      if (y > 0 && y < h - 1) c.SetPixel(x, y, p);
  }
  c.Rectangle(w - 3, 1, w - 1, h - 1);
  c.Brush().Style = bsSolid;
  FSettingWindowRng = false;
  return true;
}

// ---- colour routines -------------------------------------------------------------------------

TColor TLumoXPMenu::DarkenRGB(TColor Color, int n) {
  Color = ColorToRGB(Color);
  auto clamp = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
  // Green is lowered by two less than n: (200, 200, 200) with n = 30 gives (170, 172, 170).
  return RGB(clamp(GetRValue(Color) - n), clamp(GetGValue(Color) - n + 2), clamp(GetBValue(Color) - n));
}

TColor TLumoXPMenu::LightenRGB(TColor Color, int p) {
  Color = ColorToRGB(Color);
  p = std::min(p, 100);
  // Each channel moves p percent toward 255: 100 with p = 40 gives 162; p above 100 counts as 100.
  auto up = [p](int c) { return std::uint8_t(std::clamp(c + RoundHalfEven((255 - c) * p / 100.0), 0, 255)); };
  return RGB(up(GetRValue(Color)), up(GetGValue(Color)), up(GetBValue(Color)));
}

TColor TLumoXPMenu::GreyLevelColor(TColor Color, int n) {
  Color = ColorToRGB(Color);
  // The average of the three channels plus n, kept between 0 and 240: (30, 60, 90) with n = 10
  // gives 70.
  int v = std::min((GetRValue(Color) + GetGValue(Color) + GetBValue(Color)) / 3 + n, 240);
  v = std::max(v, 0);
  return RGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
}

void TLumoXPMenu::GreyOutBitmap(TBitmap& b, int n) {
  // Through MapBitmap, so alpha is kept and equal runs are converted once.
  MapBitmap(b, [n](TColor c) { return GreyLevelColor(c, n); });
}

void TLumoXPMenu::FadeBitmap(TBitmap& b, int p) {
  // Same path as greying, with LightenRGB.
  MapBitmap(b, [p](TColor c) { return LightenRGB(c, p); });
}
