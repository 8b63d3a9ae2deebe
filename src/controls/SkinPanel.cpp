/*
 * Each paint is built in an offscreen bitmap: first a colour fill, then either the flat style or
 * the 9-slice backdrop with its two overlays, and the result is copied to the window in one step.
 * The picture styles compute size constraints during the paint. These are queued and applied later
 * through a message the panel posts to itself. Pictures come from a per-panel cache, so repaints
 * decode each file only once.
 */
#include "controls/SkinPanel.h"

#include <cmath>

#include "controls/NineGrid.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

namespace {

// Posted to the panel itself: apply the constraints its last paint computed.
constexpr vcl::UINT kApplyConstraints = vcl::WM_USER + 0x0A17;

// True for an empty string or one made only of spaces and tabs.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

gp::TGPRectF RectF(const vcl::TRect& r) {
  return {float(r.Left), float(r.Top), float(r.Width()), float(r.Height())};
}

}  // namespace

TSkinPanel::TSkinPanel(vcl::TWinControl* AOwner) {
  // Clears the pending value before applying it, so a paint triggered by the change can queue
  // again. Constraints equal to the current ones are not set again.
  SetMessageHandler(kApplyConstraints, [this](vcl::TMessage&) {
    if (!FPendingConstraints) return;
    const vcl::TSizeConstraints c = *FPendingConstraints;
    FPendingConstraints.reset();
    if (!(c == Constraints())) SetConstraints(c);
  });
  if (AOwner) SetParent(AOwner);
}

TSkinPanel::~TSkinPanel() = default;

void TSkinPanel::SetPanelStyle(TSkinPanelStyle v) {
  if (v == FPanelStyle) return;
  FPanelStyle = v;
  Invalidate();
}

void TSkinPanel::SetPosition(int v) {
  if (v == FPosition) return;
  FPosition = v;
  Invalidate();
}

void TSkinPanel::SetIndent(int v) {
  if (v == FIndent) return;
  FIndent = v;
  Invalidate();
}

void TSkinPanel::SetsMain(const std::string& v) {
  FsMain = v;
  Invalidate();
}

void TSkinPanel::InvalidateResized(vcl::TSize oldSize) {
  if (FullRepaint) {
    Invalidate();
    return;
  }
  // For example, Indent 3 gives a 5-pixel strip: at an old width of 200, x 195 to 200 of the old
  // height is invalidated.
  const int strip = FIndent + 2;
  if (oldSize.cx != Width()) InvalidateRect({oldSize.cx - strip, 0, oldSize.cx, oldSize.cy});
  if (oldSize.cy != Height()) InvalidateRect({0, oldSize.cy - strip, oldSize.cx, oldSize.cy});
}

void TSkinPanel::QueueConstraints(const vcl::TSizeConstraints& c) {
  // Only the first queued value posts a message. Later paints before it arrives only overwrite the
  // value, so the handler applies the newest.
  const bool queued = FPendingConstraints.has_value();
  FPendingConstraints = c;
  if (!queued) vcl::PostMessage(Handle(), kApplyConstraints);
}

void TSkinPanel::PaintNormal(vcl::TCanvas& canvas, int W, int H) {
  canvas.Brush().Style = vcl::bsSolid;
  canvas.Brush().Color = kProgressColor;
  // Half-way values round to even, as the class library's Round does.
  canvas.FillRect({0, 0, int(std::nearbyint(double(W) * FPosition / 100.0)), H});
  // The flat style queues empty constraints, which clears any minimum size a picture style set.
  QueueConstraints({});
  const struct {
    vcl::TColor colour;
    int x, y;
  } path[] = {{LeftBorderColor, 0, H - 1}, {BottomBorderColor, W - 1, H - 1}, {RightBorderColor, W - 1, 0},
              {TopBorderColor, 0, 0}};
  // Starting at the top-left, each LineTo draws one side in its own colour: left, bottom, right,
  // then top.
  canvas.MoveTo(0, 0);
  for (const auto& step : path) {
    canvas.Pen().Color = step.colour;
    canvas.LineTo(step.x, step.y);
  }
  if (!Caption().empty()) {
    canvas.Brush().Style = vcl::bsClear;
    const vcl::TSize t = canvas.TextExtent(Caption());
    canvas.TextOut((W - t.cx) / 2, (H - t.cy) / 2, Caption());
  }
}

void TSkinPanel::PaintPictures(vcl::TCanvas& canvas, int W, int H) {
  if (Blank(FsMain)) return;
  IGPBitmap back = FPictures.Get(FsMain);
  if (!back) return;  // the colour fill stays alone, the constraints as they were
  // A blank path clears the overlay left from the previous paint.
  ImgFlag = Blank(FsFlag) ? nullptr : FPictures.Get(FsFlag);
  ImgBmp = Blank(FsBmp) ? nullptr : FPictures.Get(FsBmp);
  const int bw = back->GetWidth(), bh = back->GetHeight();
  vcl::TSizeConstraints c;
  c.MinHeight = bh;
  vcl::TRect inner = FTileRect;
  // spsNormal never gets here, because Paint routes it to PaintNormal. So the default case covers
  // only spsMsg. Only spsMain uses TileRect.
  switch (FPanelStyle) {
    case spsMain: c.MinWidth = bw; break;
    case spsOption:
      c.MinWidth = 2 * bw;
      inner = {1, 142, 21, 144};
      break;
    default:
      c.MinWidth = 2 * bw;
      inner = {1, 104, 21, 106};
      break;
  }
  QueueConstraints(c);
  const int L = inner.Left, T = inner.Top, R = inner.Right, B = inner.Bottom;
  // X2 and Y2 are where the right column and bottom row begin in the panel. With bw 400, R 340 and
  // W 600, X2 is 540, so the 60-pixel right column keeps its width and the middle stretches from
  // 280 to 480 pixels.
  const int X2 = W + R - bw, Y2 = H + B - bh;
  const TSkinPiece pieces[] = {
      {{0, 0, L, T}, {0, 0, L, T}},          {{L, 0, R, T}, {L, 0, X2, T}},        {{R, 0, bw, T}, {X2, 0, W, T}},
      {{0, B, L, bh}, {0, Y2, L, H}},        {{L, B, R, bh}, {L, Y2, X2, H}},      {{R, B, bw, bh}, {X2, Y2, W, H}},
      {{0, T, L, B}, {0, T, L, Y2}},         {{R, T, bw, B}, {X2, T, W, Y2}},      {{L, T, R, B}, {L, T, X2, Y2}},
  };
  {
    // Blended over the colour fill: an opaque picture gives its own pixels, a translucent one
    // shows the colour through.
    gp::TGPGraphics g(canvas.Handle());
    for (const TSkinPiece& p : pieces)
      if (!p.D.IsEmpty() && !p.S.IsEmpty()) g.DrawImage(*back, RectF(p.D), RectF(p.S));
  }
  const struct {
    const IGPBitmap& picture;
    vcl::TPoint at;
  } overlays[] = {{ImgFlag, FFlagPoint},
                  {ImgBmp, {W - (ImgBmp ? ImgBmp->GetWidth() : 0) - FBmpPoint.X, FBmpPoint.Y}}};
  for (const auto& o : overlays) {
    if (!o.picture) continue;
    const TSkinPiece piece{{0, 0, o.picture->GetWidth(), o.picture->GetHeight()},
                           vcl::Bounds(o.at.X, o.at.Y, o.picture->GetWidth(), o.picture->GetHeight())};
    // A piece hit by the stop rule, such as one at a negative Y, skips the remaining overlays.
    if (!DrawSkinPieces(canvas, o.picture, {&piece, 1}, TPieceDraw::Direct)) break;
  }
}

void TSkinPanel::Paint() {
  const int W = Width(), H = Height();
  // The window receives only the finished frame, through the single CopyRect at the end.
  vcl::TBitmap off(W, H);
  vcl::TCanvas& canvas = off.Canvas();
  canvas.Brush().Style = vcl::bsSolid;
  canvas.Brush().Color = Color();
  canvas.FillRect({0, 0, W, H});
  try {
    if (FPanelStyle == spsNormal) {
      PaintNormal(canvas, W, H);
    } else {
      PaintPictures(canvas, W, H);
    }
  } catch (...) {
    // A picture that fails to draw leaves what was drawn so far; the panel still shows.
  }
  Canvas()->CopyRect({0, 0, W, H}, canvas, {0, 0, W, H});
}
