// The skin chooser on the headless backend, over a temporary program folder: which folders are
// listed and in what order, where the previews lie, the selection frame's pixels (a banded
// frame picture shows each of its three parts), and what "使 用" writes and posts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "shell/uSkinFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
namespace fs = std::filesystem;

namespace {

std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

// Class-library colour (red in the low byte) of a 0xAARRGGBB pixel.
vcl::TColor ColorOf(uint32_t argb) {
  return vcl::TColor(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

constexpr uint32_t kLeftBand = 0xFFFF0000, kMiddleBand = 0xFF00FF00, kRightBand = 0xFF0000FF;
constexpr uint32_t kTick = 0xFFFF00FF;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SkinFrmTest : public ::testing::Test {
 protected:
  SkinFrmTest() {
    g_SkinControl = std::make_unique<TSkinControl>();
    g_SkinControl->SetSkinFolder(ShippedSkin());
    g_SkinControl->LoadSkinXml();
    receiver.SetMessageHandler(WM_MSG_SETSKIN, [this](vcl::TMessage&) { ++posted; });
  }
  ~SkinFrmTest() override { g_SkinControl.reset(); }

  // A skin folder with a flat preview of that colour (none when 0).
  std::string AddSkin(const std::string& name, uint32_t preview = 0xFF808080) {
    const std::string dir = rtl::PathJoin(rtl::PathJoin(folder.Path(), "Skin"), name);
    fs::create_directories(dir);
    if (preview) testsupport::WritePng(dir + "/preview.png", 30, 14, std::vector<uint32_t>(30 * 14, preview));
    return dir;
  }
  std::unique_ptr<TSkinFrm> Open() {
    auto frm = std::make_unique<TSkinFrm>(folder.Path(), receiver.Handle());
    frm->OnMessage = [this](const std::string& text) { messages.push_back(text); };
    return frm;
  }
  static std::vector<std::string> Names(TSkinFrm& frm) {
    std::vector<std::string> out;
    for (int i = 0; i < frm.SkinCount(); ++i) out.push_back(frm.Skin(i)->sName);
    return out;
  }
  static std::vector<vcl::TColor> Pixels(vcl::TBitmap& bmp) {
    std::vector<vcl::TColor> out;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Canvas().Pixel(x, y));
    return out;
  }
  static vcl::TColor At(TSkinFrm& frm, int x, int y) { return frm.SkinBmp().Canvas().Pixel(x, y); }
  // The middle of skin i's preview.
  static vcl::TPoint Middle(TSkinFrm& frm, int i) {
    const vcl::TRect& r = frm.Skin(i)->SkinRect;
    return {r.Left + 150, r.Top + 70};
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm receiver;
  int posted = 0;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(SkinFrmTest, ThreeSkinsLieInTwoColumnsWithoutScrolling) {
  for (const char* n : {"a", "b", "c"}) AddSkin(n);
  auto frm = Open();
  ASSERT_EQ(frm->SkinCount(), 3);
  EXPECT_FALSE(frm->Scrolling());
  EXPECT_EQ(frm->SkinBmp().Height(), 360);
  EXPECT_EQ(frm->SkinBmp().Width(), frm->SkinScrollBox.Width());
  const std::vector<vcl::TRect> want{{15, 20, 315, 160}, {330, 20, 630, 160}, {15, 200, 315, 340}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frm->Skin(i)->SkinRect, want[i]) << i;
  // The preview is stretched over its rectangle; the page around it is white.
  EXPECT_EQ(At(*frm, 16, 21), ColorOf(0xFF808080));
  EXPECT_EQ(At(*frm, 314, 159), ColorOf(0xFF808080));
  EXPECT_EQ(At(*frm, 14, 21), vcl::clWhite);
  EXPECT_EQ(frm->SkinScrollBox.ScrollRange().Y, 0);
}

TEST_F(SkinFrmTest, FiveSkinsMoveToTheScrollingColumns) {
  for (const char* n : {"a", "b", "c", "d", "e"}) AddSkin(n);
  auto frm = Open();
  EXPECT_TRUE(frm->Scrolling());
  EXPECT_EQ(frm->SkinBmp().Height(), 540);
  EXPECT_EQ(frm->Skin(0)->SkinRect.Left, 8);
  EXPECT_EQ(frm->Skin(1)->SkinRect.Left, 316);
  EXPECT_EQ(frm->Skin(4)->SkinRect.Top, 380);
  EXPECT_EQ(frm->SkinScrollBox.ScrollRange().Y, 540 - 383);
}

TEST_F(SkinFrmTest, ListsRealFoldersWithDefaultFirstInByteOrder) {
  for (const char* n : {"zeta", "Alpha", "默认", "beta", ".hidden"}) AddSkin(n);
  const std::string skins = rtl::PathJoin(folder.Path(), "Skin");
  testsupport::WriteTextFile(skins + "/file.txt", "x");
  fs::create_directory_symlink(skins + "/beta", skins + "/link");
  const std::string long201(201 - 2, 'n');  // 201 GBK bytes with "长" (2 in GBK)
  AddSkin(long201 + "长");
  AddSkin("emoji\xF0\x9F\x98\x80");  // no GBK form
  fs::create_directories(skins + "/bad\xFF\xFE");  // not UTF-8
  auto frm = Open();
  EXPECT_EQ(Names(*frm), (std::vector<std::string>{"默认", "Alpha", "beta", long201 + "长", "zeta"}));
  EXPECT_EQ(frm->Skin(0)->sPath, skins + "/默认");
  // The long name is listed and written whole.
  frm->DrawSelectSkin(Middle(*frm, 3).X, Middle(*frm, 3).Y);
  frm->UseButClick();
  rtl::TIniFile ini(rtl::PathJoin(folder.Path(), "User.ini"));
  EXPECT_EQ(ini.ReadString("SKIN", "PATH", ""), long201 + "长");
}

TEST_F(SkinFrmTest, NoSkinFolderGivesAnEmptyPictureAndUseDoesNothing) {
  auto frm = Open();
  EXPECT_EQ(frm->SkinCount(), 0);
  EXPECT_EQ(frm->SkinBmp().Height(), 0);
  frm->DrawSelectSkin(100, 100);
  frm->UseButClick();
  EXPECT_EQ(posted, 0);
  EXPECT_FALSE(fs::exists(rtl::PathJoin(folder.Path(), "User.ini")));
}

TEST_F(SkinFrmTest, AGapOrTheSelectedPreviewChangesNothing) {
  for (const char* n : {"a", "b", "c"}) AddSkin(n);
  auto frm = Open();
  const auto before = Pixels(frm->SkinBmp());
  frm->DrawSelectSkin(322, 90);  // between the columns
  frm->DrawSelectSkin(15, 90);   // on the edge: not strictly inside
  EXPECT_EQ(frm->CurrSkinID(), -1);
  EXPECT_EQ(Pixels(frm->SkinBmp()), before);
  frm->DrawSelectSkin(Middle(*frm, 1).X, Middle(*frm, 1).Y);
  EXPECT_EQ(frm->CurrSkinID(), 1);
  const auto selected = Pixels(frm->SkinBmp());
  EXPECT_NE(selected, before);
  frm->DrawSelectSkin(Middle(*frm, 1).X + 10, Middle(*frm, 1).Y);
  EXPECT_EQ(Pixels(frm->SkinBmp()), selected);
}

TEST_F(SkinFrmTest, FramePartsAndTickComeFromTheCandidatesFolder) {
  AddSkin("a");
  const std::string dir = AddSkin("b");
  // The active skin's frame: 40 x 154, corner columns 10 and 30.
  std::vector<uint32_t> band(40 * 154);
  for (int y = 0; y < 154; ++y)
    for (int x = 0; x < 40; ++x) band[y * 40 + x] = x < 10 ? kLeftBand : x < 30 ? kMiddleBand : kRightBand;
  testsupport::WritePng(dir + "/skin_select.png", 40, 154, band);
  testsupport::WritePng(dir + "/skin_selected.png", 8, 8, std::vector<uint32_t>(64, kTick));
  auto frm = Open();
  const vcl::TPoint m = Middle(*frm, 1);
  frm->DrawSelectSkin(m.X, m.Y);
  ASSERT_EQ(frm->CurrSkinID(), 1);
  const vcl::TRect& r = frm->Skin(1)->SkinRect;  // (330, 20)
  const int L = r.Left - 3, T = r.Top - 5, R = L + 306, B = T + 150;
  EXPECT_EQ(At(*frm, L - 2, T - 2), ColorOf(kLeftBand));
  EXPECT_EQ(At(*frm, L + 9, B + 1), ColorOf(kLeftBand));
  EXPECT_EQ(At(*frm, L + 150, T - 2), ColorOf(kMiddleBand));
  EXPECT_EQ(At(*frm, L + 150, B + 1), ColorOf(kMiddleBand));
  EXPECT_EQ(At(*frm, R + 1, T - 2), ColorOf(kRightBand));
  EXPECT_EQ(At(*frm, R - 9, B + 1), ColorOf(kRightBand));
  // The tick at the skin's place (282, 10) from the frame's corner.
  EXPECT_EQ(At(*frm, L + 283, T + 11), ColorOf(kTick));
  // Choosing the other one clears this frame and draws the preview (and its name) again.
  frm->DrawSelectSkin(Middle(*frm, 0).X, Middle(*frm, 0).Y);
  EXPECT_EQ(At(*frm, L - 2, T - 2), vcl::clWhite);
  EXPECT_EQ(At(*frm, L + 150, B + 1), vcl::clWhite);
  EXPECT_EQ(At(*frm, r.Left + 150, r.Top + 70), ColorOf(0xFF808080));
}

TEST_F(SkinFrmTest, ASkinWithoutAFramePictureIsSelectedAndUsed) {
  AddSkin("a");
  AddSkin("b");  // no frame picture: the active skin's is drawn
  auto frm = Open();
  frm->DrawSelectSkin(Middle(*frm, 1).X, Middle(*frm, 1).Y);
  EXPECT_EQ(frm->CurrSkinID(), 1);
  frm->UseButClick();
  EXPECT_EQ(rtl::TIniFile(rtl::PathJoin(folder.Path(), "User.ini")).ReadString("SKIN", "PATH", ""), "b");
  // With neither the candidate's nor the active skin's file: a 2-pixel line.
  g_SkinControl->m_Skin.skinselectframename = "missing.png";
  auto other = Open();
  other->DrawSelectSkin(Middle(*other, 0).X, Middle(*other, 0).Y);
  EXPECT_EQ(other->CurrSkinID(), 0);
  const vcl::TRect& r = other->Skin(0)->SkinRect;
  const int L = r.Left - 3, T = r.Top - 5;
  EXPECT_EQ(At(*other, L - 2, T - 2), kSkinFrameColor);
  EXPECT_EQ(At(*other, L - 1, T + 40), kSkinFrameColor);
  EXPECT_EQ(At(*other, L, T + 40), vcl::clWhite);
}

TEST_F(SkinFrmTest, UseWritesOnlyThePathInGbkPostsAndCloses) {
  AddSkin("默认");
  AddSkin("深蓝");
  const std::string ini = rtl::PathJoin(folder.Path(), "User.ini");
  testsupport::WriteTextFile(ini, rtl::Utf8ToGbk("[FONT]\r\nNAME=宋体\r\nSIZE=9\r\n[SKIN]\r\nPATH=默认\r\n"));
  auto frm = Open();
  frm->Show();
  frm->UseButClick();  // nothing selected: nothing happens
  EXPECT_TRUE(frm->Visible());
  // A click on the second preview, through the scroll box.
  const vcl::TPoint m = Middle(*frm, 1);
  const vcl::TPoint at = frm->SkinScrollBox.OriginIn(frm.get());
  hl::Click(*frm, at.X + m.X, at.Y + m.Y);
  EXPECT_EQ(frm->CurrSkinID(), 1);
  frm->UseButClick();
  hl::ProcessMessages();
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(frm->Visible());
  const std::string bytes = ReadBytes(ini);
  EXPECT_NE(bytes.find(rtl::Utf8ToGbk("PATH=深蓝")), std::string::npos);
  rtl::TIniFile read(ini);
  EXPECT_EQ(read.ReadString("FONT", "NAME", ""), "宋体");
  EXPECT_EQ(read.ReadInteger("FONT", "SIZE", 0), 9);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SkinFrmTest, AUserIniThatCannotBeWrittenIsToldAndNothingPosted) {
  AddSkin("a");
  fs::create_directories(rtl::PathJoin(folder.Path(), "User.ini"));
  auto frm = Open();
  frm->Show();
  frm->DrawSelectSkin(Middle(*frm, 0).X, Middle(*frm, 0).Y);
  frm->UseButClick();
  hl::ProcessMessages();
  EXPECT_EQ(messages, std::vector<std::string>{"无法保存皮肤设置"});
  EXPECT_EQ(posted, 0);
  EXPECT_TRUE(frm->Visible());
}

TEST_F(SkinFrmTest, TheChooserIsTransientOnly) {
  vcl::TForm main;
  auto frm = Open();
  frm->SetOwnerWindow(&main);
  frm->Show();
  hl::ProcessMessages();
  const hl::TWindowRecord w = hl::WindowOf(*frm);
  EXPECT_FALSE(w.KeepAbove);
  EXPECT_EQ(w.TransientFor, &main);
  EXPECT_EQ(w.Title, "换肤界面");
  EXPECT_EQ(std::pair(frm->Width(), frm->Height()), std::pair(661, 498));
}

// The second shipped skin: its own file with a wider search frame, every picture it names, and
// its own thumbnail for the chooser.
TEST(SecondSkinTest, DeepBlueLoadsWithItsOwnAnchorsAndPictures) {
  const std::string dir = std::string(QELM_SOURCE_DIR) + "/assets/Skin/深蓝";
  TSkinControl skin;
  skin.SetSkinFolder(dir);
  skin.LoadSkinXml();
  EXPECT_EQ(skin.m_Toolbar.searchframe.width, 260);
  for (const std::string* name : {&skin.m_Normal.frmimage, &skin.m_Normal.btnImage, &skin.m_Header.close.statusimage,
                                  &skin.m_Skin.skinselectframename, &skin.m_Skin.skinselecticoname,
                                  &skin.m_Toolbar.searchframe.statusimage})
    EXPECT_FALSE(skin.PicturePath(*name).empty()) << *name;
  EXPECT_NE(ReadBytes(dir + "/preview.png"), ReadBytes(ShippedSkin() + "/preview.png"));
}
