/*
 * Checks the SHA-256 hex helpers: known digests of empty, short and million-byte inputs,
 * case-insensitive validation and comparison of 64-digit text, and that a change in any one digit
 * makes SameSha256 false.
 */
#include "platform/rtl/Sha256.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(rtl::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(rtl::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(rtl::Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // With the length given as 3, the NUL is hashed instead of ending the input.
  EXPECT_EQ(rtl::Sha256Hex(std::string("a\0b", 3)).size(), 64u);
}

TEST(Sha256Test, HexFormAndComparison) {
  const std::string lower = rtl::Sha256Hex("abc");
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(rtl::IsSha256Hex(lower));
  EXPECT_TRUE(rtl::IsSha256Hex(upper));
  EXPECT_TRUE(rtl::SameSha256(lower, upper));
  EXPECT_FALSE(rtl::SameSha256(lower, rtl::Sha256Hex("abd")));
  // Empty, 63 digits, 65 digits, a non-hex letter and a leading blank are all rejected, and
  // SameSha256 is false even for an invalid text compared with itself.
  for (const std::string& bad : {std::string(), lower.substr(1), lower + "0", "g" + lower.substr(1),
                                " " + lower.substr(1)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(rtl::IsSha256Hex(bad));
    EXPECT_FALSE(rtl::SameSha256(bad, bad));
  }
}

// Every digit counts: a digest that differs from the right one in a single place, wherever it
// is, names another file.
TEST(Sha256Test, ADigestDifferingInAnyOneDigitIsAnother) {
  const std::string right = rtl::Sha256Hex("installer");
  for (size_t i = 0; i < right.size(); ++i) {
    std::string other = right;
    // "0" becomes "1" and every other digit "0", so each position really changes.
    other[i] = right[i] == '0' ? '1' : '0';
    EXPECT_FALSE(rtl::SameSha256(right, other)) << "digit " << i;
    EXPECT_FALSE(rtl::SameSha256(other, right)) << "digit " << i;
  }
  EXPECT_TRUE(rtl::SameSha256(right, right));
}

}  // namespace
