// The shell's three small boxes of the dialog family (dialogs/uShellDialog.h): the one-button
// message box TPromptFrm, the yes/no confirmation TSelectFrm that answers yes by itself after a
// countdown, and the about box TAboutFrm. Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/uShellDialog.h"
#include "platform/vcl/ExtCtrls.h"

// ---- the message box ---------------------------------------------------------------------------

// One message and an OK button. The main window keeps one (TMainFrm::ShowPrompt).
// The message box's text: one line as a label, or, when wider, as many lines as the label's
// height holds, broken between characters (the last one cut with "...").
class TPromptLabel : public TShellLabel {
 public:
  // The lines it shows, in its font.
  std::vector<std::string> Lines() const;

 protected:
  void Paint() override;

 private:
  std::vector<std::string> Lines(vcl::TCanvas& c) const;
  static int LineHeight(vcl::TCanvas& c);
};

class TPromptFrm : public TOneButtonDialog {
 public:
  TPromptFrm();

  const std::string& ShowCaption() const { return FShowCaption; }
  void SetShowCaption(const std::string& text);
  // The owner window's handle; 0: the main window. Applied at once.
  vcl::HWND ParentHandle() const { return m_ParentHandle; }
  void SetParentHandle(vcl::HWND handle);

  TPromptLabel RzLabel1;

 private:
  std::string FShowCaption;
  vcl::HWND m_ParentHandle = 0;
};

// ---- the confirmation -----------------------------------------------------------------------

// Asks a yes/no question; answers yes by itself after SelectMaxCount seconds. The answer is
// posted once per showing: SelectMsgID to SelectParentHandle, wParam 1 (yes) or 0 (no), lParam 0.
// Callers: set the four properties, Show(), then ShowCaption().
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
