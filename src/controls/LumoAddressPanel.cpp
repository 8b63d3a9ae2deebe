/*
 * Keeps the suggestion rows as heap-allocated TLineItem records in an owned list, with titles and
 * addresses in fixed UTF-16 fields, and paints them off-screen into FBmp. The owner builds the
 * rows with SetLineCount, fills them with SetItemContent and marks one with SelectedItem. Paint
 * recomputes each row's rectangle, then draws its tint, favicon, close cell and both texts, each
 * cut to fit by GetShowTxt. The mouse handlers record the pointer and the close state for Paint;
 * MouseUp turns a left click on the selected row into OnClickClose or OnClickItem.
 */
#include "controls/LumoAddressPanel.h"

#include <algorithm>
#include <cctype>

#include "controls/FaviconFile.h"
#include "controls/SkinnedStyle.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"

namespace {

// Matches the length of each row's sTitle and sURL arrays.
constexpr size_t kFieldUnits = 4096;
// The longest host, and the longest path, that CrackURL accepts.
constexpr size_t kMaxCrackedPart = 1024;
constexpr vcl::TColor kAddressColour = 0x000080;

// Handed to the row list as its disposer, so every row the list holds must come from new.
void DisposeLine(void* item) { delete static_cast<PLineItem>(item); }

// Byte lengths of the first k characters of a UTF-8 text, k = 1 .. count.
std::vector<size_t> CharacterEnds(std::string_view s) {
  // Example: "aé" is the bytes 61 C3 A9, and its ends are 1 and 3, because a byte followed by a
  // continuation byte (10xxxxxx) ends no character. Cutting only at these ends never splits a
  // multi-byte character.
  std::vector<size_t> ends;
  for (size_t i = 0; i < s.size(); ++i)
    if (i + 1 == s.size() || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80) ends.push_back(i + 1);
  return ends;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  return 0;
}

}  // namespace

TLumoAddressPanel::TLumoAddressPanel()
    : m_ItemList(std::make_unique<TDoubleList>(&DisposeLine)), FBmp(std::make_unique<vcl::TBitmap>()) {
  gp::InitFonts();
  SetBounds(0, 0, 75, 25);
  ApplySkinnedStyle(ControlStyle());
}

TLumoAddressPanel::~TLumoAddressPanel() = default;

// ---- properties ----

void TLumoAddressPanel::SetAlignment(TAlignment v) {
  fAlignment = v;
  Invalidate();
}

void TLumoAddressPanel::SetLayout(TTextLayout v) {
  fLayout = v;
  Invalidate();
}

void TLumoAddressPanel::SetAutoSize(bool v) {
  fAutoSize = v;
  Invalidate();
}

void TLumoAddressPanel::SetAlphaDrawImg(int v) {
  fAlphaDrawImg = v;
  Invalidate();
}

void TLumoAddressPanel::SetDivisionImg(bool v) {
  fDivisionImg = v;
  // Nothing is loaded, and nothing is repainted, while MainImg names no existing file.
  if (MainImg.empty() || !rtl::FileExists(MainImg)) return;
  if (!ImgMain) ImgMain = gp::TGPBitmap::FromFile(MainImg);
  if (!fCloseImg.empty() && rtl::FileExists(fCloseImg) && !m_ImgMainClose) {
    m_ImgMainClose = gp::TGPBitmap::FromFile(fCloseImg);
    CutCloseCells();
  }
  Invalidate();
}

void TLumoAddressPanel::SetCloseImg(const std::string& v) {
  fCloseImg = v;
  if (!v.empty() && rtl::FileExists(v) && !m_ImgMainClose) {
    m_ImgMainClose = gp::TGPBitmap::FromFile(v);
    CutCloseCells();
  }
}

void TLumoAddressPanel::SetLineCount(int v) {
  // A zero or negative count, or the current count, changes nothing, so the rows keep their texts.
  if (v == fLineCount || v <= 0) return;
  fLineCount = v;
  ClearItem();
  for (int i = 0; i < v; ++i) {
    auto* row = new TLineItem{};
    // Placed with the current width and line height; Paint recomputes every rectangle through
    // SetItemRect.
    row->rRect = {0, i * fLineHeight, Width(), (i + 1) * fLineHeight};
    row->bLightcolor = i % 2 == 1;
    m_ItemList->Add(row);
  }
}

void TLumoAddressPanel::SetLineHeight(int v) {
  // The rows are not moved here; their rectangles follow at the next Paint.
  if (v == fLineHeight || v <= 0) return;
  fLineHeight = v;
  Invalidate();
}

void TLumoAddressPanel::SetNoItem(bool v) {
  fNoItem = v;
  Invalidate();
}

// ---- rows ----

void TLumoAddressPanel::AddItem(PLineItem pItem) {
  if (pItem) m_ItemList->Add(pItem);
}

void TLumoAddressPanel::DelItem(PLineItem pItem) {
  if (pItem && m_ItemList->IndexOf(pItem) >= 0) m_ItemList->Remove(pItem);
}

void TLumoAddressPanel::ClearItem() { m_ItemList->Clear(); }

PLineItem TLumoAddressPanel::Item(int i) const {
  if (i < 0 || i >= ItemCount()) return nullptr;
  return static_cast<PLineItem>(m_ItemList->GetItem(i));
}

void TLumoAddressPanel::SetItemContent(int iPos, const std::string& sTitle, const std::string& sURL) {
  // Runs before the index check, so even an index without a row turns NoItem off and repaints.
  SetNoItem(false);
  PLineItem row = Item(iPos);
  if (!row) return;
  row->bSelected = false;
  rtl::FillUtf16Field(row->sTitle, kFieldUnits, sTitle);
  rtl::FillUtf16Field(row->sURL, kFieldUnits, sURL);
  std::string path;
  // The favicon is looked up by the address as stored in the field, which is cut to the field's
  // size.
  row->sIco = isIcoFile(rtl::ReadUtf16Field(row->sURL, kFieldUnits), path) ? path : std::string();
}

void TLumoAddressPanel::SelectedItem(int iSelected, bool bMouse) {
  bMouseMove = bMouse;
  PLineItem row = Item(iSelected);
  if (!row) return;
  int index = -1;
  // The first selected row is cleared before the new one is marked.
  if (PLineItem old = FirstSelected(index)) old->bSelected = false;
  row->bSelected = true;
  Invalidate();
}

void TLumoAddressPanel::SetItemRect() {
  const vcl::TRect client = ClientRect();
  for (int i = 0; i < fLineCount; ++i)
    if (PLineItem row = Item(i)) row->rRect = {client.Left, i * fLineHeight, client.Right, (i + 1) * fLineHeight};
}

PLineItem TLumoAddressPanel::FirstSelected(int& index) const {
  for (int i = 0; i < ItemCount(); ++i) {
    PLineItem row = Item(i);
    // The first selected row in list order wins; index is left unchanged when no row is selected.
    if (row->bSelected) {
      index = i;
      return row;
    }
  }
  return nullptr;
}

// ---- helpers ----

std::string TLumoAddressPanel::GetShowTxt(int Width, std::string_view sTxt, const TTextMeasurer& measure) {
  // Whole when it fits: only a text too wide is cut.
  if (measure(sTxt) < Width) return std::string(sTxt);
  for (size_t end : CharacterEnds(sTxt)) {
    const std::string head(sTxt.substr(0, end));
    // Example with 10 pixels per character and Width 100: for k of 1 to 3 the head plus six dots
    // stays under 100, and k 4 reaches 100, so the result is the first four characters and "...".
    // When even the first character is Width wide or wider, no k qualifies.
    if (measure(head) < Width && measure(head + "......") >= Width) return head + "...";
  }
  return std::string(sTxt);
}

std::string TLumoAddressPanel::GetShowTxt(const vcl::TRect& rRect, std::string_view sTxt) const {
  if (fMeasure) return GetShowTxt(rRect.Width(), sTxt, fMeasure);
  const vcl::TCanvas& canvas = FBmp->Canvas();
  // Measures with the off-screen canvas's current font, which Paint sets to the drawing font
  // before each call.
  return GetShowTxt(rRect.Width(), sTxt, [&canvas](std::string_view t) { return canvas.TextWidth(t); });
}

bool TLumoAddressPanel::isIcoFile(const std::string& sURL, std::string& sIcoPath) const {
  const std::string path = FaviconPath(IcoCacheFolder(fIcoRoot), sURL);
  if (path.empty() || !rtl::FileExists(path)) return false;
  sIcoPath = path;
  return true;
}

bool TLumoAddressPanel::CrackURL(const std::string& sURL, std::string& sHost, std::string& sPath, int& iPort) {
  const size_t sep = sURL.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  std::string scheme = sURL.substr(0, sep);
  // A scheme must start with a letter and hold only letters, digits, '+', '-' and '.'; it is
  // lower-cased for DefaultPort.
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char& c : scheme) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
    c = char(std::tolower(u));
  }
  const std::string rest = sURL.substr(sep + 3);
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  // A query or fragment straight after the host is no part of it.
  if (size_t q = authority.find_first_of("?#"); q != std::string::npos) authority.resize(q);
  // User information ends at the last '@', so a password that holds an '@' is removed whole.
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority, port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port = authority.substr(close + 2);
    }
  } else if (size_t colon = authority.find(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || host.size() > kMaxCrackedPart || path.size() > kMaxCrackedPart) return false;
  int number = DefaultPort(scheme);
  if (!port.empty()) {
    // At most five digits, so stoi cannot overflow; an empty port after ':' keeps the scheme's
    // default.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    number = std::stoi(port);
    if (number > 65535) return false;
  }
  sHost = host;
  sPath = path;
  // The outputs are written only when every check has passed.
  iPort = number;
  return true;
}

bool TLumoAddressPanel::IsInRect(int X, int Y, const vcl::TRect& rRect) {
  return X >= rRect.Left && X <= rRect.Right && Y >= rRect.Top && Y <= rRect.Bottom;
}

vcl::TRect TLumoAddressPanel::CloseRect(const TLineItem& row) const {
  if (!m_ImgUpClose) return {};
  const int w = m_ImgUpClose->GetWidth(), h = m_ImgUpClose->GetHeight();
  // Stands 10 pixels in from the row's right edge and is centred vertically: a 16 x 16 cell in a
  // row from y 40 to 80 with its right edge at 300 stands at (274, 52).
  const int left = row.rRect.Right - w - 10, top = row.rRect.Top + (row.rRect.Height() - h) / 2;
  return vcl::Bounds(left, top, w, h);
}

void TLumoAddressPanel::CutCloseCells() {
  // Cut once per strip: the list repaints on every mouse move.
  if (!m_ImgMainClose || fCutFrom.lock() == m_ImgMainClose) return;
  fCutFrom = m_ImgMainClose;
  // Each cell is a third of the strip's width; any leftover columns are dropped.
  const int w = m_ImgMainClose->GetWidth() / 3, h = m_ImgMainClose->GetHeight();
  IGPBitmap* cells[] = {&m_ImgUpClose, &m_ImgHotClose, &m_ImgDownClose};
  for (int i = 0; i < 3; ++i) {
    IGPBitmap cell = gp::TGPBitmap::Create(w, h);
    if (!cell) return;
    gp::CopyPixels(*cell, 0, 0, *m_ImgMainClose, {i * w, 0, w, h});
    *cells[i] = std::move(cell);
  }
}

void TLumoAddressPanel::Clone(TLumoAddressPanel& Btn, bool IsFont) {
  if (IsFont) Font().Assign(Btn.Font());
  SetAlignment(Btn.Alignment());
  SetLayout(Btn.Layout());
}

IGPGraphics TLumoAddressPanel::ToGPGraphics() { return std::make_unique<gp::TGPGraphics>(Canvas()->Handle()); }

// ---- painting ----

void TLumoAddressPanel::Paint() {
  CutCloseCells();
  const vcl::TRect client = ClientRect();
  FBmp->SetSize(Width(), Height());
  vcl::TCanvas& canvas = FBmp->Canvas();
  // All drawing goes to FBmp; the control's canvas is written only by the final copy.
  canvas.CopyRect(client, *Canvas(), client);
  canvas.Brush().Style = vcl::bsSolid;
  canvas.Brush().Color = BkColor;
  canvas.Pen() = vcl::TPen();
  canvas.Rectangle(client);
  SetItemRect();
  if (!fNoItem) {
    const vcl::TFont& font = Font();
    vcl::TFont addressFont = font;
    addressFont.SetSize(9);
    vcl::TFontStyles plain = font.Style();
    plain.Exclude(vcl::fsBold);
    addressFont.SetStyle(plain);
    for (int i = 0; i < ItemCount(); ++i) {
      const TLineItem& row = *Item(i);
      const vcl::TRect& r = row.rRect;
      const vcl::TRect tint{r.Left + 1, r.Top, r.Right - 1, r.Bottom - 1};
      // Rows with bLightcolor false (the even rows, when built by SetLineCount) get the Lightcolor
      // tint; the tint leaves out one pixel at each side and the bottom line.
      if (!row.bLightcolor) {
        canvas.Brush().Color = Lightcolor;
        canvas.FillRect(tint);
      }
      if (row.bSelected) {
        canvas.Brush().Color = SelColor;
        canvas.FillRect(tint);
        if (m_ImgUpClose) {
          const vcl::TRect close = CloseRect(row);
          IGPBitmap cell = m_ImgUpClose;
          // The hot or pressed cell shows only while the pointer is inside the close button.
          if (IsInRect(iMouseX, iMouseY, close)) {
            if (m_CloseState == bsCloseHot && m_ImgHotClose) cell = m_ImgHotClose;
            if (m_CloseState == bsCloseDown && m_ImgDownClose) cell = m_ImgDownClose;
          }
          gp::TGPGraphics g(canvas.Handle());
          g.DrawImage(*cell, float(close.Left), float(close.Top));
        }
      }
      if (!row.sIco.empty()) {
        if (IGPBitmap icon = fFavicons.Get(row.sIco)) {
          gp::TGPGraphics g(canvas.Handle());
          // The favicon is scaled to 16 x 16 at x 4, whatever the size of its file.
          g.DrawImage(*icon, gp::TGPRectF(4.f, float(r.Top + 2), 16.f, 16.f));
        }
      }
      // The title and address boxes together cover the row's first 40 pixels, the default line
      // height.
      const vcl::TRect titleRect{r.Left + 24, r.Top + 2, r.Right - 20, r.Top + 20};
      // The canvas font is set before GetShowTxt so the text is measured in the font it is drawn
      // in.
      canvas.Font().Assign(font);
      DrawGPText(canvas, font.Name(), titleRect, GetShowTxt(titleRect, rtl::ReadUtf16Field(row.sTitle, kFieldUnits)),
                 vcl::clBlack, font.Size(), 255, FontStyleToGP(font.Style()), taLeftJustify, tlTop, false);
      const vcl::TRect urlRect{r.Left + 24, r.Top + 21, r.Right - 20, r.Top + 40};
      canvas.Font().Assign(addressFont);
      DrawGPText(canvas, font.Name(), urlRect, GetShowTxt(urlRect, rtl::ReadUtf16Field(row.sURL, kFieldUnits)),
                 kAddressColour, 9, 255, FontStyleToGP(plain), taLeftJustify, tlTop, false);
    }
  }
  Canvas()->CopyRect(client, canvas, client);
}

// ---- input ----

void TLumoAddressPanel::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseDown(button, shift, x, y);
  if (button != vcl::mbLeft) return;
  iMouseX = x;
  iMouseY = y;
  m_CloseState = bsCloseDown;
  Invalidate();
}

void TLumoAddressPanel::MouseMove(vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseMove(shift, x, y);  // OnMouseMove whatever bMouseMove says
  // Hot tracking follows the pointer only when the selection came from the mouse.
  if (!Enabled() || !bMouseMove) return;
  iMouseX = x;
  iMouseY = y;
  m_CloseState = bsCloseHot;
  Invalidate();
}

void TLumoAddressPanel::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TGraphicControl::MouseUp(button, shift, x, y);
  if (button != vcl::mbLeft || !Enabled()) return;
  iMouseX = x;
  iMouseY = y;
  int index = -1;
  PLineItem row = FirstSelected(index);
  if (!row) return;
  const std::string title = rtl::ReadUtf16Field(row->sTitle, kFieldUnits);
  const std::string url = rtl::ReadUtf16Field(row->sURL, kFieldUnits);
  // The close button lies inside the row, so it is tested first.
  if (m_ImgUpClose && IsInRect(x, y, CloseRect(*row))) {
    if (OnClickClose) OnClickClose(this, index, title, url);
  } else if (IsInRect(x, y, row->rRect)) {
    if (OnClickItem) OnClickItem(this, index, title, url);
  }
}

void TLumoAddressPanel::EnabledChanged() {
  vcl::TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLumoAddressPanel::FontChanged() { Invalidate(); }
