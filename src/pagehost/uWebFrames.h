// The frame factory of the program: plugs and pages over the web layer, and the desktop
// services of the frames' menus.
#pragma once

#include <memory>

#include "pagehost/uFrameFactory.h"

namespace pagehost {

std::unique_ptr<IFrameFactory> CreateWebFrameFactory();

}  // namespace pagehost
