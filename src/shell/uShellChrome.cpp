#include "shell/uShellChrome.h"

#include <algorithm>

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
  sheet->OnEnter = [this](vcl::TObject* s) {
    if (OnPageEnter) OnPageEnter(s);
  };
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
