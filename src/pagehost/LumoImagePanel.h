// TLumoImagePanel: a windowless picture panel (the start page's search-kind logo). It shows
// ImgMain at (0, 0) at its own size, neither scaled nor clipped to a box, over a copy of its
// parent's pixels; a missing file leaves only the parent's background.
#pragma once

#include <memory>
#include <string>

#include "controls/GDIPlusUse.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace pagehost {

class TLumoImagePanel : public vcl::TGraphicControl {
 public:
  TLumoImagePanel();
  ~TLumoImagePanel() override;

  IGPBitmap ImgMain;  // the picture drawn
  IGPBitmap ImgUp;    // not used

  // Stores the name, drops ImgMain, loads the file when it exists, repaints.
  const std::string& ImgString() const { return fImgString; }
  void SetImgString(const std::string& file);
  // On a change: stores it, drops ImgMain, loads ImgString again when the file exists, repaints.
  bool DivisionImg() const { return fDivisionImg; }
  void SetDivisionImg(bool v);

  // Stored and repainted; none is used in drawing.
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout v);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  int AlphaDrawImg() const { return fAlphaDrawImg; }
  void SetAlphaDrawImg(int v);
  vcl::TNotifyEvent OnReSize;  // never called

 protected:
  void Paint() override;

 private:
  void Reload();
  std::unique_ptr<vcl::TBitmap> FBmp;
  std::string fImgString;
  bool fDivisionImg = false;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
  bool fAutoSize = true;
  int fAlphaDrawImg = 100;
};

}  // namespace pagehost
