// Files only the user may read: a private temporary folder of this process (mode 0700) and
// files written into it with mode 0600, for page text handed to another program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The process's private folder under $TMPDIR (or /tmp), made on first use (and again when it
// has been removed) with a random name and mode 0700; empty when it cannot be made.
std::string PrivateTempFolder();

// Removes the process's private folder with everything in it (the files handed to other
// programs during the run); the next PrivateTempFolder makes a new one.
void RemovePrivateTempFolder();

// Writes a new file (it must not exist yet) with mode 0600. False when any step fails; no
// partial file is left behind.
bool WritePrivateFile(const std::string& path, std::string_view data);

// The first folder of PATH (or of `path` when given) holding an executable file of that name;
// empty when none. A name with a "/" is never looked up.
std::string FindOnPath(std::string_view name, const char* path = nullptr);

}  // namespace os
