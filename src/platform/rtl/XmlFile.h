// XML files on disk: the declaration's encoding, strict parsing into a pugixml document (a file
// that declares GBK is converted to UTF-8 first, so a document always holds UTF-8) and writing
// a document back in the encoding its file declared.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace rtl {

// The encoding named by the text's XML declaration, or empty when it names none.
std::string DeclaredEncoding(std::string_view data);
// GBK, GB2312, CP936 or x-gbk, in any letter case.
bool IsGbkName(std::string_view encoding);
// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Parses the file's bytes into doc; false when they are not well-formed XML (also what the
// parser itself would let through: text outside the root, a second root, repeated attributes,
// a bare "&", "<" in an attribute value, eight-bit text that is neither GBK as declared nor
// UTF-8, whatever other encoding it declares). On false doc is left as the parser left it.
// options: pugixml's parse flags.
bool ParseXmlText(std::string data, pugi::xml_document& doc, unsigned options = pugi::parse_default);

// The document as text, indented by a tab per level; when gbk is set the text is converted to
// GBK (the document's declaration should then say so).
std::string XmlToText(const pugi::xml_document& doc, bool gbk);

}  // namespace rtl
