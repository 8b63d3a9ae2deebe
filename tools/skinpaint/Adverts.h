// The updater's shipped advertisements (assets/AD): three 500 x 250 pictures, two JPEG and one
// Windows bitmap, and AD.txt (GBK) naming them with their links.
#pragma once

#include <string>

namespace skinpaint {

bool PaintAdverts(const std::string& folder);

}  // namespace skinpaint
