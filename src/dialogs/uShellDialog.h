// The dialog family of the shell and the favourites: borderless, skinned windows (TShellDialog)
// and the two layouts its small boxes share (TOneButtonDialog, TQuestionDialog). The shell's
// message box, yes/no question and about box (shell/uMessageFrms.h), the set-as-default dialog,
// the upgrade dialog, the skin chooser and the favourites dialogs derive from it.//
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
#include "controls/ShellPieces.h"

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
  // The main window every dialog without an owner of its own is transient for; set by the shell's
  // main window while it lives.
  static void SetMainWindow(vcl::TForm* window);
  static vcl::TForm* MainWindow();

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
// OK and the close button hide the box. The caption and both pictures are the derived box's.
class TOneButtonDialog : public TShellDialog {
 public:
  void OKButClick() { Hide(); }
  void CloseButClick() { Hide(); }

  TShellImage Image1, Image2;
  TLumoIcoButton OKBut;

 protected:
  TOneButtonDialog(const std::string& caption, TDialogCells cells, IGPBitmap logo, IGPBitmap picture);
};

// ---- the question ------------------------------------------------------------------------------

// The layout the yes/no questions share: 372 x 152, the logo and the caption at the top left,
// the question (RzLabel1) in the middle, yes (OKBut) and no (CancelBut) at the bottom right.
// The derived dialog gives the logo, binds the buttons and calls InitDialog.
class TQuestionDialog : public TShellDialog {
 public:
  TShellImage Image2;
  TShellLabel RzLabel1;
  TLumoIcoButton OKBut, CancelBut;

 protected:
  TQuestionDialog(const char* name, int labelLeft, const char* yesCaption, const char* noCaption, IGPBitmap logo);
};
