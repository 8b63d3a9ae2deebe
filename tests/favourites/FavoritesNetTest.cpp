/*
 * Checks the favourites wire format and stream framing. Requests built from MakeHeader and
 * BuildMessage are compared byte for byte with golden files. The user field holds up to 200 GBK
 * bytes, and the tests check that its cut never splits a character and that reading it back never
 * passes the field. Payload values lose everything from a line break on, messages above the size
 * limit are not built, and result texts depend on both reply type and code. TFavoritesFramer
 * collects chunks, hands each whole message to a callback, and refuses a stream whose header is
 * broken.
 */
#include "favourites/uFavoritesNet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/rtl/Strings.h"

using namespace favourites;

namespace {

std::string Golden(const std::string& name) {
  // The file is read in binary. If it is missing, EXPECT_TRUE reports it and the empty result also
  // fails the comparison.
  std::ifstream in(std::string(QELM_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Msg(uint16_t type, std::string_view user, const std::string& payload) {
  return BuildMessage(MakeHeader(type, user), payload);
}

// 一 is two bytes in GBK, "a" one.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(FavoritesNet, EveryRequestAndTheHeartbeatMatchTheirGoldenBytes) {
  struct {
    const char* File;
    std::string Bytes;
  } rows[] = {
      {"reg_7001.bin", Msg(FavoritesReg, "u1", RegPayload("u1", "p1"))},
      {"online_7002.bin", Msg(FavoritesOnline, "u1", OnlinePayload("u1", "p1"))},
      {"upload_7004.bin", Msg(FavoritesUpload, "u1", UploadPayload("n1", "i1", "<x/>"))},
      {"downlist_7005.bin", Msg(FavoritesDownlist, "u1", "")},
      {"clear_7006.bin", Msg(FavoritesClear, "u1", "")},
      {"delete_7007.bin", Msg(FavoritesDelete, "u1", DeletePayload("u1", "f1"))},
      {"download_7008.bin", Msg(FavoritesDownload, "u1", DownloadPayload("u1", "f1"))},
      {"hit_9000.bin", Msg(FavoritesHit, "", "")},
  };
  for (auto& row : rows) EXPECT_EQ(row.Bytes, Golden(row.File)) << row.File;
  std::string online = Golden("online_7002.bin");
  // Byte 16 is the user field's length byte; "u1" gives 2.
  EXPECT_EQ(online[16], 2);  // UserID's length byte
  int32_t size;
  // DataSize sits at offset 220 of a 224-byte header and counts only the payload.
  std::memcpy(&size, online.data() + 220, 4);
  EXPECT_EQ(size, static_cast<int32_t>(online.size()) - 224);
}

// 101 of 一 are 202 GBK bytes. The header keeps 200 bytes (100 characters), while the payload keeps
// the account whole.
TEST(FavoritesNet, AccountOf101ChineseCharactersIsCutInTheHeaderAndWholeInThePayload) {
  std::string account = Repeat("一", 101);
  TFavoritesOutPacketed h = MakeHeader(FavoritesOnline, account);
  EXPECT_EQ(h.UserID[0], 200);
  EXPECT_EQ(HeaderUserID(h), Repeat("一", 100));
  std::string payload = OnlinePayload(account, "p");
  EXPECT_NE(payload.find(rtl::Utf8ToGbk("UserID=" + account + "\r\n")), std::string::npos);
}

TEST(FavoritesNet, MixedTextsNearTheLimitNeverSplitACharacter) {
  // 199 ASCII bytes then a two-byte character: 201 bytes, cut to 199.
  // 198 ASCII then one character: exactly 200. 197 then two: 201, cut to 199.
  struct {
    std::string Text;
    size_t Expected;
  } rows[] = {
      {Repeat("a", 199) + "一", 199},
      {Repeat("a", 198) + "一", 200},
      {Repeat("a", 197) + "一一", 199},
      {Repeat("a", 201), 200},
  };
  for (auto& row : rows) {
    TFavoritesOutPacketed h = MakeHeader(FavoritesReg, row.Text);
    EXPECT_EQ(h.UserID[0], row.Expected);
    EXPECT_EQ(HeaderUserID(h), rtl::CutToGbkBytes(row.Text, 200));
    // The upload block is two 201-byte fields, a length byte plus 200 bytes each, so the second
    // length byte is at 201. The empty XML adds nothing.
    std::string block = UploadPayload(row.Text, row.Text, "");
    ASSERT_EQ(block.size(), 402u);
    EXPECT_EQ(static_cast<uint8_t>(block[0]), row.Expected);
    EXPECT_EQ(static_cast<uint8_t>(block[201]), row.Expected);
    EXPECT_EQ(GetShortText(reinterpret_cast<const uint8_t*>(block.data())), HeaderUserID(h));
  }
}

// The length byte comes from the server: one above 200 still reads the field's 200 bytes, never
// the padding and DataSize behind it.
TEST(FavoritesNet, ALengthByteAbove200ReadsOnlyTheFieldsBytes) {
  const struct {
    uint8_t LengthByte;
    size_t Expected;
  } rows[] = {{199, 199}, {200, 200}, {201, 200}, {255, 200}};
  for (auto& row : rows) {
    TFavoritesOutPacketed h = MakeHeader(FavoritesOnline, std::string(200, 'a'));
    // Distinct filler behind the field shows any read past the 200 bytes.
    std::memset(h.Pad2, 'p', sizeof h.Pad2);
    h.DataSize = 0x71717171;  // "qqqq"
    h.UserID[0] = row.LengthByte;
    EXPECT_EQ(HeaderUserID(h), std::string(row.Expected, 'a')) << int(row.LengthByte);
  }
}

TEST(FavoritesNet, ALineBreakInAValueCannotAddAKey) {
  // Each value is cut at its first line break: "u1\r\nUserID=evil" becomes "u1" and "f1\nX=1"
  // becomes "f1".
  std::string p = DeletePayload("u1\r\nUserID=evil", "f1\nX=1");
  EXPECT_EQ(p, "[Delete]\r\nUserID=u1\r\nFavoritesName=f1\r\n");
}

TEST(FavoritesNet, MessagesOverTwoMebibytesAreNotBuilt) {
  TFavoritesOutPacketed h = MakeHeader(FavoritesUpload, "u1");
  // The largest payload plus the 224-byte header is exactly 2097152 bytes. One byte more gives an
  // empty string.
  EXPECT_EQ(BuildMessage(h, std::string(FAVORITES_MAX_PAYLOAD, 'x')).size(), 2097152u);
  EXPECT_TRUE(BuildMessage(h, std::string(FAVORITES_MAX_PAYLOAD + 1, 'x')).empty());
}

TEST(FavoritesNet, ResultTextsAnswerOnlyTheirReply) {
  struct {
    uint16_t Type, Result;
    const char* Text;
  } rows[] = {
      {FavoritesOnline, 1003, "您登录的账号不存在!"},
      {FavoritesOnline, 1004, "您登录的账号和密码不匹配，请重新登录！"},
      {FavoritesOnline, 1005, "您登录的账号已经在线，不能重复登录!"},
      {FavoritesReg, 1009, "您注册的账号已经存在!"},
      {FavoritesReg, 1100, "目前网络收藏夹不对游客开放!"},
      {FavoritesDownload, 1006, "请您先进行登录！"},
      {FavoritesDownload, 1007, "网络收藏夹出错异常！"},
      {FavoritesDownload, 1008, "没有找到相应的网络收藏夹！"},
      {FavoritesDownlist, 1006, ""},
      {FavoritesDownlist, 1007, ""},
      {FavoritesOnline, 1009, ""},
      {FavoritesReg, 1003, ""},
      {FavoritesOnline, 0, ""},
      {FavoritesOnline, 4242, ""},
  };
  // The same code gives text under one reply type and nothing under another.
  for (auto& row : rows) EXPECT_EQ(ResultText(row.Type, row.Result), row.Text) << row.Type << " " << row.Result;
}

// ---- framing ----

namespace {

struct TSeen {
  std::vector<std::pair<uint16_t, std::string>> Messages;
  // The callback captures this, so the TSeen must outlive the appends. It copies n payload bytes
  // for each message.
  TFavoritesFramer::TDeliver Deliver() {
    return [this](const TFavoritesOutPacketed& h, const char* p, int32_t n) {
      Messages.emplace_back(h.MainType, std::string(p, static_cast<size_t>(n)));
    };
  }
};

// A size of -2 keeps the DataSize that BuildMessage wrote. Any other value overwrites it at offset
// 220, which makes the header lie.
std::string Reply(uint16_t type, std::string_view payload, uint32_t sign = SIGN_FAVORITES,
                  int32_t size = -2) {
  TFavoritesOutPacketed h = MakeHeader(type);
  h.Sign = sign;
  std::string out = BuildMessage(h, payload);
  if (size != -2) std::memcpy(out.data() + 220, &size, 4);
  return out;
}

}  // namespace

TEST(FavoritesFramer, TwoMessagesInOneChunkAreBothDelivered) {
  TFavoritesFramer f;
  TSeen seen;
  std::string two = Reply(FavoritesOnline, "") + Reply(FavoritesDownload, "abc");
  EXPECT_TRUE(f.Append(two.data(), two.size(), seen.Deliver()));
  ASSERT_EQ(seen.Messages.size(), 2u);
  EXPECT_EQ(seen.Messages[0].first, FavoritesOnline);
  EXPECT_EQ(seen.Messages[0].second, "");
  EXPECT_EQ(seen.Messages[1].second, "abc");
  // Pending is 0 after both messages, so no bytes are held back.
  EXPECT_EQ(f.Pending(), 0u);
}

TEST(FavoritesFramer, AMessageSplitOverThreeChunksIsDeliveredOnceAfterTheLast) {
  std::string m = Reply(FavoritesDownload, std::string(1000, 'z'));
  // Cuts inside the header, inside the payload, and one byte before the end.
  for (auto cuts : std::vector<std::pair<size_t, size_t>>{{100, 500}, {224, 225}, {1, m.size() - 1}}) {
    TFavoritesFramer f;
    TSeen seen;
    EXPECT_TRUE(f.Append(m.data(), cuts.first, seen.Deliver()));
    EXPECT_TRUE(f.Append(m.data() + cuts.first, cuts.second - cuts.first, seen.Deliver()));
    EXPECT_TRUE(seen.Messages.empty());
    EXPECT_TRUE(f.Append(m.data() + cuts.second, m.size() - cuts.second, seen.Deliver()));
    ASSERT_EQ(seen.Messages.size(), 1u);
    EXPECT_EQ(seen.Messages[0].second, std::string(1000, 'z'));
  }
}

TEST(FavoritesFramer, BrokenHeadersCloseTheStream) {
  struct {
    const char* Name;
    std::string Bytes;
  } rows[] = {
      {"bad sign", Reply(FavoritesOnline, "", 0xBBBBBBBA)},
      {"size -1", Reply(FavoritesOnline, "", SIGN_FAVORITES, -1)},
      {"size 2096929", Reply(FavoritesOnline, "", SIGN_FAVORITES, 2096929)},
  };
  for (auto& row : rows) {
    TFavoritesFramer f;
    TSeen seen;
    std::string good = Reply(FavoritesReg, "");
    EXPECT_TRUE(f.Append(good.data(), good.size(), seen.Deliver()));
    // The bad header fails Append, while the good message before it stays delivered. Pending is 0
    // afterwards, so the buffered bytes are dropped.
    EXPECT_FALSE(f.Append(row.Bytes.data(), row.Bytes.size(), seen.Deliver())) << row.Name;
    EXPECT_EQ(seen.Messages.size(), 1u) << row.Name;
    EXPECT_EQ(f.Pending(), 0u);
  }
  // The largest payload is still a message.
  TFavoritesFramer f;
  TSeen seen;
  std::string big = Reply(FavoritesDownload, std::string(FAVORITES_MAX_PAYLOAD, 'q'));
  EXPECT_TRUE(f.Append(big.data(), big.size(), seen.Deliver()));
  EXPECT_EQ(seen.Messages.size(), 1u);
}
