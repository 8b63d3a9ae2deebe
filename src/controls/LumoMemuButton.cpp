/*
 * Paints a menu-bar entry off-screen over a copy of the parent's pixels: the state picture as a
 * 9-grid, the icon at the left and the caption after it. The DivisionUp, DivisionDown and
 * DivisionHot setters cut their cell from the ImgMain strip and 3-slice it to the client size by
 * ReSizeLeft and ReSizeRight. Changing either cap re-slices all three pictures. Mouse handlers
 * move FState between up, hot and down. A left press sets the sticky msSelected mode, which keeps
 * the entry down until SetMemuState releases it.
 */
#include "controls/LumoMemuButton.h"

#include "controls/LumoButton.h"
#include "controls/LumoIcoButton.h"
#include "controls/NineGrid.h"
#include "controls/SkinnedStyle.h"
#include "platform/rtl/System.h"

TLumoMemuButton::TLumoMemuButton() : FBmp(std::make_unique<vcl::TBitmap>()) {
  gp::InitFonts();
  SetBounds(100, 10, 75, 25);
  ApplySkinnedStyle(ControlStyle());
}

TLumoMemuButton::~TLumoMemuButton() = default;

// ---- cells ----

void TLumoMemuButton::Cut(int number, IGPBitmap& picture) {
  // A negative number, DivisionImg off, no strip or a failed cut keeps the picture as it is; the
  // picture is still sliced to the client below.
  if (DivisionImg && number >= 0 && ImgMain) {
    if (IGPBitmap cell = CutStripCell(ImgMain, DivisionCount, DivisionType, number)) picture = std::move(cell);
  }
  SliceToClient(picture, ClientRect(), fReSizeLeft, fReSizeRight);
}

void TLumoMemuButton::SliceAll() {
  for (IGPBitmap* p : {&ImgUp, &ImgDown, &ImgHot}) SliceToClient(*p, ClientRect(), fReSizeLeft, fReSizeRight);
}

void TLumoMemuButton::SetDivisionUp(int n) {
  fDivisionUp = n;
  Cut(n, ImgUp);
}

void TLumoMemuButton::SetDivisionDown(int n) {
  fDivisionDown = n;
  Cut(n, ImgDown);
}

void TLumoMemuButton::SetDivisionHot(int n) {
  fDivisionHot = n;
  Cut(n, ImgHot);
}

void TLumoMemuButton::SetReSizeLeft(int v) {
  fReSizeLeft = v;
  SliceAll();
  Invalidate();
}

void TLumoMemuButton::SetReSizeRight(int v) {
  fReSizeRight = v;
  SliceAll();
  Invalidate();
}

// ---- properties ----

void TLumoMemuButton::SetIcoString(const std::string& name) {
  fIcoString = name;
  if (name.empty() || !rtl::FileExists(name)) return;
  if (IGPBitmap icon = gp::TGPBitmap::FromFile(name)) ImgIcon = std::move(icon);
  Invalidate();
}

void TLumoMemuButton::SetDrawed(bool v) {
  fDrawed = v;
  Invalidate();
}

void TLumoMemuButton::SetCaptionShow(bool v) {
  // An unchanged value returns before the repaint.
  if (v == fCaptionShow) return;
  fCaptionShow = v;
  Invalidate();
}

void TLumoMemuButton::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoMemuButton::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoMemuButton::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoMemuButton::SetCenter(bool v) {
  fCenter = v;
  Invalidate();
}

void TLumoMemuButton::SetMemuState(TMemuState v) {
  fMemuState = v;
  // Either value resets the picture to up; MouseEnter or a later press picks hot or down again.
  FState = bsMemuUp;
  Invalidate();
}

void TLumoMemuButton::Clone(TLumoMemuButton& Btn, bool IsFont) {
  ImgUp = Btn.ImgUp;
  ImgDown = Btn.ImgDown;
  ImgHot = Btn.ImgHot;
  SetCenter(Btn.Center());
  if (IsFont) Font().Assign(Btn.Font());
  SetAlignment(Btn.Alignment());
  SetLayout(Btn.Layout());
}

void TLumoMemuButton::Click() { vcl::TGraphicControl::Click(); }

IGPGraphics TLumoMemuButton::ToGPGraphics() { return std::make_unique<gp::TGPGraphics>(Canvas()->Handle()); }

// ---- painting ----

void TLumoMemuButton::Paint() {
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  canvas.CopyRect(client, *Canvas(), client);
  fLastCaptionRect = {};
  // The disabled state, and a missing down or hot picture, both fall back to ImgUp.
  IGPBitmap picture = FState == bsMemuDown ? ImgDown : FState == bsMemuHot ? ImgHot : ImgUp;
  if (!picture) picture = ImgUp;
  int captionLeft = 0;
  if (picture) {
    // The stop rule leaves only the parent, caption included.
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
    captionLeft = DrawLeftIcon(canvas, ImgIcon, Height());
  }
  canvas.Font().Assign(Font());
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  if (fCaptionShow && !Caption().empty()) {
    vcl::TRect r = client;
    // Centres one text line vertically: a client bottom of 25 and a text height of 15 give a top
    // of 5.
    r.Top = (r.Bottom - canvas.TextExtent(Caption()).cy) / 2;
    r.Left = captionLeft;
    DrawShadowedCaption(canvas, r, Caption(), false, vcl::clBlack, 255, fAlignment, fLayout, false);
    fLastCaptionRect = r;
  }
  Canvas()->CopyRect(client, canvas, client);
}

// ---- input ----

void TLumoMemuButton::MouseEnter() {
  vcl::TGraphicControl::MouseEnter();  // OnMouseEnter
  // While the entry is selected, entering and leaving both keep the down picture, so the entry of
  // an open drop-down stays pressed.
  FState = fMemuState == msSelected ? bsMemuDown : bsMemuHot;
  Invalidate();
}

void TLumoMemuButton::MouseLeave() {
  vcl::TGraphicControl::MouseLeave();  // OnMouseLeave
  FState = fMemuState == msSelected ? bsMemuDown : bsMemuUp;
  Invalidate();
}

void TLumoMemuButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
  // OnMouseDown has already run for every button; only a left press on an enabled entry selects
  // it.
  if (button != vcl::mbLeft || !Enabled()) return;
  // Selected after OnMouseDown ran, so an owner that releases every entry on a press keeps
  // this one pressed.
  fMemuState = msSelected;
  FState = bsMemuDown;
  Invalidate();
}

void TLumoMemuButton::MouseMove(vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseMove(shift, x, y);
  // Only an entry that is not hot or down turns hot, so moves over a hot or pressed entry do not
  // repaint.
  if (Enabled() && FState != bsMemuDown && FState != bsMemuHot) {
    FState = bsMemuHot;
    Invalidate();
  }
}

void TLumoMemuButton::EnabledChanged() {
  vcl::TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLumoMemuButton::FontChanged() { Invalidate(); }

void TLumoMemuButton::TextChanged() { Invalidate(); }
