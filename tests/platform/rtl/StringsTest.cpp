#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

namespace {

TEST(GbkTest, RoundTripsChineseText) {
  const std::string text = "宋体 abc";
  std::string gbk = rtl::Utf8ToGbk(text);
  EXPECT_EQ(gbk, std::string("\xCB\xCE\xCC\xE5 abc"));
  EXPECT_EQ(rtl::GbkToUtf8(gbk), text);
}

TEST(GbkTest, UnmappableCharacterBecomesQuestionMark) {
  // An emoji has no GBK form; the text around it must survive.
  EXPECT_EQ(rtl::Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  // A lone lead byte at the end of GBK text is not a character.
  EXPECT_EQ(rtl::GbkToUtf8("ab\xCB"), "ab?");
  // A lead byte followed by a byte that cannot end a GBK character stands alone: the byte after
  // it (a line end, a blank, an "=") is kept.
  EXPECT_EQ(rtl::GbkToUtf8("a\xCB\rb"), "a?\rb");
  EXPECT_EQ(rtl::GbkToUtf8("a\xCB\n=b"), "a?\n=b");
  EXPECT_EQ(rtl::GbkToUtf8("a\xCB b"), "a? b");
  EXPECT_EQ(rtl::GbkToUtf8("\xCB\rb\xCB\xCE"), "?\rb宋");
}

// The whole text through one iconv call, each sequence it refuses replaced by "?" and stepped
// over as the library steps over it: what the conversions gave before they passed ASCII by.
std::string WholeConversion(const char* to, const char* from, std::string_view in, size_t (*skip)(std::string_view)) {
  iconv_t cd = iconv_open(to, from);
  std::string out;
  char* p = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char buffer[4096];
    char* o = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &p, &left, &o, &room);
    out.append(buffer, size_t(o - buffer));
    if (r != size_t(-1)) break;
    if (errno == E2BIG) continue;
    out += '?';
    const size_t n = skip(std::string_view(p, left));
    p += n;
    left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

size_t SkipGbkLikeTheLibrary(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x81 || c > 0xFE || s.size() < 2) return 1;
  const auto t = static_cast<unsigned char>(s[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

// A malformed byte alone, a well-formed sequence whole (GBK may not hold its character).
size_t SkipUtf8LikeTheLibrary(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 1;
  return len;
}

TEST(GbkTest, ConvertsEveryMixOfBytesAsOneWholeConversionWould) {
  // Bytes where the code pages' edges are: ASCII (also as a GBK trail byte), line ends, "=",
  // GBK lead and trail bytes, the two bytes GBK never uses, UTF-8 leads and continuations.
  const unsigned char alphabet[] = {'a', '=', '\r', '\n', ' ', 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA1, 0xA4,
                                    0xAE, 0x8B, 0xB0, 0xB8, 0xCB, 0xCE, 0xE4, 0xE5, 0xF0, 0x9F, 0xBF, 0xFE, 0xFF};
  std::mt19937 random(936);
  for (int round = 0; round < 40000; ++round) {
    std::string bytes(random() % 14, '\0');
    for (char& c : bytes) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
    ASSERT_EQ(rtl::GbkToUtf8(bytes), WholeConversion("UTF-8", "GBK", bytes, SkipGbkLikeTheLibrary))
        << testing::PrintToString(bytes);
    ASSERT_EQ(rtl::Utf8ToGbk(bytes), WholeConversion("GBK", "UTF-8", bytes, SkipUtf8LikeTheLibrary))
        << testing::PrintToString(bytes);
  }
}

// The bytes just outside the range a GBK character may end with (below 0x40, 0x7F, 0xFF) never go
// with a broken lead byte: each stays as it was, or stands alone.
TEST(GbkTest, ALeadByteTakesNoByteOutsideTheTrailRange) {
  const struct {
    const char* gbk;
    const char* utf8;
  } cases[] = {
      {"a\xCB=b", "a?=b"},
      {"a\xCB\x3F" "b", "a??b"},
      {"a\xCB\x7F" "b", "a?\x7F" "b"},
      {"a\xCB\xFF" "b", "a??b"},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::GbkToUtf8(c.gbk), c.utf8) << c.utf8;
}

TEST(Utf16Test, CountsUnitsAndCutsOnCharacterBoundaries) {
  EXPECT_EQ(rtl::Utf16Length("ab宋"), 3u);
  EXPECT_EQ(rtl::Utf16Length("\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(rtl::CutToUtf16Units("a\xF0\x9F\x98\x80", 2), "a");
  EXPECT_EQ(rtl::Utf16ToUtf8(rtl::Utf8ToUtf16("x宋\xF0\x9F\x98\x80")), "x宋\xF0\x9F\x98\x80");
  EXPECT_EQ(rtl::CutToGbkBytes("宋体", 3), "宋");
}

TEST(Utf32Test, CodePointsBothWaysWithMalformedBytesReplaced) {
  EXPECT_EQ(rtl::Utf8ToUtf32("a宋\xF0\x9F\x98\x80"), (std::u32string{U'a', U'宋', U'\U0001F600'}));
  EXPECT_EQ(rtl::Utf32ToUtf8(U"a宋\U0001F600"), "a宋\xF0\x9F\x98\x80");
  // A stray continuation byte, a cut sequence and a lead byte no sequence starts with: one
  // replacement character per byte, the text around them kept.
  EXPECT_EQ(rtl::Utf8ToUtf32("x\x80y\xE5\xAE"), (std::u32string{U'x', 0xFFFD, U'y', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(rtl::Utf8ToUtf32("\xF8z"), (std::u32string{0xFFFD, U'z'}));
  // Values that are not characters do not become bytes that are not UTF-8.
  EXPECT_EQ(rtl::Utf32ToUtf8(std::u32string{0x110000, 0xD800, U'k'}), "\xEF\xBF\xBD\xEF\xBF\xBDk");
}

struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(StrToIntTest, FollowsTheClassLibraryRules) {
  const IntCase cases[] = {
      {"28", true, 28},          {" 28", true, 28},        {"28 ", false, 0},
      {"", false, 0},            {"-5", true, -5},         {"+7", true, 7},
      {"$FF", true, 255},        {"0xff", true, 255},      {"0XFF", true, 255},
      {"xA", true, 10},          {"$FFFFFFFF", true, -1},  {"$0000000FF", true, 255},
      {"$100000000", false, 0},  {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
      {"12a", false, 0},         {"-", false, 0},          {"$", false, 0},
      {"0x", false, 0},          {"- 5", false, 0},        {"-$10", true, -16},
  };
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(rtl::TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(rtl::StrToIntDef(c.text, -99), c.ok ? c.value : -99) << '"' << c.text << '"';
  }
}

TEST(StrToIntTest, DecimalOnlyRefusesEveryHexadecimalSpelling) {
  const IntCase cases[] = {
      {"28", true, 28},      {" -5", true, -5},   {"+7", true, 7},
      {"-2147483648", true, INT32_MIN},           {"2147483648", false, 0},
      {"0x10", false, 0},    {"$1F", false, 0},   {"x20", false, 0},
      {"-$10", false, 0},    {"28 ", false, 0},   {"", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(rtl::TryDecimalStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(rtl::DecimalStrToIntDef(c.text, -99), c.ok ? c.value : -99) << '"' << c.text << '"';
  }
}

TEST(StringListTest, TextEndsEveryLineWithCrLf) {
  rtl::TStringList sl;
  sl.Add("[Login]");
  sl.Add("Session=x");
  EXPECT_EQ(sl.Text(), "[Login]\r\nSession=x\r\n");
  sl.SetText("a\r\nb\nc\rd\r\n");
  ASSERT_EQ(sl.Count(), 4);
  EXPECT_EQ(sl[3], "d");
}

TEST(SystemTest, GuidHasTheTextFormAndDiffers) {
  std::string a = rtl::CreateGuidString();
  std::string b = rtl::CreateGuidString();
  ASSERT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a[9], '-');
  EXPECT_EQ(a.back(), '}');
  EXPECT_NE(a, b);
}

TEST(SystemTest, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(rtl::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(rtl::LowerAscii("AbC宋"), "abc宋");
}

}  // namespace
