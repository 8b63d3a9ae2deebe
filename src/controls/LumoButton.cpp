/*
 * Implements the skinned button family: cutting state pictures from a strip, widening them by a
 * 3-slice, building the reflection and the grey disabled picture, choosing the picture for the
 * current state, and painting. The cell setters go through CutCell, which cuts with CutStripCell
 * and widens with Slice, and the cap setters re-run the 3-slice over every state picture. The
 * mouse handlers move FState between bsUp, bsExclusive and bsDown and then invalidate. Paint reads
 * FState to pick and shift pictures, draws everything into FBmp over a copy of the parent's
 * pixels, and copies FBmp back once.
 */
#include "controls/LumoButton.h"

#include <algorithm>

#include "controls/SkinnedStyle.h"

using gp::TGPBitmap;

TLumoButtonBase::TLumoButtonBase() : FBmp(std::make_unique<vcl::TBitmap>()) {
  // Captions are measured on the canvas and drawn here: both must see the font aliases.
  gp::InitFonts();
  // The default size is 75 by 25 until the owner sets bounds.
  SetBounds(0, 0, 75, 25);
  ApplySkinnedStyle(ControlStyle());
  // The off-screen canvas starts with the control font's name and size; Paint and DrawBoxCaption
  // still assign the whole font before each caption.
  FBmp->Canvas().Font().SetName(Font().Name());
  FBmp->Canvas().Font().SetSize(Font().Size());
}

TLumoButtonBase::~TLumoButtonBase() = default;

// ---- cells ----

IGPBitmap CutStripCell(const IGPBitmap& strip, int DivisionCount, int DivisionType, int number, bool EvenOrigins) {
  if (!strip || number < 0) return nullptr;
  const int W = strip->GetWidth(), H = strip->GetHeight();
  const int count = std::max(DivisionCount, 1);  // no cell count below one
  // Cell origin. With W 100, count 6 and number 5, even origins give 500/6 = 83, otherwise
  // 5*(100/6) = 80; the cell width is 100/6 = 16 either way.
  const auto origin = [&](int size) { return EvenOrigins ? number * size / count : number * (size / count); };
  gp::TGPRect source;
  // DivisionType 0 cuts side by side; any other value cuts stacked.
  if (DivisionType == 0) {
    source = {origin(W), 0, W / count, H};
  } else {
    source = {0, origin(H), W, H / count};
  }
  // The cell is a new bitmap of one cell's size; when it cannot be created, nullptr is returned
  // and nothing is copied.
  IGPBitmap cell = TGPBitmap::Create(source.Width, source.Height);
  if (cell) gp::CopyPixels(*cell, 0, 0, *strip, source);
  return cell;
}

void DrawShadowedCaption(vcl::TCanvas& canvas, const vcl::TRect& R, std::string_view Caption, bool Shadow,
                         vcl::TColor ShadowColor, uint8_t Alpha, TAlignment Alignment, TTextLayout Layout,
                         bool AntiAlias) {
  const vcl::TFont& f = canvas.Font();
  const int style = FontStyleToGP(f.Style());
  // The shadow goes first, so the main text lies over it.
  if (Shadow)
    DrawGPText(canvas, f.Name(), R.Offset(1, 1), Caption, ShadowColor, f.Size(), Alpha, style, Alignment, Layout,
               AntiAlias);
  DrawGPText(canvas, f.Name(), R, Caption, f.Color(), f.Size(), Alpha, style, Alignment, Layout, AntiAlias);
}

void TLumoButtonBase::CutCell(int number, IGPBitmap& picture) {
  // Without a strip there is nothing to cut from; the state picture stays as it was.
  if (!fDivisionImg || number < 0 || !ImgMain) return;
  // Cells are always cut here with whole-cell origins, never with EvenOrigins.
  IGPBitmap cell = CutStripCell(ImgMain, DivisionCount, DivisionType, number);
  if (!cell) return;
  // The cell is widened before it replaces the picture, so the state picture is either left as it
  // was or becomes the finished cell.
  Slice(cell);
  picture = std::move(cell);
}

void SliceToClient(IGPBitmap& picture, const vcl::TRect& Client, int ReSizeLeft, int ReSizeRight) {
  // Both caps must be non-zero; a zero on either side leaves the picture at its cut size.
  if (!picture || ReSizeLeft == 0 || ReSizeRight == 0) return;
  // The repeated tile is the whole part between the two caps.
  const TSpan span{ReSizeLeft, picture->GetWidth() - ReSizeRight};
  // For a 30-pixel picture with caps 8 and 8, the span is {8, 22}, and the result takes Client's
  // size.
  IGPBitmap widened = MakeHStretchBitmap(picture, Client, ReSizeLeft, ReSizeRight, span);
  // When widening yields nothing, the unwidened picture stays.
  if (widened) picture = std::move(widened);
}

// Widens to the client size at the moment of the call, so a later resize of the control does not
// re-widen pictures.
void TLumoButtonBase::Slice(IGPBitmap& picture) const { SliceToClient(picture, ClientRect(), fReSizeLeft, fReSizeRight); }

void TLumoButtonBase::SliceAll() {
  // Nine pictures, including ImgSelectedHot and ImgMirror but not ImgMain; each is passed through
  // the 3-slice again with the current caps, whatever its present width, and unassigned ones are
  // skipped by SliceToClient.
  for (IGPBitmap* p : {&ImgUp, &ImgDown, &ImgHot, &ImgSelected, &ImgSelectedHot, &ImgDisabled, &ImgFocused,
                       &ImgHighlight, &ImgMirror})
    Slice(*p);
}

void TLumoButton::SetDivisionImg(bool v) {
  // Existing state pictures are not recut; the flag only matters to the next cell-number set.
  StoreDivisionImg(v);
  Invalidate();
}

void TLumoButtonBase::SetDivisionUp(int n) {
  // The number is stored even when CutCell declines, so the getter can report a cell that was
  // never cut.
  fDivisionUp = n;
  CutCell(n, ImgUp);
}

void TLumoButtonBase::SetDivisionDown(int n) {
  fDivisionDown = n;
  CutCell(n, ImgDown);
}

void TLumoButtonBase::SetDivisionHot(int n) {
  fDivisionHot = n;
  CutCell(n, ImgHot);
}

void TLumoButtonBase::SetDivisionDisabled(int n) {
  fDivisionDisabled = n;
  CutCell(n, ImgDisabled);
}

void TLumoButtonBase::SetDivisionSelected(int n) {
  if (n == fDivisionSelected) return;
  fDivisionSelected = n;
  CutCell(n, ImgSelected);
}

void TLumoButtonBase::SetDivisionFocused(int n) {
  if (n == fDivisionFocused) return;
  fDivisionFocused = n;
  CutCell(n, ImgFocused);
}

void TLumoButtonBase::SetDivisionHighlight(int n) {
  if (n == fDivisionHighlight) return;
  fDivisionHighlight = n;
  CutCell(n, ImgHighlight);
}

// ---- plain properties ----

void TLumoButtonBase::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoButtonBase::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoButtonBase::SetCaptionShow(bool v) {
  if (v == fCaptionShow) return;
  fCaptionShow = v;
  Invalidate();
}

void TLumoButtonBase::SetCaptionOffX(int v) {
  fCaptionOffX = v;
  Invalidate();
}

void TLumoButtonBase::SetCaptionOffY(int v) {
  fCaptionOffY = v;
  Invalidate();
}

void TLumoButtonBase::SetIconOffX(int v) {
  fIconOffX = v;
  Invalidate();
}

void TLumoButtonBase::SetIconOffY(int v) {
  fIconOffY = v;
  Invalidate();
}

void TLumoButtonBase::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoButtonBase::SetIconSize(int v) {
  fIconSize = v;
  // IconSize is read only by PlacePicture's non-AutoSize box, so under AutoSize a repaint would
  // show nothing new.
  if (!fAutoSize) Invalidate();
}

void TLumoButtonBase::SetStretch(bool v) {
  fStretch = v;
  Invalidate();
}

void TLumoButtonBase::SetCenter(bool v) {
  fCenter = v;
  Invalidate();
}

void TLumoButtonBase::SetSelected(bool v) {
  fSelected = v;
  Invalidate();
}

void TLumoButtonBase::SetButtonDownOff(bool v) {
  fButtonDownOff = v;
  Invalidate();
}

void TLumoButton::SetBtnPoint(vcl::TPoint v) {
  fBtnPoint = v;
  Invalidate();
}

void TLumoButtonBase::SetAlphaDrawImg(int v) {
  fAlphaDrawImg = v;
  Invalidate();
}

void TLumoButtonBase::SetTextAntiAlias(bool v) {
  fTextAntiAlias = v;
  Invalidate();
}

void TLumoButtonBase::SetTextAlpha(uint8_t v) {
  fTextAlpha = v;
  Invalidate();
}

void TLumoButtonBase::SetTextShadow(bool v) {
  fTextShadow = v;
  Invalidate();
}

void TLumoButtonBase::SetTextShadowAlpha(uint8_t v) {
  fTextShadowAlpha = v;
  Invalidate();
}

void TLumoButtonBase::SetTextShadowColor(vcl::TColor v) {
  fTextShadowColor = v;
  Invalidate();
}

void TLumoButtonBase::SetTextShadowBlur(uint8_t v) {
  fTextShadowBlur = v;
  Invalidate();
}

void TLumoButtonBase::SetTabStyle(bool v) {
  fTabStyle = v;
  Invalidate();
}

// ---- reflection and 3-slice ----

void TLumoButtonBase::RebuildMirror() {
  // Without MirrorIcon or ImgUp, the previous ImgMirror is kept; PlacePicture ignores it while
  // MirrorIcon is false. The repaint happens either way.
  if (fMirrorIcon && ImgUp) ImgMirror = MakeMirrorBitmap(ImgUp, fMirrorHeight, fMirrorAlphaHeight, fMirrorStartAlpha);
  Invalidate();
}

void TLumoButtonBase::SetMirrorIcon(bool v) {
  fMirrorIcon = v;
  RebuildMirror();
}

void TLumoButtonBase::SetMirrorHeight(int v) {
  fMirrorHeight = v;
  RebuildMirror();
}

void TLumoButtonBase::SetMirrorAlphaHeight(int v) {
  fMirrorAlphaHeight = v;
  RebuildMirror();
}

void TLumoButtonBase::SetMirrorStartAlpha(uint8_t v) {
  fMirrorStartAlpha = v;
  RebuildMirror();
}

void TLumoButtonBase::SetMirrorOffset(int v) {
  // The offset is applied only when PlacePicture draws the reflection.
  fMirrorOffset = v;
  RebuildMirror();
}

void TLumoButtonBase::SetReSizeLeft(int v) {
  fReSizeLeft = v;
  // All state pictures are re-sliced with the new cap, then repainted.
  SliceAll();
  Invalidate();
}

void TLumoButtonBase::SetReSizeRight(int v) {
  fReSizeRight = v;
  SliceAll();
  Invalidate();
}

// ---- operations ----

void TLumoButtonBase::CloneFrom(TLumoButtonBase& Btn, bool IsFont) {
  // ImgMain, ImgSelectedHot and ImgMirror are not taken from Btn; the setters below each repaint.
  ImgUp = Btn.ImgUp;
  ImgDown = Btn.ImgDown;
  ImgHot = Btn.ImgHot;
  ImgSelected = Btn.ImgSelected;
  ImgDisabled = Btn.ImgDisabled;
  ImgFocused = Btn.ImgFocused;
  ImgHighlight = Btn.ImgHighlight;
  SetCenter(Btn.Center());
  if (IsFont) Font().Assign(Btn.Font());
  SetAlignment(Btn.Alignment());
  SetLayout(Btn.Layout());
}

void TLumoButtonBase::CreateDisabledImg() {
  if (!ImgUp) return;
  // The flag is set whenever ImgUp exists, before the grey copy is made.
  FIsCreateDisabledImg = true;
  // The grey pass works on the ARGB copy, not on ImgUp.
  ImgDisabled = CopyToArgbBitmap(ImgUp);
  MakeGrayImage(ImgDisabled);
}

TLumoButton::TLumoButton() = default;

void TLumoButtonBase::Click() { vcl::TGraphicControl::Click(); }

IGPGraphics TLumoButtonBase::ToGPGraphics() {
  // The returned object belongs to the caller and draws on the control's canvas handle, not on the
  // off-screen bitmap.
  return std::make_unique<gp::TGPGraphics>(Canvas()->Handle());
}

// ---- painting ----

IGPBitmap TLumoButtonBase::ChooseStatePicture() const {
  IGPBitmap picture;
  switch (FState) {
    // Selected wins over focus; IsFocused is always false here, so an unselected button shows
    // ImgUp.
    case bsUp: picture = fSelected ? ImgSelected : (IsFocused() ? ImgFocused : ImgUp); break;
    case bsDisabled: picture = ImgDisabled; break;
    case bsDown: picture = fSelected ? ImgSelected : ImgDown; break;
    case bsExclusive:
      // With ImgSelectedHot unassigned, a selected button under the mouse shows ImgHot.
      picture = FMouseOverButton ? ImgHot : ImgUp;
      if (fSelected && ImgSelectedHot) picture = ImgSelectedHot;
      break;
  }
  // Disabled overrides every state, but only when a disabled picture exists.
  if (!Enabled() && ImgDisabled) picture = ImgDisabled;
  // The last fallback is ImgUp, which may itself be null.
  if (!picture) picture = ImgUp;
  return picture;
}

vcl::TRect TLumoButton::CalcCaptionRect(TCaptionShowStyle Style, int BW, int BH, int TW, int TH, vcl::TPoint BtnPoint) {
  // With BW 80, BtnPoint.X 0 and TW 40, CX is 20; tcssCenter with BH 60, BtnPoint.Y 0 and TH 16
  // gives top 22 and the rectangle (20, 22, 62, 38).
  const int CX = (BW + BtnPoint.X - TW) / 2;
  switch (Style) {
    case tcssTopCenter: return vcl::Rect(CX, 0, CX + TW + 2, TH);
    case tcssCenter: {
      const int top = (BH + BtnPoint.Y - TH) / 2;
      return vcl::Rect(CX, top, CX + TW + 2, top + TH);
    }
    // The bottom box is widened 3 pixels left and 4 right and reaches 4 pixels below the bitmap.
    case tcssBottomCenter: return vcl::Rect(CX - 3, BH - TH, CX + TW + 4, BH + 4);
  }
  // Any other style value yields an empty rectangle.
  return {};
}

void TLumoButtonBase::PlacePicture(gp::TGPGraphics& g, const IGPBitmap& picture, int dx, int dy,
                                   vcl::TPoint BtnPoint) {
  const int W = picture->GetWidth(), H = picture->GetHeight();
  const bool pressed = FState == bsDown;
  const bool mirror = fMirrorIcon && ImgMirror;
  if (fStretch && fCenter) {
    // Under AutoSize the box is the control minus BtnPoint; otherwise it is an IconSize square at
    // the top, centred: Width 80, BtnPoint.X 0, IconSize 32 give left 24.
    vcl::TRect box = fAutoSize ? vcl::Bounds(0, 0, Width() - BtnPoint.X, Height() - BtnPoint.Y)
                               : vcl::Bounds((Width() - BtnPoint.X - fIconSize) / 2, 0, fIconSize, fIconSize);
    vcl::TRect r = FitImageRect(W, H, box.Width(), box.Height()).Offset(box.Left + dx, box.Top + dy);
    // 100 means opaque; any other value goes through the alpha path.
    if (fAlphaDrawImg != 100) {
      DrawImageAlphaRect(g, picture, r, fAlphaDrawImg);
    } else {
      g.DrawImage(*picture, gp::TGPRectF(MakeRect(r)));
    }
    if (mirror) {
      // The reflection sits right under the picture, moved by MirrorOffset and raised 2 pixels
      // while pressed.
      vcl::TRect m = r.Offset(0, r.Height() + fMirrorOffset - (pressed ? 2 : 0));
      g.DrawImage(*ImgMirror, gp::TGPRectF(MakeRect(m)));
    }
  } else if (fStretch) {
    if (fAlphaDrawImg == 100) {
      // Stretching without centring fills the whole control and ignores BtnPoint.
      g.DrawImage(*picture, gp::TGPRectF(float(dx), float(dy), float(Width()), float(Height())));
    } else {
      DrawImageAlpha(g, picture, dx, dy, fAlphaDrawImg);
    }
  } else {
    // Drawn at natural size; with Width 80, BtnPoint.X 0 and W 48, x is dx + 16.
    const int x = dx + (fCenter ? (Width() - BtnPoint.X - W) / 2 : 0);
    g.DrawImage(*picture, float(x), float(dy));
    if (mirror) {
      const int y = dy + H + fMirrorOffset - (pressed ? 2 : 0);
      g.DrawImage(*ImgMirror, gp::TGPRectF(float(x), float(y), float(W), float(H)));
    }
  }
}

vcl::TCanvas& TLumoButtonBase::BeginOffscreen() {
  const vcl::TRect client = ClientRect();
  // Resizing on each paint keeps the bitmap matched to the control after a resize.
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  canvas.CopyRect(client, *Canvas(), client);
  return canvas;
}

void TLumoButtonBase::ShowOffscreen() {
  const vcl::TRect client = ClientRect();
  Canvas()->CopyRect(client, FBmp->Canvas(), client);
}

void TLumoButtonBase::DrawFrameOutline(vcl::TCanvas& canvas) {
  // The brush is restored afterwards, so drawing after the frame keeps the caller's brush.
  const vcl::TBrush saved = canvas.Brush();
  canvas.Brush().Color = fDrawFrameColor;
  canvas.Brush().Style = vcl::bsSolid;
  canvas.FrameRect(ClientRect());
  canvas.Brush() = saved;
}

vcl::TRect TLumoButtonBase::DrawBoxCaption(vcl::TCanvas& canvas, vcl::TRect box) {
  // The font is assigned before the early return, so the canvas font is set even when no caption
  // is drawn.
  canvas.Font().Assign(Font());
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  if (!fCaptionShow || Caption().empty()) return {};
  const int TH = canvas.TextExtent(Caption()).cy;
  // With a box 25 high and a caption 15 high, the top moves down 5.
  box.Top += (box.Height() - TH) / 2;
  box = box.Offset(fCaptionOffX, fCaptionOffY);
  DrawShadowedCaption(canvas, box, Caption(), fTextShadow && Enabled(), fTextShadowColor, fTextAlpha, fAlignment,
                      fLayout, fTextAntiAlias);
  return box;
}

void TLumoButtonBase::DrawHighlightAndFrame(vcl::TCanvas& canvas) {
  if (ImgHighlight) {
    gp::TGPGraphics g(canvas.Handle());
    const int shift = FState == bsDown ? 1 : 0;
    // BtnPoint is {0, 0} here, and the shift follows every press regardless of ButtonDownOff.
    PlacePicture(g, ImgHighlight, fIconOffX + shift, fIconOffY + shift, {0, 0});
  }
  if (fDrawFrame) DrawFrameOutline(canvas);
}

void TLumoButton::Paint() {
  // 1. The parent's pixels under the control are the background.
  vcl::TCanvas& canvas = BeginOffscreen();
  // 2. The before hook sees the parent's pixels and can draw under the picture.
  if (OnDrawBefore) OnDrawBefore(this, canvas, FState);
  // 3. The state picture.
  IGPBitmap picture = ChooseStatePicture();
  const int offX = fIconOffX, offY = fIconOffY;
  if (picture) {
    gp::TGPGraphics g(canvas.Handle());
    // The picture moves one pixel right and down only with ButtonDownOff while pressed.
    const bool shifted = fButtonDownOff && FState == bsDown;
    PlacePicture(g, picture, offX + (shifted ? 1 : 0), offY + (shifted ? 1 : 0), fBtnPoint);
  }
  // 4. The caption, which does not move while the button is pressed.
  canvas.Font().Assign(Font());
  if (!Enabled()) canvas.Font().SetColor(kDisabledText);
  // Reset so that LastCaptionRect is empty when no caption is drawn.
  fLastCaptionRect = {};
  if (fCaptionShow && !Caption().empty()) {
    const vcl::TSize text = canvas.TextExtent(Caption());
    fLastCaptionRect = CalcCaptionRect(fCaptionShowStyle, Width(), Height(), text.cx, text.cy, fBtnPoint);
    const vcl::TFont& f = canvas.Font();
    DrawGPText(canvas, f.Name(), fLastCaptionRect, Caption(), f.Color(), f.Size(), 255, FontStyleToGP(f.Style()),
               fAlignment, fLayout, false);
  }
  // 5. The highlight moves with a press whatever ButtonDownOff says.
  if (ImgHighlight) {
    gp::TGPGraphics g(canvas.Handle());
    const int shift = FState == bsDown ? 1 : 0;
    PlacePicture(g, ImgHighlight, offX + shift, offY + shift, fBtnPoint);
  }
  if (DrawFrame()) DrawFrameOutline(canvas);
  // 7. The after hook draws over everything, before the single copy to the screen.
  if (OnDrawAfter) OnDrawAfter(this, canvas, FState);
  // 8. One copy to the screen, so the button never flickers over its parent.
  ShowOffscreen();
}

// ---- input ----

void TLumoButtonBase::MouseEnter() {
  FMouseOverButton = true;
  // A selected button keeps its look until the mouse moves.
  if (!fSelected) {
    // For a selected button, the base handler is skipped and FState stays as it was; the next
    // MouseMove makes it hot.
    vcl::TGraphicControl::MouseEnter();
    FState = bsExclusive;
    Invalidate();
  }
}

void TLumoButtonBase::MouseLeave() {
  vcl::TGraphicControl::MouseLeave();
  FMouseOverButton = false;
  // Leaving always returns to bsUp, even while pressed, so dragging out drops the pressed look.
  FState = bsUp;
  Invalidate();
}

void TLumoButtonBase::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
  // Only the left button of an enabled control presses; a repeated down while pressed does not
  // repaint.
  if (button == vcl::mbLeft && Enabled() && FState != bsDown) {
    FState = bsDown;
    Invalidate();
  }
}

void TLumoButtonBase::MouseMove(vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseMove(shift, x, y);
  // bsDown is left alone, so the pressed look holds while the mouse moves inside.
  if (Enabled() && FState != bsDown && FState != bsExclusive) {
    FState = bsExclusive;
    Invalidate();
  }
}

void TLumoButtonBase::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseUp(button, shift, x, y);
  if (Enabled() && FState != bsUp) {
    // A release inside while over the button goes hot; elsewhere, for example at (-3, 10), it goes
    // up.
    FState = FMouseOverButton && ClientRect().Contains({x, y}) ? bsExclusive : bsUp;
    Invalidate();
  }
}

void TLumoButtonBase::EnabledChanged() {
  vcl::TGraphicControl::EnabledChanged();
  // The repaint lets ChooseStatePicture's disabled override and the grey caption take effect.
  Invalidate();
}

void TLumoButtonBase::FontChanged() { Invalidate(); }

void TLumoButtonBase::TextChanged() { Invalidate(); }

// Paint draws no background colour, so a colour change needs no repaint.
void TLumoButtonBase::ColorChanged() {}
