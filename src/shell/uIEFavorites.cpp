#include "shell/uIEFavorites.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/XmlFile.h"

using favourites::CutField;
using favourites::TMemuNodeInfo;
using favourites::TNodeList;

namespace {

// Closes a descriptor when it goes out of scope.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Names and texts on disk are UTF-8, or GBK when they are not UTF-8.
std::string DiskText(std::string_view bytes) {
  return rtl::IsValidUtf8(bytes) ? std::string(bytes) : rtl::GbkToUtf8(bytes);
}

bool ReadAll(int fd, std::string& data, size_t limit) {
  char buf[16384];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.append(buf, size_t(n));
    if (data.size() > limit) return false;
  }
}

// The URL of a regular shortcut file below dirFd; empty when it is too big or unreadable.
std::string UrlOfFile(int dirFd, const char* name) {
  TFd fd(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return {};
  struct stat st {};
  // Checked again on the open file: the entry may have been swapped since it was listed.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxShortcutBytes) return {};
  std::string data;
  if (!ReadAll(fd.get(), data, size_t(kMaxShortcutBytes))) return {};
  return ReadShortcutUrl(DiskText(data));
}

// The name less its last four characters (the ".url").
std::string WithoutExtension(std::string_view name) {
  std::u32string chars = rtl::Utf8ToUtf32(DiskText(name));
  chars.resize(chars.size() > 4 ? chars.size() - 4 : 0);
  return rtl::Utf32ToUtf8(chars);
}

void ReadFolder(int dirFd, TIEFavoritesList& list, int depth) {
  const int own = dup(dirFd);
  if (own < 0) return;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return;
  }
  while (dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kMaxIEDepth) continue;
      TFd sub(openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) continue;
      auto entry = std::make_unique<TIEFavoritesEntry>();
      entry->bDir = true;
      entry->name = CutField(DiskText(name));
      ReadFolder(sub.get(), entry->children, depth + 1);
      list.push_back(std::move(entry));
    } else if (S_ISREG(st.st_mode)) {
      auto entry = std::make_unique<TIEFavoritesEntry>();
      entry->name = CutField(WithoutExtension(name));
      entry->url = CutField(UrlOfFile(dirFd, e->d_name));
      list.push_back(std::move(entry));
    }
    // Links are not followed; FIFOs, sockets and devices could block the window or lead out.
  }
  closedir(dir);
}

// What the tree already holds, folded as the comparisons fold: folder names and item URLs,
// trimmed and in ASCII lower case. Kept up to date as entries are added, so each entry is
// compared with the whole tree at that moment without walking it.
struct TSeen {
  std::unordered_set<std::string> folders, urls;
  static std::string Key(std::string_view s) { return rtl::LowerAscii(rtl::Trim(s)); }
  void Add(const TNodeList& list) {
    for (const auto& n : list) {
      (n->bDir ? folders : urls).insert(Key(n->bDir ? n->sName : n->sUrl));
      if (n->bDir && n->DirList) Add(*n->DirList);
    }
  }
};

void ImportList(TIEFavoritesList& list, TNodeList& into, TSeen& seen, TIEImportCount& count) {
  for (auto& entry : list) {
    if (entry->bDir) {
      if (!seen.folders.insert(TSeen::Key(entry->name)).second) {
        ++count.Skipped;
        continue;
      }
      into.push_back(TMemuNodeInfo::NewFolder(entry->name, -1));
      ++count.Added;
      TMemuNodeInfo& folder = *into.back();
      folder.sTitle = folder.sName;
      ImportList(entry->children, *folder.DirList, seen, count);
    } else {
      // A file without a URL (desktop.ini, a broken shortcut) is no favourite.
      if (rtl::Trim(entry->url).empty() || !seen.urls.insert(TSeen::Key(entry->url)).second) {
        ++count.Skipped;
        continue;
      }
      into.push_back(TMemuNodeInfo::NewItem(entry->name, entry->url, -1));
      ++count.Added;
    }
  }
}


void ExportList(const TNodeList& list, int dirFd, int depth) {
  for (const auto& node : list) {
    if (node->bDir) {
      if (depth >= kMaxIEDepth) continue;
      const std::string name = SafeComponent(node->sName);
      if (mkdirat(dirFd, name.c_str(), 0700) != 0 && errno != EEXIST) continue;
      // An existing link in the target is not followed.
      TFd sub(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) continue;
      if (node->DirList) ExportList(*node->DirList, sub.get(), depth + 1);
    } else {
      const std::string name = SafeComponent(node->sTitle, ".url");
      TFd fd(openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd.get() < 0) continue;  // an entry of that name exists: left as it is
      rtl::WriteAllToFd(fd.get(), ShortcutFileText(node->sUrl, node->sIcon));
    }
  }
}

// Makes every missing folder of the path (0700).
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string GetIEFavoritesPath(const std::string& userIni) {
  rtl::TIniFile ini(userIni);
  std::string path = ini.ReadString("OPTIONS", kIEFavoritesKey, kIEFavoritesDefault);
  if (path.empty()) return {};
  if (path.back() != '/') path += '/';
  return path;
}

std::string ResolveIEFavoritesPath(std::string_view path) {
  std::string out(path);
  const size_t at = out.find(kUserProfileToken);
  if (at == std::string::npos) return out;
  const char* home = std::getenv("HOME");
  out.replace(at, sizeof kUserProfileToken - 1, home ? home : "");
  return out;
}

std::string ReadShortcutUrl(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string line = rtl::Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      inSection = close != std::string::npos && rtl::SameTextAscii(rtl::Trim(line.substr(1, close - 1)), "InternetShortcut");
      continue;
    }
    const size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && rtl::SameTextAscii(rtl::Trim(line.substr(0, eq)), "URL"))
      return rtl::Trim(line.substr(eq + 1));
  }
  return {};
}

bool RecursiveIEDirFavorites(const std::string& folder, TIEFavoritesList& list) {
  TFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  ReadFolder(dir.get(), list, 0);
  return true;
}

bool ImportIE(TIEFavoritesList& list, TNodeList& tree, TIEImportCount* count) {
  TIEImportCount counted;
  if (count) *count = counted;
  if (list.empty()) return false;
  TSeen seen;
  seen.Add(tree);
  ImportList(list, tree, seen, counted);
  if (count) *count = counted;
  return true;
}

std::string ShortcutFileText(std::string_view url, std::string_view icon) {
  const std::string text = "[InternetShortcut]\r\nURL=" + std::string(rtl::FirstLine(url)) + "\r\nIDList=\r\nHotKey=0\r\nIconFile=" +
                           std::string(rtl::FirstLine(icon)) + "\r\nIconIndex=1\r\n";
  return rtl::Utf8ToGbk(text);
}

std::string SafeComponent(std::string_view name, std::string_view suffix) {
  std::string out;
  for (char c : name) out += (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '_' : c;
  if (out.empty() || out == "." || out == "..") out = "_";
  const size_t room = 255 - suffix.size();
  if (out.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out + std::string(suffix);
}

bool RecursiveExportIE(const TNodeList& tree, const std::string& folder) {
  if (folder.empty() || !MakeFolders(folder.back() == '/' && folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder))
    return false;
  TFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  ExportList(tree, dir.get(), 0);
  return true;
}
