#include "core/uMemIni.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"

namespace {

// A byte string literal with its embedded NULs, without the terminating one.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// One lookup against one payload text.
struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* ident;
  const char* def;
  std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MemIniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemIniReadTest, ReadsString) {
  const ReadCase& c = GetParam();
  TMemStreamIniFile ini;
  ASSERT_TRUE(ini.LoadFromBuffer(c.text));
  EXPECT_EQ(ini.MemIniReadString(c.section, c.ident, c.def), c.expected) << c.name;
}

const ReadCase kReadCases[] = {
    {"TrailingBlankTrimmed", "[Title]\r\nTitleTxt = abc \r\n", "Title", "titletxt", "x", "abc"},
    {"SectionNameIsExact", "[Title]\r\nTitleTxt = abc \r\n", "title", "titletxt", "x", "x"},
    {"MissingKeyGivesDefault", "[Title]\r\nA=1\r\n", "Title", "B", "dflt", "dflt"},
    {"MissingKeyEmptyDefault", "[Title]\r\nA=1\r\n", "Title", "B", "", ""},
    {"MissingSectionGivesDefault", "[Title]\r\nA=1\r\n", "Other", "A", "d", "d"},
    {"IdentTrimmedAndFolded", "[S]\r\nKey=v\r\n", "S", "  KEY\t", "d", "v"},
    {"SectionNameTrimmedInsideBrackets", "[  S  ]\r\nk=v\r\n", "S", "k", "d", "v"},
    {"LineTrimmedBeforeBracketTest", "  [S]\t\r\n\tk = v\r\n", "S", "k", "d", "v"},
    {"ValueKeepsFurtherEquals", "[S]\r\nURL=http://a/b?x=1&y=2\r\n", "S", "url", "d",
     "http://a/b?x=1&y=2"},
    {"EmptyValueIsFound", "[S]\r\nk=\r\n", "S", "k", "d", ""},
    {"LinesBeforeFirstSectionIgnored", "k=early\r\n[S]\r\nj=1\r\n", "S", "k", "d", "d"},
    {"LinesBeforeFirstSectionBelongToNoSection", "k=early\r\n[S]\r\nj=1\r\n", "", "k", "d", "d"},
    {"CommentLineDefinesNothing", "[S]\r\n;k=v\r\n", "S", ";k", "d", "d"},
    {"LineWithoutEqualsDefinesNothing", "[S]\r\nk\r\n", "S", "k", "d", "d"},
    {"EmptyKeyNameSkipped", "[S]\r\n = v\r\n", "S", "", "d", "d"},
    {"FirstOccurrenceWins", "[S]\r\nk=first\r\nk=second\r\n", "S", "k", "d", "first"},
    {"FirstOccurrenceWinsAcrossCase", "[S]\r\nKey=first\r\nKEY=second\r\n", "S", "key", "d",
     "first"},
    {"LfOnly", "[S]\nk=v\nj=w\n", "S", "j", "d", "w"},
    {"CrOnly", "[S]\rk=v\rj=w\r", "S", "j", "d", "w"},
    {"MixedLineEnds", "[S]\r\na=1\rb=2\nc=3", "S", "c", "d", "3"},
    {"CrLfIsOneLineEnd", "[S]\r\n\r\nk=v\r\n", "S", "k", "d", "v"},
    {"NulEndsTheText", Bytes("[S]\r\na=1\r\n\0b=2\r\n"), "S", "b", "d", "d"},
    {"TextBeforeNulStands", Bytes("[S]\r\na=1\r\n\0b=2\r\n"), "S", "a", "d", "1"},
    // Only ASCII letters fold: "\xC3\x84" (A with diaeresis) never matches its lower case.
    {"NonAsciiLetterKeptExact", "\xEF\xBB\xBF[S]\r\n\xC3\x84key=v\r\n", "S", "\xC3\x84KEY", "d", "v"},
    {"NonAsciiLetterNotFolded", "\xEF\xBB\xBF[S]\r\n\xC3\x84key=v\r\n", "S", "\xC3\xA4key", "d", "d"},
    {"LoneBracketIsNotASection", "[S]\r\n[\r\nk=v\r\n", "S", "k", "d", "v"},
    {"LaterSectionFound", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "B", "k", "d", "2"},
    {"KeysBelongToTheirSection", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "A", "j", "d", "d"},
    {"Utf8MarkSkipped", "\xEF\xBB\xBF[S]\r\nk=\xE5\xAE\x8B\r\n", "S", "k", "d", "\xE5\xAE\x8B"},
    // Two bytes of the mark are not the mark: the text is GBK, EF BB a character of its own.
    {"TwoBytesOfTheUtf8MarkAreGbk", "\xEF\xBB\n[S]\r\nk=\xCB\xCE\r\n", "S", "k", "d", "\xE5\xAE\x8B"},
    {"Utf16LeMark", Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x8B\x5B\n\0"), "S", "k", "d",
     "\xE5\xAE\x8B"},
    {"Utf16BeMark", Bytes("\xFE\xFF\0[\0S\0]\0\n\0k\0=\x5B\x8B\0\n"), "S", "k", "d",
     "\xE5\xAE\x8B"},
    {"Utf16NulEndsTheText", Bytes("\xFF\xFE[\0S\0]\0\n\0\0\0k\0=\0v\0"), "S", "k",
     "d", "d"},
    // Without a mark the bytes are GBK: CB CE is one character.
    {"GbkValueDecoded", "[S]\r\nk=\xCB\xCE\xCC\xE5\r\n", "S", "k", "d",
     "\xE5\xAE\x8B\xE4\xBD\x93"},
    {"BrokenGbkLeadByteKeepsTheLineEnd", "[S]\rk=\xCB\rj=2\r", "S", "j", "d", "2"},
    {"GbkSectionAndKeyDecoded", "[\xCB\xCE]\r\n\xCC\xE5=1\r\n", "\xE5\xAE\x8B",
     "\xE4\xBD\x93", "d", "1"},
};

INSTANTIATE_TEST_SUITE_P(Rules, MemIniReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
  const char* value;
  int32_t def;
  int32_t expected;
};

TEST(MemIniIntegerTest, ConvertsOrGivesDefault) {
  const IntCase cases[] = {
      {"42", 7, 42}, {"12a", 7, 7}, {"-5", 7, -5}, {"", 7, 7},
      {"2147483648", 7, 7}, {"-2147483648", 7, INT32_MIN}, {"1 2", 7, 7},
      // Decimal only: the hexadecimal spellings of the class library's integer rules fail.
      {"0x10", 7, 7}, {"$1F", 7, 7}, {"x20", 7, 7},
  };
  TMemStreamIniFile ini;
  for (const auto& c : cases) {
    ini.LoadFromBuffer("[S]\r\nKey = " + std::string(c.value) + "\r\n");
    EXPECT_EQ(ini.MemIniReadInteger("S", "key", c.def), c.expected) << "value '" << c.value << "'";
  }
  EXPECT_EQ(ini.MemIniReadInteger("S", "missing", 9), 9);
  EXPECT_EQ(ini.MemIniReadInteger("T", "key", 9), 9);
}

TEST(MemIniTest, EmptyBufferAnswersDefaults) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[S]\r\nk=v\r\n");
  ASSERT_TRUE(ini.LoadFromBuffer(nullptr, 0));
  EXPECT_TRUE(ini.pSectionsList().empty());
  EXPECT_EQ(ini.MemIniReadString("S", "k", "d"), "d");
  EXPECT_EQ(ini.MemIniReadInteger("S", "k", 3), 3);
  // A negative length or a null buffer reads nothing either.
  const char text[] = "[S]\r\nk=v\r\n";
  EXPECT_TRUE(ini.LoadFromBuffer(text, -1));
  EXPECT_TRUE(ini.pSectionsList().empty());
  EXPECT_TRUE(ini.LoadFromBuffer(nullptr, 10));
  EXPECT_TRUE(ini.pSectionsList().empty());
}

TEST(MemIniTest, LengthLimitsTheParse) {
  const char text[] = "[S]\r\nk=value\r\n";
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(text, 9);  // "[S]\r\nk=va"
  EXPECT_EQ(ini.MemIniReadString("S", "k", "d"), "va");
}

TEST(MemIniTest, LoadReplacesThePreviousMessage) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[A]\r\nk=1\r\n");
  ini.LoadFromBuffer("[B]\r\nj=2\r\n");
  EXPECT_EQ(ini.MemIniReadString("A", "k", "d"), "d");
  EXPECT_EQ(ini.MemIniReadString("B", "j", "d"), "2");
  ini.Clear();
  EXPECT_EQ(ini.MemIniReadString("B", "j", "d"), "d");
}

// A name seen again (in any letter case) gets a record of its own under the name as written
// there, but both answer with the first appearance's keys.
TEST(MemIniTest, RepeatedSectionAnswersWithFirstAppearance) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[Cfg]\r\na=1\r\n[cfg]\r\na=2\r\nb=3\r\n[Cfg]\r\nc=4\r\n");
  rtl::TStringList names;
  ini.ReadSections(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], "Cfg");
  EXPECT_EQ(names[1], "cfg");
  EXPECT_EQ(names[2], "Cfg");
  EXPECT_EQ(ini.MemIniReadString("Cfg", "a", "d"), "1");
  EXPECT_EQ(ini.MemIniReadString("cfg", "a", "d"), "1");
  EXPECT_EQ(ini.MemIniReadString("cfg", "b", "d"), "d");
  EXPECT_EQ(ini.MemIniReadString("Cfg", "c", "d"), "d");
  EXPECT_EQ(ini.pSectionsList()[1]->Keys().size(), 1u);
}

// Thousands of repeats of a section of many keys answer as one repeat does, and a record of a
// repeat copied out answers from the first appearance's keys.
TEST(MemIniTest, ThousandsOfRepeatedSectionsAnswerLikeOne) {
  std::string text = "[Login]\r\nSession=s\r\n";
  for (int i = 0; i < 2000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 3000; ++i) text += i % 2 ? "[login]\r\nSession=x\r\n" : "[Login]\r\n";
  TMemStreamIniFile ini;
  ASSERT_TRUE(ini.LoadFromBuffer(text));
  ASSERT_EQ(ini.pSectionsList().size(), 3001u);
  EXPECT_EQ(ini.MemIniReadString("Login", "Session", "d"), "s");
  EXPECT_EQ(ini.MemIniReadString("login", "Session", "d"), "s");
  EXPECT_EQ(ini.MemIniReadInteger("login", "k1999", 0), 1999);
  EXPECT_EQ(ini.MemIniReadString("LOGIN", "Session", "d"), "d");  // names match exactly
  const TSectionsRecord& last = *ini.pSectionsList().back();
  EXPECT_EQ(last.Sections, "login");
  EXPECT_EQ(last.Keys().size(), 2001u);
  TSectionsRecord copy = last;
  ini.Clear();
  ASSERT_NE(copy.Find("k5"), nullptr);
  EXPECT_EQ(copy.Find("k5")->ContentInfo, "5");
}

TEST(MemIniTest, ReadSectionsListsInOrderAndClearsTheList) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[2]\r\nx=1\r\n[0]\r\n[1]\r\n");
  rtl::TStringList names;
  names.Add("stale");
  ini.ReadSections(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], "2");
  EXPECT_EQ(names[1], "0");
  EXPECT_EQ(names[2], "1");
}

TEST(MemIniTest, KeyRecordsKeepNamesAsWritten) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[S]\r\n  TabID = 3 \r\n");
  const auto& sec = *ini.pSectionsList().at(0);
  ASSERT_EQ(sec.SectionsList.size(), 1u);
  EXPECT_EQ(sec.SectionsList[0].Content, "TabID");
  EXPECT_EQ(sec.SectionsList[0].ContentInfo, "3");
}

// Many keys switch the section to its hash index; the answers must not change.
TEST(MemIniTest, LargeSectionAnswersLikeASmallOne) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  text += "KEY7=late\r\n";
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(text);
  for (int i = 0; i < 200; i += 13)
    EXPECT_EQ(ini.MemIniReadString("Big", "key" + std::to_string(i), "d"), "v" + std::to_string(i));
  EXPECT_EQ(ini.MemIniReadString("Big", "Key7", "d"), "v7");
  EXPECT_EQ(ini.MemIniReadString("Big", "Key200", "d"), "d");
  // A repeat of the big section copies its keys; its index must point at its own records.
  text += "[big]\r\n";
  ini.LoadFromBuffer(text);
  EXPECT_EQ(ini.MemIniReadString("big", "key150", "d"), "v150");
}

// A copy of a section record answers from its own key records, also once the reader that
// made the original has moved on to the next message.
TEST(MemIniTest, ACopiedSectionRecordAnswersFromItsOwnKeys) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 20; ++i) text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(text);
  TSectionsRecord copy = *ini.pSectionsList().at(0);
  TSectionsRecord assigned;
  assigned = copy;
  ini.LoadFromBuffer("[Other]\r\nKey3=changed\r\n");
  for (const TSectionsRecord* rec : {&copy, &assigned}) {
    const TContentRecord* found = rec->Find("key3");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &rec->SectionsList[3]);
    EXPECT_EQ(found->ContentInfo, "v3");
    EXPECT_EQ(TMemStreamIniFile::FindConent("KEY19", "d", *rec), "v19");
  }
}

TEST(MemIniTest, UnmappableGbkBecomesQuestionMark) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer("[S]\r\nk=a\xFF" "b\r\n");
  EXPECT_EQ(ini.MemIniReadString("S", "k", "d"), "a?b");
}

}  // namespace
