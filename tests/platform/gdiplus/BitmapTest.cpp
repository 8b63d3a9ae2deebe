// Bitmaps: straight pixels, locks, exact copies and loading every picture format.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdiplus/GdiPlus.h"
#include "support/TestPng.h"

using namespace gp;

namespace {

constexpr ARGB kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("qelm_gdiplus_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

// A 2 x 1 GIF, red then blue (hand-assembled: 2-colour table, LZW codes clear, 0, 1, end).
const unsigned char kGif2x1[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  //
                                 0xFF, 0, 0, 0, 0, 0xFF,                                 //
                                 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,                        //
                                 2, 2, 0x44, 0x0A, 0, 0x3B};

}  // namespace

TEST(BitmapTest, CreatedEmptyIsTransparentWithFourBytesPerPixel) {
  IGPBitmap b = TGPBitmap::Create(3, 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetHeight(), 2);
  EXPECT_EQ(b->GetPixelFormat(), 0x26200A);
  TBitmapLock lock(*b, TLockMode::Read);
  EXPECT_EQ(lock.Stride, 12);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(lock.Scan0[i], 0) << i;
}

TEST(BitmapTest, BytesInMemoryAreBlueGreenRedAlpha) {
  IGPBitmap b = TGPBitmap::Create(2, 2);
  b->SetPixel(1, 1, MakeARGB(0x40, 0x11, 0x22, 0x33));
  TBitmapLock lock(*b, TLockMode::Read);
  const uint8_t* p = lock.Row(1) + 4;
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[1], 0x22);
  EXPECT_EQ(p[2], 0x11);
  EXPECT_EQ(p[3], 0x40);
}

TEST(BitmapTest, SidesBelowZeroGiveAnEmptyBitmapAndHugeSidesFail) {
  IGPBitmap b = TGPBitmap::Create(-5, 4);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 0);
  EXPECT_EQ(b->GetPixel(0, 0), 0u);
  EXPECT_FALSE(TGPBitmap::Create(MaxBitmapSide + 1, 1));
}

TEST(BitmapTest, LockOfARectangleStartsAtItsCornerAndWritesStay) {
  IGPBitmap b = TGPBitmap::Create(4, 3);
  {
    TBitmapLock lock(*b, TGPRect{1, 1, 10, 10}, TLockMode::Write);  // clipped to 3 x 2
    EXPECT_EQ(lock.Width, 3);
    EXPECT_EQ(lock.Height, 2);
    EXPECT_EQ(lock.Stride, 16);
    lock.At(0, 0) = kRed;
    lock.At(2, 1) = kBlue;
  }
  EXPECT_EQ(b->GetPixel(1, 1), kRed);
  EXPECT_EQ(b->GetPixel(3, 2), kBlue);
  EXPECT_EQ(b->GetPixel(0, 0), 0u);
}

TEST(BitmapTest, DrawingLeavesUntouchedTranslucentPixelsExact) {
  // Straight (alpha 10, red 200) cannot survive a premultiplied round trip; pixels the drawing
  // does not touch must keep it anyway, and pixels written after drawing must reach the next draw.
  IGPBitmap b = TGPBitmap::Create(4, 1);
  b->SetPixel(0, 0, MakeARGB(10, 200, 7, 3));
  {
    TGPGraphics g(*b);
    g.FillRectangle(kGreen, TGPRectF(3, 0, 1, 1));
    b->SetPixel(1, 0, MakeARGB(1, 255, 255, 255));
    g.FillRectangle(kBlue, TGPRectF(2, 0, 1, 1));
  }
  EXPECT_EQ(b->GetPixel(0, 0), MakeARGB(10, 200, 7, 3));
  EXPECT_EQ(b->GetPixel(1, 0), MakeARGB(1, 255, 255, 255));
  EXPECT_EQ(b->GetPixel(2, 0), kBlue);
  EXPECT_EQ(b->GetPixel(3, 0), kGreen);
}

TEST(BitmapTest, CopyPixelsIsExactAndClipsBothSides) {
  IGPBitmap src = TGPBitmap::Create(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src->SetPixel(x, y, MakeARGB(uint8_t(x * 50 + y), uint8_t(x), uint8_t(y), 9));
  IGPBitmap dst = TGPBitmap::Create(3, 3);
  // Source (1, 1)-(4, 4) clipped to 2 x 2, placed at (-1, 0): only its right column lands, at x 0.
  CopyPixels(*dst, -1, 0, *src, TGPRect{1, 1, 3, 3});
  EXPECT_EQ(dst->GetPixel(0, 0), src->GetPixel(2, 1));
  EXPECT_EQ(dst->GetPixel(0, 1), src->GetPixel(2, 2));
  EXPECT_EQ(dst->GetPixel(1, 0), 0u);
  EXPECT_EQ(dst->GetPixel(0, 2), 0u);
}

TEST(BitmapTest, CloneOutsideTheBitmapIsTransparent) {
  IGPBitmap src = TGPBitmap::Create(2, 2);
  src->Fill(kRed);
  IGPBitmap part = src->Clone(TGPRect{1, 0, 3, 2});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetWidth(), 3);
  EXPECT_EQ(part->GetPixel(0, 1), kRed);
  EXPECT_EQ(part->GetPixel(1, 1), 0u);
}

struct TFormatCase {
  const char* name;
  TImageFileFormat format;
  bool alpha;
  int tolerance;  // JPEG is lossy
};

class BitmapFormatTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(BitmapFormatTest, SavedPictureLoadsBackWithItsPixels) {
  const TFormatCase& c = GetParam();
  // A 16 x 16 picture: left half red, right half blue; the top-left pixel half transparent
  // where the format keeps alpha.
  IGPBitmap b = TGPBitmap::Create(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->SetPixel(x, y, x < 8 ? kRed : kBlue);
  if (c.alpha) b->SetPixel(0, 0, MakeARGB(128, 255, 0, 0));
  auto path = TempDir() / (std::string("pic.") + c.name);
  std::string error;
  ASSERT_TRUE(b->SaveToFile(path.string(), c.format, &error)) << error;

  IGPBitmap loaded = TGPBitmap::FromFile(path.string(), &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->GetWidth(), 16);
  EXPECT_EQ(loaded->GetHeight(), 16);
  auto near = [&](ARGB got, ARGB want) {
    for (int shift : {0, 8, 16, 24})
      if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > c.tolerance) return false;
    return true;
  };
  EXPECT_TRUE(near(loaded->GetPixel(3, 8), kRed)) << std::hex << loaded->GetPixel(3, 8);
  EXPECT_TRUE(near(loaded->GetPixel(12, 8), kBlue)) << std::hex << loaded->GetPixel(12, 8);
  if (c.alpha) {
    EXPECT_EQ(AlphaOf(loaded->GetPixel(0, 0)), 128);
  }
  std::filesystem::remove_all(path.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapFormatTest,
                         ::testing::Values(TFormatCase{"png", TImageFileFormat::Png, true, 0},
                                           TFormatCase{"bmp", TImageFileFormat::Bmp, false, 0},
                                           TFormatCase{"jpg", TImageFileFormat::Jpeg, false, 40},
                                           TFormatCase{"ico", TImageFileFormat::Ico, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, LoadsGif) {
  auto path = TempDir() / "pic.gif";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kGif2x1), sizeof kGif2x1);
  std::string error;
  IGPBitmap b = TGPBitmap::FromFile(path.string(), &error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->GetWidth(), 2);
  EXPECT_EQ(b->GetPixel(0, 0), kRed);
  EXPECT_EQ(b->GetPixel(1, 0), kBlue);
  std::filesystem::remove_all(path.parent_path());
}

TEST(BitmapTest, LoadsFromMemory) {
  IGPBitmap b = TGPBitmap::FromMemory(kGif2x1, sizeof kGif2x1);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetPixel(1, 0), kBlue);
}

// Icons as sites serve them, in files named as the favicon cache names them: bitmap or PNG
// pictures, several sizes; the largest picture that decodes is the one read.
TEST(BitmapTest, IconsWithBitmapOrPngPicturesLoadWhateverTheFileIsNamed) {
  using testsupport::TIcoPicture;
  auto flat = [](int side, ARGB c, bool png) { return TIcoPicture{side, side, std::vector<uint32_t>(size_t(side * side), c), png}; };
  std::string brokenPng = testsupport::EncodeIco({flat(48, kRed, true), flat(16, kBlue, false)});
  brokenPng[6 + 32 + 20] ^= 0x55;  // the PNG picture's header no longer checks out
  const struct {
    const char* name;
    std::string ico;
    int side;  // 0: no picture
    ARGB colour;
  } cases[] = {
      {"one bitmap", testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kGreen)), 16, kGreen},
      {"one PNG", testsupport::EncodeIco(32, 32, std::vector<uint32_t>(1024, kBlue), true), 32, kBlue},
      {"bitmap 16 and PNG 32", testsupport::EncodeIco({flat(16, kRed, false), flat(32, kBlue, true)}), 32, kBlue},
      {"PNG 256 and bitmap 32", testsupport::EncodeIco({flat(256, kGreen, true), flat(32, kRed, false)}), 256, kGreen},
      {"a broken PNG, then a bitmap", brokenPng, 16, kBlue},
      {"a picture past the end", testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kGreen), true).substr(0, 60), 0, 0},
      {"no pictures", std::string("\0\0\1\0\0\0", 6), 0, 0},
  };
  const auto dir = TempDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "www.a.test_favicon.png";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(c.ico.data(), std::streamsize(c.ico.size()));
    for (IGPBitmap b : {TGPBitmap::FromFile(path.string()), TGPBitmap::FromMemory(c.ico.data(), c.ico.size())}) {
      if (c.side == 0) {
        EXPECT_FALSE(b);
        continue;
      }
      ASSERT_TRUE(b);
      EXPECT_EQ(b->GetWidth(), c.side);
      EXPECT_EQ(b->GetHeight(), c.side);
      EXPECT_EQ(b->GetPixel(c.side / 2, c.side / 2), c.colour);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(BitmapTest, MissingOrBrokenFilesGiveNoBitmapAndAReason) {
  std::string error;
  EXPECT_FALSE(TGPBitmap::FromFile("/nonexistent/dir/x.png", &error));
  EXPECT_FALSE(error.empty());

  auto path = TempDir() / "broken.png";
  std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n but not really";
  error.clear();
  EXPECT_FALSE(TGPBitmap::FromFile(path.string(), &error));
  EXPECT_FALSE(error.empty());
  const char junk[] = "not a picture at all";
  EXPECT_FALSE(TGPBitmap::FromMemory(junk, sizeof junk));
  EXPECT_FALSE(TGPBitmap::FromMemory(junk, 0));
  std::filesystem::remove_all(path.parent_path());
}

namespace {

// A run-length bitmap of w x h pixels that ends at once: a few bytes that a loader takes for a
// whole picture, every pixel it never drew transparent.
std::string RunLengthBitmap(int32_t w, int32_t h) {
  std::string b = "BM";
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) b += char(v & 0xFF);
  };
  put(60, 4), put(0, 4), put(58, 4);                     // file size, reserved, pixels at 58
  put(40, 4), put(uint32_t(w), 4), put(uint32_t(h), 4);  // info header
  put(1, 2), put(8, 2), put(1, 4), put(2, 4);            // planes, 8 bits, run lengths, 2 bytes
  put(2835, 4), put(2835, 4), put(1, 4), put(0, 4);      // resolution, one colour
  put(0x00FF0000u, 4);                                   // the colour table: red
  b += std::string("\0\1", 2);                          // end of the picture
  return b;
}

}  // namespace

// A header states the sides and the loaders make room for them before reading a pixel: a file
// of 60 bytes from a site's favicon asked for 4100 x 4100 pixels (and one of 30000 x 30000 for
// gigabytes). Such a picture is refused before anything is allocated for it.
TEST(BitmapTest, APictureOfMoreThanSixteenMegapixelsIsRefusedUnread) {
  std::ifstream in(std::string(QELM_TEST_DATA) + "/rle_bitmap_4100x4100.bmp", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file, RunLengthBitmap(4100, 4100));
  std::string error;
  EXPECT_FALSE(TGPBitmap::FromMemory(file.data(), file.size(), &error));
  EXPECT_EQ(error, "picture too large");
  // One row more than the limit is refused; the limit itself and small ones load.
  const struct {
    int32_t w, h;
    bool loads;
  } cases[] = {{4096, 4097, false}, {4096, 4096, true}, {3, 2, true}, {30000, 30000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::string bmp = RunLengthBitmap(c.w, c.h);
    error.clear();
    IGPBitmap b = TGPBitmap::FromMemory(bmp.data(), bmp.size(), &error);
    EXPECT_EQ(bool(b), c.loads) << error;
    if (b) EXPECT_EQ(b->GetWidth(), c.w);
  }
}

// Files the fuzzer made, whose headers state sizes far past their bytes: the loaders would make
// room for gigabytes before finding the bytes missing. Each is refused before any loader sees it.
TEST(BitmapTest, HeadersThatStateMoreThanTheFileHoldsAreRefusedUnread) {
  auto read = [](const char* name) {
    std::ifstream in(std::string(QELM_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const uint64_t before = TGPBitmap::IconPictureDecodes();
  const std::string ico = read("icon_header_and_colours_past_its_end.ico");
  ASSERT_EQ(ico.size(), 1464u);
  EXPECT_FALSE(TGPBitmap::FromMemory(ico.data(), ico.size()));
  EXPECT_EQ(TGPBitmap::IconPictureDecodes(), before);
  for (const char* name :
       {"bitmap_header_of_2852170410_bytes.bmp", "bitmap_pixels_past_its_end.bmp", "bitmap_colours_past_its_end.bmp"}) {
    SCOPED_TRACE(name);
    const std::string bmp = read(name);
    ASSERT_GE(bmp.size(), 55u);
    std::string error;
    EXPECT_FALSE(TGPBitmap::FromMemory(bmp.data(), bmp.size(), &error));
    EXPECT_EQ(error, "not a picture");  // the loader's own reasons name what it found missing
  }
  // The same rule in a small good bitmap whose pixels are said to start past its end.
  std::string farPixels = RunLengthBitmap(3, 2);
  farPixels.replace(10, 4, std::string("\xE8\x03\0\0", 4));
  std::string error;
  EXPECT_FALSE(TGPBitmap::FromMemory(farPixels.data(), farPixels.size(), &error));
  EXPECT_EQ(error, "not a picture");
  // A GIF of a 16 x 20 screen whose frame states 14406 x 24889 pixels: the loader makes room
  // for the frame, and the screen's size, checked when it is prepared, says nothing of it.
  const std::string gif = read("gif_frame_past_the_limit.gif");
  error.clear();
  EXPECT_FALSE(TGPBitmap::FromMemory(gif.data(), gif.size(), &error));
  EXPECT_EQ(error, "picture too large");
}

namespace {

// An icon whose directory entries (each claiming 256 x 256) point at pictures given as bytes:
// entries[i] is the index of the picture entry i names, so many entries may share one.
std::string IcoOf(const std::vector<std::string>& pictures, const std::vector<size_t>& entries) {
  auto le = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) s.push_back(char(v & 0xFF));
  };
  std::string ico;
  le(ico, 0, 2), le(ico, 1, 2), le(ico, uint32_t(entries.size()), 2);
  std::vector<uint32_t> offsets;
  uint32_t at = uint32_t(6 + 16 * entries.size());
  for (const std::string& p : pictures) offsets.push_back(at), at += uint32_t(p.size());
  for (size_t e : entries) {
    ico.append({0, 0, 0, 0});  // 256 x 256, no palette, reserved
    le(ico, 1, 2), le(ico, 32, 2), le(ico, uint32_t(pictures[e].size()), 4), le(ico, offsets[e], 4);
  }
  for (const std::string& p : pictures) ico += p;
  return ico;
}

std::string PictureOf(const std::string& oneIco) { return oneIco.substr(6 + 16); }

}  // namespace

// Hostile icons: many entries naming one picture, pictures whose headers claim huge sides,
// thousands of distinct broken pictures. Each distinct picture is decoded at most once, huge
// ones never, only the best few at all, and the right picture is still the one read.
TEST(BitmapTest, IconsOfManyEntriesDecodeFewPictures) {
  const std::string png32 = PictureOf(testsupport::EncodeIco(32, 32, std::vector<uint32_t>(1024, kBlue), true));
  const std::string bmp16 = PictureOf(testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kGreen)));
  std::string hugePng = png32;  // IHDR: 2000 x 2000, its data left as it was
  for (int side : {16, 20}) hugePng.replace(size_t(side), 4, std::string("\0\0\x07\xD0", 4));
  std::string hugeBmp = bmp16.substr(0, 40);  // info header: 2000 x (2 x 2000), no pixels
  hugeBmp.replace(4, 8, std::string("\xD0\x07\0\0\xA0\x0F\0\0", 8));
  std::string brokenPng48 = PictureOf(testsupport::EncodeIco(48, 48, std::vector<uint32_t>(48 * 48, kRed), true));
  brokenPng48.replace(40, 20, std::string(20, 'x'));  // the picture data past its header
  std::vector<size_t> manyOfOne(200, 0);
  // The icon loader makes room for the header and the colour table a bitmap picture states
  // before it reads them (found by the fuzzer: 1.9 GB asked for by a file of 1464 bytes).
  std::string longHeader = PictureOf(testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kRed)));
  longHeader.replace(0, 4, std::string("\xFF\xCC\x66\x33", 4));
  std::string manyColours = bmp16;
  manyColours.replace(32, 4, std::string("\x90\x00\x11\x5C", 4));

  struct Case {
    const char* name;
    std::vector<std::string> pictures;
    std::vector<size_t> entries;
    int side;  // 0: no picture
    ARGB colour;
    uint64_t decodes;
  };
  std::vector<Case> cases;
  {
    std::vector<size_t> e = manyOfOne;
    e.insert(e.end(), {1, 2, 3});
    cases.push_back({"200 entries of a huge PNG, a huge bitmap, bitmap 16, PNG 32", {hugePng, hugeBmp, bmp16, png32}, e, 32,
                     kBlue, 1});
  }
  {
    std::vector<size_t> e = manyOfOne;
    e.push_back(1);
    cases.push_back({"200 entries of one broken PNG 48, bitmap 16", {brokenPng48, bmp16}, e, 16, kGreen, 2});
  }
  cases.push_back({"a red bitmap whose header ends past its bytes, bitmap 16", {longHeader, bmp16}, {0, 1}, 16, kGreen, 1});
  cases.push_back({"a bitmap whose colour table ends past its bytes, bitmap 16", {manyColours, bmp16}, {0, 1}, 16, kGreen, 1});
  {
    std::vector<std::string> pictures(3000, brokenPng48);
    std::vector<size_t> e;
    for (size_t i = 0; i < pictures.size(); ++i) e.push_back(i);
    cases.push_back({"3000 distinct broken pictures", pictures, e, 0, 0, 4});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ico = IcoOf(c.pictures, c.entries);
    const uint64_t before = TGPBitmap::IconPictureDecodes();
    IGPBitmap b = TGPBitmap::FromMemory(ico.data(), ico.size());
    EXPECT_EQ(TGPBitmap::IconPictureDecodes() - before, c.decodes);
    if (c.side == 0) {
      EXPECT_FALSE(b);
      continue;
    }
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), c.side);
    EXPECT_EQ(b->GetPixel(c.side / 2, c.side / 2), c.colour);
  }
}
