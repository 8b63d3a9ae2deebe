// TLumoIcoButton: the text button of the dialogs (OK and Cancel, the favourites dialogs' buttons,
// the start page's search button, the updater's exit button). Strip, cells, fallbacks, 3-slice,
// reflection and mouse handling are the skinned button's; it differs in three ways: the state
// picture is stretched over the whole button as a 9-grid by DivisionRect, a small icon may
// stand at its left edge, and the caption honours the text options (alpha, anti-aliasing,
// shadow) and the caption offsets.
#pragma once

#include <string>

#include "controls/LumoButton.h"

// The same four states as the skinned button's, in the same order (bsIcoExclusive = hot).
enum TIcoButtonState { bsIcoUp, bsIcoDisabled, bsIcoDown, bsIcoExclusive };

// The icon at its own size at (Left, (Height - its height) div 2); returns the caption's left
// edge (Left + icon width, or 0 without an icon).
int DrawLeftIcon(vcl::TCanvas& canvas, const IGPBitmap& icon, int Height, int Left = 3);

class TLumoIcoButton : public TLumoButtonBase {
 public:
  TLumoIcoButton();

  IGPBitmap ImgIcon;  // the icon at the left edge

  // A plain field here: setting it does nothing else.
  void SetDivisionImg(bool v) { StoreDivisionImg(v); }
  // Corner rectangle of the state picture, as a skin panel's TileRect; the setter only stores.
  vcl::TRect DivisionRect() const { return fDivisionRect; }
  void SetDivisionRect(const vcl::TRect& r) { fDivisionRect = r; }
  // Loads the file into ImgIcon only while no icon is loaded; repaints in every case. Windows
  // that re-skin assign ImgIcon themselves.
  const std::string& IcoString() const { return fIcoString; }
  void SetIcoString(const std::string& name);

  void Clone(TLumoIcoButton& Btn, bool IsFont) { CloneFrom(Btn, IsFont); }
  TIcoButtonState State() const { return TIcoButtonState(FState); }
  // The caption rectangle of the last paint (empty when no caption was drawn).
  vcl::TRect LastCaptionRect() const { return fLastCaptionRect; }
  // Icon and caption as one group in the middle of the button, IconGap pixels apart (the icon
  // otherwise stands at the left edge and the caption takes the rest).
  bool CenterIconAndCaption() const { return fCenterGroup; }
  void SetCenterIconAndCaption(bool v) {
    fCenterGroup = v;
    Invalidate();
  }
  static constexpr int IconGap = 3;
  // Where the icon stood at the last paint (empty without one).
  vcl::TRect LastIconRect() const { return fLastIconRect; }

 protected:
  void Paint() override;
  void TextChanged() override;

 private:
  vcl::TRect fDivisionRect;
  std::string fIcoString;
  vcl::TRect fLastCaptionRect, fLastIconRect;
  bool fCenterGroup = false;
};
