// Captions cut for their space, as drawn with the real fonts: the window's caption label and a
// tab's title end with "..." inside their box, never with a glyph cut off at its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/LumoSkinTabButton.h"
#include "controls/ShellPieces.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

namespace hl = vcl::headless;

namespace {

bool Ink(gp::ARGB p) { return ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128; }

struct TInk {
  int Left = -1, Right = -1;  // ink columns, inclusive; -1 when none
  int TopOfEnd = 1 << 20;     // the highest ink row among the last 8 ink columns
  int Bottom = -1;            // the lowest ink row anywhere
};

TInk InkIn(const gp::TGPBitmap& b, const vcl::TRect& r) {
  TInk ink;
  for (int x = r.Left; x < r.Right; ++x)
    for (int y = r.Top; y < r.Bottom; ++y)
      if (Ink(b.GetPixel(x, y))) {
        if (ink.Left < 0) ink.Left = x;
        ink.Right = x;
        ink.Bottom = std::max(ink.Bottom, y);
      }
  for (int x = std::max(r.Left, ink.Right - 7); ink.Right >= 0 && x <= ink.Right; ++x)
    for (int y = r.Top; y < r.Bottom; ++y)
      if (Ink(b.GetPixel(x, y))) ink.TopOfEnd = std::min(ink.TopOfEnd, y);
  return ink;
}

// The end of the ink is dots: nothing of it stands higher than a few pixels over the lowest ink
// (the texts have no descenders).
void ExpectEndsWithDots(const TInk& ink, int right, const std::string& what) {
  ASSERT_GE(ink.Right, 0) << what << ": nothing drawn";
  EXPECT_LT(ink.Right, right) << what << ": ink up to the box's edge";
  EXPECT_GE(ink.TopOfEnd, ink.Bottom - 4) << what << ": the text ends with a glyph, not with \"...\"";
}

class TextCutTest : public ::testing::Test {
 protected:
  TextCutTest() {
    form.SetBounds(0, 0, 400, 60);
    form.SetColor(vcl::clWhite);
    form.Show();
  }
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
};

}  // namespace

TEST_F(TextCutTest, ALongCaptionEndsWithDotsInsideItsLabel) {
  TShellLabel& label = form.Make<TShellLabel>();
  label.SetBounds(20, 10, 217, 20);
  for (int size : {9, 12}) {
    label.Font().SetName("宋体");
    label.Font().SetSize(size);
    label.SetCaption("Hello World With A Rather Long Title Here-Vantri浏览器1.0");
    hl::ProcessMessages();
    const gp::IGPBitmap shot = hl::PaintWindowBitmap(form);
    ExpectEndsWithDots(InkIn(*shot, vcl::Rect(0, 10, 400, 30)), label.Left() + label.Width(),
                       "font " + std::to_string(size));
  }
  // A caption that fits is drawn whole: its last glyph is a digit, no dots after it.
  label.SetCaption("Vantri浏览器1.0");
  const gp::IGPBitmap shot = hl::PaintWindowBitmap(form);
  const TInk whole = InkIn(*shot, vcl::Rect(0, 10, 400, 30));
  EXPECT_LT(whole.TopOfEnd, whole.Bottom - 4);
}

TEST_F(TextCutTest, ACutTabTitleEndsWithDotsInsideItsTextRectangle) {
  TLumoSkinTabButton& tab = form.Make<TLumoSkinTabButton>();
  tab.SetBounds(10, 10, 114, 27);
  tab.ImgUp = tab.ImgDown = tab.ImgHot = gp::TGPBitmap::Create(40, 27);
  tab.ImgUp->Fill(0xFFFFFFFF);
  tab.SetDrawURLIco(tisStartIco);
  for (int size : {9, 12}) {
    tab.Font().SetName("宋体");
    tab.Font().SetSize(size);
    for (const char* title : {"Hello World Tabs Title Here", "一个很长很长的网页标题文字"}) {
      tab.SetTabText(title);
      hl::ProcessMessages();
      const gp::IGPBitmap shot = hl::PaintWindowBitmap(form);
      const vcl::TRect text = tab.m_TextRect;
      ExpectEndsWithDots(InkIn(*shot, vcl::Rect(10 + text.Left, 10, 10 + tab.m_CloseRect.Left, 37)),
                         10 + text.Right, std::string(title) + " at font " + std::to_string(size));
    }
  }
}
