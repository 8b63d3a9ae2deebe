// The attribute readers of Skin.xml, case by case.
#include <gtest/gtest.h>

#include "skin/uSkinReaders.h"

using namespace skinxml;
using rtl::TPoint;
using rtl::TRect;

namespace {

// One input text and the number ReadNumber gives for it with a default of 7, so an expected 7
// marks a rejected text.
struct TNumberCase {
  const char* text;
  int32_t expected;  // with default 7
};

TEST(SkinReaders, Numbers) {
  // Leading spaces are skipped, but a tab or a trailing space rejects the text. $, 0x and x, in
  // either case, start hex. "$FFFFFFFF" wraps to -1 in 32 bits, and hex zeros beyond eight digits
  // are allowed. Values past 32 bits, such as "$1FFFFFFFF" or "2147483648", give the default.
  const TNumberCase cases[] = {
      {"28", 28},           {" 28", 28},         {"28 ", 7},            {"", 7},
      {"-5", -5},           {"+5", 5},           {"$FF", 255},          {"$ff", 255},
      {"0xff", 255},        {"0XFF", 255},       {"xFF", 255},          {"XfF", 255},
      {"$0000FF", 255},     {"$FFFFFF", 16777215}, {"$FFFFFFFF", -1},   {"$00000000FF", 255},
      {"$1FFFFFFFF", 7},    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", 7},    {"$", 7},            {"0x", 7},             {"-", 7},
      {"12abc", 7},         {"abc", 7},          {"1 2", 7},            {"\t28", 7},
      {"0", 0},             {"-0", 0},           {"0012", 12},            {"$FG", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text, 7), c.expected) << "\"" << c.text << "\"";
}

// A list text and the items ReadList returns for it.
struct TListCase {
  const char* text;
  std::vector<std::string> items;
};

TEST(SkinReaders, Lists) {
  // Commas and whitespace both separate. Each comma marks an item, so ",," gives three empty items
  // and "1," an empty last one, though "1, " does not. Double quotes group text that holds commas
  // and spaces, "" inside them is one quote, an unclosed quote runs to the end, and a quote inside
  // a word is kept.
  const TListCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"16 16", {"16", "16"}},
      {"16,16", {"16", "16"}},
      {"16, 16", {"16", "16"}},
      {"16 , 16", {"16", "16"}},
      {" 16,16 ", {"16", "16"}},
      {"1,2,3", {"1", "2", "3"}},
      {"1 2\t3", {"1", "2", "3"}},
      {"16,abc", {"16", "abc"}},
      {",,", {"", "", ""}},
      {"1,", {"1", ""}},
      {"1, ", {"1"}},  // the comma is not at the very end
      {",1", {"", "1"}},
      {"1,,2", {"1", "", "2"}},
      {"\"a, b\",c", {"a, b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"\"open", {"open"}},
      {"a\"b", {"a\"b"}},
      {"中文,字", {"中文", "字"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadList(c.text), c.items) << "\"" << c.text << "\"";
}

TEST(SkinReaders, PairTakesExactlyTwoItems) {
  // defaults supply the coordinate of an item that is not a number; fallback replaces the whole
  // pair when there are not exactly two items.
  const TPoint defaults{32, 33}, fallback{22, 23};
  EXPECT_EQ(ReadPair("16 16", defaults, fallback), (TPoint{16, 16}));
  EXPECT_EQ(ReadPair("16, 16", defaults, fallback), (TPoint{16, 16}));
  EXPECT_EQ(ReadPair("16,16,16", defaults, fallback), fallback);
  EXPECT_EQ(ReadPair("16", defaults, fallback), fallback);
  EXPECT_EQ(ReadPair("", defaults, fallback), fallback);
  // "abc" is not a number, so y takes 33 from defaults while x keeps 16.
  EXPECT_EQ(ReadPair("16,abc", defaults, fallback), (TPoint{16, 33}));
  EXPECT_EQ(ReadPair("abc,def", defaults, fallback), defaults);
  EXPECT_EQ(ReadPair(",", defaults, fallback), defaults);  // two empty items
  EXPECT_EQ(ReadPair(",,", defaults, fallback), fallback);
}

TEST(SkinReaders, WindowSizeTakesTheFirstTwoOfAnyLongerList) {
  // Fewer than two items give 800 by 600. A longer list gives its first two items, and a word
  // takes that coordinate's 800 or 600.
  EXPECT_EQ(ReadWindowSize(""), (TPoint{800, 600}));
  EXPECT_EQ(ReadWindowSize("1024"), (TPoint{800, 600}));
  EXPECT_EQ(ReadWindowSize("1024,768"), (TPoint{1024, 768}));
  EXPECT_EQ(ReadWindowSize("1024 768 5"), (TPoint{1024, 768}));
  EXPECT_EQ(ReadWindowSize("wide,768"), (TPoint{800, 768}));
}

TEST(SkinReaders, RectangleTakesExactlyFourItems) {
  // The same rules as ReadPair with four items: any other count gives the fallback, a word takes
  // its own default in place (1 for the second), and negative numbers are kept.
  const TRect defaults{0, 1, 2, 3}, fallback{3, 5, 7, 20};
  EXPECT_EQ(ReadRect("4,5,6,7", defaults, fallback), (TRect{4, 5, 6, 7}));
  EXPECT_EQ(ReadRect("4 5 6 7", defaults, fallback), (TRect{4, 5, 6, 7}));
  EXPECT_EQ(ReadRect("4,x,6,7", defaults, fallback), (TRect{4, 1, 6, 7}));
  EXPECT_EQ(ReadRect("4,5,6", defaults, fallback), fallback);
  EXPECT_EQ(ReadRect("4,5,6,7,8", defaults, fallback), fallback);
  EXPECT_EQ(ReadRect("", defaults, fallback), fallback);
  EXPECT_EQ(ReadRect(",,,", defaults, fallback), defaults);
  EXPECT_EQ(ReadRect("10,30,-20,29", defaults, fallback), (TRect{10, 30, -20, 29}));
}

TEST(SkinReaders, StateListsKeepTheLowByteUnsigned) {
  TStateList3 three{9, 9, 9};
  // Each number is cut to its low byte, read unsigned: -1 is 255, 256 is 0, 257 is 1 and -2 is
  // 254.
  ReadStateList("0,1,-1", three);
  EXPECT_EQ(three, (TStateList3{0, 1, 255}));
  ReadStateList("3 4 5", three);
  EXPECT_EQ(three, (TStateList3{3, 4, 5}));
  ReadStateList("256,257,-2", three);
  EXPECT_EQ(three, (TStateList3{0, 1, 254}));
  ReadStateList("1,2,3,4", three);  // four where three are expected: the fallback
  // The fallback sets each entry to its own index.
  EXPECT_EQ(three, (TStateList3{0, 1, 2}));
  ReadStateList("7,x,9", three);  // a word takes its own position as default
  EXPECT_EQ(three, (TStateList3{7, 1, 9}));

  TStateList4 four{9, 9, 9, 9};
  ReadStateList("4,5,6", four);  // three where four are expected
  EXPECT_EQ(four, (TStateList4{0, 1, 2, 3}));
  ReadStateList("4,5,6,-1", four);
  EXPECT_EQ(four, (TStateList4{4, 5, 6, 255}));
  ReadStateList("", four);
  EXPECT_EQ(four, (TStateList4{0, 1, 2, 3}));

  // Three entries read into a four-entry record leave the fourth alone.
  TStateList4 partial{9, 9, 9, 9};
  // The pointer form writes only as many entries as the count it is given.
  ReadStateList("1,2,3", partial.data(), 3);
  EXPECT_EQ(partial, (TStateList4{1, 2, 3, 9}));
}

TEST(SkinReaders, CountedStateList) {
  TStateList3 list{9, 9, 9};
  // A count matched by as many items is read, and only the first three go into the three entries.
  // A count the items do not match, or a negative count, gives 0,1,2.
  ReadCountedStateList("5,6,7", 3, list);
  EXPECT_EQ(list, (TStateList3{5, 6, 7}));
  ReadCountedStateList("5,6,7,8", 4, list);  // only the first three are read
  EXPECT_EQ(list, (TStateList3{5, 6, 7}));
  ReadCountedStateList("5,6,7", 4, list);  // count and list disagree
  EXPECT_EQ(list, (TStateList3{0, 1, 2}));
  ReadCountedStateList("5,6,-1", 3, list);
  EXPECT_EQ(list, (TStateList3{5, 6, 255}));
  ReadCountedStateList("5,6", -2, list);
  EXPECT_EQ(list, (TStateList3{0, 1, 2}));

  // A count below three met by as many items ends the load; what it could read stays written.
  list = {9, 9, 9};
  // 2 met by two items writes 5 and 6 and then throws ESkinLoadError; the third entry keeps its 9.
  EXPECT_THROW(ReadCountedStateList("5,6", 2, list), ESkinLoadError);
  EXPECT_EQ(list, (TStateList3{5, 6, 9}));
  list = {9, 9, 9};
  // A count of 0 with no items throws before writing anything.
  EXPECT_THROW(ReadCountedStateList("", 0, list), ESkinLoadError);
  EXPECT_EQ(list, (TStateList3{9, 9, 9}));
  EXPECT_THROW(ReadCountedStateList("4", 1, list), ESkinLoadError);
}

TEST(SkinReaders, Flags) {
  // Only the exact lowercase "true" reads as true here. Capitals, "1" and an empty text give false
  // whatever the second argument is.
  EXPECT_TRUE(ReadFlag("true", false));
  EXPECT_FALSE(ReadFlag("TRUE", false));
  EXPECT_FALSE(ReadFlag("True", true));
  EXPECT_FALSE(ReadFlag(" true", false));
  EXPECT_TRUE(ReadFlag(" true\t", true));
  EXPECT_FALSE(ReadFlag("", false));
  EXPECT_FALSE(ReadFlag("1", true));
}

TEST(SkinReaders, AnchorCorners) {
  const struct {
    const char* text;
    TShow expected;
  } six[] = {{"left", tsLeft},         {"right", tsRight},       {"lefttop", tsLeftTop},
             {"leftbottom", tsLeftBottom}, {"righttop", tsRightTop}, {"rightbottom", tsRightBottom}};
  // Each of the six corner words is read into a value first set to some other corner, so that the
  // write can be seen.
  for (const auto& c : six) {
    TShow show = tsRightBottom;
    if (c.expected == tsRightBottom) show = tsLeft;
    ReadShow(c.text, show);
    EXPECT_EQ(show, c.expected) << c.text;
  }
  // Capitals, a leading space, an empty text and an unknown word leave the value alone.
  for (const char* other : {"Left", "", " left", "top"}) {
    TShow show = tsLeftBottom;
    ReadShow(other, show);
    EXPECT_EQ(show, tsLeftBottom) << "\"" << other << "\"";
  }
  // Two-way: "left" gives tsLeft, and any other text gives tsRight.
  EXPECT_EQ(ReadShowTwoWay("left"), tsLeft);
  EXPECT_EQ(ReadShowTwoWay("right"), tsRight);
  EXPECT_EQ(ReadShowTwoWay("lefttop"), tsRight);
  EXPECT_EQ(ReadShowTwoWay(""), tsRight);

  TShow show = tsLeftTop;
  // Two-sided: only "left" and "right" change the value.
  ReadShowTwoSided("lefttop", show);
  EXPECT_EQ(show, tsLeftTop);
  ReadShowTwoSided("right", show);
  EXPECT_EQ(show, tsRight);
  ReadShowTwoSided("left", show);
  EXPECT_EQ(show, tsLeft);
  // tsLeft is the zero value a fresh record holds, and tsRightBottom is the last corner, 5.
  EXPECT_EQ(int(tsLeft), 0);
  EXPECT_EQ(int(tsRightBottom), 5);
}

TEST(SkinReaders, TextsAreCutToTheirGbkByteLimitOnACharacterBoundary) {
  // The limit counts GBK bytes while the text stays UTF-8. An ASCII letter counts one byte, so 150
  // letters are cut to 100, and 120 letters fit under 200 whole.
  EXPECT_EQ(ReadText(std::string(150, 'a'), 100), std::string(100, 'a'));
  EXPECT_EQ(ReadText(std::string(120, 'a'), 200), std::string(120, 'a'));
  // Each Chinese character takes two bytes in GBK (three in UTF-8): 50 fit in 100 bytes.
  std::string chinese;
  for (int i = 0; i < 60; ++i) chinese += "皮";
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "皮";
  EXPECT_EQ(ReadText(chinese, 100), fifty);
  // One byte left after 99 ASCII bytes: a two-byte character does not fit and is not split.
  EXPECT_EQ(ReadText(std::string(99, 'a') + "皮", 100), std::string(99, 'a'));
  EXPECT_EQ(ReadText("", 100), "");
}

}  // namespace
