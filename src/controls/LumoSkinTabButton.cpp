/*
 * Draws one tab of a tab strip off-screen over the parent's pixels and copies it to the screen
 * once. The tab has a state picture stretched as a 3-slice, a close button, an icon chosen by the
 * icon mode, and a title cut to fit. SetDrawed(true) cuts the loaded tab and close strips into up,
 * hot and down pictures, so it must follow the strip setters. Mouse handlers track the pointer and
 * switch states. Click sends presses in the close rectangle to OnCloseTab. m_bStop, set by the
 * destructor, makes the guarded setters and handlers do nothing.
 */
#include "controls/LumoSkinTabButton.h"

#include "controls/FaviconFile.h"
#include "platform/rtl/System.h"

namespace {

constexpr int kCap = 15;        // unscaled columns at each end of the tab picture
constexpr int kFrameSide = 16;  // one frame of the loading animation

IGPBitmap LoadPicture(const std::string& file) {
  if (file.empty() || !rtl::FileExists(file)) return nullptr;
  return gp::TGPBitmap::FromFile(file);
}

}  // namespace

TLumoSkinTabButton::TLumoSkinTabButton() : FBmp(std::make_unique<vcl::TBitmap>()) {
  ControlStyle().Include(vcl::csOpaque);
  SetBounds(0, 0, 75, 25);
  CalcRects();
}

TLumoSkinTabButton::~TLumoSkinTabButton() { m_bStop = true; }

// ---- properties ----

void TLumoSkinTabButton::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoSkinTabButton::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoSkinTabButton::SetAutoSize(bool v) {
  // Only stored; drawing never reads it.
  if (m_bStop) return;
  fAutoSize = v;
}

void TLumoSkinTabButton::SetTabImg(const std::string& file) {
  if (m_bStop) return;
  fTabImg = file;
  // A missing or unreadable file keeps the old ImgMain; the state pictures change only at the next
  // SetDrawed(true).
  if (IGPBitmap p = LoadPicture(file)) ImgMain = p;
}

void TLumoSkinTabButton::SetTurnImg(const std::string& file) {
  if (m_bStop) return;
  fTurnImg = file;
  // The animation strip loads only once, but the frames are rebuilt from it on every call.
  if (!m_ImgIcoMain) m_ImgIcoMain = LoadPicture(file);
  SetImgArray(m_ImgIcoMain);
}

void TLumoSkinTabButton::SetCloseImg(const std::string& file) {
  if (m_bStop) return;
  fCloseImg = file;
  if (!ImgMainClose) ImgMainClose = LoadPicture(file);
}

void TLumoSkinTabButton::SetDefaultImg(const std::string& file) {
  if (m_bStop) return;
  fDefaultImg = file;
  if (IGPBitmap p = LoadPicture(file)) ImgDefault = p;
}

void TLumoSkinTabButton::SetTabText(std::string_view text) {
  if (m_bStop || text == fTabText) return;
  fTabText = text;
  RedrawNow();
}

void TLumoSkinTabButton::SetDrawed(bool v) {
  if (m_bStop) return;
  fDrawed = v;
  if (!v) return;
  CutStates(ImgMain, ImgUp, ImgHot, ImgDown);
  CutStates(ImgMainClose, ImgUpClose, ImgHotClose, ImgDownClose);
  Invalidate();
}

void TLumoSkinTabButton::SetDrawTabState(TTabButtonState v) {
  fDrawTabState = v;
  Invalidate();
}

void TLumoSkinTabButton::SetDrawURLIco(TTabIcoState v) {
  if (m_bStop) return;
  fDrawURLIco = v;
  Invalidate();
}

void TLumoSkinTabButton::SetreDrawIco(bool) { RedrawNow(); }

void TLumoSkinTabButton::SetURL(std::string_view url) {
  if (m_bStop || url == fURL) return;
  // Dropping the cached favicon makes the next tisURLIco paint look it up again for the new URL.
  ImgIco = nullptr;
  m_icoString.clear();
  fURL = url;
  Invalidate();
}

// Repaints are coalesced by the framework; "at once" means the next flush of this loop turn.
void TLumoSkinTabButton::RedrawNow() { Invalidate(); }

// ---- pictures ----

void TLumoSkinTabButton::CutStates(const IGPBitmap& strip, IGPBitmap& up, IGPBitmap& hot, IGPBitmap& down) const {
  if (!strip) return;
  // The strip holds three equal cells side by side: a 90 by 30 strip gives up at columns 0..29,
  // hot at 30..59 and down at 60..89. A strip narrower than 3 pixels leaves all three pictures
  // unchanged.
  const int w = strip->GetWidth() / 3, h = strip->GetHeight();
  if (w <= 0 || h <= 0) return;
  up = strip->Clone({0, 0, w, h});
  hot = strip->Clone({w, 0, w, h});
  down = strip->Clone({2 * w, 0, w, h});
}

void TLumoSkinTabButton::SetImgArray(const IGPBitmap& ImgIcoMain) {
  if (m_bStop) return;
  m_ImgIdx.clear();
  if (!ImgIcoMain) return;
  // Frames are 16-pixel squares read row by row. A 64 by 32 strip gives 4 columns and 2 rows, 8
  // frames in all; leftover pixels at the right or bottom are dropped.
  const int cols = ImgIcoMain->GetWidth() / kFrameSide, rows = ImgIcoMain->GetHeight() / kFrameSide;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TIcoIdxRecord frame;
      frame.Img = gp::TGPBitmap::Create(kFrameSide, kFrameSide);
      if (!frame.Img) continue;
      gp::CopyPixels(*frame.Img, 0, 0, *ImgIcoMain, {c * kFrameSide, r * kFrameSide, kFrameSide, kFrameSide});
      m_ImgIdx.push_back(std::move(frame));
    }
  // Keeps the current frame inside the new array; an empty array resets it to 0.
  if (m_CurrIcoIdx >= int(m_ImgIdx.size())) m_CurrIcoIdx = 0;
}

void TLumoSkinTabButton::TurnIcoIdx() {
  ++m_CurrIcoIdx;
  // Wraps to the first frame. With no frames the index stays 0 and ChooseIcon returns no icon.
  if (m_CurrIcoIdx >= int(m_ImgIdx.size())) m_CurrIcoIdx = 0;
  Invalidate();
}

bool TLumoSkinTabButton::CrackURL(const std::string& sURL, std::string& sHost) {
  sHost = FaviconHost(sURL);
  return true;
}

bool TLumoSkinTabButton::isIcoFile(const std::string& sURL, std::string& sIcoPath) {
  if (m_bStop) return false;
  // The favicon is looked up by URL in the cache folder under fIcoRoot; only a path to an existing
  // file counts.
  const std::string path = FaviconPath(IcoCacheFolder(fIcoRoot), sURL);
  if (path.empty() || !rtl::FileExists(path)) return false;
  sIcoPath = path;
  return true;
}

void TLumoSkinTabButton::Clone(TLumoSkinTabButton& Btn, bool IsFont) {
  ImgUp = Btn.ImgUp;
  ImgDown = Btn.ImgDown;
  ImgHot = Btn.ImgHot;
  if (IsFont) Font().Assign(Btn.Font());
  fAlignment = Btn.fAlignment;
  fLayout = Btn.fLayout;
  Invalidate();
}

std::unique_ptr<gp::TGPGraphics> TLumoSkinTabButton::ToGPGraphics() {
  return std::make_unique<gp::TGPGraphics>(Canvas()->Handle());
}

// ---- painting ----

std::string TLumoSkinTabButton::CutTabText(std::string_view text, int Width, const TTextMeasurer& measure) {
  return CutTextToWidth(text, Width, measure);
}

void TLumoSkinTabButton::DrawThreeSlice(gp::TGPGraphics& g, const IGPBitmap& picture) const {
  // The ends, kCap (15) columns each, stay unscaled and the middle stretches; the full picture
  // height is stretched to the tab height. Example: a 60-pixel picture on a 200-pixel tab draws
  // columns 0..14 at x 0, columns 45..59 at x 185, and the middle 30 columns over 170 pixels.
  // Slices with no width, such as the middle of a tab narrower than 30 pixels, are skipped.
  const int pw = picture->GetWidth(), ph = picture->GetHeight();
  const int w = Width(), h = Height();
  if (pw <= 0 || ph <= 0) return;
  auto slice = [&](int sx, int sw, int dx, int dw) {
    if (sw <= 0 || dw <= 0) return;
    if (IGPBitmap part = picture->Clone({sx, 0, sw, ph}))
      g.DrawImage(*part, gp::TGPRectF(float(dx), 0, float(dw), float(h)));
  };
  slice(0, kCap, 0, kCap);
  slice(pw - kCap, kCap, w - kCap, kCap);
  slice(kCap, pw - 2 * kCap, kCap, w - 2 * kCap);
}

const IGPBitmap* TLumoSkinTabButton::ChooseIcon() {
  switch (fDrawURLIco) {
    case tisDefault:
      return &ImgDefault;
    case tisTurn:
      // An index outside the frames, as before any animation strip is loaded, gives no icon.
      if (m_CurrIcoIdx >= 0 && m_CurrIcoIdx < int(m_ImgIdx.size())) return &m_ImgIdx[m_CurrIcoIdx].Img;
      return nullptr;
    case tisURLIco: {
      std::string path;
      if (isIcoFile(fURL, path)) {
        // The loaded favicon is kept until SetURL clears it; a file that cannot be read falls back
        // to ImgDefault.
        if (!ImgIco) {
          ImgIco = gp::TGPBitmap::FromFile(path);
          m_icoString = path;
        }
        if (ImgIco) return &ImgIco;
      }
      return &ImgDefault;
    }
    case tisStartIco:
      return nullptr;
  }
  return nullptr;
}

void TLumoSkinTabButton::Paint() {
  const vcl::TRect client = ClientRect();
  // 1. The parent's pixels under the tab are the background.
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  canvas.CopyRect(client, *Canvas(), client);
  // 2. State picture; without one only the parent's background shows.
  const IGPBitmap& picture = fDrawTabState == bsTabUp ? ImgUp : fDrawTabState == bsTabHot ? ImgHot : ImgDown;
  if (!picture) {
    Canvas()->CopyRect(client, canvas, client);
    return;
  }
  gp::TGPGraphics g(canvas.Handle());
  DrawThreeSlice(g, picture);
  // 4. Rectangles.
  CalcRects();
  m_Width = FBmp->Width();
  m_Height = FBmp->Height();
  // 5. Close button: shown on the tab on show and under the mouse.
  const IGPBitmap* close = nullptr;
  // Under the mouse the close picture is hot, or down while the button is held; elsewhere a tab in
  // the down state shows none.
  if (InCloseRect(iMouseX, iMouseY))
    close = bMouseDown ? &ImgDownClose : &ImgHotClose;
  else if (fDrawTabState != bsTabDown)
    close = &ImgUpClose;
  if (close && *close) g.DrawImage(**close, gp::TGPRectF(MakeRect(m_CloseRect)));
  // 6. Icon.
  const IGPBitmap* icon = ChooseIcon();
  if (icon && *icon) g.DrawImage(**icon, gp::TGPRectF(MakeRect(m_IcoRect)));
  // 7. Title rectangle; a tab without a close button may use its room.
  m_TextRect.Left = fDrawURLIco == tisStartIco ? m_IcoRect.Left : m_IcoRect.Right + 5;
  // Down-state tabs draw no close button, so the title extends over its width. With tisStartIco
  // the title starts where the icon would be; in the other modes it starts 5 pixels after the
  // icon.
  m_TextRect.Right = m_CloseRect.Left - 5 + (fDrawTabState == bsTabDown ? m_CloseRect.Width() : 0);
  m_TextRect.Top = 7;
  m_TextRect.Bottom = 27;
  // 8. Title cut to fit.
  canvas.Font().Assign(Font());
  // fMeasure, when set, measures the title instead of the canvas.
  TTextMeasurer measure = fMeasure ? fMeasure : [&canvas](std::string_view t) { return canvas.TextWidth(t); };
  fShownText = CutTabText(fTabText, m_TextRect.Width(), measure);
  const vcl::TFont& f = Font();
  DrawGPText(canvas, f.Name(), m_TextRect, fShownText, vcl::clBlack, f.Size(), 255, FontStyleToGP(f.Style()),
             taLeftJustify, tlTop, false);
  // 10. One copy to the screen.
  Canvas()->CopyRect(client, canvas, client);
}

void TLumoSkinTabButton::CalcRects() {
  const int hc = ClientHeight(), wc = ClientWidth();
  // The close square sits 5 pixels from the right edge, centred vertically; the icon square sits 5
  // pixels from the left, 2 pixels below centre.
  m_CloseRect = vcl::Bounds(wc - CloseSize - 5, (hc - CloseSize) / 2, CloseSize, CloseSize);
  m_IcoRect = vcl::Bounds(5, (hc - IcoSize) / 2 + 2, IcoSize, IcoSize);
}

void TLumoSkinTabButton::Resize() {
  // The close rectangle follows the size at once, so a click before the next paint hits it.
  CalcRects();
  vcl::TGraphicControl::Resize();
}

// ---- input ----

bool TLumoSkinTabButton::InCloseRect(int x, int y) const {
  // Edges included on all four sides.
  return x >= m_CloseRect.Left && x <= m_CloseRect.Right && y >= m_CloseRect.Top && y <= m_CloseRect.Bottom &&
         !m_CloseRect.IsEmpty();
}

void TLumoSkinTabButton::Click() {
  if (m_bStop) return;
  if (InCloseRect(iMouseX, iMouseY)) {
    // A click in the close rectangle only reports FTabID to OnCloseTab; the base Click, and with
    // it OnClick, is skipped.
    if (OnCloseTab) OnCloseTab(this, FTabID);
    return;
  }
  Invalidate();
  vcl::TGraphicControl::Click();
}

void TLumoSkinTabButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (Enabled() && button == vcl::mbLeft) {
    bMouseDown = true;
    // A press turns the tab to up at once and records bMouseDown, which picks the pressed close
    // picture.
    if (fDrawTabState != bsTabUp) fDrawTabState = bsTabUp;  // a pressed tab already looks shown
    Invalidate();
  }
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
}

void TLumoSkinTabButton::MouseMove(vcl::TShiftState shift, int x, int y) {
  if (Enabled()) {
    iMouseX = x;
    iMouseY = y;
    // Moving over a down-state tab shows it hot; MouseLeave turns it back.
    if (fDrawTabState == bsTabDown) fDrawTabState = bsTabHot;
    Invalidate();
  }
  vcl::TGraphicControl::MouseMove(shift, x, y);
}

void TLumoSkinTabButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (Enabled() && button == vcl::mbLeft) {
    bMouseDown = false;
    if (fDrawTabState != bsTabUp) fDrawTabState = bsTabUp;
    Invalidate();
  }
  vcl::TGraphicControl::MouseUp(button, shift, x, y);
}

void TLumoSkinTabButton::MouseEnter() {
  vcl::TGraphicControl::MouseEnter();
  if (m_bStop || !Enabled()) return;
  if (fDrawTabState == bsTabDown) {
    fDrawTabState = bsTabHot;
    Invalidate();
  }
}

void TLumoSkinTabButton::MouseLeave() {
  vcl::TGraphicControl::MouseLeave();
  if (m_bStop || !Enabled()) return;
  // The next paint tests the close rectangle against -1 instead of the last point the mouse was
  // at.
  iMouseX = iMouseY = -1;
  if (fDrawTabState == bsTabHot) fDrawTabState = bsTabDown;
  Invalidate();
}

void TLumoSkinTabButton::EnabledChanged() { Invalidate(); }

void TLumoSkinTabButton::FontChanged() {
  if (!m_bStop) Invalidate();
}

void TLumoSkinTabButton::TextChanged() {
  if (!m_bStop) Invalidate();
}
