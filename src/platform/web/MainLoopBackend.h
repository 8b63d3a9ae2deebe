// A backend of the window layer for a program that shows no window of its own (the page host):
// the application's loop is the toolkit's main loop, so posted messages, timers, web pages and
// plugs all run on one thread, and forms get native sides that do nothing.
#pragma once

#include <memory>

#include "platform/vcl/Backend.h"

namespace web {

// Needs the toolkit (InitToolkit) before the application is made.
std::unique_ptr<vcl::TBackend> CreateMainLoopBackend();

}  // namespace web
