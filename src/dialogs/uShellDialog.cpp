/*
 * Builds skinned dialog windows on one base class. TShellDialog sets up the backdrop panel,
 * caption label and close button, keeps lists of labels and push buttons, and on InitDialog
 * applies the global font and then the global skin control's images and cells to them. Dragging
 * works through mouse handlers that record a left press and start a window move while the button
 * is held. On showing, the dialog is centred on its owner or on the work area. The owner defaults
 * to the main window stored in a file-wide global, so SetMainWindow has to come before dialogs are
 * built. TOneButtonDialog and TQuestionDialog lay out fixed-size boxes on this base.
 */
#include "dialogs/uShellDialog.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/Strings.h"
#include "dialogs/uUserFont.h"
#include "skin/uSkinControl.h"

namespace {

// A cell of 255 becomes -1; any other value passes through unchanged.
int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

constexpr char kCloseHint[] = "关闭";

// Shared by every dialog; null until SetMainWindow is called.
vcl::TForm* g_MainWindow = nullptr;

}  // namespace

// ---- the family ---------------------------------------------------------------------------------

TShellDialog::TShellDialog(int clientWidth, int clientHeight, const std::string& caption, TDialogCells cells,
                           bool keepAbove)
    : m_Cells(cells) {
  SetBounds(0, 0, clientWidth, clientHeight);
  vcl::TForm::SetCaption(caption);
  SetColor(vcl::clWhite);
  SetKeepAbove(keepAbove);
  // Null falls back to the main window set at the time of construction.
  SetOwnerWindow(nullptr);

  SkinPanel.SetParent(this);
  SkinPanel.SetBounds(0, 0, clientWidth, clientHeight);
  SkinPanel.SetAlign(vcl::alClient);
  CaptionLabel.SetParent(this);
  CloseBut.SetParent(this);
  CloseBut.SetHint(kCloseHint);
  CloseBut.SetShowHint(true);
  CloseBut.SetCaptionShow(false);
  // This is a first position only; ApplyDialogSkin moves the button to the skin's place.
  CloseBut.SetBounds(clientWidth - 40, 1, 39, 20);
  // Hides the dialog instead of destroying it; TOneButtonDialog replaces this handler.
  CloseBut.OnClick = [this](vcl::TObject*) { Hide(); };
  AddLabel(CaptionLabel);
  AddDragControl(SkinPanel);
  // Placed once now, and again each time VisibleChanged sees the dialog shown.
  PlaceForShowing();
}

TShellDialog::~TShellDialog() = default;

bool TShellDialog::IsInRect(int X, int Y, const vcl::TRect& r) {
  // The comparisons are strict, so points on the edges count as outside: with Left 0, X = 0 fails.
  return r.Left < X && X < r.Right && r.Top < Y && Y < r.Bottom;
}

void TShellDialog::SetMainWindow(vcl::TForm* window) { g_MainWindow = window; }
vcl::TForm* TShellDialog::MainWindow() { return g_MainWindow; }

void TShellDialog::SetOwnerWindow(vcl::TForm* owner) {
  if (!owner) owner = g_MainWindow;
  // A dialog that is itself the main window does not become its own owner.
  if (owner != this) SetOwnerForm(owner);
}

vcl::TPoint TShellDialog::CentredIn(const vcl::TRect& on, const vcl::TRect& area, int width, int height) {
  // Clamps start into [lo, hi-size]; when size is larger than the area, max gives lo. Example:
  // owner at Left 100, width 800, dialog 373 gives 100 + 427/2 = 313.
  auto fit = [](int start, int lo, int hi, int size) { return std::max(lo, std::min(start, hi - size)); };
  return {fit(on.Left + (on.Width() - width) / 2, area.Left, area.Right, width),
          fit(on.Top + (on.Height() - height) / 2, area.Top, area.Bottom, height)};
}

void TShellDialog::PlaceForShowing() {
  const vcl::TRect area = vcl::WorkArea();
  vcl::TRect on = area;
  // The owner where it is now: the main window may have moved since the last showing.
  if (vcl::TForm* owner = OwnerForm(); owner && !m_OnScreen && owner->Visible() &&
                                        owner->WindowState() != vcl::wsMinimized)
    on = owner->BoundsRect();
  const vcl::TPoint at = CentredIn(on, area, Width(), Height());
  SetBounds(at.X, at.Y, Width(), Height());
}

void TShellDialog::VisibleChanged() {
  // Only top-level dialogs are placed, and this happens before the base class handles the change.
  if (Visible() && !Parent()) PlaceForShowing();
  vcl::TForm::VisibleChanged();
}

void TShellDialog::AddPushButton(TLumoIcoButton& button, bool confirming) {
  button.SetShowHint(true);
  button.SetCaptionShow(true);
  button.SetAlignment(taCenter);  // in the room right of the icon, or the whole button without one
  // The flag picks the confirm or exit icon in ApplyDialogSkin.
  m_PushButtons.emplace_back(&button, confirming);
}

void TShellDialog::AddDragControl(vcl::TControl& c) {
  c.OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
    // Mouse down needs only the button; the press position only arms dragging.
    SkinPanelMouseDown(b, x, y);
  };
  c.OnMouseMove = [this, &c](vcl::TObject*, vcl::TShiftState s, int x, int y) {
    // The drag test counts in the dialog's coordinates.
    const vcl::TPoint o = c.OriginIn(this);
    SkinPanelMouseMove(s, x + o.X, y + o.Y);
  };
  c.OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { SkinPanelMouseUp(); };
}

void TShellDialog::InitDialog() {
  // Push buttons get the font here and again in ApplyDialogSkin.
  for (vcl::TFont* f : {&Font(), &CaptionLabel.Font()}) {
    f->SetName(g_FontName);
    f->SetSize(g_FontSize);
  }
  for (TShellLabel* l : m_Labels) {
    l->Font().SetName(g_FontName);
    l->Font().SetSize(g_FontSize);
  }
  for (auto& [b, confirming] : m_PushButtons) {
    b->Font().SetName(g_FontName);
    b->Font().SetSize(g_FontSize);
  }
  ApplyDialogSkin();
}

std::string TShellDialog::DialogPicture(const std::string& name) {
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

void TShellDialog::ApplyDialogSkin() {
  // Without a skin control, the dialog keeps its constructor look.
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  // Backdrop.
  SkinPanel.SetTileRect(skin.m_Normal.frmcorner);
  // An empty path keeps the current image.
  if (const std::string p = DialogPicture(skin.m_Normal.frmimage); !p.empty()) SkinPanel.SetMainImg(p);
  SkinPanel.SetDivisionImg(true);
  // Close button: the caption bar's, placed from the backdrop's right edge.
  const TSysBtn& close = skin.m_Header.close;
  if (const std::string p = DialogPicture(close.statusimage); !p.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(p)) CloseBut.ImgMain = bmp;
  CloseBut.SetDivisionImg(true);
  CloseBut.DivisionCount = close.statuscount;
  // Entries 0, 1 and 2 feed the up, hot and down cells.
  CloseBut.SetDivisionUp(Cell(close.statuslist[0]));
  CloseBut.SetDivisionHot(Cell(close.statuslist[1]));
  CloseBut.SetDivisionDown(Cell(close.statuslist[2]));
  // statuspos.X is added to the panel width, so the position is measured from the right edge.
  CloseBut.SetBounds(SkinPanel.Width() + close.statuspos.X, close.statuspos.Y, close.statussize.X, close.statussize.Y);
  // Push buttons: hot also when idle.
  if (m_Cells == TDialogCells::BackButton) {
    m_C1 = Cell(skin.m_Toolbar.backbtn.statuslist[1]);
    m_C2 = Cell(skin.m_Toolbar.backbtn.statuslist[2]);
  } else {
    m_C1 = Cell(skin.m_Normal.btnlist[1]);
    m_C2 = Cell(skin.m_Normal.btnlist[2]);
  }
  IGPBitmap btn;
  // One loaded bitmap is shared by all push buttons; if it fails to load, each button keeps its
  // own image.
  if (const std::string p = DialogPicture(skin.m_Normal.btnImage); !p.empty()) btn = gp::TGPBitmap::FromFile(p);
  for (auto& [b, confirming] : m_PushButtons) {
    if (btn) b->ImgMain = btn;
    b->Font().SetName(g_FontName);
    b->Font().SetSize(g_FontSize);
    b->SetDivisionImg(true);
    b->SetDivisionRect(skin.m_Normal.btncorner);
    b->DivisionCount = skin.m_Normal.btncount;
    b->SetDivisionUp(m_C1);
    b->SetDivisionHot(m_C1);
    b->SetDivisionDown(m_C2);
    const std::string icon =
        DialogPicture(confirming ? skin.m_Distinctive.upgradeokimage : skin.m_Distinctive.upgradeexitimage);
    if (!icon.empty()) b->SetIcoString(icon);
  }
  Invalidate();
}

// ---- dragging -------------------------------------------------------------------------------------

void TShellDialog::SkinPanelMouseDown(vcl::TMouseButton Button, int X, int Y) {
  // Only a left press arms dragging.
  if (Button != vcl::mbLeft) return;
  OldMouseX = X;
  OldMouseY = Y;
}

void TShellDialog::SkinPanelMouseMove(vcl::TShiftState Shift, int X, int Y) {
  // -1 is set on mouse up and means no left press is active.
  if (OldMouseX == -1 || OldMouseY == -1) return;
  // The global rectangle is reset to the whole dialog on each move, so any point inside, but not
  // on an edge, can start a drag.
  g_TitleRect = vcl::TRect{0, 0, Width(), Height()};
  DragForm(X, Y, Shift);
}

void TShellDialog::SkinPanelMouseUp() {
  OldMouseX = -1;
  OldMouseY = -1;
}

void TShellDialog::DragForm(int X, int Y, vcl::TShiftState Shift) {
  // The left button must still be held, which drops moves that arrive after a missed mouse up.
  if (!IsInRect(X, Y, g_TitleRect) || !Shift.Contains(vcl::ssLeft)) return;
  BeginMoveDrag();
}

// ---- one-button boxes -----------------------------------------------------------------------------

TOneButtonDialog::TOneButtonDialog(const std::string& caption, TDialogCells cells, IGPBitmap logo,
                                   IGPBitmap picture)
    : TShellDialog(373, 156, caption, cells) {
  CaptionLabel.SetBounds(39, 9, 240, 17);
  CaptionLabel.SetCaption(caption);
  Image1.SetParent(this);
  Image1.SetBounds(5, 4, 24, 24);
  Image1.SetPicture(std::move(logo));
  Image2.SetParent(this);
  Image2.SetBounds(40, 42, 48, 48);
  Image2.SetPicture(std::move(picture));
  OKBut.SetParent(this);
  OKBut.SetBounds(273, 118, 76, 20);
  OKBut.SetCaption("确 定");
  OKBut.SetHint("确 定");
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  // Replaces the base handler, so closing goes through CloseButClick.
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  AddPushButton(OKBut, true);
}

// ---- the question ----------------------------------------------------------------------------------

TQuestionDialog::TQuestionDialog(const char* name, int labelLeft, const char* yesCaption, const char* noCaption,
                                 IGPBitmap logo)
    : TShellDialog(372, 152, "Vantri浏览器", TDialogCells::BackButton) {
  SetName(name);
  Image2.SetParent(this);
  Image2.SetBounds(10, 4, 24, 24);
  Image2.SetPicture(std::move(logo));
  CaptionLabel.SetBounds(44, 9, 240, 17);
  CaptionLabel.SetCaption("Vantri浏览器");
  RzLabel1.SetParent(this);
  // labelLeft lets callers shift the question text to fit the captions they pass in.
  RzLabel1.SetBounds(labelLeft, 61, 300, 17);
  RzLabel1.SetCaption("您确定设置Vantri浏览器为您的默认浏览器吗？");
  OKBut.SetParent(this);
  OKBut.SetBounds(183, 110, 76, 20);
  OKBut.SetCaption(yesCaption);
  OKBut.SetHint("确 定");
  CancelBut.SetParent(this);
  CancelBut.SetBounds(273, 110, 76, 20);
  CancelBut.SetCaption(noCaption);
  CancelBut.SetHint("取 消");
  AddLabel(RzLabel1);
  AddPushButton(OKBut, true);
  // Only OK is confirming, so Cancel gets the exit icon.
  AddPushButton(CancelBut, false);
}
