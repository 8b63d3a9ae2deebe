/*
 * Implements the owner-driven tab button: the setters store a value and repaint, the division
 * setters cut a cell of ImgMain, and Paint composes the picture for the current State and the
 * caption in an off-screen bitmap. The cutting happens inside SetDivisionUp/Hot/Down, so ImgMain,
 * DivisionImg and DivisionCount must be set before them. The width is taken when the setter runs,
 * and nothing here cuts again on a resize. The button leaves the down state only when its owner
 * calls SetState.
 */
#include "controls/LumoTabButton.h"

#include "controls/LumoButton.h"
#include "controls/SkinnedStyle.h"

TLumoTabButton::TLumoTabButton() : FBmp(std::make_unique<vcl::TBitmap>()) {
  gp::InitFonts();
  // Default size of 75 x 25 until the owner sets bounds.
  SetBounds(0, 0, 75, 25);
  ApplySkinnedStyle(ControlStyle());
}

TLumoTabButton::~TLumoTabButton() = default;

void TLumoTabButton::SetState(TTabButtonState v) {
  FState = v;
  Invalidate();
}

void TLumoTabButton::Cut(int number, IGPBitmap& picture) {
  // A negative cell number, a missing ImgMain or a failed cut leaves picture as it was, yet the
  // old picture is still widened below.
  if (DivisionImg && number >= 0 && ImgMain) {
    if (IGPBitmap cell = CutStripCell(ImgMain, DivisionCount, fDivisionType, number, true)) picture = std::move(cell);
  }
  // Widened to the client width, also when nothing was cut; no caps.
  if (picture) {
    // Target is the client width at the picture's own height; the stretched span is the whole
    // picture width with zero caps, so the entire image is scaled horizontally.
    const vcl::TRect to{0, 0, ClientWidth(), picture->GetHeight()};
    if (IGPBitmap wide = MakeHStretchBitmap(picture, to, 0, 0, TSpan{0, picture->GetWidth()}))
      picture = std::move(wide);
  }
}

void TLumoTabButton::SetDivisionUp(int n) {
  fDivisionUp = n;
  Cut(n, ImgUp);
}

void TLumoTabButton::SetDivisionHot(int n) {
  fDivisionHot = n;
  Cut(n, ImgHot);
}

void TLumoTabButton::SetDivisionDown(int n) {
  fDivisionDown = n;
  Cut(n, ImgDown);
}

// Generates setters that store and repaint without comparing, so setting an equal value still
// repaints.
#define QELM_STORE_REPAINT(Setter, Type, field) \
  void TLumoTabButton::Setter(Type v) {         \
    field = v;                                  \
    Invalidate();                               \
  }
QELM_STORE_REPAINT(SetAlignment, TAlignment, fAlignment)
QELM_STORE_REPAINT(SetLayout, TTextLayout, fLayout)
QELM_STORE_REPAINT(SetCenter, bool, fCenter)
QELM_STORE_REPAINT(SetSelected, bool, fSelected)
QELM_STORE_REPAINT(SetTextAntiAlias, bool, fTextAntiAlias)
QELM_STORE_REPAINT(SetTextAlpha, uint8_t, fTextAlpha)
QELM_STORE_REPAINT(SetTextShadow, bool, fTextShadow)
QELM_STORE_REPAINT(SetTextShadowColor, vcl::TColor, fTextShadowColor)
QELM_STORE_REPAINT(SetTextShadowAlpha, uint8_t, fTextShadowAlpha)
QELM_STORE_REPAINT(SetTextShadowBlur, uint8_t, fTextShadowBlur)
QELM_STORE_REPAINT(SetAlphaDrawImg, int, fAlphaDrawImg)
#undef QELM_STORE_REPAINT

void TLumoTabButton::SetCaptionShow(bool v) {
  // Unlike the generated setters, an equal value causes no repaint.
  if (v == fCaptionShow) return;
  fCaptionShow = v;
  Invalidate();
}

// ImgMain and the division numbers are not taken, so a later SetDivision call on this button still
// cuts from its own ImgMain.
void TLumoTabButton::Clone(TLumoTabButton& Btn, bool IsFont) {
  ImgUp = Btn.ImgUp;
  ImgDown = Btn.ImgDown;
  ImgHot = Btn.ImgHot;
  SetCenter(Btn.Center());
  SetAlignment(Btn.Alignment());
  SetLayout(Btn.Layout());
  if (IsFont) Font().Assign(Btn.Font());
}

IGPGraphics TLumoTabButton::ToGPGraphics() { return std::make_unique<gp::TGPGraphics>(Canvas()->Handle()); }

void TLumoTabButton::Click() { vcl::TGraphicControl::Click(); }

void TLumoTabButton::Paint() {
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  // The control's current pixels become the background, so transparent parts of the picture blend
  // over what lies beneath.
  canvas.CopyRect(client, *Canvas(), client);
  // A missing hot or down picture falls back to ImgUp; with no picture at all only the background
  // and caption are drawn.
  IGPBitmap picture = FState == bsTabHot ? ImgHot : FState == bsTabDown ? ImgDown : ImgUp;
  if (!picture) picture = ImgUp;
  if (picture) {
    gp::TGPGraphics g(canvas.Handle());
    // Example: Width 75 and a 60-wide picture give x = 7; a picture wider than the control gives a
    // negative x and is clipped on both sides.
    const int x = fCenter ? (Width() - picture->GetWidth()) / 2 : 0;
    g.DrawImage(*picture, float(x), 0.f);
  }
  // Reset so LastCaptionRect is empty whenever no caption is drawn.
  fLastCaptionRect = {};
  if (fCaptionShow && !Caption().empty()) {
    canvas.Font().Assign(Font());
    if (!Enabled()) canvas.Font().SetColor(kDisabledText);
    vcl::TRect r = client;
    // Vertical centring: client height 25 and text height 15 give Top 5; r keeps its full width
    // and bottom.
    r.Top = (client.Height() - canvas.TextExtent(Caption()).cy) / 2;
    DrawShadowedCaption(canvas, r, Caption(), fTextShadow && Enabled(), fTextShadowColor, fTextAlpha, fAlignment,
                        fLayout, fTextAntiAlias);
    fLastCaptionRect = r;
  }
  // The composed buffer reaches the screen in one copy.
  Canvas()->CopyRect(client, canvas, client);
}

void TLumoTabButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
  // Only a button its owner made hot (or already down) takes a press.
  if (button == vcl::mbLeft && Enabled() && FState != bsTabUp) {
    // The state stays down after release; MouseUp does not reset it.
    FState = bsTabDown;
    Invalidate();
  }
}

void TLumoTabButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseUp(button, shift, x, y);
  // Only an up button is repainted on release; a down button waits for its owner.
  if (Enabled() && FState == bsTabUp) Invalidate();
}

void TLumoTabButton::EnabledChanged() {
  vcl::TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLumoTabButton::FontChanged() { Invalidate(); }

void TLumoTabButton::TextChanged() { Invalidate(); }
