// The confirmation before the shell makes itself the desktop's handler of web links (the tools
// menu's "设为默认浏览器"): a member of the dialog family. "确 定" runs the registration the main
// window gave it, then hides; "取 消" and the close button only hide. The main window makes it on
// first use and keeps it; window thread only.
#pragma once

#include <functional>

#include "dialogs/uShellDialog.h"

class TSetDefaultFrm : public TQuestionDialog {
 public:
  // setDefault: the main window's SetDefaultSkiff.
  explicit TSetDefaultFrm(std::function<void()> setDefault);

  void OKButClick();
  void CancelButClick() { Hide(); }
  void CloseButClick() { Hide(); }

 private:
  std::function<void()> FSetDefault;
};
