/*
 * Paints a windowless tile by copying the parent's pixels under its client area into an off-screen
 * bitmap, drawing the background of its state as a 9-grid plus the site picture and a shortened
 * title over them, and copying the result back to the screen. MouseEnter and MouseLeave only
 * switch fState and invalidate, so the next Paint picks the matching background, corner rectangle
 * and title colour. SetDivisionImg loads from the stored file names, so NormalPic, HotPic and
 * URLPic must be set before it becomes true; names set later load nothing.
 */
#include "pagehost/LumoSquaredPanel.h"

#include "controls/NineGrid.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

namespace pagehost {

TLumoSquaredPanel::TLumoSquaredPanel() : FBmp(std::make_unique<vcl::TBitmap>()) {
  gp::InitFonts();
  SetBounds(0, 0, 75, 25);
  vcl::TControlStyle& style = ControlStyle();
  style.Include(vcl::csCaptureMouse);
  style.Include(vcl::csClickEvents);
  style.Exclude(vcl::csOpaque);
}

TLumoSquaredPanel::~TLumoSquaredPanel() = default;

void TLumoSquaredPanel::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoSquaredPanel::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

namespace {
IGPBitmap LoadIfExists(const std::string& file) {
  return !file.empty() && rtl::FileExists(file) ? gp::TGPBitmap::FromFile(file) : nullptr;
}
}  // namespace

void TLumoSquaredPanel::SetDivisionImg(bool v) {
  // Only a change loads, so setting true again does not reread files that changed since.
  if (v == fDivisionImg) return;
  fDivisionImg = v;
  // Turning it off keeps the pictures already loaded.
  if (!v) return;
  // Normal, hot, site: a missing file ends the chain.
  IGPBitmap normal = LoadIfExists(fNormalPic);
  // A failed load keeps the earlier picture in place and skips the repaint.
  if (!normal) return;
  ImgNormal = std::move(normal);
  IGPBitmap hot = LoadIfExists(fHotPic);
  if (!hot) return;
  ImgHot = std::move(hot);
  IGPBitmap site = LoadIfExists(fURLPic);
  if (!site) return;
  ImgURL = std::move(site);
  Invalidate();
}

// ---- painting ----

std::string TLumoSquaredPanel::ShortenTitle(vcl::TCanvas& canvas, const std::string& title, int width) {
  // Prefixes are cut on code points, so a multibyte UTF-8 character is never split.
  const std::u32string chars = rtl::Utf8ToUtf32(title);
  for (size_t i = 1; i <= chars.size(); ++i) {
    const std::string p = rtl::Utf32ToUtf8(chars.substr(0, i));
    // For example, with width 100, if "ab" measures 90 and "ab......" 130, the result is "ab...".
    // A title that fits with the dots to spare comes back whole, and so does one whose first
    // character is already as wide as width.
    if (canvas.TextWidth(p) < width && canvas.TextWidth(p + "......") >= width) return p + "...";
  }
  return title;
}

// Background and site picture; false when the stop rule ended the paint.
bool TLumoSquaredPanel::PaintPieces(vcl::TCanvas& canvas) {
  const IGPBitmap& back = fState == tpsHot ? ImgHot : ImgNormal;
  const vcl::TRect& corners = fState == tpsHot ? fHotRect : fNormalRect;
  // A missing background is skipped and painting goes on; only a false from DrawSkinPieces ends
  // it.
  if (back &&
      !DrawSkinPieces(canvas, back, NineGridPieces(back->GetWidth(), back->GetHeight(), corners, Width(), Height()),
                      TPieceDraw::Tiled))
    return false;
  if (ImgURL) {
    // The whole site picture is one source piece drawn into fURLRect.
    const TSkinPiece site[] = {{vcl::Rect(0, 0, ImgURL->GetWidth(), ImgURL->GetHeight()), fURLRect}};
    if (!DrawSkinPieces(canvas, ImgURL, site, TPieceDraw::Tiled)) return false;
  }
  return true;
}

void TLumoSquaredPanel::Paint() {
  const vcl::TRect client = ClientRect();
  // Resized on each paint so the bitmap follows the control's size.
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  // Since csOpaque is excluded, the parent's pixels go in first and show wherever the pieces leave
  // gaps.
  canvas.CopyRect(client, *Canvas(), client);
  canvas.Font().SetName(Font().Name());
  canvas.Font().SetSize(Font().Size());
  if (!PaintPieces(canvas)) return;  // only the parent's pixels show
  // A caption of only blanks draws no title.
  if (!rtl::Trim(fTitleCaption).empty()) {
    const std::string title = ShortenTitle(canvas, fTitleCaption, fTitleRect.Width());
    DrawGPText(canvas, canvas.Font().Name(), fTitleRect, title, fState == tpsHot ? vcl::clWhite : vcl::clBlack,
               canvas.Font().Size(), 255, FontStyleToGP(Font().Style()), taLeftJustify, tlTop, false);
  }
  // The screen gets the finished picture in a single copy.
  Canvas()->CopyRect(client, canvas, client);
}

// ---- input ----

void TLumoSquaredPanel::MouseEnter() {
  vcl::TGraphicControl::MouseEnter();
  fState = tpsHot;
  Invalidate();
}

void TLumoSquaredPanel::MouseLeave() {
  vcl::TGraphicControl::MouseLeave();
  fState = tpsNormal;
  Invalidate();
}

}  // namespace pagehost
