// The plain pieces of the main window's chrome that stand in until controls of their own exist:
// a text label, a picture and the page area that shows one tab sheet at a time.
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

// A picture drawn at its own size from the top-left corner (LogoImage, URLIcoImg, SearchIcoImg,
// StatusImg); clicks come through OnClick and OnDblClick.
class TShellImage : public vcl::TGraphicControl {
 public:
  IGPBitmap Picture() const { return m_Picture; }
  void SetPicture(IGPBitmap picture);
  // Loads a picture file; false, and the old picture kept, when it cannot be read.
  bool LoadFromFile(const std::string& path);
  void Clear() { SetPicture(nullptr); }

 protected:
  void Paint() override;

 private:
  IGPBitmap m_Picture;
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
  // A sheet's page took the focus (the user pressed in it); Sender is the sheet.
  vcl::TNotifyEvent OnPageEnter;

 private:
  vcl::TEmbedSocket* m_Active = nullptr;
};
