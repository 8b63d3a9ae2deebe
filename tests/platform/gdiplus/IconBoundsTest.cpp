// The icon reader never reads past the bytes it is given: favicons come from the network cut
// anywhere. Each icon is laid against a page that may not be read, so a read past its end
// faults in any build, not only under a memory checker.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdiplus/GdiPlus.h"
#include "support/TestPng.h"

using namespace gp;

namespace {

// Bytes that end where a page no one may read begins.
class TGuarded {
 public:
  explicit TGuarded(const std::string& bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    m_Size = (bytes.size() + page - 1) / page * page + page;
    void* p = mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    m_Map = static_cast<char*>(p);
    mprotect(m_Map + m_Size - page, page, PROT_NONE);
    m_Data = m_Map + m_Size - page - bytes.size();
    if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
  }
  ~TGuarded() {
    if (m_Map) munmap(m_Map, m_Size);
  }
  TGuarded(const TGuarded&) = delete;
  TGuarded& operator=(const TGuarded&) = delete;
  const char* Data() const { return m_Data; }

 private:
  char* m_Map = nullptr;
  char* m_Data = nullptr;
  size_t m_Size = 0;
};

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = char((v >> (8 * k)) & 0xFF);
}

// Every icon, cut at every length, and with its last picture cut to every length its entry
// then claims: read against the guard page.
void ReadEveryCut(const std::vector<std::string>& icons) {
  for (const std::string& ico : icons) {
    for (size_t n = 0; n <= ico.size(); ++n) {
      TGuarded g(ico.substr(0, n));
      TGPBitmap::FromMemory(g.Data(), n);
    }
    // The directory's last entry: its size and offset, then the picture cut as it says.
    const size_t count = uint8_t(ico[4]) | (uint8_t(ico[5]) << 8);
    const size_t entry = 6 + 16 * (count - 1);
    const size_t offset = uint8_t(ico[entry + 12]) | (uint8_t(ico[entry + 13]) << 8) |
                          (uint8_t(ico[entry + 14]) << 16) | (size_t(uint8_t(ico[entry + 15])) << 24);
    for (size_t k = 1; offset + k <= ico.size() && k <= 64; ++k) {
      std::string cut = ico.substr(0, offset + k);
      Put32(cut, entry + 8, uint32_t(k));
      TGuarded g(cut);
      TGPBitmap::FromMemory(g.Data(), cut.size());
    }
  }
}

}  // namespace

TEST(IconBoundsTest, CutIconsAreReadWithinTheirBytes) {
  using testsupport::TIcoPicture;
  const auto flat = [](int side, bool png) {
    return TIcoPicture{side, side, std::vector<uint32_t>(size_t(side * side), 0xFF336699u), png};
  };
  const std::vector<std::string> icons = {
      testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, 0xFF00FF00u)),
      testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, 0xFF0000FFu), true),
      testsupport::EncodeIco({flat(16, false), flat(24, true)}),
      testsupport::EncodeIco({flat(24, true), flat(16, false)}),
  };
  // The whole icon still reads: the guard page itself takes nothing away.
  for (const std::string& ico : icons) {
    TGuarded g(ico);
    EXPECT_TRUE(TGPBitmap::FromMemory(g.Data(), ico.size()));
  }
  // In a child, so a read past the end is this test's failure rather than the end of the run.
  EXPECT_EXIT((ReadEveryCut(icons), std::exit(0)), ::testing::ExitedWithCode(0), "");
}

// The old core header of a bitmap picture (12 bytes, 16-bit sides), cut in the same way.
TEST(IconBoundsTest, ACutCoreHeaderPictureIsReadWithinItsBytes) {
  std::string ico(6 + 16, '\0');
  ico[2] = 1, ico[4] = 1;
  ico[6] = 16, ico[7] = 16;
  std::string picture(12, '\0');
  Put32(picture, 0, 12);
  picture[4] = 16, picture[6] = 32, picture[8] = 1, picture[10] = 32;
  picture += std::string(16 * 16 * 4 + 16 * 4, '\x7F');
  Put32(ico, 6 + 8, uint32_t(picture.size()));
  Put32(ico, 6 + 12, uint32_t(ico.size()));
  ico += picture;
  EXPECT_EXIT((ReadEveryCut({ico}), std::exit(0)), ::testing::ExitedWithCode(0), "");
}
