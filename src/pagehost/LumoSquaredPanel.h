// TLumoSquaredPanel: one recommended-site tile of the start page. Windowless, in the family of
// TLumoButton: it paints into an off-screen bitmap over a copy of its parent's pixels and shows
// the bitmap in one copy.
//
// It draws the background of its state (normal, or hot while the mouse is over it) as the skin
// panel's 9-grid (controls/NineGrid: same pieces, order and stop rule), the site picture as one
// more piece into URLRect, and the title in TitleRect, black, or white while hot; a title too
// wide for TitleRect is shortened and ends in "...". The pictures load when DivisionImg becomes
// true, in the order normal, hot, site; a missing file ends the chain.
#pragma once

#include <memory>
#include <string>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace pagehost {

enum TPanelState { tpsNormal, tpsHot };

class TLumoSquaredPanel : public vcl::TGraphicControl {
 public:
  TLumoSquaredPanel();
  ~TLumoSquaredPanel() override;

  // ---- stored; the setters only store (Alignment and Layout also repaint; not used in drawing)
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  const std::string& NormalPic() const { return fNormalPic; }
  void SetNormalPic(const std::string& file) { fNormalPic = file; }
  const std::string& HotPic() const { return fHotPic; }
  void SetHotPic(const std::string& file) { fHotPic = file; }
  // Corner rectangles of the two backgrounds, as the skin panel's TileRect.
  const vcl::TRect& NormalRect() const { return fNormalRect; }
  void SetNormalRect(const vcl::TRect& r) { fNormalRect = r; }
  const vcl::TRect& HotRect() const { return fHotRect; }
  void SetHotRect(const vcl::TRect& r) { fHotRect = r; }
  const std::string& URLPic() const { return fURLPic; }
  void SetURLPic(const std::string& file) { fURLPic = file; }
  const vcl::TRect& URLRect() const { return fURLRect; }
  void SetURLRect(const vcl::TRect& r) { fURLRect = r; }
  const std::string& TitleCaption() const { return fTitleCaption; }
  void SetTitleCaption(const std::string& v) { fTitleCaption = v; }
  const vcl::TRect& TitleRect() const { return fTitleRect; }
  void SetTitleRect(const vcl::TRect& r) { fTitleRect = r; }

  // True loads the pictures (on a change only).
  bool DivisionImg() const { return fDivisionImg; }
  void SetDivisionImg(bool v);

  IGPBitmap ImgNormal, ImgHot, ImgURL;

  TPanelState State() const { return fState; }

  // The title as drawn in a rectangle `width` wide, measured on canvas: the first prefix P
  // narrower than width while P + "......" is not gives P + "..."; otherwise the whole title.
  static std::string ShortenTitle(vcl::TCanvas& canvas, const std::string& title, int width);

 protected:
  void Paint() override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  bool PaintPieces(vcl::TCanvas& canvas);

  std::unique_ptr<vcl::TBitmap> FBmp;
  TPanelState fState = tpsNormal;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  std::string fNormalPic, fHotPic, fURLPic, fTitleCaption;
  vcl::TRect fNormalRect, fHotRect, fURLRect, fTitleRect;
  bool fDivisionImg = false;
};

}  // namespace pagehost
