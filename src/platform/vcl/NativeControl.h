// The seam for native widgets that another platform layer makes (a tree view, a memo, a web
// view): the control tree places, shows, hides and frees it; the layer that made it drives it.
#pragma once

#include <functional>

#include "platform/vcl/Controls.h"

namespace vcl {

class TNativeControl : public TWinControl {
 public:
  TNativeControl();
  // Makes the widget when the control gets its native side: a GtkWidget* (floating or not; the
  // control takes a reference) under the GTK backend; connect its signals here. Without it (or
  // when it gives null) an empty widget stands in. Headless has no widget and never calls it.
  std::function<void*()> OnCreateWidget;
  // The widget while the native side exists, else null.
  void* Widget() const;

 protected:
  bool IsNative() const override { return true; }
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;
};

}  // namespace vcl
