#include "controls/LumoFramePanel.h"

#include "platform/rtl/System.h"

TLumoFramePanel::TLumoFramePanel() = default;

void TLumoFramePanel::SetDivisionImg(bool v) {
  fDivisionImg = v;
  if (fMainImg.empty() || !rtl::FileExists(fMainImg)) return;
  // A picture once loaded stays: the owner assigns ImgMain itself to re-skin.
  if (!ImgMain) LoadMainImg();
  Invalidate();
}

bool TLumoFramePanel::DrawPieces(vcl::TCanvas& canvas) {
  const auto pieces = ThreeSlicePieces(ImgMain->GetWidth(), ImgMain->GetHeight(), fTileRect, Width(), Height());
  return DrawSkinPieces(canvas, ImgMain, pieces, TPieceDraw::Tiled);
}
