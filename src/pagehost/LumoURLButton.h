// TLumoURLButton: the start page's search-kind button (百度, Google, ...). Windowless, in the
// family of TLumoButton: it paints its state picture and caption into an off-screen bitmap over
// a copy of its parent's pixels and shows the bitmap in one copy.
//
// Its pictures come from the strip ImgMain, cut by DivisionUp and DivisionDown (cells side by
// side or, with DivisionType 1, stacked) and widened by the 3-slice caps ReSizeLeft/ReSizeRight.
// There is no hot cell. A left press while enabled shows the down state; the owning form sets
// the states of all its buttons in its click handler.
#pragma once

#include <memory>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace pagehost {

enum TURLButtonState { bsURLUp, bsURLDisabled, bsURLDown };
using TOnMouseEnter = vcl::TNotifyEvent;
using TOnMouseLeave = vcl::TNotifyEvent;

class TLumoURLButton : public vcl::TGraphicControl {
 public:
  TLumoURLButton();
  ~TLumoURLButton() override;

  // ---- pictures ----
  IGPBitmap ImgMain;  // the strip, assigned by the owning window
  IGPBitmap ImgUp, ImgDown;
  IGPBitmap ImgHot;  // never cut; stays unassigned unless code assigns it
  IGPBitmap ImgIcon;
  // Plain fields: setting them does nothing else.
  bool DivisionImg = false;
  int DivisionCount = 1;
  int DivisionType = 0;  // 0 cells side by side, 1 stacked; read by the cut
  vcl::TRect DivisionRect;  // stored only

  // Each cuts its cell of ImgMain (while DivisionImg) and widens it by the 3-slice caps.
  int DivisionUp() const { return fDivisionUp; }
  void SetDivisionUp(int n);
  int DivisionDown() const { return fDivisionDown; }
  void SetDivisionDown(int n);
  // Re-slice the pictures and repaint.
  int ReSizeLeft() const { return fReSizeLeft; }
  void SetReSizeLeft(int v);
  int ReSizeRight() const { return fReSizeRight; }
  void SetReSizeRight(int v);

  // ---- caption ----
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool CaptionShow() const { return fCaptionShow; }
  void SetCaptionShow(bool v);  // repaints only on a change
  // Stored and repainted; not used in drawing.
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  bool Center() const { return fCenter; }
  void SetCenter(bool v);
  bool ButtonDownOff() const { return fButtonDownOff; }
  void SetButtonDownOff(bool v) { fButtonDownOff = v; }

  TURLButtonState State() const { return fState; }
  void SetState(TURLButtonState s);  // stores and repaints

  vcl::TNotifyEvent OnReSize;  // never called
  // OnMouseEnter and OnMouseLeave (TControl's) are called when the mouse enters or leaves, and
  // the button repaints then.

  vcl::TBitmap& OffscreenBitmap() { return *FBmp; }

 protected:
  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  void Cut(int number, IGPBitmap& picture);
  void Slice(IGPBitmap& picture) const;

  std::unique_ptr<vcl::TBitmap> FBmp;
  TURLButtonState fState = bsURLUp;
  int fDivisionUp = -1, fDivisionDown = -1;
  int fReSizeLeft = 0, fReSizeRight = 0;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fCaptionShow = true, fAutoSize = true, fCenter = true, fButtonDownOff = false;
};

}  // namespace pagehost
