/*
 * Keeps the process-wide cache folder name behind a mutex, and turns a page address into a favicon
 * file name in stages: FaviconAddressHost extracts the host, FaviconHost falls back to the raw
 * address, FaviconFileName filters characters and FaviconPath joins the result to a folder.
 */
#include "controls/FaviconFile.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

#include <mutex>

namespace {
std::mutex g_IcoDirLock;
// A function-local static, so the default name is in place before the first call, whatever the
// order of static initialisation.
std::string& IcoDirName() {
  static std::string name = kIcoCacheFolder;
  return name;
}
}  // namespace

void SetIcoCacheDirName(std::string name) {
  std::lock_guard<std::mutex> lock(g_IcoDirLock);
  // An empty name restores the default.
  IcoDirName() = name.empty() ? std::string(kIcoCacheFolder) : std::move(name);
}

std::string IcoCacheDirName() {
  std::lock_guard<std::mutex> lock(g_IcoDirLock);
  return IcoDirName();
}

std::string IcoCacheFolder(std::string_view root) {
  return rtl::PathJoin(root.empty() ? rtl::ProgramFolder() : std::string(root), IcoCacheDirName());
}

std::string FaviconAddressHost(std::string_view sURL) {
  std::string text = rtl::LowerAscii(rtl::Trim(sURL));
  std::string_view host = text;
  if (size_t scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  if (size_t end = host.find_first_of("/?#"); end != std::string_view::npos) host = host.substr(0, end);
  if (size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return std::string(host);
}

std::string FaviconHost(std::string_view sURL) {
  std::string host = FaviconAddressHost(sURL);
  return host.empty() ? std::string(sURL) : host;
}

std::string FaviconFileName(std::string_view sURL) {
  std::string host;
  for (unsigned char c : FaviconHost(sURL)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == ':' || c >= 0x80;
    if (keep) host += char(c);
  }
  // Example: "/x" names no host, so it falls back to itself and loses the slash here, giving
  // "x_favicon.png".
  if (host.empty()) return {};
  return host + "_favicon.png";
}

std::string FaviconPath(std::string_view folder, std::string_view sURL) {
  std::string name = FaviconFileName(sURL);
  if (name.empty()) return {};
  return rtl::PathJoin(folder, name);
}
