// Replacing a file so that readers only ever see the old or the new content, whole.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Writes the bytes to a new file in the same folder, flushes it to disk and renames it over
// `path` (a file that exists keeps its permission bits). False when any step fails; the old
// file is then untouched and no temporary file is left behind.
bool ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace rtl
