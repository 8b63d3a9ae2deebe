// Making a program the desktop's handler of http and https links, the freedesktop way and
// inside the user's own XDG folders only: a desktop entry $XDG_DATA_HOME/applications/<id>
// (written to a temporary file and renamed) whose Exec starts the program with the link as its
// one argument, then GIO's default-application choice for x-scheme-handler/https and /http
// (GIO rewrites $XDG_CONFIG_HOME/mimeapps.list, keeping its other lines). No external command
// runs. GLib reads the XDG variables once per process.
#pragma once

#include <string>

namespace os {

struct TWebHandlerEntry {
  std::string DesktopId = "qelm.desktop";
  std::string Name;         // the entry's Name=
  std::string ProgramPath;  // absolute
};

// The program path as one Exec argument by the Desktop Entry rules: when it holds a reserved
// character, in double quotes with '"', '`', '$' and '\' escaped by a backslash; then the
// string escaping of the whole value (a backslash doubled) and '%' written "%%".
std::string DesktopExecArgument(const std::string& path);

// The desktop entry's text for e (Exec = the quoted path + " %u").
std::string WebHandlerDesktopEntry(const TWebHandlerEntry& e);

// Writes the entry and makes it the default of both schemes; true when both then resolve to
// it. A path that is not absolute, holds a control character or a '%' (GIO cannot run an Exec
// with an escaped '%' in quotes) changes nothing and gives false. error says why on false.
bool RegisterWebHandler(const TWebHandlerEntry& e, std::string* error = nullptr);

// The desktop id GIO names as the default handler of a URI scheme ("http"); empty when none.
std::string DefaultHandlerOfScheme(const std::string& scheme);

// The running program's full path (from /proc/self/exe).
std::string RunningProgramPath();

}  // namespace os
