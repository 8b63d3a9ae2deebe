// TLumoFramePanel: a windowless frame drawn from one skin picture as three slices (left cap,
// stretched middle, right cap), each stretched to the control's height. It frames the address
// box and the search box of the main window and the page host's find box.
#pragma once

#include <string>

#include "controls/LumoPanelBase.h"

class TLumoFramePanel : public TLumoPanelBase {
 public:
  TLumoFramePanel();

  // Stores only.
  void SetMainImg(const std::string& name) override { fMainImg = name; }
  // Stores; then, while ImgMain is unassigned and MainImg names an existing file, loads it and
  // repaints.
  void SetDivisionImg(bool v) override;

 protected:
  // Only TileRect.Left (the left cap's width) and TileRect.Right (where the right cap begins)
  // count.
  bool DrawPieces(vcl::TCanvas& canvas) override;
};
