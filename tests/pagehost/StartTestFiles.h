// Pictures and folders for the start-page tests: flat-colour PNG files written on the fly, and
// the Start.ini fixtures kept (in GBK) under tests/pagehost/data.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdiplus/GPBitmap.h"

namespace starttest {

// One rectangle (left, top, right, bottom) of one colour (0xAARRGGBB).
struct TBlock {
  int Left, Top, Right, Bottom;
  gp::ARGB Colour;
};

inline gp::IGPBitmap Picture(int w, int h, const std::vector<TBlock>& blocks) {
  gp::IGPBitmap b = gp::TGPBitmap::Create(w, h);
  for (const TBlock& k : blocks)
    for (int y = k.Top; y < k.Bottom; ++y)
      for (int x = k.Left; x < k.Right; ++x) b->SetPixel(x, y, k.Colour);
  return b;
}

inline void WritePicture(const std::string& path, int w, int h, const std::vector<TBlock>& blocks) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Picture(w, h, blocks)->SaveToFile(path, gp::TImageFileFormat::Png);
}

inline void WriteFlat(const std::string& path, int w, int h, gp::ARGB colour) {
  WritePicture(path, w, h, {{0, 0, w, h, colour}});
}

inline void CopyFixture(const std::string& name, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(std::string(QELM_TEST_DATA) + "/" + name, to,
                             std::filesystem::copy_options::overwrite_existing);
}

// The colours of the tile backgrounds and pictures.
constexpr gp::ARGB kNormal = 0xFFD0D0D0, kHot = 0xFF203080, kSite = 0xFF10A010, kDefault = 0xFFA01010;

// squared_normal.png / squared_hot.png in Skin/Default of folder; Start/site1..8.png and
// Default.jpg (a PNG under that name: the loader goes by content).
inline void WriteTileFiles(const std::string& folder, bool backgrounds = true) {
  if (backgrounds) {
    WriteFlat(folder + "/Skin/Default/squared_normal.png", 100, 100, kNormal);
    WriteFlat(folder + "/Skin/Default/squared_hot.png", 100, 100, kHot);
  }
  for (int i = 1; i <= 8; ++i) WriteFlat(folder + "/Start/site" + std::to_string(i) + ".png", 229, 138, kSite);
  WriteFlat(folder + "/Start/Default.jpg", 229, 138, kDefault);
}

// The search box's files in Sreach/: a 473 x 55 back, a 62 x 52 kind strip (up over down), a
// 160 x 24 button strip (up, down) and the five logos.
constexpr gp::ARGB kKindUp = 0xFFE0E0F0, kKindDown = 0xFF3050C0, kButUp = 0xFF40A0E0, kButDown = 0xFF2060A0;
inline void WriteSearchFiles(const std::string& folder) {
  const std::string s = folder + "/Sreach/";
  WriteFlat(s + "back.png", 473, 55, 0xFF6080C0);
  WritePicture(s + "tab.png", 62, 52, {{0, 0, 62, 26, kKindUp}, {0, 26, 62, 52, kKindDown}});
  WritePicture(s + "tab_but.png", 160, 24, {{0, 0, 80, 24, kButUp}, {80, 0, 160, 24, kButDown}});
  for (const char* logo : {"baidu.gif", "google.gif", "video.gif", "pic.gif", "zhidao.gif"})
    WriteFlat(s + logo, 105, 35, 0xFF808000);
}

}  // namespace starttest
