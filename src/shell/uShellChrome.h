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

// The windowed backdrop (SkinPanel): the skin's back picture over the whole window.
class TShellBackdrop : public vcl::TWinControl {
 public:
  TShellBackdrop();
  IGPBitmap MainImg;
  rtl::TRect TileRect;

 protected:
  void PaintBackground(vcl::TCanvas& canvas) override;
};

// A windowless panel with a nine-grid picture (TabBackgroundPanel).
class TShellSkinPanel : public vcl::TGraphicControl {
 public:
  IGPBitmap MainImg;
  rtl::TRect TileRect;

 protected:
  void Paint() override;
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
