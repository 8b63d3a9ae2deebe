// A rough mock-up of the main window and a few dialogs, composed from a skin
// folder's Skin.xml and pictures with the same placement arithmetic the
// shell uses, so a skin can be judged without running the browser.
#include "Preview.h"

#include <pango/pangocairo.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Paint.h"

namespace skinpaint {

namespace {

// Pixel rectangle with its top-left corner at (x, y); right() and bottom() are one past the last
// column and row, so a rectangle at x 10 with w 30 has right() 40, the edge the next control can
// be placed against.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

// Four integers read from an attribute; their meaning depends on the user: NineGrid takes l and t
// as widths of the left column and top row but r and b as picture coordinates, while TwoAnchor and
// the tab background read l, t and r as offsets.
struct Quad {
  int l = 0, t = 0, r = 0, b = 0;
};

// Splits comma-separated text and converts each piece with atoi, so non-numeric pieces become 0;
// "4,134,196,172" gives {4, 134, 196, 172}. A null pointer is read as empty text.
std::vector<int> Numbers(const char* text) {
  std::vector<int> out;
  std::string s(text ? text : "");
  size_t i = 0;
  // Runs while i <= size so the piece after the last comma is parsed too; "1,2," yields {1, 2, 0},
  // and empty text yields a single 0, which the size checks in QuadOf and PairOf then reject.
  while (i <= s.size()) {
    size_t j = s.find(',', i);
    if (j == std::string::npos) j = s.size();
    // j - i is the piece length; after the final piece j equals size, so i becomes size + 1 and
    // the loop ends.
    out.push_back(std::atoi(s.substr(i, j - i).c_str()));
    i = j + 1;
  }
  return out;
}

// Only exactly four numbers are taken; three or five numbers, or a missing attribute, leave all
// four fields 0.
Quad QuadOf(const pugi::xml_node& n, const char* attr) {
  auto v = Numbers(n.attribute(attr).value());
  Quad q;
  if (v.size() == 4) q = {v[0], v[1], v[2], v[3]};
  return q;
}

// Needs at least two numbers and ignores any beyond them; otherwise returns (0, 0), so a missing
// position or size places a control at the anchor's corner with no size.
std::pair<int, int> PairOf(const pugi::xml_node& n, const char* attr) {
  auto v = Numbers(n.attribute(attr).value());
  return v.size() >= 2 ? std::make_pair(v[0], v[1]) : std::make_pair(0, 0);
}

// Loaded pictures, one surface per file.
class Pictures {
 public:
  // dir is the skin folder; picture names from Skin.xml are joined to it with "/".
  explicit Pictures(std::string dir) : dir_(std::move(dir)) {}
  // The cache owns each surface handed out by Get, so callers must not destroy them, and every
  // surface dies with this object.
  ~Pictures() {
    for (auto& [name, s] : cache_) cairo_surface_destroy(s);
  }
  // Loads a PNG on first request and returns the same surface on later requests for that name.
  cairo_surface_t* Get(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir_ + "/" + name).c_str());
    // A failed load is reported once and stored as nullptr, so later requests return nullptr
    // without retrying or repeating the message; every drawing helper below returns early on a
    // null surface, leaving a gap in the mock-up.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "skinpaint: preview cannot load %s\n", name.c_str());
      cairo_surface_destroy(s);
      s = nullptr;
    }
    cache_[name] = s;
    return s;
  }

 private:
  std::string dir_;
  std::map<std::string, cairo_surface_t*> cache_;
};

// Zero for a missing picture, so sizes computed from it collapse and Piece skips the drawing.
int Width(cairo_surface_t* s) { return s ? cairo_image_surface_get_width(s) : 0; }
int Height(cairo_surface_t* s) { return s ? cairo_image_surface_get_height(s) : 0; }

// Draws the source rectangle (sx, sy, sw, sh) of s scaled into (dx, dy, dw, dh).
void Piece(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double dx, double dy,
           double dw, double dh) {
  // Non-positive sizes occur when a nine-grid or three-slice destination is smaller than its fixed
  // caps; the empty piece is skipped instead of being scaled by zero or a negative factor.
  if (!s || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  cairo_save(cr);
  // The clip keeps bilinear sampling and padding from painting outside the destination rectangle.
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  // After translating to the destination and scaling by dw/sw and dh/sh, source pixel (sx, sy)
  // sits at the destination origin; a 10 x 10 source drawn into 40 x 20 scales by 4 and 2.
  cairo_scale(cr, dw / sw, dh / sh);
  cairo_set_source_surface(cr, s, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  // Padding repeats the picture's edge pixels past its bounds, so bilinear filtering at a piece's
  // border does not fade into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Nine-grid by a corner rectangle: left/top widths, right/bottom picture coordinates.
void NineGrid(cairo_t* cr, cairo_surface_t* s, double sx, double sw, double sh, Quad t, Rect d) {
  // rw and bh are the right column width and bottom row height: with a 200 x 200 backdrop and
  // corner (4, 134, 196, 172) they are 4 and 28, the left column is 4 wide and the top row 134
  // high.
  const double rw = sw - t.r, bh = sh - t.b;
  const double cw = d.w, ch = d.h;
  // Maps a source box (x0, y0)-(x1, y1) inside the cell starting at column sx to a destination box
  // relative to d's corner.
  auto p = [&](double x0, double y0, double x1, double y1, double dx0, double dy0, double dx1, double dy1) {
    Piece(cr, s, sx + x0, y0, x1 - x0, y1 - y0, d.x + dx0, d.y + dy0, dx1 - dx0, dy1 - dy0);
  };
  // Top row: fixed corners and a middle stretched horizontally only. For the backdrop in an 800 x
  // 600 window the top-right corner (196, 0)-(200, 134) lands at (796, 0)-(800, 134).
  p(0, 0, t.l, t.t, 0, 0, t.l, t.t);
  p(t.r, 0, sw, t.t, cw - rw, 0, cw, t.t);
  p(t.l, 0, t.r, t.t, t.l, 0, cw - rw, t.t);
  // Bottom row, anchored to the destination's bottom edge: the 28-row band 172-199 goes to rows
  // 572-599 of a 600-high window.
  p(0, t.b, t.l, sh, 0, ch - bh, t.l, ch);
  p(t.r, t.b, sw, sh, cw - rw, ch - bh, cw, ch);
  p(t.l, t.b, t.r, sh, t.l, ch - bh, cw - rw, ch);
  // Middle row stretched vertically; the centre (4, 134)-(196, 172) fills (4, 134)-(796, 572), so
  // it should be plain to scale cleanly.
  p(0, t.t, t.l, t.b, 0, t.t, t.l, ch - bh);
  p(t.r, t.t, sw, t.b, cw - rw, t.t, cw, ch - bh);
  p(t.l, t.t, t.r, t.b, t.l, t.t, cw - rw, ch - bh);
}

// Cell `cell` of a strip of `count` cells side by side.
void Cell(cairo_t* cr, cairo_surface_t* s, int count, int cell, int x, int y) {
  if (!s) return;
  // Cells are equal slices of the strip's width: a 120 x 30 strip with count 3 gives 40-wide
  // cells, cell 1 starting at x 40. Drawn at natural size with its top-left at (x, y).
  int cw = Width(s) / count, h = Height(s);
  Piece(cr, s, cell * cw, 0, cw, h, x, y, cw, h);
}

// Stretches one cell of a strip by nine-grid; the corner coordinates are measured inside the cell,
// not the whole strip.
void CellNineGrid(cairo_t* cr, cairo_surface_t* s, int count, int cell, Quad corner, Rect d) {
  if (!s) return;
  int cw = Width(s) / count;
  NineGrid(cr, s, cell * cw, cw, Height(s), corner, d);
}

// Frame panel: left cap, right cap and a stretched middle.
void ThreeSlice(cairo_t* cr, cairo_surface_t* s, double sx, double sw, int left, int right, Rect d) {
  if (!s) return;
  // left is the left cap width and right the picture column where the right cap starts, as in
  // NineGrid; the picture's full height is stretched to d.h.
  double h = Height(s), rw = sw - right;
  Piece(cr, s, sx, 0, left, h, d.x, d.y, left, d.h);
  // With a 60-wide tab cell and caps 15 and 45, rw is 15; in a 200-wide destination the right cap
  // starts at 185 and the 30 middle columns stretch over 170 pixels.
  Piece(cr, s, sx + right, 0, rw, h, d.right() - rw, d.y, rw, d.h);
  Piece(cr, s, sx + left, 0, right - left, h, d.x + left, d.y, d.w - left - rw, d.h);
}

// Draws text with its layout's top-left corner at (x, y). A positive maxWidth limits the line to
// that many pixels and ends it with an ellipsis; otherwise the text is never cut.
void Text(cairo_t* cr, double x, double y, const std::string& text, Rgba c, double points = 9,
          bool bold = false, int maxWidth = -1) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei");
  // Pango sizes are in PANGO_SCALE units, so 9 points becomes 9 * PANGO_SCALE.
  pango_font_description_set_size(font, static_cast<int>(points * PANGO_SCALE));
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  if (maxWidth > 0) {
    pango_layout_set_width(layout, maxWidth * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  SetColour(cr, c);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// Pixel width of the text in the regular weight at the given size, used to centre captions; the
// layout and font are created and freed on each call.
int TextWidth(cairo_t* cr, const std::string& text, double points = 9) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei");
  pango_font_description_set_size(font, static_cast<int>(points * PANGO_SCALE));
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  pango_font_description_free(font);
  g_object_unref(layout);
  return w;
}

// The mock-up of the main window.
class MainWindow {
 public:
  // SkinPanel is seeded as the whole window so items anchored to it resolve before anything else
  // is placed.
  MainWindow(const pugi::xml_node& root, Pictures& pics, int w, int h) : root_(root), pics_(pics), w_(w), h_(h) {
    rects_["SkinPanel"] = {0, 0, w, h};
  }

  void Paint(cairo_t* cr);

 private:
  // A missing tag gives an empty node, whose attributes read as empty strings and so parse to
  // zeros through Numbers.
  pugi::xml_node Section(const char* tag) { return root_.child(tag); }
  pugi::xml_node Named(const pugi::xml_node& sec, const char* name) {
    return sec.find_child_by_attribute("name", name);
  }

  // The position rule: left from the anchor's left or right edge, top from its top.
  void Place(const std::string& control, const pugi::xml_node& item, const char* rely = "relyname",
             const char* show = "show", const char* pos = "statuspos", const char* size = "statussize") {
    // operator[] creates the entry if absent, so a control placed with no anchor still exists with
    // only its size set.
    Rect& r = rects_[control];
    // A null size name keeps the rectangle's current size; URLIcoImg relies on this.
    if (size) {
      auto s = PairOf(item, size);
      r.w = s.first;
      r.h = s.second;
    }
    // The anchor must already be in rects_, which is why Layout follows a fixed order; an unknown
    // anchor leaves x and y unchanged.
    auto it = rects_.find(item.attribute(rely).value());
    if (it == rects_.end()) return;
    const Rect a = it->second;
    auto p = PairOf(item, pos);
    // "right" measures from the anchor's right edge, "left" from its left, and any other value
    // leaves x untouched; y always comes from the anchor's top. With SkinPanel 800 wide, show
    // "right" and statuspos -40,0, x is 760.
    std::string corner = item.attribute(show).value();
    if (corner == "right") r.x = a.x + a.w + p.first;
    if (corner == "left") r.x = a.x + p.first;
    r.y = a.y + p.second;
  }

  // Unlike Place, the anchor is looked up with operator[], so an unplaced anchor counts as an
  // empty rectangle at the origin. Position is from the anchor's right and bottom: SkinPanel 800 x
  // 600 with statuspos -60,-22 gives (740, 578).
  void PlaceRightBottom(const std::string& control, const pugi::xml_node& item) {
    Rect& r = rects_[control];
    auto s = PairOf(item, "statussize");
    r.w = s.first;
    r.h = s.second;
    const Rect a = rects_[item.attribute("relyname").value()];
    auto p = PairOf(item, "statuspos");
    r.x = a.right() + p.first;
    r.y = a.bottom() + p.second;
  }

  // Spans a control between two anchors, each edge measured from its anchor's left or right edge.
  // Left anchor at x 200, 32 wide, shown "right" with p.l 4 gives 236; right anchor at x 600 shown
  // "left" with p.r -6 gives 594, a width of 358. Height is never set here.
  void TwoAnchor(const std::string& control, const pugi::xml_node& item) {
    Rect& r = rects_[control];
    const Rect a = rects_[item.attribute("relyleftname").value()];
    const Rect b = rects_[item.attribute("relyrightname").value()];
    Quad p = QuadOf(item, "pos");
    int left = std::string(item.attribute("relyleftshow").value()) == "right" ? a.right() + p.l : a.x + p.l;
    int right = std::string(item.attribute("relyrightshow").value()) == "right" ? b.right() + p.r : b.x + p.r;
    r.x = left;
    r.w = right - left;
    r.y = a.y + p.t;
  }

  void Layout(cairo_t* cr);

  // pics_ is a reference, so the Pictures object must outlive the window; rects_ maps control
  // names to laid-out rectangles and is filled by Layout.
  pugi::xml_node root_;
  Pictures& pics_;
  int w_, h_;
  std::map<std::string, Rect> rects_;
};

void MainWindow::Layout(cairo_t* cr) {
  pugi::xml_node header = Section("header"), toolbar = Section("toolbar"), tab = Section("tab"),
                 dist = Section("distinctive"), menus = Section("mainmenu");
  // Fixed sizes come first; the placements below move these controls but keep their sizes.
  rects_["offlinebtn"] = {0, 0, 80, 20};
  rects_["ADKillBut"] = {0, 0, 50, 20};
  // Status picture 16 x 16, six pixels above the bottom edge at the window's left.
  rects_["StatusImg"] = {5, h_ - 16 - 6, 16, 16};
  rects_["LogoImage"] = {6, 6, 20, 20};
  // Order of the shell's layout pass.
  Quad tp = QuadOf(Named(tab, "tabbkpanel"), "pos");
  // pos gives left and top directly, r is added to the window width, so a negative r insets from
  // the right, and b is a bottom coordinate, so the height is b - t.
  rects_["TabBackgroundPanel"] = {tp.l, tp.t, w_ + tp.r, tp.b - tp.t};
  Place("FavoritesShowBut", Named(dist, "favbtn"));
  PlaceRightBottom("curpagebtn", Named(dist, "curpagebtn"));
  // The two new-tab toggles share one spot; which picture is drawn picks the state.
  rects_["newpagebtn"] = rects_["curpagebtn"];
  // Placed from the soundnobtn item, then copied, so both sound toggles occupy the same rectangle.
  PlaceRightBottom("soundyesbtn", Named(dist, "soundnobtn"));
  rects_["soundnobtn"] = rects_["soundyesbtn"];
  {
    // Only the position is read from adico; the size stays the 50 x 20 seeded above, and the
    // anchor must already be laid out.
    pugi::xml_node ad = dist.child("adico");
    Rect& r = rects_["ADKillBut"];
    const Rect a = rects_[ad.attribute("adrelyname").value()];
    auto p = PairOf(ad, "adstatuspos");
    r.x = a.x + p.first;
    r.y = a.y + p.second;
  }
  // Header and toolbar buttons are placed in this order so each can anchor on one placed before
  // it.
  for (const char* b : {"closebtn", "maxbtn", "resbtn", "minbtn", "skinbtn", "feedbackbtn"})
    Place(b, Named(header, b));
  for (const char* b : {"backbtn", "forwardbtn", "stopbtn", "refreshbtn", "homebtn", "favoritebtn", "clearbtn"})
    Place(b, Named(toolbar, b));
  {
    pugi::xml_node s = Named(toolbar, "searchframe");
    Rect a = rects_[s.attribute("relyname").value()];
    auto p = PairOf(s, "statuspos");
    // statuspos.first places the frame's right edge, so x is that edge less the width: anchor
    // right 800, offset -10 and width 220 give x 570.
    int right = a.right() + p.first;
    int width = s.attribute("width").as_int();
    rects_["searchframe"] = {right - width, a.y + p.second, width, s.attribute("height").as_int()};
    Place("searchselbtn", Named(toolbar, "searchselbtn"));
    Rect f = rects_["searchframe"];
    // Search engine icon inset 4 pixels and centred vertically in the frame.
    rects_["SearchIcoImg"] = {f.x + 4, (f.h - 16) / 2 + f.y, 16, 16};
    pugi::xml_node sb = Named(toolbar, "searchbtn");
    Place("searchbtn", sb);
    // The button's position marks its right edge, so it is shifted left by its own width.
    rects_["searchbtn"].x -= rects_["searchbtn"].w;
    Rect sel = rects_["searchselbtn"];
    // The search edit fills from 5 pixels past the selector to the button's left edge, 18 high and
    // centred two pixels low.
    rects_["SearchEdt"] = {sel.right() + 5, (f.h - 18) / 2 + f.y + 2, rects_["searchbtn"].x - sel.right() - 5, 18};
  }
  {
    pugi::xml_node u = Named(toolbar, "urlframe");
    TwoAnchor("urlframe", u);
    // TwoAnchor sets no height, so it is read from the item.
    rects_["urlframe"].h = u.attribute("height").as_int();
    Place("URLIcoImg", Named(toolbar, "urlico"), "relyname", "show", "statuspos", nullptr);
    // Place ran without a size, leaving a fresh entry at 0 x 0; the icon is forced to 16 x 16.
    rects_["URLIcoImg"].w = rects_["URLIcoImg"].h = 16;
    Place("gobtn", Named(toolbar, "gobtn"));
    Place("dropdownbtn", Named(toolbar, "dropdownbtn"));
    Rect f = rects_["urlframe"], ico = rects_["URLIcoImg"];
    // The width ends the edit two pixels before the drop-down button: from ico.right() + 5 to
    // dropdownbtn.x - 2.
    rects_["URLEdt"] = {ico.right() + 5, (f.h - 18) / 2 + f.y + 2, rects_["dropdownbtn"].x - ico.right() - 7, 18};
  }
  // These keys must match the name attributes in Skin.xml exactly for Named to find them.
  for (const char* m : {"filemenubtn", "viewmemubtn", "favoritesmemubtn", "collectionmemubtn", "toolmenubtn",
                        "helpmenubtn"})
    Place(m, Named(menus, m));
  Place("leftmovebtn", Named(tab, "leftmovebtn"));
  Place("rightmovebtn", Named(tab, "rightmovebtn"));
  {
    pugi::xml_node on = Section("networkfavorites").child("online");
    Rect a = rects_[on.attribute("relyname").value()];
    auto p = PairOf(on, "statuspos");
    // Only position is taken, measured from the anchor's right edge; the 80 x 20 size seeded above
    // stays.
    rects_["offlinebtn"].x = a.right() + p.first;
    rects_["offlinebtn"].y = a.y + p.second;
  }
  // Placed last so both anchors are known; its height stays 0, which Text ignores because it only
  // uses x, y and the width.
  TwoAnchor("CaptionLabel", dist.child("titlecaption"));
  (void)cr;
}

void MainWindow::Paint(cairo_t* cr) {
  // Layout runs first because every drawing step below reads rects_.
  Layout(cr);
  pugi::xml_node back = Section("backpanel"), header = Section("header"), toolbar = Section("toolbar"),
                 tab = Section("tab"), normal = Section("normal"), dist = Section("distinctive"),
                 menus = Section("mainmenu"), coll = Section("collection");
  // Looks up the picture an item names, by default in its statusimage attribute.
  auto pic = [&](const pugi::xml_node& n, const char* attr = "statusimage") {
    return pics_.Get(n.attribute(attr).value());
  };
  // Draws one cell of an item's strip at its control's top-left, at natural size; the cell width
  // follows the item's statuscount.
  auto strip = [&](const std::string& control, const pugi::xml_node& n, int cell) {
    Rect r = rects_[control];
    Cell(cr, pic(n), n.attribute("statuscount").as_int(), cell, r.x, r.y);
  };

  // Backdrop and tab-strip background.
  cairo_surface_t* bk = pic(back, "bkimage");
  // The backdrop is nine-gridded over the whole window with the backpanel's corner.
  NineGrid(cr, bk, 0, Width(bk), Height(bk), QuadOf(back, "corner"), {0, 0, w_, h_});
  pugi::xml_node tbk = Named(tab, "tabbkpanel");
  cairo_surface_t* tb = pic(tbk);
  NineGrid(cr, tb, 0, Width(tb), Height(tb), QuadOf(tbk, "corner"), rects_["TabBackgroundPanel"]);

  // Caption bar.
  cairo_surface_t* logo = pics_.Get("webname.png");
  // The logo is drawn at LogoImage's fixed spot (6, 6).
  Piece(cr, logo, 0, 0, 20, 20, 6, 6, 20, 20);
  const char* captions[] = {"文件", "查看", "收藏", "推荐", "工具", "帮助"};
  const char* menuNames[] = {"filemenubtn", "viewmemubtn", "favoritesmemubtn", "collectionmemubtn", "toolmenubtn",
                             "helpmenubtn"};
  pugi::xml_node menuPic = normal.child("menu");
  for (int i = 0; i < 6; ++i) {
    pugi::xml_node m = Named(menus, menuNames[i]);
    Rect r = rects_[menuNames[i]];
    // The second menu shows its Hot cell so the hover look can be judged; the others are Up.
    CellNineGrid(cr, pic(menuPic), menuPic.attribute("statuscount").as_int(), i == 1 ? 1 : 0,
                 QuadOf(m, "corner"), r);
    int tw = TextWidth(cr, captions[i]);
    // Captions are centred horizontally; 15 is taken as the text height for vertical centring.
    Text(cr, r.x + (r.w - tw) / 2, r.y + (r.h - 15) / 2, captions[i], Hex(0x1F2937));
  }
  Rect cap = rects_["CaptionLabel"];
  Text(cr, cap.x, cap.y, "示例新闻 - Vantri浏览器1.0", Hex(0x374151), 9, false, cap.w);
  // skinbtn is shown Hot; resbtn is laid out but not drawn, so the maximise button stands alone.
  for (const char* b : {"closebtn", "maxbtn", "minbtn", "skinbtn", "feedbackbtn"})
    strip(b, Named(header, b), std::string(b) == "skinbtn" ? 1 : 0);
  {
    Rect r = rects_["offlinebtn"];
    // The menu strip's Up cell, with a fixed count of 3, is stretched as the login button's
    // background.
    CellNineGrid(cr, pic(menuPic), 3, 0, QuadOf(menuPic, "corner"), r);
    cairo_surface_t* ico = pics_.Get(Section("networkfavorites").child("offline").attribute("statusimage").value());
    Piece(cr, ico, 0, 0, 16, 16, r.x + 3, r.y + (r.h - 16) / 2, 16, 16);
    Text(cr, r.x + 26, r.y + 2, "未登录", Hex(0x4B5563));
  }

  // Tabs.
  {
    pugi::xml_node bar = Named(tab, "tabbar");
    cairo_surface_t* t = pic(bar);
    cairo_surface_t* close = pic(tab.find_child_by_attribute("name", "closeico"));
    cairo_surface_t* def = pic(tab.find_child_by_attribute("name", "defaultico"));
    cairo_surface_t* load = pic(tab.find_child_by_attribute("name", "loadingico"));
    auto sp = PairOf(tab, "statuspos");
    pugi::xml_node add = Named(tab, "addtabbtn");
    auto ap = PairOf(add, "statuspos");
    auto as = PairOf(add, "statussize");
    const Rect anchor = rects_[bar.attribute("relyname").value()];
    // The tab row's top comes from the tab bar's anchor plus its top attribute.
    int top = anchor.y + bar.attribute("top").as_int(), th = bar.attribute("height").as_int();
    struct T { const char* title; int state; int icon; } tabs[] = {
        {"起始页", 2, 3}, {"示例新闻 - 今日要闻与深度报道", 0, 0}, {"正在打开...", 1, 1}, {"帮助中心", 2, 2}};
    // Tabs share the window width less the strip's two margins and the add button's offset and
    // width, each capped at 200: a 1000-wide window with margins 10 and 80, offset 4 and width 24
    // leaves 882, so 220, capped to 200.
    int total = w_ - sp.first - sp.second - ap.first - as.first;
    int a = std::min(total / 4, 200);
    int x = sp.first;
    for (const auto& tt : tabs) {
      int cw = Width(t) / 3;
      // state picks the tab cell: 0 on show, 1 hot, 2 in the background, with 15-pixel caps.
      ThreeSlice(cr, t, tt.state * cw, cw, 15, cw - 15, {x, top, a, th});
      if (tt.state != 2) {
        // The close icon sits 5 pixels in from the tab's right edge, Hot on the hovered tab, and
        // is omitted on background tabs.
        Rect cr_ = {x + a - 16 - 5, top + (th - 16) / 2, 16, 16};
        Cell(cr, close, 3, tt.state == 1 ? 1 : 0, cr_.x, cr_.y);
      }
      int iconLeft = x + 5, iconTop = top + (th - 16) / 2 + 2;
      if (tt.icon == 0 || tt.icon == 2) Piece(cr, def, 0, 0, 16, 16, iconLeft, iconTop, 16, 16);
      // The loading strip holds 16-wide frames; frame 2 is shown.
      if (tt.icon == 1) Cell(cr, load, Width(load) / 16, 2, iconLeft, iconTop);
      // icon 3 stands for no icon, so the title starts where the icon would.
      int textLeft = tt.icon == 3 ? iconLeft : iconLeft + 16 + 5;
      // The title stops 5 pixels before the close icon; a background tab has none, so it gains
      // those 16 pixels.
      int textRight = x + a - 16 - 5 - 5 + (tt.state == 2 ? 16 : 0);
      Text(cr, textLeft, top + 7, tt.title, Hex(0x111827), 9, false, textRight - textLeft);
      x += a;
    }
    // The add button follows the last tab; its statuspos.second is used as an absolute top.
    Cell(cr, pic(add), 3, 0, x + ap.first, ap.second);
    // Both move buttons show their Disabled cell 3.
    strip("leftmovebtn", Named(tab, "leftmovebtn"), 3);
    strip("rightmovebtn", Named(tab, "rightmovebtn"), 3);
  }

  // Toolbar.
  const char* tools[] = {"backbtn", "forwardbtn", "stopbtn", "refreshbtn", "homebtn", "favoritebtn", "clearbtn"};
  for (const char* b : tools) {
    std::string s = b;
    // Forward is shown Disabled and refresh Hot, the rest Up.
    int cell = s == "forwardbtn" ? 3 : s == "refreshbtn" ? 1 : 0;
    strip(b, Named(toolbar, b), cell);
  }
  {
    pugi::xml_node u = Named(toolbar, "urlframe");
    cairo_surface_t* f = pic(u);
    Quad c = QuadOf(u, "corner");
    ThreeSlice(cr, f, 0, Width(f), c.l, c.r, rects_["urlframe"]);
    Rect ico = rects_["URLIcoImg"];
    // The address icon reuses tab_default.png.
    Piece(cr, pics_.Get("tab_default.png"), 0, 0, 16, 16, ico.x, ico.y, 16, 16);
    Rect e = rects_["URLEdt"];
    Text(cr, e.x, e.y, "http://news.example.com/today/index.html", Hex(0x1F2937), 9, false, e.w);
    strip("dropdownbtn", Named(toolbar, "dropdownbtn"), 0);
    strip("gobtn", Named(toolbar, "gobtn"), 0);
    pugi::xml_node s = Named(toolbar, "searchframe");
    cairo_surface_t* sf = pic(s);
    Quad sc = QuadOf(s, "corner");
    ThreeSlice(cr, sf, 0, Width(sf), sc.l, sc.r, rects_["searchframe"]);
    Rect si = rects_["SearchIcoImg"];
    // Drawn directly with the same shapes as search_baidu.ico, the icon file made beside the PNG
    // pictures.
    FillRoundRect(cr, si.x, si.y, 16, 16, 4, pal::kAccent);
    DrawGlyph(cr, Glyph::Search, si.x + 2, si.y + 2, 12, pal::kWhite, 1.5);
    pugi::xml_node sel = Named(toolbar, "searchselbtn");
    auto list = Numbers(sel.attribute("statuslist").value());
    strip("searchselbtn", sel, list.size() == 3 ? list[2] : 0);  // the shell shows cell d as Up
    strip("searchbtn", Named(toolbar, "searchbtn"), 0);
    Rect se = rects_["SearchEdt"];
    Text(cr, se.x, se.y, "搜索网页", Hex(0x9CA3AF), 9, false, se.w);
  }

  // Recommended-sites bar.
  {
    pugi::xml_node fav = Named(dist, "favbtn");
    strip("FavoritesShowBut", fav, 0);
    Rect r = rects_["FavoritesShowBut"];
    std::string capText = fav.attribute("caption").value();
    int tw = TextWidth(cr, capText);
    // The favourites button caption is centred like the menu captions.
    Text(cr, r.x + (r.w - tw) / 2, r.y + (r.h - 15) / 2, capText, Hex(0x1F2937));
    auto sp = PairOf(coll, "statuspos");
    int height = coll.attribute("height").as_int();
    pugi::xml_node btn = normal.child("sysbtn");
    cairo_surface_t* bp = pic(btn);
    cairo_surface_t* dir = pics_.Get(dist.child("collectiondirico").attribute("statusimage").value());
    // Buttons start 10 pixels into the bar; each is its text width plus 30, and x advances by text
    // width plus 40, leaving 10-pixel gaps. The second button shows Hot.
    int x = sp.first + 10, i = 0;
    for (const char* name : {"常用网址", "新闻资讯", "视频影音", "网上购物", "生活服务"}) {
      int w = TextWidth(cr, name);
      Rect b = {x, sp.second, w + 30, height};
      CellNineGrid(cr, bp, 3, i == 1 ? 1 : 0, QuadOf(btn, "corner"), b);
      Piece(cr, dir, 0, 0, 16, 16, b.x + 3, b.y + (b.h - 16) / 2, 16, 16);
      // Text is centred in the space right of the 19-pixel icon slot.
      Text(cr, b.x + 19 + (b.w - 19 - w) / 2, b.y + (b.h - 15) / 2, name, Hex(0x1F2937));
      x += w + 40;
      ++i;
    }
  }

  // Page area: a plain start page.
  {
    auto u = PairOf(dist.child("urlpanel"), "statuspos");
    Quad t = QuadOf(tbk, "pos");
    // Left and right come from the tab background's pos, top from urlpanel's statuspos.first and
    // the bottom from h_ plus its second: h_ 600 with (133, -28) gives top 133 and height 439.
    Rect page = {t.l, u.first, w_ + t.r, h_ + u.second - u.first};
    FillRect(cr, page.x, page.y, page.w, page.h, pal::kWhite);
    int cx = page.x + page.w / 2;
    FillRoundRect(cr, cx - 260, page.y + 110, 520, 40, 20, pal::kWhite);
    StrokeRoundRect(cr, cx - 260, page.y + 110, 520, 40, 20, pal::kFrame);
    Text(cr, cx - 236, page.y + 121, "搜索或输入网址", Hex(0x9CA3AF), 10);
    for (int i = 0; i < 8; ++i) {
      // Eight tiles in two rows of four, pitched 134 across and 104 down, starting at the search
      // box's left edge.
      int tx = cx - 260 + (i % 4) * 134, ty = page.y + 190 + (i / 4) * 104;
      FillRoundRect(cr, tx, ty, 120, 90, 8, Hex(0xF3F6FA));
      // Tiles 0, 3 and 6 get the accent square.
      FillRoundRect(cr, tx + 44, ty + 18, 32, 32, 8, i % 3 == 0 ? pal::kAccent : Hex(0xD6E4F8));
      Text(cr, tx + 36, ty + 60, "常用网站", Hex(0x4B5563));
    }
  }

  // Status bar.
  {
    Rect si = rects_["StatusImg"];
    Piece(cr, pics_.Get("tab_default.png"), 0, 0, 16, 16, si.x, si.y, 16, 16);
    Text(cr, si.x + 20, h_ - 15 - 6, "完成", Hex(0x4B5563));
    Rect ad = rects_["ADKillBut"];
    // The ad-block counter reuses the menu strip's Up cell as background, like the login button.
    CellNineGrid(cr, pic(menuPic), 3, 0, QuadOf(menuPic, "corner"), ad);
    Piece(cr, pics_.Get(dist.child("adico").attribute("statusimage").value()), 0, 0, 16, 16, ad.x + 3,
          ad.y + (ad.h - 16) / 2, 16, 16);
    Text(cr, ad.x + 24, ad.y + 2, "0", Hex(0x4B5563));
    strip("soundyesbtn", Named(dist, "soundyesbtn"), 0);
    strip("newpagebtn", Named(dist, "newpagebtn"), 0);
  }
}

// A prompt dialog, a popup menu, the find bar, the skin chooser's selection and every strip.
void PaintParts(cairo_t* cr, const pugi::xml_node& root, Pictures& pics) {
  // The canvas is 1124 x 700, the size PaintPreview creates for this sheet.
  FillRect(cr, 0, 0, 1124, 700, Hex(0x8A94A3));
  pugi::xml_node normal = root.child("normal"), header = root.child("header"), dist = root.child("distinctive");
  // Prompt dialog 373 x 156.
  {
    Rect d = {20, 20, 373, 156};
    pugi::xml_node bk = normal.child("bkground");
    cairo_surface_t* s = pics.Get(bk.attribute("statusimage").value());
    NineGrid(cr, s, 0, Width(s), Height(s), QuadOf(bk, "corner"), d);
    Piece(cr, pics.Get("webname.png"), 0, 0, 20, 20, d.x + 6, d.y + 5, 20, 20);
    Text(cr, d.x + 39, d.y + 8, "Vantri浏览器1.0", Hex(0x1F2937));
    pugi::xml_node close = header.find_child_by_attribute("name", "closebtn");
    auto cp = PairOf(close, "statuspos");
    // The close button is placed from the dialog's right edge by closebtn's statuspos, as Place
    // does for "right", and shown Hot.
    Cell(cr, pics.Get(close.attribute("statusimage").value()), 3, 1, d.x + d.w + cp.first, d.y + cp.second);
    Text(cr, d.x + 101, d.y + 60, "已经是最新版本，无需升级。", Hex(0x1F2937));
    pugi::xml_node btn = normal.child("sysbtn");
    cairo_surface_t* b = pics.Get(btn.attribute("statusimage").value());
    const char* labels[] = {"确 定", "取 消"};
    const char* icons[] = {"upgradeokico", "upgradeexitico"};
    for (int i = 0; i < 2; ++i) {
      Rect r = {d.x + 190 + i * 90, d.y + 115, 75, 25};
      // OK shows the Hot cell and Cancel the Down cell.
      CellNineGrid(cr, b, 3, i == 0 ? 1 : 2, QuadOf(btn, "corner"), r);
      Piece(cr, pics.Get(dist.child(icons[i]).attribute("statusimage").value()), 0, 0, 16, 16, r.x + 3, r.y + 4, 16,
            16);
      Text(cr, r.x + 26, r.y + 5, labels[i], Hex(0x1F2937));
    }
  }
  // Popup menu.
  {
    Rect m = {420, 20, 180, 160};
    // The colour attribute is read as an unsigned number and only its low 24 bits are passed to
    // Hex.
    FillRect(cr, m.x, m.y, m.w, m.h, Hex(normal.child("menu").attribute("color").as_uint() & 0xFFFFFF));
    StrokeRoundRect(cr, m.x, m.y, m.w, m.h, 0, Hex(0x000000));
    pugi::xml_node item = normal.child("menuitem");
    cairo_surface_t* sel = pics.Get(item.attribute("statusimage").value());
    const char* entries[] = {"新建标签页", "打开文件...", "另存为...", "打印...", "退出"};
    for (int i = 0; i < 5; ++i) {
      int y = m.y + 3 + i * 30;
      // Only the second entry gets the selection background.
      if (i == 1) NineGrid(cr, sel, 0, Width(sel), Height(sel), QuadOf(item, "corner"), {m.x + 4, y + 1, m.w - 9, 29});
      Text(cr, m.x + 32, y + 7, entries[i], Hex(0x111827));
    }
    // Folder and page icons go on entries 1 and 2, 30 pixels apart, matching the entry pitch.
    Piece(cr, pics.Get(item.attribute("dir").value()), 0, 0, 16, 16, m.x + 10, m.y + 3 + 30 + 7, 16, 16);
    Piece(cr, pics.Get(item.attribute("page").value()), 0, 0, 16, 16, m.x + 10, m.y + 3 + 60 + 7, 16, 16);
  }
  // Find bar 35 high over a page.
  {
    Rect f = {20, 220, 700, 35};
    // A white page band 120 high lies under the 35-high bar so its bottom line shows against the
    // page.
    FillRect(cr, f.x, f.y, f.w, 120, pal::kWhite);
    pugi::xml_node fb = dist.child("findback");
    cairo_surface_t* s = pics.Get(fb.attribute("statusimage").value());
    NineGrid(cr, s, 0, Width(s), Height(s), QuadOf(fb, "corner"), f);
    pugi::xml_node close = root.child("address").find_child_by_attribute("name", "addressclose");
    Cell(cr, pics.Get(close.attribute("statusimage").value()), 3, 0, f.x + 25, f.y + 10);
    pugi::xml_node url = root.child("toolbar").find_child_by_attribute("name", "urlframe");
    cairo_surface_t* uf = pics.Get(url.attribute("statusimage").value());
    Quad uc = QuadOf(url, "corner");
    // The address frame picture is reused for the find field.
    ThreeSlice(cr, uf, 0, Width(uf), uc.l, uc.r, {f.x + 51, f.y + 3, 342, 29});
    DrawGlyph(cr, Glyph::Search, f.x + 58, f.y + 11, 15, pal::kInkSoft, 1.4);
    Text(cr, f.x + 87, f.y + 9, "浏览器", Hex(0x111827));
    Text(cr, f.x + 320, f.y + 9, "第1个/共3个", Hex(0x808080));
    pugi::xml_node fbtn = dist.child("findbtn");
    cairo_surface_t* fbp = pics.Get(fbtn.attribute("statusimage").value());
    const char* labels[] = {"查找", "上一个", "下一个"};
    const int lefts[] = {403, 471, 538};
    for (int i = 0; i < 3; ++i) {
      Rect r = {f.x + lefts[i], f.y + 4, 61, 27};
      CellNineGrid(cr, fbp, 3, i == 1 ? 1 : 0, QuadOf(fbtn, "corner"), r);
      int tw = TextWidth(cr, labels[i]);
      Text(cr, r.x + (r.w - tw) / 2, r.y + 6, labels[i], Hex(0x111827));
    }
  }
  // Every strip, cell by cell, on the surface it is shown on.
  {
    // Each strip with its cell count and the colour of the surface it is shown on.
    const struct { const char* file; int count; unsigned bg; } strips[] = {
        {"sys_close.png", 3, 0xEEF1F5},  {"sys_max.png", 3, 0xEEF1F5},     {"sys_restore.png", 3, 0xEEF1F5},
        {"sys_min.png", 3, 0xEEF1F5},    {"sys_skin.png", 3, 0xEEF1F5},    {"sys_feedback.png", 3, 0xEEF1F5},
        {"menubtn.png", 3, 0xEEF1F5},    {"tab_add.png", 3, 0xEEF1F5},     {"tab_left.png", 4, 0xEEF1F5},
        {"tab_right.png", 4, 0xEEF1F5},  {"tab_close.png", 3, 0xFFFFFF},   {"tb_back.png", 4, 0xFFFFFF},
        {"tb_forward.png", 4, 0xFFFFFF}, {"tb_stop.png", 4, 0xFFFFFF},     {"tb_refresh.png", 4, 0xFFFFFF},
        {"tb_home.png", 4, 0xFFFFFF},    {"tb_favorite.png", 4, 0xFFFFFF}, {"tb_clear.png", 4, 0xFFFFFF},
        {"url_go.png", 3, 0xFFFFFF},     {"url_dropdown.png", 3, 0xFFFFFF}, {"search_sel.png", 3, 0xFFFFFF},
        {"search_go.png", 3, 0xFFFFFF},  {"button.png", 3, 0xFFFFFF},      {"button_accent.png", 3, 0xFFFFFF},
        {"fav_show.png", 3, 0xFFFFFF},   {"fav_side.png", 3, 0xF5F7FA},    {"fav_hide.png", 3, 0xF5F7FA},
        {"list_close.png", 3, 0xFFFFFF}, {"newtab_front.png", 3, 0xF5F7FA}, {"newtab_back.png", 3, 0xF5F7FA},
        {"sound_on.png", 3, 0xF5F7FA},   {"sound_off.png", 3, 0xF5F7FA},   {"tab_loading.png", 8, 0xFFFFFF},
        {"tab.png", 3, 0xEEF1F5},
    };
    // Strips flow left to right from (20, 440), wrapping into rows.
    int x = 20, y = 440, rowHeight = 0;
    for (const auto& st : strips) {
      cairo_surface_t* s = pics.Get(st.file);
      if (!s) continue;
      int w = Width(s), h = Height(s);
      // Wraps when the strip and its 8-pixel border would pass x 1104; the next row starts below
      // the tallest padded strip plus 12.
      if (x + w + 8 > 1104) {
        x = 20;
        y += rowHeight + 12;
        rowHeight = 0;
      }
      FillRect(cr, x - 4, y - 4, w + 8, h + 8, Hex(st.bg));
      Piece(cr, s, 0, 0, w, h, x, y, w, h);
      // A half-transparent red tick below each cell boundary, at x + i * w / count, shows where
      // cells split.
      for (int i = 1; i < st.count; ++i) VLine(cr, x + i * w / st.count, y + h, y + h + 4, Hex(0xFF0000, 0.5));
      x += w + 20;
      rowHeight = std::max(rowHeight, h + 8);
    }
  }
  // Skin chooser: a selected preview.
  {
    // A 300 x 140 preview at (760, 40) with the selection frame around it.
    int left = 760, top = 40;
    FillRect(cr, left - 20, top - 20, 340, 200, pal::kWhite);
    FillRect(cr, left, top, 300, 140, Hex(0xE8EEF6));
    Text(cr, left + 120, top + 60, "preview", Hex(0x9CA3AF));
    pugi::xml_node ss = root.child("skin").child("selectskin");
    cairo_surface_t* fr = pics.Get(ss.attribute("statusimage").value());
    Quad c = QuadOf(ss, "corner");
    // With corner l 10 and r 30 on a 40 x 154 frame, L 757, T 35, R 1063 and B 185: the caps land
    // 12 wide at 755 and 1053, and the middle 20 columns stretch over 286. B - T + 4 is 154, so
    // there is no vertical scaling.
    int L = left - 3, T = top - 5, R = L + 306, B = T + 150, W = Width(fr);
    Piece(cr, fr, 0, 0, c.l, Height(fr), L - 2, T - 2, c.l + 2, B - T + 4);
    Piece(cr, fr, c.r, 0, W - c.r, Height(fr), R - (W - c.r), T - 2, W - c.r + 2, B - T + 4);
    Piece(cr, fr, c.l, 0, c.r - c.l, Height(fr), L + c.l, T - 2, R - (W - c.r) - L - c.l, B - T + 4);
    pugi::xml_node ico = root.child("skin").child("selectico");
    auto ip = PairOf(ico, "statuspos");
    // The check mark is placed from the frame's corner (L, T) by selectico's statuspos.
    Piece(cr, pics.Get(ico.attribute("statusimage").value()), 0, 0, 20, 20, L + ip.first, T + ip.second, 20, 20);
    Text(cr, left + 120, top + 145, "Default", Hex(0x111827), 9, true);
  }
}

}  // namespace

bool PaintPreview(const std::string& skinDir, const std::string& windowPng, const std::string& partsPng,
                  const std::string& thumbnailPng) {
  pugi::xml_document doc;
  // Without a readable Skin.xml nothing is drawn and the call fails.
  if (!doc.load_file((skinDir + "/Skin.xml").c_str())) {
    std::fprintf(stderr, "skinpaint: cannot read %s/Skin.xml\n", skinDir.c_str());
    return false;
  }
  pugi::xml_node root = doc.document_element();
  auto size = Numbers(root.attribute("size").value());
  // The window size comes from the root's size attribute, 800 x 600 when it has fewer than two
  // numbers.
  int w = size.size() >= 2 ? size[0] : 800, h = size.size() >= 2 ? size[1] : 600;
  Pictures pics(skinDir);
  bool ok = true;

  // The window is always painted, even with no output path for it, because the thumbnail is scaled
  // from this surface.
  Canvas window(w, h);
  // A temporary window; pics outlives it and keeps the surfaces it loaded for PaintParts.
  MainWindow(root, pics, w, h).Paint(window.cr());
  // Each save is combined with ok so one failure still reports false after the other outputs are
  // written.
  if (!windowPng.empty()) ok = window.SavePng(windowPng) && ok;

  if (!thumbnailPng.empty()) {
    // The skin chooser shows 300 x 140: the top of the window, scaled down.
    Canvas thumb(300, 140);
    // Scaling by width fits the whole window across 300 pixels; the 140 rows then show its top 140
    // / scale rows, 466 for a 1000-wide window.
    double scale = 300.0 / w;
    cairo_scale(thumb.cr(), scale, scale);
    cairo_set_source_surface(thumb.cr(), window.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(thumb.cr()), CAIRO_FILTER_BEST);
    cairo_paint(thumb.cr());
    ok = thumb.SavePng(thumbnailPng) && ok;
  }

  // The parts sheet is independent of the window canvas and reuses only the skin and pictures.
  if (!partsPng.empty()) {
    Canvas parts(1124, 700);
    PaintParts(parts.cr(), root, pics);
    ok = parts.SavePng(partsPng) && ok;
  }
  return ok;
}

}  // namespace skinpaint
