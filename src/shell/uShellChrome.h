// The plain pieces of the main window's chrome that stand in until the skinned panels and
// labels of their own exist: the backdrop that fills the window, the tab strip's background,
// a text label, the page area that shows one tab sheet at a time, and the nine-grid drawing
// they share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/GDIPlusUse.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/EmbedSocket.h"

// Draws picture into dest: the corner's Left and Top are the widths of the unscaled left column
// and top row, its Right and Bottom the picture coordinates where the unscaled right column and
// bottom row begin; the middle parts are stretched.
void DrawNineGrid(gp::TGPGraphics& g, const gp::TGPBitmap& picture, const rtl::TRect& corner, const vcl::TRect& dest);

// The windowed backdrop (SkinPanel): the skin's back picture over the whole window, with the
// flag picture at the top left and the second one at the top right. The files are read at paint.
class TShellBackdrop : public vcl::TWinControl {
 public:
  TShellBackdrop();
  std::string sMain, sFlag, sBmp;
  rtl::TRect TileRect;
  rtl::TPoint FlagPoint{5, 30}, BmpPoint{20, 60};
  void SetsMain(const std::string& file);

 protected:
  void PaintBackground(vcl::TCanvas& canvas) override;
};

// A windowless panel with a nine-grid picture (the tab strip's background, the side panel, the
// address and search frames).
class TShellSkinPanel : public vcl::TGraphicControl {
 public:
  IGPBitmap ImgMain;
  const std::string& MainImg() const { return m_MainImg; }
  void SetMainImg(const std::string& file) { m_MainImg = file; }
  rtl::TRect TileRect() const { return m_TileRect; }
  void SetTileRect(const rtl::TRect& r) { m_TileRect = r; }
  bool DivisionImg() const { return m_DivisionImg; }
  // Loads MainImg into ImgMain when the file exists.
  void SetDivisionImg(bool v);

 protected:
  void Paint() override;

 private:
  std::string m_MainImg;
  rtl::TRect m_TileRect;
  bool m_DivisionImg = false;
};

// One line of text in the control's font, left-aligned, vertically centred.
class TShellLabel : public vcl::TGraphicControl {
 protected:
  void Paint() override;
};

// A picture drawn at its own size from the top-left corner (LogoImage, URLIcoImg, SearchIcoImg,
// StatusImg); clicks come through OnClick and OnDblClick.
class TShellImage : public vcl::TGraphicControl {
 public:
  IGPBitmap Picture() const { return m_Picture; }
  void SetPicture(IGPBitmap picture);
  // Loads a picture file; false, and the old picture kept, when it cannot be read.
  bool LoadFromFile(const std::string& path);
  void Clear() { SetPicture(nullptr); }

 protected:
  void Paint() override;

 private:
  IGPBitmap m_Picture;
};

// The page area (URLPageControl): holds one embedding socket per tab; only the active one is
// visible, and every sheet fills the area.
class TShellPageArea : public vcl::TWinControl {
 public:
  TShellPageArea();
  // A new sheet filling the area, hidden until it becomes the active page. The caller owns it.
  std::unique_ptr<vcl::TEmbedSocket> NewSheet();
  vcl::TEmbedSocket* ActivePage() const { return m_Active; }
  void SetActivePage(vcl::TEmbedSocket* sheet);
  // The sheet is going away.
  void SheetGone(vcl::TEmbedSocket* sheet);

 private:
  vcl::TEmbedSocket* m_Active = nullptr;
};
