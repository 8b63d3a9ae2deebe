// The find bar's skin: the shipped skin's pictures, a missing background, a reload to a second
// skin folder (old names while the skin object keeps them, new ones once it is reloaded), and
// names that would leave the skin folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/ControlPictures.h"
#include "pagehost/PageHostFixture.h"
#include "skin/uSkinControl.h"

using namespace pagehost;

namespace fs = std::filesystem;
namespace hl = vcl::headless;
using namespace ctltest;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A skin of its own pictures: every name gets a suffix, so two skins never share a file name.
std::string SkinXml(const std::string& back, const std::string& button, const std::string& frame,
                    const std::string& close) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin><toolbar>"
         "<urlframe name=\"urlframe\" statusimage=\"" + frame + "\" corner=\"8,4,32,26\"/></toolbar>"
         "<address><addressclose name=\"addressclose\" statusimage=\"" + close +
         "\" statuscount=\"3\" statuslist=\"0,1,2\"/></address><distinctive>"
         "<findback statusimage=\"" + back + "\" corner=\"4,4,56,30\"/>"
         "<findbtn statusimage=\"" + button + "\" corner=\"4,4,57,23\" statuscount=\"3\" statuslist=\"2,1,0\"/>"
         "</distinctive></Skin>\n";
}

}  // namespace

class FindBarSkinTest : public PageHostTest {
 protected:
  void TearDown() override {
    g_SkinControl.reset();
    PageHostTest::TearDown();
  }
  void LoadSkin(const std::string& name) {
    g_SkinControl = std::make_unique<TSkinControl>(lsPageHost);
    g_SkinControl->SetSkinPath(name);
    g_SkinControl->SetSkinFolder(folder + "/Skin/" + name);
    g_SkinControl->LoadSkinXml();
  }
  // A skin folder whose pictures are flat colours.
  void MakeSkin(const std::string& name, gp::ARGB colour, const std::string& xml, bool withBack = true) {
    const std::string dir = folder + "/Skin/" + name;
    WriteText(dir + "/Skin.xml", xml);
    if (withBack) ASSERT_TRUE(WriteFlatPng(dir + "/find_bk.png", 60, 35, colour));
    ASSERT_TRUE(WriteFlatPng(dir + "/find_btn.png", 183, 27, colour));
    ASSERT_TRUE(WriteFlatPng(dir + "/urlframe.png", 40, 30, colour));
    ASSERT_TRUE(WriteFlatPng(dir + "/list_close.png", 48, 16, colour));
  }
  TURLFrm& Frame() {
    OpenURL(1, "http://a.example/");
    return *URLFrm(1);
  }
  static gp::ARGB Centre(const IGPBitmap& b) { return b ? b->GetPixel(b->GetWidth() / 2, b->GetHeight() / 2) : 0; }
};

TEST_F(FindBarSkinTest, TheShippedSkinsBarPictures) {
  fs::create_directories(folder + "/Skin");
  fs::copy(QELM_SOURCE_DIR "/assets/Skin/Default", folder + "/Skin/Default", fs::copy_options::recursive);
  LoadSkin("Default");
  TURLFrm& f = Frame();
  EXPECT_EQ(f.FindSkinPanel.sMain(), folder + "/Skin/Default/find_bk.png");
  EXPECT_EQ(f.FindSkinPanel.TileRect(), vcl::Rect(4, 4, 56, 30));
  ASSERT_TRUE(f.FindFramePanel.ImgMain);
  EXPECT_EQ(f.FindFramePanel.ImgMain->GetWidth(), 40u);
  EXPECT_EQ(f.FindFramePanel.TileRect(), vcl::Rect(8, 4, 32, 26));
  EXPECT_TRUE(f.FindFramePanel.DivisionImg());
  for (TLumoAutoSizeButton* b : {&f.FindBut, &f.FirstBut, &f.LastBut}) {
    ASSERT_TRUE(b->ImgMain) << b->Name();
    EXPECT_EQ(b->ImgMain->GetWidth(), 183u);
    EXPECT_EQ(b->DivisionCount, 3);
    EXPECT_EQ(b->DivisionRect(), vcl::Rect(4, 4, 57, 23));
    EXPECT_EQ(b->DivisionUp(), 0);
    EXPECT_EQ(b->DivisionHot(), 1);
    EXPECT_EQ(b->DivisionDown(), 2);
    ASSERT_TRUE(b->ImgUp);
    EXPECT_EQ(b->ImgUp->GetWidth(), 61u);
  }
  EXPECT_NE(f.FindBut.ImgMain.get(), f.FirstBut.ImgMain.get());  // each its own bitmap
  ASSERT_TRUE(f.CloseFindPanelBut.ImgMain);
  EXPECT_EQ(f.CloseFindPanelBut.DivisionCount, 3);
  ASSERT_TRUE(f.CloseFindPanelBut.ImgUp);
  EXPECT_EQ(f.CloseFindPanelBut.ImgUp->GetWidth(), 16u);
  // The host's font on the buttons, the edit and the counter.
  EXPECT_EQ(f.FindBut.Font().Name(), form->m_FontName);
  EXPECT_EQ(f.FindEdt.Font().Size(), form->m_FontSize);
  EXPECT_EQ(f.FindCountLabel.Font().Name(), form->m_FontName);
  // On screen: the background picture behind the bar.
  f.ShowFindPanel();
  Pump();
  vcl::TBitmap shot = hl::PaintWindow(f.FindForm);
  IGPBitmap back = gp::TGPBitmap::FromFile(folder + "/Skin/Default/find_bk.png");
  EXPECT_EQ(shot.PixelARGB(700, 17), back->GetPixel(30, 17));
}

TEST_F(FindBarSkinTest, AMissingBackgroundLeavesNone) {
  MakeSkin("Default", kBlue, SkinXml("find_bk.png", "find_btn.png", "urlframe.png", "list_close.png"), false);
  LoadSkin("Default");
  TURLFrm& f = Frame();
  EXPECT_EQ(f.FindSkinPanel.sMain(), "");
  EXPECT_TRUE(f.FindBut.ImgMain);  // the rest is there
}

TEST_F(FindBarSkinTest, ReloadToASecondFolderUsesOldNamesUntilTheSkinObjectIsReloaded) {
  MakeSkin("Default", kBlue, SkinXml("find_bk.png", "find_btn.png", "urlframe.png", "list_close.png"));
  // The second skin holds files under both the first skin's names and its own.
  MakeSkin("Other", kRed, SkinXml("find_bk2.png", "find_btn2.png", "urlframe2.png", "list_close2.png"));
  const std::string other = folder + "/Skin/Other";
  ASSERT_TRUE(WriteFlatPng(other + "/find_bk2.png", 60, 35, kGreen));
  ASSERT_TRUE(WriteFlatPng(other + "/find_btn2.png", 183, 27, kGreen));
  ASSERT_TRUE(WriteFlatPng(other + "/urlframe2.png", 40, 30, kGreen));
  ASSERT_TRUE(WriteFlatPng(other + "/list_close2.png", 48, 16, kGreen));
  LoadSkin("Default");
  TURLFrm& f = Frame();
  EXPECT_EQ(Centre(f.FindBut.ImgUp), kBlue);

  // The frame re-applies while the skin object still holds the first skin's names.
  WriteText(folder + "/User.ini", "[SKIN]\r\nPATH=Other\r\n");
  form->LoadConfig();
  vcl::SendMessage(f.Handle(), WM_BR_RELOADSKIN);
  EXPECT_EQ(f.FindSkinPanel.sMain(), other + "/find_bk.png");
  EXPECT_EQ(Centre(f.FindFramePanel.ImgMain), kRed);
  EXPECT_EQ(Centre(f.FindBut.ImgUp), kRed);
  EXPECT_EQ(Centre(f.LastBut.ImgUp), kRed);
  EXPECT_EQ(Centre(f.CloseFindPanelBut.ImgUp), kRed);

  // The host's reload: the skin object reads the new skin's own names first.
  Command(WM_BR_RELOADSKIN, 0);
  EXPECT_EQ(f.FindSkinPanel.sMain(), other + "/find_bk2.png");
  EXPECT_EQ(Centre(f.FindFramePanel.ImgMain), kGreen);
  EXPECT_EQ(Centre(f.FirstBut.ImgUp), kGreen);
  EXPECT_EQ(Centre(f.CloseFindPanelBut.ImgUp), kGreen);
}

TEST_F(FindBarSkinTest, NamesThatLeaveTheSkinFolderLoadNothing) {
  MakeSkin("Default", kBlue, SkinXml("../evil.png", "../evil.png", "../../evil.png", "/tmp/evil.png"));
  ASSERT_TRUE(WriteFlatPng(folder + "/Skin/evil.png", 60, 35, kRed));
  ASSERT_TRUE(WriteFlatPng(folder + "/evil.png", 60, 35, kRed));
  LoadSkin("Default");
  TURLFrm& f = Frame();
  EXPECT_EQ(f.FindSkinPanel.sMain(), "");
  EXPECT_FALSE(f.FindFramePanel.ImgMain);
  EXPECT_FALSE(f.FindBut.ImgMain);
  EXPECT_FALSE(f.CloseFindPanelBut.ImgMain);
}

// The counter up to six-digit counts at the user's font 9 and 12 in both shipped skins: all of
// its text shows, clear of the frame's border and of the edit; the frame widens for it and the
// buttons move along, inside the bar; an empty counter gives the designed layout back.
TEST_F(FindBarSkinTest, TheCounterShowsWholeUpToSixDigitCounts) {
  fs::create_directories(folder + "/Skin");
  for (const char* skin : {"Default", "深蓝"}) {
    fs::copy(std::string(QELM_SOURCE_DIR) + "/assets/Skin/" + skin, folder + "/Skin/" + skin,
             fs::copy_options::recursive);
    LoadSkin(skin);
    for (int size : {9, 12}) {
      form->m_FontSize = size;
      OpenURL(10 + size, "http://a.example/");
      TURLFrm& f = *URLFrm(10 + size);
      f.ShowFindPanel();
      Pump();
      const vcl::TRect designedFrame = f.FindFramePanel.BoundsRect(), designedLast = f.LastBut.BoundsRect();
      for (auto [current, total] : {std::pair{3, 9}, {1200, 1200}, {99999, 100000}, {999999, 999999}}) {
        f.SetFindCount(total, current);
        Pump();
        const std::string what = std::string(skin) + " font " + std::to_string(size) + " " + f.FindCountLabel.Caption();
        const vcl::TRect frame = f.FindFramePanel.BoundsRect(), label = f.FindCountLabel.BoundsRect(),
                         edit = f.FindEdt.BoundsRect();
        const vcl::TSize text = f.FindCountLabel.TextSize();
        EXPECT_LE(text.cx, label.Width()) << what;
        EXPECT_LE(text.cy, label.Height() + 2) << what;
        EXPECT_GE(frame.Right - label.Right, 6) << what;
        EXPECT_GE(label.Left - edit.Right, 4) << what;
        EXPECT_EQ(edit, vcl::Rect(86, 9, 280, 28)) << what;  // the edit keeps its place
        EXPECT_GE(f.FindBut.Left() - frame.Right, 10) << what;
        EXPECT_EQ(f.FirstBut.Left() - f.FindBut.Left(), 68) << what;
        EXPECT_LE(f.LastBut.BoundsRect().Right, 800) << what;
        // On screen: the counter's ink, between the edit and the frame's border, is all of the
        // text's ink (a cut-off "第" is missing ink).
        const vcl::TBitmap shot = hl::PaintWindow(f.FindForm);
        vcl::TBitmap alone;
        alone.SetSize(text.cx + 4, label.Height());
        alone.Canvas().Brush().Color = vcl::clWhite;
        alone.Canvas().FillRect(vcl::Rect(0, 0, text.cx + 4, label.Height()));
        alone.Canvas().Font().Assign(f.FindCountLabel.Font());
        alone.Canvas().Brush().Style = vcl::bsClear;
        alone.Canvas().TextOut(2, 0, f.FindCountLabel.Caption());
        auto ink = [](gp::ARGB p) { return ((p >> 16) & 0xFF) < 0xB0 && ((p >> 8) & 0xFF) < 0xB0 && (p & 0xFF) < 0xB0; };
        long want = 0, shown = 0;
        for (int y = 0; y < label.Height(); ++y)
          for (int x = 0; x < text.cx + 4; ++x) want += ink(alone.PixelARGB(x, y));
        for (int y = label.Top; y < label.Bottom; ++y)
          for (int x = edit.Right + 1; x < frame.Right - 3; ++x) shown += ink(shot.PixelARGB(x, y));
        EXPECT_GE(shown * 100, want * 95) << what;
      }
      f.HideFindPanel();
      f.ShowFindPanel();
      EXPECT_EQ(f.FindFramePanel.BoundsRect(), designedFrame) << skin << " font " << size;
      EXPECT_EQ(f.FindFramePanel.BoundsRect(), vcl::Rect(51, 3, 393, 32)) << skin << " font " << size;
      EXPECT_EQ(f.LastBut.BoundsRect(), designedLast) << skin << " font " << size;
    }
  }
}
