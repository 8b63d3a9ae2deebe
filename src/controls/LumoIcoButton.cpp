#include "controls/LumoIcoButton.h"

#include "controls/NineGrid.h"
#include "platform/rtl/System.h"

namespace {
constexpr vcl::TColor kDisabledText = 0x808080;
}

TLumoIcoButton::TLumoIcoButton() = default;

void TLumoIcoButton::SetIcoString(const std::string& name) {
  fIcoString = name;
  if (!ImgIcon && !name.empty() && rtl::FileExists(name)) ImgIcon = gp::TGPBitmap::FromFile(name);
  Invalidate();
}

void TLumoIcoButton::TextChanged() {
  // The caption shows at once; a coalesced repaint is as immediate as this loop allows.
  Invalidate();
}

void TLumoIcoButton::Paint() {
  vcl::TCanvas& canvas = BeginOffscreen();
  fLastCaptionRect = {};
  // The state picture as a 9-grid, without offsets; the stop rule leaves only the parent.
  int captionLeft = 0;
  IGPBitmap picture = ChooseStatePicture();
  if (picture) {
    if (!DrawNineGrid(canvas, picture, fDivisionRect, Width(), Height(), TPieceDraw::Direct)) return;
    if (ImgIcon) {
      gp::TGPGraphics g(canvas.Handle());
      const int h = ImgIcon->GetHeight();
      g.DrawImage(*ImgIcon, 3.f, float((Height() - h) / 2));
      captionLeft = 3 + ImgIcon->GetWidth();
    }
  }
  canvas.Font().Assign(Font());
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  if (fCaptionShow && !Caption().empty()) {
    const vcl::TFont& f = canvas.Font();
    const int TH = canvas.TextExtent(Caption()).cy;
    vcl::TRect r = ClientRect();
    r.Top = (r.Bottom - TH) / 2;
    r.Left = captionLeft;
    r = r.Offset(fCaptionOffX, fCaptionOffY);
    const int style = FontStyleToGP(f.Style());
    if (fTextShadow && Enabled()) {
      DrawGPText(canvas, f.Name(), r.Offset(1, 1), Caption(), fTextShadowColor, f.Size(), fTextAlpha, style,
                 fAlignment, fLayout, fTextAntiAlias);
    }
    DrawGPText(canvas, f.Name(), r, Caption(), f.Color(), f.Size(), fTextAlpha, style, fAlignment, fLayout,
               fTextAntiAlias);
    fLastCaptionRect = r;
  }
  if (ImgHighlight) {
    gp::TGPGraphics g(canvas.Handle());
    const int shift = FState == bsDown ? 1 : 0;
    PlacePicture(g, ImgHighlight, fIconOffX + shift, fIconOffY + shift, {0, 0});
  }
  if (fDrawFrame) DrawFrameOutline(canvas);
  ShowOffscreen();
}
