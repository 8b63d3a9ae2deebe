#include "shell/uShellChrome.h"

#include <algorithm>

void DrawNineGrid(gp::TGPGraphics& g, const gp::TGPBitmap& picture, const rtl::TRect& corner, const vcl::TRect& dest) {
  const int pw = picture.GetWidth(), ph = picture.GetHeight();
  if (pw <= 0 || ph <= 0 || dest.IsEmpty()) return;
  // Source columns and rows, clamped into the picture.
  const int sx[4] = {0, std::clamp(corner.Left, 0, pw), std::clamp(corner.Right, 0, pw), pw};
  const int sy[4] = {0, std::clamp(corner.Top, 0, ph), std::clamp(corner.Bottom, 0, ph), ph};
  const int dw = dest.Width(), dh = dest.Height();
  // Destination: the caps keep their size unless the target is too small for both.
  const int left = std::min(sx[1], dw), right = std::min(pw - sx[2], std::max(0, dw - left));
  const int top = std::min(sy[1], dh), bottom = std::min(ph - sy[2], std::max(0, dh - top));
  const int dx[4] = {dest.Left, dest.Left + left, dest.Right - right, dest.Right};
  const int dy[4] = {dest.Top, dest.Top + top, dest.Bottom - bottom, dest.Bottom};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int sw = sx[c + 1] - sx[c], sh = sy[r + 1] - sy[r];
      const int w = dx[c + 1] - dx[c], h = dy[r + 1] - dy[r];
      if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) continue;
      // Each part drawn from a copy of its own, so stretching never bleeds its neighbours in.
      if (IGPBitmap part = picture.Clone({sx[c], sy[r], sw, sh}))
        g.DrawImage(*part, gp::TGPRectF(float(dx[c]), float(dy[r]), float(w), float(h)));
    }
}

// ---- backdrop ----

TShellBackdrop::TShellBackdrop() {
  SetName("SkinPanel");
  SetColor(vcl::clWhite);
}

void TShellBackdrop::SetsMain(const std::string& file) {
  sMain = file;
  Invalidate();
}

void TShellBackdrop::PaintBackground(vcl::TCanvas& canvas) {
  vcl::TWinControl::PaintBackground(canvas);
  IGPBitmap main = sMain.empty() ? nullptr : gp::TGPBitmap::FromFile(sMain);
  if (!main) return;
  gp::TGPGraphics g(canvas.Handle());
  DrawNineGrid(g, *main, TileRect, ClientRect());
  if (IGPBitmap flag = sFlag.empty() ? nullptr : gp::TGPBitmap::FromFile(sFlag))
    g.DrawImage(*flag, gp::TGPRectF(float(FlagPoint.X), float(FlagPoint.Y), float(flag->GetWidth()),
                                    float(flag->GetHeight())));
  if (IGPBitmap bmp = sBmp.empty() ? nullptr : gp::TGPBitmap::FromFile(sBmp))
    g.DrawImage(*bmp, gp::TGPRectF(float(Width() - int(bmp->GetWidth()) - BmpPoint.X), float(BmpPoint.Y),
                                   float(bmp->GetWidth()), float(bmp->GetHeight())));
}

void TShellSkinPanel::SetDivisionImg(bool v) {
  m_DivisionImg = v;
  if (IGPBitmap bmp = m_MainImg.empty() ? nullptr : gp::TGPBitmap::FromFile(m_MainImg)) {
    ImgMain = bmp;
    Invalidate();
  }
}

void TShellSkinPanel::Paint() {
  if (!ImgMain) return;
  gp::TGPGraphics g(Canvas()->Handle());
  DrawNineGrid(g, *ImgMain, m_TileRect, ClientRect());
}

void TShellLabel::Paint() {
  vcl::TCanvas& c = *Canvas();
  c.Font().Assign(Font());
  c.Brush().Style = vcl::bsClear;
  const int y = (Height() - c.TextHeight(Caption().empty() ? "M" : Caption())) / 2;
  c.TextRect(ClientRect(), 0, y, Caption());
}

// ---- picture ----

void TShellImage::SetPicture(IGPBitmap picture) {
  m_Picture = std::move(picture);
  Invalidate();
}

bool TShellImage::LoadFromFile(const std::string& path) {
  IGPBitmap bmp = path.empty() ? nullptr : gp::TGPBitmap::FromFile(path);
  if (!bmp) return false;
  SetPicture(std::move(bmp));
  return true;
}

void TShellImage::Paint() {
  if (!m_Picture) return;
  gp::TGPGraphics g(Canvas()->Handle());
  g.DrawImage(*m_Picture, gp::TGPRectF(0, 0, float(m_Picture->GetWidth()), float(m_Picture->GetHeight())));
}

// ---- page area ----

TShellPageArea::TShellPageArea() {
  SetName("URLPageControl");
  SetColor(vcl::clWhite);
}

std::unique_ptr<vcl::TEmbedSocket> TShellPageArea::NewSheet() {
  auto sheet = std::make_unique<vcl::TEmbedSocket>();
  sheet->SetColor(vcl::clWhite);
  sheet->SetVisible(false);
  sheet->SetParent(this);
  sheet->SetAlign(vcl::alClient);
  return sheet;
}

void TShellPageArea::SetActivePage(vcl::TEmbedSocket* sheet) {
  if (sheet == m_Active) {
    if (sheet && !sheet->Visible()) sheet->SetVisible(true);
    return;
  }
  // Show the new page before hiding the old one, so the area never flashes empty.
  if (sheet) sheet->SetVisible(true);
  if (m_Active) m_Active->SetVisible(false);
  m_Active = sheet;
}

void TShellPageArea::SheetGone(vcl::TEmbedSocket* sheet) {
  if (m_Active == sheet) m_Active = nullptr;
}
