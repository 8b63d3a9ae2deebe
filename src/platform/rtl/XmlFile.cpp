#include "platform/rtl/XmlFile.h"

#include <cstring>
#include <sstream>

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string DeclaredEncoding(std::string_view data) {
  if (StartsWith(data, "\xEF\xBB\xBF")) data.remove_prefix(3);
  // Only the declaration names the encoding: "<?xml" then a blank ("<?xml-stylesheet" is
  // another instruction, and the document written back would have no such declaration).
  if (!StartsWith(data, "<?xml") || data.size() < 6) return {};
  if (data[5] != ' ' && data[5] != '\t' && data[5] != '\r' && data[5] != '\n') return {};
  const size_t end = data.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = data.substr(0, end);
  const size_t key = decl.find("encoding");
  if (key == std::string_view::npos) return {};
  size_t i = key + 8;
  auto skip = [&] {
    while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n')) ++i;
  };
  skip();
  if (i >= decl.size() || decl[i] != '=') return {};
  ++i;
  skip();
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
  const char quote = decl[i++];
  const size_t close = decl.find(quote, i);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(i, close - i));
}

bool IsGbkName(std::string_view encoding) {
  for (std::string_view name : {"GBK", "GB2312", "CP936", "x-gbk"})
    if (SameTextAscii(encoding, name)) return true;
  return false;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

namespace {

// The parser silently drops text outside the root element and accepts further top-level
// elements and repeated attributes; XML calls all of these not well-formed. Parsed as a
// fragment, such text stays in the tree, so it can be seen here.
bool HasRepeatedAttribute(const pugi::xml_node& node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
      if (std::strcmp(a.name(), b.name()) == 0) return true;
  return false;
}

// A reference at s[amp]: one of the five predefined entities or a character reference.
bool IsReference(std::string_view s, size_t amp) {
  const size_t semi = s.find(';', amp);
  if (semi == std::string_view::npos) return false;
  const std::string_view name = s.substr(amp + 1, semi - amp - 1);
  for (std::string_view entity : {"lt", "gt", "amp", "quot", "apos"})
    if (name == entity) return true;
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  for (char c : digits)
    if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
      return false;
  return true;
}

// Raw text (as written, references not yet replaced): every "&" must start a reference, and an
// attribute value may hold no "<".
bool IsWellFormedText(std::string_view raw, bool attribute) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '<' && attribute) return false;
    if (raw[i] == '&' && !IsReference(raw, i)) return false;
  }
  return true;
}

// Checks one node of a tree parsed without replacing references.
bool IsWellFormedNode(const pugi::xml_node& node) {
  if (node.type() == pugi::node_pcdata) return IsWellFormedText(node.value(), false);
  if (node.type() != pugi::node_element) return true;
  if (HasRepeatedAttribute(node)) return false;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (!IsWellFormedText(a.value(), true)) return false;
  return true;
}

// The parser silently drops text outside the root element, accepts further top-level
// elements, repeated attributes, a bare "&" and "<" in attribute values; XML calls all of these
// not well-formed. raw is the file parsed as a fragment and without replacing references, so
// that all of this is still to be seen in it.
bool IsWellFormedTree(pugi::xml_document& raw) {
  int elements = 0;
  for (pugi::xml_node n = raw.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return false;
    if (n.type() == pugi::node_element) ++elements;
  }
  if (elements != 1) return false;
  // The walker visits the root's descendants, not the root itself.
  struct TCheck : pugi::xml_tree_walker {
    bool ok = true;
    bool for_each(pugi::xml_node& node) override {
      ok = IsWellFormedNode(node);
      return ok;
    }
  } check;
  pugi::xml_node root = raw.document_element();
  return IsWellFormedNode(root) && root.traverse(check) && check.ok;
}

}  // namespace

bool IsValidGbk(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 >= s.size()) return false;
    const auto t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
  }
  return true;
}

bool FitsGbk(std::string_view utf8) {
  // A character GBK lacks comes back as "?" from the round trip.
  return GbkToUtf8(Utf8ToGbk(utf8)) == utf8;
}

namespace {

// UTF-16 or UTF-32, left to the parser: their first character, the byte-order mark or the "<"
// or blank a document starts with, holds a NUL within the first four bytes.
bool IsWideText(std::string_view data) { return data.substr(0, 4).find('\0') != std::string_view::npos; }

// The bytes as the parser should take them: GBK converted to UTF-8 (encoding then UTF-8), or
// left for the parser to detect. False when they are neither declared nor UTF-8 (nor GBK with
// undeclaredGbk).
bool PrepareXmlBytes(std::string& data, pugi::xml_encoding& encoding, bool undeclaredGbk, TXmlCharset& charset) {
  encoding = pugi::encoding_auto;
  charset = TXmlCharset::Declared;
  const std::string declared = DeclaredEncoding(data);
  if (IsGbkName(declared)) {
    data = GbkToUtf8(data);
    encoding = pugi::encoding_utf8;
    charset = TXmlCharset::DeclaredGbk;
  } else if (!IsWideText(data)) {
    // Eight-bit text other than GBK is read as UTF-8 whatever it declares: that is what the
    // document holds and what XmlToText writes back, so a text read is a text that reads back.
    // Bytes that declare nothing and are not UTF-8 may be GBK, from files written by hand or by
    // older tools. A NUL further on (a file padded with zeros) leaves them eight-bit text.
    if (!IsValidUtf8(data)) {
      if (!undeclaredGbk || !declared.empty() || !IsValidGbk(data)) return false;
      data = GbkToUtf8(data);
      charset = TXmlCharset::UndeclaredGbk;
    }
    encoding = pugi::encoding_utf8;
  }
  return true;
}

}  // namespace

bool ParseXmlText(std::string data, pugi::xml_document& doc, unsigned options, bool undeclaredGbk,
                  TXmlCharset* charset) {
  pugi::xml_encoding encoding;
  TXmlCharset taken;
  if (!PrepareXmlBytes(data, encoding, undeclaredGbk, taken)) return false;
  if (charset) *charset = taken;
  constexpr unsigned kRaw = (pugi::parse_default | pugi::parse_fragment) & ~pugi::parse_escapes;
  pugi::xml_document raw;
  if (!raw.load_buffer(data.data(), data.size(), kRaw, encoding) || !IsWellFormedTree(raw)) return false;
  return static_cast<bool>(doc.load_buffer(data.data(), data.size(), options, encoding));
}

bool ParseXmlPrefix(std::string data, pugi::xml_document& doc, unsigned options, bool undeclaredGbk) {
  pugi::xml_encoding encoding;
  TXmlCharset taken;
  if (!PrepareXmlBytes(data, encoding, undeclaredGbk, taken)) {
    // Bytes of no known encoding: what is ASCII of them still reads.
    for (char& c : data)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    encoding = pugi::encoding_utf8;
  }
  // The parser keeps what it built before it stopped.
  doc.load_buffer(data.data(), data.size(), options, encoding);
  return static_cast<bool>(doc.document_element());
}

std::string XmlToText(const pugi::xml_document& doc, bool gbk) {
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
  return gbk ? Utf8ToGbk(out.str()) : out.str();
}

}  // namespace rtl
