// Drawing helpers of the skin painter: an image canvas, colours, rounded
// boxes and the vector glyphs every button picture is made of.
#pragma once

#include <cairo.h>

#include <string>

namespace skinpaint {

struct Rgba {
  double r, g, b, a;
};

constexpr Rgba Hex(unsigned rgb, double a = 1.0) {
  return Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

// The palette: the Default skin's light surfaces, one blue accent, hair-line borders, until
// another skin's palette replaces it.
namespace pal {
inline Rgba kAccent = Hex(0x2B7CE9);
inline Rgba kAccentDark = Hex(0x1F63C6);
inline Rgba kAccentTint = Hex(0xE6F0FD);     // hover on white
inline Rgba kAccentTintDown = Hex(0xD3E4FB); // pressed on white
inline Rgba kBandHot = Hex(0xDCE6F4);        // hover on the caption band
inline Rgba kBandDown = Hex(0xC9D8EE);       // pressed on the caption band
inline Rgba kSysHot = Hex(0xDDE2E9);
inline Rgba kSysDown = Hex(0xCBD2DC);
inline Rgba kCloseHot = Hex(0xE5484D);
inline Rgba kCloseDown = Hex(0xC9363B);
inline Rgba kWhite = Hex(0xFFFFFF);
inline Rgba kBand = Hex(0xEEF1F5);       // caption bar and tab strip
inline Rgba kStatus = Hex(0xF5F7FA);     // status bar, dialog title band
inline Rgba kLine = Hex(0xDDE2E8);       // separators
inline Rgba kFrame = Hex(0xC6CED8);      // edit frames, button borders
inline Rgba kWindowBorder = Hex(0xB3BDC9);
inline Rgba kTabHot = Hex(0xE1E6ED);
inline Rgba kInk = Hex(0x4A5361);        // glyphs
inline Rgba kInkSoft = Hex(0x6B7480);
inline Rgba kInkDisabled = Hex(0xB7BEC8);
// Glyphs on the caption band: the logged-out and logged-in person (the second skin's darker
// band needs darker ones to stay at 3:1).
inline Rgba kInkDisabledOnBand = Hex(0xB7BEC8);
inline Rgba kOnlineInk = Hex(0x2B7CE9);
// A disabled scroll arrow of the tab strip: faint on the band (under 2:1), plainly dimmer than
// an enabled one, which stays above 3:1.
inline Rgba kArrowDisabled = Hex(0xB7BEC8);
inline Rgba kFolder = Hex(0xF4C04E);
inline Rgba kFolderEdge = Hex(0xD9A22B);
inline Rgba kGreen = Hex(0x2FA35A);
inline Rgba kTransparent = Rgba{0, 0, 0, 0};
// The second shipped skin (深蓝): blue bands, deep blue glyphs, a teal accent.
void UseDeepBluePalette();
}  // namespace pal

// An ARGB image surface with its drawing context.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool SavePng(const std::string& path) const;

 private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void SetColour(cairo_t* cr, Rgba c);
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
// Rounded box on whole pixels; a border is a 1-px line inside the box.
void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgba fill);
void StrokeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgba line);
void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgba fill);
// A 1-px horizontal or vertical line covering whole pixels.
void HLine(cairo_t* cr, double x0, double x1, double y, Rgba c);
void VLine(cairo_t* cr, double x, double y0, double y1, Rgba c);

enum class Glyph {
  Back, Forward, Refresh, Stop, Home, Star, StarFilled, Broom, Search, Plus, ChevronLeft,
  ChevronRight, ChevronDown, GoArrow, Shirt, Feedback, SpeakerOn, SpeakerOff, TabFront,
  TabBack, Check, Cross, Download, Shield, User, StarPlus, StarMinus, DoubleChevronLeft,
  Page, Folder, StartTiles, Globe, Trash
};

// Draws a glyph designed on a 20-unit grid into the square (x, y, size);
// `stroke` is the line width in output pixels.
void DrawGlyph(cairo_t* cr, Glyph g, double x, double y, double size, Rgba ink, double stroke);

// Window-button glyphs drawn on whole pixels so they stay sharp at 1x.
void DrawMinGlyph(cairo_t* cr, int cx, int cy, Rgba ink);
void DrawMaxGlyph(cairo_t* cr, int cx, int cy, Rgba ink);
void DrawRestoreGlyph(cairo_t* cr, int cx, int cy, Rgba ink);
void DrawCloseGlyph(cairo_t* cr, double cx, double cy, double half, Rgba ink, double stroke);

}  // namespace skinpaint
