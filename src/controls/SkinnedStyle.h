// The control style of the whole skinned family: accepts children, captures the mouse, click
// and double-click events, sets its caption, replicatable, and not opaque (the parent paints
// first, the control draws over a copy of those pixels).
#pragma once

#include "platform/vcl/Controls.h"

// The caption colour of a disabled control.
inline constexpr vcl::TColor kDisabledText = 0x808080;

inline void ApplySkinnedStyle(vcl::TControlStyle& style) {
  style.Include(vcl::csAcceptsControls);
  style.Include(vcl::csCaptureMouse);
  style.Include(vcl::csClickEvents);
  style.Include(vcl::csDoubleClicks);
  style.Include(vcl::csSetCaption);
  style.Include(vcl::csReplicatable);
  style.Exclude(vcl::csOpaque);
}
