// The test helpers themselves: the PNG a strip is painted into and the Skin.xml a table builds.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>

#include "support/TestPng.h"
#include "support/TestSkin.h"

using namespace testsupport;

namespace {

// Reads the whole file in binary, 4096 bytes at a time; a file that can't be opened gives an empty
// string, which the decode assertion then rejects.
std::string ReadFile(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
  }
  return data;
}

TEST(TestPng, KnownCrcs) {
  EXPECT_EQ(Crc32("IEND"), 0xAE426082u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

TEST(TestPng, StripRoundTrip) {
  TTempProgramFolder folder;
  const std::string path = folder.Path() + "/strip.png";
  // Cells are 5 pixels wide and 3 high, four side by side, so the picture is 20×3; the loop checks
  // each cell's left pixel in row 0 and its right-most pixel (cell*5+4) in row 2.
  ASSERT_TRUE(PaintStrip(path, 5, 3, 4));
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(DecodeStoredPng(ReadFile(path), w, h, px));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 3);
  for (int cell = 0; cell < 4; ++cell) {
    EXPECT_EQ(px[size_t(cell * 5)], CellColor(cell));
    EXPECT_EQ(px[size_t(2 * w + cell * 5 + 4)], CellColor(cell));
  }
  // With the last flag the two 2×2 cells come out stacked as 2×4; px[7] is the bottom-right pixel,
  // so both a half-transparent and a fully transparent colour survive unchanged.
  ASSERT_TRUE(PaintStrip(path, 2, 2, {0x80112233, 0x00000000}, true));
  ASSERT_TRUE(DecodeStoredPng(ReadFile(path), w, h, px));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(px[0], 0x80112233u);
  EXPECT_EQ(px[7], 0u);
}

TEST(TestPng, LargePicturesSpanSeveralStoredBlocks) {
  std::vector<uint32_t> px(200 * 200);
  // Every pixel has its own value, so any lost or reordered piece breaks the comparison; 200 rows
  // of 800 bytes exceed one stored block.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i);
  const std::string png = EncodePng(200, 200, px);
  int w, h;
  std::vector<uint32_t> back;
  ASSERT_TRUE(DecodeStoredPng(png, w, h, back));
  EXPECT_EQ(back, px);
  std::string broken = png;
  // One flipped bit mid-file must make decoding fail instead of returning altered pixels.
  broken[png.size() / 2] ^= 1;
  EXPECT_FALSE(DecodeStoredPng(broken, w, h, back));
}

TEST(TestSkin, TablePathsBuildTheElementsInOrder) {
  // Rows are path, attribute, value. An empty path is the root, #name sets the name attribute, a
  // repeated path reuses its element, [n] orders siblings by index and not by table order, and an
  // empty attribute still creates the element.
  const std::string xml = BuildSkinXml({
      {"", "size", "1,2"},
      {"toolbar/toolbtn#backbtn", "caption", "a"},
      {"toolbar/toolbtn#homebtn", "caption", "b"},
      {"toolbar/toolbtn#backbtn", "visible", "true"},
      {"backpanel/item[2]", "image", "two"},
      {"backpanel/item[1]", "image", "one"},
      {"empty", "", ""},
  });
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "skinxml");
  EXPECT_STREQ(root.attribute("size").value(), "1,2");
  pugi::xml_node back = root.child("toolbar").first_child();
  EXPECT_STREQ(back.attribute("name").value(), "backbtn");
  EXPECT_STREQ(back.attribute("visible").value(), "true");
  EXPECT_STREQ(back.next_sibling().attribute("name").value(), "homebtn");
  EXPECT_STREQ(root.child("backpanel").first_child().attribute("image").value(), "one");
  EXPECT_STREQ(root.child("backpanel").last_child().attribute("image").value(), "two");
  EXPECT_TRUE(root.child("empty"));
}

}  // namespace
