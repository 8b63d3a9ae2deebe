// The desktop's own viewer of plain text, for a page's source: GIO's default application for
// text/plain, taken only when it shows text in a window of its own. A web browser is refused (a
// page's markup opened there runs as a local page, and with this browser as the default it
// would come back to it), as is a program that needs a terminal. GLib reads the XDG folders
// once per process.
#pragma once

#include <string>

namespace os {

// The desktop id of that viewer (launched with the file through LaunchUserProgram, which runs
// its whole Exec line); empty when there is none to take.
std::string DefaultTextViewer();

}  // namespace os
