// TLumoButton: the skinned push button of every window (window buttons, toolbar buttons with a
// caption under the picture, scroll buttons, small dialog buttons). Windowless: it paints its
// state picture, caption and highlight into an off-screen bitmap over a copy of what its parent
// has already painted, and shows the bitmap in one copy.
//
// Picture conventions the whole control family shares:
//  - ImgMain is the strip, cut into DivisionCount equal cells, side by side (DivisionType 0) or
//    stacked (1); cutting happens only while DivisionImg is True, in the cell-number setters.
//  - Cell numbers are 0-based, -1 for none; a missing state picture falls back to ImgUp.
//  - With both ReSizeLeft and ReSizeRight set, every state picture is widened to the control by
//    a 3-slice (caps unscaled, the middle repeated).
//  - ImgMirror is a faded upside-down copy of ImgUp drawn under the picture; ImgDisabled can be
//    made as a grey copy of ImgUp.
// The owning window loads the pictures and copies the skin's cells into the button; the button
// never reads the skin itself.
#pragma once

#include <functional>
#include <memory>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

// bsUp normal, bsDown pressed, bsExclusive hot (under the mouse); bsDisabled is never entered.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TCaptionShowStyle { tcssTopCenter, tcssCenter, tcssBottomCenter };
enum TCtrlSytle { csButton, csSysButton };

// Cell number of a DivisionCount-cell strip, side by side (DivisionType 0) or stacked (1), as a
// new picture; nullptr without a strip or for a negative number. A cell past the strip's end
// comes out fully transparent. EvenOrigins places cell n at n * size div count (the tab-style
// button), else at n * (size div count).
IGPBitmap CutStripCell(const IGPBitmap& strip, int DivisionCount, int DivisionType, int number,
                       bool EvenOrigins = false);

// The 3-slice: with both caps non-zero, picture becomes Client's size, the caps unscaled and the
// part between them repeated; otherwise it stays as it is.
void SliceToClient(IGPBitmap& picture, const vcl::TRect& Client, int ReSizeLeft, int ReSizeRight);

// A caption inside R in the canvas font: first, with Shadow, one pixel right and down in
// ShadowColor, then in place in the font colour; both at Alpha, anti-aliased per AntiAlias.
void DrawShadowedCaption(vcl::TCanvas& canvas, const vcl::TRect& R, std::string_view Caption, bool Shadow,
                         vcl::TColor ShadowColor, uint8_t Alpha, TAlignment Alignment, TTextLayout Layout,
                         bool AntiAlias);

using TDrawBoardEvent = std::function<void(vcl::TObject* Sender, vcl::TCanvas& aCanvas, TButtonState BtnState)>;

// What the skinned button and the icon button share: strip and cells, 3-slice, reflection,
// the disabled picture, Clone, the state picture choice and the mouse state machine. The two
// differ in how they paint and in a few properties.
class TLumoButtonBase : public vcl::TGraphicControl {
 public:
  ~TLumoButtonBase() override;

  // ---- pictures ----
  IGPBitmap ImgMain;  // the strip; loaded by the owning window
  IGPBitmap ImgUp, ImgDown, ImgHot, ImgSelected, ImgDisabled, ImgFocused, ImgHighlight;
  IGPBitmap ImgSelectedHot;  // filled only by code that assigns it
  IGPBitmap ImgMirror;       // the reflection, built from ImgUp
  // Plain fields: setting them does nothing else.
  int DivisionCount = 1;
  int DivisionType = 0;

  // Cell numbers. Up, Down, Hot and Disabled cut again on every set; Selected, Focused and
  // Highlight only when the number changes. None repaints.
  int DivisionUp() const { return fDivisionUp; }
  void SetDivisionUp(int n);
  int DivisionDown() const { return fDivisionDown; }
  void SetDivisionDown(int n);
  int DivisionHot() const { return fDivisionHot; }
  void SetDivisionHot(int n);
  int DivisionDisabled() const { return fDivisionDisabled; }
  void SetDivisionDisabled(int n);
  int DivisionSelected() const { return fDivisionSelected; }
  void SetDivisionSelected(int n);
  int DivisionFocused() const { return fDivisionFocused; }
  void SetDivisionFocused(int n);
  int DivisionHighlight() const { return fDivisionHighlight; }
  void SetDivisionHighlight(int n);

  // ---- caption and picture placement ----
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool CaptionShow() const { return fCaptionShow; }
  void SetCaptionShow(bool v);  // repaints only on a change
  int CaptionOffX() const { return fCaptionOffX; }
  void SetCaptionOffX(int v);
  int CaptionOffY() const { return fCaptionOffY; }
  void SetCaptionOffY(int v);
  int IconOffX() const { return fIconOffX; }
  void SetIconOffX(int v);
  int IconOffY() const { return fIconOffY; }
  void SetIconOffY(int v);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  int IconSize() const { return fIconSize; }
  void SetIconSize(int v);  // repaints only while AutoSize is False
  bool Stretch() const { return fStretch; }
  void SetStretch(bool v);
  bool Center() const { return fCenter; }
  void SetCenter(bool v);
  bool Selected() const { return fSelected; }
  void SetSelected(bool v);
  bool ButtonDownOff() const { return fButtonDownOff; }
  void SetButtonDownOff(bool v);
  int AlphaDrawImg() const { return fAlphaDrawImg; }
  void SetAlphaDrawImg(int v);
  bool DrawFrame() const { return fDrawFrame; }
  void SetDrawFrame(bool v) { fDrawFrame = v; }
  vcl::TColor DrawFrameColor() const { return fDrawFrameColor; }
  void SetDrawFrameColor(vcl::TColor v) { fDrawFrameColor = v; }

  // ---- reflection and 3-slice ----
  bool MirrorIcon() const { return fMirrorIcon; }
  void SetMirrorIcon(bool v);
  int MirrorHeight() const { return fMirrorHeight; }
  void SetMirrorHeight(int v);
  int MirrorAlphaHeight() const { return fMirrorAlphaHeight; }
  void SetMirrorAlphaHeight(int v);
  uint8_t MirrorStartAlpha() const { return fMirrorStartAlpha; }
  void SetMirrorStartAlpha(uint8_t v);
  int MirrorOffset() const { return fMirrorOffset; }
  void SetMirrorOffset(int v);
  int ReSizeLeft() const { return fReSizeLeft; }
  void SetReSizeLeft(int v);
  int ReSizeRight() const { return fReSizeRight; }
  void SetReSizeRight(int v);

  bool TextAntiAlias() const { return fTextAntiAlias; }
  void SetTextAntiAlias(bool v);
  uint8_t TextAlpha() const { return fTextAlpha; }
  void SetTextAlpha(uint8_t v);
  bool TextShadow() const { return fTextShadow; }
  void SetTextShadow(bool v);
  uint8_t TextShadowAlpha() const { return fTextShadowAlpha; }
  void SetTextShadowAlpha(uint8_t v);
  vcl::TColor TextShadowColor() const { return fTextShadowColor; }
  void SetTextShadowColor(vcl::TColor v);
  uint8_t TextShadowBlur() const { return fTextShadowBlur; }
  void SetTextShadowBlur(uint8_t v);
  bool TabStyle() const { return fTabStyle; }
  void SetTabStyle(bool v);
  TCtrlSytle CtrlSytle() const { return fCtrlSytle; }
  void SetCtrlSytle(TCtrlSytle v) { fCtrlSytle = v; }

  // Published on both buttons; the icon button never calls the first two.
  TDrawBoardEvent OnDrawBefore, OnDrawAfter;
  vcl::TNotifyEvent OnReSize;  // never called

  // ---- operations ----
  // ImgDisabled := a grey copy of ImgUp, when ImgUp is assigned.
  void CreateDisabledImg();
  void Click() override;
  // A graphics object on the control's own canvas.
  IGPGraphics ToGPGraphics();

  // ---- state, for the owner and tests ----
  bool DivisionImg() const { return fDivisionImg; }
  bool MouseOverButton() const { return FMouseOverButton; }
  bool IsFocused() const { return false; }  // a windowless control never has the focus
  bool IsCreateDisabledImg() const { return FIsCreateDisabledImg; }
  // The picture a paint in the current state shows (may be null).
  IGPBitmap ChooseStatePicture() const;
  vcl::TBitmap& OffscreenBitmap() { return *FBmp; }

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void EnabledChanged() override;
  void FontChanged() override;
  void TextChanged() override;
  void ColorChanged() override;

 protected:
  TLumoButtonBase();
  // Shares Btn's seven state pictures (the same bitmaps), takes its Center, Alignment, Layout
  // and, when IsFont, its font.
  void CloneFrom(TLumoButtonBase& Btn, bool IsFont);
  void StoreDivisionImg(bool v) { fDivisionImg = v; }
  // Places picture as the skinned button does, with BtnPoint the room kept for the caption.
  void PlacePicture(gp::TGPGraphics& g, const IGPBitmap& picture, int dx, int dy, vcl::TPoint BtnPoint);
  // The off-screen bitmap sized to the control, holding the parent's pixels under it.
  vcl::TCanvas& BeginOffscreen();
  // The off-screen bitmap onto the control's canvas in one copy.
  void ShowOffscreen();
  void DrawFrameOutline(vcl::TCanvas& canvas);
  // The text buttons' caption: the canvas takes the control font (grey when disabled); with
  // CaptionShow and a caption, top := box top + (box height - caption height) div 2, moved by
  // the caption offsets, drawn with the shadow and text options. The rectangle drawn, or empty.
  vcl::TRect DrawBoxCaption(vcl::TCanvas& canvas, vcl::TRect box);
  // The highlight picture (one pixel further while pressed) and the frame, when set.
  void DrawHighlightAndFrame(vcl::TCanvas& canvas);

  TButtonState FState = bsUp;

 private:
  // cells
  void CutCell(int number, IGPBitmap& picture);
  void Slice(IGPBitmap& picture) const;
  void SliceAll();
  void RebuildMirror();

 protected:
  bool FMouseOverButton = false;
  bool FIsCreateDisabledImg = false;
  std::unique_ptr<vcl::TBitmap> FBmp;

  bool fDivisionImg = false;
  int fDivisionUp = -1, fDivisionDown = -1, fDivisionHot = -1, fDivisionDisabled = -1;
  int fDivisionSelected = -1, fDivisionFocused = -1, fDivisionHighlight = -1;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fCaptionShow = true;
  int fCaptionOffX = 0, fCaptionOffY = 0, fIconOffX = 0, fIconOffY = 0;
  bool fAutoSize = true;
  int fIconSize = 32;
  bool fStretch = true, fCenter = true, fSelected = false, fButtonDownOff = false;
  int fAlphaDrawImg = 100;
  bool fDrawFrame = false;
  vcl::TColor fDrawFrameColor = vcl::clBlack;
  bool fMirrorIcon = false;
  int fMirrorHeight = 0, fMirrorAlphaHeight = 0;
  uint8_t fMirrorStartAlpha = 255;
  int fMirrorOffset = 0;
  int fReSizeLeft = 0, fReSizeRight = 0;
  bool fTextAntiAlias = false;
  uint8_t fTextAlpha = 255;
  bool fTextShadow = false;
  uint8_t fTextShadowAlpha = 255;
  vcl::TColor fTextShadowColor = vcl::clBlack;
  uint8_t fTextShadowBlur = 1;
  bool fTabStyle = true;
  TCtrlSytle fCtrlSytle = csButton;
};

class TLumoButton : public TLumoButtonBase {
 public:
  TLumoButton();

  // Stores and repaints.
  void SetDivisionImg(bool v);
  TCaptionShowStyle CaptionShowStyle() const { return fCaptionShowStyle; }
  void SetCaptionShowStyle(TCaptionShowStyle v) { fCaptionShowStyle = v; }
  // Room kept for the caption: the picture box loses X columns and Y rows.
  vcl::TPoint BtnPoint() const { return fBtnPoint; }
  void SetBtnPoint(vcl::TPoint v);
  void Clone(TLumoButton& Btn, bool IsFont) { CloneFrom(Btn, IsFont); }
  TButtonState State() const { return FState; }

  // The caption rectangle for a BW x BH bitmap and a TW x TH caption.
  static vcl::TRect CalcCaptionRect(TCaptionShowStyle Style, int BW, int BH, int TW, int TH, vcl::TPoint BtnPoint);
  // The caption rectangle of the last paint (empty when no caption was drawn).
  vcl::TRect LastCaptionRect() const { return fLastCaptionRect; }

 protected:
  // The caption offsets and text options are stored only: this button always draws its caption
  // opaque, without anti-aliasing and without shadow.
  void Paint() override;

 private:
  TCaptionShowStyle fCaptionShowStyle = tcssCenter;
  vcl::TPoint fBtnPoint;
  vcl::TRect fLastCaptionRect;
};
