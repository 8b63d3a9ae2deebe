// Whole files: reading one into memory, and replacing one so that readers only ever see the old
// or the new content, whole.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Writes the bytes to a new file in the same folder, flushes it to disk and renames it over
// `path` (a file that exists keeps its permission bits). False when any step fails; the old
// file is then untouched and no temporary file is left behind, and *error (when given) holds
// the errno of the step that failed.
bool ReplaceFileContents(const std::string& path, std::string_view data, int* error = nullptr);

// Removes the temporary files ReplaceFileContents leaves in folder when its process is killed
// halfway (".<name>.tmp<pid>-<n>" of a process that is no longer running). The number removed.
int RemoveStaleTempFiles(const std::string& folder);

// What the user is told of a failed write: the reason in words ("磁盘已满", ...).
std::string WriteErrorText(int error);

// Makes an empty file at `path`; false when anything is there already or it cannot be made.
// Nothing to lose, so nothing is flushed to disk.
bool CreateEmptyFile(const std::string& path);

// Writes all of data to the descriptor, again after interruptions; false when a write fails.
bool WriteAllToFd(int fd, std::string_view data);

// Reads the whole file into data; false when it cannot be opened or a read fails, and *error
// (when given) holds the errno.
bool ReadFileContents(const std::string& path, std::string& data, int* error = nullptr);

}  // namespace rtl
