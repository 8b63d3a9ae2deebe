// The seam for popup menus: a control's PopupMenu pops up at the pointer after a right-button
// release over it. The skinned menus of the later windows implement it.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

class TPopupMenu : public TObject {
 public:
  // X, Y in screen coordinates.
  virtual void Popup(int X, int Y) = 0;
  TNotifyEvent OnPopup;
  // Set when a right-button release opened the menu: the control it was opened over.
  TControl* PopupComponent = nullptr;
};

}  // namespace vcl
