/*
 * Process-wide helpers built on POSIX calls: a monotonic millisecond clock, the program folder,
 * path joining and lookups, GUIDs from the kernel's random source, and heap trimming.
 * ProgramFolder and SetProgramFolder share an override held under a mutex. While that override is
 * empty, the folder is read from /proc/self/exe on every call.
 */
#include "platform/rtl/System.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {
std::mutex g_folderMutex;
// Empty means there is no override. It is written only by SetProgramFolder and read only under
// g_folderMutex.
std::string g_folderOverride;
}  // namespace

uint64_t GetTickCount64() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps only the low 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folderOverride.empty()) return g_folderOverride;
  }
  char buf[4096];
  // readlink writes no terminating zero, so the path is built from the length n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // An executable directly in the root, such as /prog, gives "/" rather than an empty text.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SetProgramFolder(std::string_view folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folderOverride = std::string(folder);
  while (g_folderOverride.size() > 1 && g_folderOverride.back() == '/') g_folderOverride.pop_back();
}

std::string PathJoin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // With an empty folder, the name comes back as it is with its leading slashes kept: PathJoin("",
  // "/a") is "/a", while PathJoin("x", "/a") is "x/a".
  if (out.empty()) return std::string(name);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

bool FileExists(std::string_view path) {
  struct stat st{};
  return stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st{};
  return stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view path) {
  const std::string p(path);
  // If mkdir fails because the folder already exists, this still counts as success; a file of that
  // name does not.
  return ::mkdir(p.c_str(), 0755) == 0 || DirectoryExists(p);
}

std::string FindFileIgnoringCase(std::string_view folder, std::string_view name) {
  std::string exact = PathJoin(folder, name);
  struct stat st{};
  // Anything at the exact path, file or folder, wins without listing the folder.
  if (stat(exact.c_str(), &st) == 0) return exact;
  DIR* dir = opendir(std::string(folder).c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = readdir(dir)) {
    // The first case-blind match in directory order is taken, so when two such names exist, which
    // one comes back is not fixed.
    if (SameTextAscii(e->d_name, name)) {
      found = PathJoin(folder, e->d_name);
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string CreateGuidString() {
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got < sizeof b) {
    // A kernel without getrandom: the random device, or no GUID at all.
    FILE* f = std::fopen("/dev/urandom", "rb");
    got = f ? std::fread(b, 1, sizeof b, f) : 0;
    if (f) std::fclose(f);
    // Fewer than 16 bytes gives the empty text rather than a partly filled GUID.
    if (got < sizeof b) return {};
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[40];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

void ReturnFreeHeap() { ::malloc_trim(0); }

}  // namespace rtl
