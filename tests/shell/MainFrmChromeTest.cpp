// The main window's chrome on the headless backend: every control placed by the skin's anchors,
// the apply pass with flat-colour strips (one colour per cell, so one pixel tells the cell), the
// skin change, and the window's own behaviour (size limit, maximise, dragging).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;
using testsupport::CellColor;

namespace {

std::string ShippedSkin() { return std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped Skin.xml with each (from, to) replaced everywhere.
std::string ShippedXml(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
  std::string xml = ReadFile(ShippedSkin() + "/Skin.xml");
  for (const auto& [from, to] : edits) {
    size_t at = 0;
    bool found = false;
    while ((at = xml.find(from, at)) != std::string::npos) {
      xml.replace(at, from.size(), to);
      at += to.size();
      found = true;
    }
    EXPECT_TRUE(found) << from;
  }
  return xml;
}

// Every picture the file names, painted flat: a strip of statuscount cells of statussize, cell i
// in CellColor(i); a picture without cells one 64 × 48 cell. Names in skip are not painted.
void PaintFlatPictures(const std::string& folder, const std::string& xml, const std::set<std::string>& skip = {}) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  std::set<std::string> done = skip;
  for (pugi::xpath_node n : doc.select_nodes("//*[@statusimage or @bkimage or @image]")) {
    pugi::xml_node e = n.node();
    std::string name = e.attribute("statusimage").as_string();
    if (name.empty()) name = e.attribute("bkimage").as_string();
    if (name.empty()) name = e.attribute("image").as_string();
    if (name.empty() || !done.insert(name).second) continue;
    int w = 64, h = 48, count = 1;
    if (e.attribute("statuscount") && e.attribute("statussize")) {
      count = e.attribute("statuscount").as_int();
      std::sscanf(e.attribute("statussize").as_string(), "%d,%d", &w, &h);
    }
    ASSERT_TRUE(testsupport::PaintStrip(folder + "/" + name, w, h, count)) << name;
  }
  if (!skip.count("search_baidu.ico"))
    std::filesystem::copy_file(ShippedSkin() + "/search_baidu.ico", folder + "/search_baidu.ico",
                               std::filesystem::copy_options::overwrite_existing);
}

struct TBox {
  const char* name;
  int left, top, width, height;  // -1: not checked
};

class ChromeTest : public ::testing::Test {
 protected:
  ChromeTest() { testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n"); }
  ~ChromeTest() override {
    frm.reset();
    g_SkinControl.reset();
  }

  // skinFolder empty: the program folder's Skin/<User.ini [SKIN] PATH>.
  TMainFrm& Start(const std::string& skinFolder = ShippedSkin()) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.FaviconService = "http://127.0.0.1:9";  // no favicon leaves the machine
    o.SkinFolder = skinFolder;
    o.LinkFactory = [this](IShellWindow&) {
      auto link = std::make_unique<TFakeSkiffLink>(log);
      return std::unique_ptr<ISkiffLink>(std::move(link));
    };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    hl::ProcessMessages();
    return *frm;
  }

  // A skin folder of the temporary program folder holding xml and, when asked, flat pictures.
  std::string MakeSkin(const std::string& name, const std::string& xml, bool pictures = true,
                       const std::set<std::string>& skip = {}) {
    const std::string dir = folder.SkinFolder(name);
    EXPECT_TRUE(testsupport::WriteTextFile(dir + "/Skin.xml", xml));
    if (pictures) PaintFlatPictures(dir, xml, skip);
    return dir;
  }

  void SetSkinPath(const std::string& name) {
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[SKIN]\r\nPATH=" + name + "\r\n");
  }

  void Login() {
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
  }

  void Resize(int w, int h) {
    frm->SetBounds(frm->Left(), frm->Top(), w, h);
    hl::ProcessMessages();
  }

  void ExpectBoxes(const std::vector<TBox>& boxes) {
    for (const TBox& b : boxes) {
      vcl::TControl* c = frm->GetrelyControl(b.name);
      ASSERT_NE(c, nullptr) << b.name;
      if (b.left != -1) EXPECT_EQ(c->Left(), b.left) << b.name;
      if (b.top != -1) EXPECT_EQ(c->Top(), b.top) << b.name;
      if (b.width != -1) EXPECT_EQ(c->Width(), b.width) << b.name;
      if (b.height != -1) EXPECT_EQ(c->Height(), b.height) << b.name;
    }
  }

  // The colour a control shows dx, dy inside its top-left corner.
  uint32_t PixelIn(vcl::TControl& c, int dx = 2, int dy = 2) {
    const vcl::TPoint o = c.OriginIn(frm.get());
    return hl::PaintWindow(*frm).PixelARGB(o.X + dx, o.Y + dy);
  }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

}  // namespace

// ---- layout of the shipped skin ----

TEST_F(ChromeTest, ShippedSkinPlacesEveryElementAt800By600) {
  Start();
  Login();
  ExpectBoxes({
      {"closebtn", 759, 1, 40, 30},        {"maxbtn", 719, 1, -1, -1},         {"resbtn", 719, 1, -1, -1},
      {"minbtn", 679, -1, -1, -1},         {"skinbtn", 639, -1, -1, -1},       {"feedbackbtn", 599, -1, -1, -1},
      {"backbtn", 8, 68, 32, 32},          {"forwardbtn", 42, 68, -1, -1},     {"stopbtn", 76, 68, -1, -1},
      {"refreshbtn", 110, 68, -1, -1},     {"homebtn", 144, 68, -1, -1},       {"favoritebtn", 724, 68, -1, -1},
      {"clearbtn", 758, 68, -1, -1},       {"searchframe", 496, 69, 220, 30},  {"searchselbtn", 517, 70, -1, -1},
      {"searchbtn", 687, 70, -1, -1},      {"SearchEdt", 536, -1, 151, -1},    {"urlframe", 184, 69, 304, 30},
      {"URLIcoImg", 193, 76, 16, 16},      {"dropdownbtn", 441, 70, -1, -1},   {"gobtn", 459, 70, -1, -1},
      {"URLEdt", 214, -1, 225, -1},        {"filemenubtn", 30, 4, 40, 24},     {"viewmemubtn", 70, 4, -1, -1},
      {"favoritesmemubtn", 110, 4, -1, -1}, {"collectionmemubtn", 150, 4, -1, -1}, {"toolmenubtn", 190, 4, -1, -1},
      {"helpmenubtn", 230, 4, -1, -1},     {"curpagebtn", 776, 577, -1, -1},   {"newpagebtn", 776, 577, -1, -1},
      {"soundnobtn", 754, 577, -1, -1},    {"soundyesbtn", 754, 577, -1, -1},  {"ADKillBut", 696, 577, -1, -1},
      {"StatusBarLabel", 25, -1, 621, -1}, {"TabBackgroundPanel", 1, 32, 798, 32}, {"leftmovebtn", 750, 38, -1, -1},
      {"rightmovebtn", 772, 38, -1, -1},   {"URLPageControl", 1, 132, 798, 442}, {"onlinebtn", 515, 6, -1, -1},
      {"offlinebtn", 515, 6, -1, -1},      {"CaptionLabel", 286, 9, 217, -1},
  });
  // The edits sit two below the middle of their frames.
  EXPECT_EQ(frm->URLEdt->Top(), (30 - frm->URLEdt->Height()) / 2 + 69 + 2);
  EXPECT_EQ(frm->SearchEdt->Top(), (30 - frm->SearchEdt->Height()) / 2 + 69 + 2);
  EXPECT_EQ(frm->SearchIcoImg->Left(), 500);
}

TEST_F(ChromeTest, ShippedSkinAt1024By700) {
  Start();
  Login();
  Resize(1024, 700);
  ExpectBoxes({{"closebtn", 983, 1, -1, -1},
               {"searchframe", 720, 69, 220, 30},
               {"urlframe", 184, 69, 304 + 224, 30},
               {"CaptionLabel", 286, 9, 217 + 224, -1},
               {"curpagebtn", 1000, 677, -1, -1},
               {"URLPageControl", 1, 132, 1022, 542}});
}

TEST_F(ChromeTest, EveryAnchorNameOfTheShippedSkinResolves) {
  Start();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((ShippedSkin() + "/Skin.xml").c_str()));
  int names = 0;
  for (const char* attr : {"relyname", "relyleftname", "relyrightname", "adrelyname"})
    for (pugi::xpath_node n : doc.select_nodes((std::string("//*[@") + attr + "]").c_str())) {
      const std::string name = n.node().attribute(attr).as_string();
      EXPECT_NE(frm->GetrelyControl(name), nullptr) << attr << "=" << name;
      ++names;
    }
  EXPECT_GT(names, 40);
}

TEST_F(ChromeTest, ComponentsFollowTheControlTableOrder) {
  TMainFrm& f = Start();
  EXPECT_EQ(f.GetrelyControl("SkinPanel"), f.SkinPanel);
  // Names are unique, so the first match is the control.
  const char* order[] = {"CaptionLabel", "LogoImage", "closebtn", "maxbtn", "resbtn", "minbtn", "feedbackbtn",
                         "skinbtn", "filemenubtn", "helpmenubtn", "backbtn", "clearbtn", "urlframe", "URLIcoImg",
                         "URLEdt", "dropdownbtn", "gobtn", "searchframe", "SearchIcoImg", "SearchEdt",
                         "searchselbtn", "searchbtn", "TabBackgroundPanel", "AddTabBut", "leftmovebtn",
                         "rightmovebtn", "URLPageControl", "FavoritesFinishingPanel", "side_favorite_But",
                         "HideSideBut", "addfavoritesbut", "delfavoritesbut", "favoriteview", "side_Label",
                         "FavoritesShowBut", "StatusImg", "StatusBarLabel", "ADKillBut", "curpagebtn", "newpagebtn",
                         "soundnobtn", "soundyesbtn", "onlinebtn", "offlinebtn"};
  for (const char* name : order) EXPECT_NE(f.GetrelyControl(name), nullptr) << name;
  // First states.
  EXPECT_FALSE(f.resbtn->Visible());
  EXPECT_FALSE(f.curpagebtn->Visible());
  EXPECT_FALSE(f.soundnobtn->Visible());
  EXPECT_FALSE(f.onlinebtn->Visible());
  EXPECT_FALSE(f.FavoritesFinishingPanel->Visible());
  EXPECT_FALSE(f.leftmovebtn->Enabled());
  EXPECT_FALSE(f.rightmovebtn->Enabled());
  EXPECT_EQ(f.ADKillBut->Caption(), "0");
  EXPECT_EQ(f.ADKillBut->Hint(), "广告过滤");
  EXPECT_EQ(f.addfavoritesbut->Caption(), "添加");
  EXPECT_EQ(f.delfavoritesbut->Caption(), "删除");
  EXPECT_EQ(f.offlinebtn->Caption(), "未登录");
  EXPECT_EQ(f.offlinebtn->Hint(), "尚未登录网络收藏夹");
  EXPECT_EQ(f.onlinebtn->Caption(), "已登录");
  EXPECT_EQ(f.newpagebtn->Hint(), "新标签：前台显示");
  EXPECT_EQ(f.curpagebtn->Hint(), "新标签：后台显示");
  EXPECT_EQ(f.soundyesbtn->Hint(), "网页声音：开启");
  EXPECT_EQ(f.soundnobtn->Hint(), "网页声音：禁止");
  EXPECT_EQ(f.filemenubtn->Caption(), "文件");
  EXPECT_EQ(f.helpmenubtn->Caption(), "帮助");
  EXPECT_FALSE(f.URLEdt->Border());
  EXPECT_FALSE(f.SearchEdt->Border());
  // The stored pictures at their sizes.
  ASSERT_TRUE(f.LogoImage->Picture());
  EXPECT_EQ(f.LogoImage->Picture()->GetWidth(), 20u);
  ASSERT_TRUE(f.StatusImg->Picture());
  EXPECT_EQ(f.StatusImg->Picture()->GetWidth(), 16u);
  EXPECT_TRUE(f.m_CollectionList.empty());
  EXPECT_EQ(f.SetCaption("标题 x"), "标题 x");
}

// ---- the position rule's corners ----

TEST_F(ChromeTest, CornersOtherThanLeftAndRightKeepTheLeftEdge) {
  struct {
    const char* what;
    const char* control;
    std::function<void(TSkinControl&)> edit;
    int left, top;  // expected after the layout pass; the control was put at 123, 45
  } cases[] = {
      // The top follows the anchor, the left stays where the control was.
      {"tsLeftTop", "closebtn",
       [](TSkinControl& s) {
         s.m_Header.close.Show = tsLeftTop;
         s.m_Header.close.statuspos = {-41, 7};
       },
       123, 7},
      {"tsRightBottom on a caption button", "minbtn", [](TSkinControl& s) { s.m_Header.min.Show = tsRightBottom; },
       123, 1},
      // A missing anchor leaves the element where it is.
      {"missing anchor", "backbtn", [](TSkinControl& s) { s.m_Toolbar.backbtn.relyname = "nosuchbtn"; }, 123, 45},
      // The status-bar toggles are placed only for the bottom-right corner.
      {"new-tab toggle tsRight", "curpagebtn", [](TSkinControl& s) { s.m_Distinctive.curpagebtn.Show = tsRight; }, 123,
       45},
      {"sound toggle tsLeft", "soundyesbtn", [](TSkinControl& s) { s.m_Distinctive.soundnobtn.Show = tsLeft; }, 123,
       45},
      // A search frame on another corner ends left of the window with its own size.
      {"search frame left", "searchframe", [](TSkinControl& s) { s.m_Toolbar.searchframe.Show = tsLeft; }, -220, 69},
      // The online indicator: the bottom-right corner counts from the anchor's right edge and
      // bottom; other corners leave it alone.
      {"online tsRightTop", "onlinebtn", [](TSkinControl& s) { s.m_Network.onlineshow = tsRightTop; }, 123, 45},
      {"online tsRightBottom", "onlinebtn", [](TSkinControl& s) { s.m_Network.onlineshow = tsRightBottom; }, 515,
       1 + 30 + 5},
  };
  for (auto& c : cases) {
    Start();
    vcl::TControl* ctl = frm->GetrelyControl(c.control);
    ASSERT_NE(ctl, nullptr) << c.what;
    ctl->SetBounds(123, 45, ctl->Width(), ctl->Height());
    c.edit(*g_SkinControl);
    frm->SetElementPos(true);
    EXPECT_EQ(ctl->Left(), c.left) << c.what;
    EXPECT_EQ(ctl->Top(), c.top) << c.what;
  }
  // The search frame's size comes from the skin also out of sight.
  EXPECT_EQ(frm->searchframe->Width(), 220);
}

TEST_F(ChromeTest, ShownSidePanelPlacesItsControlsAndMovesThePageArea) {
  TMainFrm& f = Start();
  Login();
  g_SkinControl->m_Tabbar.tabbkpanel.pos.Left = 5;  // odd: the half truncates
  f.FavoritesFinishingPanel->SetBounds(1, 132, 200, 10);
  f.FavoritesFinishingPanel->Show();
  f.m_CurrShowFinishPnled = true;
  f.SetElementPos(true);
  const vcl::TRect p = f.FavoritesFinishingPanel->BoundsRect();
  EXPECT_EQ(p.Height(), 600 - 132 - 26);
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{f.side_favorite_But, f.HideSideBut, f.addfavoritesbut,
                                                                f.delfavoritesbut, f.favoriteview, f.side_Label})
    EXPECT_TRUE(c->Visible()) << c->Name();
  ExpectBoxes({{"side_favorite_But", 7, 142, -1, -1},
               {"HideSideBut", 1 + 200 - f.HideSideBut->Width() - 5, 137, -1, -1},
               {"addfavoritesbut", 41, 167, -1, -1},
               {"delfavoritesbut", 41 + f.addfavoritesbut->Width() + 10, 167, -1, -1},
               {"favoriteview", 36, 194, 163, p.Height() - 62},
               {"side_Label", 41, 138, -1, -1},
               // P.Left + P.Width + T.Left div 2; width: backdrop less the panel, plus T.Right.
               {"URLPageControl", 1 + 200 + 2, 132, 800 - 200 - 2, 442}});
  // The page host's rectangle takes the side-panel branch.
  const TIPCRect r = f.GetBrPostion();
  EXPECT_EQ(r.X, 200 + 4);
  EXPECT_EQ(r.W, 800 - 200 - 8);
  // Hidden again: the six go, the page area comes back.
  f.m_CurrShowFinishPnled = false;
  f.SetElementPos(true);
  EXPECT_FALSE(f.favoriteview->Visible());
  EXPECT_FALSE(f.side_Label->Visible());
  EXPECT_EQ(f.URLPageControl->Left(), 5);
  EXPECT_EQ(f.GetBrPostion().X, 3);
}

// ---- the apply pass, with flat strips ----

// Up cells are [0] of every list; here they name cell 2, so a control showing cell 2 took its
// up cell from the skin, one showing cell 3 its disabled cell.
std::string FlatCellsXml(std::vector<std::pair<std::string, std::string>> more = {}) {
  std::vector<std::pair<std::string, std::string>> edits = {{"statuslist=\"0,1,2\"", "statuslist=\"2,0,1\""},
                                                            {"statuslist=\"0,1,2,3\"", "statuslist=\"2,0,1,3\""}};
  edits.insert(edits.end(), more.begin(), more.end());
  return ShippedXml(edits);
}

TEST_F(ChromeTest, EveryStepShowsTheCellItAsksFor) {
  const std::string dir = MakeSkin("Flat", FlatCellsXml({{"statuslist=\"2,1,0\"", "statuslist=\"0,1,2\""}}));
  TMainFrm& f = Start(dir);
  Login();
  // Up cells.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
           f.closebtn, f.maxbtn, f.minbtn, f.skinbtn, f.feedbackbtn, f.stopbtn, f.homebtn, f.clearbtn,
           f.dropdownbtn, f.gobtn, f.searchbtn, f.newpagebtn, f.soundyesbtn, f.FavoritesShowBut, f.AddTabBut,
           f.filemenubtn, f.helpmenubtn, f.ADKillBut, f.offlinebtn})
    EXPECT_EQ(PixelIn(*c), CellColor(2)) << c->Name() << " at " << c->Left() << "," << c->Top();
  // Disabled: back and forward (nothing to go to yet) and both move buttons show cell x, as does
  // a tool button disabled later.
  f.refreshbtn->SetEnabled(false);
  for (vcl::TControl* c :
       std::initializer_list<vcl::TControl*>{f.backbtn, f.forwardbtn, f.refreshbtn, f.leftmovebtn, f.rightmovebtn})
    EXPECT_EQ(PixelIn(*c), CellColor(3)) << c->Name();
  // The search selector's cells run the other way: its up cell is d, here cell 2.
  EXPECT_EQ(f.searchselbtn->DivisionUp(), 2);
  EXPECT_EQ(f.searchselbtn->DivisionDown(), 0);
  EXPECT_EQ(PixelIn(*f.searchselbtn), CellColor(2));
  // The frames and panels show their single-cell pictures.
  for (vcl::TControl* c :
       std::initializer_list<vcl::TControl*>{f.urlframe, f.searchframe, f.TabBackgroundPanel})
    EXPECT_EQ(PixelIn(*c, 1, 1), CellColor(0)) << c->Name();
  // The search icon is the skin folder's file.
  EXPECT_TRUE(f.SearchIcoImg->Picture());
  EXPECT_EQ(f.m_SreachWeb, swBaidu);
  // Within one pass a picture shared by many controls is decoded once.
  EXPECT_EQ(f.filemenubtn->ImgMain.get(), f.helpmenubtn->ImgMain.get());
  EXPECT_EQ(f.filemenubtn->ImgMain.get(), f.ADKillBut->ImgMain.get());
}

TEST_F(ChromeTest, ToolButtonsTakeTheirHintsAndACaptionMakesThemTaller) {
  const std::string dir = MakeSkin(
      "Caption", ShippedXml({{"caption=\"首页\" showcaption=\"false\"", "caption=\"首页\" showcaption=\"true\""}}));
  TMainFrm& f = Start(dir);
  const std::map<vcl::TControl*, std::string> hints = {
      {f.backbtn, "后退"},
      {f.forwardbtn, "前进"},
      {f.stopbtn, " 左击：停止当前页面 \r 右击：停止所有页面 "},
      {f.refreshbtn, " 左击：刷新当前页面 \r 右击：刷新所有页面 "},
      {f.homebtn, "首页"},
      {f.favoritebtn, " 左击：收藏当前页面 \r 右击：显示整理收藏夹 "},
      {f.clearbtn, "清理浏览痕迹"}};
  for (auto& [c, hint] : hints) {
    EXPECT_EQ(c->Hint(), hint) << c->Name();
    EXPECT_TRUE(c->ShowHint()) << c->Name();
  }
  // The caption's height in the button's font (one point below the user's) plus the picture
  // and two.
  vcl::TBitmap probe;
  probe.SetSize(10, 10);
  probe.Canvas().Font().SetName(g_FontName);
  probe.Canvas().Font().SetSize(g_FontSize - 1);
  const int textHeight = probe.Canvas().TextHeight("首页");
  EXPECT_GT(textHeight, 0);
  EXPECT_EQ(f.homebtn->Height(), textHeight + 32 + 2);
  EXPECT_EQ(f.homebtn->Width(), 32);
  EXPECT_EQ(f.homebtn->BtnPoint(), (vcl::TPoint{0, std::abs(g_FontSize - 1)}));
  EXPECT_EQ(f.homebtn->CaptionShowStyle(), tcssBottomCenter);
  EXPECT_TRUE(f.homebtn->CaptionShow());
  EXPECT_EQ(f.backbtn->Height(), 32);
  EXPECT_EQ(f.backbtn->BtnPoint(), (vcl::TPoint{0, 0}));
  EXPECT_FALSE(f.backbtn->CaptionShow());
}

TEST_F(ChromeTest, WithoutTheMenuPictureTheMenuButtonsKeepTheirLookButArePlaced) {
  const std::string dir = MakeSkin(
      "NoMenu", ShippedXml({{"<menu color=\"16777215\" statusimage=\"menubtn.png\"", "<menu color=\"16777215\" statusimage=\"nomenu.png\""},
                            {"statussize=\"40,24\" statuspos=\"30,4\"", "statussize=\"50,26\" statuspos=\"30,4\""}}),
      true, {"nomenu.png"});
  TMainFrm& f = Start(dir);
  EXPECT_FALSE(f.filemenubtn->ImgMain);
  // The form's size stays; the layout pass still places them one after the other.
  ExpectBoxes({{"filemenubtn", 30, 4, 40, 24}, {"viewmemubtn", 70, 4, 40, 24}, {"helpmenubtn", 230, 4, 40, 24}});
  // The ad counter has no picture either, and nothing else of its rule happened.
  EXPECT_FALSE(f.ADKillBut->ImgMain);
}

TEST_F(ChromeTest, ASecondSkinWithoutPicturesKeepsTheFirstsWhileSizesChange) {
  MakeSkin("A", FlatCellsXml({{"<webname image=\"webname.png\" visible=\"false\"", "<webname image=\"webname.png\" visible=\"true\""}}));
  // B names the same pictures but has none of them; its close button and flag position differ.
  MakeSkin("B",
           ShippedXml({{"<webname image=\"webname.png\" visible=\"false\" pos=\"34,6,54,26\"",
                        "<webname image=\"webname.png\" visible=\"true\" pos=\"70,8,90,28\""},
                       {"statussize=\"40,30\" statuspos=\"-41,1\"", "statussize=\"44,32\" statuspos=\"-45,1\""}}),
           false);
  SetSkinPath("A");
  TMainFrm& f = Start("");
  Login();
  const std::string flag = f.SkinPanel->sFlag();
  EXPECT_EQ(flag, folder.SkinFolder("A") + "/webname.png");
  EXPECT_EQ(f.SkinPanel->FlagPoint(), (vcl::TPoint{34, 6}));
  const IGPBitmap close = f.closebtn->ImgMain;
  ASSERT_TRUE(close);
  const uint32_t closeUp = PixelIn(*f.closebtn);
  SetSkinPath("B");
  vcl::SendMessage(f.Handle(), WM_MSG_SETSKIN);
  hl::ProcessMessages();
  // Visible but missing: the old flag picture and its place stay.
  EXPECT_EQ(f.SkinPanel->sFlag(), flag);
  EXPECT_EQ(f.SkinPanel->FlagPoint(), (vcl::TPoint{34, 6}));
  EXPECT_EQ(f.closebtn->ImgMain, close);
  EXPECT_EQ(PixelIn(*f.closebtn), closeUp);
  // "Always" values apply.
  EXPECT_EQ(f.closebtn->Width(), 44);
  EXPECT_EQ(f.closebtn->Height(), 32);
  EXPECT_EQ(f.closebtn->Left(), 800 - 45);
  // A flag marked hidden goes.
  MakeSkin("C", ShippedXml(), false);
  SetSkinPath("C");
  vcl::SendMessage(f.Handle(), WM_MSG_SETSKIN);
  EXPECT_EQ(f.SkinPanel->sFlag(), "");
}

// ---- skin change ----

TEST_F(ChromeTest, SkinChangeReskinsTheWindowAndItsTabsThenTellsThePageHostOnce) {
  MakeSkin("A", FlatCellsXml());
  // B: other cells, a wider close button, the search frame 40 wider, another tab picture.
  const std::string b = MakeSkin(
      "B", ShippedXml({{"statussize=\"40,30\" statuspos=\"-41,1\"", "statussize=\"50,30\" statuspos=\"-51,1\""},
                       {"width=\"220\"", "width=\"260\""},
                       {"statusimage=\"tab.png\"", "statusimage=\"tab_b.png\""}}));
  ASSERT_TRUE(testsupport::PaintStrip(b + "/tab_b.png", 60, 28, {CellColor(5), CellColor(6), CellColor(7)}));
  SetSkinPath("A");
  TMainFrm& f = Start("");
  Login();
  ASSERT_EQ(f.TabCount(), 1);
  EXPECT_EQ(PixelIn(*f.closebtn), CellColor(2));
  const IGPBitmap tabBefore = f.TabAt(0)->Tab->ImgMain;
  log.clear();

  SetSkinPath("B");
  vcl::PostMessage(f.Handle(), WM_MSG_SETSKIN);
  hl::ProcessMessages();
  EXPECT_EQ(g_SkinControl->SkinFolder(), folder.SkinFolder("B"));
  EXPECT_EQ(PixelIn(*f.closebtn), CellColor(0));
  ExpectBoxes({{"closebtn", 800 - 51, 1, 50, 30}, {"searchframe", 456, 69, 260, 30}, {"urlframe", 184, 69, 264, -1}});
  // The tab took B's strip.
  ASSERT_TRUE(f.TabAt(0)->Tab->ImgMain);
  EXPECT_NE(f.TabAt(0)->Tab->ImgMain, tabBefore);
  EXPECT_EQ(f.TabAt(0)->Tab->ImgMain->GetPixel(1, 1), CellColor(5));
  // One reload command, after the pass (the layout's commands come first).
  EXPECT_EQ(std::count(log.begin(), log.end(), "ReLoadSkin"), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "ReLoadSkin");
}

TEST_F(ChromeTest, SkinnedMenusTakeTheSkinsSelectionPictureAndTheUsersFont) {
  MakeSkin("A", ShippedXml());
  // B names another selection picture.
  const std::string b = MakeSkin("B", ShippedXml({{"statusimage=\"menu_select.png\"", "statusimage=\"menu_sel_b.png\""}}));
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                             "[SKIN]\r\nPATH=A\r\n[FONT]\r\nNAME=Arial\r\nSIZE=11\r\n");
  TMainFrm& f = Start("");
  ASSERT_TRUE(f.LumoXPMenuActive);
  EXPECT_EQ(f.LumoXPMenuActive->Font().Name(), "Arial");
  EXPECT_EQ(f.LumoXPMenuActive->Font().Size(), 11);
  EXPECT_EQ(f.LumoXPMenuActive->SelectedPic(), rtl::PathJoin(folder.SkinFolder("A"), "menu_select.png"));

  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[SKIN]\r\nPATH=B\r\n");
  vcl::PostMessage(f.Handle(), WM_MSG_SETSKIN);
  hl::ProcessMessages();
  EXPECT_EQ(f.LumoXPMenuActive->SelectedPic(), rtl::PathJoin(b, "menu_sel_b.png"));
  EXPECT_EQ(f.LumoXPMenuActive->Font().Size(), kDefaultFontSize);
}

TEST_F(ChromeTest, SkinChangeWithoutASkinObjectDoesNothing) {
  TMainFrm& f = Start();
  Login();
  log.clear();
  const int left = f.closebtn->Left();
  g_SkinControl.reset();
  vcl::SendMessage(f.Handle(), WM_MSG_SETSKIN);
  hl::ProcessMessages();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(f.closebtn->Left(), left);
}

TEST_F(ChromeTest, ASkinNameThatLeavesTheSkinFolderLoadsDefault) {
  MakeSkin("A", ShippedXml());
  MakeSkin("Default", ShippedXml({{"statussize=\"40,30\" statuspos=\"-41,1\"", "statussize=\"40,30\" statuspos=\"-61,1\""}}),
           false);
  SetSkinPath("A");
  TMainFrm& f = Start("");
  EXPECT_EQ(f.closebtn->Left(), 759);
  for (const char* bad : {"../A", "..", ".", "x/y", "x\\y"}) {
    SetSkinPath(bad);
    vcl::SendMessage(f.Handle(), WM_MSG_SETSKIN);
    EXPECT_EQ(g_SkinPath, "Default") << bad;
    EXPECT_EQ(g_SkinControl->SkinFolder(), folder.SkinFolder("Default")) << bad;
    EXPECT_EQ(f.closebtn->Left(), 800 - 61) << bad;
  }
}

// ---- window behaviour ----

TEST_F(ChromeTest, TheWindowKeeps800By600OrTheBackdropsSize) {
  TMainFrm& f = Start();
  Resize(700, 500);
  EXPECT_EQ(f.Width(), 800);
  EXPECT_EQ(f.Height(), 600);
  // A backdrop picture larger than that is the limit.
  const std::string dir = MakeSkin("Big", ShippedXml(), true, {"backpanel.png"});
  ASSERT_TRUE(testsupport::PaintStrip(dir + "/backpanel.png", 900, 650, 1));
  Start(dir);
  Resize(700, 500);
  EXPECT_EQ(frm->Width(), 900);
  EXPECT_EQ(frm->Height(), 650);
}

TEST_F(ChromeTest, MaximisedTheWindowFillsTheWorkAreaAlsoBesideALeftPanel) {
  hl::SetWorkArea({60, 24, 1280, 1000});
  TMainFrm& f = Start();
  Login();
  const int maxLeft = f.maxbtn->Left();
  vcl::SendMessage(f.Handle(), WM_MSG_FORMMAXMIN);
  hl::ProcessMessages();
  EXPECT_EQ(f.WindowState(), vcl::wsMaximized);
  EXPECT_EQ(f.BoundsRect(), (vcl::TRect{60, 24, 1280, 1000}));
  EXPECT_TRUE(f.resbtn->Visible());
  EXPECT_FALSE(f.maxbtn->Visible());
  EXPECT_EQ(f.resbtn->Left(), f.maxbtn->Left());
  EXPECT_EQ(f.closebtn->Left(), 1220 - 41);
  vcl::SendMessage(f.Handle(), WM_MSG_FORMMAXMIN);
  hl::ProcessMessages();
  EXPECT_EQ(f.WindowState(), vcl::wsNormal);
  EXPECT_EQ(f.Width(), 800);
  EXPECT_EQ(f.maxbtn->Left(), maxLeft);
  EXPECT_FALSE(f.resbtn->Visible());
  hl::SetWorkArea({0, 0, 1280, 1024});
}

TEST_F(ChromeTest, DraggingByTheBackdropTheTabStripAndTheCaptionText) {
  TMainFrm& f = Start();
  Login();
  struct {
    const char* where;
    int x, y;
  } cases[] = {{"backdrop", 5, 110}, {"tab strip background", 600, 40}, {"caption text", 300, 15}};
  for (auto& c : cases) {
    // An earlier click disarms the drag; the next press arms it again.
    hl::Click(f, c.x, c.y);
    hl::AdvanceTime(1000);
    hl::MouseDown(f, vcl::mbLeft, c.x, c.y);
    hl::MouseMove(f, c.x + 10, c.y + 3, {vcl::ssLeft});
    EXPECT_TRUE(f.Input().MoveDragging()) << c.where;
    hl::MouseUp(f, vcl::mbLeft, c.x + 10, c.y + 3);
    hl::AdvanceTime(1000);
  }
  // A move without the left button held does not drag.
  hl::MouseDown(f, vcl::mbRight, 5, 110);
  hl::MouseMove(f, 15, 113, {vcl::ssRight});
  EXPECT_FALSE(f.Input().MoveDragging());
  hl::MouseUp(f, vcl::mbRight, 15, 113);
}

TEST_F(ChromeTest, BlockedAdvertisementsAddUpOnTheCounter) {
  TMainFrm& f = Start();
  Login();
  for (int n : {3, 4}) {
    auto block = std::make_unique<TADBlock>();
    block->Count = n;
    f.PostADBlock(WM_IPC_KILLAD, std::move(block));
    hl::ProcessMessages();
  }
  EXPECT_EQ(f.ADKillBut->Caption(), "7");
}

TEST_F(ChromeTest, TheTabOnShowSetsBackForwardAndTheAddressIcon) {
  TMainFrm& f = Start();
  Login();
  const std::string ico = folder.Path() + "/ico.png";
  ASSERT_TRUE(testsupport::PaintStrip(ico, 16, 16, 1));
  PTabRecord rec = f.TabAt(0);
  {
    rtl::TLockGuard lock(f.TabListCS());
    rec->bBack = true;
    rec->bForward = false;
    rec->URL = "http://127.0.0.1/a";
  }
  rec->URLIco = ico;
  f.SetShowTabInfo();
  EXPECT_TRUE(f.backbtn->Enabled());
  EXPECT_FALSE(f.forwardbtn->Enabled());
  EXPECT_TRUE(f.URLIcoImg->Picture());
  EXPECT_EQ(f.URLEdt->Text(), "http://127.0.0.1/a");
  rec->URLIco.clear();
  f.SetShowTabInfo();
  EXPECT_FALSE(f.URLIcoImg->Picture());
}

TEST_F(ChromeTest, APressOnTheCaptionReleasesTheFolderButtons) {
  TMainFrm& f = Start();
  Login();
  TLumoMemuButton& folderBtn = f.SkinPanel->Make<TLumoMemuButton>();
  folderBtn.SetBounds(100, 106, 60, 24);
  f.m_CollectionList.push_back(std::make_unique<TCollectionDir>("folder", &folderBtn));
  folderBtn.SetMemuState(msSelected);
  hl::MouseDown(f, vcl::mbLeft, 350, 15);
  EXPECT_EQ(folderBtn.MemuState(), msNone);
  hl::MouseUp(f, vcl::mbLeft, 350, 15);
  f.m_CollectionList.clear();
}

TEST_F(ChromeTest, ActivationBringsTheWindowToTheFrontOnce) {
  TMainFrm& f = Start();
  Login();
  f.Hide();
  hl::Activate(f, true);
  hl::ProcessMessages();
  EXPECT_TRUE(f.Visible());
  EXPECT_FALSE(f.KeepAbove());  // top-most and straight back
}
