// The plain pieces of the main window's chrome that stand in until controls of their own exist:
// a text label and the page area that shows one tab sheet at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/GDIPlusUse.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/EmbedSocket.h"

// One line of text in the control's font, left-aligned, vertically centred.
class TShellLabel : public vcl::TGraphicControl {
 protected:
  void Paint() override;
};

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

 private:
  vcl::TEmbedSocket* m_Active = nullptr;
};
