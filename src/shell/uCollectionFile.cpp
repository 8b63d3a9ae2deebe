#include "shell/uCollectionFile.h"

#include <pugixml.hpp>

#include <string_view>

#include "platform/rtl/Strings.h"

namespace {

// The encoding its XML declaration names, lower-cased; empty when it names none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  const std::string decl = rtl::LowerAscii(bytes.substr(0, end));
  const size_t at = decl.find("encoding");
  if (at == std::string::npos) return {};
  const size_t q = decl.find_first_of("\"'", at);
  if (q == std::string::npos) return {};
  const size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string::npos) return {};
  return decl.substr(q + 1, q2 - q - 1);
}

bool IsGbkFamily(const std::string& encoding) {
  return encoding == "gbk" || encoding == "gb2312" || encoding == "gb18030" || encoding == "cp936";
}

std::string Short(std::string_view text) { return rtl::CutToGbkBytes(text, kCollectionTextBytes); }

}  // namespace

bool ParseCollectionText(std::string bytes, pugi::xml_document& doc, std::vector<TCollectionFolderText>& folders) {
  folders.clear();
  // A file that declares GBK is converted first; the parser reads UTF-8 from then on.
  pugi::xml_encoding encoding = pugi::encoding_auto;
  if (IsGbkFamily(DeclaredEncoding(bytes))) {
    bytes = rtl::GbkToUtf8(bytes);
    encoding = pugi::encoding_utf8;
  }
  if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, encoding)) {
    doc.reset();
    return false;
  }
  // Folders are the document element's children; a blank name skips one, unnumbered.
  int32_t counter = 1;
  for (pugi::xml_node folder : doc.document_element().children()) {
    if (folder.type() != pugi::node_element) continue;
    std::string name = Short(rtl::Trim(folder.attribute("name").as_string()));
    if (name.empty()) continue;
    TCollectionFolderText& read = folders.emplace_back();
    read.sDir = std::move(name);
    for (pugi::xml_node site : folder.children()) {
      if (site.type() != pugi::node_element) continue;
      auto node = std::make_unique<TCollectionNode>();
      node->iTag = counter++;
      node->sTitle = Short(rtl::Trim(site.child("title").text().as_string()));
      // Whole: a cut address opens another page.
      node->sUrl = rtl::CutToUtf16Units(site.child("url").text().as_string(), kCollectionUrlUnits);
      node->sIcon = Short(site.child("icon").text().as_string());
      read.Sites.push_back(std::move(node));
    }
  }
  return true;
}
