// The pictures stored with the updater's window: its icon (24 x 24 at the top left, 128 x 128
// for the tray) and the 48 x 48 badge over the advertisement. Drawn here, so the program needs
// no file for them.
#pragma once

#include "platform/gdiplus/GPBitmap.h"

namespace upgrade {

// A rounded green square with a white arrow pointing down, size x size pixels.
gp::IGPBitmap UpgradeIcon(int size);

}  // namespace upgrade
