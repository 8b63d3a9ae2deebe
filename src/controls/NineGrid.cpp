#include "controls/NineGrid.h"

#include <algorithm>

std::vector<TSkinPiece> NineGridPieces(int W, int H, const vcl::TRect& T, int CW, int CH) {
  const int RW = W - T.Right, BH = H - T.Bottom;
  return {
      {{0, 0, T.Left, T.Top}, {0, 0, T.Left, T.Top}},
      {{T.Right, 0, W, T.Top}, {CW - RW, 0, CW, T.Top}},
      {{T.Left, 0, T.Right, T.Top}, {T.Left, 0, CW - RW, T.Top}},
      {{0, T.Bottom, T.Left, H}, {0, CH - BH, T.Left, CH}},
      {{T.Right, T.Bottom, W, H}, {CW - RW, CH - BH, CW, CH}},
      {{T.Left, T.Bottom, T.Right, H}, {T.Left, CH - BH, CW - RW, CH}},
      {{0, T.Top, T.Left, T.Bottom}, {0, T.Top, T.Left, CH - BH}},
      {{T.Right, T.Top, W, T.Bottom}, {CW - RW, T.Top, CW, CH - BH}},
      {{T.Left, T.Top, T.Right, T.Bottom}, {T.Left, T.Top, CW - RW, CH - BH}},
  };
}

std::vector<TSkinPiece> ThreeSlicePieces(int W, int H, const vcl::TRect& T, int CW, int CH) {
  const int RW = W - T.Right;
  return {
      {{0, 0, T.Left, H}, {0, 0, T.Left, CH}},
      {{T.Right, 0, W, H}, {CW - RW, 0, CW, CH}},
      {{T.Left, 0, T.Right, H}, {T.Left, 0, CW - RW, CH}},
  };
}

namespace {

gp::TGPRectF RectF(const vcl::TRect& r) {
  return {float(r.Left), float(r.Top), float(r.Width()), float(r.Height())};
}

// S of the tiled copy into D. While S lies inside the picture, the copy's pixels there are the
// picture's own, cut to the copy's D.Right x D.Bottom extent: no copy needs to be built.
void DrawTiled(gp::TGPGraphics& g, const IGPBitmap& picture, const TSkinPiece& p) {
  const int W = picture->GetWidth(), H = picture->GetHeight();
  const vcl::TRect& S = p.S;
  const vcl::TRect& D = p.D;
  if (S.Left >= 0 && S.Top >= 0 && S.Right <= W && S.Bottom <= H) {
    const vcl::TRect cut = vcl::IntersectRect(S, {0, 0, D.Right, D.Bottom});
    if (cut.IsEmpty()) return;
    const double sx = double(D.Width()) / S.Width(), sy = double(D.Height()) / S.Height();
    const gp::TGPRectF dest(float(D.Left + (cut.Left - S.Left) * sx), float(D.Top + (cut.Top - S.Top) * sy),
                            float(cut.Width() * sx), float(cut.Height() * sy));
    g.DrawImage(*picture, dest, RectF(cut));
    return;
  }
  // A corner rectangle reaching past the picture: build the copy itself.
  IGPBitmap tiled = MakeHStretchBitmap(picture, {0, 0, D.Right, D.Bottom}, 0, 0, TSpan{0, W});
  if (tiled) g.DrawImage(*tiled, RectF(D), RectF(S));
}

}  // namespace

bool DrawSkinPieces(vcl::TCanvas& canvas, const IGPBitmap& picture, std::span<const TSkinPiece> pieces,
                    TPieceDraw how) {
  if (!picture) return true;
  for (const TSkinPiece& p : pieces) {
    if (PieceStops(p.D)) return false;
    // An empty or inside-out piece (a control narrower than its caps) adds nothing.
    if (p.D.IsEmpty() || p.S.IsEmpty()) continue;
    gp::TGPGraphics g(canvas.Handle());
    if (how == TPieceDraw::Direct) {
      g.DrawImage(*picture, RectF(p.D), RectF(p.S));
    } else {
      DrawTiled(g, picture, p);
    }
  }
  return true;
}

bool DrawNineGrid(vcl::TCanvas& canvas, const IGPBitmap& picture, const vcl::TRect& T, int CW, int CH,
                  TPieceDraw how) {
  const auto pieces = NineGridPieces(picture->GetWidth(), picture->GetHeight(), T, CW, CH);
  return DrawSkinPieces(canvas, picture, pieces, how);
}
