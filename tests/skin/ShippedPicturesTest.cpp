// The shipped pictures as the user sees them: glyphs on the caption band and the tab strip
// stand out from it by at least 3:1 (WCAG's contrast ratio for graphics), the search button
// sits inside the search frame without touching its border, and every skin has its tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/gdiplus/GPBitmap.h"

namespace {

const std::string kSkins = std::string(QELM_SOURCE_DIR) + "/assets/Skin/";

double Channel(double v) {
  v /= 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) {
  return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}
double Ratio(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

gp::IGPBitmap Load(const std::string& skin, const std::string& name) {
  return gp::TGPBitmap::FromFile(kSkins + skin + "/" + name);
}

// The strongest contrast a pixel of the cell shows against the background it is drawn on
// (each pixel composed over it with its own alpha): the glyph's ink where it is solid.
double CellContrast(const gp::TGPBitmap& pic, int cells, int cell, gp::ARGB back) {
  const double br = (back >> 16) & 0xFF, bg = (back >> 8) & 0xFF, bb = back & 0xFF;
  const double lb = Luminance(br, bg, bb);
  const int w = int(pic.GetWidth()) / cells;
  double best = 1;
  for (int y = 0; y < int(pic.GetHeight()); ++y)
    for (int x = cell * w; x < (cell + 1) * w; ++x) {
      const gp::ARGB p = pic.GetPixel(x, y);
      const double a = (p >> 24) / 255.0;
      const double r = ((p >> 16) & 0xFF) * a + br * (1 - a), g = ((p >> 8) & 0xFF) * a + bg * (1 - a),
                   b = (p & 0xFF) * a + bb * (1 - a);
      best = std::max(best, Ratio(Luminance(r, g, b), lb));
    }
  return best;
}

struct TGlyphCase {
  const char* skin;
  const char* picture;
  int cells;
  int cell;
  const char* backPicture;  // where the band's colour is read
  int backX, backY;
};

TEST(ShippedPictures, GlyphsOnTheBandsReachThreeToOne) {
  const TGlyphCase cases[] = {
      // The second skin's darker band: the log-in indicator, logged in and out, and the scroll
      // arrows (their disabled look is measured below).
      {"深蓝", "ico_offline.png", 1, 0, "backpanel.png", 100, 10},
      {"深蓝", "ico_online.png", 1, 0, "backpanel.png", 100, 10},
      {"深蓝", "tab_left.png", 4, 0, "tab_bk.png", 30, 10},
      {"深蓝", "tab_right.png", 4, 0, "tab_bk.png", 30, 10},
      {"Default", "ico_online.png", 1, 0, "backpanel.png", 100, 10},
      {"Default", "tab_left.png", 4, 0, "tab_bk.png", 30, 10},
      {"Default", "tab_right.png", 4, 0, "tab_bk.png", 30, 10},
  };
  for (const TGlyphCase& c : cases) {
    gp::IGPBitmap pic = Load(c.skin, c.picture), back = Load(c.skin, c.backPicture);
    ASSERT_TRUE(pic && back) << c.skin << "/" << c.picture;
    EXPECT_GE(CellContrast(*pic, c.cells, c.cell, back->GetPixel(c.backX, c.backY)), 3.0)
        << c.skin << "/" << c.picture << " cell " << c.cell;
  }
}

// The tab strip's scroll arrows in both skins: enabled (cells up, hot, down) at 3:1 or more on
// the band, disabled (cell 3) faint on it and plainly dimmer than enabled, so a strip with one
// tab does not look as if it could scroll.
TEST(ShippedPictures, DisabledScrollArrowsArePlainlyDimmerThanEnabledOnes) {
  for (const char* skin : {"Default", "深蓝"})
    for (const char* arrow : {"tab_left.png", "tab_right.png"}) {
      gp::IGPBitmap pic = Load(skin, arrow), back = Load(skin, "tab_bk.png");
      ASSERT_TRUE(pic && back) << skin << "/" << arrow;
      const gp::ARGB band = back->GetPixel(30, 10);
      const double enabled = CellContrast(*pic, 4, 0, band), disabled = CellContrast(*pic, 4, 3, band);
      EXPECT_GE(enabled, 3.0) << skin << "/" << arrow;
      EXPECT_LE(disabled, 2.0) << skin << "/" << arrow;
      EXPECT_GE(enabled / disabled, 2.5) << skin << "/" << arrow << ": " << enabled << " against " << disabled;
    }
}

// The button (28 x 28, its right edge one pixel left of the frame's, one pixel down) lies over
// the frame's unscaled right part: wherever the frame draws its border, the button is clear,
// and its left column is whole from the top of its fill to the bottom.
TEST(ShippedPictures, SearchButtonSitsInsideTheSearchFrame) {
  for (const char* skin : {"Default", "深蓝"}) {
    gp::IGPBitmap frame = Load(skin, "searchframe.png"), button = Load(skin, "search_go.png");
    ASSERT_TRUE(frame && button) << skin;
    const int fw = int(frame->GetWidth()), fh = int(frame->GetHeight());  // 40 x 30, corner right 32
    const int rightPart = 8, cell = 28, top = 1;
    ASSERT_EQ(int(button->GetHeight()), cell);
    for (int c = 0; c < int(button->GetWidth()) / cell; ++c) {
      int touching = 0;
      for (int by = 0; by < cell; ++by)
        for (int bx = 0; bx < cell; ++bx) {
          if ((button->GetPixel(c * cell + bx, by) >> 24) < 32) continue;  // the faintest smoothing aside
          // Frame-space column counted from the frame's right edge.
          const int fromRight = cell + 1 - bx;  // 1 = the frame's last column
          const int fy = top + by;
          if (fromRight > rightPart || fy >= fh) continue;
          const gp::ARGB f = frame->GetPixel(fw - fromRight, fy);
          const bool border = (f >> 24) != 0 && (((f >> 16) & 0xFF) < 240 || ((f >> 8) & 0xFF) < 240 || (f & 0xFF) < 240);
          touching += border;
        }
      EXPECT_EQ(touching, 0) << skin << " cell " << c;
      // The fill's left column: solid over the straight part of the edge.
      int solid = 0;
      for (int by = 0; by < cell; ++by) solid += (button->GetPixel(c * cell + 1, by) >> 24) == 0xFF;
      EXPECT_GE(solid, cell - 2 - 2 * 3) << skin << " cell " << c;
    }
  }
}

}  // namespace

// The start page makes no tile at all in a skin without both tile backgrounds: every shipped
// skin carries them.
TEST(ShippedPictures, EverySkinCarriesTheStartPagesTileBackgrounds) {
  int skins = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSkins)) {
    if (!entry.is_directory()) continue;
    ++skins;
    const std::string skin = entry.path().filename().string();
    for (const char* name : {"squared_normal.png", "squared_hot.png"}) {
      gp::IGPBitmap pic = Load(skin, name);
      ASSERT_TRUE(pic) << skin << "/" << name;
      EXPECT_EQ(pic->GetWidth(), 100u) << skin << "/" << name;
      EXPECT_EQ(pic->GetHeight(), 100u) << skin << "/" << name;
    }
  }
  EXPECT_GE(skins, 2);
}
