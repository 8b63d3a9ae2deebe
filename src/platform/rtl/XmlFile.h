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

// Whether the bytes are well-formed GBK (ASCII, and lead bytes with their trail bytes).
bool IsValidGbk(std::string_view s);

// How the bytes of a file were taken.
enum class TXmlCharset { Declared, DeclaredGbk, UndeclaredGbk };

// Parses the file's bytes into doc; false when they are not well-formed XML (also what the
// parser itself would let through: text outside the root, a second root, repeated attributes,
// a bare "&", "<" in an attribute value, eight-bit text that is neither GBK as declared nor
// UTF-8, whatever other encoding it declares). On false doc is
// left as the parser left it. options: pugixml's parse flags. undeclaredGbk: bytes that declare
// no encoding and are not UTF-8 but are GBK are read as GBK (files written by hand or by older
// tools). charset, when given, says how the bytes were taken.
bool ParseXmlText(std::string data, pugi::xml_document& doc, unsigned options = pugi::parse_default,
                  bool undeclaredGbk = false, TXmlCharset* charset = nullptr);

// What the parser builds of bytes that are not well-formed: the elements before the damage
// (a file cut short keeps the entries it still holds whole). False when not even the root
// element could be read.
bool ParseXmlPrefix(std::string data, pugi::xml_document& doc, unsigned options = pugi::parse_default,
                    bool undeclaredGbk = false);

// Whether every character of the UTF-8 text has a GBK form.
bool FitsGbk(std::string_view utf8);

// The document as text, indented by a tab per level; when gbk is set the text is converted to
// GBK (the document's declaration should then say so).
std::string XmlToText(const pugi::xml_document& doc, bool gbk);

}  // namespace rtl
