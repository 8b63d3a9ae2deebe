// The favourites as a folder of Internet shortcut (.url) files, one sub-folder per folder:
// reading such a folder into a list, importing the list into the favourites tree, and writing
// the tree out as such a folder. No window here: the main window asks for confirmation, posts
// the save and shows the messages.
//
// Nothing leaves the chosen folder: below it symbolic links are neither followed nor read,
// FIFOs, sockets and devices are skipped, folders are opened from their parent without
// following links, files are created only when no entry of that name exists, and names from the
// tree are made into one safe path component each.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "favourites/uFavoritesTree.h"

// User.ini [OPTIONS] IEFAVORITES: the folder of shortcut files.
inline constexpr char kIEFavoritesKey[] = "IEFAVORITES";
inline constexpr char kIEFavoritesDefault[] = "%USERPROFILE%/Favorites";
// The token that stands for the home folder.
inline constexpr char kUserProfileToken[] = "%USERPROFILE%";
// Shortcut files larger than this give no URL.
inline constexpr long kMaxShortcutBytes = 1 << 20;
// Folders nested deeper than this below the chosen folder are not read or written.
inline constexpr int kMaxIEDepth = 64;

struct TIEFavoritesEntry {
  std::string name;  // 200 GBK bytes at most
  bool bDir = false;
  std::vector<std::unique_ptr<TIEFavoritesEntry>> children;
  std::string url;  // 200 GBK bytes at most
};
using TIEFavoritesList = std::vector<std::unique_ptr<TIEFavoritesEntry>>;

// The configured folder ending in "/", the token not yet replaced; empty when the setting is
// empty. userIni: the path of User.ini.
std::string GetIEFavoritesPath(const std::string& userIni);
// Replaces the home token where it stands by $HOME.
std::string ResolveIEFavoritesPath(std::string_view path);

// Reads the folder (entries in the order the file system gives them). False when the folder
// cannot be opened.
bool RecursiveIEDirFavorites(const std::string& folder, TIEFavoritesList& list);
// The URL value of section InternetShortcut of a shortcut file's text, cut at its first line break.
std::string ReadShortcutUrl(std::string_view text);

// What one import did: entries added to the tree, and entries left out (a folder whose name the
// tree has counts once, with everything in it; an item without a URL or with one the tree has).
struct TIEImportCount {
  int Added = 0;
  int Skipped = 0;
};

// Adds what the tree lacks: a folder whose name exists anywhere in the tree is skipped whole, an
// item whose URL exists anywhere is skipped, and so is an item whose file gave no URL (opening it
// would only blank the address box). Returns false when the list was empty (then nothing is to
// be saved).
bool ImportIE(TIEFavoritesList& list, favourites::TNodeList& tree, TIEImportCount* count = nullptr);

// The six lines of a shortcut file, in GBK.
std::string ShortcutFileText(std::string_view url, std::string_view icon);
// A name from the tree as one path component: "/", NUL and control characters become "_";
// "", "." and ".." become "_"; cut on a character boundary so that suffix still fits 255 bytes.
std::string SafeComponent(std::string_view name, std::string_view suffix = {});
// Writes the tree into the folder (created, 0700, when missing); existing files stay as they
// are. False when the folder cannot be made or opened.
bool RecursiveExportIE(const favourites::TNodeList& tree, const std::string& folder);
