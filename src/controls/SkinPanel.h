// TSkinPanel: a windowed backdrop panel (the main window's client area, the page host's find
// bar). It paints one picture cut as a 9-slice, with a "flag" picture at the top left and a
// second picture at the top right, and keeps its form from shrinking below the picture. Being
// a real window it holds other windowed controls. spsNormal paints a flat panel instead: a
// progress fill, a four-colour border and a centred caption.
#pragma once

#include <optional>
#include <string>

#include "controls/GDIPlusUse.h"
#include "controls/PictureCache.h"
#include "platform/vcl/Controls.h"

enum TSkinPanelStyle { spsMain, spsOption, spsMsg, spsNormal };

class TSkinPanel : public vcl::TWinControl {
 public:
  // Made a child of AOwner at once.
  explicit TSkinPanel(vcl::TWinControl* AOwner);
  ~TSkinPanel() override;

  // Stored and painted at once when it changes.
  TSkinPanelStyle PanelStyle() const { return FPanelStyle; }
  void SetPanelStyle(TSkinPanelStyle v);
  int Position() const { return FPosition; }
  void SetPosition(int v);
  int Indent() const { return FIndent; }
  void SetIndent(int v);
  // The backdrop: any picture file the platform reads. Stores and repaints.
  const std::string& sMain() const { return FsMain; }
  void SetsMain(const std::string& v);
  // Read at the next paint: the setters only store.
  const std::string& sFlag() const { return FsFlag; }
  void SetsFlag(const std::string& v) { FsFlag = v; }
  const std::string& sBmp() const { return FsBmp; }
  void SetsBmp(const std::string& v) { FsBmp = v; }
  vcl::TRect TileRect() const { return FTileRect; }
  void SetTileRect(const vcl::TRect& v) { FTileRect = v; }
  vcl::TPoint FlagPoint() const { return FFlagPoint; }
  void SetFlagPoint(vcl::TPoint v) { FFlagPoint = v; }
  // Distance of the top-right picture from the right edge (X) and the top (Y).
  vcl::TPoint BmpPoint() const { return FBmpPoint; }
  void SetBmpPoint(vcl::TPoint v) { FBmpPoint = v; }
  vcl::TColor TopBorderColor = kBorderColor, BottomBorderColor = kBorderColor, LeftBorderColor = kBorderColor,
              RightBorderColor = kBorderColor;
  // On (the default), a resize repaints the whole panel; off, only the strips Indent + 2 wide
  // at the right and bottom edges of the size before the change.
  bool FullRepaint = true;

  // The overlay pictures of the last paint.
  IGPBitmap ImgFlag, ImgBmp;

  static constexpr vcl::TColor kBorderColor = 12949760;
  static constexpr vcl::TColor kProgressColor = 0xE8C49C;

 protected:
  void Paint() override;
  void PaintBackground(vcl::TCanvas&) override {}  // the paint covers every pixel
  void InvalidateResized(vcl::TSize oldSize) override;

 private:
  // Draws the style's pictures onto canvas; the constraints to apply after the paint.
  void PaintPictures(vcl::TCanvas& canvas, int W, int H);
  void PaintNormal(vcl::TCanvas& canvas, int W, int H);
  // Constraints may resize the form: they are applied after the paint, never inside it.
  void QueueConstraints(const vcl::TSizeConstraints& c);

  TSkinPanelStyle FPanelStyle = spsMain;
  std::string FsMain, FsFlag, FsBmp;
  vcl::TRect FTileRect{60, 110, 340, 120};
  vcl::TPoint FFlagPoint{5, 30};
  vcl::TPoint FBmpPoint{20, 60};
  int FPosition = 0;
  int FIndent = 0;
  TPictureCache FPictures;
  std::optional<vcl::TSizeConstraints> FPendingConstraints;
};
