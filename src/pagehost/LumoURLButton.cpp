/*
 * Builds a windowless button whose up and down pictures are cells cut from the strip ImgMain and
 * fitted to the client rectangle with left and right caps. ImgMain, DivisionImg, DivisionCount and
 * DivisionType are plain fields, so they must be set before SetDivisionUp or SetDivisionDown,
 * which do the cutting. Each slice uses the client rectangle at the time of the call. Paint copies
 * the parent's pixels into an off-screen bitmap, stretches the state picture over it, draws the
 * caption and copies the bitmap back.
 */
#include "pagehost/LumoURLButton.h"

#include <algorithm>

#include "controls/LumoButton.h"
#include "controls/SkinnedStyle.h"

namespace pagehost {

TLumoURLButton::TLumoURLButton() : FBmp(std::make_unique<vcl::TBitmap>()) {
  gp::InitFonts();
  SetBounds(0, 0, 75, 25);
  vcl::TControlStyle& style = ControlStyle();
  style.Include(vcl::csCaptureMouse);
  style.Include(vcl::csClickEvents);
  style.Exclude(vcl::csOpaque);  // the parent paints first
}

TLumoURLButton::~TLumoURLButton() = default;

// ---- cells ----

void TLumoURLButton::Cut(int number, IGPBitmap& picture) {
  // Numbers below zero, such as the default -1, cut nothing. A false DivisionImg or a missing
  // strip leaves picture unchanged.
  if (!DivisionImg || number < 0 || !ImgMain) return;
  // Stacked only for type 1; every other type cuts side by side.
  IGPBitmap cell = CutStripCell(ImgMain, DivisionCount, DivisionType == 1 ? 1 : 0, number);
  // A failed cut keeps the earlier picture.
  if (!cell) return;
  Slice(cell);
  picture = std::move(cell);
}

void TLumoURLButton::Slice(IGPBitmap& picture) const {
  SliceToClient(picture, ClientRect(), fReSizeLeft, fReSizeRight);
}

void TLumoURLButton::SetDivisionUp(int n) {
  fDivisionUp = n;
  Cut(n, ImgUp);
}

void TLumoURLButton::SetDivisionDown(int n) {
  fDivisionDown = n;
  Cut(n, ImgDown);
}

void TLumoURLButton::SetReSizeLeft(int v) {
  fReSizeLeft = v;
  // Re-slices every stored picture, including ImgHot, which is never cut.
  for (IGPBitmap* p : {&ImgUp, &ImgDown, &ImgHot}) Slice(*p);
  Invalidate();
}

void TLumoURLButton::SetReSizeRight(int v) {
  fReSizeRight = v;
  for (IGPBitmap* p : {&ImgUp, &ImgDown, &ImgHot}) Slice(*p);
  Invalidate();
}

// ---- plain properties ----

void TLumoURLButton::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoURLButton::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoURLButton::SetCaptionShow(bool v) {
  if (v == fCaptionShow) return;
  fCaptionShow = v;
  Invalidate();
}

void TLumoURLButton::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoURLButton::SetCenter(bool v) {
  fCenter = v;
  Invalidate();
}

void TLumoURLButton::SetState(TURLButtonState s) {
  fState = s;
  Invalidate();
}

// ---- painting ----

void TLumoURLButton::Paint() {
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  canvas.CopyRect(client, *Canvas(), client);
  // The down picture only while down; every other state (and a missing picture) shows up.
  IGPBitmap picture = fState == bsURLDown && ImgDown ? ImgDown : ImgUp;
  if (picture) {
    gp::TGPGraphics g(canvas.Handle());
    // Stretched over the whole control, whatever the picture's own size.
    g.DrawImage(*picture, gp::TGPRectF(0, 0, float(Width()), float(Height())));
  }
  canvas.Font().Assign(Font());
  // The disabled text colour replaces the assigned font's colour.
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  if (fCaptionShow && !Caption().empty()) {
    const int th = canvas.TextExtent(Caption()).cy;
    vcl::TRect r = client;
    // For example, with a client height of 25 and a text height of 15, the top is 5. The bottom
    // stays at the client bottom, so tlTop starts the text at y 5.
    r.Top = (client.Height() - th) / 2;
    const vcl::TFont& f = canvas.Font();
    DrawGPText(canvas, f.Name(), r, Caption(), fState == bsURLDown ? vcl::clWhite : vcl::clBlack, f.Size(), 255,
               FontStyleToGP(f.Style()), fAlignment, fLayout, false);
  }
  Canvas()->CopyRect(client, canvas, client);
}

// ---- input ----

void TLumoURLButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  // Nothing in this class sets the state back to up after the press.
  if (button == vcl::mbLeft && Enabled()) SetState(bsURLDown);
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
}

void TLumoURLButton::MouseEnter() {
  vcl::TGraphicControl::MouseEnter();  // OnMouseEnter
  // Repaints even though no hot picture is drawn.
  Invalidate();
}

void TLumoURLButton::MouseLeave() {
  vcl::TGraphicControl::MouseLeave();  // OnMouseLeave
  Invalidate();
}

}  // namespace pagehost
