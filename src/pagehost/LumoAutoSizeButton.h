// TLumoAutoSizeButton: the text buttons of the page host's find bar ("查找", "上一个", "下一个").
// The icon button without its icon (the caption starts at the left edge), with the skinned
// button's drawing events: OnDrawBefore runs on the parent's pixels before anything is drawn,
// OnDrawAfter over the finished button. Pressed, the caption moves one pixel right and one down
// while the state picture stays where it is.
#pragma once

#include "controls/LumoButton.h"

namespace pagehost {

class TLumoAutoSizeButton : public TLumoButtonBase {
 public:
  TLumoAutoSizeButton();

  // A plain field here: setting it does nothing else.
  void SetDivisionImg(bool v) { StoreDivisionImg(v); }
  // Corner rectangle of the state picture (a 9-grid over the button); the setter only stores.
  vcl::TRect DivisionRect() const { return fDivisionRect; }
  void SetDivisionRect(const vcl::TRect& r) { fDivisionRect = r; }

  void Clone(TLumoAutoSizeButton& Btn, bool IsFont) { CloneFrom(Btn, IsFont); }
  TButtonState State() const { return FState; }
  // The caption rectangle of the last paint (empty when no caption was drawn).
  vcl::TRect LastCaptionRect() const { return fLastCaptionRect; }

 protected:
  void Paint() override;
  void TextChanged() override;

 private:
  vcl::TRect fDivisionRect;
  vcl::TRect fLastCaptionRect;
};

}  // namespace pagehost
