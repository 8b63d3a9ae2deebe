// The download-name cleaner on what a server or a page sends: an attachment header's file name,
// an address, a page's title and a MIME type (the input's lines, in that order). Whatever comes
// in, a proposed name is a plain file name: valid UTF-8, no separators, control or format
// characters, no leading dot, within the length a folder takes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web/Downloads.h"

namespace {

void CheckName(const std::string& name) {
  if (name.empty() || name.size() > 200) std::abort();
  if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr)) std::abort();
  if (name.front() == '.' || name == "." || name == "..") std::abort();
  for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == '/' || c == '\\') std::abort();
    if (g_unichar_type(c) == G_UNICODE_FORMAT) std::abort();
  }
  if (name.find('\0') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string parts[4];
  for (size_t i = 0, pos = 0; i < 4; ++i) {
    const size_t end = i < 3 ? text.find('\n', pos) : std::string_view::npos;
    parts[i] = std::string(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  const std::string extension = web::ExtensionForType(parts[3]);
  CheckName(web::SafeFileName(parts[0], "download"));
  CheckName(web::ProposedFileName(parts[1], "download"));
  (void)web::AddressLastSegment(parts[1]);
  const std::string page = web::PageFileName(parts[2], parts[1], extension.empty() ? ".mhtml" : extension);
  CheckName(page);
  return 0;
}
