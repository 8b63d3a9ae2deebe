// Collection.xml, the recommended sites, read without any window: the folders and their sites in
// file order, as the main window then makes buttons and menus of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

// Longest texts of the file, in GBK bytes and in characters.
inline constexpr size_t kCollectionTextBytes = 200;
inline constexpr size_t kCollectionUrlUnits = 4095;

// One site of Collection.xml. iTag numbers the sites of all folders from 1 in file order.
struct TCollectionNode {
  int32_t iTag = 0;
  std::string sTitle;  // cut to 200 GBK bytes
  std::string sUrl;    // whole, up to 4095 characters
  std::string sIcon;   // read, used by nothing
};
using PCollectionNode = TCollectionNode*;

// One folder element as read: its trimmed name (never empty) and its sites.
struct TCollectionFolderText {
  std::string sDir;  // trimmed, cut to 200 GBK bytes
  std::vector<std::unique_ptr<TCollectionNode>> Sites;
};

// Parses the file's bytes into doc (a file that declares GBK is converted first) and reads its
// folders in file order; a folder whose name is blank is skipped, its sites unnumbered. False
// when the bytes do not parse; doc is then reset and folders left empty.
bool ParseCollectionText(std::string bytes, pugi::xml_document& doc, std::vector<TCollectionFolderText>& folders);
