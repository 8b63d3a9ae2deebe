// The search box's query addresses: every engine with texts that need escaping, and the
// endpoints as User.ini sets them.
#include <gtest/gtest.h>

#include "platform/rtl/System.h"
#include "shell/uSearch.h"
#include "shell/uShellConfig.h"
#include "support/TestSkin.h"

// The endpoints table is indexed by e.engine, so swBaidu, swGoogle and swTaobao must be 0, 1 and 2
// in that order. Each of the 3 engines is crossed with each of the 9 texts, 27 checks in all, and
// a failure names the raw text.
TEST(SearchTest, QueryAddressOfEveryEngineAndText) {
  // Letters and the unreserved characters -._~ pass unchanged, a space becomes %20 and not +, and
  // reserved characters, % itself included, are percent-encoded, so "%s" reaches the query as
  // plain text. A non-ASCII text gets one %XX for each of its UTF-8 bytes.
  const struct {
    const char* text;
    const char* encoded;
  } texts[] = {
      {"abc", "abc"},
      {"a b", "a%20b"},
      {"c++", "c%2B%2B"},
      {"a&b=c#d", "a%26b%3Dc%23d"},
      {"100%", "100%25"},
      {"%s", "%25s"},
      {"百度", "%E7%99%BE%E5%BA%A6"},
      {"-._~", "-._~"},
      {"a/b?c", "a%2Fb%3Fc"},
  };
  const struct {
    TSreachWeb engine;
    const char* prefix;
  } engines[] = {
      {swBaidu, "https://www.baidu.com/s?wd="},
      {swGoogle, "https://www.google.com/search?q="},
      {swTaobao, "https://s.taobao.com/browse/search_auction.htm?q="},
  };
  const char* endpoints[] = {"https://www.baidu.com", "https://www.google.com", "https://s.taobao.com"};
  for (const auto& e : engines)
    for (const auto& t : texts)
      EXPECT_EQ(BuildSreachURL(endpoints[e.engine], e.engine, t.text), std::string(e.prefix) + t.encoded)
          << t.text;
}

TEST(SearchTest, EndpointsComeFromUserIniWithHttpsDefaults) {
  testsupport::TTempProgramFolder folder;
  LoadConfig(folder.Path());
  EXPECT_EQ(g_SearchBaiduURL, "https://www.baidu.com");
  EXPECT_EQ(g_SearchGoogleURL, "https://www.google.com");
  EXPECT_EQ(g_SearchTaobaoURL, "https://s.taobao.com");
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                             "[ENDPOINTS]\r\nSEARCH_BAIDU=http://127.0.0.1:8080/\r\n"
                             "SEARCH_GOOGLE=file:///etc\r\nSEARCH_TAOBAO=HTTP://shop.test\r\n");
  LoadConfig(folder.Path());
  EXPECT_EQ(g_SearchBaiduURL, "http://127.0.0.1:8080");
  EXPECT_EQ(g_SearchGoogleURL, "https://www.google.com");
  EXPECT_EQ(g_SearchTaobaoURL, "http://shop.test");
  // The endpoints are process-wide globals, so reloading from a folder that does not exist leaves
  // them as a folder without files would for the tests that follow.
  LoadConfig(folder.Path() + "/missing");
}
