// The names a download proposes: made from an attachment header, an address or a page's title,
// and cleaned into a plain file name. Text only, no engine: what a server sends is cut down here.
#include "platform/web/Downloads.h"

#include <glib.h>

#include <string>

#include "platform/rtl/Strings.h"

namespace web {

namespace {

// The text as UTF-8: as it is when it is UTF-8, else read as GBK (what a Chinese server's
// percent-encoded names mostly are) when it is GBK through and through, else each byte that
// starts no character becomes "_".
std::string AsUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
  gsize written = 0;
  if (gchar* gbk = g_convert(text.data(), gssize(text.size()), "UTF-8", "GBK", nullptr, &written, nullptr)) {
    std::string out(gbk, written);
    g_free(gbk);
    return out;
  }
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const gunichar c = g_utf8_get_char_validated(text.data() + i, gssize(text.size() - i));
    if (c == gunichar(-1) || c == gunichar(-2)) {
      out += '_';
      ++i;
      continue;
    }
    const size_t len = size_t(g_utf8_skip[static_cast<unsigned char>(text[i])]);
    out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace

std::string SafeFileName(const std::string& name, const std::string& fallback) {
  std::string out;
  const std::string text = AsUtf8(name);
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    // Direction marks, embeddings, overrides and isolates (and the other invisible format
    // characters) would show a name other than the file's: an override before "fdp.exe" reads "exe.pdf".
    if (g_unichar_type(c) == G_UNICODE_FORMAT) continue;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == '/' || c == '\\' || c == ':' || c == '*' ||
        c == '"' || c == '<' || c == '>' || c == '|')
      out += '_';
    else
      out.append(p, size_t(g_utf8_next_char(p) - p));
  }
  out = rtl::Trim(out);
  while (!out.empty() && out.front() == '.') out.erase(0, 1);  // no hidden or "." / ".." names
  if (out.empty()) return fallback;
  // Folders take names of 255 bytes at most: a longer one (an inline picture, a long path) is
  // cut between characters, keeping a short extension so the kind of file stays.
  constexpr size_t kMaxName = 200;
  if (out.size() <= kMaxName) return out;
  std::string ext;
  size_t dot = out.rfind('.');
  if (dot != std::string::npos && dot > 0 && out.size() - dot <= 16) ext = out.substr(dot);
  size_t keep = kMaxName - ext.size();
  while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
  return out.substr(0, keep) + ext;
}

std::string AddressLastSegment(const std::string& url) {
  std::string s = url;
  if (size_t cut = s.find_first_of("?#"); cut != std::string::npos) s.erase(cut);
  // Past the scheme and host: an address of a host alone has no segment.
  if (size_t scheme = s.find("://"); scheme != std::string::npos) {
    size_t path = s.find('/', scheme + 3);
    s = path == std::string::npos ? std::string() : s.substr(path);
  }
  if (size_t slash = s.find_last_of('/'); slash != std::string::npos) s.erase(0, slash + 1);
  gchar* decoded = g_uri_unescape_string(s.c_str(), nullptr);
  std::string out = decoded ? decoded : s;
  g_free(decoded);
  return out;
}

std::string ProposedFileName(const std::string& url, const std::string& fallback) {
  return SafeFileName(AddressLastSegment(url), fallback);
}

std::string PageFileName(const std::string& title, const std::string& address, const std::string& extension) {
  std::string base = SafeFileName(title, "");
  if (base.empty()) {
    // The address's last segment stands for the page without its own extension ("index.html"
    // saved as an archive is "index.mhtml").
    base = ProposedFileName(address, "");
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0 && !extension.empty() && base.size() - dot <= 6 &&
        g_ascii_strcasecmp(base.c_str() + dot, extension.c_str()) != 0)
      base.erase(dot);
  }
  if (base.empty()) base = "page";
  if (base.size() < extension.size() ||
      g_ascii_strcasecmp(base.c_str() + base.size() - extension.size(), extension.c_str()) != 0)
    base += extension;
  return SafeFileName(base, "page" + extension);
}

std::string ExtensionForType(const std::string& mimeType) {
  static const struct {
    const char* type;
    const char* extension;
  } kTypes[] = {
      {"application/pdf", ".pdf"},  {"text/html", ".html"},  {"application/xhtml+xml", ".xhtml"},
      {"text/plain", ".txt"},       {"image/png", ".png"},   {"image/jpeg", ".jpg"},
      {"image/gif", ".gif"},        {"image/webp", ".webp"}, {"image/svg+xml", ".svg"},
      {"application/zip", ".zip"},  {"application/json", ".json"}, {"text/csv", ".csv"},
  };
  std::string type = mimeType.substr(0, mimeType.find(';'));
  type = rtl::LowerAscii(rtl::Trim(type));
  for (const auto& t : kTypes)
    if (type == t.type) return t.extension;
  return {};
}

}  // namespace web
