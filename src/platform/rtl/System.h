// Process-level facts: tick counts, the program folder, GUIDs from the system's random source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// The folder of the running program (from /proc/self/exe), without a trailing "/".
// Tests may point it elsewhere; an empty text restores the real one.
std::string ProgramFolder();
void SetProgramFolder(std::string_view folder);

// Joins a folder and a name with one "/".
std::string PathJoin(std::string_view folder, std::string_view name);
// The name inside folder that equals name exactly, else one that equals it ignoring ASCII case;
// the full path of what was found, or an empty text.
std::string FindFileIgnoringCase(std::string_view folder, std::string_view name);
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Makes one folder (not its parents), mode 0755 less the umask; true when it exists afterwards.
bool CreateDir(std::string_view path);

// The folders of the program folder where the page host's web context keeps its data
// (cookies, local storage) and its cache. The shell empties the cache when the history is
// cleared, so both programs name them from here.
inline constexpr char kWebDataFolderName[] = "WebData";
inline constexpr char kWebCacheFolderName[] = "WebCache";

// A new GUID in its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex),
// from the system's random source; empty when the system has none.
std::string CreateGuidString();

// Gives the memory manager's free pages back to the system: what start-up and loads left
// behind need not stay resident until the heap is used again.
void ReturnFreeHeap();

}  // namespace rtl
