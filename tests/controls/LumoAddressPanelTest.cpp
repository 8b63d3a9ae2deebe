// The address suggestion list on a headless form: rows and tints, content and favicon rules,
// text cutting with an injected measurer, the fonts of the two lines, click routing to the two
// events, row ownership and the address splitter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "ControlPictures.h"
#include "controls/LumoAddressPanel.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextFields.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using namespace ctltest;
using gp::ARGB;

namespace {

constexpr ARGB kTint = 0xFFF7F8FA;  // $FAF8F7
constexpr ARGB kSel = 0xFFAEDEFF;   // $FFDEAE

// Every character 10 pixels wide.
int TenPerChar(std::string_view s) {
  // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "中文标题很长" is 6
  // characters and 60 pixels, not 18 bytes and 180.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n * 10;
}

// One recorded call of OnClickItem or OnClickClose, so a test can check which event fired and for
// which row.
struct TClick {
  std::string event;
  int index;
  std::string title, url;
};

class LumoAddressPanelTest : public ::testing::Test {
 protected:
  // The panel is made by the form and only referenced here. The IcoCache folder is created under
  // the program folder, which is set as the icon cache root, so tests can drop favicon files there
  // before filling rows.
  LumoAddressPanelTest() : list(form.Make<TLumoAddressPanel>()) {
    form.SetBounds(0, 0, 400, 420);
    form.SetColor(vcl::RGB(0xC8, 0xC8, 0xC8));
    list.SetBounds(0, 0, 400, 400);
    list.SetIcoCacheRoot(folder.Path());
    list.Font().SetName("微软雅黑");
    list.Font().SetStyle({vcl::fsBold});
    list.Font().SetSize(10);
    list.OnClickItem = [this](vcl::TObject*, int i, const std::string& t, const std::string& u) {
      clicks.push_back({"item", i, t, u});
    };
    list.OnClickClose = [this](vcl::TObject*, int i, const std::string& t, const std::string& u) {
      clicks.push_back({"close", i, t, u});
    };
    form.Show();
    mkdir((folder.Path() + "/IcoCache").c_str(), 0755);
  }
  // Pending messages are processed first so that invalidations and mouse input are painted before
  // the form is captured.
  vcl::TBitmap Shot() {
    hl::ProcessMessages();
    return hl::PaintWindow(form);
  }
  std::string Cached(const std::string& name) { return folder.Path() + "/IcoCache/" + name; }
  // A strip of three 12 x 12 close cells: up red, hot green, down blue.
  void CloseStrip() {
    // Row-major 36 x 12 pixels: x 0-11 red, 12-23 green, 24-35 blue.
    std::vector<uint32_t> px(36 * 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 36; ++x) px[y * 36 + x] = x < 12 ? kRed : x < 24 ? kGreen : kBlue;
    ASSERT_TRUE(testsupport::WritePng(folder.Path() + "/close.png", 36, 12, px));
    list.SetCloseImg(folder.Path() + "/close.png");
  }

  // Members are built in declaration order: the application before the form, and the form before
  // the list reference that the constructor initialises from it.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm form;
  TLumoAddressPanel& list;
  std::vector<TClick> clicks;
};

}  // namespace

TEST_F(LumoAddressPanelTest, RowsAreFortyHighAndEvenRowsTinted) {
  list.SetLineCount(3);
  list.SetNoItem(false);
  ASSERT_EQ(list.ItemCount(), 3);
  // Rows are stacked from the top, each 40 high: row i spans y i*40 to (i+1)*40.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Item(i)->rRect, vcl::Rect(0, i * 40, 400, (i + 1) * 40));
  vcl::TBitmap shot = Shot();
  // y 10 is in row 0 and y 90 in row 2, both tinted; y 50 is in row 1, white.
  EXPECT_EQ(shot.PixelARGB(200, 10), kTint);
  EXPECT_EQ(shot.PixelARGB(200, 50), kWhite);
  EXPECT_EQ(shot.PixelARGB(200, 90), kTint);
  EXPECT_EQ(shot.PixelARGB(200, 200), kWhite);  // below the rows: the background
  EXPECT_EQ(shot.PixelARGB(0, 10), kBlack);     // the frame
  list.SelectedItem(1, false);
  EXPECT_EQ(Shot().PixelARGB(200, 50), kSel);
}

TEST_F(LumoAddressPanelTest, SameCountKeepsTextsAnotherClearsThem) {
  list.SetLineCount(3);
  list.SetItemContent(1, "标题", "http://a.example/");
  // Repeating the same count keeps row texts, while a different count rebuilds the rows empty.
  list.SetLineCount(3);
  EXPECT_EQ(rtl::ReadUtf16Field(list.Item(1)->sTitle, 4096), "标题");
  list.SetLineCount(4);
  EXPECT_EQ(rtl::ReadUtf16Field(list.Item(1)->sTitle, 4096), "");
  list.SetLineCount(0);  // ignored
  EXPECT_EQ(list.ItemCount(), 4);
}

TEST_F(LumoAddressPanelTest, RowPastTheCountChangesOnlyNoItem) {
  list.SetLineCount(10);
  EXPECT_TRUE(list.NoItem());
  // Index 12 is past the 10 rows, so no row's title or URL changes and only the NoItem flag drops.
  list.SetItemContent(12, "x", "http://x.example/");
  EXPECT_FALSE(list.NoItem());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rtl::ReadUtf16Field(list.Item(i)->sURL, 4096), "") << i;
}

TEST_F(LumoAddressPanelTest, FaviconByTheCacheRuleAndNoneAfterARefill) {
  ASSERT_TRUE(WriteFlatPng(Cached("example.com:8080_favicon.png"), 16, 16, kRed));
  list.SetLineCount(2);
  list.SetItemContent(0, "Example", "HTTP://Example.COM:8080/x");
  EXPECT_EQ(list.Item(0)->sIco, Cached("example.com:8080_favicon.png"));
  EXPECT_EQ(Shot().PixelARGB(10, 10), kRed);
  // Repaints (one per mouse move) decode the file once.
  list.Invalidate();
  Shot();
  // Two paints with the same icon path decode it only once.
  EXPECT_EQ(list.Favicons().DecodeCount(), 1);
  list.SetItemContent(0, "Other", "http://other.example/");
  EXPECT_EQ(list.Item(0)->sIco, "");
  // "other.example" has no cached file, so sIco is empty and the icon spot shows the row tint.
  EXPECT_EQ(Shot().PixelARGB(10, 10), kTint);
}

TEST_F(LumoAddressPanelTest, LongPathsStayWhole) {
  // A 230-character folder name makes the icon path long; it must come back unshortened.
  const std::string deep = folder.Path() + "/" + std::string(230, 'd');
  mkdir(deep.c_str(), 0755);
  mkdir((deep + "/IcoCache").c_str(), 0755);
  ASSERT_TRUE(WriteFlatPng(deep + "/IcoCache/a.example_favicon.png", 16, 16, kRed));
  list.SetIcoCacheRoot(deep);
  list.SetLineCount(1);
  // Port 80 is not written into the name, so the file looked up is "a.example_favicon.png".
  list.SetItemContent(0, "A", "http://a.example/");
  EXPECT_EQ(list.Item(0)->sIco, deep + "/IcoCache/a.example_favicon.png");
}

TEST_F(LumoAddressPanelTest, ShowTextCutsWhereSixDotsReachTheWidthAndKeepsAFittingText) {
  // Every character 10 pixels wide: the first k characters narrower than the width whose
  // k + "......" is at least as wide, shown with "...".
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(100, "abcdefgh", TenPerChar), "abcdefgh");
  // 120 pixels > 100: with k = 4, 40 < 100 and 40 + 60 = 100 >= 100, so "abcd...".
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(100, "abcdefghijkl", TenPerChar), "abcd...");
  // k = 3 gives 30 + 60 = 90 < 95, so k = 4 is the first to reach the width.
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(95, "abcdefghij", TenPerChar), "abcd...");
  // The text is exactly 90 wide, not narrower, so it is cut: 30 + 60 = 90 >= 90.
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(90, "abcdefghi", TenPerChar), "abc...");
  // Even one character plus six dots (70) exceeds 50, and at least one character is kept.
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(50, "中文标题很长", TenPerChar), "中...");
  // Too narrow for any character: whole.
  EXPECT_EQ(TLumoAddressPanel::GetShowTxt(5, "abc", TenPerChar), "abc");
}

TEST_F(LumoAddressPanelTest, BoldTitleAndPlainDarkRedAddressAtEveryRepaint) {
  list.SetLineCount(1);
  list.SetItemContent(0, "TITLE TITLE", "http://address.example/");
  // Counts pixels matching kind in rows y0 to y1-1 over x 24-379.
  auto ink = [&](const vcl::TBitmap& shot, int y0, int y1, bool (*kind)(ARGB)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 24; x < 380; ++x) n += kind(shot.PixelARGB(x, y));
    return n;
  };
  // dark means every channel below 0x60; darkRed means red above 0x50 with green and blue below
  // 0x40.
  auto dark = [](ARGB c) { return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; };
  auto darkRed = [](ARGB c) { return ((c >> 16) & 0xFF) > 0x50 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; };
  vcl::TBitmap first = Shot();
  const int boldTitle = ink(first, 2, 20, dark);
  const int address = ink(first, 21, 40, darkRed);
  EXPECT_GT(address, 10);
  // No dark pixel in the second line: the address is drawn only in dark red.
  EXPECT_EQ(ink(first, 21, 40, dark), 0);
  list.Invalidate();
  vcl::TBitmap second = Shot();
  // A second paint gives the same counts, so painting the two lines does not leave the control
  // font changed.
  EXPECT_EQ(ink(second, 2, 20, dark), boldTitle);
  EXPECT_EQ(ink(second, 21, 40, darkRed), address);
  EXPECT_TRUE(list.Font().Style().Contains(vcl::fsBold));
  EXPECT_EQ(list.Font().Size(), 10);
  list.Font().SetStyle({});
  // Clearing bold thins the title, so the title follows the control font.
  EXPECT_LT(ink(Shot(), 2, 20, dark), boldTitle);
}

TEST_F(LumoAddressPanelTest, ClicksGoToTheCloseButtonOrTheSelectedRowOnly) {
  CloseStrip();
  list.SetLineCount(3);
  list.SetItemContent(0, "Zero", "http://zero.example/");
  list.SetItemContent(1, "One", "http://one.example/");
  list.SelectedItem(1, true);
  // Row 1 spans y 40-80; its close button 12 x 12 at x 400 - 12 - 10 = 378, y 40 + 14 = 54.
  EXPECT_EQ(list.CloseRect(*list.Item(1)), vcl::Rect(378, 54, 390, 66));
  // The pointer over the close button makes its hot cell (green, x 12-23 of the strip) show.
  hl::MouseMove(form, 380, 60);
  EXPECT_EQ(Shot().PixelARGB(380, 60), kGreen);  // hot under the mouse
  struct {
    int x, y;
    const char* event;
  } cases[] = {
      {378, 54, "close"}, {390, 66, "close"}, {384, 60, "close"},  // edges included
      {377, 60, "item"},  {200, 45, "item"},  {200, 80, "item"},   // the row's bottom edge too
      {200, 20, ""},      {200, 100, ""},                           // other rows: nothing
  };
  for (const auto& c : cases) {
    clicks.clear();
    hl::Click(form, c.x, c.y);
    // An empty event name means the click must fire nothing.
    if (*c.event == 0) {
      EXPECT_TRUE(clicks.empty()) << c.x << "," << c.y;
      continue;
    }
    ASSERT_EQ(clicks.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(clicks[0].event, c.event) << c.x << "," << c.y;
    EXPECT_EQ(clicks[0].index, 1);
    EXPECT_EQ(clicks[0].title, "One");
    EXPECT_EQ(clicks[0].url, "http://one.example/");
  }
}

// A new close strip built where a freed one lay (the same address, forced with placement new)
// is still cut: the selected row shows the new strip's up cell, not the old one's.
TEST_F(LumoAddressPanelTest, NewCloseStripAtAFreedStripsAddressIsCutAgain) {
  // Storage reused for both strips, aligned for TGPBitmap. The deleter only runs the destructor,
  // because the memory is not from the heap.
  alignas(gp::TGPBitmap) unsigned char place[sizeof(gp::TGPBitmap)];
  auto stripAt = [&place](ARGB up) {
    auto* b = new (place) gp::TGPBitmap(36, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 36; ++x) b->SetPixel(x, y, x < 12 ? up : kBlue);
    return gp::IGPBitmap(b, [](gp::TGPBitmap* p) { p->~TGPBitmap(); });
  };
  list.SetLineCount(3);
  list.SetItemContent(1, "One", "http://one.example/");
  list.SelectedItem(1, true);
  list.m_ImgMainClose = stripAt(kRed);
  EXPECT_EQ(Shot().PixelARGB(384, 60), kRed);
  list.m_ImgMainClose.reset();  // the old strip is freed here
  list.m_ImgMainClose = stripAt(kGreen);
  // The test is only meaningful if the second strip really sits at the freed strip's address.
  ASSERT_EQ(static_cast<void*>(list.m_ImgMainClose.get()), static_cast<void*>(place));
  list.Invalidate();
  EXPECT_EQ(Shot().PixelARGB(384, 60), kGreen);
  // Released while place is still alive, so the destructor runs on valid storage.
  list.m_ImgMainClose.reset();
}

TEST_F(LumoAddressPanelTest, WithoutCloseStripEveryClickOnTheSelectedRowIsARowClick) {
  list.SetLineCount(2);
  list.SetItemContent(0, "Zero", "http://zero.example/");
  list.SelectedItem(0, false);
  // 384,20 lies where a close button would be on row 0, but with no strip set it is a row click.
  hl::Click(form, 384, 20);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].event, "item");
  // Not selected by the mouse: moves fire OnMouseMove but leave the close state.
  int moves = 0;
  list.OnMouseMove = [&](vcl::TObject*, vcl::TShiftState, int, int) { ++moves; };
  // A known close state, so the test can see that the move leaves it unchanged.
  list.m_CloseState = bsCloseUp;
  hl::MouseMove(form, 100, 20);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(list.m_CloseState, bsCloseUp);
}

TEST_F(LumoAddressPanelTest, RowsTheListOwnsAndForeignRows) {
  list.SetLineCount(2);
  // A heap row handed to the list; DelItem later removes it by pointer.
  auto* extra = new TLineItem{};
  list.AddItem(extra);
  EXPECT_EQ(list.ItemCount(), 3);
  TLineItem foreign{};
  // A row not in the list: DelItem leaves the count at 3.
  list.DelItem(&foreign);  // not the list's: left alone
  EXPECT_EQ(list.ItemCount(), 3);
  list.DelItem(extra);
  EXPECT_EQ(list.ItemCount(), 2);
  list.ClearItem();
  EXPECT_EQ(list.ItemCount(), 0);
}

TEST(CrackURL, SplitsSchemeHostPortAndPath) {
  struct {
    std::string url;
    bool ok;
    std::string host, path;
    int port;
  } cases[] = {
      {"http://www.example.com/a/b?c=1", true, "www.example.com", "/a/b?c=1", 80},
      {"HTTPS://Example.COM", true, "Example.COM", "", 443},
      {"http://user:pw@host.example:8080/x", true, "host.example", "/x", 8080},
      {"ftp://files.example/pub", true, "files.example", "/pub", 21},
      {"http://[::1]:9000/p", true, "[::1]", "/p", 9000},
      {"http://host.example?q", true, "host.example", "", 80},
      {"www.example.com/a", false, "", "", 0},
      {"http:///path", false, "", "", 0},
      {"://host/", false, "", "", 0},
      {"http://host:port/", false, "", "", 0},
      {"http://host:70000/", false, "", "", 0},
      {"http://" + std::string(1025, 'h') + "/", false, "", "", 0},
      {"http://h/" + std::string(1025, 'p'), false, "", "", 0},
  };
  for (const auto& c : cases) {
    // Sentinel outputs; on failure they are not checked.
    std::string host = "unchanged", path = "unchanged";
    int port = -1;
    // The message shows only the first 40 characters, since two URLs are over a thousand long.
    EXPECT_EQ(TLumoAddressPanel::CrackURL(c.url, host, path, port), c.ok) << c.url.substr(0, 40);
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}
