/*
 * Shared painting of the skin panels. Paint copies the parent's pixels into the off-screen bitmap,
 * lets the subclass's DrawPieces draw the skin over them, and copies the result back in one step.
 * fLastPaintShown records whether that copy happened.
 */
#include "controls/LumoPanelBase.h"

#include "controls/SkinnedStyle.h"
#include "platform/rtl/System.h"

// Panels start with a bold, white, 9-point font.
TLumoPanelBase::TLumoPanelBase() : FBmp(std::make_unique<vcl::TBitmap>()) {
  SetBounds(0, 0, 75, 25);
  ApplySkinnedStyle(ControlStyle());
  vcl::TFont& f = Font();
  f.SetName("仿宋");
  f.SetStyle({vcl::fsBold});
  f.SetColor(vcl::clWhite);
  f.SetSize(9);
}

TLumoPanelBase::~TLumoPanelBase() = default;

void TLumoPanelBase::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoPanelBase::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoPanelBase::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoPanelBase::SetAlphaDrawImg(int v) {
  fAlphaDrawImg = v;
  Invalidate();
}

void TLumoPanelBase::Clone(TLumoPanelBase& Btn, bool IsFont) {
  if (IsFont) Font().Assign(Btn.Font());
  SetAlignment(Btn.Alignment());
  SetLayout(Btn.Layout());
}

IGPGraphics TLumoPanelBase::ToGPGraphics() { return std::make_unique<gp::TGPGraphics>(Canvas()->Handle()); }

bool TLumoPanelBase::LoadMainImg() {
  if (fMainImg.empty() || !rtl::FileExists(fMainImg)) return false;
  // A file that exists but cannot be read leaves the picture as it was.
  if (IGPBitmap loaded = gp::TGPBitmap::FromFile(fMainImg)) ImgMain = std::move(loaded);
  // Returns true whenever the file exists, even when it could not be read, so callers repaint with
  // the old picture.
  return true;
}

void TLumoPanelBase::Paint() {
  fLastPaintShown = false;
  if (!ImgMain) return;  // the parent's copy shows unchanged
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  canvas.CopyRect(client, *Canvas(), client);
  // When DrawPieces stops, nothing is copied back and LastPaintShown stays false.
  if (!DrawPieces(canvas)) return;
  Canvas()->CopyRect(client, canvas, client);
  fLastPaintShown = true;
}

void TLumoPanelBase::EnabledChanged() {
  vcl::TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLumoPanelBase::FontChanged() { Invalidate(); }
