/*
 * Shows the account's uploaded favourites as a scrollable, owner-drawn list and turns buttons and
 * clicks into requests to the worker. The constructor builds the controls, publishes the handle
 * and asks for the list; each WM_FAVORITES_DOWNLIST reply is parsed by MsgFavoritesDownlist into
 * m_Favoriteslist, and Relayout then gives every row its rectangle and sizes the picture. The
 * picture's Paint calls DrawBack, which draws only the rows the clip reaches, and its MouseUp
 * calls ChooseRowAt, which keeps at most one row selected and its name in m_FavoritesName. Delete
 * and clear send their request and then ask for the list again, so the view changes only when that
 * reply arrives.
 */
#include "favourites/uFavoritesDownFrm.h"

#include <algorithm>

#include "controls/GDIPlusUse.h"
#include "platform/gdiplus/GPGraphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr int kTextLeft = 10;
// Equals 4 * kRowHeight, so an empty list's picture is exactly as tall as the four placeholder
// stripes DrawBack paints.
constexpr int kEmptyHeight = 320;  // four row places

// Every field from the reply is cut to FAVORITES_SHORT_TEXT GBK bytes before it is stored in an
// item.
std::string Cut200(const std::string& s) { return rtl::CutToGbkBytes(s, FAVORITES_SHORT_TEXT); }

}  // namespace

// ---- the picture -----------------------------------------------------------------------------

void TFavoritesListPicture::Paint() { m_Owner.DrawBack(*Canvas()); }

// The picture starts at the list's (0, 0), so X and Y are already list coordinates; any button,
// the right one included, chooses the row under the release point.
void TFavoritesListPicture::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  vcl::TGraphicControl::MouseUp(Button, Shift, X, Y);
  m_Owner.ChooseRowAt(X, Y);
}

// ---- the form --------------------------------------------------------------------------------

TFavoritesDownFrm::TFavoritesDownFrm(IFavoritesRequests& requests, gp::IGPBitmap selectMark)
    : TNetFrmBase(519, 407, "网络收藏夹列表"), m_Requests(requests), m_SelectMark(std::move(selectMark)) {
  FavoritesScrollBox.SetParent(this);
  FavoritesScrollBox.SetBounds(9, 35, 501, 321);
  FavoritesScrollBox.SetColor(kStripe);  // below the last row the box shows the stripe colour
  m_ImageBack.SetParent(&FavoritesScrollBox);
  // The menu sits on the picture, and a right-button release also reaches MouseUp and chooses the
  // row there before delete can act on m_FavoritesName.
  m_ImageBack.SetPopupMenu(&ListPopupMenu);
  ListPopupMenu.Items().Add("删除此网络收藏夹", [this](vcl::TObject*) { DelBtnClick(); });
  ListPopupMenu.Items().Add("-");
  ListPopupMenu.Items().Add("清空网络收藏夹", [this](vcl::TObject*) { ClearBtnClick(); });
  AddButton(OKBut, "下 载", 178, 368, [this] { OKButClick(); });
  SetButtonIcon(OKBut, &TDistinctive::downloadicoimage);
  AddButton(DelBtn, "删 除", 260, 368, [this] { DelBtnClick(); });
  DelBtn.SetHint("删除选择的收藏夹");
  SetButtonIcon(DelBtn, &TDistinctive::upgradeexitimage);
  AddButton(ClearBtn, "清 空", 342, 368, [this] { ClearBtnClick(); });
  ClearBtn.SetHint("清空网络收藏夹");
  SetButtonIcon(ClearBtn, &TDistinctive::clearimage);
  AddButton(CancelBut, "取 消", 424, 368, [this] { CancelButClick(); });
  SetButtonIcon(CancelBut, &TDistinctive::upgradeexitimage);
  AddLabel(NoteLabel, "注意：删除的收藏夹无法找回！", 12, 374);
  NoteLabel.Font().SetColor(vcl::clRed);
  SetMessageHandler(WM_FAVORITES_DOWNLIST, [this](vcl::TMessage& m) { MsgFavoritesDownlist(m); });
  InitNetFrm([this] { CancelButClick(); });
  // With the list still empty this sizes the picture to kEmptyHeight, so the four blank stripes
  // show before the first reply.
  Relayout();
  // The handle goes out before the first list request, so its reply finds the form.
  m_Requests.SetListWindow(Handle());
  m_Requests.SendFavoritesDownlist();
}

// Withdraws the handle published in the constructor by setting it to 0.
TFavoritesDownFrm::~TFavoritesDownFrm() { m_Requests.SetListWindow(0); }

// Example: three items give 240 pixels; no items give 320.
int TFavoritesDownFrm::ListHeight() const {
  return m_Favoriteslist.empty() ? kEmptyHeight : kRowHeight * int(m_Favoriteslist.size());
}

// Rows stack from y 0, one kRowHeight each and as wide as the box: row 2 spans y 160 to 240. The
// box is scrolled back to the top because a new list makes the old scroll position meaningless,
// and the whole picture is repainted.
void TFavoritesDownFrm::Relayout() {
  const int w = FavoritesScrollBox.ClientWidth();
  for (size_t i = 0; i < m_Favoriteslist.size(); ++i)
    m_Favoriteslist[i]->rRect = vcl::TRect{0, int(i) * kRowHeight, w, int(i + 1) * kRowHeight};
  m_ImageBack.SetBounds(0, 0, w, ListHeight());
  FavoritesScrollBox.SetScrollPos({0, 0});
  m_ImageBack.Invalidate();
}

// WParam points at an ini-format buffer and LParam holds its length; each section becomes one
// item. A null pointer or a length of zero or less leaves the stream empty, so the list ends empty
// and the placeholder shows.
void TFavoritesDownFrm::MsgFavoritesDownlist(vcl::TMessage& Msg) {
  const char* payload = reinterpret_cast<const char*>(Msg.WParam);
  const int32_t len = static_cast<int32_t>(Msg.LParam);
  m_Favoriteslist.clear();
  // A new list: the row chosen in the old one may be gone.
  m_FavoritesName.clear();
  // Cleared first so sections of an earlier reply never mix into this one.
  pMemStream.Clear();
  if (payload && len > 0) pMemStream.LoadFromBuffer(payload, len);
  rtl::TStringList sections;
  pMemStream.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string& sec = sections[i];
    auto item = std::make_unique<TFavoritesItem>();
    item->sFavoritesName = Cut200(pMemStream.MemIniReadString(sec, "FavoritesName", ""));
    item->sTime = Cut200(pMemStream.MemIniReadString(sec, "Time", ""));
    item->sIntroduction = Cut200(pMemStream.MemIniReadString(sec, "Introduction", ""));
    // An item whose name is blank after trimming is dropped, since the name is what selection, OK
    // and delete work with.
    if (rtl::Trim(item->sFavoritesName).empty()) continue;
    m_Favoriteslist.push_back(std::move(item));
  }
  Relayout();
}

// Example: for a client width of 480 an unselected row wraps at 440 when the list holds five or
// more items, else at 460; a selected row always wraps at 460.
int TFavoritesDownFrm::TextWidthLimit(bool selected) const {
  const int w = FavoritesScrollBox.ClientWidth();
  if (selected) return w - 20;
  return m_Favoriteslist.size() >= 5 ? w - 40 : w - 20;  // room for the scroll bar
}

// Builds each line one character at a time, measuring the grown line; once it measures width or
// more, the line so far is emitted and the character starts the next. An empty line always takes
// its character, so a character wider than width gets a line of its own and the loop always
// advances. Working on code points keeps a multibyte character whole; empty text gives no lines.
std::vector<std::string> TFavoritesDownFrm::GetExtList(vcl::TCanvas& canvas, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::u32string chars = rtl::Utf8ToUtf32(text);
  std::u32string line;
  for (char32_t ch : chars) {
    std::u32string grown = line + ch;
    if (!line.empty() && canvas.TextWidth(rtl::Utf32ToUtf8(grown)) >= width) {
      lines.push_back(rtl::Utf32ToUtf8(line));
      line.assign(1, ch);
    } else {
      line = std::move(grown);
    }
  }
  if (!line.empty()) lines.push_back(rtl::Utf32ToUtf8(line));
  return lines;
}

void TFavoritesDownFrm::DrawRow(vcl::TCanvas& canvas, int i) const {
  const TFavoritesItem& item = *m_Favoriteslist[size_t(i)];
  const vcl::TRect& r = item.rRect;
  canvas.Brush().Style = vcl::bsSolid;
  // Row 0 is white, row 1 striped, row 2 white; a selected row is kChosen whatever its index.
  canvas.Brush().Color = item.bSelected ? kChosen : (i % 2 == 1 ? kStripe : vcl::clWhite);
  canvas.FillRect(r);
  // The canvas takes the form's font so TextHeight and GetExtList's measuring match what
  // DrawGPText draws.
  canvas.Font().SetName(Font().Name());
  canvas.Font().SetSize(Font().Size());
  const vcl::TColor color = item.bSelected ? vcl::clWhite : vcl::clBlack;
  // One character's height serves as the step for every line of the row.
  const int th = canvas.TextHeight("简");
  auto text = [&](int y, const std::string& s) {
    DrawGPText(canvas, Font().Name(), vcl::TRect{r.Left + kTextLeft, y, r.Right, y + th}, s, color, Font().Size(), 255, 0,
               ::taLeftJustify, ::tlTop, true);
  };
  int y = r.Top + 5;
  text(y, "收藏夹名称：" + item.sFavoritesName);
  y += th + 3;
  text(y, "上传时间：" + item.sTime);
  y += th + 3;
  std::string intro = item.sIntroduction.empty() ? "简介：无" : "简介：" + item.sIntroduction;
  // Only the introduction is wrapped; name and time take one line each.
  for (const std::string& line : GetExtList(canvas, intro, TextWidthLimit(item.bSelected))) {
    text(y, line);
    y += th + 5;
  }
  // Drawn only on the selected row and only when a mark was given; its right edge sits 20 pixels
  // inside the row's right edge, 5 pixels below its top.
  if (item.bSelected && m_SelectMark) {
    gp::TGPGraphics g(canvas.Handle());
    g.DrawImage(*m_SelectMark, float(r.Right - 20 - int(m_SelectMark->GetWidth())), float(r.Top + 5));
  }
}

// With no items it paints four alternating stripes as a placeholder; otherwise it turns the clip's
// vertical range into row indices and draws only those rows.
void TFavoritesDownFrm::DrawBack(vcl::TCanvas& canvas) const {
  const vcl::TRect clip = canvas.ClipRect();
  if (m_Favoriteslist.empty()) {
    const int w = FavoritesScrollBox.ClientWidth();
    canvas.Brush().Style = vcl::bsSolid;
    for (int i = 0; i < 4; ++i) {
      canvas.Brush().Color = i % 2 == 1 ? kStripe : vcl::clWhite;
      canvas.FillRect(vcl::TRect{0, i * kRowHeight, w, (i + 1) * kRowHeight});
    }
    return;
  }
  // Only the rows the clip reaches.
  const int n = int(m_Favoriteslist.size());
  // Example: a clip from y 170 to 330 gives first 2 and last 4 (329 / 80), both clamped to the
  // list.
  int first = std::max(0, clip.Top / kRowHeight);
  int last = std::min(n - 1, (clip.Bottom - 1) / kRowHeight);
  // An empty clip counts as a repaint of every row.
  if (clip.Bottom <= clip.Top) {
    first = 0;
    last = n - 1;
  }
  for (int i = first; i <= last; ++i) DrawRow(canvas, i);
}

// The hit test is strict on all four sides, so a release on the line between two rows (y 80, 160,
// ...) or below the last row changes nothing. A release on the row already chosen changes nothing
// either; otherwise the old selection is cleared and repainted, the new row marked, and its name
// kept for OK and delete.
void TFavoritesDownFrm::ChooseRowAt(int x, int y) {
  for (auto& item : m_Favoriteslist) {
    const vcl::TRect& r = item->rRect;
    if (!(x > r.Left && x < r.Right && y > r.Top && y < r.Bottom)) continue;
    if (item->bSelected) return;
    for (auto& other : m_Favoriteslist)
      if (other->bSelected) {
        other->bSelected = false;
        m_ImageBack.InvalidateRow(other->rRect);
      }
    item->bSelected = true;
    m_FavoritesName = item->sFavoritesName;
    m_ImageBack.InvalidateRow(r);
    return;
  }
}

// Without a chosen row OK ends as exit, so tdsOK always comes with a name in m_FavoritesName.
void TFavoritesDownFrm::OKButClick() {
  m_Result = rtl::Trim(m_FavoritesName).empty() ? tdsExit : tdsOK;
  Finish();
}

// The list is requested right after the delete; m_FavoritesName stays until that reply clears it.
void TFavoritesDownFrm::DelBtnClick() {
  if (rtl::Trim(m_FavoritesName).empty()) return;
  m_Requests.SendFavoritesDelete(m_FavoritesName);
  m_Requests.SendFavoritesDownlist();
}

// Sends the clear with no question asked here, then asks for the list; the view changes when the
// reply arrives.
void TFavoritesDownFrm::ClearBtnClick() {
  m_Requests.SendFavoritesClear();
  m_Requests.SendFavoritesDownlist();
}

// Always ends as exit, whatever row is chosen.
void TFavoritesDownFrm::CancelButClick() {
  m_Result = tdsExit;
  Finish();
}
