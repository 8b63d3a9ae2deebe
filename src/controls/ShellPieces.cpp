/*
 * Paints the two shell pieces: TShellLabel draws its caption as one centred line, and TShellImage
 * holds a shared picture and draws it unscaled from the top-left corner.
 */
#include "controls/ShellPieces.h"

#include "controls/TextCut.h"

void TShellLabel::Paint() {
  vcl::TCanvas& c = *Canvas();
  c.Font().Assign(Font());
  c.Brush().Style = vcl::bsClear;
  // An empty caption is measured as "M", so the centring uses one line's height and not zero.
  const int y = (Height() - c.TextHeight(Caption().empty() ? "M" : Caption())) / 2;
  // A caption longer than the label ends with "..." rather than cut off inside a word.
  const std::string shown = CutTextToWidth(Caption(), Width() + 1, [&c](std::string_view t) { return c.TextWidth(t); });
  c.TextRect(ClientRect(), 0, y, shown);
}

// ---- picture ----

void TShellImage::SetPicture(IGPBitmap picture) {
  m_Picture = std::move(picture);
  Invalidate();
}

bool TShellImage::LoadFromFile(const std::string& path) {
  // An empty path fails without reading anything, and a failed read leaves m_Picture unchanged.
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
