// The start page's own controls painted into small bitmaps on a white form, headless. Pictures
// have one flat colour per part, so one pixel tells which part of a picture landed where.
#include <gtest/gtest.h>

#include <tuple>

#include <filesystem>
#include <fstream>

#include "StartTestFiles.h"
#include "pagehost/LumoImagePanel.h"
#include "pagehost/LumoSquaredPanel.h"
#include "pagehost/LumoURLButton.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Headless.h"

using namespace pagehost;

namespace {

using namespace starttest;
namespace hl = vcl::headless;

// Both are vcl colours already, so they are compared with painted pixels as they stand; only
// picture colours written as gp::ARGB need Vcl first.
constexpr vcl::TColor kWhite = vcl::clWhite, kBlack = vcl::clBlack;
// vcl colours are 0x00BBGGRR.
constexpr vcl::TColor Vcl(gp::ARGB c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Each test gets a headless application, a fresh temporary folder for its picture files and a
// shown 300 x 220 white form. Pixel repaints the whole form into pic and Count reads that same
// picture, so a Count must follow a Pixel call; tests call Pixel(0, 0) only to refresh pic.
class StartControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X's in place, so the template must be a writable array and not a
    // string literal.
    char templ[] = "/tmp/start-controls-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    form.SetBounds(0, 0, 300, 220);
    form.SetColor(kWhite);
    form.Show();
  }
  // remove_all takes the folder together with every picture the test wrote into it.
  void TearDown() override { std::filesystem::remove_all(dir); }
  vcl::TColor Pixel(int x, int y) {
    // Every call paints afresh, so the pixel shows any state change made since the previous call.
    pic = hl::PaintWindow(form);
    return pic.Canvas().Pixel(x, y);
  }
  // Counts the pixels of colour c inside r of the last picture.
  int Count(const vcl::TRect& r, vcl::TColor c) {
    // The ranges are half-open: Bounds(25, 60, 212, 130) counts x 25..236 and y 60..189, which is
    // 212 * 130 pixels.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pic.Canvas().Pixel(x, y) == c;
    return n;
  }

  // Members are built in declaration order and destroyed in reverse, so the application exists
  // before the form and outlives it.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  std::string dir;
  vcl::TForm form;
  vcl::TBitmap pic;
};

// ---- tile ----------------------------------------------------------------------------------------

// A 100 x 100 background with the corner rectangle (15, 40, 80, 90): four corner colours, the
// edges cyan, the centre magenta.
constexpr gp::ARGB kTL = 0xFFFF0000, kTR = 0xFF00FF00, kBL = 0xFF0000FF, kBR = 0xFFFFFF00, kEdge = 0xFF00FFFF,
                   kCentre = 0xFFFF00FF;

// The tile sits at (10, 20) and is 247 x 180, so it covers form x 10..256 and y 20..199. Its site
// picture is 229 x 138, the size of the URL rectangle used below.
class TileTest : public StartControlsTest {
 protected:
  void SetUp() override {
    StartControlsTest::SetUp();
    // The first rectangle fills the whole picture with the edge colour; the next five give the
    // four corners and the centre, as the comment above describes.
    WritePicture(dir + "/normal.png", 100, 100,
                 {{0, 0, 100, 100, kEdge}, {0, 0, 15, 40, kTL}, {80, 0, 100, 40, kTR}, {0, 90, 15, 100, kBL},
                  {80, 90, 100, 100, kBR}, {15, 40, 80, 90, kCentre}});
    WriteFlat(dir + "/hot.png", 100, 100, kHot);
    WriteFlat(dir + "/site.png", 229, 138, kSite);
    tile.SetBounds(10, 20, 247, 180);
    tile.SetNormalPic(dir + "/normal.png");
    tile.SetHotPic(dir + "/hot.png");
    // Corner widths follow from the rectangle: left 15, right 100 - 80 = 20, top 40, bottom 100 -
    // 90 = 10.
    tile.SetNormalRect(vcl::Rect(15, 40, 80, 90));
    tile.SetHotRect(vcl::Rect(15, 40, 80, 90));
    tile.SetParent(&form);
  }
  TLumoSquaredPanel tile;
};

TEST_F(TileTest, NineGridCornersStayAndTheCentreStretches) {
  // Turning division on loads and cuts the pictures, so ImgNormal is only set after this call.
  tile.SetDivisionImg(true);
  ASSERT_NE(tile.ImgNormal, nullptr);
  // The centre stretches to 247 - 15 - 20 = 212 wide and 180 - 40 - 10 = 130 high. The right
  // corners therefore start at x 227 and the bottom ones at y 170, which is why 226 and 227 fall
  // on opposite sides.
  const int X = 10, Y = 20;  // the tile's place on the form
  struct {
    int x, y;
    gp::ARGB c;
  } px[] = {
      {0, 0, kTL},       {14, 39, kTL},      {15, 0, kEdge},    {226, 0, kEdge},  // 15 x 40 top-left
      {227, 0, kTR},     {246, 39, kTR},     {227, 40, kEdge},                    // 20 x 40 top-right
      {0, 170, kBL},     {14, 179, kBL},     {14, 169, kEdge},                    // 15 x 10 bottom-left
      {227, 170, kBR},   {246, 179, kBR},    {226, 179, kEdge},                   // 20 x 10 bottom-right
      {15, 40, kCentre}, {226, 169, kCentre}, {120, 100, kCentre},                // 65 x 50 -> 212 x 130
  };
  for (auto& p : px) EXPECT_EQ(Pixel(X + p.x, Y + p.y), Vcl(p.c)) << p.x << "," << p.y;
  // Every pixel of the stretched centre is magenta, so the stretch leaves no seam or edge colour
  // inside it.
  EXPECT_EQ(Count(vcl::Bounds(X + 15, Y + 40, 212, 130), Vcl(kCentre)), 212 * 130);
}

TEST_F(TileTest, SitePictureAndTitleOverTheBackground) {
  tile.SetURLPic(dir + "/site.png");
  // The rectangle is 238 - 9 = 229 by 171 - 33 = 138, the picture's own size. The picture
  // therefore lands unscaled, with its last pixel at (237, 170) of the tile.
  tile.SetURLRect(vcl::Rect(9, 33, 238, 171));
  tile.SetTitleCaption("Site");
  tile.SetTitleRect(vcl::Rect(8, 10, 200, 30));
  tile.SetDivisionImg(true);
  ASSERT_NE(tile.ImgURL, nullptr);
  EXPECT_EQ(Pixel(10 + 9, 20 + 33), Vcl(kSite));
  EXPECT_EQ(Pixel(10 + 237, 20 + 170), Vcl(kSite));
  // Tile x 238 lies beyond the picture and y 100 lies between 40 and 170, so the right edge strip
  // shows there.
  EXPECT_EQ(Pixel(10 + 238, 20 + 100), Vcl(kEdge));  // right of the picture: the right edge
  // The title rectangle (8, 10, 200, 30) of a tile placed at (10, 20) is form (18, 30, 210, 50).
  EXPECT_GT(Count(vcl::Rect(18, 30, 210, 50), kBlack), 10);  // a black title in normal state
}

TEST_F(TileTest, NoCornersShowsOnlyTheParent) {
  // With a corner rectangle of zero size the tile paints nothing at all, not even the site picture
  // or the title set below.
  tile.SetNormalRect(vcl::Rect(0, 0, 0, 0));
  tile.SetURLPic(dir + "/site.png");
  tile.SetURLRect(vcl::Rect(9, 33, 238, 171));
  tile.SetTitleCaption("Site");
  tile.SetTitleRect(vcl::Rect(8, 10, 200, 30));
  tile.SetDivisionImg(true);
  Pixel(0, 0);
  EXPECT_EQ(Count(vcl::Bounds(10, 20, 247, 180), kWhite), 247 * 180);
}

TEST_F(TileTest, HoverSwapsToTheHotPictureAndAWhiteTitleAndBack) {
  tile.SetTitleCaption("Site");
  tile.SetTitleRect(vcl::Rect(8, 10, 200, 30));
  tile.SetDivisionImg(true);
  // (100, 100) lies inside the tile; (290, 210) is inside the 300 x 220 form but outside the tile.
  hl::MouseMove(form, 100, 100);
  EXPECT_EQ(tile.State(), tpsHot);
  EXPECT_EQ(Pixel(10 + 120, 20 + 100), Vcl(kHot));
  EXPECT_GT(Count(vcl::Rect(18, 30, 210, 50), kWhite), 10);
  EXPECT_EQ(Count(vcl::Rect(18, 30, 210, 50), kBlack), 0);
  hl::MouseMove(form, 290, 210);
  EXPECT_EQ(tile.State(), tpsNormal);
  EXPECT_EQ(Pixel(10 + 120, 20 + 100), Vcl(kCentre));
  EXPECT_EQ(Count(vcl::Rect(18, 30, 210, 50), kWhite), 0);
}

TEST_F(TileTest, ALongTitleEndsInDotsInsideItsRectangle) {
  // 120 - 8 = 112 is the rectangle's width, so ShortenTitle is given the same width the tile draws
  // into.
  const std::string title = "一个很长很长很长很长很长很长很长很长很长的标题";
  tile.SetTitleCaption(title);
  tile.SetTitleRect(vcl::Rect(8, 10, 120, 30));
  tile.SetDivisionImg(true);
  vcl::TBitmap probe(10, 10);
  // The probe canvas takes the tile's font so that text widths measure as they do on the tile.
  probe.Canvas().Font().Assign(tile.Font());
  const std::string shown = TLumoSquaredPanel::ShortenTitle(probe.Canvas(), title, 112);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LT(shown.size(), title.size());
  // A short one stays whole; one that fits within six dots of the edge gets "..." too.
  EXPECT_EQ(TLumoSquaredPanel::ShortenTitle(probe.Canvas(), "ab", 112), "ab");
  Pixel(0, 0);
  // Nothing of the title right of its rectangle (x 130 and on, rows 30..50 of the form).
  EXPECT_EQ(Count(vcl::Rect(10 + 120, 30, 10 + 247, 50), kBlack), 0);
  EXPECT_GT(Count(vcl::Rect(18, 30, 130, 50), kBlack), 10);
}

TEST_F(TileTest, AMissingFileEndsTheLoadingChain) {
  // Only the hot picture is missing, yet the URL picture is not loaded either: loading runs
  // normal, hot, URL and stops at the first file it cannot read.
  tile.SetHotPic(dir + "/missing.png");
  tile.SetURLPic(dir + "/site.png");
  tile.SetDivisionImg(true);
  EXPECT_NE(tile.ImgNormal, nullptr);
  EXPECT_EQ(tile.ImgHot, nullptr);
  EXPECT_EQ(tile.ImgURL, nullptr);
}

// ---- search-kind button ------------------------------------------------------------------------

class URLButtonTest : public StartControlsTest {
 protected:
  void SetUp() override {
    StartControlsTest::SetUp();
    // The 62 x 52 strip holds two 62 x 26 cells stacked one above the other: cell 0 is up and cell
    // 1 is down.
    but.SetBounds(20, 30, 62, 26);
    but.SetCaption("视频");
    but.SetAlignment(taCenter);
    but.ImgMain = Picture(62, 52, {{0, 0, 62, 26, kKindUp}, {0, 26, 62, 52, kKindDown}});
    but.DivisionType = 1;
    but.DivisionCount = 2;
    but.DivisionImg = true;
    but.SetDivisionUp(0);
    but.SetDivisionDown(1);
    but.SetParent(&form);
  }
  TLumoURLButton but;
};

TEST_F(URLButtonTest, DownShowsTheDownCellAndAWhiteCaption) {
  // (21, 31) is one pixel inside the button's top-left corner, on the cell picture and clear of
  // the caption.
  EXPECT_EQ(Pixel(21, 31), Vcl(kKindUp));
  EXPECT_GT(Count(vcl::Bounds(20, 30, 62, 26), kBlack), 5);
  but.SetState(bsURLDown);
  EXPECT_EQ(Pixel(21, 31), Vcl(kKindDown));
  EXPECT_GT(Count(vcl::Bounds(20, 30, 62, 26), kWhite), 5);
  EXPECT_EQ(Count(vcl::Bounds(20, 30, 62, 26), kBlack), 0);
  but.SetState(bsURLDisabled);
  EXPECT_EQ(Pixel(21, 31), Vcl(kKindUp));
}

TEST_F(URLButtonTest, MouseEnterAndLeaveFireTheirEventsAndRepaint) {
  std::vector<std::string> events;
  but.OnMouseEnter = [&](vcl::TObject* s) { events.push_back(s == &but ? "enter" : "?"); };
  but.OnMouseLeave = [&](vcl::TObject* s) { events.push_back(s == &but ? "leave" : "?"); };
  // The pointer first goes outside the button, and the messages this posts are handled, so the
  // loop starts from a known state.
  hl::MouseMove(form, 5, 5);
  hl::ProcessMessages();
  // (30, 40) is inside the button (x 20..81, y 30..55); each move must invalidate an area around
  // the button's point (25, 35).
  for (auto [x, y, what] : {std::tuple{30, 40, "enter"}, std::tuple{5, 5, "leave"}}) {
    const int before = hl::InvalidateCount(form);
    hl::MouseMove(form, x, y);
    hl::ProcessMessages();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), what);
    EXPECT_GT(hl::InvalidateCount(form), before) << what;
    EXPECT_TRUE(hl::LastInvalidRect(form).Contains({25, 35})) << what;
  }
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(URLButtonTest, ALeftPressWhileEnabledIsDown) {
  hl::MouseDown(form, vcl::mbLeft, 30, 40);
  EXPECT_EQ(but.State(), bsURLDown);
  hl::MouseUp(form, vcl::mbLeft, 30, 40);
  but.SetState(bsURLUp);
  but.SetEnabled(false);
  // Moving the clock on keeps the second press from being taken as a double-click.
  hl::AdvanceTime(1000);
  hl::MouseDown(form, vcl::mbLeft, 30, 40);
  EXPECT_EQ(but.State(), bsURLUp);
}

TEST_F(URLButtonTest, CellsFollowTheStripSideBySideAndTheCaps) {
  // Here the two 20 x 26 cells lie side by side. The caps of 2 pixels on each side stay fixed and
  // the middle widens to the button's 100 pixels.
  TLumoURLButton side;
  side.SetBounds(0, 0, 100, 26);
  side.ImgMain = Picture(40, 26, {{0, 0, 20, 26, kKindUp}, {20, 0, 40, 26, kKindDown}});
  side.DivisionCount = 2;
  side.DivisionImg = true;
  side.SetReSizeLeft(2);
  side.SetReSizeRight(2);
  side.SetDivisionDown(1);
  ASSERT_NE(side.ImgDown, nullptr);
  EXPECT_EQ(side.ImgDown->GetWidth(), 100);  // widened to the button by the 3-slice
  // GetPixel reads the gp picture in ARGB, so kKindDown is compared without Vcl.
  EXPECT_EQ(side.ImgDown->GetPixel(50, 5), kKindDown);
  // Without DivisionImg nothing is cut.
  TLumoURLButton plain;
  // Without DivisionImg set on this button, sharing the strip gives it no cut cells.
  plain.ImgMain = side.ImgMain;
  plain.SetDivisionUp(0);
  EXPECT_EQ(plain.ImgUp, nullptr);
}

// ---- picture panel -------------------------------------------------------------------------------

TEST_F(StartControlsTest, PicturePanelShowsItsFileAtItsOwnSizeOrOnlyTheParent) {
  TLumoImagePanel logo;
  logo.SetBounds(10, 10, 105, 35);
  logo.SetParent(&form);
  WriteFlat(dir + "/logo.gif", 20, 10, kSite);
  // The 20 x 10 file is drawn unscaled at the panel's top-left, covering form (10, 10) to (29,
  // 19); x 30 is already white.
  logo.SetImgString(dir + "/logo.gif");
  EXPECT_EQ(Pixel(10, 10), Vcl(kSite));
  EXPECT_EQ(Pixel(29, 19), Vcl(kSite));
  EXPECT_EQ(Pixel(30, 10), kWhite);
  // A file that cannot be read clears the picture, and the panel then leaves all of its area to
  // the white form.
  logo.SetImgString(dir + "/missing.gif");
  EXPECT_EQ(logo.ImgMain, nullptr);
  Pixel(0, 0);
  EXPECT_EQ(Count(vcl::Bounds(10, 10, 105, 35), kWhite), 105 * 35);
}

}  // namespace

namespace {

// ---- the shipped files -------------------------------------------------------------------------

TEST(ShippedStartFiles, StartIniTilesPicturesAndTheSearchBoxFilesLoad) {
  const std::string assets = std::string(QELM_SOURCE_DIR) + "/assets";
  rtl::TIniFile ini(assets + "/Start/Start.ini");
  rtl::TStringList sections;
  ini.ReadSections(sections);
  // The shipped file must hold exactly eight sections, with ID 1 to 8 in file order.
  ASSERT_EQ(sections.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ini.ReadInteger(sections[i], "ID", 0), i + 1);
    EXPECT_FALSE(ini.ReadString(sections[i], "Caption", "").empty());
    EXPECT_EQ(ini.ReadString(sections[i], "URL", "").rfind("https://", 0), 0u);
    // Every tile picture is 229 x 138, the size of a tile's URL rectangle.
    gp::IGPBitmap pic = gp::TGPBitmap::FromFile(assets + "/Start/" + ini.ReadString(sections[i], "Name", ""));
    ASSERT_NE(pic, nullptr) << sections[i];
    EXPECT_EQ(pic->GetWidth(), 229);
    EXPECT_EQ(pic->GetHeight(), 138);
  }
  EXPECT_EQ(ini.ReadString(sections[0], "Caption", ""), "新闻");  // GBK on disk
  EXPECT_NE(gp::TGPBitmap::FromFile(assets + "/Start/Default.jpg"), nullptr);
  for (const char* name : {"back.png", "tab.png", "tab_but.png"})
    EXPECT_NE(gp::TGPBitmap::FromFile(assets + "/Sreach/" + name), nullptr) << name;
  // The logos are GIF files; index 0 of their palette is transparent.
  for (const char* name : {"baidu.gif", "google.gif", "video.gif", "pic.gif", "zhidao.gif"}) {
    std::ifstream f(assets + "/Sreach/" + name, std::ios::binary);
    char magic[6] = {};
    // The first six bytes are read raw to check the GIF version signature.
    f.read(magic, 6);
    EXPECT_EQ(std::string(magic, 6), "GIF89a") << name;
    gp::IGPBitmap logo = gp::TGPBitmap::FromFile(assets + "/Sreach/" + name);
    ASSERT_NE(logo, nullptr) << name;
    EXPECT_EQ(logo->GetWidth(), 105);
    EXPECT_EQ(logo->GetHeight(), 35);
    // The top byte of an ARGB pixel is alpha, so 0 means the top-right pixel is fully transparent.
    EXPECT_EQ(logo->GetPixel(104, 0) >> 24, 0u) << name;
  }
  for (const char* name : {"squared_normal.png", "squared_hot.png"}) {
    gp::IGPBitmap b = gp::TGPBitmap::FromFile(assets + "/Skin/Default/" + name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 100);
  }
}

}  // namespace
