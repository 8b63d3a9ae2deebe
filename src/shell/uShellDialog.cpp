/*
 * Builds the shell's family of borderless skinned dialogs and its three common members. The
 * TShellDialog constructor parents the backdrop, close button and caption label. Derived
 * constructors then add their own controls, register push buttons and labels, and call InitDialog
 * last, so fonts and then ApplyDialogSkin reach every registered control. Each time a top-level
 * dialog becomes visible, VisibleChanged places it again through CentredIn. Presses on the
 * backdrop or on any AddDragControl control arm OldMouseX/OldMouseY and start a window move drag.
 * TSelectFrm adds a one-second countdown whose answer, or a button's, is posted once per showing.
 */
#include "shell/uShellDialog.h"

#include <algorithm>

#include "platform/rtl/Strings.h"
#include "shell/uMainFrm.h"
#include "shell/uShellConfig.h"
#include "shell/uShellRes.h"
#include "skin/uSkinControl.h"

namespace {

// Maps a skin state-list entry to a cell index: 255 means no cell and becomes -1, and any other
// value passes through, so 3 gives 3.
int Cell(uint8_t cell) { return cell == 255 ? -1 : int(cell); }

constexpr char kCloseHint[] = "关闭";

}  // namespace

// ---- the family ---------------------------------------------------------------------------------

TShellDialog::TShellDialog(int clientWidth, int clientHeight, const std::string& caption, TDialogCells cells,
                           bool keepAbove)
    : m_Cells(cells) {
  // Sizes the form first, because the backdrop, the close button and PlaceForShowing all read
  // clientWidth or Width()/Height().
  SetBounds(0, 0, clientWidth, clientHeight);
  vcl::TForm::SetCaption(caption);
  SetColor(vcl::clWhite);
  SetKeepAbove(keepAbove);
  SetOwnerWindow(nullptr);

  SkinPanel.SetParent(this);
  SkinPanel.SetBounds(0, 0, clientWidth, clientHeight);
  SkinPanel.SetAlign(vcl::alClient);
  CaptionLabel.SetParent(this);
  CloseBut.SetParent(this);
  CloseBut.SetHint(kCloseHint);
  CloseBut.SetShowHint(true);
  CloseBut.SetCaptionShow(false);
  // A 39 x 20 button one pixel in from the top and right edges; for a 373-wide dialog its left
  // edge is 333. ApplyDialogSkin replaces these bounds when a skin is loaded.
  CloseBut.SetBounds(clientWidth - 40, 1, 39, 20);
  // Default binding; derived constructors that assign OnClick after this replace it.
  CloseBut.OnClick = [this](vcl::TObject*) { Hide(); };
  AddLabel(CaptionLabel);
  AddDragControl(SkinPanel);
  // Places the window once at construction; later showings are placed again in VisibleChanged.
  PlaceForShowing();
}

TShellDialog::~TShellDialog() = default;

bool TShellDialog::IsInRect(int X, int Y, const vcl::TRect& r) {
  // With r = {0,0,373,156}, X = 0 or X = 373 fails, so the edge is outside.
  return r.Left < X && X < r.Right && r.Top < Y && Y < r.Bottom;
}

void TShellDialog::SetOwnerWindow(vcl::TForm* owner) {
  // Null falls back to MainFrm; the main window is never made its own owner, because owner == this
  // skips the call.
  if (!owner) owner = MainFrm;
  if (owner != this) SetOwnerForm(owner);
}

vcl::TPoint TShellDialog::CentredIn(const vcl::TRect& on, const vcl::TRect& area, int width, int height) {
  // Clamps start into [lo, hi - size], but max with lo is applied last, so a window larger than
  // the area keeps its top-left at lo. Example: on = area = {0,0,1920,1040} and width 373 give
  // start 773 and top (1040 - 156) / 2 = 442, both inside.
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
  // A dialog that called CentreOnScreen, or whose owner is absent, hidden or minimised, keeps on =
  // area and is centred on the work area.
  const vcl::TPoint at = CentredIn(on, area, Width(), Height());
  SetBounds(at.X, at.Y, Width(), Height());
}

void TShellDialog::VisibleChanged() {
  // Only top-level dialogs are repositioned; one with a parent control keeps its place. Placement
  // runs before the base class handles the change.
  if (Visible() && !Parent()) PlaceForShowing();
  vcl::TForm::VisibleChanged();
}

void TShellDialog::AddPushButton(TLumoIcoButton& button, bool confirming) {
  button.SetShowHint(true);
  button.SetCaptionShow(true);
  button.SetAlignment(taCenter);  // in the room right of the icon, or the whole button without one
  // InitDialog and ApplyDialogSkin walk this list, so a button registered after InitDialog gets
  // neither the shell font nor the skin until ApplyDialogSkin runs again.
  m_PushButtons.emplace_back(&button, confirming);
}

void TShellDialog::AddDragControl(vcl::TControl& c) {
  // The press is recorded in the control's own coordinates; only the move handler below shifts
  // them.
  c.OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
    SkinPanelMouseDown(b, x, y);
  };
  c.OnMouseMove = [this, &c](vcl::TObject*, vcl::TShiftState s, int x, int y) {
    // The drag test counts in the dialog's coordinates.
    const vcl::TPoint o = c.OriginIn(this);
    // The offset lets DragForm test the point against g_TitleRect, which spans the whole dialog.
    SkinPanelMouseMove(s, x + o.X, y + o.Y);
  };
  c.OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) { SkinPanelMouseUp(); };
}

void TShellDialog::InitDialog() {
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
  // Runs after the fonts, so it sees every control the derived constructor registered.
  ApplyDialogSkin();
}

std::string TShellDialog::DialogPicture(const std::string& name) {
  // Without a loaded skin controller every lookup yields an empty path, which callers treat as no
  // picture.
  return g_SkinControl ? g_SkinControl->PicturePath(name) : std::string();
}

void TShellDialog::ApplyDialogSkin() {
  // Without a skin, controls keep their constructor bounds and look, and m_C1/m_C2 stay -1.
  if (!g_SkinControl) return;
  const TSkinControl& skin = *g_SkinControl;
  // Backdrop.
  SkinPanel.SetTileRect(skin.m_Normal.frmcorner);
  if (const std::string p = DialogPicture(skin.m_Normal.frmimage); !p.empty()) SkinPanel.SetMainImg(p);
  SkinPanel.SetDivisionImg(true);
  // Close button: the caption bar's, placed from the backdrop's right edge.
  const TSysBtn& close = skin.m_Header.close;
  if (const std::string p = DialogPicture(close.statusimage); !p.empty())
    if (IGPBitmap bmp = gp::TGPBitmap::FromFile(p)) CloseBut.ImgMain = bmp;
  CloseBut.SetDivisionImg(true);
  CloseBut.DivisionCount = close.statuscount;
  // Entries 0, 1 and 2 give the up, hot and down cells; 255 in any of them means none.
  CloseBut.SetDivisionUp(Cell(close.statuslist[0]));
  CloseBut.SetDivisionHot(Cell(close.statuslist[1]));
  CloseBut.SetDivisionDown(Cell(close.statuslist[2]));
  // statuspos.X is added to the backdrop's width, so a negative X counts in from the right edge:
  // width 373 and X -40 put the button at 333.
  CloseBut.SetBounds(SkinPanel.Width() + close.statuspos.X, close.statuspos.Y, close.statussize.X, close.statussize.Y);
  // Push buttons: hot also when idle.
  if (m_Cells == TDialogCells::BackButton) {
    m_C1 = Cell(skin.m_Toolbar.backbtn.statuslist[1]);
    m_C2 = Cell(skin.m_Toolbar.backbtn.statuslist[2]);
  } else {
    m_C1 = Cell(skin.m_Normal.btnlist[1]);
    m_C2 = Cell(skin.m_Normal.btnlist[2]);
  }
  // Loaded once and shared by all push buttons; when it is missing or fails to load, each button
  // keeps its current image.
  IGPBitmap btn;
  if (const std::string p = DialogPicture(skin.m_Normal.btnImage); !p.empty()) btn = gp::TGPBitmap::FromFile(p);
  for (auto& [b, confirming] : m_PushButtons) {
    if (btn) b->ImgMain = btn;
    b->Font().SetName(g_FontName);
    b->Font().SetSize(g_FontSize);
    b->SetDivisionImg(true);
    b->SetDivisionRect(skin.m_Normal.btncorner);
    b->DivisionCount = skin.m_Normal.btncount;
    b->SetDivisionUp(m_C1);
    // Up and hot share one cell, so pointing at a push button changes nothing until it is pressed.
    b->SetDivisionHot(m_C1);
    b->SetDivisionDown(m_C2);
    const std::string icon =
        DialogPicture(confirming ? skin.m_Distinctive.upgradeokimage : skin.m_Distinctive.upgradeexitimage);
    if (!icon.empty()) b->SetIcoString(icon);
  }
  // Repaints, because the skin can be applied again to a dialog already on screen.
  Invalidate();
}

// ---- dragging -------------------------------------------------------------------------------------

void TShellDialog::SkinPanelMouseDown(vcl::TMouseButton Button, int X, int Y) {
  if (Button != vcl::mbLeft) return;
  // Only a left press arms dragging; the stored point only marks the armed state, since the move
  // handler uses the current point.
  OldMouseX = X;
  OldMouseY = Y;
}

void TShellDialog::SkinPanelMouseMove(vcl::TShiftState Shift, int X, int Y) {
  // After a button-up both are -1, and moves are ignored until the next left press.
  if (OldMouseX == -1 || OldMouseY == -1) return;
  // Reset to the whole dialog on every move, so any point strictly inside the dialog qualifies.
  g_TitleRect = vcl::TRect{0, 0, Width(), Height()};
  DragForm(X, Y, Shift);
}

void TShellDialog::SkinPanelMouseUp() {
  // Disarms dragging until the next left press.
  OldMouseX = -1;
  OldMouseY = -1;
}

void TShellDialog::DragForm(int X, int Y, vcl::TShiftState Shift) {
  if (!IsInRect(X, Y, g_TitleRect) || !Shift.Contains(vcl::ssLeft)) return;
  // Reached only while the left button is held and the point is strictly inside the dialog.
  BeginMoveDrag();
}

// ---- one-button boxes -----------------------------------------------------------------------------

TOneButtonDialog::TOneButtonDialog(TDialogCells cells) : TShellDialog(373, 156, SHELL_CAPTION, cells) {
  CaptionLabel.SetBounds(39, 9, 240, 17);
  CaptionLabel.SetCaption(SHELL_CAPTION);
  Image1.SetParent(this);
  Image1.SetBounds(5, 4, 24, 24);
  Image1.SetPicture(ResPicture("logo"));
  Image2.SetParent(this);
  Image2.SetBounds(40, 42, 48, 48);
  Image2.SetPicture(ResPicture("prompt"));
  OKBut.SetParent(this);
  OKBut.SetBounds(273, 118, 76, 20);
  OKBut.SetCaption("确 定");
  OKBut.SetHint("确 定");
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  // Replaces the base binding; CloseButClick hides the box as well.
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  AddPushButton(OKBut, true);
}

TPromptFrm::TPromptFrm() : TOneButtonDialog(TDialogCells::BackButton) {
  SetName("PromptFrm");
  // Set before InitDialog and any showing, so every placement centres the box on the work area.
  CentreOnScreen();
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(101, 53, 248, 17);
  // Shows the version line for an empty version until SetShowCaption replaces the text.
  RzLabel1.SetCaption(TAboutFrm::VersionLine(""));
  AddLabel(RzLabel1);
  InitDialog();
}

void TPromptFrm::SetShowCaption(const std::string& text) {
  FShowCaption = text;
  RzLabel1.SetCaption(text);
}

void TPromptFrm::SetParentHandle(vcl::HWND handle) {
  m_ParentHandle = handle;
  vcl::TForm* owner = nullptr;
  // Searches the application's forms for the one with this handle, and the last match wins. A zero
  // handle or no match leaves owner null, which SetOwnerWindow turns into the main window.
  if (handle && vcl::Application)
    for (vcl::TForm* f : vcl::Application->Forms())
      if (f->Handle() == handle) owner = f;
  SetOwnerWindow(owner);
}

// ---- TSelectFrm -----------------------------------------------------------------------------------

TQuestionDialog::TQuestionDialog(const char* name, int labelLeft, const char* yesCaption, const char* noCaption)
    : TShellDialog(372, 152, "Vantri浏览器", TDialogCells::BackButton) {
  SetName(name);
  Image2.SetParent(this);
  Image2.SetBounds(10, 4, 24, 24);
  Image2.SetPicture(ResPicture("logo"));
  CaptionLabel.SetBounds(44, 9, 240, 17);
  CaptionLabel.SetCaption("Vantri浏览器");
  RzLabel1.SetParent(this);
  // labelLeft aligns the question per dialog; TSelectFrm passes 44, level with the caption label.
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
  // Yes gets the confirm icon and no the exit icon from ApplyDialogSkin.
  AddPushButton(CancelBut, false);
}

TSelectFrm::TSelectFrm() : TQuestionDialog("SelectFrm", 44, "是", "否") {
  OKBut.OnClick = [this](vcl::TObject*) { OKButClick(); };
  CancelBut.OnClick = [this](vcl::TObject*) { CancelButClick(); };
  CloseBut.OnClick = [this](vcl::TObject*) { CloseButClick(); };
  // Stays off until ShowCaption starts the countdown, then ticks once a second.
  SelectTimer.SetEnabled(false);
  SelectTimer.SetInterval(1000);
  SelectTimer.OnTimer = [this](vcl::TObject*) { SelectTimerTimer(); };
  InitDialog();
}

void TSelectFrm::ShowCaption() {
  RzLabel1.SetCaption(FSelectCaption);
  // With SelectMaxCount 5, the yes button shows 5 before the first tick.
  OKBut.SetCaption("是(" + std::to_string(FSelectMaxCount) + ")");
  iCurrTimer = FSelectMaxCount;
  // Arms a single answer for this showing.
  m_Answered = false;
  SelectTimer.SetEnabled(true);
}

void TSelectFrm::SelectTimerTimer() {
  // From 5, the ticks show 4, 3, 2 and 1, and the fifth tick answers yes. A max count of 0 or 1
  // answers on the first tick.
  --iCurrTimer;
  if (iCurrTimer > 0) {
    OKBut.SetCaption("是(" + std::to_string(iCurrTimer) + ")");
    return;
  }
  Answer(true);
}

void TSelectFrm::SendMsgToParent(bool bOK) {
  // With no parent handle the answer is dropped. Otherwise it is posted, so the parent handles it
  // after this call returns.
  if (FSelectParentHandle == 0) return;
  vcl::PostMessage(FSelectParentHandle, FSelectMsgID, bOK ? 1 : 0, 0);
}

void TSelectFrm::OKButClick() { Answer(true); }
void TSelectFrm::CancelButClick() { Answer(false); }

void TSelectFrm::Answer(bool bOK) {
  // One answer per showing, whichever of the countdown and the buttons comes first.
  if (!m_Answered) SendMsgToParent(bOK);
  // Set after the send, so later calls in the same showing post nothing; every call still stops
  // the timer and hides the dialog.
  m_Answered = true;
  SelectTimer.SetEnabled(false);
  Hide();
}

// ---- TAboutFrm ------------------------------------------------------------------------------------

std::string TAboutFrm::VersionLine(const std::string& currVer) {
  std::string line = kAboutVersionFormat;
  // Replaces the first %s with the version text; an empty version only removes the placeholder.
  line.replace(line.find("%s"), 2, currVer);
  return line;
}

TAboutFrm::TAboutFrm(const std::string& currVer)
    : TOneButtonDialog(TDialogCells::NormalButton), m_CurrVer(currVer) {
  SetName("AboutFrm");
  RzLabel1.SetParent(this);
  RzLabel1.SetBounds(101, 50, 260, 17);
  RzLabel2.SetParent(this);
  RzLabel2.SetBounds(101, 76, 260, 17);
  RzLabel2.SetCaption("kvt3391工作室");
  // The caption label starts drags too, with its coordinates shifted into the dialog's.
  AddDragControl(CaptionLabel);
  // InitDialog runs before the loop below, so these labels end with the about box's own font, not
  // the shell font.
  InitDialog();
  // The about box's labels keep their own font.
  for (TShellLabel* l : {&CaptionLabel, &RzLabel1, &RzLabel2}) {
    l->Font().SetName("宋体");
    l->Font().SetHeight(-12);
  }
  RzLabel1.SetCaption(VersionLine(m_CurrVer));
}
