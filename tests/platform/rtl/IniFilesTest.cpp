/*
 * Tests the INI reader and writer against real files, each test in a fresh temporary folder. A
 * test writes raw bytes by hand or starts with no file, opens a TIniFile on a path, and checks
 * either the values read back or the exact bytes on disk after a write. SetUp creates the folder.
 * TearDown removes its top-level entries, then a folder named "sub", then the folder itself, so a
 * test may leave files only at the top level or in "sub". The cases cover name matching, value
 * trimming, integer and boolean parsing, duplicates, line-break cutting, GBK and UTF-8 files,
 * whole-file replacement, failed writes and changes made by others.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/inifile-XXXXXX";
    // mkdtemp fills in the six X's inside pattern's own buffer, so after success pattern holds the
    // created folder's real name; TMPDIR is used only when it is set and non-empty.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Plain entries first, then the one "sub" folder a test may create; the final rmdir fails
    // without notice if anything deeper was left.
    for (const auto& name : Listing()) std::remove(Path(name).c_str());
    rmdir(Path("sub").c_str());
    rmdir(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WriteBytes(const std::string& name, const std::string& bytes) const {
    // Binary and truncating, so the bytes land unchanged with no line-end translation and nothing
    // of an earlier file remains.
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    // A missing file yields an empty string, because nothing can be read from the failed stream.
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every entry of the folder but "." and "..".
  std::vector<std::string> Listing() const {
    // The order is readdir's and is not fixed, so callers either expect a single entry or sort the
    // list first.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }

  // Folder made by SetUp; Path places every test file directly inside it.
  std::string dir_;
};

// Reading from a missing file returns each default, empties the caller's list and creates no file.
TEST_F(IniFileTest, MissingFileGivesEveryDefaultAndCreatesNothing) {
  rtl::TIniFile ini(Path("User.ini"));
  EXPECT_EQ(ini.ReadString("FONT", "NAME", "宋体"), "宋体");
  EXPECT_EQ(ini.ReadInteger("FONT", "SIZE", 9), 9);
  // ReadBool hands back whichever default it is given for a missing key, so both false and true
  // come back.
  EXPECT_FALSE(ini.ReadBool("OPTIONS", "FAVORITES", false));
  EXPECT_TRUE(ini.ReadBool("OPTIONS", "FAVORITES", true));
  EXPECT_FALSE(ini.SectionExists("FONT"));
  rtl::TStringList list;
  list.Add("stale");
  // The "stale" entry added just before shows that ReadSections clears the list before filling it.
  ini.ReadSections(list);
  EXPECT_EQ(list.Count(), 0);
  ini.ReadSection("FONT", list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Listing().empty());
}

// Names match ignoring case and surrounding blanks. A value is trimmed, then loses one matching
// pair of double or single quotes: "mixed" keeps its unmatched quotes, "inner" keeps the blanks
// inside its quotes, "eq" splits at its first "=", and "twice" loses only the outer pair.
TEST_F(IniFileTest, NamesMatchIgnoringCaseAndValuesLoseBlanksAndOneQuotePair) {
  WriteBytes("a.ini",
             "[Values]\r\n"
             "plain=  spaced out  \r\n"
             "dq=\"a b\"\r\n"
             "sq='q'\r\n"
             "mixed=\"a'\r\n"
             "lone=\"\r\n"
             "empty=\"\"\r\n"
             "inner= \" padded \" \r\n"
             "eq=b=c\r\n"
             "  Key With Blanks   =  v  \r\n"
             "twice=\"\"x\"\"\r\n");
  rtl::TIniFile ini(Path("a.ini"));
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"plain", "spaced out"}, {"dq", "a b"},       {"sq", "q"},         {"mixed", "\"a'"},
      {"lone", "\""},          {"empty", ""},       {"inner", " padded "}, {"eq", "b=c"},
      {"key with blanks", "v"}, {"twice", "\"x\""}, {"PLAIN", "spaced out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadString("values", c.key, "?"), c.value) << c.key;
    // The same lookups with padded section and key names show that names are trimmed before they
    // are compared.
    EXPECT_EQ(ini.ReadString(" VALUES ", std::string(" ") + c.key + " ", "?"), c.value) << c.key;
  }
  EXPECT_EQ(ini.ReadString("values", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("other", "plain", "dflt"), "dflt");
}

// ReadInteger takes decimal, "0x" and "$" hex ("$10" is 16). A trailing letter, an empty value or
// a number beyond 32 bits gives the default 7. ReadBool counts any integer other than 0 as true
// and treats a non-integer such as "true" as missing.
TEST_F(IniFileTest, IntegersAndBooleans) {
  WriteBytes("n.ini", "[N]\nint=42\nhex=0x1F\ndollar=$10\nneg=-5\nbad=12a\nblank=\nbig=99999999999\n"
                      "one=1\nzero=0\ntwo=2\nword=true\n");
  rtl::TIniFile ini(Path("n.ini"));
  struct IntCase {
    const char* key;
    int32_t value;
  };
  for (const IntCase c : {IntCase{"int", 42}, IntCase{"hex", 31}, IntCase{"dollar", 16}, IntCase{"neg", -5},
                          IntCase{"bad", 7}, IntCase{"blank", 7}, IntCase{"big", 7}, IntCase{"none", 7}}) {
    EXPECT_EQ(ini.ReadInteger("N", c.key, 7), c.value) << c.key;
  }
  EXPECT_TRUE(ini.ReadBool("N", "one", false));
  EXPECT_FALSE(ini.ReadBool("N", "zero", true));
  EXPECT_TRUE(ini.ReadBool("N", "two", false));
  EXPECT_FALSE(ini.ReadBool("N", "word", false));  // not an integer: the default
  EXPECT_TRUE(ini.ReadBool("N", "word", true));
}

// Lines before any section, ";" comments, lines without "=" and lines with an empty key give no
// key. Of sections whose names differ only in case, only the first is used. Within it, keys keep
// their spelling and order, and ReadString takes the first match "1" over "K=2".
TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
  WriteBytes("d.ini",
             "stray=before any section\r\n"
             "[A]\r\nk=1\r\nK=2\r\n; k=comment\r\nnokey\r\n=novalue\r\n"
             "[B]\r\nk=b\r\n"
             "[a]\r\nk=3\r\nonly=second\r\n");
  rtl::TIniFile ini(Path("d.ini"));
  EXPECT_EQ(ini.ReadString("A", "k", "?"), "1");
  EXPECT_EQ(ini.ReadString("A", "only", "?"), "?");  // the second [a] is never reached
  EXPECT_EQ(ini.ReadString("", "stray", "?"), "?");
  rtl::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"A", "B"}));
  ini.ReadSection("a", list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"k", "K"}));
  EXPECT_TRUE(ini.ValueExists("a", "K"));
  EXPECT_FALSE(ini.ValueExists("a", "nokey"));
}

// A section name runs from its "[" to the last "]" on the line, so a URL holding both brackets
// round-trips as a section name; a value may hold brackets too.
TEST_F(IniFileTest, SectionNamesRunToTheLastBracket) {
  rtl::TIniFile ini(Path("Recent.ini"));
  const std::string url = "http://example.com/a]b?x=[1]&y=2";
  ASSERT_TRUE(ini.WriteString(url, "URL", url));
  ASSERT_TRUE(ini.WriteString(url, "Title", "标题 ]["));
  rtl::TIniFile again(Path("Recent.ini"));
  rtl::TStringList sections;
  again.ReadSections(sections);
  EXPECT_EQ(sections.Lines(), (std::vector<std::string>{url}));
  EXPECT_EQ(again.ReadString(url, "URL", ""), url);
  EXPECT_EQ(again.ReadString(url, "Title", ""), "标题 ][");
}

// A new file gets CRLF line ends and a blank line before each appended section. A write to an
// existing file rewrites every line with CRLF. A matched key line becomes "key=value", keeping the
// file's spelling "Path" but not the trailing "; old". A new key goes after the section's last
// non-blank line, before the blank line that separates it from the next section, and WriteBool
// stores 1.
TEST_F(IniFileTest, WritesCreateUpdateAndAppendKeepingOtherLines) {
  rtl::TIniFile ini(Path("User.ini"));
  ASSERT_TRUE(ini.WriteString("SKIN", "PATH", "Blue"));
  EXPECT_EQ(ReadBytes("User.ini"), "[SKIN]\r\nPATH=Blue\r\n");
  ASSERT_TRUE(ini.WriteInteger("FONT", "SIZE", 12));
  EXPECT_EQ(ReadBytes("User.ini"), "[SKIN]\r\nPATH=Blue\r\n\r\n[FONT]\r\nSIZE=12\r\n");

  // A file written by hand: its comments, odd lines and spellings survive every write.
  WriteBytes("User.ini",
             "; settings\n"
             "[Skin]\n"
             "Path = Default   ; old\n"
             "odd line\n"
             "\n"
             "[OPTIONS]\n"
             "ICOCACHE=IcoCache\n");
  ASSERT_TRUE(ini.WriteString("skin", "path", "Green"));
  ASSERT_TRUE(ini.WriteString("SKIN", "Extra", "x"));
  ASSERT_TRUE(ini.WriteBool("options", "FAVORITES", true));
  EXPECT_EQ(ReadBytes("User.ini"),
            "; settings\r\n"
            "[Skin]\r\n"
            "Path=Green\r\n"
            "odd line\r\n"
            "Extra=x\r\n"
            "\r\n"
            "[OPTIONS]\r\n"
            "ICOCACHE=IcoCache\r\n"
            "FAVORITES=1\r\n");
  EXPECT_EQ(ini.ReadString("SKIN", "PATH", ""), "Green");
  EXPECT_TRUE(ini.ReadBool("OPTIONS", "FAVORITES", false));
}

// A written value is cut at its first CR or LF, so it can never add lines, and a value that starts
// with a line break is stored empty. Names are cut the same way: "B\r\n[C]" becomes section "B"
// and "key\nk3=3" becomes key "key", so no section C and no key k3 appear.
TEST_F(IniFileTest, AWrittenValueIsCutAtItsFirstLineBreak) {
  rtl::TIniFile ini(Path("Recent.ini"));
  struct Case {
    const char* value;
    const char* stored;
  };
  for (const Case c : {Case{"x\r\n[evil]\r\nk2=1", "x"}, Case{"a\nb", "a"}, Case{"a\rb", "a"},
                       Case{"\nall gone", ""}}) {
    ASSERT_TRUE(ini.WriteString("A", "k", c.value));
    EXPECT_EQ(ini.ReadString("A", "k", "?"), c.stored) << c.value;
  }
  ASSERT_TRUE(ini.WriteString("B\r\n[C]", "key\nk3=3", "v"));
  rtl::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"A", "B"}));
  ini.ReadSection("A", list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"k"}));
  ini.ReadSection("B", list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"key"}));
}

TEST_F(IniFileTest, GbkFileIsReadAndWrittenInGbk) {
  // "宋体" in GBK, and a byte that is no GBK character in a line no write touches.
  WriteBytes("g.ini", "[FONT]\r\nNAME=\xCB\xCE\xCC\xE5\r\nRAW=\x80\xFF\r\n");
  // This file has no UTF-8 mark and is read as GBK, with values converted to UTF-8 for the caller.
  // The write converts the new section, key and value to GBK, and the untouched lines, the
  // unconvertible RAW line among them, keep their exact bytes.
  rtl::TIniFile ini(Path("g.ini"));
  EXPECT_EQ(ini.ReadString("FONT", "NAME", ""), "宋体");
  ASSERT_TRUE(ini.WriteString("字体", "名称", "微软雅黑"));
  EXPECT_EQ(ReadBytes("g.ini"),
            "[FONT]\r\nNAME=\xCB\xCE\xCC\xE5\r\nRAW=\x80\xFF\r\n\r\n"
            "[\xD7\xD6\xCC\xE5]\r\n\xC3\xFB\xB3\xC6=\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA\r\n");
  // A second reader proves that the bytes on disk decode back to the same text.
  rtl::TIniFile fresh(Path("g.ini"));
  EXPECT_EQ(fresh.ReadString("字体", "名称", ""), "微软雅黑");
}

// A file that starts with the UTF-8 byte order mark is read and rewritten as UTF-8, and the mark
// stays at the front of the rewritten file.
TEST_F(IniFileTest, Utf8FileWithByteOrderMarkStaysUtf8) {
  WriteBytes("u.ini", "\xEF\xBB\xBF[FONT]\r\nNAME=宋体\r\n");
  rtl::TIniFile ini(Path("u.ini"));
  EXPECT_EQ(ini.ReadString("FONT", "NAME", ""), "宋体");
  rtl::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"FONT"}));  // the mark is not part of the name
  ASSERT_TRUE(ini.WriteString("FONT", "NAME", "仿宋"));
  EXPECT_EQ(ReadBytes("u.ini"), "\xEF\xBB\xBF[FONT]\r\nNAME=仿宋\r\n");
}

// EraseSection removes every section whose name matches in any case, here both [A] and [a], with
// all their lines, including the blank line after x=1. DeleteKey removes only the matched line.
// Removing something absent still returns true and leaves the bytes as they were.
TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  WriteBytes("e.ini", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n[a]\r\nw=4\r\n[C]\r\nv=5\r\n");
  rtl::TIniFile ini(Path("e.ini"));
  ASSERT_TRUE(ini.EraseSection("a"));
  EXPECT_EQ(ReadBytes("e.ini"), "[B]\r\ny=2\r\nz=3\r\n[C]\r\nv=5\r\n");
  EXPECT_FALSE(ini.SectionExists("A"));
  ASSERT_TRUE(ini.DeleteKey("b", "Y"));
  EXPECT_EQ(ReadBytes("e.ini"), "[B]\r\nz=3\r\n[C]\r\nv=5\r\n");
  EXPECT_EQ(ini.ReadString("B", "y", "gone"), "gone");
  // Nothing to remove: the file is left alone.
  const std::string before = ReadBytes("e.ini");
  EXPECT_TRUE(ini.DeleteKey("B", "nothing"));
  EXPECT_TRUE(ini.EraseSection("nothing"));
  EXPECT_EQ(ReadBytes("e.ini"), before);
}

// A write builds a new file and renames it over the old one: the inode changes, the 0640
// permission bits carry over, and no temporary file is left in the folder.
TEST_F(IniFileTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
  WriteBytes("User.ini", "[SKIN]\r\nPATH=Default\r\n");
  ASSERT_EQ(chmod(Path("User.ini").c_str(), 0640), 0);
  struct stat before{};
  ASSERT_EQ(stat(Path("User.ini").c_str(), &before), 0);
  rtl::TIniFile ini(Path("User.ini"));
  ASSERT_TRUE(ini.WriteString("SKIN", "PATH", "Blue"));
  struct stat after{};
  ASSERT_EQ(stat(Path("User.ini").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file was renamed into place
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"User.ini"}));
}

// A write into a missing folder, or onto a path that is a folder, returns false. The folder then
// holds only "sub", so no temporary file is left, and reads still give defaults.
TEST_F(IniFileTest, AFailedWriteReportsFalseAndLeavesNoTrace) {
  rtl::TIniFile noFolder(Path("missing/User.ini"));
  EXPECT_FALSE(noFolder.WriteString("SKIN", "PATH", "Blue"));
  // A folder where the file should be: the rename fails.
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  rtl::TIniFile blocked(Path("sub"));
  EXPECT_FALSE(blocked.WriteString("SKIN", "PATH", "Blue"));
  EXPECT_EQ(blocked.ReadString("SKIN", "PATH", "dflt"), "dflt");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"sub"}));
}

// A reader sees writes made through another TIniFile, a rewrite by hand and a deletion. "Blue" and
// "Gray" have the same length, and the hand rewrite keeps the inode, so each change is caught by a
// different property of the file.
TEST_F(IniFileTest, ChangesByOthersAreSeen) {
  rtl::TIniFile reader(Path("User.ini"));
  EXPECT_EQ(reader.ReadString("SKIN", "PATH", "Default"), "Default");
  rtl::TIniFile writer(Path("User.ini"));
  ASSERT_TRUE(writer.WriteString("SKIN", "PATH", "Blue"));
  EXPECT_EQ(reader.ReadString("SKIN", "PATH", "Default"), "Blue");
  ASSERT_TRUE(writer.WriteString("SKIN", "PATH", "Gray"));  // same size, new file
  EXPECT_EQ(reader.ReadString("SKIN", "PATH", "Default"), "Gray");
  WriteBytes("User.ini", "[SKIN]\r\nPATH=Purple\r\n");  // rewritten in place by hand
  EXPECT_EQ(reader.ReadString("SKIN", "PATH", "Default"), "Purple");
  std::remove(Path("User.ini").c_str());
  EXPECT_EQ(reader.ReadString("SKIN", "PATH", "Default"), "Default");
}

// With only "user.ini" present, a TIniFile asked for "User.ini" reads and rewrites that file, and
// no file with the requested spelling appears.
TEST_F(IniFileTest, AFileNamedInAnotherCaseIsUsed) {
  WriteBytes("user.ini", "[SKIN]\r\nPATH=Blue\r\n");
  rtl::TIniFile ini(Path("User.ini"));
  EXPECT_EQ(ini.ReadString("SKIN", "PATH", ""), "Blue");
  ASSERT_TRUE(ini.WriteString("SKIN", "PATH", "Red"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"user.ini"}));
  EXPECT_EQ(ReadBytes("user.ini"), "[SKIN]\r\nPATH=Red\r\n");
}

TEST_F(IniFileTest, ReplaceFileContentsWritesTheBytesExactly) {
  // The explicit length of 17 keeps the NUL and "tail" in the string, so the check covers bytes
  // past a NUL; an empty string and a missing folder are covered as well.
  const std::string bytes("[a]\r\nURL=x\r\n\0tail", 17);
  ASSERT_TRUE(rtl::ReplaceFileContents(Path("Recent.ini"), bytes));
  EXPECT_EQ(ReadBytes("Recent.ini"), bytes);
  ASSERT_TRUE(rtl::ReplaceFileContents(Path("Recent.ini"), ""));
  EXPECT_EQ(ReadBytes("Recent.ini"), "");
  EXPECT_FALSE(rtl::ReplaceFileContents(Path("no/such/folder.ini"), bytes));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Recent.ini"}));
}

// CreateEmptyFile only creates: an existing file makes it return false and keeps its bytes, and a
// missing folder also gives false. The listing is sorted because its order is not fixed.
TEST_F(IniFileTest, CreateEmptyFileMakesOneAndNeverTouchesWhatIsThere) {
  ASSERT_TRUE(rtl::CreateEmptyFile(Path("Recent.ini")));
  EXPECT_EQ(ReadBytes("Recent.ini"), "");
  WriteBytes("Kept.ini", "[a]\r\nURL=x\r\n");
  EXPECT_FALSE(rtl::CreateEmptyFile(Path("Kept.ini")));
  EXPECT_EQ(ReadBytes("Kept.ini"), "[a]\r\nURL=x\r\n");
  EXPECT_FALSE(rtl::CreateEmptyFile(Path("no/such/folder.ini")));
  std::vector<std::string> names = Listing();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Kept.ini", "Recent.ini"}));
}

}  // namespace
