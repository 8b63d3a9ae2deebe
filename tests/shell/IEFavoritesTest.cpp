// The .url shortcut folder: reading it, importing it into the favourites tree, writing the tree
// out, and the rules that keep both inside the chosen folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "favourites/uFavoritesTree.h"
#include "platform/rtl/Strings.h"
#include "shell/uIEFavorites.h"

namespace {

namespace fs = std::filesystem;
using favourites::TMemuNodeInfo;
using favourites::TNodeList;

// Makes a fresh folder under the system temp folder for one test and removes it, with all it
// holds, when the object goes out of scope.
class TFolder {
 public:
  TFolder() {
    // mkdtemp fills in the six X's inside this buffer, so it must be a writable copy and not a
    // literal.
    std::string tmpl = (fs::temp_directory_path() / "iefavXXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TFolder() {
    // The error code keeps the destructor from throwing when a path is gone or cannot be read.
    std::error_code ec;
    // Owner rights are added back to every entry first, because a folder set to 0555 (as Locked is
    // below) would stop remove_all from deleting what it holds. The nofollow flag keeps a link
    // from changing the rights of its target outside the folder.
    for (auto& e : fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    fs::remove_all(path_, ec);
  }
  // Joins with a plain "/" and gives a std::string, so the result goes straight to WriteBytes,
  // chmod or mkfifo through c_str.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF as written, so byte-for-byte comparisons of exported files hold.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream truncates any existing file and closes at the end of the statement, so the
// bytes are on disk before the next line reads them.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
void Shortcut(const std::string& path, const std::string& url) {
  // The IconIndex line after URL means the URL line ends in CR LF and is never the last line of
  // the file.
  WriteBytes(path, "[InternetShortcut]\r\nURL=" + url + "\r\nIconIndex=1\r\n");
}

// Folders before items, each group by name: the file system's order is not fixed.
std::string Dump(const TNodeList& list) {
  std::vector<std::string> parts;
  for (const auto& n : list)
    parts.push_back(n->bDir ? "D:" + n->sName + "[" + Dump(*n->DirList) + "]" : "I:" + n->sTitle + "|" + n->sUrl);
  // Each part starts with "D:" or "I:", and "D" sorts before "I", so one sort puts folders first
  // and orders each group by name.
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// The tree is taken by value, so a test can pass in an existing tree and see what a second import
// merges into it. An empty tree means a fresh import.
TNodeList Import(const std::string& folder, TNodeList tree = {}) {
  TIEFavoritesList list;
  EXPECT_TRUE(RecursiveIEDirFavorites(folder, list));
  ImportIE(list, tree);
  return tree;
}

// ---- the folder setting ----

TEST(IEFavoritesPath, SettingResolvesTheHomeTokenWhereItStands) {
  TFolder dir;
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string ini = dir / "User.ini";
  EXPECT_EQ(GetIEFavoritesPath(ini), "%USERPROFILE%/Favorites/");  // no User.ini: the default
  EXPECT_EQ(ResolveIEFavoritesPath(GetIEFavoritesPath(ini)), std::string(home) + "/Favorites/");
  struct TCase {
    const char* value;
    std::string path;
  } cases[] = {
      {"/data/%USERPROFILE%/fav", "/data/" + std::string(home) + "/fav/"},
      {"/plain/folder/", "/plain/folder/"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    // The ini is rewritten whole on each pass, so every case reads only its own IEFAVORITES value.
    // The cases show that the token is replaced where it stands, that a trailing slash is added,
    // and that an empty value resolves to an empty path.
    WriteBytes(ini, std::string("[OPTIONS]\nIEFAVORITES=") + c.value + "\n");
    EXPECT_EQ(ResolveIEFavoritesPath(GetIEFavoritesPath(ini)), c.path) << c.value;
  }
}

// ---- import ----

TEST(IEFavoritesImport, ReadsFoldersAndShortcutsAndTwiceAddsNothing) {
  TFolder ie;
  fs::create_directory(ie / "News");
  Shortcut(ie / "News/Daily.url", "http://daily/");
  Shortcut(ie / "Search.url", "http://search/");
  WriteBytes(ie / "desktop.ini", "[.ShellClassInfo]\r\n");
  fs::create_directory(ie / ".hidden");
  fs::create_directory(ie / "Locked");
  Shortcut(ie / "Locked/In.url", "http://in/");
  // 0555 leaves Locked readable but not writable; the expected dump shows its shortcut is still
  // imported.
  chmod((ie / "Locked").c_str(), 0555);
  TNodeList tree = Import(ie.Path());
  // desktop.ini gives no URL: no favourite.
  EXPECT_EQ(Dump(tree), "D:.hidden[],D:Locked[I:In|http://in/],D:News[I:Daily|http://daily/],I:Search|http://search/");
  // Only the top level is checked: each node the import adds carries load ID -1.
  for (const auto& n : tree) EXPECT_EQ(n->iLoadID, -1);
  const std::string once = Dump(tree);
  // The same tree goes through a second import; an unchanged dump shows nothing already present is
  // added again.
  tree = Import(ie.Path(), std::move(tree));
  EXPECT_EQ(Dump(tree), once);
}

TEST(IEFavoritesImport, MatchingFolderAnywhereIsSkippedWholeAndKnownUrlsUnderAnyName) {
  TFolder ie;
  fs::create_directory(ie / "news");
  Shortcut(ie / "news/New.url", "http://new/");
  Shortcut(ie / "Other name.url", "  HTTP://KNOWN/ ");
  Shortcut(ie / "Fresh.url", "http://fresh/");
  TNodeList tree;
  tree.push_back(TMemuNodeInfo::NewFolder("Top", 1));
  tree[0]->DirList->push_back(TMemuNodeInfo::NewFolder("  NEWS ", 2));
  tree[0]->DirList->push_back(TMemuNodeInfo::NewItem("Known", "http://known/", 3));
  // "  NEWS " matches the folder news despite case and blanks, even one level down, so news is
  // skipped with New.url inside it. The padded, upper-case KNOWN address matches the known URL
  // under a different name, so only Fresh is added.
  tree = Import(ie.Path(), std::move(tree));
  EXPECT_EQ(Dump(tree), "D:Top[D:  NEWS [],I:Known|http://known/],I:Fresh|http://fresh/");
}

// A file without a usable URL line would be a favourite whose opening blanks the address box:
// it is left out and counted with the other skipped entries.
TEST(IEFavoritesImport, FilesWithoutAUsableUrlAreSkippedAndCounted) {
  const char* const texts[] = {
      "[InternetShortcut]\r\nURL=\r\nIconIndex=1\r\n",  // empty value
      "[InternetShortcut]\r\nURL=   \t \r\n",            // blanks only
      "[InternetShortcut]\r\nIconFile=x.ico\r\n",         // no URL line
      "URL=http://outside-the-section/\r\n",              // not in its section
      "[.ShellClassInfo]\r\nIconResource=x\r\n",         // desktop.ini
      "",                                                   // empty file
      "\xEF\xBB\xBF[InternetShortcut]\r\nURL=\r\n",       // byte-order mark, empty value
  };
  TFolder ie;
  fs::create_directory(ie / "Sub");
  int n = 0;
  for (const char* text : texts) {
    // n ends at 7, and each text is written both at the top and inside Sub, which gives 14 bad
    // files.
    WriteBytes(ie / ("Bad" + std::to_string(n) + ".url"), text);
    WriteBytes(ie / ("Sub/Bad" + std::to_string(n++) + ".url"), text);
  }
  Shortcut(ie / "Good.url", "http://good/");
  TIEFavoritesList list;
  ASSERT_TRUE(RecursiveIEDirFavorites(ie.Path(), list));
  TNodeList tree;
  TIEImportCount count;
  EXPECT_TRUE(ImportIE(list, tree, &count));
  EXPECT_EQ(Dump(tree), "D:Sub[],I:Good|http://good/");
  EXPECT_EQ(count.Added, 2);
  // The first pass adds the Sub folder and Good, so Added is 2. All 14 bad files, 2 * 7, are
  // skipped.
  EXPECT_EQ(count.Skipped, 2 * n);
  // Again: the folder and the good item are known now, the bad ones still skipped.
  list.clear();
  ASSERT_TRUE(RecursiveIEDirFavorites(ie.Path(), list));
  EXPECT_TRUE(ImportIE(list, tree, &count));
  EXPECT_EQ(Dump(tree), "D:Sub[],I:Good|http://good/");
  EXPECT_EQ(count.Added, 0);
  EXPECT_EQ(count.Skipped, n + 2);  // the known folder counts once, with what it holds
}

TEST(IEFavoritesImport, EmptyFolderGivesNothingToSave) {
  TFolder ie;
  TIEFavoritesList list;
  EXPECT_TRUE(RecursiveIEDirFavorites(ie.Path(), list));
  TNodeList tree;
  // Reading an empty folder succeeds, but the import returns false because nothing was added. The
  // missing folder makes the read itself fail.
  EXPECT_FALSE(ImportIE(list, tree));
  EXPECT_FALSE(RecursiveIEDirFavorites(ie / "missing", list));
}

TEST(IEFavoritesImport, ShortcutTextGivesItsUrlCutAtTheLineEnd) {
  struct TCase {
    const char* text;
    const char* url;
  } cases[] = {
      {"[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
      {"[Other]\nURL=http://no/\n[internetshortcut]\nurl = http://b/ \n", "http://b/"},
      {"URL=http://outside/\n", ""},
      {"[InternetShortcut]\rURL=http://c/\rIconFile=x\r", "http://c/"},
      {"", ""},
  };
  // The cases show that section and key names match regardless of case, blanks around = and the
  // value are trimmed, a lone CR ends a line, and a URL line outside the section gives an empty
  // string.
  for (const TCase& c : cases) EXPECT_EQ(ReadShortcutUrl(c.text), c.url) << c.text;
}

// Nothing outside the folder is read, and nothing there hangs the reader.
TEST(IEFavoritesImport, LinksFifosAndHugeFilesAreNotRead) {
  TFolder ie, outside;
  Shortcut(outside / "Secret.url", "http://secret/");
  fs::create_directory(outside / "Dir");
  Shortcut(outside / "Dir/Deep.url", "http://deep/");
  fs::create_symlink(outside / "Secret.url", ie / "Link.url");
  fs::create_directory_symlink(outside / "Dir", ie / "LinkDir");
  fs::create_directory(ie / "Loop");
  fs::create_directory_symlink(ie / "Loop", ie / "Loop/Again");
  ASSERT_EQ(mkfifo((ie / "Pipe.url").c_str(), 0600), 0);
  // The padding alone is kMaxShortcutBytes long, so the whole file is over the limit and gives no
  // URL, even though its URL line is valid.
  WriteBytes(ie / "Huge.url", "[InternetShortcut]\r\nURL=http://huge/\r\n" + std::string(kMaxShortcutBytes, ';'));
  TNodeList tree = Import(ie.Path());
  // Link.url, LinkDir, the Loop/Again link and the fifo leave nothing, so only the real Loop
  // folder appears, and it is empty.
  EXPECT_EQ(Dump(tree), "D:Loop[]");  // the huge file gives no URL, so no favourite
}

TEST(IEFavoritesImport, FoldersDeeperThan64AreNotRead) {
  TFolder ie;
  std::string path = ie.Path();
  // Distinct names: a nested folder named like one already imported would be skipped.
  for (int i = 0; i < 70; ++i) fs::create_directory(path += "/d" + std::to_string(i));
  TNodeList tree = Import(ie.Path());
  // One entry per level, so the count equals kMaxIEDepth only if reading stops at that depth.
  EXPECT_EQ(favourites::CountEntries(tree), kMaxIEDepth);
}

// ---- export ----

TEST(IEFavoritesExport, WritesTheSixLinesAndNeverChangesAnExistingFile) {
  TFolder out;
  const std::string target = out / "made/Favorites/";
  TNodeList tree;
  tree.push_back(TMemuNodeInfo::NewFolder("新闻", 1));
  tree[0]->DirList->push_back(TMemuNodeInfo::NewItem("每日", "http://daily/", 2));
  tree.push_back(TMemuNodeInfo::NewItem("Kept", "http://new/", 3));
  // The icon text holds a CR LF and a URL line; the expected Kept.url shows only icon.ico is
  // written.
  tree.back()->sIcon = "icon.ico\r\nURL=http://injected/";
  fs::create_directories(out / "made/Favorites");
  WriteBytes(out / "made/Favorites/Kept.url", "old");
  fs::remove_all(out / "made");
  // With the folder gone and a plain file named made in its place, the parent folders cannot be
  // made, so the export fails.
  WriteBytes(out / "made", "");  // a file in the way: nothing can be made
  EXPECT_FALSE(RecursiveExportIE(tree, target));
  fs::remove(out / "made");
  ASSERT_TRUE(RecursiveExportIE(tree, target));
  struct stat st {};
  ASSERT_EQ(stat((out / "made/Favorites").c_str(), &st), 0);
  // Folders the export makes carry mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadBytes(target + "新闻/每日.url"),
            "[InternetShortcut]\r\nURL=http://daily/\r\nIDList=\r\nHotKey=0\r\nIconFile=\r\nIconIndex=1\r\n");
  EXPECT_EQ(ReadBytes(target + "Kept.url"),
            "[InternetShortcut]\r\nURL=http://new/\r\nIDList=\r\nHotKey=0\r\nIconFile=icon.ico\r\nIconIndex=1\r\n");
  // A second export leaves every file as it is.
  WriteBytes(target + "Kept.url", "changed by the user");
  ASSERT_TRUE(RecursiveExportIE(tree, target));
  EXPECT_EQ(ReadBytes(target + "Kept.url"), "changed by the user");
}

TEST(IEFavoritesExport, NamesStayInsideTheFolder) {
  struct TCase {
    const char* name;
    const char* safe;
  } cases[] = {{"../x", ".._x"}, {"a/b", "a_b"}, {"..", "_"}, {".", "_"}, {"", "_"}, {"tab\there", "tab_here"}};
  for (const TCase& c : cases) EXPECT_EQ(SafeComponent(c.name), c.safe) << c.name;
  // The embedded NUL is passed with an explicit length, so the string is not cut there, and it
  // becomes _ like other unsafe characters.
  EXPECT_EQ(SafeComponent(std::string("nul\0x", 5)), "nul_x");
  // The name plus .url must fit 255 bytes; 300 bytes of input are cut down.
  const std::string longName = SafeComponent(std::string(100, 'a') + std::string(200, '\xE6'), ".url");
  EXPECT_LE(longName.size(), 255u);
  // 251 bytes would end inside the first 汉: the cut goes back to its start.
  const std::string cjk = SafeComponent(std::string(250, 'z') + "汉汉汉", ".url");
  EXPECT_EQ(cjk, std::string(250, 'z') + ".url");
  EXPECT_EQ(cjk.substr(cjk.size() - 4), ".url");

  TFolder root, outside;
  const std::string target = root / "fav/";
  fs::create_directory(target);
  // Linked is a link inside the target that points to outside, so an export going through it would
  // write there.
  fs::create_directory_symlink(outside.Path(), target + "Linked");
  TNodeList tree;
  tree.push_back(TMemuNodeInfo::NewItem("../x", "http://1/", 1));
  tree.push_back(TMemuNodeInfo::NewItem("a/b", "http://2/", 2));
  tree.push_back(TMemuNodeInfo::NewFolder("..", 3));
  tree.back()->DirList->push_back(TMemuNodeInfo::NewItem("up", "http://3/", 4));
  tree.push_back(TMemuNodeInfo::NewFolder("Linked", 5));
  tree.back()->DirList->push_back(TMemuNodeInfo::NewItem("through", "http://4/", 6));
  ASSERT_TRUE(RecursiveExportIE(tree, target));
  std::vector<std::string> written;
  for (auto& e : fs::recursive_directory_iterator(root.Path())) written.push_back(e.path().string().substr(root.Path().size()));
  std::sort(written.begin(), written.end());
  // The file names are cleaned, .. becomes a real folder named _, and Linked appears only as the
  // link itself, with no file through it.
  EXPECT_EQ(written, (std::vector<std::string>{"/fav", "/fav/.._x.url", "/fav/Linked", "/fav/_", "/fav/_/up.url", "/fav/a_b.url"}));
  // outside stays empty, so nothing was written through Linked.
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

}  // namespace
