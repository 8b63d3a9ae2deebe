// The shipped Default skin: every element the loader reads is present, every record is filled
// with a usable value, and every picture exists with the size its cells and corners need.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "skin/uSkinControl.h"

namespace {

namespace fs = std::filesystem;

// Every test reads the skin from the source tree under the build-defined QELM_SOURCE_DIR; only
// ProgramFolderCopyMatches looks at the copy beside the programs.
const std::string kSkinDir = std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default";

// Smallest main window the shell allows; the backdrop and the layout must fit it.
constexpr int kMinWindowWidth = 800;
// WindowAndBackdrop requires the skin's starting window to be at least this large, and its
// backdrop picture to be at most this large, in each direction.
constexpr int kMinWindowHeight = 600;

// A default record, with ok false and both sizes zero, stands for a file that is missing, too
// short or not a PNG. Callers test ok before they compare sizes.
struct TPngSize {
  bool ok = false;
  int width = 0;
  int height = 0;
};

// Width and height from the IHDR chunk, which a PNG file must start with.
TPngSize ReadPngSize(const std::string& path) {
  // Reads only the first 24 bytes: the 8-byte signature, the 4-byte chunk length, the chunk type
  // at offset 12, then the width at 16 and the height at 20, both big-endian.
  std::ifstream in(path, std::ios::binary);
  unsigned char b[24] = {};
  // A file shorter than 24 bytes fails this read and gives the default, not-ok record.
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return {};
  // The fixed signature that the PNG standard puts at the start of every PNG file.
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The first chunk must be IHDR. Without it the width and height fields at offsets 16 and 20
  // would not be the picture's size.
  if (std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return {};
  // Joins four bytes, most significant first, in uint32_t so that a high first byte cannot
  // overflow int before the cast. For example, bytes 00 00 01 2C give 300.
  auto be32 = [&](int at) {
    return static_cast<int>((uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) |
                            (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]));
  };
  // Width comes first and height second, as IHDR stores them.
  return {true, be32(16), be32(20)};
}

// Returns the whole file as raw bytes. A missing file reads as an empty string, which the callers
// treat as a failure or as a mismatch.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the main window's controls, which anchors may name.
const std::set<std::string> kMainWindowControls = {
    "SkinPanel", "CaptionLabel", "LogoImage", "closebtn", "maxbtn", "resbtn", "minbtn",
    "feedbackbtn", "skinbtn", "filemenubtn", "viewmemubtn", "favoritesmemubtn",
    "collectionmemubtn", "toolmenubtn", "helpmenubtn", "backbtn", "forwardbtn", "stopbtn",
    "refreshbtn", "homebtn", "favoritebtn", "clearbtn", "urlframe", "URLIcoImg", "URLEdt",
    "dropdownbtn", "gobtn", "searchframe", "SearchIcoImg", "SearchEdt", "searchselbtn",
    "searchbtn", "TabBackgroundPanel", "AddTabBut", "leftmovebtn", "rightmovebtn",
    "URLPageControl", "FavoritesFinishingPanel", "side_favorite_But", "HideSideBut",
    "addfavoritesbut", "delfavoritesbut", "favoriteview", "side_Label", "FavoritesShowBut",
    "StatusImg", "StatusBarLabel", "ADKillBut", "curpagebtn", "newpagebtn", "soundnobtn",
    "soundyesbtn", "onlinebtn", "offlinebtn"};

// One TSkinControl, loaded in shell mode, is shared by every test of the suite and reached
// read-only through Skin(). PageHostLoadSet builds its own control in page-host mode.
class DefaultSkinTest : public ::testing::Test {
 protected:
  // Runs once before the first test. The folder is set before LoadSkinXml, the same order
  // PageHostLoadSet uses. Load errors are not checked here; LoadsCompletely checks them by looking
  // at the last record filled.
  static void SetUpTestSuite() {
    s_skin = new TSkinControl(lsShell);
    s_skin->SetSkinFolder(kSkinDir);
    s_skin->LoadSkinXml();
  }
  // Runs once after the last test. The pointer is cleared so that a stray Skin() call fails at
  // once instead of reading freed memory.
  static void TearDownTestSuite() {
    delete s_skin;
    s_skin = nullptr;
  }

  // Dereferences without a check, so it is valid only between SetUpTestSuite and
  // TearDownTestSuite.
  static const TSkinControl& Skin() { return *s_skin; }

  // The picture exists in the skin folder; its size, or a failure naming `what`.
  static TPngSize Picture(const std::string& what, const std::string& name) {
    // Uses EXPECT, not ASSERT, so one missing picture does not stop the test from reporting the
    // rest. Each failure returns the not-ok record. For example, an empty name gives one "no
    // picture named" failure and {}.
    EXPECT_FALSE(name.empty()) << what << ": no picture named";
    if (name.empty()) return {};
    // An empty path is taken to mean the skin folder has no file of that name.
    std::string path = Skin().PicturePath(name);
    EXPECT_FALSE(path.empty()) << what << ": picture " << name << " is missing";
    if (path.empty()) return {};
    TPngSize size = ReadPngSize(path);
    // A file that exists but fails the signature or IHDR check is reported here. Its not-ok size
    // is still returned, so callers skip their own size checks.
    EXPECT_TRUE(size.ok) << what << ": " << name << " is not a PNG file";
    return size;
  }

  // A square icon, 16 pixels by default; the chooser's tick asks for 20. If Picture already
  // failed, no size failures are added.
  static void ExpectIcon(const std::string& what, const std::string& name, int side = 16) {
    TPngSize size = Picture(what, name);
    if (!size.ok) return;
    EXPECT_EQ(size.width, side) << what << ": " << name;
    EXPECT_EQ(size.height, side) << what << ": " << name;
  }

  // A 9-grid corner fits a cell of w x h and leaves a top row and a left column, without which
  // the skinned controls stop painting at the first piece.
  static void ExpectCorner(const std::string& what, const rtl::TRect& c, int w, int h) {
    // The corner rectangle must leave a first row and column (Left and Top above zero) and must
    // end inside the cell. In a 30 x 28 cell, {5, 5, 25, 23} passes; a Left of 0 fails.
    EXPECT_GT(c.Left, 0) << what;
    EXPECT_GT(c.Top, 0) << what;
    // Left may equal Right and Top may equal Bottom: an empty middle is allowed.
    EXPECT_LE(c.Left, c.Right) << what;
    EXPECT_LE(c.Top, c.Bottom) << what;
    EXPECT_LE(c.Right, w) << what;
    EXPECT_LE(c.Bottom, h) << what;
  }

  // A strip of `count` cells side by side, each as large as the element.
  template <size_t N>
  static void ExpectStrip(const std::string& what, const std::string& picture, int count,
                          rtl::TPoint cellSize, const std::array<uint8_t, N>& cells,
                          int minCount = 3) {
    // Toolbar buttons and scroll buttons raise the minimum cell count to 4; everything else uses
    // 3.
    EXPECT_GE(count, minCount) << what;
    EXPECT_GT(cellSize.X, 0) << what;
    EXPECT_GT(cellSize.Y, 0) << what;
    // Each state entry must name an existing cell. With three cells, an entry of 3 would point
    // past the end of the strip.
    for (size_t i = 0; i < N; ++i) EXPECT_LT(cells[i], count) << what << ": cell entry " << i;
    TPngSize size = Picture(what, picture);
    if (!size.ok) return;
    // The cells sit side by side with nothing between them. Four cells of 20 x 20 need a picture
    // of exactly 80 x 20.
    EXPECT_EQ(size.width, count * cellSize.X) << what << ": " << picture;
    EXPECT_EQ(size.height, cellSize.Y) << what << ": " << picture;
  }

  // A button must have a name, an anchor the main window has (an unknown anchor leaves it nowhere
  // to be placed), and a strip that matches its cell records.
  static void ExpectButton(const std::string& what, const TSysBtn& b, int minCount = 3) {
    EXPECT_FALSE(b.name.empty()) << what;
    EXPECT_TRUE(kMainWindowControls.count(b.relyname)) << what << ": anchor " << b.relyname;
    ExpectStrip(what, b.statusimage, b.statuscount, b.statussize, b.statuslist, minCount);
  }

  // A strip whose cells are drawn as 9-grids.
  template <size_t N>
  static void ExpectGridStrip(const std::string& what, const std::string& picture, int count,
                              rtl::TPoint cellSize, const std::array<uint8_t, N>& cells,
                              const rtl::TRect& corner) {
    // The corner is checked against one cell's size, not the whole strip's, because each cell is
    // drawn as its own 9-grid.
    ExpectStrip(what, picture, count, cellSize, cells);
    ExpectCorner(what, corner, cellSize.X, cellSize.Y);
  }

  // An inline static member, so the class holds its only definition.
  static inline TSkinControl* s_skin = nullptr;
};

// Every section, element and attribute the loaders read, as the file spells them.
struct TWantedElement {
  // An empty string means the element is the document's root.
  const char* section;  // empty: the root element
  // "*" accepts the first child of any tag whose name attribute matches.
  const char* tag;      // empty: the section element itself; "*": any tag
  // When empty, the first child with the right tag is taken, whatever its name attribute.
  const char* name;     // the element's name attribute; empty when found by tag
  // Names separated by spaces. Each must be present and non-empty on the element found.
  const char* attributes;
};

// Checked entry by entry in order. Each entry is matched against the first child that fits, so a
// duplicate element later in a section is never examined.
const TWantedElement kWanted[] = {
    {"", "", "", "size"},
    {"backpanel", "", "", "name bkimage corner"},
    {"backpanel", "webname", "", "image visible pos show"},
    {"backpanel", "webflag", "", "image visible pos show"},
    {"header", "", "", "height"},
    {"header", "*", "closebtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"header", "*", "maxbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"header", "*", "minbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"header", "*", "resbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"header", "*", "feedbackbtn", "name relyname show visible statusimage statussize statuspos statuscount statuslist"},
    {"header", "*", "skinbtn", "name relyname show visible statusimage statussize statuspos statuscount statuslist"},
    {"toolbar", "", "", "height"},
    {"toolbar", "toolbtn", "backbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "forwardbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "stopbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "refreshbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "homebtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "favoritebtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "toolbtn", "clearbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist caption showcaption"},
    {"toolbar", "urlframe", "urlframe", "name relyleftname relyrightname height relyleftshow relyrightshow statusimage corner pos"},
    {"toolbar", "urlframe", "urlico", "name relyname statuspos show pos"},
    {"toolbar", "urlframe", "dropdownbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist"},
    {"toolbar", "urlframe", "gobtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist"},
    {"toolbar", "searchframe", "searchframe", "height width name relyname show statuspos visible statusimage corner"},
    {"toolbar", "searchframe", "searchico", "name relyname visible show pos"},
    {"toolbar", "searchframe", "searchselbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist"},
    {"toolbar", "searchframe", "searchbtn", "name relyname visible show statusimage statussize statuspos statuscount statuslist"},
    {"mainmenu", "menu", "filemenubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"mainmenu", "menu", "viewmemubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"mainmenu", "menu", "favoritesmemubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"mainmenu", "menu", "collectionmemubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"mainmenu", "menu", "toolmenubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"mainmenu", "menu", "helpmenubtn", "name relyname show statusimage statussize statuspos statuscount statuslist corner"},
    {"collection", "", "", "name relyname height statuspos"},
    {"collection", "collectionbar", "", "interval visible show statusimage statusvisible corner"},
    {"tab", "", "", "name height show relyname statuspos"},
    {"tab", "*", "tabbar", "name relyname top height statusimage corner"},
    {"tab", "*", "addtabbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"tab", "*", "leftmovebtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"tab", "*", "rightmovebtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"tab", "*", "tabbkpanel", "name relyname statusimage height visible show corner pos"},
    {"tab", "*", "startico", "statusimage"},
    {"tab", "*", "closeico", "statusimage"},
    {"tab", "*", "loadingico", "statusimage"},
    {"tab", "*", "defaultico", "statusimage"},
    {"normal", "sysbtn", "", "statusimage corner statussize statuscount statuslist"},
    {"normal", "normalbtn", "", "statusimage corner statussize statuscount statuslist"},
    {"normal", "menu", "", "color statusimage corner statussize statuscount statuslist"},
    {"normal", "menuitem", "", "statusimage page dir corner"},
    {"normal", "bkground", "", "statusimage corner"},
    {"address", "*", "addressbkpanel", "name bkcolor lightcolor selectcolor corner"},
    {"address", "*", "addressclose", "name statusimage statussize statuscount statuslist"},
    {"distinctive", "upgradeokico", "", "statusimage"},
    {"distinctive", "downloadico", "", "statusimage"},
    {"distinctive", "clearico", "", "statusimage"},
    {"distinctive", "upgradeexitico", "", "statusimage"},
    {"distinctive", "collectiondirico", "", "statusimage"},
    {"distinctive", "urlpanel", "", "relyname statuspos"},
    {"distinctive", "findback", "", "statusimage corner"},
    {"distinctive", "findbtn", "", "statusimage corner statuscount statuslist"},
    {"distinctive", "titlecaption", "", "name relyleftname relyleftshow relyrightname relyrightshow pos"},
    {"distinctive", "adico", "", "statusimage adrelyname adstatuspos show"},
    {"distinctive", "addfavoriteico", "", "statusimage"},
    {"distinctive", "delfavoriteico", "", "statusimage"},
    {"distinctive", "*", "favbkpanel", "name relyname statusimage visible corner"},
    {"distinctive", "*", "favbtn", "name relyname show statusimage statussize statuspos statuscount statuslist caption"},
    {"distinctive", "*", "sidefavbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"distinctive", "*", "hidefavbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"distinctive", "*", "curpagebtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"distinctive", "*", "newpagebtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"distinctive", "*", "soundnobtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"distinctive", "*", "soundyesbtn", "name relyname show statusimage statussize statuspos statuscount statuslist"},
    {"skin", "selectskin", "", "statusimage corner"},
    {"skin", "selectico", "", "statusimage statuspos"},
    {"networkfavorites", "online", "", "statusimage relyname show statuspos"},
    {"networkfavorites", "offline", "", "statusimage relyname show statuspos"},
};

TEST_F(DefaultSkinTest, FileIsUtf8AndNamesEveryElementAndAttribute) {
  std::string bytes = ReadFile(kSkinDir + "/Skin.xml");
  ASSERT_FALSE(bytes.empty());
  // rfind with position 0 only finds a match at the very start. Any byte before the declaration, a
  // byte order mark for example, gives npos and a failure.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  pugi::xml_document doc;
  // load_string parses up to the first NUL byte in the string, so anything after an embedded NUL
  // is ignored.
  ASSERT_TRUE(doc.load_string(bytes.c_str())) << "Skin.xml is not well-formed";
  pugi::xml_node root = doc.document_element();
  for (const TWantedElement& want : kWanted) {
    std::string where = std::string(want.section) + "/" + want.tag + "#" + want.name;
    // An empty section string selects the root itself. Otherwise root.child finds the first child
    // with that tag, and a missing one yields a null node.
    pugi::xml_node section = *want.section ? root.child(want.section) : root;
    ASSERT_TRUE(section) << "missing section " << want.section;
    pugi::xml_node element = section;
    // An empty tag means the attributes belong to the section element itself, which is already in
    // element.
    if (*want.tag) {
      // Reset to null so that no match leaves element null, and the assertion below catches it.
      element = {};
      for (pugi::xml_node child : section.children()) {
        // For {"header", "*", "closebtn", ...}, any child of header whose name attribute is
        // closebtn matches, whatever its tag.
        bool tagOk = std::strcmp(want.tag, "*") == 0 || std::strcmp(child.name(), want.tag) == 0;
        // A missing name attribute reads as an empty value, so it cannot equal a non-empty wanted
        // name.
        bool nameOk = !*want.name || std::strcmp(child.attribute("name").value(), want.name) == 0;
        if (tagOk && nameOk) {
          element = child;
          break;
        }
      }
    }
    // ASSERT stops the test at the first missing element, because the attribute checks need a real
    // node.
    ASSERT_TRUE(element) << "missing element " << where;
    std::istringstream attrs(want.attributes);
    for (std::string attr; attrs >> attr;) {
      // An absent attribute fails here and again on the next check, since its value reads as
      // empty.
      EXPECT_TRUE(element.attribute(attr.c_str())) << where << " lacks " << attr;
      EXPECT_STRNE(element.attribute(attr.c_str()).value(), "") << where << " has an empty " << attr;
    }
  }
  // The loader finds the overlays by position and the walk expects element children only.
  EXPECT_EQ(std::distance(root.child("backpanel").children().begin(), root.child("backpanel").children().end()), 2);
  // A text or comment node directly under any section fails. Only the direct children of each
  // section are checked, not deeper levels.
  for (pugi::xml_node section : root.children())
    for (pugi::xml_node child : section.children())
      EXPECT_EQ(child.type(), pugi::node_element) << "non-element child in " << section.name();
}

TEST_F(DefaultSkinTest, LoadsCompletely) {
  // The last loader filled its record, so no error ended the load early; the captions
  // arrive as written.
  EXPECT_FALSE(Skin().m_Network.offlineframename.empty());
  // The offline icon name is checked because the network record is the last one loaded. An early
  // stop would leave it empty.
  EXPECT_EQ(Skin().m_Network.onlineshow, tsLeft);
  // Compared as UTF-8 bytes. The loader must pass the file's text through unchanged for these
  // literals to match.
  EXPECT_EQ(Skin().m_Distinctive.favoritesbtn.caption, "收藏夹");
  EXPECT_EQ(Skin().m_Toolbar.backbtn.caption, "后退");
  // The loaded XML text is kept on the control. An empty copy would mean nothing was stored.
  EXPECT_FALSE(Skin().m_SkinXml->empty());
}

TEST_F(DefaultSkinTest, WindowAndBackdrop) {
  const TSkinControl& s = Skin();
  // windowX and windowY are the starting width and height, checked against the shell's minimum.
  EXPECT_GE(s.m_initwindow.windowX, kMinWindowWidth);
  EXPECT_GE(s.m_initwindow.windowY, kMinWindowHeight);
  EXPECT_EQ(s.m_BackPanel.name, "SkinPanel");
  // The backdrop is looked up by the name the skin gives it, then checked against the minimum
  // window and against its own corner.
  TPngSize back = Picture("backdrop", s.m_BackPanel.image);
  // The windowed backdrop keeps the window at least as large as its picture.
  EXPECT_LE(back.width, kMinWindowWidth);
  EXPECT_LE(back.height, kMinWindowHeight);
  // The corner is measured against the backdrop picture itself, since the backdrop is one 9-grid,
  // not a strip.
  ExpectCorner("backdrop", s.m_BackPanel.corner, back.width, back.height);
  // The two overlays are only required to exist as PNG files. Their sizes are not constrained.
  Picture("first overlay", s.m_BackPanel.webnameImage);
  Picture("second overlay", s.m_BackPanel.webflagImage);
  // Each overlay has its own fixed placement mode, which the shell uses as written.
  EXPECT_EQ(s.m_BackPanel.webnameShow, tsLeftTop);
  EXPECT_EQ(s.m_BackPanel.webflagShow, tsRight);
}

TEST_F(DefaultSkinTest, CaptionBarButtons) {
  const THeader& h = Skin().m_Header;
  EXPECT_GT(h.height, 0);
  // References bind to the header's own members, so &b.b can be compared with &h.close below to
  // find the close button.
  const struct { const char* what; const TSysBtn& b; } buttons[] = {
      {"close", h.close}, {"max", h.max}, {"res", h.res},
      {"min", h.min},     {"feedback", h.feedback}, {"skin", h.skinbtn}};
  for (const auto& b : buttons) {
    ExpectButton(b.what, b.b);
    // The buttons stay in the caption bar, above the tab strip.
    EXPECT_LE(b.b.statuspos.Y + b.b.statussize.Y, Skin().m_Tabbar.tabbkpanel.pos.Top) << b.what;
    // Each stands left of its neighbour without covering it.
    if (&b.b != &h.close) {
      // Every button except close is placed left of its anchor.
      EXPECT_EQ(b.b.Show, tsLeft) << b.what;
      // An offset of at least its own width leftwards keeps the button off its anchor. With width
      // 40, X -40 passes and -39 would overlap by one pixel.
      EXPECT_LE(b.b.statuspos.X, -b.b.statussize.X) << b.what;
    }
  }
  // Dialogs place their close button from the backdrop's right edge: it must lie inside.
  EXPECT_LE(h.close.statuspos.X + h.close.statussize.X, 0);
  EXPECT_GE(h.close.statuspos.Y, 0);
  EXPECT_EQ(h.close.Show, tsRight);
  // Close hangs off the backdrop directly, which the dialogs' placement from the backdrop's right
  // edge relies on.
  EXPECT_EQ(h.close.relyname, "SkinPanel");
  EXPECT_TRUE(h.close.visible);
  // The restore button starts hidden; maximise is on show until the window is maximised.
  EXPECT_FALSE(h.res.visible);
  EXPECT_TRUE(h.feedback.visible);
  EXPECT_TRUE(h.skinbtn.visible);
}

TEST_F(DefaultSkinTest, ToolbarAddressAndSearch) {
  const TToolBar& t = Skin().m_Toolbar;
  EXPECT_GT(t.height, 0);
  const struct { const char* what; const TToolBtn& b; } buttons[] = {
      {"back", t.backbtn},       {"forward", t.forwardbtn},   {"stop", t.stopbtn},
      {"refresh", t.refreshbtn}, {"home", t.homebtn},         {"favourite", t.favoritebtn},
      {"clear", t.clearbtn}};
  for (const auto& b : buttons) {
    // The toolbar buttons need four cells, the fourth for the disabled look.
    ExpectButton(b.what, b.b, 4);
    EXPECT_TRUE(b.b.visible) << b.what;
    EXPECT_FALSE(b.b.caption.empty()) << b.what;
    // Four different cells, so the disabled look differs from the others.
    EXPECT_EQ(std::set<uint8_t>(b.b.statuslist.begin(), b.b.statuslist.end()).size(), 4u) << b.what;
  }
  // The loaded name doubles as the failure label for these four buttons.
  for (const auto* b : {&t.dropdownbtn, &t.gobtn, &t.searchselbtn, &t.searchbtn}) ExpectButton(b->name, *b);

  // Frame panels stretch their picture to the frame's height: painting it at that height keeps it sharp.
  TPngSize url = Picture("address frame", t.urlframe.statusimage);
  // The frame picture's height must equal the frame's height, so it is never stretched vertically.
  EXPECT_EQ(url.height, t.urlframe.height);
  // The corner's middle span must be non-empty, so the frame has something to stretch
  // horizontally.
  EXPECT_LT(t.urlframe.corner.Left, t.urlframe.corner.Right);
  EXPECT_LE(t.urlframe.corner.Right, url.width);
  // Both ends of the address frame must hang on known controls, since the frame spans between
  // them.
  EXPECT_TRUE(kMainWindowControls.count(t.urlframe.relyleftname));
  EXPECT_TRUE(kMainWindowControls.count(t.urlframe.relyrightname));
  TPngSize search = Picture("search frame", t.searchframe.statusimage);
  EXPECT_EQ(search.height, t.searchframe.height);
  EXPECT_LT(t.searchframe.corner.Left, t.searchframe.corner.Right);
  EXPECT_LE(t.searchframe.corner.Right, search.width);
  // A zero width would collapse the search frame to nothing.
  EXPECT_GT(t.searchframe.width, 0);
  // The search frame lies on the window only when it counts from its anchor's right edge.
  EXPECT_EQ(t.searchframe.Show, tsRight);
  EXPECT_TRUE(t.searchframe.visible);
  // The address and search icons are placed inside their own frames.
  EXPECT_EQ(t.urlico.relyname, "urlframe");
  EXPECT_EQ(t.searchico.relyname, "searchframe");
  // The shell applies the engine button's Up and Down cells the other way round; the skin
  // reverses its list so the button looks like every other one.
  EXPECT_EQ(t.searchselbtn.statuslist[0], 2);
  EXPECT_EQ(t.searchselbtn.statuslist[2], 0);
  // The shell loads the search engine's icon by this fixed name.
  EXPECT_FALSE(Skin().PicturePath("search_baidu.ico").empty());
}

TEST_F(DefaultSkinTest, MenuBarAndSharedPictures) {
  const TMenuBar& m = Skin().m_Menubar;
  const TNormal& n = Skin().m_Normal;
  for (const TMenuBtn* b : {&m.filemenu, &m.viewmemu, &m.favoritesmemu, &m.collectionmemu, &m.toolmenu,
                            &m.helpmenu}) {
    EXPECT_TRUE(kMainWindowControls.count(b->relyname)) << b->name;
    // The menu buttons are 9-grid strips whose anchors must be known main-window controls.
    ExpectGridStrip(b->name, b->statusimage, b->statuscount, b->statussize, b->statuslist, b->corner);
    // The window cuts the menu buttons from the shared menu picture with each button's own cells.
    EXPECT_EQ(b->statusimage, n.menuImage) << b->name;
    EXPECT_EQ(b->statuscount, n.menucount) << b->name;
  }
  // The shared strips each get the same checks: cell counts, cell entries, picture size and a
  // corner inside one cell.
  ExpectGridStrip("menu picture", n.menuImage, n.menucount, n.menusize, n.menulist, n.menucorner);
  ExpectGridStrip("dialog button", n.btnImage, n.btncount, n.btnsize, n.btnlist, n.btncorner);
  ExpectGridStrip("plain button", n.normalbtnImage, n.normalbtncount, n.normalbtnsize, n.normalbtnlist,
                  n.normalbtncorner);
  // The menu selection and the dialog backdrop are single 9-grids, with corners checked against
  // the whole picture.
  TPngSize item = Picture("menu selection", n.menuitemImage);
  ExpectCorner("menu selection", n.menuitemcorner, item.width, item.height);
  ExpectIcon("menu page", n.page);
  ExpectIcon("menu folder", n.dir);
  TPngSize frm = Picture("dialog backdrop", n.frmimage);
  ExpectCorner("dialog backdrop", n.frmcorner, frm.width, frm.height);
  // Only the low 24 bits of the menu colour may be set; the top byte must be clear.
  EXPECT_EQ(n.menucolor & 0xFF000000, 0);
}

TEST_F(DefaultSkinTest, TabStrip) {
  const TTab& t = Skin().m_Tabbar;
  // The tab record's name is fixed as "tab".
  EXPECT_EQ(t.name, "tab");
  EXPECT_GT(t.height, 0);
  TPngSize bk = Picture("tab strip background", t.tabbkpanel.statusimage);
  EXPECT_TRUE(t.tabbkpanel.visible);
  // The background picture must be exactly the strip's height, since its height is never
  // stretched.
  EXPECT_EQ(bk.height, t.tabbkpanel.height);
  ExpectCorner("tab strip background", t.tabbkpanel.statuscorner, bk.width, bk.height);
  // The panel's placement rectangle must be exactly as tall as its height record.
  EXPECT_EQ(t.tabbkpanel.pos.Bottom - t.tabbkpanel.pos.Top, t.tabbkpanel.height);
  // A tab is three cells side by side drawn with 15-pixel caps over the tab's full height.
  TPngSize tab = Picture("tab", t.tabbar.statusimage);
  // The width must split evenly into three cells, each at least 30 wide for the two 15-pixel caps.
  // A 90-pixel picture gives three 30-pixel cells, the least allowed.
  EXPECT_EQ(tab.width % 3, 0);
  EXPECT_GE(tab.width / 3, 30);
  EXPECT_EQ(tab.height, t.tabbar.height);
  EXPECT_TRUE(kMainWindowControls.count(t.tabbar.relyname));
  ExpectButton("new tab", t.addtabbtn);
  ExpectButton("scroll left", t.leftmovebtn, 4);
  ExpectButton("scroll right", t.rightmovebtn, 4);
  EXPECT_TRUE(t.addtabbtn.visible);
  ExpectIcon("start icon", t.startico);
  ExpectIcon("default icon", t.defaultico);
  TPngSize close = Picture("tab close", t.closeico);
  // The tab close icon is three 16 x 16 cells side by side.
  EXPECT_EQ(close.width, 3 * 16);
  EXPECT_EQ(close.height, 16);
  TPngSize loading = Picture("loading animation", t.loadingico);
  EXPECT_EQ(loading.height, 16);
  // The loading animation is a row of 16 x 16 frames, at least four of them. A 128-pixel width
  // gives eight frames.
  EXPECT_EQ(loading.width % 16, 0);
  EXPECT_GE(loading.width / 16, 4);
  // The scroll buttons stand in the strip's right margin, which the tabs never reach.
  for (const TSysBtn* b : {&t.leftmovebtn, &t.rightmovebtn}) {
    // Both scroll buttons count from the backdrop's right edge.
    EXPECT_EQ(b->relyname, "SkinPanel");
    EXPECT_EQ(b->Show, tsRight);
    EXPECT_LE(-b->statuspos.X, t.statuspos.Y) << b->name;
  }
}

TEST_F(DefaultSkinTest, RecommendedSitesAndAddressList) {
  const TCollectionBar& c = Skin().m_Collectionbar;
  EXPECT_GT(c.height, 0);
  EXPECT_TRUE(c.visible);
  TPngSize bar = Picture("recommended-sites bar", c.statusimage);
  // The corner is checked against the whole bar picture, which is drawn as a single 9-grid.
  ExpectCorner("recommended-sites bar", c.corner, bar.width, bar.height);
  // The page starts under the bar.
  EXPECT_LE(c.statuspos.Y + c.height, Skin().m_Distinctive.urlpanelstatuspos.X);
  const TAddress& a = Skin().m_Address;
  EXPECT_FALSE(a.name.empty());
  // The list's background must be exactly 0xFFFFFF. The selection and highlight colours must
  // differ from it, or they would not show.
  EXPECT_EQ(a.bkcolor, 0xFFFFFF);
  EXPECT_NE(a.selcolor, a.bkcolor);
  EXPECT_NE(a.lightcolor, a.bkcolor);
  // The list's close button has 16 x 16 cells, checked against its strip below.
  EXPECT_EQ(a.colsebtn.statussize, (rtl::TPoint{16, 16}));
  ExpectStrip("list close", a.colsebtn.statusimage, a.colsebtn.statuscount, a.colsebtn.statussize,
              a.colsebtn.statuslist);
}

TEST_F(DefaultSkinTest, DistinctivePicturesAndButtons) {
  const TDistinctive& d = Skin().m_Distinctive;
  // Each icon must be a 16 x 16 PNG.
  for (const std::string* icon : {&d.upgradeokimage, &d.upgradeexitimage, &d.downloadicoimage, &d.clearimage,
                                  &d.collectiondirimage, &d.addfavoriteimage, &d.delfavoriteimage, &d.adimage})
    ExpectIcon("icon", *icon);
  EXPECT_TRUE(kMainWindowControls.count(d.adrelyname));
  EXPECT_EQ(d.urlpanelrelyname, "SkinPanel");
  // The address panel's X offset is positive and its Y offset negative. The Y offset is the lower
  // limit for the status-bar toggles checked below.
  EXPECT_GT(d.urlpanelstatuspos.X, 0);
  EXPECT_LT(d.urlpanelstatuspos.Y, 0);
  TPngSize fav = Picture("favourites panel", d.favbkpanel.statusimage);
  // The favourites panel is a single 9-grid, with its corner checked against the whole picture.
  ExpectCorner("favourites panel", d.favbkpanel.statuscorner, fav.width, fav.height);
  EXPECT_TRUE(d.favbkpanel.visible);
  const struct { const char* what; const TSysBtn& b; } buttons[] = {
      {"favourites", d.favoritesbtn}, {"side favourites", d.sidefavoritesbtn},
      {"hide favourites", d.hidefavoritesbtn}, {"new tab behind", d.curpagebtn},
      {"new tab in front", d.newpagebtn}, {"sound off", d.soundnobtn}, {"sound on", d.soundyesbtn}};
  for (const auto& b : buttons) {
    ExpectButton(b.what, b.b);
    EXPECT_TRUE(b.b.visible) << b.what;
  }
  // The status-bar toggles count from the backdrop's bottom-right corner and stay in the
  // status bar, below the page.
  for (const TSysBtn* b : {&d.curpagebtn, &d.soundnobtn}) {
    // The toggles are placed from the backdrop's bottom-right corner.
    EXPECT_EQ(b->Show, tsRightBottom) << b->name;
    EXPECT_EQ(b->relyname, "SkinPanel") << b->name;
    // Each toggle's top must not rise above the address panel's Y offset, and its bottom, Y plus
    // height, must stay at or above zero. For example, with the panel at -30, Y -26 and height 20
    // end at -6, which passes.
    EXPECT_GE(b->statuspos.Y, d.urlpanelstatuspos.Y) << b->name;
    EXPECT_LE(b->statuspos.Y + b->statussize.Y, 0) << b->name;
  }
  // The caption label spans between two anchors, both of which must exist.
  EXPECT_EQ(d.titlecaption.name, "CaptionLabel");
  EXPECT_TRUE(kMainWindowControls.count(d.titlecaption.relyleftname));
  EXPECT_TRUE(kMainWindowControls.count(d.titlecaption.relyrightname));
  // The find bar's background is a windowed panel 35 pixels high that never shrinks below its picture.
  TPngSize findBack = Picture("find bar", d.findbackname);
  // The find bar's panel is 35 pixels high, so a taller picture would set its height instead of
  // the panel.
  EXPECT_LE(findBack.height, 35);
  ExpectCorner("find bar", d.findbackcorner, findBack.width, findBack.height);
  TPngSize findBtn = Picture("find buttons", d.findbtnname);
  EXPECT_GE(d.findbtnstatuscount, 3);
  // The find buttons' cell width is the picture's width divided by the count, so the division must
  // be exact. Three cells in 180 pixels gives 60-pixel cells.
  EXPECT_EQ(findBtn.width % d.findbtnstatuscount, 0);
  ExpectCorner("find buttons", d.findbtncorner, findBtn.width / d.findbtnstatuscount, findBtn.height);
  // Every state entry must point at an existing cell.
  for (uint8_t cell : d.findbtnstatuslist) EXPECT_LT(cell, d.findbtnstatuscount);
}

TEST_F(DefaultSkinTest, SkinChooserAndOnlineIndicator) {
  const TSkin& k = Skin().m_Skin;
  TPngSize frame = Picture("chooser frame", k.skinselectframename);
  // The chooser frame's corner must leave a non-empty middle that ends inside the picture.
  EXPECT_LT(k.skinselectcorner.Left, k.skinselectcorner.Right);
  EXPECT_LE(k.skinselectcorner.Right, frame.width);
  ExpectIcon("chooser tick", k.skinselecticoname, 20);
  // The tick stands on the 300 x 140 preview, whose frame box starts 3 left and 5 above it.
  EXPECT_GE(k.skinselecticopos.X, 3);
  EXPECT_LE(k.skinselecticopos.X + 20, 303);
  // The preview is read directly because Skin.xml does not name it. PicturesAndNamesMatch lets it
  // through for the same reason.
  TPngSize preview = ReadPngSize(kSkinDir + "/preview.png");
  EXPECT_TRUE(preview.ok);
  EXPECT_EQ(preview.width, 300);
  EXPECT_EQ(preview.height, 140);
  const TNetworkFavorites& n = Skin().m_Network;
  ExpectIcon("online", n.onlineframename);
  ExpectIcon("offline", n.offlineframename);
  EXPECT_TRUE(kMainWindowControls.count(n.onlinerelyname));
  // The online and offline icons share anchor and offset, so one replaces the other in the same
  // place.
  EXPECT_EQ(n.onlinerelyname, n.offlinerelyname);
  EXPECT_EQ(n.onlinepos, n.offlinepos);
}

// Anchors must name elements the shell's layout pass places before the element itself, or
// the element would follow the anchor's previous place.
TEST_F(DefaultSkinTest, AnchorsArePlacedFirst) {
  const TSkinControl& s = Skin();
  // Groups in layout-pass order. Names in the same inner list share a step, so anchoring one on
  // the other would fail.
  const std::vector<std::vector<std::string>> passOrder = {
      {"TabBackgroundPanel"}, {"FavoritesShowBut"}, {"curpagebtn", "newpagebtn"},
      {"soundyesbtn", "soundnobtn"}, {"ADKillBut"}, {"StatusImg", "StatusBarLabel"},
      {"closebtn"}, {"maxbtn"}, {"resbtn"}, {"minbtn"}, {"skinbtn"}, {"feedbackbtn"},
      {"backbtn"}, {"forwardbtn"}, {"stopbtn"}, {"refreshbtn"}, {"homebtn"}, {"favoritebtn"},
      {"clearbtn"}, {"searchframe"}, {"searchselbtn"}, {"SearchIcoImg"}, {"searchbtn"},
      {"SearchEdt"}, {"urlframe"}, {"URLIcoImg"}, {"gobtn"}, {"dropdownbtn"}, {"URLEdt"},
      {"filemenubtn"}, {"viewmemubtn"}, {"favoritesmemubtn"}, {"collectionmemubtn"},
      {"toolmenubtn"}, {"helpmenubtn"}, {"tabs", "AddTabBut"}, {"leftmovebtn"},
      {"rightmovebtn"}, {"URLPageControl"}, {"onlinebtn", "offlinebtn"}, {"CaptionLabel"}};
  // SkinPanel, at -1, comes before every step. An unknown name gets 1000, which is never below any
  // listed element's step, so an anchor on an unlisted control fails.
  auto step = [&](const std::string& name) {
    if (name == "SkinPanel") return -1;
    for (size_t i = 0; i < passOrder.size(); ++i)
      for (const std::string& n : passOrder[i])
        if (n == name) return static_cast<int>(i);
    return 1000;
  };
  // The address frame and the caption label appear twice, once for each of their two anchors.
  const struct { std::string element, anchor; } anchors[] = {
      {"TabBackgroundPanel", s.m_Tabbar.tabbkpanel.relyname},
      {"FavoritesShowBut", s.m_Distinctive.favoritesbtn.relyname},
      {"curpagebtn", s.m_Distinctive.curpagebtn.relyname},
      {"soundyesbtn", s.m_Distinctive.soundnobtn.relyname},
      {"ADKillBut", s.m_Distinctive.adrelyname},
      {"closebtn", s.m_Header.close.relyname}, {"maxbtn", s.m_Header.max.relyname},
      {"resbtn", s.m_Header.res.relyname}, {"minbtn", s.m_Header.min.relyname},
      {"skinbtn", s.m_Header.skinbtn.relyname}, {"feedbackbtn", s.m_Header.feedback.relyname},
      {"backbtn", s.m_Toolbar.backbtn.relyname}, {"forwardbtn", s.m_Toolbar.forwardbtn.relyname},
      {"stopbtn", s.m_Toolbar.stopbtn.relyname}, {"refreshbtn", s.m_Toolbar.refreshbtn.relyname},
      {"homebtn", s.m_Toolbar.homebtn.relyname}, {"favoritebtn", s.m_Toolbar.favoritebtn.relyname},
      {"clearbtn", s.m_Toolbar.clearbtn.relyname}, {"searchframe", s.m_Toolbar.searchframe.relyname},
      {"searchselbtn", s.m_Toolbar.searchselbtn.relyname}, {"searchbtn", s.m_Toolbar.searchbtn.relyname},
      {"urlframe", s.m_Toolbar.urlframe.relyleftname}, {"urlframe", s.m_Toolbar.urlframe.relyrightname},
      {"URLIcoImg", s.m_Toolbar.urlico.relyname}, {"gobtn", s.m_Toolbar.gobtn.relyname},
      {"dropdownbtn", s.m_Toolbar.dropdownbtn.relyname},
      {"filemenubtn", s.m_Menubar.filemenu.relyname}, {"viewmemubtn", s.m_Menubar.viewmemu.relyname},
      {"favoritesmemubtn", s.m_Menubar.favoritesmemu.relyname},
      {"collectionmemubtn", s.m_Menubar.collectionmemu.relyname},
      {"toolmenubtn", s.m_Menubar.toolmenu.relyname}, {"helpmenubtn", s.m_Menubar.helpmenu.relyname},
      {"tabs", s.m_Tabbar.tabbar.relyname}, {"leftmovebtn", s.m_Tabbar.leftmovebtn.relyname},
      {"rightmovebtn", s.m_Tabbar.rightmovebtn.relyname}, {"onlinebtn", s.m_Network.onlinerelyname},
      {"CaptionLabel", s.m_Distinctive.titlecaption.relyleftname},
      {"CaptionLabel", s.m_Distinctive.titlecaption.relyrightname}};
  // The check is strict. An anchor at the same step as its element, such as curpagebtn on
  // newpagebtn, fails.
  for (const auto& a : anchors)
    EXPECT_LT(step(a.anchor), step(a.element)) << a.element << " is anchored on " << a.anchor;
}

// Every picture file of the folder is one the skin names (or the chooser's preview, the engine
// icons the shell looks up by name, or the start page's tile backgrounds, which the page host
// looks up by name), and every name the file gives exists.
TEST_F(DefaultSkinTest, PicturesAndNamesMatch) {
  pugi::xml_document doc;
  // The file is parsed again with pugixml, independently of the loader, so that every attribute
  // value can be scanned.
  ASSERT_TRUE(doc.load_file((kSkinDir + "/Skin.xml").c_str()));
  std::set<std::string> named;
  // "//@*" selects every attribute of every element in the document, whatever its name.
  for (pugi::xpath_node n : doc.select_nodes("//@*")) {
    std::string v = n.attribute().value();
    // Any value ending in ".png" or ".ico" counts as a picture name. A bare ".png" is excluded by
    // the length test.
    if (v.size() > 4 && (v.ends_with(".png") || v.ends_with(".ico"))) named.insert(v);
  }
  // Every name the file gives must resolve to a file.
  for (const std::string& name : named) EXPECT_FALSE(Skin().PicturePath(name).empty()) << name;
  // Lists the folder's top level only. A subfolder entry would be checked by its own name like a
  // file.
  for (const auto& entry : fs::directory_iterator(kSkinDir)) {
    std::string file = entry.path().filename().string();
    // These files are skipped because the skin does not name them: the chooser's preview, the
    // engine icons and the start page's tile backgrounds.
    if (file == "Skin.xml" || file == "preview.png" || file == "search_baidu.ico" || file == "search_google.ico" ||
        file == "search_taobao.ico" || file == "squared_normal.png" || file == "squared_hot.png")
      continue;
    EXPECT_TRUE(named.count(file)) << file << " is shipped but not named by Skin.xml";
  }
}

// The page host loads only part of the file: its find bar and menus still get their pictures.
TEST_F(DefaultSkinTest, PageHostLoadSet) {
  // A second control in page-host mode, separate from the shared shell one, built and loaded the
  // same way.
  TSkinControl host(lsPageHost);
  host.SetSkinFolder(kSkinDir);
  host.LoadSkinXml();
  // The records the page host loads must hold the same picture names as the shell's load.
  EXPECT_EQ(host.m_Distinctive.findbackname, Skin().m_Distinctive.findbackname);
  EXPECT_EQ(host.m_Distinctive.findbtnname, Skin().m_Distinctive.findbtnname);
  EXPECT_EQ(host.m_Toolbar.urlframe.statusimage, Skin().m_Toolbar.urlframe.statusimage);
  EXPECT_EQ(host.m_Address.colsebtn.statusimage, Skin().m_Address.colsebtn.statusimage);
  EXPECT_EQ(host.m_Normal.menuitemImage, Skin().m_Normal.menuitemImage);
  // The page host skips the menu bar, so the file menu's name stays empty.
  EXPECT_TRUE(host.m_Menubar.filemenu.name.empty());
}

// The build copies the skin beside the programs; when it has, the copy is the same.
TEST_F(DefaultSkinTest, ProgramFolderCopyMatches) {
  // The assembled program folder's skin, under the build-defined QELM_DIST_DIR.
  const std::string dist = std::string(QELM_DIST_DIR) + "/Skin/Default";
  if (!fs::exists(dist)) GTEST_SKIP() << "the program folder has not been assembled";
  // Each file of the source skin is compared byte for byte with its copy. A file missing from the
  // copy reads as empty and fails. Extra files in the copy are not looked at.
  for (const auto& entry : fs::directory_iterator(kSkinDir)) {
    std::string file = entry.path().filename().string();
    EXPECT_EQ(ReadFile(dist + "/" + file), ReadFile(entry.path().string())) << file;
  }
}

}  // namespace
