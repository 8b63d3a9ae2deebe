// The windowless label and picture on a flat headless form, and the tray icon's recording double.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/Image.h"
#include "platform/vcl/Label.h"
#include "platform/vcl/TrayIcon.h"

namespace hl = vcl::headless;

namespace {

// The form's colour RGB(0x20, 0x40, 0x60) with full alpha; a pixel equal to it means no control
// painted there.
constexpr uint32_t kBack = 0xFF204060;  // the form's colour, as PixelARGB reads it

// Gives each corner of a 2 x 2 bitmap its own colour, so a moved or scaled drawing shows which
// quadrant landed where.
gp::IGPBitmap Quadrants(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  gp::IGPBitmap b = gp::TGPBitmap::Create(2, 2);
  b->SetPixel(0, 0, tl);
  b->SetPixel(1, 0, tr);
  b->SetPixel(0, 1, bl);
  b->SetPixel(1, 1, br);
  return b;
}

class WindowlessTest : public ::testing::Test {
 protected:
  // Every test adds its controls to this 200 x 100 form, which is already shown.
  WindowlessTest() {
    form.SetBounds(0, 0, 200, 100);
    form.SetColor(vcl::RGB(0x20, 0x40, 0x60));
    form.Show();
  }
  // Runs pending messages first, so that changes made by setters are painted. It then paints the
  // whole form for the one pixel, so each call gives a fresh picture.
  uint32_t At(int x, int y) {
    hl::ProcessMessages();
    return hl::PaintWindow(form).PixelARGB(x, y);
  }
  // Pixels of the rectangle that differ from c.
  int CountOther(const vcl::TRect& r, uint32_t c) {
    // One paint serves the whole half-open rectangle: Left..Right-1 by Top..Bottom-1.
    hl::ProcessMessages();
    vcl::TBitmap pic = hl::PaintWindow(form);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pic.PixelARGB(x, y) != c;
    return n;
  }
  // The application must come before the form, because members are built in declaration order and
  // destroyed in reverse.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
};

TEST_F(WindowlessTest, LabelSizesItselfToItsTextAndDrawsOnTheParent) {
  auto& label = form.Make<vcl::TLabel>();
  label.SetParentFont(false);
  label.Font().SetName("宋体");
  label.Font().SetHeight(-12);
  label.Font().SetColor(vcl::clWhite);
  // The 5 x 5 box is given before the caption; auto-size then replaces both sides with the text's
  // size.
  label.SetBounds(10, 10, 5, 5);
  label.SetCaption("下载进度：");
  const vcl::TSize s = label.TextSize();
  EXPECT_EQ(label.Width(), s.cx);
  EXPECT_EQ(label.Height(), s.cy);
  EXPECT_GT(s.cx, 40);
  // Transparent: only text pixels differ from the form; some do.
  EXPECT_GT(CountOther(label.BoundsRect(), kBack), 10);
  // Two pixels past the label's right edge still show the form.
  EXPECT_EQ(At(10 + s.cx + 2, 12), kBack);
  // Opaque: the whole box takes the label's colour behind the text.
  label.SetTransparent(false);
  label.SetColor(vcl::clRed);
  // The opaque box's top-left corner is outside any glyph, so it shows the red fill.
  EXPECT_EQ(At(10, 10), 0xFFFF0000u);
}

// With auto-size off the 200-wide box stays. Centred, the one "x" falls near x = 100, inside the
// 80..120 band, while 0..80 stays the form's.
TEST_F(WindowlessTest, LabelWithoutAutoSizeAlignsAndClips) {
  auto& label = form.Make<vcl::TLabel>();
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 200, 30);
  label.SetAlignment(vcl::taCenter);
  label.SetLayout(vcl::tlCenter);
  label.Font().SetColor(vcl::clWhite);
  label.SetCaption("x");
  EXPECT_EQ(label.Width(), 200);
  EXPECT_EQ(CountOther({0, 0, 80, 30}, kBack), 0);  // the left part stays the parent's
  EXPECT_GT(CountOther({80, 0, 120, 30}, kBack), 0);
}

TEST_F(WindowlessTest, ImageStretchesCentresAndBlends) {
  auto& image = form.Make<vcl::TImage>();
  image.SetBounds(10, 10, 40, 20);
  image.SetPicture(Quadrants(0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF));
  // At its own size, top left: 2 x 2 pixels, the rest the parent's.
  EXPECT_EQ(At(10, 10), 0xFFFF0000u);
  EXPECT_EQ(At(11, 11), 0xFFFFFFFFu);
  EXPECT_EQ(At(12, 10), kBack);
  image.SetCenter(true);
  // Centred in 40 x 20, the picture moves by (40-2)/2 = 19 and (20-2)/2 = 9. Its top-left pixel is
  // therefore at (10+19, 10+9) = (29,19).
  EXPECT_EQ(At(29, 19), 0xFFFF0000u);
  EXPECT_EQ(At(10, 10), kBack);
  image.SetCenter(false);
  image.SetStretch(true);
  // Stretched to 40 x 20, each quadrant covers 20 x 10. Local (2,2) is top-left, (37,2) top-right,
  // (2,17) bottom-left and (37,17) bottom-right.
  EXPECT_EQ(At(12, 12), 0xFFFF0000u);
  EXPECT_EQ(At(47, 12), 0xFF00FF00u);
  EXPECT_EQ(At(12, 27), 0xFF0000FFu);
  EXPECT_EQ(At(47, 27), 0xFFFFFFFFu);
  EXPECT_EQ(image.DestRect(), vcl::Bounds(0, 0, 40, 20));
  // Keeping the 1:1 ratio limits the scale to 20/2 = 10, giving 20 x 20. With centring off it
  // stays at the left, so local x = 35 (form x = 45) shows the form.
  image.SetProportional(true);
  EXPECT_EQ(image.DestRect(), vcl::Bounds(0, 0, 20, 20));
  EXPECT_EQ(At(45, 15), kBack);
}

TEST_F(WindowlessTest, TransparentImageBlendsByAlphaOpaqueReplaces) {
  auto& image = form.Make<vcl::TImage>();
  image.SetBounds(0, 0, 2, 2);
  // All four pixels are red with zero alpha.
  image.SetPicture(Quadrants(0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000));
  image.SetTransparent(true);
  // Blended by alpha, a zero-alpha pixel leaves the form's colour.
  EXPECT_EQ(At(0, 0), kBack);
  image.SetTransparent(false);
  EXPECT_EQ(At(0, 0) >> 24, 0u);  // the picture's own (clear) pixel replaced the form's
  // The failed load leaves the earlier picture in place.
  EXPECT_FALSE(image.LoadFromFile("/nonexistent.png"));
  EXPECT_TRUE(image.Picture());
}

TEST_F(WindowlessTest, TrayIconDoubleRecordsEmbedsAndClicks) {
  vcl::TTrayIcon tray;
  tray.SetHint("hint");
  // The double keeps no record before the icon is first shown.
  EXPECT_FALSE(hl::TrayOf(tray).Exists);  // nothing native until it is shown
  tray.SetIcon(gp::TGPBitmap::Create(128, 128));
  tray.SetVisible(true);
  auto rec = hl::TrayOf(tray);
  EXPECT_TRUE(rec.Exists);
  EXPECT_TRUE(rec.Visible);
  EXPECT_EQ(rec.Hint, "hint");
  EXPECT_EQ(rec.IconWidth, 128);
  int changes = 0, clicks = 0;
  tray.OnEmbeddedChanged = [&](vcl::TObject*) { ++changes; };
  tray.OnClick = [&](vcl::TObject*) { ++clicks; };
  EXPECT_FALSE(tray.Embedded());
  hl::EmbedTrayIcon(tray, true, vcl::Bounds(1000, 0, 24, 24));
  EXPECT_TRUE(tray.Embedded());
  EXPECT_EQ(tray.ScreenRect(), vcl::Bounds(1000, 0, 24, 24));
  // Embedding again at the same rectangle fires no change, so the count stays 1.
  hl::EmbedTrayIcon(tray, true, vcl::Bounds(1000, 0, 24, 24));
  EXPECT_EQ(changes, 1);
  hl::ClickTrayIcon(tray);
  EXPECT_EQ(clicks, 1);
  // Leaving the tray clears the screen rectangle and is the second change.
  hl::EmbedTrayIcon(tray, false);
  EXPECT_FALSE(tray.Embedded());
  EXPECT_TRUE(tray.ScreenRect().IsEmpty());
  EXPECT_EQ(changes, 2);
}

}  // namespace
