// The updater's progress bar at the window's 438 x 13 with Max 500 on a flat parent: the frame,
// the trough, the fill caps and middle, the clamping a paint stores back, and which writes
// repaint. Pixels are 0xRRGGBB.
#include "updater/SkinProgressBar.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

namespace hl = vcl::headless;

namespace {

constexpr uint32_t kParent = 0x3050A0;

// The bar at (0, 0) of a 438 x 20 form filled with kParent.
class SkinProgressBarTest : public ::testing::Test {
 protected:
  SkinProgressBarTest() : bar(form.Make<upgrade::TSkinProgressBar>()) {
    form.SetBounds(0, 0, 438, 20);
    form.SetColor(vcl::RGB(0x30, 0x50, 0xA0));
    bar.SetBounds(0, 0, 438, 13);
    bar.SetMax(500);
    form.Show();
    hl::ProcessMessages();
  }
  uint32_t At(int x, int y) {
    hl::ProcessMessages();
    return hl::PaintWindow(form).PixelARGB(x, y) & 0xFFFFFF;
  }
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  upgrade::TSkinProgressBar& bar;
};

TEST_F(SkinProgressBarTest, NewBarHasThePartsDefaults) {
  upgrade::TSkinProgressBar fresh;
  EXPECT_EQ(fresh.Max(), 100);
  EXPECT_EQ(fresh.Position(), 0);
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.Height(), 50);
}

TEST_F(SkinProgressBarTest, PixelsAtEachPosition) {
  struct TCase {
    int Position;
    std::vector<std::tuple<int, int, uint32_t>> Pixels;
  } cases[] = {
      {0, {{2, 2, 0xF9F9F9}, {3, 2, 0xFFFFFF}, {435, 2, 0xFFFFFF}, {436, 2, 0xF9F9F9}}},
      {1, {{2, 2, 0xFAFFEA}, {3, 2, 0xFAFFEA}, {4, 2, 0xFFFFFF}}},
      {250, {{100, 5, 0x81B428}, {219, 2, 0xFAFFEA}, {300, 5, 0xF9F9F9}}},
      {500, {{434, 5, 0x81B428}, {435, 2, 0xFAFFEA}, {436, 2, 0xF9F9F9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    bar.SetPosition(c.Position);
    for (const auto& [x, y, rgb] : c.Pixels) EXPECT_EQ(At(x, y), rgb) << x << "," << y;
  }
}

TEST_F(SkinProgressBarTest, FrameIsTenPixelsHighAndTheRestIsTheParents) {
  bar.SetPosition(500);
  for (auto [x, y] : {std::pair{1, 0}, {0, 5}, {1, 9}, {436, 0}, {437, 5}, {436, 9}})
    EXPECT_EQ(At(x, y), 0xBDBDBDu) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {437, 0}, {0, 9}, {437, 9}})
    EXPECT_EQ(At(x, y), kParent) << "corner " << x << "," << y;
  for (int y = 10; y < 13; ++y)
    for (int x : {0, 1, 2, 100, 436, 437}) EXPECT_EQ(At(x, y), kParent) << x << "," << y;
  // The trough's last picture row sits on row 8, above the frame's bottom.
  EXPECT_EQ(At(1, 8), 0xF1F1F1u);
  EXPECT_EQ(At(200, 8), 0xFCFCFCu);
}

TEST_F(SkinProgressBarTest, PaintClampsAndStoresBack) {
  bar.SetPosition(600);
  EXPECT_EQ(bar.Position(), 600);  // the write itself does not clamp
  EXPECT_EQ(At(434, 5), 0x81B428u);
  EXPECT_EQ(bar.Position(), 500);
  bar.SetPosition(-5);
  EXPECT_EQ(At(2, 2), 0xF9F9F9u);
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(SkinProgressBarTest, OnlyRealChangesRepaint) {
  // Repaint requests that reach the window, at most one per loop turn.
  auto requests = [this] {
    hl::ProcessMessages();
    return hl::InvalidateCount(form);
  };
  const int before = requests();
  bar.SetMax(500);
  bar.SetMax(0);
  bar.SetMax(-3);
  bar.SetPosition(0);
  EXPECT_EQ(requests(), before);
  EXPECT_EQ(bar.Max(), 500);
  bar.SetMax(400);
  EXPECT_EQ(requests(), before + 1);
  bar.SetPosition(7);
  EXPECT_EQ(requests(), before + 2);
  bar.SetPosition(7);
  EXPECT_EQ(requests(), before + 2);
}

}  // namespace
