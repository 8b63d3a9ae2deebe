// TLumoSkinPanel: a windowless backdrop drawn from one skin picture stretched over the whole
// control as a 9-grid (corners unscaled, edges stretched along their length, the centre both
// ways), with up to four overlay pictures at fixed places. Every dialog's backdrop, the tab
// strip, the favourites side panel, the start page's search box and the updater's window.
#pragma once

#include <string>

#include "controls/LumoPanelBase.h"

enum TTileStyle { ttsCenter, ttsBetween };  // ttsBetween: only the overlays

class TLumoSkinPanel : public TLumoPanelBase {
 public:
  TLumoSkinPanel();

  // Stores and repaints.
  void SetMainImg(const std::string& name) override;
  // Stores; then, when MainImg names an existing file, loads it into ImgMain (every time, so a
  // replaced file shows) and repaints.
  void SetDivisionImg(bool v) override;

  // Read at each paint; the setters only store.
  TTileStyle TileStyle() const { return fTileStyle; }
  void SetTileStyle(TTileStyle v) { fTileStyle = v; }
  // Overlay files, each loaded anew at every paint: TopShading at (5, 30), RightShading 20
  // pixels from the right edge at y 60, BottomShading in the bottom-right corner, TopShowPic at
  // (60, 15).
  const std::string& TopShading() const { return fTopShading; }
  void SetTopShading(const std::string& v) { fTopShading = v; }
  const std::string& RightShading() const { return fRightShading; }
  void SetRightShading(const std::string& v) { fRightShading = v; }
  const std::string& BottomShading() const { return fBottomShading; }
  void SetBottomShading(const std::string& v) { fBottomShading = v; }
  const std::string& TopShowPic() const { return fTopShowPic; }
  void SetTopShowPic(const std::string& v) { fTopShowPic = v; }

 protected:
  bool DrawPieces(vcl::TCanvas& canvas) override;

 private:
  TTileStyle fTileStyle = ttsCenter;
  std::string fTopShading, fRightShading, fBottomShading, fTopShowPic;
};
