// What the X server shows of a window, asked apart from the class library (whose names Xlib's
// macros would take).
#pragma once

#include <cstdint>

namespace xtest {

// False while an empty bounding shape keeps the window off screen whole; true unshaped or with
// a shape that shows something. Synchronises with the server first.
bool ShowsWhole(std::uint32_t window);

}  // namespace xtest
