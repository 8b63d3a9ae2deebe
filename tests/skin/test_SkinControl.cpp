// Loading Skin.xml into the skin object: the guard, reloads, encodings, and the element rules
// of each section.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

using namespace testsupport;
using rtl::TPoint;
using rtl::TRect;

namespace {

// Each test gets its own temporary program folder, made current, with an empty "Default" skin
// folder in it. skin_ is a fresh skin object. Load rewrites Default/Skin.xml before each load, so
// several Loads in one test stack their effects on the same object.
class SkinLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made current before any load: skin_ is never given a folder here, so it finds its skin under
    // the current folder by its starting name, "Default".
    folder_.MakeCurrent();
    skinFolder_ = folder_.SkinFolder("Default");
  }

  // Writes the table as Default/Skin.xml and loads it into skin_.
  void Load(const TSkinTable& rows, const TSkinXmlOptions& options = {}) {
    // A failed write ends only this helper, as any fatal gtest assertion outside the test body
    // does; the test goes on and its own checks then fail.
    ASSERT_TRUE(WriteSkinXml(skinFolder_, rows, options));
    // Nothing is returned: each test judges the load by the fields it wrote or left alone.
    skin_.LoadSkinXml();
  }

  // Owns the temporary folder; skinFolder_ is the path of its "Default" skin.
  TTempProgramFolder folder_;
  std::string skinFolder_;
  TSkinControl skin_;
};

// A skin that sets something in every section, so that a later load can be checked for what
// it left alone.
const TSkinTable kFullSkin = {
    {"", "size", "1000,700"},
    {"backpanel", "name", "back"},
    {"backpanel", "bkimage", "back.png"},
    {"header", "height", "30"},
    {"header/btn#closebtn", "statusimage", "close.png"},
    {"header/btn#closebtn", "statuslist", "0,1,2"},
    {"toolbar", "height", "40"},
    {"toolbar/toolbtn#backbtn", "caption", "后退"},
    {"toolbar/urlframe#urlframe", "statusimage", "url.png"},
    {"toolbar/searchframe#searchframe", "width", "200"},
    {"mainmenu/menu#filemenubtn", "statusimage", "file.png"},
    {"collection", "name", "sites"},
    {"tab", "name", "tabs"},
    {"normal/menu", "color", "$00FF00"},
    {"normal/menu", "statuscount", "3"},
    {"normal/menu", "statuslist", "2,1,0"},
    {"normal/sysbtn", "statusimage", "btn.png"},
    {"normal/sysbtn", "statuscount", "3"},
    {"normal/sysbtn", "statuslist", "0,1,2"},
    {"address/item#addressbkpanel", "bkcolor", "123"},
    {"address/item#addressclose", "statusimage", "x.png"},
    {"distinctive/upgradeokico", "statusimage", "ok.png"},
    {"distinctive/btn#favbtn", "caption", "收藏"},
    {"skin/selectskin", "statusimage", "frame.png"},
    {"networkfavorites/online", "statusimage", "on.png"},
};

// Checks one field from each section the loader reaches after "normal": address, distinctive, skin
// chooser and online indicator. Equal to kFullSkin's values, they show that a later load kept
// them, either because it stopped at an error in "normal" or because it did not name these
// sections.
void ExpectFullSkinTail(const TSkinControl& s) {
  EXPECT_EQ(s.m_Address.bkcolor, 123);
  EXPECT_EQ(s.m_Address.colsebtn.statusimage, "x.png");
  EXPECT_EQ(s.m_Distinctive.upgradeokimage, "ok.png");
  EXPECT_EQ(s.m_Distinctive.favoritesbtn.caption, "收藏");
  EXPECT_EQ(s.m_Skin.skinselectframename, "frame.png");
  EXPECT_EQ(s.m_Network.onlineframename, "on.png");
}

// Each value is traced from kFullSkin: "1000,700" splits into the window's width and height,
// "$00FF00" is hex 0x00FF00, and "2,1,0" fills the three-entry menu list because its count is 3.
TEST_F(SkinLoad, AFullSkinFillsEverySection) {
  Load(kFullSkin);
  EXPECT_EQ(skin_.m_initwindow.windowX, 1000);
  EXPECT_EQ(skin_.m_initwindow.windowY, 700);
  EXPECT_EQ(skin_.m_BackPanel.image, "back.png");
  EXPECT_EQ(skin_.m_Header.height, 30);
  EXPECT_EQ(skin_.m_Header.close.statusimage, "close.png");
  // closebtn has no visible attribute yet is shown; the sections tests show that the close
  // button's visibility is fixed.
  EXPECT_TRUE(skin_.m_Header.close.visible);
  EXPECT_EQ(skin_.m_Toolbar.height, 40);
  EXPECT_EQ(skin_.m_Toolbar.backbtn.caption, "后退");
  EXPECT_EQ(skin_.m_Toolbar.urlframe.statusimage, "url.png");
  EXPECT_EQ(skin_.m_Toolbar.searchframe.width, 200);
  EXPECT_EQ(skin_.m_Menubar.filemenu.statusimage, "file.png");
  EXPECT_EQ(skin_.m_Collectionbar.name, "sites");
  EXPECT_EQ(skin_.m_Tabbar.name, "tabs");
  EXPECT_EQ(skin_.m_Normal.menucolor, 0x00FF00);
  EXPECT_EQ(skin_.m_Normal.menulist, (TStateList3{2, 1, 0}));
  EXPECT_EQ(skin_.m_Normal.btnImage, "btn.png");
  ExpectFullSkinTail(skin_);
}

// The first error of a load ends it: the sections after "normal" keep the previous skin, and
// what was written before the error, in "normal" too, keeps its new value.
TEST_F(SkinLoad, AFailingNormalListEndsTheLoadAndKeepsEarlierWrites) {
  // The first load sets every section, so anything the failing load does not reach still holds
  // kFullSkin's value.
  Load(kFullSkin);
  Load({
      {"header", "height", "44"},
      {"tab", "name", "second tabs"},
      {"normal/menu", "color", "$0000FF"},
      {"normal/menu", "statusimage", "menu2.png"},
      {"normal/menu", "statuscount", "3"},
      {"normal/menu", "statuslist", "1,1,1"},
      {"normal/sysbtn", "statusimage", "btn2.png"},
      {"normal/sysbtn", "statuscount", "2"},
      {"normal/sysbtn", "statuslist", "5,6"},
      {"normal/bkground", "statusimage", "never.png"},
      {"address/item#addressbkpanel", "bkcolor", "999"},
      {"address/item#addressclose", "statusimage", "y.png"},
      {"distinctive/upgradeokico", "statusimage", "ok2.png"},
      {"skin/selectskin", "statusimage", "frame2.png"},
      {"networkfavorites/online", "statusimage", "on2.png"},
  });
  // Before the error: the earlier sections and the earlier children and fields of "normal".
  EXPECT_EQ(skin_.m_Header.height, 44);
  EXPECT_EQ(skin_.m_Tabbar.name, "second tabs");
  // "$0000FF" is 255.
  EXPECT_EQ(skin_.m_Normal.menucolor, 255);
  EXPECT_EQ(skin_.m_Normal.menuImage, "menu2.png");
  EXPECT_EQ(skin_.m_Normal.menulist, (TStateList3{1, 1, 1}));
  EXPECT_EQ(skin_.m_Normal.btnImage, "btn2.png");
  // sysbtn's count of 2 is read and stored before its list.
  EXPECT_EQ(skin_.m_Normal.btncount, 2);
  // Two items against a count of 2 write 5 and 6, then end the load, so the third entry keeps the
  // 2 of kFullSkin's "0,1,2".
  EXPECT_EQ(skin_.m_Normal.btnlist, (TStateList3{5, 6, 2}));
  // From the error on: nothing.
  EXPECT_EQ(skin_.m_Normal.frmimage, "");
  // The address bkcolor is still kFullSkin's 123, not 999, and the same holds for the other late
  // sections.
  ExpectFullSkinTail(skin_);
}

TEST_F(SkinLoad, AReloadKeepsWhatTheSecondSkinDoesNotSay) {
  Load(kFullSkin);
  const std::string second = folder_.SkinFolder("Second");
  ASSERT_TRUE(WriteSkinXml(second, {
                                       {"header/btn#closebtn", "statusimage", "close2.png"},
                                       {"header/btn#maxbtn", "statusimage", "max2.png"},
                                       {"toolbar/urlframe#urlframe", "relyleftshow", "Left"},
                                   }));
  // Only the skin name changes; the next load reads Second/Skin.xml under the same program folder.
  skin_.SetSkinPath("Second");
  skin_.LoadSkinXml();
  // Present elements are read whole: a missing attribute takes its default.
  EXPECT_EQ(skin_.m_Header.close.statusimage, "close2.png");
  // closebtn is present but has no statuslist or statussize, so both take their defaults rather
  // than keeping kFullSkin's "0,1,2".
  EXPECT_EQ(skin_.m_Header.close.statuslist, (TStateList4{0, 1, 2, 0}));
  EXPECT_EQ(skin_.m_Header.close.statussize, (TPoint{32, 32}));
  EXPECT_EQ(skin_.m_Header.height, 28);  // "header" is present, without its height
  EXPECT_EQ(skin_.m_Header.max.statusimage, "max2.png");
  // urlframe is present without statusimage, so url.png is replaced by the empty default.
  EXPECT_EQ(skin_.m_Toolbar.urlframe.statusimage, "");
  // relyleftshow is read two-way: only "left" gives tsLeft, so "Left" with a capital gives
  // tsRight.
  EXPECT_EQ(skin_.m_Toolbar.urlframe.relyleftshow, tsRight);
  // Absent sections keep the first skin's values.
  EXPECT_EQ(skin_.m_initwindow.windowX, 800);  // the root is always read: no size gives 800
  EXPECT_EQ(skin_.m_BackPanel.image, "back.png");
  EXPECT_EQ(skin_.m_Toolbar.backbtn.caption, "后退");
  EXPECT_EQ(skin_.m_Menubar.filemenu.statusimage, "file.png");
  EXPECT_EQ(skin_.m_Normal.btnImage, "btn.png");
  ExpectFullSkinTail(skin_);
}

TEST_F(SkinLoad, ASectionWithoutItsAttributeTakesTheDefault) {
  Load(kFullSkin);
  // This skin has a header section that holds only minbtn, and no toolbar section.
  Load({{"header/btn#minbtn", "statusimage", "min.png"}});
  // header is present without a height, so it takes the default 28 and not kFullSkin's 30.
  EXPECT_EQ(skin_.m_Header.height, 28);
  EXPECT_EQ(skin_.m_Header.close.statusimage, "close.png");  // no closebtn element this time
  EXPECT_EQ(skin_.m_Toolbar.height, 40);                     // no toolbar section
}

// The file is written in GBK, with a declaration saying so; its Chinese texts must reach the
// records as the same UTF-8 texts the table gave.
TEST_F(SkinLoad, AGbkFileKeepsItsChineseCaptions) {
  Load(
      {
          {"toolbar/toolbtn#backbtn", "caption", "后退"},
          {"toolbar/toolbtn#backbtn", "showcaption", "true"},
          {"distinctive/btn#favbtn", "caption", "收藏夹"},
          {"normal/menuitem", "page", "网页"},
      },
      {"skinxml", TSkinEncoding::Gbk});
  // The same kind of file is built again only to check that the written bytes hold the GBK form of
  // the caption.
  const std::string bytes = BuildSkinXml({{"a", "b", "后退"}}, {"skinxml", TSkinEncoding::Gbk});
  ASSERT_NE(bytes.find(rtl::Utf8ToGbk("后退")), std::string::npos);  // the file really is GBK
  EXPECT_EQ(skin_.m_Toolbar.backbtn.caption, "后退");
  EXPECT_TRUE(skin_.m_Toolbar.backbtn.showcaption);
  EXPECT_EQ(skin_.m_Distinctive.favoritesbtn.caption, "收藏夹");
  EXPECT_EQ(skin_.m_Normal.page, "网页");
  // The parsed document kept in m_SkinXml holds the converted UTF-8 text too, not the GBK bytes.
  EXPECT_STREQ(skin_.m_SkinXml->document_element()
                   .child("toolbar")
                   .child("toolbtn")
                   .attribute("caption")
                   .value(),
               "后退");
}

// The file is written by hand with gb2312 as the declared encoding; that name leads to the same
// conversion as GBK.
TEST_F(SkinLoad, AGb2312DeclarationIsConvertedToo) {
  const std::string body = "<?xml version='1.0' encoding='gb2312'?><s><tab name='" +
                           rtl::Utf8ToGbk("标签") + "'/></s>";
  ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml", body));
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_Tabbar.name, "标签");
}

TEST_F(SkinLoad, UndeclaredGbkBytesAreNotWellFormedUtf8) {
  Load(kFullSkin);
  ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml",
                            "<s><tab name='" + rtl::Utf8ToGbk("标签") + "'/></s>"));
  // Without a declaration the file is taken as UTF-8. Its GBK bytes are not valid UTF-8, so the
  // whole load is rejected and the tab name from the first load stays.
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_Tabbar.name, "tabs");
}

TEST_F(SkinLoad, BrokenOrMissingFilesChangeNothing) {
  Load(kFullSkin);
  // The texts are one with no root, an unclosed root, an empty file and a declaration alone. Each
  // fails to parse and changes no field.
  for (const char* text : {"this is not xml", "<skin><header height='1'>", "", "<?xml version='1.0'?>"}) {
    ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml", text));
    skin_.LoadSkinXml();
    EXPECT_EQ(skin_.m_Header.height, 30) << text;
    EXPECT_EQ(skin_.m_initwindow.windowX, 1000) << text;
    // A file that fails to parse also empties the kept document, unlike a missing file (see
    // AMissingFileKeepsTheLastParsedFile).
    EXPECT_FALSE(skin_.m_SkinXml->document_element()) << text;
  }
  // A skin folder that does not exist changes nothing either.
  skin_.SetSkinPath("NoSuchSkin");
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_initwindow.windowX, 1000);
}

// The parser is more lenient than XML; what XML calls not well-formed must still load nothing.
TEST_F(SkinLoad, FilesThatAreNotWellFormedChangeNothing) {
  Load(kFullSkin);
  // Each text breaks one XML rule: text before or after the root, a second root, CDATA outside the
  // root, a repeated attribute, a bare & or < in an attribute, an undefined entity, and a bare &
  // in text.
  for (const char* text : {
           "this is not xml <s><header height='1'/></s>",
           "<s><header height='1'/></s> trailing words",
           "<s><header height='1'/></s><s/>",
           "<![CDATA[x]]><s><header height='1'/></s>",
           "<s size='1,2'><header height='1' height='2'/></s>",
           "<s><header height='1' caption='A&B'/></s>",
           "<s><header height='1' caption='a<b'/></s>",
           "<s><header height='1'/>&nbsp;</s>",
           "<s><header height='1'/>fish & chips</s>",
       }) {
    ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml", text));
    skin_.LoadSkinXml();
    // Each text holds a header height of 1, which must not be read.
    EXPECT_EQ(skin_.m_Header.height, 30) << text;
    EXPECT_EQ(skin_.m_initwindow.windowX, 1000) << text;
    EXPECT_FALSE(skin_.m_SkinXml->document_element()) << text;
  }
  // Comments, processing instructions and a document type around the root are well-formed.
  ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml",
                            "<?xml version='1.0'?>\n<!DOCTYPE s>\n<!-- c -->\n"
                            "<s><header height='2'/></s>\n<?pi x?>\n"));
  // A declaration, a doctype, a comment and a processing instruction around the root do not stop
  // the load, so height 2 is read.
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_Header.height, 2);
  // So are the predefined entities, character references and markup inside a CDATA section.
  ASSERT_TRUE(WriteTextFile(skinFolder_ + "/Skin.xml",
                            "<s><header height='3'><![CDATA[a & b < c]]></header>"
                            "<tab name='&lt;&amp;&gt;&quot;&apos;&#65;&#x42;'/></s>"));
  skin_.LoadSkinXml();
  // The CDATA section inside header, holding & and <, does not stop the load.
  EXPECT_EQ(skin_.m_Header.height, 3);
  // The five predefined entities decode to <&>"' and the character references &#65; and &#x42;
  // decode to A and B.
  EXPECT_EQ(skin_.m_Tabbar.name, "<&>\"'AB");
}

TEST_F(SkinLoad, ARootWithoutChildrenOnlySetsTheWindowSize) {
  Load(kFullSkin);
  // size may be split by a space as well as a comma. The root holds no sections, so header keeps
  // 30 and the later sections keep kFullSkin's values.
  Load({{"", "size", "640 480"}});
  EXPECT_EQ(skin_.m_initwindow.windowX, 640);
  EXPECT_EQ(skin_.m_initwindow.windowY, 480);
  EXPECT_EQ(skin_.m_Header.height, 30);
  ExpectFullSkinTail(skin_);
}

TEST_F(SkinLoad, FileAndFolderNamesIgnoreLetterCase) {
  const std::string other = folder_.SkinFolder("Blue");
  // The folder is created as "Blue" and the file as "SKIN.XML", yet both are found through the
  // name "blue" and the usual Skin.xml.
  ASSERT_TRUE(WriteTextFile(other + "/SKIN.XML", "<s><header height='50'/></s>"));
  skin_.SetSkinPath("blue");
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_Header.height, 50);
}

TEST_F(SkinLoad, AnExplicitFolderOverridesTheProgramFolder) {
  // A second temporary folder that is not made current, so the skin can only be found through
  // SetSkinFolder.
  TTempProgramFolder elsewhere;
  const std::string folder = elsewhere.SkinFolder("Any");
  ASSERT_TRUE(WriteSkinXml(folder, {{"header", "height", "61"}}));
  skin_.SetSkinFolder(folder);
  skin_.LoadSkinXml();
  EXPECT_EQ(skin_.m_Header.height, 61);
  ASSERT_TRUE(PaintStrip(folder + "/pic.png", 2, 2, 1));
  // Pictures are looked up in that folder too, and the result is the folder path joined with the
  // file name.
  EXPECT_EQ(skin_.PicturePath("pic.png"), folder + "/pic.png");
}

TEST_F(SkinLoad, PicturesAreFilesOfTheSkinFolderOnly) {
  // One picture inside the skin folder, one in the parent Skin folder and one at the top of the
  // program folder.
  ASSERT_TRUE(PaintStrip(skinFolder_ + "/Close.png", 4, 4, 3));
  ASSERT_TRUE(PaintStrip(folder_.Path() + "/Skin/outside.png", 4, 4, 1));
  ASSERT_TRUE(PaintStrip(folder_.Path() + "/top.png", 4, 4, 1));
  EXPECT_EQ(skin_.PicturePath("Close.png"), skinFolder_ + "/Close.png");
  // The name is matched without regard to case, and the returned path spells it as the file on
  // disk does.
  EXPECT_EQ(skin_.PicturePath("close.PNG"), skinFolder_ + "/Close.png");
  EXPECT_TRUE(skin_.PictureExists("close.png"));
  // Each of these gives an empty path: an empty name, a missing file, any name with a slash,
  // backslash or parent step, an absolute path, "." and "..", and a name in a subfolder. So no
  // name reaches a file outside the skin folder.
  for (const char* name : {"", "missing.png", "../outside.png", "..\\outside.png", "../../top.png",
                           "/etc/hostname", "..", ".", "sub/Close.png"})
    EXPECT_EQ(skin_.PicturePath(name), "") << name;
  std::filesystem::create_directories(skinFolder_ + "/folder.png");
  EXPECT_EQ(skin_.PicturePath("folder.png"), "");  // a folder is not a picture
}

TEST_F(SkinLoad, ThePageHostSkipsTheMenuBarTheSkinChooserAndTheOnlineIndicator) {
  // lsPageHost picks the page host's loader list, which has three loaders fewer than the shell's:
  // 11 against 14.
  TSkinControl host(lsPageHost);
  ASSERT_TRUE(WriteSkinXml(skinFolder_, kFullSkin));
  host.LoadSkinXml();
  // kFullSkin sets these three sections, yet they stay empty for the host, while the toolbar,
  // address and distinctive sections are still read.
  EXPECT_EQ(host.m_Menubar.filemenu.statusimage, "");
  EXPECT_EQ(host.m_Skin.skinselectframename, "");
  EXPECT_EQ(host.m_Network.onlineframename, "");
  EXPECT_EQ(host.m_Toolbar.urlframe.statusimage, "url.png");
  EXPECT_EQ(host.m_Address.colsebtn.statusimage, "x.png");
  EXPECT_EQ(host.m_Distinctive.upgradeokimage, "ok.png");
  EXPECT_EQ(TSkinControl::Loaders(lsPageHost).size(), 11u);
  EXPECT_EQ(TSkinControl::Loaders(lsShell).size(), 14u);
}

// In the page host too, "address" and "distinctive" come after "normal": an error there leaves
// the find bar's pictures unread.
TEST_F(SkinLoad, AFailingNormalListLeavesThePageHostsFindBarUnread) {
  TSkinControl host(lsPageHost);
  // sysbtn's count of 2, met by two items, ends the load inside "normal". tab comes before it and
  // is read; address and distinctive come after it and are not.
  ASSERT_TRUE(WriteSkinXml(skinFolder_, {
                                            {"tab", "name", "tabs"},
                                            {"normal/sysbtn", "statuscount", "2"},
                                            {"normal/sysbtn", "statuslist", "5,6"},
                                            {"address/item#addressclose", "statusimage", "x.png"},
                                            {"distinctive/findback", "statusimage", "find.png"},
                                        }));
  host.LoadSkinXml();
  EXPECT_EQ(host.m_Tabbar.name, "tabs");
  EXPECT_EQ(host.m_Address.colsebtn.statusimage, "");
  EXPECT_EQ(host.m_Distinctive.findbackname, "");
}

// With no Skin.xml the load stops at once: the parsed file of the last load stays too, for the
// popup menus that read it.
TEST_F(SkinLoad, AMissingFileKeepsTheLastParsedFile) {
  Load(kFullSkin);
  // Only the folder is created.
  folder_.SkinFolder("Empty");  // a skin folder without Skin.xml
  // Neither a missing folder nor a folder without Skin.xml replaces or empties the document parsed
  // by the first load.
  for (const char* name : {"NoSuchSkin", "Empty"}) {
    skin_.SetSkinPath(name);
    skin_.LoadSkinXml();
    EXPECT_STREQ(skin_.m_SkinXml->document_element().child("normal").child("menu").attribute("color").value(),
                 "$00FF00")
        << name;
  }
}

TEST(SkinObject, StartsEmpty) {
  // A skin object that has loaded nothing: the width is 0, although a loaded root without a size
  // gives 800, so defaults come from loading and not from construction. Show starts at tsLeft, the
  // value 0. The path starts as "Default". m_SkinXml exists but has no root.
  TSkinControl s;
  EXPECT_EQ(s.m_initwindow.windowX, 0);
  EXPECT_EQ(s.m_Header.close.statuslist, (TStateList4{0, 0, 0, 0}));
  EXPECT_FALSE(s.m_Header.close.visible);
  EXPECT_EQ(s.m_Tabbar.Show, tsLeft);
  EXPECT_EQ(s.m_Distinctive.titlecaption.pos, (TRect{}));
  EXPECT_EQ(s.SkinPath(), "Default");
  ASSERT_NE(s.m_SkinXml, nullptr);
  EXPECT_FALSE(s.m_SkinXml->document_element());
}

}  // namespace

// A skin whose folder or Skin.xml is missing, or whose Skin.xml is not well-formed, is replaced
// by "Default" for the run; a broken "Default" leaves nothing to use.
TEST(SkinFallBack, AnUnusableSkinGivesDefault) {
  // The ways a skin can be unusable, plus Good. Each case applies one of them to "Blue" and one to
  // "Default".
  enum class State { Good, NoFolder, NoFile, Truncated, Garbage, Empty, NoElements, OnlyUnknown };
  // Writes a skin whose header height is the given text, then replaces the file's text according
  // to state. An ASSERT failing here ends only the lambda.
  auto prepare = [](const TTempProgramFolder& folder, const std::string& name, State state,
                    const std::string& height) {
    if (state == State::NoFolder) return;
    const std::string dir = folder.SkinFolder(name);
    if (state == State::NoFile) return;
    const std::string path = dir + "/Skin.xml";
    ASSERT_TRUE(WriteSkinXml(dir, {{"header", "height", height}}));
    std::string text;
    ASSERT_TRUE(rtl::ReadFileContents(path, text));
    std::string broken = text;
    // Half the bytes cuts off the root's closing tag, so the file no longer parses.
    if (state == State::Truncated) broken = text.substr(0, text.size() / 2);
    if (state == State::Garbage) broken = "\x89PNG\r\n\x1a\n not xml <<<";
    if (state == State::Empty) broken.clear();
    // Well-formed, but without a single section: a window without controls.
    if (state == State::NoElements) broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin></Skin>\n";
    // Well-formed, but "Header" has a capital and section tags are matched case-sensitively, so
    // nothing is read and height 41 is never used.
    if (state == State::OnlyUnknown) broken = "<Skin><notes text=\"x\"/><Header height=\"41\"/></Skin>";
    ASSERT_TRUE(WriteTextFile(path, broken));
  };
  using U = TSkinControl::TSkinUse;
  // Each row pairs Blue's state and Default's state with the skin that should end up in use and
  // the header height that should be read.
  const struct {
    const char* name;
    State blue;
    State def;
    U use;
    int32_t height;  // the header height read: Blue's 41, Default's 30, or none (0)
  } cases[] = {
      {"good skin", State::Good, State::Good, U::Named, 41},
      {"missing folder", State::NoFolder, State::Good, U::Default, 30},
      {"folder without Skin.xml", State::NoFile, State::Good, U::Default, 30},
      {"truncated Skin.xml", State::Truncated, State::Good, U::Default, 30},
      {"garbage Skin.xml", State::Garbage, State::Good, U::Default, 30},
      {"empty Skin.xml", State::Empty, State::Good, U::Default, 30},
      {"<Skin></Skin>", State::NoElements, State::Good, U::Default, 30},
      {"only elements no loader reads", State::OnlyUnknown, State::Good, U::Default, 30},
      {"<Skin></Skin> and Default too", State::NoElements, State::NoElements, U::None, 0},
      {"Default broken too", State::Truncated, State::Truncated, U::None, 0},
      {"Default missing too", State::NoFolder, State::NoFolder, U::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs twice: once with the skin named only through SetSkinPath, and once with
    // SetSkinFolder also pointing at Blue's folder, which a fallback must then replace.
    for (bool byFolder : {false, true}) {
      SCOPED_TRACE(byFolder ? "named by folder" : "named by User.ini");
      TTempProgramFolder folder;
      folder.MakeCurrent();
      prepare(folder, "Blue", c.blue, "41");
      prepare(folder, "Default", c.def, "30");
      TSkinControl skin;
      skin.SetSkinPath("Blue");
      if (byFolder) skin.SetSkinFolder(folder.Path() + "/Skin/Blue");
      // LoadSkinOrDefault reports which skin it ended on: Named for Blue, Default after falling
      // back, None when neither is usable.
      EXPECT_EQ(skin.LoadSkinOrDefault("test"), c.use);
      // With None the height is the constructor's 0: nothing from either skin is kept.
      EXPECT_EQ(skin.m_Header.height, c.height);
      if (c.use == U::Default) {
        // After a fallback the skin folder is Default's, even when an explicit folder named Blue.
        EXPECT_EQ(std::filesystem::path(skin.SkinFolder()).filename(), "Default");
      }
    }
  }
}

TEST(SkinFallBack, ABrokenDefaultIsNotTriedTwice) {
  TTempProgramFolder folder;
  folder.MakeCurrent();
  TSkinControl skin;
  // There is no skin folder at all and the path is already "Default", so the result is None.
  EXPECT_EQ(skin.LoadSkinOrDefault("test"), TSkinControl::TSkinUse::None);
}

// A skin is usable when it has a section its reader reads: one of only the shell's own sections
// (menu bar, skin chooser, online indicator) serves the shell, and the page host takes "Default".
TEST(SkinFallBack, ASkinOfOnlyTheShellsSectionsIsDefaultForThePageHost) {
  using U = TSkinControl::TSkinUse;
  // One row in a shell-only section makes a skin that the shell can use, while the page host falls
  // back to Default. A header row serves both.
  const struct {
    TSkinRow row;
    U shell, host;
  } cases[] = {
      {{"mainmenu/menu#filemenubtn", "statusimage", "file.png"}, U::Named, U::Default},
      {{"skin/selectskin", "statusimage", "frame.png"}, U::Named, U::Default},
      {{"networkfavorites/online", "statusimage", "on.png"}, U::Named, U::Default},
      {{"header", "height", "41"}, U::Named, U::Named},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.path);
    TTempProgramFolder folder;
    folder.MakeCurrent();
    ASSERT_TRUE(WriteSkinXml(folder.SkinFolder("Blue"), {c.row}));
    ASSERT_TRUE(WriteSkinXml(folder.SkinFolder("Default"), {{"header", "height", "30"}}));
    TSkinControl shell(lsShell), host(lsPageHost);
    shell.SetSkinPath("Blue");
    host.SetSkinPath("Blue");
    EXPECT_EQ(shell.LoadSkinOrDefault("test"), c.shell);
    EXPECT_EQ(host.LoadSkinOrDefault("test"), c.host);
    // The host's header height shows which skin it read: Default's 30 after a fallback, Blue's 41
    // otherwise.
    EXPECT_EQ(host.m_Header.height, c.host == U::Default ? 30 : 41);
  }
}
