// TSkinProgressBar: the updater's windowless progress bar, painted from an 8 x 8 picture
// compiled into this unit (the trough in columns 0-4, the fill in columns 5-7, rows 1-6).
// The picture is never scaled vertically: a bar taller than 10 pixels shows the 10-pixel bar
// and leaves the rows below it to its parent. Window thread only.
#pragma once

#include "platform/vcl/Controls.h"

namespace upgrade {

class TSkinProgressBar : public vcl::TGraphicControl {
 public:
  TSkinProgressBar();
  ~TSkinProgressBar() override;

  int Max() const { return FMax; }
  // Ignored when it is not positive (the fill divides by it) or unchanged.
  void SetMax(int value);
  // Not clamped here: a paint clamps it into 0..Max and stores it back.
  int Position() const { return FPosition; }
  void SetPosition(int value);

 protected:
  void Paint() override;

 private:
  int FPosition = 0;
  int FMax = 100;
  vcl::TBitmap FBmp;
};

}  // namespace upgrade
