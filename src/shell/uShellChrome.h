// The page area of the main window's chrome: it shows one tab sheet at a time. The plain label
// and picture of the chrome and the dialogs are controls/ShellPieces.h's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/ShellPieces.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/EmbedSocket.h"

// The page area (URLPageControl): holds one embedding socket per tab; only the active one is
// visible, and every sheet fills the area.
class TShellPageArea : public vcl::TWinControl {
 public:
  TShellPageArea();
  // A new sheet filling the area, hidden until it becomes the active page. The caller owns it.
  std::unique_ptr<vcl::TEmbedSocket> NewSheet();
  vcl::TEmbedSocket* ActivePage() const { return m_Active; }
  void SetActivePage(vcl::TEmbedSocket* sheet);
  // The sheet is going away.
  void SheetGone(vcl::TEmbedSocket* sheet);
  // A sheet's page took the focus (the user pressed in it); Sender is the sheet.
  vcl::TNotifyEvent OnPageEnter;

 private:
  vcl::TEmbedSocket* m_Active = nullptr;
};
