/*
 * Checks the endpoint helpers. NormalizeEndpoint reduces a URL to scheme, host and port, or else
 * returns the fallback. Every endpoint has a key and an https default that is already in normal
 * form. ReadEndpoint prefers a valid value from the [Endpoints] section of User.ini in the program
 * folder over the default.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "link/uEndpoints.h"
#include "support/TestSkin.h"

namespace {

struct NormalizeCase {
  const char* value;
  const char* expected;  // nullptr: the fallback
};

TEST(EndpointsTest, NormalizeKeepsOnlySchemeHostAndPort) {
  // Surrounding blanks and trailing slashes go, and the scheme is lowered while the host keeps its
  // case. Only http and https pass, and ports must lie in 1 to 65535. A path, query, user part,
  // empty or non-numeric port, or a space rejects the whole value.
  const NormalizeCase cases[] = {
      {"https://search.example", "https://search.example"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"  HTTPS://Host.Example//  ", "https://Host.Example"},
      {"http://h_1-a.example:65535", "http://h_1-a.example:65535"},
      {"", nullptr},
      {"file://x", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://host", nullptr},
      {"http://", nullptr},
      {"http://host/path", nullptr},
      {"http://host?q=1", nullptr},
      {"http://user@host", nullptr},
      {"http://host:", nullptr},
      {"http://host:0", nullptr},
      {"http://host:65536", nullptr},
      {"http://host:8a", nullptr},
      {"http://ho st", nullptr},
  };
  for (const auto& c : cases) {
    std::string got = NormalizeEndpoint(c.value, "https://fallback.example");
    EXPECT_EQ(got, c.expected ? c.expected : "https://fallback.example") << "value: " << c.value;
  }
}

TEST(EndpointsTest, EveryEndpointHasAKeyAndAnHttpsDefault) {
  for (int i = 0; i < kEndpointCount; ++i) {
    auto e = static_cast<TEndpoint>(i);
    EXPECT_FALSE(EndpointKey(e).empty());
    EXPECT_EQ(EndpointDefault(e).substr(0, 8), "https://");
    // Normalising each default against a junk fallback must give the default back, which proves it
    // is already normal.
    EXPECT_EQ(NormalizeEndpoint(EndpointDefault(e), "x"), EndpointDefault(e));
  }
  EXPECT_EQ(EndpointKey(TEndpoint::SearchQuestion), "SEARCH_QUESTION");
  EXPECT_EQ(EndpointKey(TEndpoint::Favicon), "FAVICON");
}

TEST(EndpointsTest, ReadEndpointTakesUserIniOrTheDefault) {
  testsupport::TTempProgramFolder dir;
  // With no User.ini present, the default is read.
  EXPECT_EQ(ReadEndpoint(dir.Path(), TEndpoint::SearchBaidu), "https://www.baidu.com");
  {
    std::ofstream f(dir.Path() + "/User.ini", std::ios::binary);
    // The key matches in lower case too, the trailing slash is normalised away, and the file URL
    // is refused, so Google falls back to its default.
    f << "[Endpoints]\r\nsearch_baidu=http://127.0.0.1:9000/\r\nSEARCH_GOOGLE=file:///etc\r\n";
  }
  EXPECT_EQ(ReadEndpoint(dir.Path(), TEndpoint::SearchBaidu), "http://127.0.0.1:9000");
  EXPECT_EQ(ReadEndpoint(dir.Path(), TEndpoint::SearchGoogle), "https://www.google.com");
}

}  // namespace
