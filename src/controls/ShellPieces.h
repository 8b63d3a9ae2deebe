// The plain pieces the main window's chrome and the dialogs share: a one-line text label and a
// picture drawn at its own size.
#pragma once

#include <string>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"

// One line of text in the control's font, left-aligned, vertically centred; cut with "..." when
// wider than the label.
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
