// What Recent.ini brings in is held to the history's own limits: a file written by hand (or by
// another program) can hold an address or a title of any length.
#include "NavFixture.h"

namespace {

class HistoryReadLimitsTest : public NavFixture {};

TEST_F(HistoryReadLimitsTest, AnAddressReadFromTheFileIsCutToItsLimit) {
  const std::string longURL = "http://long.test/" + std::string(5000, 'p');
  WriteHistoryFile("[" + longURL + "]\r\nURL=" + longURL + "\r\nTitle=Long address\r\n");
  Start(false);
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].first, "Long address");
  EXPECT_EQ(history[0].second, longURL.substr(0, kHistoryTextUnits));
  ExpectHistoryAgrees();  // rewritten at start with the cut address
}

TEST_F(HistoryReadLimitsTest, ATitleReadFromTheFileIsCutToItsLimit) {
  const std::string longTitle(6000, 't');
  WriteHistoryFile("[http://t.test/]\r\nURL=http://t.test/\r\nTitle=" + longTitle + "\r\n");
  Start(false);
  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].first, std::string(kHistoryTextUnits, 't'));
  EXPECT_EQ(history[0].second, "http://t.test/");
  ExpectHistoryAgrees();
}

}  // namespace
