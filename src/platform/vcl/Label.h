// TLabel: windowless text on its parent. One line (no wrapping) in the control's font, placed by
// Alignment and Layout inside the bounds and clipped to them; AutoSize (on by default, as in the
// class library) makes the bounds the text's extent whenever text or font change. Transparent
// (on by default here: labels of skinned windows sit on pictures) leaves the parent's picture
// behind the text; off, the label fills its bounds with Color first. A disabled label draws its
// text in clGrayText. Mouse events reach it like any control, so a caption label can start a
// window drag.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  TLabel();

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);

  // The text's extent in the label's font.
  TSize TextSize() const;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;

 private:
  void AdjustSize();
  bool autoSize_ = true;
  bool transparent_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
};

}  // namespace vcl
