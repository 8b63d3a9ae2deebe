// The windowed skin panel on a headless form: the constraints its backdrop sets (applied after
// the paint), the 9-slice by style, the spsNormal fill and border, the overlay stop rule, the
// picture cache and the resize invalidation with full repaint off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "ControlPictures.h"
#include "controls/SkinPanel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

// Each test gets a headless application, a temporary program folder for its pictures, and a form
// holding one skin panel. The panel is bound in the constructor's initializer from form, so it
// must stay declared after form, which is built first in declaration order.
class SkinPanelTest : public ::testing::Test {
 protected:
  // Client alignment makes the panel follow the form, so the tests resize the panel by calling
  // form.SetBounds.
  SkinPanelTest() : panel(form.Make<TSkinPanel>(&form)) {
    form.SetBounds(0, 0, 500, 400);
    panel.SetAlign(vcl::alClient);
    panel.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    form.Show();
  }
  // Paints the panel as the user would see it, then lets the loop apply what the paint queued.
  vcl::TBitmap Paint() {
    // The first pass settles layout queued since the last call; the second applies what the paint
    // itself queued, such as the constraints a backdrop sets, so a test sees them as soon as Paint
    // returns.
    hl::ProcessMessages();
    vcl::TBitmap shot = hl::PaintWindow(panel);
    hl::ProcessMessages();
    return shot;
  }
  std::string File(const std::string& name) { return folder.Path() + "/" + name; }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm form;
  TSkinPanel& panel;
};

}  // namespace

// Order matters here: the 300 x 200 bounds are accepted before the first paint, and only after the
// paint has read the 400 x 300 picture does the form refuse to shrink below it, both on the
// control and on its window.
TEST_F(SkinPanelTest, MainBackdropKeepsTheFormAtLeastItsSizeOnceItPainted) {
  ASSERT_TRUE(WriteFlatPng(File("main.png"), 400, 300, kBlue));
  panel.SetsMain(File("main.png"));
  form.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(form.Width(), 300);  // not yet painted: no limit
  form.SetBounds(0, 0, 500, 400);
  vcl::TBitmap shot = Paint();
  EXPECT_EQ(shot.PixelARGB(250, 200), kBlue);
  EXPECT_EQ(panel.Constraints().MinWidth, 400);
  EXPECT_EQ(panel.Constraints().MinHeight, 300);
  form.SetBounds(0, 0, 300, 200);
  EXPECT_EQ(form.Width(), 400);
  EXPECT_EQ(form.Height(), 300);
  EXPECT_EQ(hl::WindowOf(form).MinWidth, 400);
}

TEST_F(SkinPanelTest, OptionBackdropDoublesTheMinimumWidthAndStretchesItsInnerRectangle) {
  // 40 x 200: columns 1-20 and rows 142-143 green (the centre), the rest red.
  std::vector<uint32_t> px(40 * 200, kRed);
  for (int y = 142; y < 144; ++y)
    for (int x = 1; x < 21; ++x) px[y * 40 + x] = kGreen;
  ASSERT_TRUE(testsupport::WritePng(File("opt.png"), 40, 200, px));
  panel.SetPanelStyle(spsOption);
  panel.SetsMain(File("opt.png"));
  vcl::TBitmap shot = Paint();
  // The 40-wide picture gives a minimum width of 80, while the minimum height stays the picture's
  // 200.
  EXPECT_EQ(panel.Constraints().MinWidth, 80);
  EXPECT_EQ(panel.Constraints().MinHeight, 200);
  // On 500 x 400 the centre spans x 1 .. 500 + 21 - 40, y 142 .. 400 + 144 - 200.
  EXPECT_EQ(shot.PixelARGB(1, 142), kGreen);
  EXPECT_EQ(shot.PixelARGB(480, 343), kGreen);
  EXPECT_EQ(shot.PixelARGB(250, 250), kGreen);
  EXPECT_EQ(shot.PixelARGB(0, 142), kRed);
  // The right cap keeps the picture's last 19 columns (40 - 21), so on the 500-wide panel it
  // starts at 481.
  EXPECT_EQ(shot.PixelARGB(481, 250), kRed);
  EXPECT_EQ(shot.PixelARGB(250, 141), kRed);
  // Likewise the bottom cap keeps 56 rows (200 - 144) and starts at 400 - 56 = 344.
  EXPECT_EQ(shot.PixelARGB(250, 344), kRed);
}

TEST_F(SkinPanelTest, NormalStyleFillsBordersAndCentresTheCaption) {
  // A 201-wide form makes the 50 percent fill width 100.5, which tests the rounding.
  form.SetBounds(0, 0, 201, 40);
  panel.SetPanelStyle(spsNormal);
  panel.SetColor(vcl::clWhite);
  panel.LeftBorderColor = vcl::clRed;
  panel.BottomBorderColor = vcl::clLime;
  panel.RightBorderColor = vcl::clBlue;
  panel.TopBorderColor = vcl::clFuchsia;
  panel.SetPosition(50);
  panel.SetCaption("50%");
  vcl::TBitmap shot = Paint();
  const ARGB fill = 0xFF9CC4E8;  // $E8C49C
  EXPECT_EQ(shot.PixelARGB(99, 10), fill);
  EXPECT_EQ(shot.PixelARGB(100, 10), kWhite);  // 100.5 rounds to even: 100 columns
  EXPECT_EQ(shot.PixelARGB(0, 20), kRed);
  EXPECT_EQ(shot.PixelARGB(100, 39), kGreen);
  EXPECT_EQ(shot.PixelARGB(200, 20), kBlue);
  EXPECT_EQ(shot.PixelARGB(100, 0), kMagenta);
  // The caption's ink lies around the centre.
  int minX = 1000, maxX = -1;
  for (int y = 1; y < 39; ++y)
    for (int x = 1; x < 200; ++x) {
      const ARGB c = shot.PixelARGB(x, y);
      if (c != fill && c != kWhite) minX = std::min(minX, x), maxX = std::max(maxX, x);
    }
  ASSERT_LT(minX, maxX);
  EXPECT_NEAR((minX + maxX) / 2.0, 100.0, 3.0);
  // With spsNormal no backdrop is read, so the constraints stay at their defaults.
  EXPECT_EQ(panel.Constraints(), vcl::TSizeConstraints{});
}

TEST_F(SkinPanelTest, MissingBackdropShowsTheColourAndKeepsTheConstraints) {
  ASSERT_TRUE(WriteFlatPng(File("main.png"), 400, 300, kBlue));
  panel.SetsMain(File("main.png"));
  Paint();
  // A file that does not exist leaves the panel colour showing, yet the minimum width from the
  // earlier 400 x 300 picture is kept.
  panel.SetsMain(File("gone.png"));
  vcl::TBitmap shot = Paint();
  EXPECT_EQ(shot.PixelARGB(250, 200), kBack);
  EXPECT_EQ(panel.Constraints().MinWidth, 400);
}

TEST_F(SkinPanelTest, TranslucentBackdropShowsTheColourThrough) {
  // Every pixel has alpha 0, so the panel colour shows through.
  ASSERT_TRUE(WriteFlatPng(File("clear.png"), 400, 300, 0x00000000));
  panel.SetsMain(File("clear.png"));
  EXPECT_EQ(Paint().PixelARGB(250, 200), kBack);
}

TEST_F(SkinPanelTest, FlagAboveTheTopDrawsNoOverlayButTheBackdrop) {
  ASSERT_TRUE(WriteFlatPng(File("main.png"), 400, 300, kBlue));
  ASSERT_TRUE(WriteFlatPng(File("flag.png"), 20, 20, kRed));
  ASSERT_TRUE(WriteFlatPng(File("bmp.png"), 20, 20, kGreen));
  panel.SetsMain(File("main.png"));
  panel.SetsFlag(File("flag.png"));
  panel.SetsBmp(File("bmp.png"));
  vcl::TBitmap shot = Paint();
  EXPECT_EQ(shot.PixelARGB(5, 30), kRed);
  EXPECT_EQ(shot.PixelARGB(500 - 20 - 20, 60), kGreen);
  // A negative y puts the flag above the top; then neither the flag nor the bmp overlay is drawn,
  // and the backdrop shows where both were.
  panel.SetFlagPoint({5, -3});
  panel.Invalidate();
  shot = Paint();
  EXPECT_EQ(shot.PixelARGB(5, 5), kBlue);
  EXPECT_EQ(shot.PixelARGB(500 - 20 - 20, 60), kBlue);
}

TEST_F(SkinPanelTest, FlagAloneDoesNotRepaintAndAReplacedFileShowsAtTheNextPaint) {
  ASSERT_TRUE(WriteFlatPng(File("main.png"), 400, 300, kBlue));
  ASSERT_TRUE(WriteFlatPng(File("flag.png"), 20, 20, kRed));
  panel.SetsMain(File("main.png"));
  Paint();
  // Only the count of invalidations is compared, so setting the flag picture must queue none; the
  // flag still appears once something else paints.
  const int before = hl::InvalidateCount(panel);
  panel.SetsFlag(File("flag.png"));
  hl::ProcessMessages();
  EXPECT_EQ(hl::InvalidateCount(panel), before);
  EXPECT_EQ(Paint().PixelARGB(5, 30), kRed);
  // The same size and a new modification time: the cache reads it again.
  ASSERT_TRUE(WriteFlatPng(File("main.png"), 400, 300, kYellow));
  // The access time is left as it is (UTIME_OMIT) and the modification time is set to a fixed
  // value unlike the write's own, so the cache sees a changed file of identical size.
  struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  utimensat(AT_FDCWD, File("main.png").c_str(), times, 0);
  EXPECT_EQ(Paint().PixelARGB(250, 200), kYellow);
}

TEST_F(SkinPanelTest, WithoutFullRepaintAResizeInvalidatesOnlyTheEdgeStrip) {
  // The form starts at 400 x 300, so the panel has that size when it leaves client alignment.
  form.SetBounds(0, 0, 400, 300);
  hl::ProcessMessages();
  panel.FullRepaint = false;
  panel.SetIndent(3);
  hl::ProcessMessages();
  // With alNone the panel's own SetBounds is no longer overridden by the form's size.
  panel.SetAlign(vcl::alNone);
  panel.SetBounds(0, 0, 420, 300);
  hl::ProcessMessages();
  // Growing the width from 400 to 420 invalidates only a 5-pixel strip at the old right edge, at
  // the old height.
  EXPECT_EQ(hl::LastInvalidRect(panel), vcl::Rect(400 - 5, 0, 400, 300));
  panel.SetBounds(0, 0, 420, 310);
  hl::ProcessMessages();
  // Growing the height from 300 to 310 invalidates a 5-pixel strip at the old bottom, across the
  // new 420 width.
  EXPECT_EQ(hl::LastInvalidRect(panel), vcl::Rect(0, 300 - 5, 420, 300));
  panel.FullRepaint = true;
  panel.SetBounds(0, 0, 430, 310);
  hl::ProcessMessages();
  // With full repaint back on, the whole new rectangle is invalidated.
  EXPECT_EQ(hl::LastInvalidRect(panel), vcl::Rect(0, 0, 430, 310));
}
