// Pictures stored with the page host's forms (assets/res/skiff/*.png, compiled into Skiff).
#pragma once

#include <string_view>

#include "controls/GDIPlusUse.h"

// A new bitmap of the stored picture name (the file name without ".png"), or null when there is
// none of that name.
IGPBitmap SkiffResPicture(std::string_view name);
