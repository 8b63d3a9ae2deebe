/*
 * Paints the icon button off-screen and shows it in one copy. It draws the state picture as a
 * 9-grid, then the icon, either at the left edge or centred together with the caption, then the
 * caption in the box that is left, then the highlight and frame. Paint clears the last caption and
 * icon rectangles first, so they read empty after a paint that draws no icon or stops early.
 */
#include "controls/LumoIcoButton.h"

#include <algorithm>

#include "controls/NineGrid.h"
#include "controls/SkinnedStyle.h"
#include "platform/rtl/System.h"

int DrawLeftIcon(vcl::TCanvas& canvas, const IGPBitmap& icon, int Height, int Left) {
  if (!icon) return 0;
  gp::TGPGraphics g(canvas.Handle());
  // The icon is centred vertically by integer division: a Height of 25 and a 16-pixel icon put it
  // at y 4.
  g.DrawImage(*icon, float(Left), float((Height - int(icon->GetHeight())) / 2));
  return Left + int(icon->GetWidth());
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
  fLastIconRect = {};
  // The state picture as a 9-grid, without offsets; the stop rule leaves only the parent.
  int captionLeft = 0, captionRight = Width();
  IGPBitmap picture = ChooseStatePicture();
  if (picture) {
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
    int iconLeft = 3;
    if (fCenterGroup && ImgIcon && CaptionShow() && !Caption().empty()) {
      canvas.Font().Assign(Font());
      const int textWidth = canvas.TextExtent(Caption()).cx;
      // Example: Width 100, a 16-pixel icon and a 40-pixel caption make a 59-pixel group, so the
      // icon starts at 20 and the caption box ends at 79. A group wider than the button starts at
      // 0 and its box is clamped to Width.
      iconLeft = std::max(0, (Width() - (int(ImgIcon->GetWidth()) + IconGap + textWidth)) / 2);
      captionRight = std::min(Width(), iconLeft + int(ImgIcon->GetWidth()) + IconGap + textWidth);
    }
    captionLeft = DrawLeftIcon(canvas, ImgIcon, Height(), iconLeft);
    if (ImgIcon) {
      fLastIconRect = vcl::Bounds(iconLeft, (Height() - int(ImgIcon->GetHeight())) / 2, int(ImgIcon->GetWidth()),
                                  int(ImgIcon->GetHeight()));
      if (fCenterGroup) captionLeft += IconGap;
    }
  }
  vcl::TRect box = ClientRect();
  box.Left = captionLeft;
  box.Right = captionRight;
  fLastCaptionRect = DrawBoxCaption(canvas, box);
  DrawHighlightAndFrame(canvas);
  ShowOffscreen();
}
