/*
 * Builds the address suggestion popup and keeps the copies of history entries it shows.
 * SetShowList filters a history list through Showable and replaces the copies only when the titles
 * or addresses differ from those already held. SetItem then sizes the panel and fills its rows
 * from those copies, so it must follow SetShowList for a change to appear. ShowList sizes and
 * places the window at FShowX and FShowY. Mouse moves, keyboard focus and clicks pick rows through
 * m_SelectedAddressID, and the owner window hears the choices as posted history blocks. A row's
 * close button deletes the copy, redraws, then asks the owner to delete the entry.
 */
#include "shell/uAddressFrm.h"

#include <algorithm>

#include "controls/LumoAddressPanel.h"
#include "platform/rtl/Strings.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

// The destructor resets this pointer only while it still names the window being destroyed.
TAddressFrm* g_AddressFrm = nullptr;

namespace {

// The list's disposer: Clear and Delete on m_ShowList free the THistoryItem copies that
// SetShowList allocated.
void DisposeCopy(void* item) { delete static_cast<PHistoryItem>(item); }

// The test uses trimmed text, so a title of "  " counts as blank and the entry is never shown.
bool HasTitleAndAddress(const THistoryItem& item) {
  return !rtl::Trim(item.sTitle).empty() && !rtl::Trim(item.sURL).empty();
}

}  // namespace

// Handing DisposeCopy to m_ShowList makes the list own its items.
TAddressFrm::TAddressFrm(TMainFrm& owner) : m_ShowList(&DisposeCopy), m_Owner(owner) {
  m_ShowList.SetName("m_ShowList");
  SetName("AddressFrm");
  SetCaption("AddressFrm");  // no title bar shows it; window lists and tests find it by it
  // Above the main window and never focused, without a grab: typing stays in the address edit.
  SetPopupKind(vcl::TPopupKind::Popup);
  // This is only the starting size. FormShow sets the bounds again before every show.
  SetBounds(0, 0, 576, 410);
  SetColor(vcl::clWhite);
  // FormCreate reads Width() and Height() to size the panels, so it has to run after SetBounds.
  FormCreate();
}

TAddressFrm::~TAddressFrm() {
  FormDestroy();
  if (g_AddressFrm == this) g_AddressFrm = nullptr;
}

// ---- set-up ------------------------------------------------------------------------------------

void TAddressFrm::FormCreate() {
  // AddressPanel is a white, client-aligned container. The row panel fills it in the same way.
  AddressPanel = &Make<vcl::TWinControl>();
  AddressPanel->SetName("AddressPanel");
  AddressPanel->SetBounds(0, 0, Width(), Height());
  AddressPanel->SetAlign(vcl::alClient);
  AddressPanel->SetColor(vcl::clWhite);
  AddressBackPanel = &AddressPanel->Make<TLumoAddressPanel>();
  AddressBackPanel->SetName("AddressBackPanel");
  AddressBackPanel->SetBounds(0, 0, Width(), Height());
  AddressBackPanel->SetAlign(vcl::alClient);
  AddressBackPanel->SetLineHeight(kAddressLineHeight);
  AddressBackPanel->SetLineCount(kAddressLineCount);
  // The panel starts with no items until SetItem fills rows.
  AddressBackPanel->SetNoItem(true);
  AddressBackPanel->BkColor = vcl::clWhite;
  AddressBackPanel->Lightcolor = 0xFAF8F7;
  AddressBackPanel->SelColor = 0xFFDEAE;
  AddressBackPanel->OnClickItem = [this](vcl::TObject* s, int id, const std::string& title, const std::string& url) {
    AddressBackPanelClickItem(s, id, title, url);
  };
  AddressBackPanel->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState shift, int x, int y) {
    AddressBackPanelMouseMove(s, shift, x, y);
  };
  // A value of -1 means that no row is selected.
  m_SelectedAddressID = -1;
  InitBack();
}

void TAddressFrm::FormDestroy() { m_ShowList.Clear(); }

void TAddressFrm::InitBack() {
  AddressBackPanel->TileRect = vcl::TRect{15, 10, 70, 40};
  // Only the close button comes from the skin; the list keeps its own colours.
  if (g_SkinControl)
    if (std::string pic = g_SkinControl->PicturePath(g_SkinControl->m_Address.colsebtn.statusimage); !pic.empty())
      if (IGPBitmap strip = gp::TGPBitmap::FromFile(pic)) AddressBackPanel->m_ImgMainClose = strip;
  // If there is no skin, the path is empty, or the bitmap does not load, the panel keeps its own
  // close image.
  AddressBackPanel->Font().SetName(g_FontName);
  AddressBackPanel->Font().SetSize(g_FontSize);
  AddressBackPanel->SetDivisionImg(true);
  AddressBackPanel->OnClickClose = [this](vcl::TObject* s, int id, const std::string& title, const std::string& url) {
    AddressBackPanelClickClose(s, id, title, url);
  };
}

// ---- the shown list ----------------------------------------------------------------------------

std::vector<const THistoryItem*> TAddressFrm::Showable(TDoubleList& list) {
  // Collection stops at kAddressLineCount kept entries, not after that many examined. With 12
  // entries and the 3rd blank, entries 1–2 and 4–11 are returned. The pointers point into list, so
  // they are only good while list is unchanged.
  std::vector<const THistoryItem*> out;
  list.MoveBeforeFirst();
  for (list.MoveNext(); !list.IsAfterLast() && int(out.size()) < kAddressLineCount; list.MoveNext()) {
    auto* item = static_cast<const THistoryItem*>(list.Examine());
    if (HasTitleAndAddress(*item)) out.push_back(item);
  }
  return out;
}

const THistoryItem* TAddressFrm::ShownItem(int i) {
  if (i < 0 || i >= m_ShowList.Count()) return nullptr;
  return static_cast<const THistoryItem*>(m_ShowList.Items(i));
}

// Returns true when the count differs or any title or address differs, compared exactly and with
// case.
bool TAddressFrm::isReShow(TDoubleList& pShowList) {
  const std::vector<const THistoryItem*> next = Showable(pShowList);
  if (int(next.size()) != m_ShowList.Count()) return true;
  for (size_t i = 0; i < next.size(); ++i) {
    const THistoryItem* shown = ShownItem(int(i));
    // shown cannot be null here, because the counts were found equal just above.
    if (shown->sTitle != next[i]->sTitle || shown->sURL != next[i]->sURL) return true;
  }
  return false;
}

void TAddressFrm::SetShowList(TDoubleList& pShowList) {
  // An unchanged list keeps the current selection.
  if (!isReShow(pShowList)) return;
  const std::vector<const THistoryItem*> next = Showable(pShowList);
  m_ShowList.Clear();
  // The rows are replaced, so an old row index would point at another entry.
  m_SelectedAddressID = -1;
  // Entries are copied so that the history can free its own entries while the window is up.
  for (const THistoryItem* item : next) m_ShowList.Add(new THistoryItem(*item));
}

void TAddressFrm::SetBackHeight(int iLineCount, int iLineHeight) {
  // Clamping turns 0 rows into 1 row (height 41) and 15 rows into 10 rows (height 401). The extra
  // 1 is a pixel below the last row.
  const int n = std::clamp(iLineCount, 1, kAddressLineCount);
  PanelRows(n, iLineHeight);
  SetHeight(n * iLineHeight + 1);
}

void TAddressFrm::SetItem() {
  // 1.-2.
  const int n = m_ShowList.Count();
  SetBackHeight(n, kAddressLineHeight);
  // With no entries, the panel is still one row tall and shows its empty state.
  if (n == 0) {
    PanelEmpty();
    return;
  }
  for (int i = 0; i < n; ++i) {
    const THistoryItem* item = ShownItem(i);
    PanelFill(i, item->sTitle, item->sURL);
  }
}

// ---- showing -----------------------------------------------------------------------------------

void TAddressFrm::FormShow() {
  // The height follows the copies, not the panel. For example, 3 entries give 120 + 1 = 121, and 0
  // entries still give 41.
  const int h = std::clamp(kAddressLineHeight * m_ShowList.Count(), kAddressLineHeight,
                           kAddressLineHeight * kAddressLineCount);
  SetBounds(FShowX, FShowY, FShowWidth, h + 1);
}

void TAddressFrm::ShowList() {
  FormShow();
  // A popup form never takes the focus: the typing stays in the address edit.
  Show();
}

void TAddressFrm::HideList() {
  // Hiding happens only when the window is visible. The owner's bAddressState is cleared either
  // way.
  if (Visible()) SetVisible(false);
  FormClose();
}

void TAddressFrm::FormClose() { m_Owner.bAddressState = false; }

// ---- rows --------------------------------------------------------------------------------------

bool TAddressFrm::IsInRect(int X, int Y, const vcl::TRect& rRect) {
  return X > rRect.Left && X < rRect.Right && Y > rRect.Top && Y < rRect.Bottom;
}

void TAddressFrm::MouseMove(int X, int Y) {
  // A repeated event at the same point does nothing.
  if (X == iMouseX && Y == iMouseY) return;
  iMouseX = X;
  iMouseY = Y;
  // The row count comes from the window's height. A height of 121 gives 3 rows.
  const int rows = Height() / kAddressLineHeight;
  for (int i = 0; i < rows; ++i) {
    const vcl::TRect row{0, i * kAddressLineHeight, Width(), (i + 1) * kAddressLineHeight};
    // IsInRect excludes edges, so a point at Y = 40 (or X = 0) lies in no row. The previous
    // m_SelectedAddressID then stays and is selected again.
    if (IsInRect(X, Y, row)) {
      m_SelectedAddressID = i;
      break;
    }
  }
  PanelSelect(m_SelectedAddressID, true);
}

void TAddressFrm::SetFocusItem(int iItemID) {
  const int rows = PanelRowCount();
  if (rows <= 0) return;
  // The index is held to the panel's rows. With 3 rows, -1 becomes 0 and 12 becomes 2, so stepping
  // past either end stays on the end row.
  iItemID = std::clamp(iItemID, 0, rows - 1);
  m_SelectedAddressID = iItemID;
  // WM_MSG_SELECTURLKEY goes to the owner window only when the row has a copied entry.
  if (const THistoryItem* item = ShownItem(iItemID))
    PostHistoryBlock(m_Owner.Handle(), WM_MSG_SELECTURLKEY, item->sTitle, item->sURL);
  PanelSelect(iItemID, false);
}

void TAddressFrm::AddressBackPanelMouseMove(vcl::TObject*, vcl::TShiftState, int X, int Y) { MouseMove(X, Y); }

void TAddressFrm::AddressBackPanelClickItem(vcl::TObject*, int, const std::string& sTitle, const std::string& sURL) {
  // A blank address posts nothing, but the list still hides.
  if (!rtl::Trim(sURL).empty()) PostHistoryBlock(m_Owner.Handle(), WM_MSG_SELECTURL, sTitle, sURL);
  HideList();
}

void TAddressFrm::AddressBackPanelClickClose(vcl::TObject*, int iID, const std::string& sTitle,
                                             const std::string& sURL) {
  // 1. Exactly this row's entry: a case variant of it is another page.
  int at = -1;
  // The clicked id is trusted only if its copy matches exactly. Otherwise the first exact match
  // anywhere is used.
  if (const THistoryItem* row = ShownItem(iID); row && row->sTitle == sTitle && row->sURL == sURL) {
    at = iID;
  } else {
    for (int i = 0; i < m_ShowList.Count(); ++i)
      if (ShownItem(i)->sTitle == sTitle && ShownItem(i)->sURL == sURL) {
        at = i;
        break;
      }
  }
  // If no copy matches, nothing is deleted, but the rows are still redrawn and the owner is still
  // asked to delete the entry.
  if (at >= 0) m_ShowList.Delete(at);
  m_SelectedAddressID = -1;
  SetItem();
  // The local copy is gone and the rows are redrawn before the owner deletes its own history
  // entry.
  m_Owner.DelURLEntry(sTitle, sURL);
}

// ---- the panel ---------------------------------------------------------------------------------

void TAddressFrm::PanelRows(int iLineCount, int iLineHeight) {
  // Row layout, contents, selection and count reach the panel through these wrappers.
  AddressBackPanel->SetLineCount(iLineCount);
  AddressBackPanel->SetLineHeight(iLineHeight);
}
void TAddressFrm::PanelEmpty() { AddressBackPanel->SetNoItem(true); }
void TAddressFrm::PanelFill(int i, const std::string& sTitle, const std::string& sURL) {
  AddressBackPanel->SetItemContent(i, sTitle, sURL);
}
void TAddressFrm::PanelSelect(int i, bool bMouse) { AddressBackPanel->SelectedItem(i, bMouse); }
int TAddressFrm::PanelRowCount() const { return AddressBackPanel->ItemCount(); }
