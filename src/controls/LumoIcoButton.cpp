#include "controls/LumoIcoButton.h"

#include "controls/NineGrid.h"
#include "controls/SkinnedStyle.h"
#include "platform/rtl/System.h"

int DrawLeftIcon(vcl::TCanvas& canvas, const IGPBitmap& icon, int Height) {
  if (!icon) return 0;
  gp::TGPGraphics g(canvas.Handle());
  g.DrawImage(*icon, 3.f, float((Height - icon->GetHeight()) / 2));
  return 3 + icon->GetWidth();
}

TLumoIcoButton::TLumoIcoButton() = default;

void TLumoIcoButton::SetIcoString(const std::string& name) {
  fIcoString = name;
  if (!ImgIcon && !name.empty() && rtl::FileExists(name)) ImgIcon = gp::TGPBitmap::FromFile(name);
  Invalidate();
}

void TLumoIcoButton::TextChanged() {
  // The caption shows at once; a coalesced repaint is as immediate as this loop allows.
  Invalidate();
}

void TLumoIcoButton::Paint() {
  vcl::TCanvas& canvas = BeginOffscreen();
  fLastCaptionRect = {};
  // The state picture as a 9-grid, without offsets; the stop rule leaves only the parent.
  int captionLeft = 0;
  IGPBitmap picture = ChooseStatePicture();
  if (picture) {
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
    captionLeft = DrawLeftIcon(canvas, ImgIcon, Height());
  }
  vcl::TRect box = ClientRect();
  box.Left = captionLeft;
  fLastCaptionRect = DrawBoxCaption(canvas, box);
  DrawHighlightAndFrame(canvas);
  ShowOffscreen();
}
