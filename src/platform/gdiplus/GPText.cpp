/*
 * Turns text, a font and a string format into a Pango layout placed in a rectangle, and measures
 * it at 96 dots per inch. Every text call first runs InitFonts, which loads the program's font
 * alias file into fontconfig once per process. TextContext hands out one of two per-thread Pango
 * contexts: the measuring one, or the drawing one matched to a cairo transform. LayoutText builds
 * the layout, decides how many lines show and where the block's corner goes. Both MeasureText
 * overloads read their answer from that result.
 */
#include "platform/gdiplus/GPText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "platform/gdiplus/GPInternal.h"
#include "platform/rtl/System.h"

namespace gp {

namespace {

// Guards the alias loading so that first text calls racing on several threads load the file once.
std::once_flag gFontsOnce;
std::string gLoadedAliases;

bool IsEllipsis(TStringTrimming t) {
  return t == TStringTrimming::EllipsisCharacter || t == TStringTrimming::EllipsisWord ||
         t == TStringTrimming::EllipsisPath;
}

double ToPixels(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }

struct TThreadContexts {
  PangoContext* Measure = nullptr;
  PangoContext* Draw = nullptr;
  ~TThreadContexts() {
    if (Measure) g_object_unref(Measure);
    if (Draw) g_object_unref(Draw);
  }
};

PangoContext* NewContext() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  pango_cairo_context_set_resolution(context, 96.0);
  return context;
}

void ApplyHint(PangoContext* context, TTextRenderingHint hint) {
  cairo_font_options_t* options = cairo_font_options_create();
  // Only the three smoothing hints get grey anti-aliasing; SystemDefault and the two single-bit
  // hints draw without it.
  bool smooth = hint == TTextRenderingHint::AntiAlias || hint == TTextRenderingHint::AntiAliasGridFit ||
                hint == TTextRenderingHint::ClearTypeGridFit;
  cairo_font_options_set_antialias(options, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Whole-pixel advances keep measured and drawn widths equal.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // The resolution is set back to 96 on every call, so a point is 96/72 pixels, the same ratio
  // TGPFont::SizeInPixels uses: 9 points come out as 12 pixels.
  pango_cairo_context_set_resolution(context, 96.0);
}

PangoFontDescription* Describe(const TGPFont& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.Family().empty() ? "Sans" : font.Family().c_str());
  pango_font_description_set_weight(desc, (font.Style() & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (font.Style() & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // NaN or infinite sizes become 0 and the rest are held to 0..2000, so the product with
  // PANGO_SCALE below stays well inside int range.
  double size = std::isfinite(font.Size()) ? std::clamp<double>(font.Size(), 0.0, 2000.0) : 0.0;
  // Only Point takes the point path; Pixel, World and Display sizes are all read as pixels.
  // Example: 9 points set 9216 units and render 12 pixels tall, while 12 pixels set 12288 absolute
  // units.
  if (font.Unit() == TUnit::Point) {
    pango_font_description_set_size(desc, int(std::lround(size * PANGO_SCALE)));
  } else {
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  }
  return desc;
}

}  // namespace

// ---- font aliases ----

void InitFonts() {
  std::call_once(gFontsOnce, [] {
    std::string path = rtl::PathJoin(rtl::ProgramFolder(), "fonts/aliases.conf");
#ifdef QELM_FONT_ALIASES_SOURCE
    // Tests run from the build tree, where the program folder has no fonts folder.
    if (!rtl::FileExists(path)) path = QELM_FONT_ALIASES_SOURCE;
#endif
    if (!rtl::FileExists(path)) return;
    FcConfig* config = FcConfigGetCurrent();
    if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue)) return;
    gLoadedAliases = path;
    // A font map made before the aliases were loaded (by a toolkit started early) forgets its
    // cached matches here.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  });
}

std::string LoadedFontAliases() {
  InitFonts();
  return gLoadedAliases;
}

// ---- layout ----

namespace detail {

PangoContext* TextContext(TTextRenderingHint hint, cairo_t* cr) {
  InitFonts();
  thread_local TThreadContexts contexts;
  PangoContext*& context = cr ? contexts.Draw : contexts.Measure;
  if (!context) context = NewContext();
  if (cr) pango_cairo_update_context(cr, context);
  // Applied on every call because the same cached context serves every hint this thread asks for.
  ApplyHint(context, hint);
  return context;
}

TShownText LayoutText(PangoContext* context, std::string_view text, const TGPFont& font, const TGPRectF& rect,
                      const TGPStringFormat& format) {
  TShownText shown;
  PangoLayout* layout = pango_layout_new(context);
  shown.Layout = layout;

  PangoFontDescription* desc = Describe(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // The attributes keep their default range, the whole text, so underline and strikeout cover
  // every character.
  if (font.Style() & (FontStyleUnderline | FontStyleStrikeout)) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Style() & FontStyleUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.Style() & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  // Pango needs valid UTF-8, so invalid input is not rejected; g_utf8_make_valid puts replacement
  // characters in place of the bad bytes.
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    pango_layout_set_text(layout, text.data(), int(text.size()));
  } else {
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }

  const int flags = format.GetFormatFlags();
  const bool wrap = !(flags & StringFormatFlagsNoWrap);
  const bool ellipsis = IsEllipsis(format.GetTrimming());
  const bool lineLimit = flags & StringFormatFlagsLineLimit;
  const double W = std::isfinite(rect.Width) ? rect.Width : 0;
  const double H = std::isfinite(rect.Height) ? rect.Height : 0;
  // Pango itself gets the width only when the width is positive and there is either wrapping or an
  // ellipsis to cut at. A NoWrap format without ellipsis, or a rectangle without width, is laid
  // out one line per paragraph and placed by hand below.
  const bool bounded = W > 0 && (wrap || ellipsis);

  PangoAlignment align = PANGO_ALIGN_LEFT;
  if (format.GetAlignment() == TStringAlignment::Center) align = PANGO_ALIGN_CENTER;
  if (format.GetAlignment() == TStringAlignment::Far) align = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout, align);
  if (bounded) {
    // The width is capped at a million pixels so the product with 1024 stays under the int limit
    // of about 2.1 billion.
    pango_layout_set_width(layout, int(std::min(W, 1e6) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (ellipsis) {
      pango_layout_set_ellipsize(layout, format.GetTrimming() == TStringTrimming::EllipsisPath ? PANGO_ELLIPSIZE_MIDDLE
                                                                                              : PANGO_ELLIPSIZE_END);
      // A positive height keeps the lines that fit and ends the last one with the ellipsis;
      // -1 keeps one line per paragraph.
      pango_layout_set_height(layout, wrap && H > 0 ? int(std::min(H, 1e6) * PANGO_SCALE) : -1);
    }
  }

  // Which lines are shown: under LineLimit only those that fit whole. The first line counts as
  // fitting when its glyphs do: the stand-ins for the layout's fonts have a taller line than the
  // fonts the rectangles were sized for, and a caption must not vanish for a pixel of spacing.
  const int lineCount = pango_layout_get_line_count(layout);
  int lines = 0;
  double shownBottom = 0, minX = 0, maxX = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle ink, logical;
    pango_layout_iter_get_line_extents(iter, &ink, &logical);
    double bottom = ToPixels(logical.y + logical.height);
    const bool glyphsFit = lines == 0 && ink.height > 0 && ToPixels(ink.y + ink.height) <= H + 0.5;
    // Without LineLimit, or with no height, every line is counted. Example with H = 20 and line
    // bottoms at 17 and 34: 34 > 20.5, so one line shows and Height is 17. Lines stays 0 only when
    // even the first line's glyphs overflow.
    if (lineLimit && H > 0 && bottom > H + 0.5 && !glyphsFit) break;
    double x0 = ToPixels(logical.x), x1 = ToPixels(logical.x + logical.width);
    // Pango offsets each line by its alignment, so the shown block runs from the smallest left
    // edge to the largest right edge.
    minX = lines == 0 ? x0 : std::min(minX, x0);
    maxX = lines == 0 ? x1 : std::max(maxX, x1);
    shownBottom = bottom;
    ++lines;
  } while (lines < lineCount && pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  shown.Lines = lines;
  shown.Height = shownBottom;
  shown.Width = lines > 0 ? maxX - minX : 0;

  // Horizontal place: a bounded layout aligns inside its width; an unbounded one is placed by hand,
  // around the rectangle's left edge when the rectangle has no width.
  if (bounded) {
    shown.X = rect.X;
  } else {
    double left = rect.X;
    switch (format.GetAlignment()) {
      case TStringAlignment::Near: break;
      // Example: W = 100 and a 40-pixel block give left = X + 30; with W = 0 the block is centred
      // on X instead, from X - 20 to X + 20.
      case TStringAlignment::Center: left = W > 0 ? rect.X + (W - shown.Width) / 2 : rect.X - shown.Width / 2; break;
      case TStringAlignment::Far: left = W > 0 ? rect.X + W - shown.Width : rect.X - shown.Width; break;
    }
    // Subtracting minX puts the leftmost logical edge, not the layout origin, on left.
    shown.X = left - minX;
  }
  switch (format.GetLineAlignment()) {
    case TStringAlignment::Near: shown.Y = rect.Y; break;
    // Height is measured from the layout top at 0. For example, H = 50 and a 17-pixel block give Y
    // = rect.Y + 16.5.
    case TStringAlignment::Center: shown.Y = H > 0 ? rect.Y + (H - shown.Height) / 2 : rect.Y - shown.Height / 2; break;
    case TStringAlignment::Far: shown.Y = H > 0 ? rect.Y + H - shown.Height : rect.Y - shown.Height; break;
  }
  return shown;
}

}  // namespace detail

// ---- measuring ----

TGPSizeF MeasureText(std::string_view text, const TGPFont& font, TTextRenderingHint hint) {
  PangoContext* context = detail::TextContext(hint, nullptr);
  // An empty rectangle and a default format make the layout unbounded and without LineLimit, so
  // every line counts.
  detail::TShownText shown = detail::LayoutText(context, text, font, TGPRectF(), TGPStringFormat());
  PangoRectangle logical;
  pango_layout_get_extents(shown.Layout, nullptr, &logical);
  return {float(ToPixels(logical.width)), float(ToPixels(logical.height))};
}

TGPRectF MeasureText(std::string_view text, const TGPFont& font, const TGPRectF& layout, const TGPStringFormat& format,
                     TTextRenderingHint hint) {
  PangoContext* context = detail::TextContext(hint, nullptr);
  detail::TShownText shown = detail::LayoutText(context, text, font, layout, format);
  // Under LineLimit, a first line too tall for the rectangle shows nothing; that is reported as an
  // empty box at the rectangle's corner.
  if (shown.Lines == 0) return {float(layout.X), float(layout.Y), 0, 0};
  // The left edge of the widest shown line, in rectangle coordinates.
  PangoLayoutIter* iter = pango_layout_get_iter(shown.Layout);
  double minX = 1e9;
  for (int i = 0; i < shown.Lines; ++i) {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    minX = std::min(minX, ToPixels(logical.x));
    if (!pango_layout_iter_next_line(iter)) break;
  }
  pango_layout_iter_free(iter);
  // For a bounded layout shown.X is the rectangle's left edge, so the box starts at the leftmost
  // line's offset inside the width. For an unbounded one, this sum gives back the hand-placed left
  // edge.
  return {float(shown.X + minX), float(shown.Y), float(shown.Width), float(shown.Height)};
}

}  // namespace gp
