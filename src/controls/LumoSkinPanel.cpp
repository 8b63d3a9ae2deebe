/*
 * Draws the skin panel. Unless TileStyle is ttsBetween, ImgMain is drawn first as a 9-grid by
 * TileRect. Then each overlay file that exists is read from disk at every paint and drawn at its
 * fixed place.
 */
#include "controls/LumoSkinPanel.h"

#include "platform/rtl/System.h"

TLumoSkinPanel::TLumoSkinPanel() = default;

void TLumoSkinPanel::SetMainImg(const std::string& name) {
  fMainImg = name;
  Invalidate();
}

void TLumoSkinPanel::SetDivisionImg(bool v) {
  fDivisionImg = v;
  if (LoadMainImg()) Invalidate();
}

bool TLumoSkinPanel::DrawPieces(vcl::TCanvas& canvas) {
  const int CW = Width(), CH = Height();
  if (fTileStyle == ttsCenter && !DrawNineGrid(canvas, ImgMain, fTileRect, CW, CH, TPieceDraw::Tiled)) return false;
  enum { kTop, kRight, kBottom, kShow };
  const std::string* files[] = {&fTopShading, &fRightShading, &fBottomShading, &fTopShowPic};
  for (int i = kTop; i <= kShow; ++i) {
    const std::string& file = *files[i];
    // Empty names, missing files and unreadable pictures are skipped, and the remaining overlays
    // still draw.
    if (file.empty() || !rtl::FileExists(file)) continue;
    IGPBitmap overlay = gp::TGPBitmap::FromFile(file);
    if (!overlay) continue;
    const int w = overlay->GetWidth(), h = overlay->GetHeight();
    vcl::TPoint at;
    switch (i) {
      case kTop: at = {5, 30}; break;
      // Example: a 400-pixel-wide panel and a 50-pixel-wide overlay put the overlay at x 330.
      case kRight: at = {CW - w - 20, 60}; break;
      case kBottom: at = {CW - w, CH - h}; break;
      default: at = {60, 15}; break;
    }
    const TSkinPiece piece{{0, 0, w, h}, vcl::Bounds(at.X, at.Y, w, h)};
    // A false from the stop rule ends the paint before any later overlays are drawn.
    if (!DrawSkinPieces(canvas, overlay, {&piece, 1}, TPieceDraw::Tiled)) return false;
  }
  return true;
}
