// TLumoTabButton: a windowless three-state button whose state its owner sets (the favourites
// side-bar button): an up, hot or down picture cut from one strip and an optional caption. It
// keeps no hover state; the form sets State from its mouse-enter and click handlers.
#pragma once

#include <memory>

#include "controls/GDIPlusUse.h"
#include "controls/TabButtonState.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class TLumoTabButton : public vcl::TGraphicControl {
 public:
  TLumoTabButton();
  ~TLumoTabButton() override;

  IGPBitmap ImgMain;  // the strip, assigned by the form
  IGPBitmap ImgUp, ImgHot, ImgDown;
  TTabButtonState m_OldState = bsTabUp;  // for the owner; the control never reads it
  // Plain fields, set before the cell numbers.
  bool DivisionImg = false;
  int DivisionCount = 1;

  TTabButtonState State() const { return FState; }
  void SetState(TTabButtonState v);
  // Store only.
  int DivisionType() const { return fDivisionType; }
  void SetDivisionType(int v) { fDivisionType = v; }
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v) { fAutoSize = v; }
  // Each cuts its cell of ImgMain (cell n from x = n * width div DivisionCount) while
  // DivisionImg is set, then widens the picture to the client width.
  int DivisionUp() const { return fDivisionUp; }
  void SetDivisionUp(int n);
  int DivisionHot() const { return fDivisionHot; }
  void SetDivisionHot(int n);
  int DivisionDown() const { return fDivisionDown; }
  void SetDivisionDown(int n);

  // Store and repaint.
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool Center() const { return fCenter; }
  void SetCenter(bool v);
  bool Selected() const { return fSelected; }  // changes no drawing
  void SetSelected(bool v);
  bool TextAntiAlias() const { return fTextAntiAlias; }
  void SetTextAntiAlias(bool v);
  uint8_t TextAlpha() const { return fTextAlpha; }
  void SetTextAlpha(uint8_t v);
  bool TextShadow() const { return fTextShadow; }
  void SetTextShadow(bool v);
  vcl::TColor TextShadowColor() const { return fTextShadowColor; }
  void SetTextShadowColor(vcl::TColor v);
  // No effect at run time.
  uint8_t TextShadowAlpha() const { return fTextShadowAlpha; }
  void SetTextShadowAlpha(uint8_t v);
  uint8_t TextShadowBlur() const { return fTextShadowBlur; }
  void SetTextShadowBlur(uint8_t v);
  int AlphaDrawImg() const { return fAlphaDrawImg; }
  void SetAlphaDrawImg(int v);
  bool CaptionShow() const { return fCaptionShow; }
  void SetCaptionShow(bool v);  // repaints only on a change

  // Takes Btn's three pictures, Center, Alignment, Layout and, when IsFont, its font.
  void Clone(TLumoTabButton& Btn, bool IsFont);
  IGPGraphics ToGPGraphics();
  void Click() override;
  vcl::TRect LastCaptionRect() const { return fLastCaptionRect; }

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void EnabledChanged() override;
  void FontChanged() override;
  void ColorChanged() override {}
  void TextChanged() override;

 private:
  void Cut(int number, IGPBitmap& picture);

  TTabButtonState FState = bsTabUp;
  std::unique_ptr<vcl::TBitmap> FBmp;
  int fDivisionType = 0;
  bool fAutoSize = true;
  int fDivisionUp = -1, fDivisionHot = -1, fDivisionDown = -1;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fCenter = true, fSelected = false, fTextAntiAlias = false;
  uint8_t fTextAlpha = 255;
  bool fTextShadow = false;
  vcl::TColor fTextShadowColor = vcl::clBlack;
  uint8_t fTextShadowAlpha = 255, fTextShadowBlur = 1;
  int fAlphaDrawImg = 100;
  bool fCaptionShow = true;
  vcl::TRect fLastCaptionRect;
};
