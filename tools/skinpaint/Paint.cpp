/*
 * Implements the painter's drawing kit on cairo: a Canvas owning an ARGB image surface and its
 * context, global palette colours that UseDeepBluePalette can overwrite, pixel-aligned boxes,
 * lines and window-button marks, and DrawGlyph. DrawGlyph draws each Glyph on a 20-unit grid
 * scaled into a square. Most helpers build a path, set the colour and fill or stroke it at once,
 * so they leave no path behind. DrawGlyph brackets its work in cairo_save and cairo_restore, so
 * its transform, caps, joins and colour do not reach the caller.
 */
#include "Paint.h"

#include <cmath>

namespace skinpaint {

namespace pal {
// Overwrites the shared palette in place, so it must run before the second skin's pictures are
// painted. Entries not set here, such as kWhite, kCloseHot and the folder colours, keep their
// defaults.
void UseDeepBluePalette() {
  kAccent = Hex(0x1AA39A);
  kAccentDark = Hex(0x12807A);
  kAccentTint = Hex(0xD6EEF2);
  kAccentTintDown = Hex(0xBFE2E8);
  kBandHot = Hex(0x86A7CE);
  kBandDown = Hex(0x7296C2);
  kSysHot = Hex(0x86A7CE);
  kSysDown = Hex(0x7296C2);
  kBand = Hex(0x9DB9DA);
  kStatus = Hex(0xDCE5EF);
  kLine = Hex(0xB9C8D8);
  kFrame = Hex(0x7F9BB8);
  kWindowBorder = Hex(0x1E3F66);
  kTabHot = Hex(0x8DAED4);
  kInk = Hex(0x10305A);
  kInkSoft = Hex(0x2E4E74);
  kInkDisabledOnBand = Hex(0x3A5A80);  // 3.5:1 on the band
  kArrowDisabled = Hex(0x6F8DB4);      // 1.7:1 on the band, 3.9:1 from the enabled arrow
  kOnlineInk = Hex(0x0B5F5A);          // 3.7:1 on the band
}
}  // namespace pal


namespace {

constexpr double kPi = 3.14159265358979323846;

double Rad(double degrees) { return degrees * kPi / 180.0; }

// Starts a new sub-path at the first pair and draws a line to each later pair; a trailing odd
// value is ignored. Several calls before one stroke give separate strokes in one path.
void MoveLine(cairo_t* cr, std::initializer_list<double> xy) {
  auto it = xy.begin();
  cairo_move_to(cr, it[0], it[1]);
  for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, it[i], it[i + 1]);
}

// Ten points 36 degrees apart alternate between the outer and inner radius. They start at -90
// degrees, which with cairo's downward y points straight up, so the first tip is at (cx, cy -
// outer).
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    double r = (i % 2 == 0) ? outer : inner;
    double a = Rad(-90 + i * 36);
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  // The new surface is cleared to transparent with CLEAR, then OVER is restored so later drawing
  // blends onto it.
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

bool Canvas::SavePng(const std::string& path) const {
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // A new sub-path keeps the first arc from being joined by a line to any current point. The arcs
  // then run clockwise on screen from the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, Rad(-90), Rad(0));
  cairo_arc(cr, x + w - r, y + h - r, r, Rad(0), Rad(90));
  cairo_arc(cr, x + r, y + h - r, r, Rad(90), Rad(180));
  cairo_arc(cr, x + r, y + r, r, Rad(180), Rad(270));
  cairo_close_path(cr);
}

void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgba fill) {
  RoundRectPath(cr, x, y, w, h, r);
  SetColour(cr, fill);
  cairo_fill(cr);
}

void StrokeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgba line) {
  // The path and the radius are inset by half a pixel, so a 1-pixel line centred on the path
  // covers whole pixels inside the box. For example, x 10 and w 20 give a path from 10.5 to 29.5
  // and a line over pixels 10 to 29. A radius of 0.5 or less gives square corners.
  RoundRectPath(cr, x + 0.5, y + 0.5, w - 1, h - 1, r > 0.5 ? r - 0.5 : 0);
  SetColour(cr, line);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgba fill) {
  cairo_rectangle(cr, x, y, w, h);
  SetColour(cr, fill);
  cairo_fill(cr);
}

// The line is a filled 1-pixel rectangle, so x1 is exclusive: HLine from 0 to 10 covers pixels 0
// to 9.
void HLine(cairo_t* cr, double x0, double x1, double y, Rgba c) { FillRect(cr, x0, y, x1 - x0, 1, c); }

void VLine(cairo_t* cr, double x, double y0, double y1, Rgba c) { FillRect(cr, x, y0, 1, y1 - y0, c); }

void DrawMinGlyph(cairo_t* cr, int cx, int cy, Rgba ink) { FillRect(cr, cx - 5, cy, 10, 1, ink); }

void DrawMaxGlyph(cairo_t* cr, int cx, int cy, Rgba ink) {
  SetColour(cr, ink);
  cairo_set_line_width(cr, 1.0);
  // Half-pixel edges with a 1-pixel line keep the outline on whole pixels; with cx 10 it covers
  // pixels 5 to 14.
  cairo_rectangle(cr, cx - 4.5, cy - 4.5, 9, 9);
  cairo_stroke(cr);
}

void DrawRestoreGlyph(cairo_t* cr, int cx, int cy, Rgba ink) {
  SetColour(cr, ink);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, cx - 4.5, cy - 2.5, 7, 7);
  cairo_stroke(cr);
  // The back window is an open outline that starts and ends on the front box's edges, so its part
  // behind the front box is never drawn.
  MoveLine(cr, {cx - 2.5, cy - 2.5, cx - 2.5, cy - 4.5, cx + 4.5, cy - 4.5, cx + 4.5, cy + 2.5,
                cx + 2.5, cy + 2.5});
  cairo_stroke(cr);
}

void DrawCloseGlyph(cairo_t* cr, double cx, double cy, double half, Rgba ink, double stroke) {
  SetColour(cr, ink);
  cairo_set_line_width(cr, stroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  MoveLine(cr, {cx - half, cy - half, cx + half, cy + half});
  MoveLine(cr, {cx + half, cy - half, cx - half, cy + half});
  cairo_stroke(cr);
  // The line cap is context state with no save around it, so it is set back to cairo's default
  // butt cap for later drawing.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void DrawGlyph(cairo_t* cr, Glyph g, double x, double y, double size, Rgba ink, double stroke) {
  // Each grid unit becomes s pixels, and the line width is divided by s so strokes measure
  // `stroke` output pixels. For example, size 100 and stroke 5 give s 5 and a width of 1 unit.
  const double s = size / 20.0;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  cairo_set_line_width(cr, stroke / s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, ink);
  switch (g) {
    case Glyph::Back:
      MoveLine(cr, {15.5, 10, 4.5, 10});
      MoveLine(cr, {9.5, 5, 4.5, 10, 9.5, 15});
      cairo_stroke(cr);
      break;
    case Glyph::Forward:
    case Glyph::GoArrow:
      MoveLine(cr, {4.5, 10, 15.5, 10});
      MoveLine(cr, {10.5, 5, 15.5, 10, 10.5, 15});
      cairo_stroke(cr);
      break;
    case Glyph::Refresh: {
      // cairo angles grow clockwise on screen, so the arc runs from just above the right side,
      // around the bottom and left, up to 265 degrees near the top. The arrowhead sits at that
      // end.
      cairo_arc(cr, 10, 10, 6, Rad(-20), Rad(265));
      cairo_stroke(cr);
      // Arrow head at the end of the arc, pointing along its turn.
      double ex = 10 + 6 * std::cos(Rad(265)), ey = 10 + 6 * std::sin(Rad(265));
      cairo_move_to(cr, ex + 3.6, ey + 0.2);
      cairo_line_to(cr, ex - 0.6, ey - 2.6);
      cairo_line_to(cr, ex - 0.4, ey + 2.9);
      cairo_close_path(cr);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 0.8 / s);
      cairo_stroke(cr);
      break;
    }
    case Glyph::Stop:
      MoveLine(cr, {5.5, 5.5, 14.5, 14.5});
      MoveLine(cr, {14.5, 5.5, 5.5, 14.5});
      cairo_stroke(cr);
      break;
    case Glyph::Home:
      MoveLine(cr, {2.8, 10, 10, 3.3, 17.2, 10});
      MoveLine(cr, {5, 8.3, 5, 16.5, 15, 16.5, 15, 8.3});
      MoveLine(cr, {8.4, 16.5, 8.4, 12, 11.6, 12, 11.6, 16.5});
      cairo_stroke(cr);
      break;
    case Glyph::Star:
      StarPath(cr, 10, 10.6, 7.6, 3.4);
      cairo_stroke(cr);
      break;
    case Glyph::StarFilled:
      StarPath(cr, 10, 10.6, 7.8, 3.5);
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
      break;
    case Glyph::Broom: {
      // An eraser resting on a line: clearing what was left behind.
      cairo_save(cr);
      cairo_translate(cr, 10.2, 9.4);
      cairo_rotate(cr, Rad(-45));
      RoundRectPath(cr, -7.2, -3.6, 14.4, 7.2, 1.6);
      cairo_stroke(cr);
      // Clipping to the left 5.4 units of the box fills only that end solid. The restore then
      // drops the clip and the rotation before the baseline is drawn.
      cairo_rectangle(cr, -7.2, -3.6, 5.4, 7.2);
      cairo_clip(cr);
      RoundRectPath(cr, -7.2, -3.6, 14.4, 7.2, 1.6);
      cairo_fill(cr);
      cairo_restore(cr);
      MoveLine(cr, {9.5, 17.2, 17, 17.2});
      cairo_stroke(cr);
      break;
    }
    case Glyph::Search:
      cairo_arc(cr, 8.6, 8.6, 5.2, 0, 2 * kPi);
      cairo_stroke(cr);
      MoveLine(cr, {12.5, 12.5, 16.6, 16.6});
      cairo_stroke(cr);
      break;
    case Glyph::Plus:
      MoveLine(cr, {10, 4.5, 10, 15.5});
      MoveLine(cr, {4.5, 10, 15.5, 10});
      cairo_stroke(cr);
      break;
    case Glyph::ChevronLeft:
      MoveLine(cr, {12, 5, 7, 10, 12, 15});
      cairo_stroke(cr);
      break;
    case Glyph::ChevronRight:
      MoveLine(cr, {8, 5, 13, 10, 8, 15});
      cairo_stroke(cr);
      break;
    case Glyph::ChevronDown:
      MoveLine(cr, {6, 8, 10, 12, 14, 8});
      cairo_stroke(cr);
      break;
    case Glyph::DoubleChevronLeft:
      MoveLine(cr, {10, 5.5, 5.5, 10, 10, 14.5});
      MoveLine(cr, {15, 5.5, 10.5, 10, 15, 14.5});
      cairo_stroke(cr);
      break;
    case Glyph::Shirt:
      MoveLine(cr, {7.4, 3.5, 2.8, 6.4, 4.8, 9.8, 6.6, 8.9, 6.6, 16.5, 13.4, 16.5, 13.4, 8.9, 15.2,
                    9.8, 17.2, 6.4, 12.6, 3.5});
      cairo_curve_to(cr, 11.8, 5.6, 8.2, 5.6, 7.4, 3.5);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    case Glyph::Feedback:
      RoundRectPath(cr, 3, 4, 14, 10, 2.4);
      cairo_stroke(cr);
      MoveLine(cr, {6.8, 14, 6.2, 17.2, 10, 14});
      cairo_stroke(cr);
      for (double dx : {7.0, 10.0, 13.0}) {
        cairo_arc(cr, dx, 9, 0.95, 0, 2 * kPi);
        cairo_fill(cr);
      }
      break;
    case Glyph::SpeakerOn:
    case Glyph::SpeakerOff:
      MoveLine(cr, {3.5, 8, 6.5, 8, 10.2, 4.6, 10.2, 15.4, 6.5, 12, 3.5, 12});
      cairo_close_path(cr);
      cairo_stroke(cr);
      if (g == Glyph::SpeakerOn) {
        cairo_arc(cr, 10.2, 10, 3.2, Rad(-50), Rad(50));
        cairo_stroke(cr);
        cairo_arc(cr, 10.2, 10, 6.0, Rad(-50), Rad(50));
        cairo_stroke(cr);
      } else {
        MoveLine(cr, {13, 7.6, 17.2, 12.4});
        MoveLine(cr, {17.2, 7.6, 13, 12.4});
        cairo_stroke(cr);
      }
      break;
    case Glyph::TabFront:
    case Glyph::TabBack: {
      // Two pages: the filled one is the page that comes to the front.
      bool front = (g == Glyph::TabFront);
      RoundRectPath(cr, 3, 3.5, 10, 8.5, 1.5);
      if (!front) {
        cairo_fill_preserve(cr);
      }
      cairo_stroke(cr);
      RoundRectPath(cr, 7, 8, 10, 8.5, 1.5);
      cairo_save(cr);
      if (front) {
        cairo_fill_preserve(cr);
      } else {
        // For TabBack, the front page is filled white to hide the filled back page beneath it. The
        // ink is then set again for its outline.
        SetColour(cr, pal::kWhite);
        cairo_fill_preserve(cr);
        SetColour(cr, ink);
      }
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    }
    case Glyph::Check:
      MoveLine(cr, {4, 10.5, 8.2, 14.5, 16, 5.8});
      cairo_stroke(cr);
      break;
    case Glyph::Cross:
      MoveLine(cr, {5.5, 5.5, 14.5, 14.5});
      MoveLine(cr, {14.5, 5.5, 5.5, 14.5});
      cairo_stroke(cr);
      break;
    case Glyph::Download:
      MoveLine(cr, {10, 3, 10, 12.5});
      MoveLine(cr, {5.8, 8.5, 10, 12.7, 14.2, 8.5});
      MoveLine(cr, {4, 16.5, 16, 16.5});
      cairo_stroke(cr);
      break;
    case Glyph::Shield:
      cairo_move_to(cr, 10, 2.5);
      cairo_line_to(cr, 16.5, 5);
      cairo_curve_to(cr, 16.5, 11, 14, 15.2, 10, 17.5);
      cairo_curve_to(cr, 6, 15.2, 3.5, 11, 3.5, 5);
      cairo_close_path(cr);
      cairo_fill(cr);
      // The check mark is drawn in white over the ink-filled shield; the final restore brings back
      // the caller's source colour.
      SetColour(cr, pal::kWhite);
      MoveLine(cr, {6.8, 9.9, 9.2, 12.3, 13.4, 7.4});
      cairo_stroke(cr);
      break;
    case Glyph::User:
      cairo_arc(cr, 10, 6.8, 3.4, 0, 2 * kPi);
      cairo_stroke(cr);
      cairo_move_to(cr, 3.5, 17);
      cairo_curve_to(cr, 4.2, 12.2, 15.8, 12.2, 16.5, 17);
      cairo_stroke(cr);
      break;
    case Glyph::StarPlus:
    case Glyph::StarMinus:
      StarPath(cr, 8.6, 9.6, 7.0, 3.1);
      cairo_stroke(cr);
      SetColour(cr, pal::kWhite);
      // A white disc slightly larger than the coloured badge separates the badge from the star
      // outline.
      cairo_arc(cr, 15, 15, 4.6, 0, 2 * kPi);
      cairo_fill(cr);
      SetColour(cr, g == Glyph::StarPlus ? pal::kAccent : Hex(0xD9534F));
      cairo_arc(cr, 15, 15, 3.9, 0, 2 * kPi);
      cairo_fill(cr);
      SetColour(cr, pal::kWhite);
      cairo_set_line_width(cr, 1.3 / s);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      MoveLine(cr, {12.9, 15, 17.1, 15});
      if (g == Glyph::StarPlus) MoveLine(cr, {15, 12.9, 15, 17.1});
      cairo_stroke(cr);
      break;
    case Glyph::Page:
      MoveLine(cr, {4.5, 2.5, 11.8, 2.5, 15.5, 6.2, 15.5, 17.5, 4.5, 17.5});
      cairo_close_path(cr);
      cairo_save(cr);
      SetColour(cr, pal::kWhite);
      cairo_fill_preserve(cr);
      cairo_restore(cr);
      cairo_stroke(cr);
      MoveLine(cr, {11.8, 2.5, 11.8, 6.2, 15.5, 6.2});
      MoveLine(cr, {7, 10, 13, 10});
      MoveLine(cr, {7, 13, 13, 13});
      cairo_stroke(cr);
      break;
    case Glyph::Folder:
      cairo_move_to(cr, 2, 4.5);
      cairo_line_to(cr, 7.6, 4.5);
      cairo_line_to(cr, 9.4, 6.5);
      cairo_line_to(cr, 18, 6.5);
      cairo_line_to(cr, 18, 16.5);
      cairo_line_to(cr, 2, 16.5);
      cairo_close_path(cr);
      // The folder ignores ink and uses its own palette colours. Its highlight is 1 unit tall, so
      // it is s pixels tall after scaling.
      SetColour(cr, pal::kFolder);
      cairo_fill_preserve(cr);
      SetColour(cr, pal::kFolderEdge);
      cairo_stroke(cr);
      HLine(cr, 2.6, 17.4, 8.6, Hex(0xFFE08A));
      break;
    case Glyph::StartTiles:
      for (int i = 0; i < 4; ++i) {
        // Tiles go left to right, then top to bottom: (3, 3), (10.6, 3), (3, 10.6) and (10.6,
        // 10.6), with a 1.2-unit gap between them.
        double tx = (i % 2 == 0) ? 3 : 10.6, ty = (i < 2) ? 3 : 10.6;
        RoundRectPath(cr, tx, ty, 6.4, 6.4, 1.4);
        cairo_fill(cr);
      }
      break;
    case Glyph::Globe:
      cairo_arc(cr, 10, 10, 7, 0, 2 * kPi);
      cairo_stroke(cr);
      cairo_save(cr);
      cairo_translate(cr, 10, 10);
      // The ellipse path is built under a narrowing scale, and the transform is restored before
      // stroking. cairo strokes with the transform current at stroke time, so the ellipse line
      // stays as wide as the circle's.
      cairo_scale(cr, 0.45, 1.0);
      cairo_arc(cr, 0, 0, 7, 0, 2 * kPi);
      cairo_restore(cr);
      cairo_stroke(cr);
      MoveLine(cr, {3, 10, 17, 10});
      cairo_stroke(cr);
      break;
    case Glyph::Trash:
      MoveLine(cr, {3.5, 5.5, 16.5, 5.5});
      MoveLine(cr, {8, 5.5, 8, 3.2, 12, 3.2, 12, 5.5});
      MoveLine(cr, {5, 5.5, 6, 17, 14, 17, 15, 5.5});
      MoveLine(cr, {8.5, 8.5, 8.7, 14});
      MoveLine(cr, {11.5, 8.5, 11.3, 14});
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

}  // namespace skinpaint
