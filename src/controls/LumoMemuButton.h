// TLumoMemuButton: one entry of the main window's menu bar ("文件", "查看", ...) and of the
// recommended-sites bar's folders. It looks like the icon button (a 9-grid state picture by
// DivisionRect, an optional icon at the left, a caption) with only three state pictures, and has
// a sticky selected mode, MemuState, that keeps it pressed while its drop-down menu is open. The
// owner releases it (MemuState := msNone) on the next mouse press anywhere and when the
// application loses the focus.
#pragma once

#include <memory>
#include <string>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

// bsMemuDisabled is never entered.
enum TMemuButtonState { bsMemuUp, bsMemuDisabled, bsMemuDown, bsMemuHot };
enum TMemuState { msNone, msSelected };

using TOnMouseEnter = vcl::TNotifyEvent;
using TOnMouseLeave = vcl::TNotifyEvent;

class TLumoMemuButton : public vcl::TGraphicControl {
 public:
  TLumoMemuButton();
  ~TLumoMemuButton() override;

  IGPBitmap ImgMain;  // the strip
  IGPBitmap ImgUp, ImgDown, ImgHot, ImgIcon;
  // Plain fields.
  bool DivisionImg = false;
  int DivisionCount = 1;
  int DivisionType = 0;

  // Each cuts its cell and re-slices, every time (also for an unchanged number).
  int DivisionUp() const { return fDivisionUp; }
  void SetDivisionUp(int n);
  int DivisionDown() const { return fDivisionDown; }
  void SetDivisionDown(int n);
  int DivisionHot() const { return fDivisionHot; }
  void SetDivisionHot(int n);
  // Corner rectangle of the state picture; stored only.
  vcl::TRect DivisionRect() const { return fDivisionRect; }
  void SetDivisionRect(const vcl::TRect& r) { fDivisionRect = r; }
  // Replaces the icon from every existing file and paints; a missing file changes nothing.
  const std::string& IcoString() const { return fIcoString; }
  void SetIcoString(const std::string& name);
  // Setting it, to any value, paints the button.
  bool Drawed() const { return fDrawed; }
  void SetDrawed(bool v);
  // 3-slice caps of ImgUp, ImgDown and ImgHot.
  int ReSizeLeft() const { return fReSizeLeft; }
  void SetReSizeLeft(int v);
  int ReSizeRight() const { return fReSizeRight; }
  void SetReSizeRight(int v);
  bool CaptionShow() const { return fCaptionShow; }
  void SetCaptionShow(bool v);  // repaints only on a change
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  // Stored (the first two also repaint); no effect on drawing.
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  bool Center() const { return fCenter; }
  void SetCenter(bool v);
  bool ButtonDownOff() const { return fButtonDownOff; }
  void SetButtonDownOff(bool v) { fButtonDownOff = v; }
  // Stores, shows the up picture and repaints: how the owner releases the button.
  TMemuState MemuState() const { return fMemuState; }
  void SetMemuState(TMemuState v);

  // OnMouseEnter and OnMouseLeave (every control's) fire when the mouse enters or leaves.
  vcl::TNotifyEvent OnReSize;  // never called

  // Shares Btn's three state pictures; takes its Center, Alignment, Layout and, when IsFont,
  // its font.
  void Clone(TLumoMemuButton& Btn, bool IsFont);
  // Only sets the flag: the button keeps no disabled picture.
  void CreateDisabledImg() { FIsCreateDisabledImg = true; }
  bool IsCreateDisabledImg() const { return FIsCreateDisabledImg; }
  void Click() override;
  IGPGraphics ToGPGraphics();

  TMemuButtonState State() const { return FState; }
  vcl::TRect LastCaptionRect() const { return fLastCaptionRect; }

 protected:
  void Paint() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void EnabledChanged() override;
  void FontChanged() override;
  void TextChanged() override;

 private:
  void Cut(int number, IGPBitmap& picture);
  void SliceAll();

  TMemuButtonState FState = bsMemuUp;
  bool FIsCreateDisabledImg = false;
  std::unique_ptr<vcl::TBitmap> FBmp;
  int fDivisionUp = -1, fDivisionDown = -1, fDivisionHot = -1;
  vcl::TRect fDivisionRect;
  std::string fIcoString;
  bool fDrawed = false;
  int fReSizeLeft = 0, fReSizeRight = 0;
  bool fCaptionShow = true;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fAutoSize = true, fCenter = true, fButtonDownOff = false;
  TMemuState fMemuState = msNone;
  vcl::TRect fLastCaptionRect;
};
