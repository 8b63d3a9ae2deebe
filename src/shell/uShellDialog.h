// The shell's small dialogs: one family of borderless, skinned windows (TShellDialog) and the
// three members every part of the shell uses: the one-button message box TPromptFrm, the yes/no
// confirmation TSelectFrm that answers yes by itself after a countdown, and the about box
// TAboutFrm. The set-as-default dialog, the upgrade dialog, the favourites dialogs and the skin
// chooser derive from TShellDialog too.
//
// What the family gives a dialog:
//  - the window: borderless, transient for its owner window (the main window unless told
//    otherwise) and, unless the dialog says no, kept above other windows; each showing centres
//    it on its owner (on the screen for the dialogs that ask for that), inside the work area;
//  - SkinPanel (the backdrop filling the dialog), CloseBut (top right, hint "关闭", hides the
//    dialog unless the dialog binds it otherwise) and CaptionLabel, already parented;
//  - the skin, applied once by InitDialog (ApplyDialogSkin again for a dialog that re-skins on
//    every show): backdrop from [normal] bkground, close button from the caption bar's close
//    button, and every push button registered with AddPushButton stretched from [normal]
//    sysbtn, idle and hot alike, with the confirm or exit icon;
//  - fonts: g_FontName at g_FontSize on the dialog, its labels and its buttons;
//  - dragging: a left press anywhere on the backdrop (or a control given to AddDragControl)
//    moves the window (OldMouseX/OldMouseY, g_TitleRect).
//
// A derived dialog parents its own controls in its constructor, registers its push buttons and
// extra labels, then calls InitDialog() last. Dialogs are made on first use and kept for the
// run; all run on the window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/LumoButton.h"
#include "controls/LumoIcoButton.h"
#include "controls/LumoSkinPanel.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "shell/uShellChrome.h"

// Which cells a dialog's push buttons take: entries [1] and [2] of the toolbar's back button's
// state list, or of [normal] sysbtn's.
enum class TDialogCells : uint8_t { BackButton, NormalButton };

class TShellDialog : public vcl::TForm {
 public:
  ~TShellDialog() override;

  // Strictly inside: a point on the edge does not count.
  static bool IsInRect(int X, int Y, const vcl::TRect& rRect);
  // The top-left corner of a width x height window centred on `on`, moved into `area` as far
  // as it fits (its top-left corner stays inside when it is larger).
  static vcl::TPoint CentredIn(const vcl::TRect& on, const vcl::TRect& area, int width, int height);

  // The owner window the dialog stays above and is transient for; null: the main window.
  void SetOwnerWindow(vcl::TForm* owner);

  // The skin pass (backdrop, close button, push buttons); without a loaded skin nothing changes.
  void ApplyDialogSkin();

  TLumoSkinPanel SkinPanel;
  TLumoButton CloseBut;
  TShellLabel CaptionLabel;

  // Where the left button went down on the backdrop, -1 after a button-up; both start at 0.
  int OldMouseX = 0, OldMouseY = 0;
  vcl::TRect g_TitleRect;  // a left-button drag inside it moves the dialog

  // For tests: the cells the push buttons took from the skin (-1: none).
  int PushUpCell() const { return m_C1; }
  int PushDownCell() const { return m_C2; }

 protected:
  // keepAbove false: only transient for the owner (the skin chooser).
  TShellDialog(int clientWidth, int clientHeight, const std::string& caption, TDialogCells cells,
               bool keepAbove = true);

  // Shown centred on the screen, whatever the owner (the message box, the set-default and
  // upgrade dialogs, the skin chooser).
  void CentreOnScreen() { m_OnScreen = true; }
  void VisibleChanged() override;

  // confirming: the confirm icon ("确 定", "是", "使 用"), else the exit icon ("取 消", "否", "关 闭").
  void AddPushButton(TLumoIcoButton& button, bool confirming);
  void AddLabel(TShellLabel& label) { m_Labels.push_back(&label); }
  void AddDragControl(vcl::TControl& control);
  // Fonts, then the skin; the last step of a derived constructor.
  void InitDialog();
  // The skin folder's picture path, empty when there is no such file.
  static std::string DialogPicture(const std::string& name);

 private:
  void SkinPanelMouseDown(vcl::TMouseButton Button, int X, int Y);
  void SkinPanelMouseMove(vcl::TShiftState Shift, int X, int Y);
  void SkinPanelMouseUp();
  void DragForm(int X, int Y, vcl::TShiftState Shift);
  void PlaceForShowing();

  TDialogCells m_Cells;
  bool m_OnScreen = false;
  int m_C1 = -1, m_C2 = -1;
  std::vector<std::pair<TLumoIcoButton*, bool>> m_PushButtons;
  std::vector<TShellLabel*> m_Labels;
};

// ---- one-button boxes --------------------------------------------------------------------------

// The layout the message box and the about box share: 373 x 156, the logo (Image1) and the
// caption at the top left, the big picture (Image2) at the left, "确 定" (OKBut) bottom right;
// OK and the close button hide the box.
class TOneButtonDialog : public TShellDialog {
 public:
  void OKButClick() { Hide(); }
  void CloseButClick() { Hide(); }

  TShellImage Image1, Image2;
  TLumoIcoButton OKBut;

 protected:
  explicit TOneButtonDialog(TDialogCells cells);
};

// One message and an OK button. The main window keeps one (TMainFrm::ShowPrompt).
class TPromptFrm : public TOneButtonDialog {
 public:
  TPromptFrm();

  const std::string& ShowCaption() const { return FShowCaption; }
  void SetShowCaption(const std::string& text);
  // The owner window's handle; 0: the main window. Applied at once.
  vcl::HWND ParentHandle() const { return m_ParentHandle; }
  void SetParentHandle(vcl::HWND handle);

  TShellLabel RzLabel1;

 private:
  std::string FShowCaption;
  vcl::HWND m_ParentHandle = 0;
};

// ---- the confirmation -----------------------------------------------------------------------

// Asks a yes/no question; answers yes by itself after SelectMaxCount seconds. The answer is
// posted once per showing: SelectMsgID to SelectParentHandle, wParam 1 (yes) or 0 (no), lParam 0.
// Callers: set the four properties, Show(), then ShowCaption().
// The layout the yes/no questions share: 372 x 152, the logo and the caption at the top left,
// the question (RzLabel1) in the middle, yes (OKBut) and no (CancelBut) at the bottom right.
// The derived dialog binds the buttons and calls InitDialog.
class TQuestionDialog : public TShellDialog {
 public:
  TShellImage Image2;
  TShellLabel RzLabel1;
  TLumoIcoButton OKBut, CancelBut;

 protected:
  TQuestionDialog(const char* name, int labelLeft, const char* yesCaption, const char* noCaption);
};

class TSelectFrm : public TQuestionDialog {
 public:
  TSelectFrm();

  const std::string& SelectCaption() const { return FSelectCaption; }
  void SetSelectCaption(const std::string& v) { FSelectCaption = v; }
  int SelectMaxCount() const { return FSelectMaxCount; }
  void SetSelectMaxCount(int v) { FSelectMaxCount = v; }
  uint32_t SelectMsgID() const { return FSelectMsgID; }
  void SetSelectMsgID(uint32_t v) { FSelectMsgID = v; }
  vcl::HWND SelectParentHandle() const { return FSelectParentHandle; }
  void SetSelectParentHandle(vcl::HWND v) { FSelectParentHandle = v; }

  // The question on the label, "是(n)" on the yes button, and the countdown started.
  void ShowCaption();
  void SendMsgToParent(bool bOK);
  void OKButClick();
  void CancelButClick();
  void CloseButClick() { CancelButClick(); }
  void SelectTimerTimer();

  vcl::TTimer SelectTimer;
  int iCurrTimer = 0;

 private:
  void Answer(bool bOK);
  std::string FSelectCaption;
  int FSelectMaxCount = 0;
  uint32_t FSelectMsgID = 0;
  vcl::HWND FSelectParentHandle = 0;
  bool m_Answered = true;  // until ShowCaption starts a showing
};

// ---- the about box ----------------------------------------------------------------------------

inline constexpr char kAboutVersionFormat[] = "Vantri浏览器1.0（%s）版";

class TAboutFrm : public TOneButtonDialog {
 public:
  // currVer: the program's version text ("a.b.c.d", empty when it has none).
  explicit TAboutFrm(const std::string& currVer);

  // The version line for a version text.
  static std::string VersionLine(const std::string& currVer);

  std::string m_CurrVer;
  TShellLabel RzLabel1, RzLabel2;
};
