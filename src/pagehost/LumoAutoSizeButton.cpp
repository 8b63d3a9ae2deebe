#include "pagehost/LumoAutoSizeButton.h"

#include "controls/NineGrid.h"
#include "controls/SkinnedStyle.h"

namespace pagehost {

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
  if (OnDrawBefore) OnDrawBefore(this, canvas, FState);
  // 3. The state picture as a 9-grid; the stop rule leaves only what is already there.
  if (IGPBitmap picture = ChooseStatePicture()) {
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
  }
  // 4. The caption, one pixel right and down while pressed.
  const vcl::TRect client = ClientRect();
  fLastCaptionRect = DrawBoxCaption(canvas, FState == bsDown ? client.Offset(1, 1) : client);
  // 5 and 6.
  DrawHighlightAndFrame(canvas);
  if (OnDrawAfter) OnDrawAfter(this, canvas, FState);
  ShowOffscreen();
}

}  // namespace pagehost
