// The element rules of every section, one case per rule: a small Skin.xml and what the records
// hold after loading it into a fresh skin object (or into one preloaded with a base skin).
#include <gtest/gtest.h>

#include <functional>

#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

using namespace testsupport;
using rtl::TPoint;
using rtl::TRect;

namespace {

// One rule: an optional base skin, the skin under test, and the checks run on the object after
// both loads.
struct TSectionCase {
  const char* name;
  TSkinTable base;  // loaded first (may be empty)
  TSkinTable rows;  // then this
  // Runs EXPECTs on the loaded object.
  std::function<void(const TSkinControl&)> check;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Each case name also names its test, through CaseName, so names must stay distinct once every
// character that is not a letter or digit becomes an underscore.
const TSectionCase kCases[] = {
    // ---- general rules ----
    {"later child of the same name wins", {},
     {{"header/b[1]", "name", "closebtn"}, {"header/b[1]", "statusimage", "one.png"},
      {"header/b[2]", "name", "closebtn"}, {"header/b[2]", "statusimage", "two.png"}},
     [](const TSkinControl& s) { EXPECT_EQ(s.m_Header.close.statusimage, "two.png"); }},
    {"section tags are case-sensitive, first section wins", {},
     {{"Header", "height", "5"}, {"header[1]", "height", "6"}, {"header[2]", "height", "7"}},
     [](const TSkinControl& s) { EXPECT_EQ(s.m_Header.height, 6); }},
    {"150-byte picture name in a text-100 field", {},
     {{"distinctive/upgradeokico", "statusimage", Repeat('p', 150)},
      {"distinctive/downloadico", "statusimage", Repeat('d', 150)},
      {"distinctive/adico", "statusimage", Repeat('a', 150)},
      {"networkfavorites/online", "relyname", Repeat('r', 150)}},
     [](const TSkinControl& s) {
       // upgradeokico and adico are cut to 100 bytes, while downloadico and the online relyname
       // keep all 150.
       EXPECT_EQ(s.m_Distinctive.upgradeokimage, Repeat('p', 100));
       EXPECT_EQ(s.m_Distinctive.downloadicoimage, Repeat('d', 150));
       EXPECT_EQ(s.m_Distinctive.adimage, Repeat('a', 100));
       EXPECT_EQ(s.m_Network.onlinerelyname, Repeat('r', 150));
     }},
    {"210-byte name in a text-200 field", {},
     {{"header/b#closebtn", "statusimage", Repeat('c', 210)}},
     [](const TSkinControl& s) { EXPECT_EQ(s.m_Header.close.statusimage, Repeat('c', 200)); }},
    {"anchor corner with a capital keeps the old corner",
     {{"header/b#closebtn", "show", "righttop"}},
     {{"header/b#closebtn", "show", "Left"}},
     [](const TSkinControl& s) { EXPECT_EQ(s.m_Header.close.Show, tsRightTop); }},

    // ---- window size, back panel, caption bar ----
    {"window size of one number", {}, {{"", "size", "1024"}},
     [](const TSkinControl& s) {
       // One number is not a size: both halves take the defaults 800 and 600.
       EXPECT_EQ(s.m_initwindow.windowX, 800);
       EXPECT_EQ(s.m_initwindow.windowY, 600);
     }},
    {"window size of three numbers", {}, {{"", "size", "1024,768,1"}},
     [](const TSkinControl& s) {
       // A third number is ignored.
       EXPECT_EQ(s.m_initwindow.windowX, 1024);
       EXPECT_EQ(s.m_initwindow.windowY, 768);
     }},
    {"back panel with two overlays", {},
     {{"backpanel", "corner", "1,2,3,4"},
      {"backpanel/a", "image", "name.png"}, {"backpanel/a", "visible", " true "},
      {"backpanel/a", "pos", "5,6,7,8"}, {"backpanel/a", "show", "righttop"},
      {"backpanel/b", "image", "flag.png"}, {"backpanel/b", "visible", "TRUE"},
      {"backpanel/b", "show", "righttop"}},
     [](const TSkinControl& s) {
       // "a" and "b" are read as the first and second overlays. The visible value " true " is
       // trimmed to true, while "TRUE" is false.
       const TBackPanel& p = s.m_BackPanel;
       EXPECT_EQ(p.corner, (TRect{1, 2, 3, 4}));
       EXPECT_EQ(p.webnameImage, "name.png");
       EXPECT_TRUE(p.webnameVisible);
       EXPECT_EQ(p.webnamePos, (TRect{5, 6, 7, 8}));
       EXPECT_EQ(p.webnameShow, tsRightTop);
       EXPECT_EQ(p.webflagImage, "flag.png");
       EXPECT_FALSE(p.webflagVisible);
       // The second overlay has no pos, so it takes the default 60,110,340,120.
       EXPECT_EQ(p.webflagPos, (TRect{60, 110, 340, 120}));
       EXPECT_EQ(p.webflagShow, tsRight);  // the second overlay's corner is two-way
     }},
    {"back panel with three children leaves the overlays",
     {{"backpanel/a", "image", "keep.png"}, {"backpanel/b", "image", "keep2.png"}},
     {{"backpanel", "bkimage", "new.png"}, {"backpanel/a", "image", "x"},
      {"backpanel/b", "image", "y"}, {"backpanel/c", "image", "z"}},
     [](const TSkinControl& s) {
       // With three children the overlays are not read, so the base skin's pictures stay, while
       // the section's own bkimage is still read.
       EXPECT_EQ(s.m_BackPanel.image, "new.png");
       EXPECT_EQ(s.m_BackPanel.webnameImage, "keep.png");
       EXPECT_EQ(s.m_BackPanel.webflagImage, "keep2.png");
     }},
    {"caption-bar buttons: fixed and read visibility", {},
     {{"header/b#closebtn", "visible", "false"}, {"header/b#resbtn", "visible", "true"},
      {"header/b#feedbackbtn", "visible", "true"}, {"header/b#skinbtn", "visible", " true"},
      {"header/b#maxbtn", "statuslist", "1,2,3,4"}, {"header/b#minbtn", "statuslist", "4,5,-1"},
      {"header/b#minbtn", "statussize", "16 16"}},
     [](const TSkinControl& s) {
       // close is shown despite "false" and res is hidden despite "true": their visibility is
       // fixed. feedback reads its flag, but skinbtn's " true" with a leading space reads as
       // false.
       EXPECT_TRUE(s.m_Header.close.visible);
       EXPECT_FALSE(s.m_Header.res.visible);
       EXPECT_TRUE(s.m_Header.feedback.visible);
       EXPECT_FALSE(s.m_Header.skinbtn.visible);
       // The caption-bar buttons read three entries into their four-entry lists. Four items give
       // the fallback 0,1,2, and "4,5,-1" gives 4,5,255. In both cases the fourth entry stays 0.
       EXPECT_EQ(s.m_Header.max.statuslist, (TStateList4{0, 1, 2, 0}));
       EXPECT_EQ(s.m_Header.min.statuslist, (TStateList4{4, 5, 255, 0}));
       EXPECT_EQ(s.m_Header.min.statussize, (TPoint{16, 16}));
       EXPECT_EQ(s.m_Header.min.statuscount, 4);
       EXPECT_EQ(s.m_Header.close.statussize, (TPoint{32, 32}));
       // header is present only through its buttons, so its height is the default 28.
       EXPECT_EQ(s.m_Header.height, 28);
     }},
    {"caption-bar buttons whose visibility is read can be hidden",
     {{"header/b#feedbackbtn", "visible", "true"}, {"header/b#skinbtn", "visible", "true"}},
     {{"header/b#feedbackbtn", "visible", "yes"}, {"header/b#skinbtn", "statusimage", "skin.png"}},
     [](const TSkinControl& s) {
       // "yes" is not "true", and a missing flag reads as false even though the base set it,
       // because a present element is read whole.
       EXPECT_FALSE(s.m_Header.feedback.visible);
       EXPECT_FALSE(s.m_Header.skinbtn.visible);  // attribute missing
     }},

    // ---- toolbar, address frame, search frame, menu bar ----
    {"toolbar children are picked by tag, then name", {},
     {{"toolbar/toolbtn#backbtn", "statusimage", "back.png"},
      {"toolbar/urlframe#backbtn", "statusimage", "wrong.png"},
      {"toolbar/toolbtn#gobtn", "statusimage", "wrong.png"},
      {"toolbar/toolbtn#clearbtn", "caption", "清理"}},
     [](const TSkinControl& s) {
       // Only a toolbtn tag with a known name is read. urlframe#backbtn is skipped, and so is
       // toolbtn#gobtn, since gobtn is read from urlframe. clearbtn's unset showcaption and
       // statuscount take false and 4.
       EXPECT_EQ(s.m_Toolbar.backbtn.statusimage, "back.png");
       EXPECT_EQ(s.m_Toolbar.gobtn.statusimage, "");
       EXPECT_EQ(s.m_Toolbar.clearbtn.caption, "清理");
       EXPECT_FALSE(s.m_Toolbar.clearbtn.showcaption);
       EXPECT_EQ(s.m_Toolbar.clearbtn.statuscount, 4);
     }},
    {"toolbar state lists: four for buttons, three for go",
     {},
     {{"toolbar/toolbtn#stopbtn", "statuslist", "1,2,3"},
      {"toolbar/toolbtn#homebtn", "statuslist", "4,5,6,7"},
      {"toolbar/urlframe#gobtn", "statuslist", "1,2,3,4"},
      {"toolbar/urlframe#dropdownbtn", "statuslist", "2,1,0"}},
     [](const TSkinControl& s) {
       // toolbtn lists need four items, so "1,2,3" gives the fallback 0,1,2,3. gobtn and
       // dropdownbtn read three entries: four items give 0,1,2, and the fourth entry stays 0.
       EXPECT_EQ(s.m_Toolbar.stopbtn.statuslist, (TStateList4{0, 1, 2, 3}));
       EXPECT_EQ(s.m_Toolbar.homebtn.statuslist, (TStateList4{4, 5, 6, 7}));
       EXPECT_EQ(s.m_Toolbar.gobtn.statuslist, (TStateList4{0, 1, 2, 0}));
       EXPECT_EQ(s.m_Toolbar.gobtn.statuscount, 4);
       EXPECT_EQ(s.m_Toolbar.dropdownbtn.statuslist, (TStateList4{2, 1, 0, 0}));
       EXPECT_EQ(s.m_Toolbar.dropdownbtn.statuscount, 3);
     }},
    {"address frame: two-way corners and rectangle fallbacks", {},
     {{"toolbar/urlframe#urlframe", "relyleftshow", "lefttop"},
      {"toolbar/urlframe#urlframe", "relyrightshow", "left"},
      {"toolbar/urlframe#urlframe", "corner", "1,2,3"},
      {"toolbar/urlframe#urlframe", "pos", "9,word,8,7"},
      {"toolbar/urlframe#urlico", "statuspos", "7"}, {"toolbar/urlframe#urlico", "visible", "true"}},
     [](const TSkinControl& s) {
       // Both rely corners are read two-way, so "lefttop" becomes tsRight. The three-item corner
       // takes the fallback 3,5,7,20, and the word in pos takes that coordinate's default, 1.
       EXPECT_EQ(s.m_Toolbar.urlframe.relyleftshow, tsRight);
       EXPECT_EQ(s.m_Toolbar.urlframe.relyrightshow, tsLeft);
       EXPECT_EQ(s.m_Toolbar.urlframe.corner, (TRect{3, 5, 7, 20}));
       EXPECT_EQ(s.m_Toolbar.urlframe.pos, (TRect{9, 1, 8, 7}));
       EXPECT_EQ(s.m_Toolbar.urlframe.height, 27);
       // A one-number statuspos gives the fallback 5,5.
       EXPECT_EQ(s.m_Toolbar.urlico.statuspos, (TPoint{5, 5}));
       EXPECT_FALSE(s.m_Toolbar.urlico.visible);  // not read
     }},
    {"search frame", {},
     {{"toolbar/searchframe#searchframe", "visible", " true"},
      {"toolbar/searchframe#searchico", "visible", " true"},
      {"toolbar/searchframe#searchselbtn", "statusimage", "sel.png"},
      {"toolbar/searchframe#searchico", "statuspos", "1,2"}},
     [](const TSkinControl& s) {
       // The frame's " true" is trimmed to true. Its unset height and width take 28 and 60, and
       // its unset statuspos takes 32,32.
       EXPECT_TRUE(s.m_Toolbar.searchframe.visible);
       EXPECT_EQ(s.m_Toolbar.searchframe.height, 28);
       EXPECT_EQ(s.m_Toolbar.searchframe.width, 60);
       EXPECT_FALSE(s.m_Toolbar.searchico.visible);
       // searchico has no pos in the file, so it takes the default 3,5,7,20.
       EXPECT_EQ(s.m_Toolbar.searchico.pos, (TRect{3, 5, 7, 20}));
       EXPECT_EQ(s.m_Toolbar.searchico.statuspos, (TPoint{}));  // not read
       EXPECT_EQ(s.m_Toolbar.searchframe.statuspos, (TPoint{32, 32}));
       EXPECT_EQ(s.m_Toolbar.searchselbtn.statusimage, "sel.png");
     }},
    {"menu-bar button with a one-number offset", {},
     {{"mainmenu/menu#favoritesmemubtn", "statuspos", "9"},
      {"mainmenu/menu#helpmenubtn", "corner", "1,2,3,4"},
      {"mainmenu/item#toolmenubtn", "statusimage", "wrong.png"}},
     [](const TSkinControl& s) {
       // A one-number statuspos gives the fallback 32,32. The unset corner takes 4,4,48,18. An
       // "item" tag is not read, and filemenu, absent, keeps the constructor's zero point.
       EXPECT_EQ(s.m_Menubar.favoritesmemu.statuspos, (TPoint{32, 32}));
       EXPECT_EQ(s.m_Menubar.favoritesmemu.corner, (TRect{4, 4, 48, 18}));
       EXPECT_EQ(s.m_Menubar.favoritesmemu.statuscount, 3);
       EXPECT_EQ(s.m_Menubar.helpmenu.corner, (TRect{1, 2, 3, 4}));
       EXPECT_EQ(s.m_Menubar.toolmenu.statusimage, "");
       EXPECT_EQ(s.m_Menubar.filemenu.statuspos, (TPoint{}));
     }},

    // ---- recommended-sites bar, tab strip, shared pictures, address list ----
    {"collection section with foreign children", {{"collection/collectionbar", "statusimage", "bar.png"}},
     {{"collection", "name", "sites"}, {"collection", "statuspos", "1,2"}, {"collection/other", "statusimage", "x"}},
     [](const TSkinControl& s) {
       // The section's own name and statuspos are read, and the foreign child is skipped.
       // collectionbar is absent this time, so the base skin's bar.png stays.
       EXPECT_EQ(s.m_Collectionbar.name, "sites");
       EXPECT_EQ(s.m_Collectionbar.height, 28);
       EXPECT_EQ(s.m_Collectionbar.statuspos, (TPoint{1, 2}));
       EXPECT_EQ(s.m_Collectionbar.statusimage, "bar.png");
     }},
    {"collection bar flags: statusvisible trimmed, visible not", {},
     {{"collection/collectionbar", "statusvisible", " true "}, {"collection/collectionbar", "visible", " true "}},
     [](const TSkinControl& s) {
       // statusvisible " true " is trimmed to true, but visible " true " reads as false. interval
       // and corner take their defaults.
       EXPECT_TRUE(s.m_Collectionbar.statusimageVisible);
       EXPECT_FALSE(s.m_Collectionbar.visible);
       EXPECT_EQ(s.m_Collectionbar.interval, 1);
       EXPECT_EQ(s.m_Collectionbar.corner, (TRect{60, 110, 340, 120}));
     }},
    {"tab strip: section name and tab bar name apart", {},
     {{"tab", "name", "strip"}, {"tab", "show", "rightbottom"}, {"tab/x#tabbar", "statusimage", "tab.png"},
      {"tab/x#addtabbtn", "statussize", "1"}, {"tab/x#leftmovebtn", "statuslist", "1,2,3,4"},
      {"tab/x#leftmovebtn", "visible", "true"}, {"tab/x#tabbkpanel", "corner", "1 2 3"},
      {"tab/x#loadingico", "statusimage", "loading.png"}, {"tab", "relyname", "toolbar"},
      {"tab/x#tabbkpanel", "visible", " true"}},
     [](const TSkinControl& s) {
       // The section's name and the tabbar child's name are kept apart; the child's name comes
       // from its name attribute.
       EXPECT_EQ(s.m_Tabbar.name, "strip");
       EXPECT_EQ(s.m_Tabbar.Show, tsRightBottom);
       EXPECT_EQ(s.m_Tabbar.tabbar.name, "tabbar");
       EXPECT_EQ(s.m_Tabbar.tabbar.statusimage, "tab.png");
       // top, height and corner take their defaults 3, 27 and 15,10,70,40.
       EXPECT_EQ(s.m_Tabbar.tabbar.top, 3);
       EXPECT_EQ(s.m_Tabbar.tabbar.height, 27);
       EXPECT_EQ(s.m_Tabbar.tabbar.corner, (TRect{15, 10, 70, 40}));
       // addtabbtn is shown without a visible attribute. Its one-number size gives the fallback
       // 22,22.
       EXPECT_TRUE(s.m_Tabbar.addtabbtn.visible);
       EXPECT_EQ(s.m_Tabbar.addtabbtn.statussize, (TPoint{22, 22}));
       EXPECT_EQ(s.m_Tabbar.leftmovebtn.statuslist, (TStateList4{1, 2, 3, 4}));
       EXPECT_FALSE(s.m_Tabbar.leftmovebtn.visible);  // not read
       // The three-item "1 2 3" gives the fallback 15,10,70,40, and height takes 32.
       EXPECT_EQ(s.m_Tabbar.tabbkpanel.statuscorner, (TRect{15, 10, 70, 40}));
       EXPECT_EQ(s.m_Tabbar.tabbkpanel.height, 32);
       EXPECT_FALSE(s.m_Tabbar.tabbkpanel.visible);  // not trimmed
       EXPECT_EQ(s.m_Tabbar.relyname, "toolbar");
       // loadingico's statusimage fills the strip's loadingico field. The unset statuspos takes
       // 32,32.
       EXPECT_EQ(s.m_Tabbar.loadingico, "loading.png");
       EXPECT_EQ(s.m_Tabbar.statuspos, (TPoint{32, 32}));
     }},
    {"shared pictures: counted lists against their own counts", {},
     {{"normal/sysbtn", "statuscount", "4"}, {"normal/sysbtn", "statuslist", "5,6,7,8"},
      {"normal/normalbtn", "statuscount", "3"}, {"normal/normalbtn", "statuslist", "3,4,5"},
      {"normal/menu", "statuscount", "4"}, {"normal/menu", "statuslist", "3,4,5"}},
     [](const TSkinControl& s) {
       // sysbtn has a count of 4 with four items, and its first three are read. normalbtn has 3
       // against 3. menu has 4 against three items, which gives 0,1,2.
       EXPECT_EQ(s.m_Normal.btnlist, (TStateList3{5, 6, 7}));
       EXPECT_EQ(s.m_Normal.normalbtnlist, (TStateList3{3, 4, 5}));
       EXPECT_EQ(s.m_Normal.menulist, (TStateList3{0, 1, 2}));
       // The unset menu colour takes its default 16777215.
       EXPECT_EQ(s.m_Normal.menucolor, 16777215);
     }},
    {"shared picture sizes", {},
     {{"normal/sysbtn", "statussize", "30"}, {"normal/normalbtn", "statussize", "30,word"},
      {"normal/menuitem", "corner", "1,2,3,4"}, {"normal/bkground", "corner", "1"}},
     [](const TSkinControl& s) {
       // The one-number sysbtn size gives 22,22. In "30,word" the word takes its default, 1. The
       // unset btncorner takes 4,4,48,18, and the one-number bkground corner gives 5,32,85,34.
       EXPECT_EQ(s.m_Normal.btnsize, (TPoint{22, 22}));
       EXPECT_EQ(s.m_Normal.normalbtnsize, (TPoint{30, 1}));
       EXPECT_EQ(s.m_Normal.btncorner, (TRect{4, 4, 48, 18}));
       EXPECT_EQ(s.m_Normal.menuitemcorner, (TRect{1, 2, 3, 4}));
       EXPECT_EQ(s.m_Normal.frmcorner, (TRect{5, 32, 85, 34}));
     }},
    {"a count of zero with no list ends the load", {},
     {{"normal/menu", "statuscount", "0"}, {"address/a#addressbkpanel", "bkcolor", "1"}},
     [](const TSkinControl& s) {
       // The count 0 is stored, then the missing list ends the load, so address is never read and
       // bkcolor keeps the constructor's 0.
       EXPECT_EQ(s.m_Normal.menucount, 0);
       EXPECT_EQ(s.m_Address.bkcolor, 0);
     }},
    {"address list colours and close button", {},
     {{"address/a#addressbkpanel", "bkcolor", "$0000FF"}, {"address/a#addressclose", "statussize", "a,b"},
      {"address/a#addressclose", "relyname", "ignored"}, {"address/a#addressclose", "visible", "true"}},
     [](const TSkinControl& s) {
       // "$0000FF" is 255. The unset lightcolor, selcolor and corner take their defaults.
       EXPECT_EQ(s.m_Address.bkcolor, 255);
       EXPECT_EQ(s.m_Address.lightcolor, 16447735);
       EXPECT_EQ(s.m_Address.selcolor, 16768686);
       EXPECT_EQ(s.m_Address.corner, (TRect{15, 10, 70, 40}));
       // Two words give the defaults 32,32, while a close button with no statussize at all gets
       // 16,16, as the next case shows. relyname and visible are not read.
       EXPECT_EQ(s.m_Address.colsebtn.statussize, (TPoint{32, 32}));
       EXPECT_EQ(s.m_Address.colsebtn.statuscount, 3);
       EXPECT_EQ(s.m_Address.colsebtn.relyname, "");
       EXPECT_FALSE(s.m_Address.colsebtn.visible);
     }},
    {"address close without a size", {}, {{"address/a#addressclose", "statusimage", "x.png"}},
     [](const TSkinControl& s) { EXPECT_EQ(s.m_Address.colsebtn.statussize, (TPoint{16, 16})); }},

    // ---- special pictures and buttons, skin chooser, online indicator ----
    {"buttons of distinctive are chosen by name only", {},
     {{"distinctive/favbtn#soundyesbtn", "statusimage", "yes.png"},
      {"distinctive/adico#favbtn", "statusimage", "ad.png"},
      {"distinctive/adico#favbtn", "show", "leftbottom"},
      {"distinctive/a#favbkpanel", "visible", " true"}},
     [](const TSkinControl& s) {
       // soundyesbtn is found by its name under a favbtn tag. The adico-tagged element named
       // favbtn feeds both the ad picture and the favourites button.
       EXPECT_EQ(s.m_Distinctive.soundyesbtn.statusimage, "yes.png");
       EXPECT_EQ(s.m_Distinctive.adimage, "ad.png");
       EXPECT_EQ(s.m_Distinctive.adshow, tsLeftBottom);
       EXPECT_EQ(s.m_Distinctive.favoritesbtn.statusimage, "ad.png");
       // favoritesbtn is shown without a visible attribute. Its unset caption and size take "" and
       // 22,22.
       EXPECT_TRUE(s.m_Distinctive.favoritesbtn.visible);
       EXPECT_EQ(s.m_Distinctive.favoritesbtn.caption, "");
       EXPECT_EQ(s.m_Distinctive.favoritesbtn.statussize, (TPoint{22, 22}));
       EXPECT_EQ(s.m_Distinctive.adstatuspos, (TPoint{32, 32}));
       // favbkpanel's " true" reads as false.
       EXPECT_FALSE(s.m_Distinctive.favbkpanel.visible);  // not trimmed
     }},
    // Starting from "left", so that a text other than "left" or "right" shows it is left alone
    // (a two-way reading would turn it into tsRight).
    {"caption placement",
     {{"distinctive/titlecaption", "relyleftshow", "left"}, {"distinctive/titlecaption", "relyrightshow", "left"}},
     {{"distinctive/titlecaption", "pos", "1,2,3"}, {"distinctive/titlecaption", "relyleftshow", "lefttop"}},
     [](const TSkinControl& s) {
       // The three-item pos gives the fallback 10,30,-20,29. "lefttop" leaves the base skin's
       // tsLeft, and the missing relyrightshow keeps the base skin's tsLeft too.
       EXPECT_EQ(s.m_Distinctive.titlecaption.pos, (TRect{10, 30, -20, 29}));
       EXPECT_EQ(s.m_Distinctive.titlecaption.relyleftshow, tsLeft);
       EXPECT_EQ(s.m_Distinctive.titlecaption.relyrightshow, tsLeft);  // attribute missing
     }},
    {"caption placement reads right and left", {{"distinctive/titlecaption", "relyleftshow", "left"}},
     {{"distinctive/titlecaption", "relyleftshow", "right"}, {"distinctive/titlecaption", "relyrightshow", "right"}},
     [](const TSkinControl& s) {
       // "right" is read on both sides.
       EXPECT_EQ(s.m_Distinctive.titlecaption.relyleftshow, tsRight);
       EXPECT_EQ(s.m_Distinctive.titlecaption.relyrightshow, tsRight);
       // favbkpanel is absent, so its corner keeps the constructor's empty rectangle.
       EXPECT_EQ(s.m_Distinctive.favbkpanel.statuscorner, (TRect{}));
     }},
    {"find bar pictures", {},
     {{"distinctive/findbtn", "statuslist", "1,2,3,4"}, {"distinctive/findbtn", "corner", "1,2"},
      {"distinctive/findback", "statusimage", "back.png"}},
     [](const TSkinControl& s) {
       // Four items where three are expected give 0,1,2 with a count of 3. The two-item corner
       // gives the fallback 3,5,7,20, and the unset findback corner takes 5,5,55,20.
       EXPECT_EQ(s.m_Distinctive.findbtnstatuslist, (TStateList3{0, 1, 2}));
       EXPECT_EQ(s.m_Distinctive.findbtnstatuscount, 3);
       EXPECT_EQ(s.m_Distinctive.findbtncorner, (TRect{3, 5, 7, 20}));
       EXPECT_EQ(s.m_Distinctive.findbackname, "back.png");
       EXPECT_EQ(s.m_Distinctive.findbackcorner, (TRect{5, 5, 55, 20}));
     }},
    {"skin chooser section without selectskin keeps the frame",
     {{"skin/selectskin", "statusimage", "frame.png"}},
     {{"skin/selectico", "statusimage", "tick.png"}},
     [](const TSkinControl& s) {
       // The skin section is present, but without selectskin the base skin's frame stays. The tick
       // picture is read, and its unset pos takes 32,32.
       EXPECT_EQ(s.m_Skin.skinselectframename, "frame.png");
       EXPECT_EQ(s.m_Skin.skinselecticoname, "tick.png");
       EXPECT_EQ(s.m_Skin.skinselecticopos, (TPoint{32, 32}));
     }},
    {"online indicator offsets", {},
     {{"networkfavorites/online", "statuspos", "5,word"}, {"networkfavorites/offline", "relyname", "x"}},
     [](const TSkinControl& s) {
       // In "5,word" the word takes its default, 1. offline is present only with relyname, so its
       // statuspos takes the default 22,22.
       EXPECT_EQ(s.m_Network.onlinepos, (TPoint{5, 1}));
       EXPECT_EQ(s.m_Network.offlinepos, (TPoint{22, 22}));
       EXPECT_EQ(s.m_Network.offlinerelyname, "x");
     }},
};

// Each value of kCases becomes one test.
class SkinSections : public ::testing::TestWithParam<TSectionCase> {};

// The folder is not made current; the skin is pointed at it directly through SetSkinFolder.
TEST_P(SkinSections, Load) {
  const TSectionCase& c = GetParam();
  TTempProgramFolder folder;
  TSkinControl skin;
  skin.SetSkinFolder(folder.SkinFolder("Default"));
  // An empty base skips the first load, so the rows are read into a fresh object.
  if (!c.base.empty()) {
    ASSERT_TRUE(WriteSkinXml(folder.SkinFolder("Default"), c.base));
    skin.LoadSkinXml();
  }
  // Overwrites the base file, so the second load reads only the rows.
  ASSERT_TRUE(WriteSkinXml(folder.SkinFolder("Default"), c.rows));
  skin.LoadSkinXml();
  c.check(skin);
}

// Turns a case name into a test name by replacing each character that is not a letter or digit
// with an underscore, since gtest accepts only those characters. The cast keeps isalnum from
// receiving a negative char.
std::string CaseName(const ::testing::TestParamInfo<TSectionCase>& info) {
  std::string out;
  for (const char* p = info.param.name; *p; ++p)
    out += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return out;
}

// Runs SkinSections.Load once for each case in kCases, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Rules, SkinSections, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
