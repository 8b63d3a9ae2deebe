/*
 * Draws an image file over its parent's pixels without a window of its own. Setting the file name
 * or DivisionImg reloads the bitmap, while the other setters only store their value and repaint.
 * Paint composes in an offscreen bitmap, then copies it to the screen in one step.
 */
#include "pagehost/LumoImagePanel.h"

#include "platform/rtl/System.h"

namespace pagehost {

TLumoImagePanel::TLumoImagePanel() : FBmp(std::make_unique<vcl::TBitmap>()) {
  SetBounds(0, 0, 75, 25);
  // Not opaque, so the parent's pixels are there for Paint to copy.
  ControlStyle().Exclude(vcl::csOpaque);
}

TLumoImagePanel::~TLumoImagePanel() = default;

void TLumoImagePanel::Reload() {
  ImgMain.reset();
  if (!fImgString.empty() && rtl::FileExists(fImgString)) ImgMain = gp::TGPBitmap::FromFile(fImgString);
  Invalidate();
}

void TLumoImagePanel::SetImgString(const std::string& file) {
  fImgString = file;
  Reload();
}

void TLumoImagePanel::SetDivisionImg(bool v) {
  // An unchanged value returns before reloading the file.
  if (v == fDivisionImg) return;
  fDivisionImg = v;
  Reload();
}

void TLumoImagePanel::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoImagePanel::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoImagePanel::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoImagePanel::SetAlphaDrawImg(int v) {
  fAlphaDrawImg = v;
  Invalidate();
}

void TLumoImagePanel::Paint() {
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  // What the parent drew is copied in first, so the picture's transparent parts show it.
  canvas.CopyRect(client, *Canvas(), client);
  if (ImgMain) {
    gp::TGPGraphics g(canvas.Handle());
    g.DrawImage(*ImgMain, 0.0f, 0.0f);
  }
  Canvas()->CopyRect(client, canvas, client);
}

}  // namespace pagehost
