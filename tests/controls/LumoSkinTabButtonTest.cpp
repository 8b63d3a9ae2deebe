// The page tab button on a headless form: title cutting with an injected measurer, close-button
// routing, the loading animation's frames, the favicon lookup, and the shared favicon name rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "controls/FaviconFile.h"
#include "controls/LumoSkinTabButton.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using gp::ARGB;
using gp::TGPBitmap;

namespace {

// Every character 10 pixels wide, "..." included (30).
int TenPerChar(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n * 10;
}

IGPBitmap Flat(int w, int h, ARGB c) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  b->Fill(c);
  return b;
}

// A strip of w x h cells of 16 x 16, each cell a colour of its own (numbered row by row).
IGPBitmap Frames(int w, int h) {
  IGPBitmap b = TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, 0xFF000000u | ARGB((y / 16) * (w / 16) + x / 16 + 1));
  return b;
}

class TabButtonTest : public ::testing::Test {
 protected:
  TabButtonTest() : btn(form.Make<TLumoSkinTabButton>()) {
    form.SetBounds(0, 0, 300, 60);
    btn.SetBounds(10, 10, 160, 27);
    btn.SetTabID(7);
    btn.OnClick = [this](vcl::TObject*) { ++clicks; };
    btn.OnCloseTab = [this](vcl::TObject*, int id) { closed.push_back(id); };
    form.Show();
    hl::ProcessMessages();
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  TLumoSkinTabButton& btn;
  int clicks = 0;
  std::vector<int> closed;
};

}  // namespace

// ---- title ----

// A cut title ends with "..." and, "..." included, never runs past its rectangle (a title cut
// where it first reached the width lost the end of its "..." and looked cut inside a word).
TEST(TabTitleCut, CutsToTheMostCharactersThatFitWithTheEllipsis) {
  struct {
    const char* text;
    int width;
    const char* shown;
  } cases[] = {
      {"abc", 100, "abc"},                 // fits: whole
      {"abcdefghij", 101, "abcdefghij"},   // 100 < 101: fits
      {"abcdefghij", 100, "abcdefg..."},   // 7 chars + ... = 100: just fits
      {"abcdefghij", 85, "abcde..."},      // 6 + ... would be 90
      {"中文标题很长很长", 60, "中文标..."},  // characters, not bytes
      {"中文标题很长很长", 59, "中文..."},
      {"abcdef", 35, "..."},               // not one character fits with it
      {"abcdef", 20, ""},                  // not even "..."
      {"", 50, ""},
  };
  for (auto& c : cases) {
    const std::string shown = TLumoSkinTabButton::CutTabText(c.text, c.width, TenPerChar);
    EXPECT_EQ(shown, c.shown) << c.text << " @" << c.width;
    if (shown != c.text) EXPECT_LE(TenPerChar(shown), c.width) << c.text << " @" << c.width;
  }
}

TEST_F(TabButtonTest, PaintCutsTheTitleToTheTextRectangle) {
  btn.ImgUp = btn.ImgDown = Flat(40, 27, 0xFFFFFFFF);
  btn.SetTextMeasurer(TenPerChar);
  btn.SetDrawURLIco(tisDefault);
  btn.SetTabText("abcdefghijklmnopqrstuvwxyz");
  hl::PaintWindow(form);
  // Text from icon right + 5 (26) to close left - 5 (134): 108 pixels.
  EXPECT_EQ(btn.m_TextRect.Left, 26);
  EXPECT_EQ(btn.m_TextRect.Right, 134);
  EXPECT_EQ(btn.ShownText(), "abcdefg...");
  // A tab not on show has no close button, and its title takes that room too.
  btn.SetDrawTabState(bsTabDown);
  hl::PaintWindow(form);
  EXPECT_EQ(btn.m_TextRect.Right, 150);
  EXPECT_EQ(btn.ShownText(), "abcdefghi...");
}

// ---- close button ----

TEST_F(TabButtonTest, ClickInTheCloseRectangleRaisesOnlyOnCloseTab) {
  // Close rectangle: left 160 - 16 - 5 = 139, top (27 - 16) / 2 = 5, 16 square (form x 149..165).
  EXPECT_EQ(btn.m_CloseRect, vcl::Bounds(139, 5, 16, 16));
  hl::Click(form, 10 + 147, 10 + 13);
  EXPECT_EQ(closed, std::vector<int>{7});
  EXPECT_EQ(clicks, 0);
  // Its right and bottom edges count as inside.
  hl::Click(form, 10 + 155, 10 + 21);
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_EQ(clicks, 0);
  // Anywhere else: the ordinary click only.
  hl::Click(form, 10 + 40, 10 + 13);
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_EQ(clicks, 1);
}

TEST_F(TabButtonTest, MouseMovesTheStateBetweenDownAndHotAndAPressShowsTheTab) {
  btn.SetDrawTabState(bsTabDown);
  hl::MouseMove(form, 50, 20);
  EXPECT_EQ(btn.DrawTabState(), bsTabHot);
  hl::MouseMove(form, 250, 50);  // off the button
  EXPECT_EQ(btn.DrawTabState(), bsTabDown);
  EXPECT_EQ(btn.iMouseX, -1);
  hl::MouseMove(form, 50, 20);
  hl::MouseDown(form, vcl::mbLeft, 50, 20);
  EXPECT_EQ(btn.DrawTabState(), bsTabUp);
  EXPECT_TRUE(btn.bMouseDown);
  hl::MouseUp(form, vcl::mbLeft, 50, 20);
  EXPECT_FALSE(btn.bMouseDown);
}

TEST_F(TabButtonTest, CloseButtonShowsOnTheShownTabAndUnderTheMouseOnly) {
  // Close strip: up red, hot green, down blue; the tab picture white.
  IGPBitmap strip = TGPBitmap::Create(48, 16);
  for (int x = 0; x < 48; ++x)
    for (int y = 0; y < 16; ++y) strip->SetPixel(x, y, x < 16 ? 0xFFFF0000 : x < 32 ? 0xFF00FF00 : 0xFF0000FF);
  btn.ImgMain = Flat(90, 27, 0xFFFFFFFF);
  btn.ImgMainClose = strip;
  btn.SetDrawed(true);
  btn.SetDrawURLIco(tisStartIco);
  const int cx = 10 + 147, cy = 10 + 13;
  auto pixel = [&] { return hl::PaintWindowBitmap(form)->GetPixel(cx, cy); };
  EXPECT_EQ(pixel(), 0xFFFF0000u);  // shown tab: the up picture
  btn.SetDrawTabState(bsTabDown);
  EXPECT_EQ(pixel(), 0xFFFFFFFFu);  // not shown, mouse away: none
  hl::MouseMove(form, cx, cy);
  EXPECT_EQ(pixel(), 0xFF00FF00u);  // mouse over the close button: hot
  hl::MouseDown(form, vcl::mbLeft, cx, cy);
  EXPECT_EQ(pixel(), 0xFF0000FFu);  // pressed: down
  hl::MouseUp(form, vcl::mbLeft, cx, cy);
}

// ---- loading animation ----

TEST_F(TabButtonTest, AnimationStripIsCutInto16PixelFramesRowByRow) {
  btn.SetImgArray(Frames(64, 32));
  ASSERT_EQ(btn.m_ImgIdx.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(btn.m_ImgIdx[i].Img);
    EXPECT_EQ(btn.m_ImgIdx[i].Img->GetWidth(), 16);
    EXPECT_EQ(btn.m_ImgIdx[i].Img->GetPixel(8, 8), 0xFF000000u | ARGB(i + 1)) << i;
  }
  for (int i = 1; i < 8; ++i) {
    btn.TurnIcoIdx();
    EXPECT_EQ(btn.m_CurrIcoIdx, i);
  }
  btn.TurnIcoIdx();  // after the eighth frame, the first again
  EXPECT_EQ(btn.m_CurrIcoIdx, 0);
}

TEST_F(TabButtonTest, StripSmallerThanOneFrameGivesNoFrameAndABlankIcon) {
  for (auto [w, h] : {std::pair{15, 32}, std::pair{64, 15}}) {
    btn.SetImgArray(Frames(w, h));
    EXPECT_TRUE(btn.m_ImgIdx.empty()) << w << "x" << h;
  }
  btn.ImgUp = Flat(40, 27, 0xFFFFFFFF);
  btn.SetDrawURLIco(tisTurn);
  btn.TurnIcoIdx();  // no frame: nothing to advance to, nothing drawn
  EXPECT_EQ(btn.m_CurrIcoIdx, 0);
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 13, 10 + 15), 0xFFFFFFFFu);
}

TEST_F(TabButtonTest, LoadingIconDrawsTheCurrentFrame) {
  btn.ImgUp = Flat(40, 27, 0xFFFFFFFF);
  btn.SetImgArray(Frames(32, 16));
  btn.SetDrawURLIco(tisTurn);
  // Icon rectangle: left 5, top (27 - 16) / 2 + 2 = 7.
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 13, 10 + 15), 0xFF000001u);
  btn.TurnIcoIdx();
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 13, 10 + 15), 0xFF000002u);
}

// ---- favicon ----

TEST_F(TabButtonTest, FaviconComesFromTheCacheFolderAndAnotherAddressDropsIt) {
  testsupport::TTempProgramFolder folder;
  const std::string cache = rtl::PathJoin(folder.Path(), "IcoCache");
  ASSERT_EQ(::mkdir(cache.c_str(), 0755), 0);
  ASSERT_TRUE(Flat(16, 16, 0xFF123456)->SaveToFile(rtl::PathJoin(cache, "www.a.test_favicon.png"), gp::TImageFileFormat::Png));
  btn.SetIcoCacheRoot(folder.Path());
  btn.ImgUp = Flat(40, 27, 0xFFFFFFFF);
  btn.ImgDefault = Flat(16, 16, 0xFF00FF00);
  btn.SetURL("http://WWW.A.test/page.html");
  btn.SetDrawURLIco(tisURLIco);
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 13, 10 + 15), 0xFF123456u);
  EXPECT_EQ(btn.m_icoString, rtl::PathJoin(cache, "www.a.test_favicon.png"));
  // The same address keeps the loaded picture; another one drops it and falls back.
  btn.SetURL("http://WWW.A.test/page.html");
  EXPECT_TRUE(btn.ImgIco);
  btn.SetURL("https://other.test/");
  EXPECT_FALSE(btn.ImgIco);
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 13, 10 + 15), 0xFF00FF00u);
}

TEST(FaviconName, HostByTheCacheRuleAndNeverAPath) {
  struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://www.a.test/x/y.html", "www.a.test_favicon.png"},
      {"https://www.a.test/other", "www.a.test_favicon.png"},  // another scheme, same name
      {"www.a.test/x", "www.a.test_favicon.png"},              // no scheme
      {"  HTTP://WWW.A.Test  ", "www.a.test_favicon.png"},     // trimmed, lower case
      {"http://host:8080/p", "host:8080_favicon.png"},         // the port stays
      {"http://../../etc/passwd", ".._favicon.png"},           // a name, not a parent folder
      {"http://a\\..\\..\\b/c", "a....b_favicon.png"},         // backslashes dropped
      // Credentials, a query and a fragment never reach the name.
      {"http://user@evil?x=/y", "evil_favicon.png"},
      {"http://u:p@h/", "h_favicon.png"},
      {"https://u:p@h:81/x", "h:81_favicon.png"},
      {"http://h?x", "h_favicon.png"},
      {"http://h#y", "h_favicon.png"},
      {"h?a=b/c", "h_favicon.png"},
      {"http:///", "http:_favicon.png"},  // empty host: the whole address, cleaned
      {"///", ""},
      {"", ""},
  };
  for (auto& c : cases) {
    const std::string name = FaviconFileName(c.url);
    EXPECT_EQ(name, c.name) << c.url;
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
}

TEST_F(TabButtonTest, StatePictureIsDrawnInThreeSlicesOverTheWholeWidth) {
  // A 40 x 27 state picture: red left 15 columns, green middle 10, blue right 15. On the
  // 160-wide tab the caps keep 15 pixels and the middle stretches over the 130 between.
  IGPBitmap pic = TGPBitmap::Create(40, 27);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 27; ++y) pic->SetPixel(x, y, x < 15 ? 0xFFFF0000 : x < 25 ? 0xFF00FF00 : 0xFF0000FF);
  btn.ImgUp = pic;
  btn.SetDrawURLIco(tisStartIco);
  IGPBitmap shot = hl::PaintWindowBitmap(form);
  const int y = 10 + 2;  // above the title and the close button
  EXPECT_EQ(shot->GetPixel(10 + 0, y), 0xFFFF0000u);
  EXPECT_EQ(shot->GetPixel(10 + 14, y), 0xFFFF0000u);
  EXPECT_EQ(shot->GetPixel(10 + 16, y), 0xFF00FF00u);
  EXPECT_EQ(shot->GetPixel(10 + 143, y), 0xFF00FF00u);
  EXPECT_EQ(shot->GetPixel(10 + 146, y), 0xFF0000FFu);
  EXPECT_EQ(shot->GetPixel(10 + 159, y), 0xFF0000FFu);
  // Without a state picture only the parent's background shows.
  btn.SetDrawTabState(bsTabHot);
  EXPECT_EQ(hl::PaintWindowBitmap(form)->GetPixel(10 + 80, y), hl::PaintWindowBitmap(form)->GetPixel(5, 5));
}
