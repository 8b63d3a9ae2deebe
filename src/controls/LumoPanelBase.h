// What the skin panel and the frame panel share: one skin picture drawn over a copy of the
// parent's pixels into an off-screen bitmap and shown in one copy, so a full-window backdrop
// never flickers while its dialog is dragged. Neither panel reacts to the mouse itself; their
// windows use the published mouse events (a dialog drags itself by its backdrop).
#pragma once

#include <memory>
#include <string>

#include "controls/GDIPlusUse.h"
#include "controls/NineGrid.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class TLumoPanelBase : public vcl::TGraphicControl {
 public:
  ~TLumoPanelBase() override;

  IGPBitmap ImgMain;  // the skin picture

  // File of the skin picture, loaded when DivisionImg is set.
  const std::string& MainImg() const { return fMainImg; }
  virtual void SetMainImg(const std::string& name) = 0;
  // Corner rectangle in picture coordinates; read at the next paint (the setter does not repaint).
  vcl::TRect TileRect() const { return fTileRect; }
  void SetTileRect(const vcl::TRect& r) { fTileRect = r; }
  bool DivisionImg() const { return fDivisionImg; }
  virtual void SetDivisionImg(bool v) = 0;

  // Stored and repainted; no effect on drawing (the panels draw no text).
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  int AlphaDrawImg() const { return fAlphaDrawImg; }
  void SetAlphaDrawImg(int v);
  // Stored only.
  bool DrawFrame() const { return fDrawFrame; }
  void SetDrawFrame(bool v) { fDrawFrame = v; }
  vcl::TColor DrawFrameColor() const { return fDrawFrameColor; }
  void SetDrawFrameColor(vcl::TColor v) { fDrawFrameColor = v; }
  vcl::TNotifyEvent OnReSize;  // never called

  // Takes Btn's Alignment, Layout and, when IsFont, its font.
  void Clone(TLumoPanelBase& Btn, bool IsFont);
  void CreateDisabledImg() {}
  IGPGraphics ToGPGraphics();

  // False when the last paint showed nothing of its own (no picture, or the stop rule).
  bool LastPaintShown() const { return fLastPaintShown; }
  vcl::TBitmap& OffscreenBitmap() { return *FBmp; }

 protected:
  TLumoPanelBase();
  // Loads MainImg into ImgMain; false when the file does not exist.
  bool LoadMainImg();
  // Draws the pieces onto the off-screen canvas; false when the stop rule ended the paint.
  virtual bool DrawPieces(vcl::TCanvas& canvas) = 0;
  void Paint() override;
  void EnabledChanged() override;
  void FontChanged() override;
  void ColorChanged() override {}

  std::string fMainImg;
  vcl::TRect fTileRect;
  bool fDivisionImg = false;

 private:
  std::unique_ptr<vcl::TBitmap> FBmp;
  bool fAutoSize = true;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  int fAlphaDrawImg = 100;
  bool fDrawFrame = false;
  vcl::TColor fDrawFrameColor = vcl::clBlack;
  bool fLastPaintShown = false;
};
