// The records the skin object fills from Skin.xml. Plain values: every number starts at zero,
// every text empty, every flag false; only the loaders of TSkinControl write them.
//
// Texts are UTF-8 here, but each is cut so that its GBK form fits the byte limit the file format
// gives it (100 or 200 bytes), as the comment on each field says.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/rtl/Types.h"

// Anchor corner or edge of the anchor element that an offset counts from. Stored as one byte;
// spelled "left", "right", "lefttop", "leftbottom", "righttop", "rightbottom" in Skin.xml.
enum TShow : uint8_t {
  tsLeft = 0,
  tsRight = 1,
  tsLeftTop = 2,
  tsLeftBottom = 3,
  tsRightTop = 4,
  tsRightBottom = 5,
};

// Cell numbers of a picture strip: [0] Up, [1] Hot, [2] Down, [3] Disabled. Unsigned bytes, so a
// -1 written in the file arrives as 255.
using TStateList3 = std::array<uint8_t, 3>;
using TStateList4 = std::array<uint8_t, 4>;

// ---- item records ----

// One skinned button.
struct TSysBtn {
  std::string name;         // text 100
  std::string relyname;     // text 100: name of the anchor element
  bool visible = false;
  TShow Show = tsLeft;
  std::string statusimage;  // text 200: the picture strip
  rtl::TPoint statussize;   // X = width, Y = height
  int32_t statuscount = 0;  // cells in the strip
  TStateList4 statuslist{};
  rtl::TPoint statuspos;    // offset from the anchor
  std::string caption;      // text 100
};

// A toolbar button: a TSysBtn and whether its caption is drawn.
struct TToolBtn : TSysBtn {
  bool showcaption = false;
};

// A menu-bar button.
struct TMenuBtn {
  std::string name;         // text 100
  std::string relyname;     // text 100
  TShow show = tsLeft;
  rtl::TPoint statuspos;
  std::string statusimage;  // text 200
  rtl::TRect corner;        // 9-grid rectangle
  rtl::TPoint statussize;
  int32_t statuscount = 0;
  TStateList3 statuslist{};
};

// A frame anchored on both sides.
struct TEditFrame {
  std::string name;           // text 100
  std::string relyleftname;   // text 100
  TShow relyleftshow = tsLeft;
  std::string relyrightname;  // text 100
  TShow relyrightshow = tsLeft;
  rtl::TRect pos;             // offsets of the left edge, the top, the right edge, the bottom
  std::string statusimage;    // text 200
  rtl::TRect corner;
  int32_t height = 0;
};

// A caption anchored on both sides.
struct TTitleCaption {
  std::string name;           // text 100
  std::string relyleftname;   // text 100
  TShow relyleftshow = tsLeft;
  std::string relyrightname;  // text 100
  TShow relyrightshow = tsLeft;
  rtl::TRect pos;
};

// A small icon.
struct TIcoFrame {
  std::string name;      // text 100
  std::string relyname;  // text 100
  bool visible = false;
  TShow Show = tsLeft;
  rtl::TRect pos;
  rtl::TPoint statuspos;
};

// The search frame (the name is spelled so).
struct TSreachFrame {
  std::string name;         // text 100
  std::string relyname;     // text 100
  int32_t height = 0;
  bool visible = false;
  TShow Show = tsLeft;
  std::string statusimage;  // text 200
  rtl::TRect corner;
  rtl::TPoint statuspos;
  int32_t width = 0;
};

// A background panel.
struct TBkPanel {
  std::string name;         // text 100
  std::string relyname;     // text 100
  bool visible = false;
  std::string statusimage;  // text 200
  rtl::TRect statuscorner;  // 9-grid rectangle
};

// The tab strip's background panel.
struct TTabBkPanel {
  std::string name;         // text 100
  std::string relyname;     // text 100
  TShow Show = tsLeft;
  bool visible = false;
  std::string statusimage;  // text 200
  rtl::TRect statuscorner;
  rtl::TRect pos;
  int32_t height = 0;
};

// The tab row.
struct TTabbar {
  std::string name;         // text 100
  int32_t height = 0;
  std::string relyname;     // text 100
  std::string statusimage;  // text 200
  rtl::TRect corner;
  int32_t top = 0;
};

// ---- section records ----

// Root element: the window size the skin declares.
struct TInitWindows {
  int32_t windowX = 0;
  int32_t windowY = 0;
};

// "backpanel": the main window's backdrop and its two overlays.
struct TBackPanel {
  std::string name;           // text 100
  std::string image;          // text 200
  rtl::TRect corner;
  std::string webnameImage;   // text 200
  bool webnameVisible = false;
  rtl::TRect webnamePos;
  TShow webnameShow = tsLeft;
  std::string webflagImage;   // text 200
  bool webflagVisible = false;
  rtl::TRect webflagPos;
  TShow webflagShow = tsLeft;
};

// "header": the caption-bar buttons.
struct THeader {
  int32_t height = 0;
  TSysBtn close;
  TSysBtn max;
  TSysBtn res;
  TSysBtn min;
  TSysBtn feedback;
  TSysBtn skinbtn;
};

// "toolbar": navigation buttons, address frame, search frame.
struct TToolBar {
  int32_t height = 0;
  TToolBtn backbtn;
  TToolBtn forwardbtn;
  TToolBtn stopbtn;
  TToolBtn refreshbtn;
  TToolBtn homebtn;
  TToolBtn favoritebtn;
  TToolBtn clearbtn;
  TEditFrame urlframe;
  TIcoFrame urlico;
  TSysBtn dropdownbtn;
  TSysBtn gobtn;
  TSreachFrame searchframe;
  TIcoFrame searchico;
  TSysBtn searchselbtn;
  TSysBtn searchbtn;
};

// "mainmenu": the six menu-bar buttons (field names spelled so).
struct TMenuBar {
  TMenuBtn filemenu;
  TMenuBtn viewmemu;
  TMenuBtn favoritesmemu;
  TMenuBtn collectionmemu;
  TMenuBtn toolmenu;
  TMenuBtn helpmenu;
};

// "collection": the recommended-sites bar.
struct TCollectionBar {
  std::string name;      // text 100
  int32_t height = 0;
  std::string relyname;  // text 100
  int32_t interval = 0;
  bool visible = false;
  TShow Show = tsLeft;
  std::string statusimage;  // text 200
  bool statusimageVisible = false;
  rtl::TPoint statuspos;
  rtl::TRect corner;
};

// "tab": the tab strip, its buttons and tab icons.
struct TTab {
  std::string name;      // text 100
  int32_t height = 0;
  TShow Show = tsLeft;
  std::string relyname;  // text 100
  rtl::TPoint statuspos;
  TTabBkPanel tabbkpanel;
  TTabbar tabbar;
  TSysBtn addtabbtn;
  TSysBtn leftmovebtn;
  TSysBtn rightmovebtn;
  std::string startico;    // text 200
  std::string closeico;    // text 200
  std::string loadingico;  // text 200
  std::string defaultico;  // text 200
};

// "normal": pictures shared by many windows. Colours are class-library colours (red in the
// low byte).
struct TNormal {
  int32_t menucolor = 0;
  std::string menuImage;  // text 200
  rtl::TRect menucorner;
  rtl::TPoint menusize;
  int32_t menucount = 0;
  TStateList3 menulist{};
  std::string menuitemImage;  // text 200
  rtl::TRect menuitemcorner;
  std::string page;  // text 100
  std::string dir;   // text 100
  std::string btnImage;  // text 200
  rtl::TRect btncorner;
  rtl::TPoint btnsize;
  int32_t btncount = 0;
  TStateList3 btnlist{};
  std::string normalbtnImage;  // text 200
  rtl::TRect normalbtncorner;
  rtl::TPoint normalbtnsize;
  int32_t normalbtncount = 0;
  TStateList3 normalbtnlist{};
  std::string frmimage;  // text 200
  rtl::TRect frmcorner;
};

// "address": the address suggestion list (colsebtn is spelled so).
struct TAddress {
  std::string name;  // text 100
  int32_t bkcolor = 0;
  int32_t selcolor = 0;
  int32_t lightcolor = 0;
  rtl::TRect corner;
  TSysBtn colsebtn;
};

// "distinctive": single-purpose pictures and buttons. The six find-bar fields at the end are
// read for the page host's find bar; the other programs carry them unread.
struct TDistinctive {
  std::string upgradeokimage;      // text 100
  std::string upgradeexitimage;    // text 100
  std::string downloadicoimage;    // text 200
  std::string clearimage;          // text 200
  std::string collectiondirimage;  // text 100
  std::string addfavoriteimage;    // text 100
  std::string delfavoriteimage;    // text 100
  std::string adimage;             // text 100
  std::string adrelyname;          // text 100
  rtl::TPoint adstatuspos;
  TShow adshow = tsLeft;
  TSysBtn favoritesbtn;
  TSysBtn sidefavoritesbtn;
  TSysBtn hidefavoritesbtn;
  TBkPanel favbkpanel;
  TSysBtn curpagebtn;
  TSysBtn newpagebtn;
  TSysBtn soundnobtn;
  TSysBtn soundyesbtn;
  std::string urlpanelrelyname;  // text 100
  rtl::TPoint urlpanelstatuspos;
  TTitleCaption titlecaption;
  std::string findbackname;  // text 100
  rtl::TRect findbackcorner;
  std::string findbtnname;   // text 100
  rtl::TRect findbtncorner;
  int32_t findbtnstatuscount = 0;
  TStateList3 findbtnstatuslist{};
};

// "skin": the skin chooser's pictures.
struct TSkin {
  std::string skinselectframename;  // text 200
  rtl::TRect skinselectcorner;
  std::string skinselecticoname;    // text 200
  rtl::TPoint skinselecticopos;
};

// "networkfavorites": the online favourites indicator.
struct TNetworkFavorites {
  std::string onlineframename;   // text 200
  std::string onlinerelyname;    // text 200
  rtl::TPoint onlinepos;
  TShow onlineshow = tsLeft;
  std::string offlineframename;  // text 200
  std::string offlinerelyname;   // text 200
  rtl::TPoint offlinepos;
  TShow offlineshow = tsLeft;
};
