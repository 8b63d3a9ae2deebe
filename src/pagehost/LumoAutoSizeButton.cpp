#include "pagehost/LumoAutoSizeButton.h"

#include "controls/NineGrid.h"
#include "controls/SkinnedStyle.h"

TLumoAutoSizeButton::TLumoAutoSizeButton() = default;

void TLumoAutoSizeButton::TextChanged() {
  // Only the button's own rectangle is invalidated; it is painted before this loop turn ends,
  // whether AutoSize is set or not, so the new caption never waits for another event.
  Invalidate();
}

void TLumoAutoSizeButton::Paint() {
  // 1. The parent's pixels under the button.
  vcl::TCanvas& canvas = BeginOffscreen();
  fLastCaptionRect = {};
  // 2.
  if (OnDrawBefore) OnDrawBefore(this, canvas, FState);
  // 3. The state picture as a 9-grid; the stop rule leaves only what is already there.
  if (IGPBitmap picture = ChooseStatePicture()) {
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
  }
  // 4. The caption, one pixel right and down while pressed.
  canvas.Font().Assign(Font());
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  if (fCaptionShow && !Caption().empty()) {
    const int TH = canvas.TextExtent(Caption()).cy;
    vcl::TRect r = ClientRect();
    if (FState == bsDown) r = r.Offset(1, 1);
    r.Top += (r.Height() - TH) / 2;
    r = r.Offset(fCaptionOffX, fCaptionOffY);
    DrawShadowedCaption(canvas, r, Caption(), fTextShadow && Enabled(), fTextShadowColor, fTextAlpha, fAlignment,
                        fLayout, fTextAntiAlias);
    fLastCaptionRect = r;
  }
  // 5.
  if (ImgHighlight) {
    gp::TGPGraphics g(canvas.Handle());
    const int shift = FState == bsDown ? 1 : 0;
    PlacePicture(g, ImgHighlight, fIconOffX + shift, fIconOffY + shift, {0, 0});
  }
  // 6.
  if (fDrawFrame) DrawFrameOutline(canvas);
  // 7.
  if (OnDrawAfter) OnDrawAfter(this, canvas, FState);
  // 8.
  ShowOffscreen();
}
