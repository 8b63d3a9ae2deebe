// Pictures stored with the shell's windows (assets/res/*.png, compiled into the program).
#pragma once

#include <string_view>

#include "controls/GDIPlusUse.h"

// A new bitmap of the stored picture name (the file name without ".png"), or null when there is
// none of that name.
IGPBitmap ResPicture(std::string_view name);
