// The window-free favourites store: reading the file's edge cases, writing it back unchanged,
// the safety rules (a broken file kept aside, a failed write keeps the old file, blank folder
// names, nesting limit) and the searches the windows use.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "favourites/uFavoritesTree.h"
#include "FavoritesTestSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/XmlFile.h"

namespace {

using namespace favourites;
using namespace favtest;

struct TLoadCase {
  const char* file;
  TLoadResult result;
  const char* tree;
};

// Each named file and the tree it reads as. Numbers are pre-order whatever the file's ids;
// a non-blank name attribute makes a folder whatever the element is called; blank makes an item.
const TLoadCase kLoadCases[] = {
    {"edge-cases.xml", TLoadResult::Loaded,
     "D1:Named item[I2:inner| http://a/ |i1|1],I3:Blank folder|http://b/||0,I4:|||0,"
     "D5:F2[I6:x|||0,D7:F3[]],I8:last|http://c/||1"},
    {"utf8.xml", TLoadResult::Loaded, "D1:新闻[I2:中文标题|http://news.example/||0]"},
    {"gbk.xml", TLoadResult::Loaded, "D1:收藏[I2:国标码标题|http://gbk.example/||1]"},
    {"undeclared.xml", TLoadResult::Loaded, "I1:plain|||0"},
    // Cut inside its second entry: the folder it opened is kept, the cut entry is not whole.
    {"truncated.xml", TLoadResult::Damaged, "D1:A[]"},
    {"no-such-file.xml", TLoadResult::Missing, ""},
    // Eight-bit text is GBK as declared or UTF-8, as it is written back, whatever else the
    // declaration names: bytes that are neither would load and then be saved as a file that no
    // longer reads (found by the fuzzer), and a Latin-1 declaration would double-encode the
    // text at every save. Such a file is damaged: what is ASCII of it reads, the rest is not
    // taken for text.
    {"unknown-encoding-gbk-bytes.xml", TLoadResult::Damaged, "I1:|||0,I2:????|http://a.example/||0"},
    // "<?xmlrsion ... encoding="GBK"?>" is an instruction, not the declaration: the file
    // declares nothing, and its bytes are GBK (it is written back as UTF-8 with a declaration).
    {"instruction-naming-gbk.xml", TLoadResult::Loaded,
     "D1:常用网站[I2:百度一下，你就知道|http://www.baidu.com/||0],I3:空格 \x01" "e|http://a.example/||0"},
    {"latin1-declared-utf8-bytes.xml", TLoadResult::Loaded, "I1:café crème|http://latin.example/||0"},
};

TEST(FavoritesStoreLoad, NamedFilesReadAsTheirTrees) {
  for (const TLoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.file);
    TFavoritesStore store;
    EXPECT_EQ(store.Load(DataFile(c.file)), c.result);
    EXPECT_EQ(Dump(store.List()), c.tree);
  }
}

TEST(FavoritesStoreLoad, OverlongFieldsAreCutTo200GbkBytes) {
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("long-title.xml")), TLoadResult::Loaded);
  ASSERT_EQ(store.List().size(), 2u);
  EXPECT_EQ(store.List()[0]->sTitle, std::string(200, 't'));
  EXPECT_EQ(store.List()[0]->sUrl, std::string(200, 'u'));
  // 101 two-byte characters: the hundredth is the last that fits.
  EXPECT_EQ(rtl::Utf8ToGbk(store.List()[1]->sTitle).size(), 200u);
}

TEST(FavoritesStoreLoad, MissingFileChangesNothingAndBrokenFileGivesAnEmptyTree) {
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("utf8.xml")), TLoadResult::Loaded);
  EXPECT_EQ(store.Load(DataFile("no-such-file.xml")), TLoadResult::Missing);
  EXPECT_EQ(Dump(store.List()), "D1:新闻[I2:中文标题|http://news.example/||0]");
  EXPECT_EQ(store.Load(DataFile("truncated.xml")), TLoadResult::Damaged);
  EXPECT_EQ(store.DamagedBytes(), ReadBytes(DataFile("truncated.xml")));
}

std::string Nested(int depth) {
  std::string s = "<?xml version=\"1.0\"?><Favorites>";
  for (int i = 0; i < depth; ++i) s += "<dir name=\"d" + std::to_string(i) + "\">";
  s += "<item><title>deep</title></item>";
  for (int i = 0; i < depth; ++i) s += "</dir>";
  return s + "</Favorites>";
}

TEST(FavoritesStoreLoad, MoreThan64NestedFoldersAreRefused) {
  TScratch dir;
  TFavoritesStore store;
  WriteBytes(dir / "ok.xml", Nested(kMaxFolderDepth));
  EXPECT_EQ(store.Load(dir / "ok.xml"), TLoadResult::Loaded);
  EXPECT_EQ(CountEntries(store.List()), kMaxFolderDepth + 1);
  WriteBytes(dir / "deep.xml", Nested(70));
  EXPECT_EQ(store.Load(dir / "deep.xml"), TLoadResult::Broken);
  EXPECT_TRUE(store.List().empty());
  // Too deep counts as broken for the save as well: the file is kept aside, not overwritten.
  const std::string old = ReadBytes(dir / "deep.xml");
  EXPECT_TRUE(store.Save(dir / "deep.xml"));
  EXPECT_EQ(ReadBytes(dir / "deep.xml.bad"), old);
}

TEST(FavoritesStoreSave, ATreeTooDeepToReadBackIsNotWritten) {
  TScratch dir;
  TFavoritesStore store;
  TNodeList* list = &store.List();
  for (int i = 0; i < kMaxFolderDepth; ++i) {
    list->push_back(TMemuNodeInfo::NewFolder("d", -1));
    list = list->back()->DirList.get();
  }
  EXPECT_EQ(FolderDepth(store.List()), kMaxFolderDepth);
  ASSERT_TRUE(store.Save(dir / "f.xml"));
  const std::string saved = ReadBytes(dir / "f.xml");
  list->push_back(TMemuNodeInfo::NewFolder("one too many", -1));
  EXPECT_FALSE(store.Save(dir / "f.xml"));
  EXPECT_EQ(ReadBytes(dir / "f.xml"), saved);
}

// ---- writing ----

TEST(FavoritesStoreSave, SaveLoadSaveIsByteIdenticalAndKeepsOrder) {
  for (const char* file : {"edge-cases.xml", "utf8.xml", "gbk.xml", "long-title.xml", "latin1-declared-utf8-bytes.xml"}) {
    SCOPED_TRACE(file);
    TScratch dir;
    TFavoritesStore store;
    ASSERT_EQ(store.Load(DataFile(file)), TLoadResult::Loaded);
    const std::string tree = Dump(store.List());
    ASSERT_TRUE(store.Save(dir / "Favorites.xml"));
    const std::string first = ReadBytes(dir / "Favorites.xml");
    TFavoritesStore again;
    ASSERT_EQ(again.Load(dir / "Favorites.xml"), TLoadResult::Loaded);
    EXPECT_EQ(Dump(again.List()), tree);
    ASSERT_TRUE(again.Save(dir / "Favorites.xml"));
    EXPECT_EQ(ReadBytes(dir / "Favorites.xml"), first);
  }
}

TEST(FavoritesStoreSave, WritesTheFormatKeepingRootAndDeclaration) {
  TScratch dir;
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("edge-cases.xml")), TLoadResult::Loaded);
  ASSERT_TRUE(store.Save(dir / "f.xml"));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((dir / "f.xml").c_str(), pugi::parse_default | pugi::parse_declaration));
  EXPECT_STREQ(doc.first_child().attribute("encoding").value(), "UTF-8");
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "Whatever");
  pugi::xml_node dir1 = root.first_child();
  EXPECT_STREQ(dir1.name(), "dir");
  EXPECT_STREQ(dir1.attribute("id").value(), "1");
  EXPECT_STREQ(dir1.attribute("name").value(), "Named item");
  EXPECT_STREQ(dir1.attribute("sort").value(), "0");
  pugi::xml_node item = dir1.first_child();
  EXPECT_STREQ(item.name(), "item");
  std::string order;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) order += std::string(c.name()) + " ";
  EXPECT_EQ(order, "id title url icon sort ");
  EXPECT_STREQ(item.child("sort").text().get(), "1");
}

TEST(FavoritesStoreSave, GbkFileIsWrittenBackInGbkOthersInUtf8) {
  TScratch dir;
  TFavoritesStore gbk;
  ASSERT_EQ(gbk.Load(DataFile("gbk.xml")), TLoadResult::Loaded);
  EXPECT_TRUE(gbk.Gbk());
  ASSERT_TRUE(gbk.Save(dir / "g.xml"));
  const std::string bytes = ReadBytes(dir / "g.xml");
  EXPECT_NE(bytes.find(rtl::Utf8ToGbk("国标码标题")), std::string::npos);
  EXPECT_EQ(bytes.find("国标码标题"), std::string::npos);
  TFavoritesStore utf8;
  ASSERT_EQ(utf8.Load(DataFile("utf8.xml")), TLoadResult::Loaded);
  EXPECT_FALSE(utf8.Gbk());
  ASSERT_TRUE(utf8.Save(dir / "u.xml"));
  EXPECT_NE(ReadBytes(dir / "u.xml").find("中文标题"), std::string::npos);
}

TEST(FavoritesStoreSave, WithoutAFileTheFirstChangeCreatesOne) {
  TScratch dir;
  TFavoritesStore store;
  EXPECT_EQ(store.Load(dir / "Favorites.xml"), TLoadResult::Missing);
  store.List().push_back(TMemuNodeInfo::NewItem("Page", "http://p/", -1));
  ASSERT_TRUE(store.Save(dir / "Favorites.xml"));
  const std::string bytes = ReadBytes(dir / "Favorites.xml");
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites>", 0), 0u);
  TFavoritesStore again;
  ASSERT_EQ(again.Load(dir / "Favorites.xml"), TLoadResult::Loaded);
  EXPECT_EQ(Dump(again.List()), "I1:Page|http://p/||0");
}

TEST(FavoritesStoreSave, BrokenFileIsRenamedAsideNeverOverwritten) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  const std::string broken = ReadBytes(DataFile("truncated.xml"));
  WriteBytes(path, broken);
  WriteBytes(path + ".bad", "older");
  TFavoritesStore store;
  EXPECT_EQ(store.Load(path), TLoadResult::Damaged);
  EXPECT_EQ(ReadBytes(path), broken);  // a failed load never touches the file
  store.List().push_back(TMemuNodeInfo::NewItem("Added", "http://a/", -1));
  ASSERT_TRUE(store.Save(path));
  EXPECT_EQ(ReadBytes(path + ".bad"), "older");
  EXPECT_EQ(ReadBytes(path + ".bad.1"), broken);
  TFavoritesStore again;
  ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
  EXPECT_EQ(Dump(again.List()), "D1:A[],I2:Added|http://a/||0");  // what the cut file still held, then the new
}

TEST(FavoritesStoreSave, UnwritableFolderKeepsTheOldFile) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  const std::string old = ReadBytes(DataFile("utf8.xml"));
  WriteBytes(path, old);
  chmod(dir.Path().c_str(), 0755);
  chmod(path.c_str(), 0644);
  // The folder belongs to another user (root ignores permission bits, so the save runs in a
  // child process that gives them up first).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (geteuid() != 0) chmod(dir.Path().c_str(), 0555);
    TFavoritesStore store;
    if (store.Load(path) != TLoadResult::Loaded) _exit(4);
    store.List().clear();
    _exit(store.Save(path) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save reported success";
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(FavoritesStoreSave, BlankFolderNameKeepsItsEntriesOverTwoReloads) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  TFavoritesStore store;
  auto folder = TMemuNodeInfo::NewFolder("   ", -1);
  folder->DirList->push_back(TMemuNodeInfo::NewItem("Inside", "http://i/", -1));
  store.List().push_back(std::move(folder));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(store.Save(path));
    ASSERT_EQ(store.Load(path), TLoadResult::Loaded);
    EXPECT_EQ(Dump(store.List()), "D1:新建文件夹[I2:Inside|http://i/||0]") << round;
  }
}

// ---- keys and searches ----

TEST(FavoritesStoreKeys, ReloadOfWhatWasSavedKeepsEveryKeyUnlessTheShapeChanged) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("edge-cases.xml")), TLoadResult::Loaded);
  std::vector<uint64_t> keys;
  std::vector<std::string> names;
  for (const auto& n : store.List()) keys.push_back(n->iKey);
  const uint64_t f3 = store.List()[3]->DirList->at(1)->iKey;
  ASSERT_TRUE(store.Save(path));
  ASSERT_EQ(store.Load(path, true), TLoadResult::Loaded);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store.List()[i]->iKey, keys[i]);
  ASSERT_NE(FindByKey(store.List(), f3), nullptr);
  EXPECT_EQ(FindByKey(store.List(), f3)->sName, "F3");
  // Another shape on disk: fresh keys, none of the old ones names anything.
  WriteBytes(path, ReadBytes(DataFile("utf8.xml")));
  ASSERT_EQ(store.Load(path, true), TLoadResult::Loaded);
  for (uint64_t k : keys) EXPECT_EQ(FindByKey(store.List(), k), nullptr);
}

TEST(FavoritesStoreSearch, DeleteTakesTheSubtreeAndKeepsTheRestInOrder) {
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("edge-cases.xml")), TLoadResult::Loaded);
  EXPECT_TRUE(DelFavorites(store.List(), 5));  // F2 with x and F3
  EXPECT_EQ(Dump(store.List()), "D1:Named item[I2:inner| http://a/ |i1|1],I3:Blank folder|http://b/||0,I4:|||0,"
                                "I8:last|http://c/||1");
  EXPECT_FALSE(DelFavorites(store.List(), 6));  // went with its folder
  EXPECT_TRUE(DelFavorites(store.List(), 2));
  EXPECT_EQ(Dump(store.List()), "D1:Named item[],I3:Blank folder|http://b/||0,I4:|||0,I8:last|http://c/||1");
  std::unique_ptr<TMemuNodeInfo> taken;
  ASSERT_NE(GetNode(store.List(), 3, true, &taken), nullptr);
  EXPECT_EQ(taken->sTitle, "Blank folder");
  EXPECT_EQ(store.List().size(), 3u);
}

TEST(FavoritesStoreSearch, FoldersAndUrlsAreFoundTrimmedIgnoringCaseAtAnyDepth) {
  TFavoritesStore store;
  ASSERT_EQ(store.Load(DataFile("edge-cases.xml")), TLoadResult::Loaded);
  ASSERT_NE(FindFolderByName(store.List(), "  f3 "), nullptr);
  EXPECT_EQ(FindFolderByName(store.List(), "Blank folder"), nullptr);  // an item, not a folder
  ASSERT_NE(FindItemByUrl(store.List(), "HTTP://A/"), nullptr);
  EXPECT_EQ(FindFolder(store.List(), 7)->sName, "F3");
  EXPECT_EQ(FindFolder(store.List(), 6), nullptr);
  EXPECT_EQ(MaxLoadID(store.List()), 8);
  const TMemuNodeInfo& f2 = *store.List()[3];
  EXPECT_TRUE(IsInside(f2, f2.DirList->at(1)->iKey));
  EXPECT_TRUE(IsInside(f2, f2.iKey));
  EXPECT_FALSE(IsInside(f2, store.List()[0]->iKey));
}

}  // namespace

namespace {

using namespace favourites;
using namespace favtest;

// ---- damaged and foreign files ----

struct TDamageCase {
  const char* name;
  std::string bytes;
  const char* tree;
};

TEST(FavoritesStoreDamage, WhatCouldBeReadBeforeTheDamageIsKeptAndTheFileIsKeptAside) {
  const std::string whole =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites><item><title>One</title><url>http://1/</url></item>"
      "<dir name=\"F\"><item><title>Two</title><url>http://2/</url></item><item><title>Three</title><url>http://3/"
      "</url></item></dir></Favorites>\n";
  const TDamageCase cases[] = {
      // Cut in half: the entries before the cut, the folder it was in, not the cut entry.
      {"cut in the third entry", whole.substr(0, whole.find("Three") + 3), "I1:One|http://1/||0,D2:F[I3:Two|http://2/||0]"},
      {"cut after its url", whole.substr(0, whole.find("http://3/") + 4), "I1:One|http://1/||0,D2:F[I3:Two|http://2/||0,I4:Three|http||0]"},
      {"garbage", std::string("\x13\x37garbage \xff\xfe not xml at all"), ""},
      {"garbage after the root", whole + "trailing words", "I1:One|http://1/||0,D2:F[I3:Two|http://2/||0,I4:Three|http://3/||0]"},
      {"empty", "", ""},
  };
  for (const TDamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch dir;
    const std::string path = dir / "Favorites.xml";
    WriteBytes(path, c.bytes);
    TFavoritesStore store;
    ASSERT_EQ(store.Load(path), TLoadResult::Damaged);
    EXPECT_EQ(Dump(store.List()), c.tree);
    EXPECT_EQ(store.DamagedBytes(), c.bytes);
    int error = -1;
    const std::string kept = store.KeepDamagedCopy(path, &error);
    EXPECT_EQ(kept, path + ".bad");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadBytes(kept), c.bytes);
    EXPECT_EQ(ReadBytes(path), c.bytes);  // the file itself until the next save
    // The next save writes what was read, and keeps no second copy of the same damage.
    ASSERT_TRUE(store.Save(path));
    EXPECT_FALSE(fs::exists(path + ".bad.1"));
    TFavoritesStore again;
    ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
    EXPECT_EQ(Dump(again.List()), c.tree);
  }
}

TEST(FavoritesStoreDamage, ADamagedFileNotKeptAsideIsRenamedAsideByTheSave) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  WriteBytes(path, "<Favorites><item><title>A</title><url>u</url></item><item>");
  TFavoritesStore store;
  ASSERT_EQ(store.Load(path), TLoadResult::Damaged);
  ASSERT_TRUE(store.Save(path));
  EXPECT_EQ(ReadBytes(path + ".bad"), "<Favorites><item><title>A</title><url>u</url></item><item>");
}

TEST(FavoritesStoreLoad, AnUndeclaredGbkFileIsReadAsGbkAndWrittenBackAsUtf8) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  WriteBytes(path, rtl::Utf8ToGbk("<Favorites><dir name=\"新闻\"><item><title>国标码标题</title><url>http://g/</url>"
                                  "</item></dir></Favorites>"));
  TFavoritesStore store;
  ASSERT_EQ(store.Load(path), TLoadResult::Loaded);
  EXPECT_EQ(Dump(store.List()), "D1:新闻[I2:国标码标题|http://g/||0]");
  EXPECT_FALSE(store.Gbk());
  ASSERT_TRUE(store.Save(path));
  EXPECT_NE(ReadBytes(path).find("国标码标题"), std::string::npos);
  TFavoritesStore again;
  ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
  EXPECT_EQ(Dump(again.List()), "D1:新闻[I2:国标码标题|http://g/||0]");
}

// Zeros after the root (a file padded by a crash) leave the bytes eight-bit text: GBK or UTF-8
// as any other file, never taken for UTF-8 unchecked, which was saved back as bytes that read
// as other text or not at all (found by the fuzzer). Only UTF-16 (or 32) starts with a zero
// byte among its first four. What loads reads back as the same tree.
TEST(FavoritesStoreLoad, ZerosAfterTheRootLeaveTheTextGbkOrUtf8AndItReadsBack) {
  using namespace std::string_literals;
  const auto utf16le = [](std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t u : rtl::Utf8ToUtf16(utf8)) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    return out;
  };
  struct TCase {
    const char* name;
    std::string bytes;
    TLoadResult result;
    const char* tree;
  };
  const TCase cases[] = {
      // GBK's user-defined pairs (AF AE, AE AE) have no character: "?" each.
      {"undeclared GBK", ReadBytes(DataFile("zero-padded-undeclared-gbk.xml")), TLoadResult::Loaded,
       "D1:常用网站[I2:百度QQ>QQ??QQ，你就知道|http://wwidu.com/||0]"},
      {"UTF-8", "<F><item><title>中文</title><url>u</url></item></F>\0\0"s,
       TLoadResult::Loaded, "I1:中文|u||0"},
      // Neither UTF-8 nor GBK: not text, whatever follows it.
      {"neither", "<F><item><title>\xff</title><url>u</url></item></F>\0"s,
       TLoadResult::Damaged, "I1:?|u||0"},
      {"UTF-16", utf16le("<F><item><title>中文</title><url>u</url></item></F>"), TLoadResult::Loaded, "I1:中文|u||0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch dir;
    const std::string path = dir / "Favorites.xml";
    WriteBytes(path, c.bytes);
    TFavoritesStore store;
    ASSERT_EQ(store.Load(path), c.result);
    EXPECT_EQ(Dump(store.List()), c.tree);
    if (c.result != TLoadResult::Loaded) continue;
    EXPECT_FALSE(store.Gbk());
    WriteBytes(path, store.SaveText());
    EXPECT_TRUE(rtl::IsValidUtf8(ReadBytes(path)));
    TFavoritesStore again;
    ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
    EXPECT_EQ(Dump(again.List()), c.tree);
  }
}

TEST(FavoritesStoreSave, NamesGbkCannotHoldTurnAGbkFileIntoUtf8) {
  TScratch dir;
  const std::string path = dir / "Favorites.xml";
  WriteBytes(path, ReadBytes(DataFile("gbk.xml")));
  const std::string name = "Emoji😀한국어ü名";
  {
    TFavoritesStore store;
    ASSERT_EQ(store.Load(path), TLoadResult::Loaded);
    ASSERT_TRUE(store.Gbk());
    store.List().push_back(TMemuNodeInfo::NewItem(name, "http://e/", -1));
    ASSERT_TRUE(store.Save(path));
    EXPECT_FALSE(store.Gbk());
  }
  const std::string bytes = ReadBytes(path);
  EXPECT_EQ(rtl::DeclaredEncoding(bytes), "UTF-8");
  EXPECT_NE(bytes.find(name), std::string::npos);
  EXPECT_NE(bytes.find("国标码标题"), std::string::npos);
  // Across a restart the name is whole, and so is everything the GBK file held.
  TFavoritesStore again;
  ASSERT_EQ(again.Load(path), TLoadResult::Loaded);
  EXPECT_EQ(Dump(again.List()), "D1:收藏[I2:国标码标题|http://gbk.example/||1],I3:" + name + "|http://e/||0");
  // Names GBK holds keep a GBK file GBK.
  WriteBytes(path, ReadBytes(DataFile("gbk.xml")));
  TFavoritesStore gbk;
  ASSERT_EQ(gbk.Load(path), TLoadResult::Loaded);
  gbk.List().push_back(TMemuNodeInfo::NewItem("普通名字", "http://p/", -1));
  ASSERT_TRUE(gbk.Save(path));
  EXPECT_TRUE(rtl::IsGbkName(rtl::DeclaredEncoding(ReadBytes(path))));
}

}  // namespace
