// Every picture of the Default skin. Sizes and cell counts follow Skin.xml:
// a strip is `count` cells side by side, each as large as the element's
// statussize; cell 0 is Up, 1 Hot, 2 Down and 3 Disabled.
#include "Pictures.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "Paint.h"
#include "StartPictures.h"

namespace skinpaint {

namespace {

using CellPainter = std::function<void(cairo_t* cr, int cell, int w, int h)>;

class Writer {
 public:
  explicit Writer(std::string dir) : dir_(std::move(dir)) {}

  void Single(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
    Canvas c(w, h);
    paint(c.cr());
    Save(c, name);
  }

  void Strip(const std::string& name, int count, int cw, int ch, const CellPainter& paint) {
    Canvas c(cw * count, ch);
    for (int i = 0; i < count; ++i) {
      cairo_save(c.cr());
      cairo_rectangle(c.cr(), i * cw, 0, cw, ch);
      cairo_clip(c.cr());
      cairo_translate(c.cr(), i * cw, 0);
      paint(c.cr(), i, cw, ch);
      cairo_restore(c.cr());
    }
    Save(c, name);
  }

  // A 16 x 16 icon file (32-bit DIB entry) for the names the shell looks up itself.
  void Icon(const std::string& name, const std::function<void(cairo_t*)>& paint) {
    Canvas c(16, 16);
    paint(c.cr());
    cairo_surface_flush(c.surface());
    const unsigned char* px = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    std::vector<uint8_t> out;
    auto u16 = [&](unsigned v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const uint32_t bitmapBytes = 40 + 16 * 16 * 4 + 16 * 4;
    u16(0); u16(1); u16(1);                                   // icon directory
    out.push_back(16); out.push_back(16); out.push_back(0); out.push_back(0);
    u16(1); u16(32); u32(bitmapBytes); u32(6 + 16);           // one entry
    u32(40); u32(16); u32(32); u16(1); u16(32); u32(0);       // BITMAPINFOHEADER
    u32(16 * 16 * 4); u32(0); u32(0); u32(0); u32(0);
    for (int y = 15; y >= 0; --y) {                           // bottom-up rows
      const uint32_t* row = reinterpret_cast<const uint32_t*>(px + y * stride);
      for (int x = 0; x < 16; ++x) {
        uint32_t p = row[x];
        unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 0 && a != 255) {  // cairo keeps premultiplied alpha
          r = r * 255 / a; g = g * 255 / a; b = b * 255 / a;
        }
        out.push_back(b); out.push_back(g); out.push_back(r); out.push_back(a);
      }
    }
    for (int i = 0; i < 16 * 4; ++i) out.push_back(0);        // AND mask: alpha decides
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
      std::fprintf(stderr, "skinpaint: cannot write %s\n", path.c_str());
      ok_ = false;
    }
    if (f) std::fclose(f);
    ++count_;
  }

  bool ok() const { return ok_; }
  int count() const { return count_; }

 private:
  void Save(const Canvas& c, const std::string& name) {
    std::string path = dir_ + "/" + name;
    if (!c.SavePng(path)) {
      std::fprintf(stderr, "skinpaint: cannot write %s\n", path.c_str());
      ok_ = false;
    }
    ++count_;
  }

  std::string dir_;
  bool ok_ = true;
  int count_ = 0;
};

// Hover and press backgrounds of a flat button on a white surface.
void FlatBackground(cairo_t* cr, int cell, int w, int h, double inset, double radius) {
  if (cell == 1) FillRoundRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius, pal::kAccentTint);
  if (cell == 2) FillRoundRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius, pal::kAccentTintDown);
}

Rgba FlatInk(int cell) {
  switch (cell) {
    case 1: return pal::kAccent;
    case 2: return pal::kAccentDark;
    case 3: return pal::kInkDisabled;
    default: return pal::kInk;
  }
}

// A flat icon button: glyph centred, tinted hover and press.
CellPainter FlatGlyphButton(Glyph g, double glyphSize, double stroke, double inset = 1, double radius = 5) {
  return [=](cairo_t* cr, int cell, int w, int h) {
    FlatBackground(cr, cell, w, h, inset, radius);
    DrawGlyph(cr, g, (w - glyphSize) / 2.0, (h - glyphSize) / 2.0, glyphSize, FlatInk(cell), stroke);
  };
}

// Window buttons of the caption band.
CellPainter SysButton(const std::function<void(cairo_t*, int, int, Rgba)>& glyph, bool isClose = false) {
  return [=](cairo_t* cr, int cell, int w, int h) {
    Rgba ink = pal::kInk;
    if (cell == 1) FillRect(cr, 0, 0, w, h, isClose ? pal::kCloseHot : pal::kSysHot);
    if (cell == 2) FillRect(cr, 0, 0, w, h, isClose ? pal::kCloseDown : pal::kSysDown);
    if (isClose && cell >= 1 && cell <= 2) ink = pal::kWhite;
    glyph(cr, w / 2, h / 2, ink);
  };
}

CellPainter SysGlyphButton(Glyph g) {
  return SysButton([g](cairo_t* cr, int cx, int cy, Rgba ink) {
    DrawGlyph(cr, g, cx - 8, cy - 8, 16, ink, 1.3);
  });
}

// A push button: 9-grid strip of three cells, the first one flat.
CellPainter PushButton(bool accent) {
  return [=](cairo_t* cr, int cell, int w, int h) {
    if (cell == 0 && !accent) return;  // flat until hovered (the recommended-sites folders)
    Rgba top = accent ? Hex(0xEEF5FE) : pal::kWhite;
    Rgba bottom = accent ? Hex(0xE1ECFC) : Hex(0xF3F5F8);
    Rgba border = accent ? Hex(0x9DC1F3) : pal::kFrame;
    if (cell == 1 && accent) { top = Hex(0xE2EEFD); bottom = Hex(0xD4E5FC); border = Hex(0x7EAEF0); }
    if (cell == 2) {
      top = accent ? Hex(0xCCDFFA) : Hex(0xE4E9EF);
      bottom = top;
      border = accent ? Hex(0x6FA3EC) : Hex(0xAEB8C5);
    }
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 1, 0, h - 1);
    cairo_pattern_add_color_stop_rgba(grad, 0, top.r, top.g, top.b, 1);
    cairo_pattern_add_color_stop_rgba(grad, 1, bottom.r, bottom.g, bottom.b, 1);
    RoundRectPath(cr, 0.5, 0.5, w - 1, h - 1, 3);
    cairo_set_source(cr, grad);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(grad);
    SetColour(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  };
}

// The address and search boxes: a white field with a hair-line rounded frame.
void EditFrame(cairo_t* cr, int w, int h) {
  FillRoundRect(cr, 0, 0, w, h, 5, pal::kWhite);
  StrokeRoundRect(cr, 0, 0, w, h, 5, pal::kFrame);
}

void PaintBackdrop(cairo_t* cr) {
  // 200 x 200, corner (4, 134, 196, 172): rows 0-133 hold the chrome bands,
  // rows 172-199 the status bar (its line on row 174), the rest is the
  // stretched page area, plain white with plain white neighbours.
  const int w = 200, h = 200;
  FillRect(cr, 0, 0, w, h, pal::kWhite);
  FillRect(cr, 0, 0, w, 64, pal::kBand);        // caption bar and tab strip
  HLine(cr, 0, w, 63, pal::kLine);              // foot of the tab strip
  HLine(cr, 0, w, 131, pal::kLine);             // foot of the recommended-sites bar
  FillRect(cr, 0, 174, w, 26, pal::kStatus);    // status bar
  HLine(cr, 0, w, 174, pal::kLine);
  StrokeRoundRect(cr, 0, 0, w, h, 0, pal::kWindowBorder);
}

void PaintTab(cairo_t* cr, int cell, int w, int h) {
  // 60 x 28 cells, drawn in three slices with 15-pixel caps. The bottom row
  // lies on the strip's foot line: the tab on show hides it, the others keep it.
  if (cell == 0) {
    RoundRectPath(cr, 0.5, 0.5, w - 1, h + 8, 6.5);
    SetColour(cr, pal::kWhite);
    cairo_fill_preserve(cr);
    SetColour(cr, pal::kLine);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    FillRect(cr, 1, h - 1, w - 2, 1, pal::kWhite);
    // A blue cap on the tab on show.
    cairo_save(cr);
    RoundRectPath(cr, 0, 0, w, h + 8, 7);
    cairo_clip(cr);
    FillRect(cr, 0, 0, w, 2, pal::kAccent);
    cairo_restore(cr);
  } else if (cell == 1) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h - 1);
    cairo_clip(cr);
    FillRoundRect(cr, 1, 2, w - 2, h + 6, 6, pal::kTabHot);
    cairo_restore(cr);
  } else {
    VLine(cr, w - 1, 8, h - 8, Hex(0xC9D0D9));
  }
}

void PaintSkinSelectFrame(cairo_t* cr) {
  // 40 x 154: drawn in three vertical slices (columns 0-10, 10-30, 30-40)
  // around a 300 x 140 preview; the middle stays clear so the preview shows.
  RoundRectPath(cr, 3, 4, 34, 146, 6);
  SetColour(cr, pal::kAccent);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

}  // namespace

bool PaintSkinPictures(const std::string& dir, int* written) {
  Writer out(dir);

  // Backdrop and its two overlays.
  out.Single("backpanel.png", 200, 200, PaintBackdrop);
  // The start page's tile backgrounds.
  out.Single("squared_normal.png", 100, 100, [](cairo_t* cr) { TileBackground(cr, false); });
  out.Single("squared_hot.png", 100, 100, [](cairo_t* cr) { TileBackground(cr, true); });
  out.Single("webname.png", 20, 20, [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 20, 20, 5, pal::kAccent);
    DrawGlyph(cr, Glyph::Globe, 2, 2, 16, pal::kWhite, 1.4);
  });
  out.Single("webflag.png", 48, 4, [](cairo_t* cr) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 48, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, pal::kAccent.r, pal::kAccent.g, pal::kAccent.b, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, pal::kAccent.r, pal::kAccent.g, pal::kAccent.b, 1);
    cairo_rectangle(cr, 0, 0, 48, 4);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  });

  // Caption bar: 40 x 30 cells, Up, Hot, Down.
  out.Strip("sys_close.png", 3, 40, 30, SysButton([](cairo_t* cr, int cx, int cy, Rgba ink) {
              DrawCloseGlyph(cr, cx, cy, 4.5, ink, 1.2);
            }, true));
  out.Strip("sys_max.png", 3, 40, 30, SysButton(DrawMaxGlyph));
  out.Strip("sys_restore.png", 3, 40, 30, SysButton(DrawRestoreGlyph));
  out.Strip("sys_min.png", 3, 40, 30, SysButton(DrawMinGlyph));
  out.Strip("sys_skin.png", 3, 40, 30, SysGlyphButton(Glyph::Shirt));
  out.Strip("sys_feedback.png", 3, 40, 30, SysGlyphButton(Glyph::Feedback));

  // Toolbar: 32 x 32 cells, Up, Hot, Down, Disabled.
  const struct { const char* name; Glyph glyph; } tools[] = {
      {"tb_back.png", Glyph::Back},       {"tb_forward.png", Glyph::Forward},
      {"tb_stop.png", Glyph::Stop},       {"tb_refresh.png", Glyph::Refresh},
      {"tb_home.png", Glyph::Home},       {"tb_favorite.png", Glyph::Star},
      {"tb_clear.png", Glyph::Broom},
  };
  for (const auto& t : tools) out.Strip(t.name, 4, 32, 32, FlatGlyphButton(t.glyph, 20, 1.7, 1, 6));

  // Address and search boxes with their buttons.
  out.Single("urlframe.png", 40, 30, [](cairo_t* cr) { EditFrame(cr, 40, 30); });
  out.Single("searchframe.png", 40, 30, [](cairo_t* cr) { EditFrame(cr, 40, 30); });
  out.Strip("url_go.png", 3, 28, 28, FlatGlyphButton(Glyph::GoArrow, 16, 1.6, 2, 4));
  out.Strip("url_dropdown.png", 3, 18, 28, FlatGlyphButton(Glyph::ChevronDown, 14, 1.4, 2, 3));
  out.Strip("search_sel.png", 3, 14, 28, FlatGlyphButton(Glyph::ChevronDown, 12, 1.3, 1, 3));
  out.Strip("search_go.png", 3, 28, 28, [](cairo_t* cr, int cell, int w, int h) {
    Rgba fill = cell == 0 ? pal::kAccent : cell == 1 ? Hex(0x4A90EE) : pal::kAccentDark;
    // Inset 1 pixel with the frame's inner corner radius less that pixel: a clean gap of one
    // pixel to the search frame's border all round, corners included.
    FillRoundRect(cr, 1, 1, w - 2, h - 2, 3, fill);
    DrawGlyph(cr, Glyph::Search, (w - 16) / 2.0, (h - 16) / 2.0, 16, pal::kWhite, 1.7);
  });
  out.Icon("search_baidu.ico", [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 16, 16, 4, pal::kAccent);
    DrawGlyph(cr, Glyph::Search, 2, 2, 12, pal::kWhite, 1.5);
  });
  // The other two engines of the search box: plain glyphs on their own colours.
  out.Icon("search_google.ico", [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 16, 16, 4, Hex(0x2F9E58));
    DrawGlyph(cr, Glyph::Globe, 2, 2, 12, pal::kWhite, 1.4);
  });
  out.Icon("search_taobao.ico", [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 16, 16, 4, Hex(0xEE7A22));
    DrawGlyph(cr, Glyph::Star, 2, 2, 12, pal::kWhite, 1.4);
  });

  // Menu bar: 40 x 24 nine-grid cells on the caption band.
  out.Strip("menubtn.png", 3, 40, 24, [](cairo_t* cr, int cell, int w, int h) {
    if (cell == 1) FillRoundRect(cr, 0, 0, w, h, 4, pal::kBandHot);
    if (cell == 2) FillRoundRect(cr, 0, 0, w, h, 4, pal::kBandDown);
  });

  // Recommended-sites bar background.
  out.Single("collectionbar.png", 60, 28, [](cairo_t* cr) {
    FillRect(cr, 0, 0, 60, 28, pal::kWhite);
    HLine(cr, 0, 60, 27, pal::kLine);
  });

  // Tab strip.
  out.Single("tab_bk.png", 60, 32, [](cairo_t* cr) {
    FillRect(cr, 0, 0, 60, 32, pal::kBand);
    HLine(cr, 0, 60, 31, pal::kLine);
  });
  out.Strip("tab.png", 3, 60, 28, PaintTab);
  out.Strip("tab_add.png", 3, 24, 24, [](cairo_t* cr, int cell, int w, int h) {
    if (cell == 1) FillRoundRect(cr, 0, 0, w, h, 5, pal::kTabHot);
    if (cell == 2) FillRoundRect(cr, 0, 0, w, h, 5, Hex(0xD2D9E2));
    DrawGlyph(cr, Glyph::Plus, 4, 4, 16, cell == 0 ? pal::kInkSoft : pal::kInk, 1.6);
  });
  auto moveButton = [](Glyph g) {
    return [g](cairo_t* cr, int cell, int w, int h) {
      if (cell == 1) FillRoundRect(cr, 1, 2, w - 2, h - 4, 4, pal::kTabHot);
      if (cell == 2) FillRoundRect(cr, 1, 2, w - 2, h - 4, 4, Hex(0xD2D9E2));
      DrawGlyph(cr, g, (w - 16) / 2.0, (h - 16) / 2.0, 16, cell == 3 ? pal::kArrowDisabled : pal::kInk, 1.6);
    };
  };
  out.Strip("tab_left.png", 4, 20, 24, moveButton(Glyph::ChevronLeft));
  out.Strip("tab_right.png", 4, 20, 24, moveButton(Glyph::ChevronRight));
  out.Single("tab_start.png", 16, 16, [](cairo_t* cr) {
    DrawGlyph(cr, Glyph::StartTiles, 0, 0, 16, pal::kAccent, 1);
  });
  out.Single("tab_default.png", 16, 16, [](cairo_t* cr) {
    DrawGlyph(cr, Glyph::Globe, 0, -0.5, 16, pal::kInkSoft, 1.2);
  });
  out.Strip("tab_close.png", 3, 16, 16, [](cairo_t* cr, int cell, int, int) {
    if (cell == 1) FillRoundRect(cr, 1, 1, 14, 14, 7, Hex(0xD5DBE3));
    if (cell == 2) FillRoundRect(cr, 1, 1, 14, 14, 7, Hex(0xC1C9D4));
    DrawCloseGlyph(cr, 8, 8, 3.2, cell == 0 ? pal::kInkSoft : Hex(0x2F3742), 1.3);
  });
  out.Strip("tab_loading.png", 8, 16, 16, [](cairo_t* cr, int cell, int, int) {
    cairo_set_line_width(cr, 2);
    SetColour(cr, Hex(0xD7E5FA));
    cairo_arc(cr, 8, 8, 5.5, 0, 6.2832);
    cairo_stroke(cr);
    SetColour(cr, pal::kAccent);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double a0 = -1.5708 + cell * 0.7854;
    cairo_arc(cr, 8, 8, 5.5, a0, a0 + 1.9);
    cairo_stroke(cr);
  });

  // Shared pictures of dialogs and menus.
  out.Strip("button.png", 3, 60, 24, PushButton(false));
  out.Strip("button_accent.png", 3, 60, 24, PushButton(true));
  out.Single("menu_select.png", 50, 24, [](cairo_t* cr) {
    FillRoundRect(cr, 1, 1, 48, 22, 3, Hex(0xE3EEFD));
  });
  out.Single("menu_page.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Page, 0, 0, 16, pal::kInkSoft, 1.1); });
  out.Single("menu_dir.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Folder, 0, 0, 16, pal::kInk, 1.0); });
  out.Single("dialog_bk.png", 90, 48, [](cairo_t* cr) {
    // corner (6, 36, 84, 42): a 31-pixel title band over a white body; the
    // stretched middle and its neighbours are plain white, so scaling never
    // smears the band or the border into the body.
    FillRect(cr, 0, 0, 90, 48, pal::kWhite);
    FillRect(cr, 0, 0, 90, 31, pal::kStatus);
    HLine(cr, 0, 90, 31, pal::kLine);
    StrokeRoundRect(cr, 0, 0, 90, 48, 0, pal::kWindowBorder);
  });

  // Address suggestion list and find bar.
  out.Strip("list_close.png", 3, 16, 16, [](cairo_t* cr, int cell, int, int) {
    if (cell == 1) FillRoundRect(cr, 1, 1, 14, 14, 7, Hex(0xD5DBE3));
    if (cell == 2) FillRoundRect(cr, 1, 1, 14, 14, 7, Hex(0xC1C9D4));
    DrawCloseGlyph(cr, 8, 8, 3.2, cell == 0 ? pal::kInkSoft : Hex(0x2F3742), 1.3);
  });
  out.Single("find_bk.png", 60, 35, [](cairo_t* cr) {
    FillRect(cr, 0, 0, 60, 35, pal::kStatus);
    HLine(cr, 0, 60, 34, pal::kLine);
  });
  out.Strip("find_btn.png", 3, 61, 27, PushButton(true));

  // Small icons of dialogs, favourites and the status bar (16 x 16).
  const struct { const char* name; Glyph glyph; Rgba ink; double stroke; } icons[] = {
      {"ico_ok.png", Glyph::Check, pal::kAccent, 1.8},
      {"ico_cancel.png", Glyph::Cross, pal::kInkSoft, 1.6},
      {"ico_download.png", Glyph::Download, pal::kAccent, 1.6},
      {"ico_clear.png", Glyph::Trash, pal::kInkSoft, 1.3},
      {"ico_folder.png", Glyph::Folder, pal::kInk, 1.0},
      {"ico_adblock.png", Glyph::Shield, pal::kAccent, 1.5},
      {"ico_favadd.png", Glyph::StarPlus, pal::kInk, 1.2},
      {"ico_favdel.png", Glyph::StarMinus, pal::kInk, 1.2},
      {"ico_offline.png", Glyph::User, pal::kInkDisabledOnBand, 1.4},
  };
  for (const auto& i : icons) {
    out.Single(i.name, 16, 16, [&](cairo_t* cr) { DrawGlyph(cr, i.glyph, 0, 0, 16, i.ink, i.stroke); });
  }
  out.Single("ico_online.png", 16, 16, [](cairo_t* cr) {
    DrawGlyph(cr, Glyph::User, 0, 0, 16, pal::kOnlineInk, 1.4);
    FillRoundRect(cr, 10, 10, 6, 6, 3, pal::kWhite);
    FillRoundRect(cr, 11, 11, 4, 4, 2, pal::kGreen);
  });

  // Favourites side panel and its buttons.
  out.Single("fav_bk.png", 60, 44, [](cairo_t* cr) {
    // corner (2, 32, 56, 40): title band on top, hair line at the right edge.
    FillRect(cr, 0, 0, 60, 44, pal::kWhite);
    FillRect(cr, 0, 0, 60, 30, pal::kStatus);
    HLine(cr, 0, 60, 30, pal::kLine);
    VLine(cr, 59, 0, 44, pal::kLine);
  });
  out.Strip("fav_show.png", 3, 86, 24, [](cairo_t* cr, int cell, int w, int h) {
    FlatBackground(cr, cell, w, h, 0, 4);
    DrawGlyph(cr, Glyph::StarFilled, 6, 4, 16, Hex(0xF2B233), 1.0);
  });
  out.Strip("fav_side.png", 3, 24, 24, [](cairo_t* cr, int cell, int w, int h) {
    FlatBackground(cr, cell, w, h, 0, 4);
    DrawGlyph(cr, Glyph::StarFilled, 4, 4, 16, Hex(0xF2B233), 1.0);
  });
  out.Strip("fav_hide.png", 3, 20, 20, FlatGlyphButton(Glyph::DoubleChevronLeft, 14, 1.4, 0, 4));

  // Status-bar toggles: 20 x 20 cells.
  out.Strip("newtab_front.png", 3, 20, 20, FlatGlyphButton(Glyph::TabFront, 16, 1.2, 0, 4));
  out.Strip("newtab_back.png", 3, 20, 20, FlatGlyphButton(Glyph::TabBack, 16, 1.2, 0, 4));
  out.Strip("sound_on.png", 3, 20, 20, FlatGlyphButton(Glyph::SpeakerOn, 16, 1.3, 0, 4));
  out.Strip("sound_off.png", 3, 20, 20, FlatGlyphButton(Glyph::SpeakerOff, 16, 1.3, 0, 4));

  // Skin chooser.
  out.Single("skin_select.png", 40, 154, PaintSkinSelectFrame);
  out.Single("skin_selected.png", 20, 20, [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 20, 20, 10, pal::kWhite);
    FillRoundRect(cr, 1, 1, 18, 18, 9, pal::kAccent);
    DrawGlyph(cr, Glyph::Check, 3, 3, 14, pal::kWhite, 2.0);
  });

  if (written) *written = out.count();
  return out.ok();
}

bool PaintResPictures(const std::string& dir, int* written) {
  Writer out(dir);
  // The main window's logo: 20 x 20, the caption bar's upper left.
  out.Single("logo.png", 20, 20, [](cairo_t* cr) {
    FillRoundRect(cr, 0, 0, 20, 20, 5, pal::kAccent);
    DrawGlyph(cr, Glyph::Globe, 2, 2, 16, pal::kWhite, 1.5);
  });
  // The status bar's picture: 16 x 16, before the status text.
  out.Single("status.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Page, 0, 0, 16, pal::kInkSoft, 1.2); });
  // The menus' image lists, 16 x 16: clear, feedback, home, list; a favourite and a folder.
  out.Single("menu_clear.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Broom, 0, 0, 16, pal::kInk, 1.3); });
  out.Single("menu_feedback.png", 16, 16,
             [](cairo_t* cr) { DrawGlyph(cr, Glyph::Feedback, 0, 0, 16, pal::kAccent, 1.3); });
  out.Single("menu_home.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Home, 0, 0, 16, pal::kInk, 1.3); });
  out.Single("menu_list.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Download, 0, 0, 16, pal::kGreen, 1.3); });
  out.Single("fav_item.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Page, 0, 0, 16, pal::kAccent, 1.2); });
  out.Single("fav_folder.png", 16, 16, [](cairo_t* cr) { DrawGlyph(cr, Glyph::Folder, 0, 0, 16, pal::kFolderEdge, 1.2); });
  // The message and about boxes' picture: 48 x 48.
  out.Single("prompt.png", 48, 48, [](cairo_t* cr) {
    FillRoundRect(cr, 2, 2, 44, 44, 10, pal::kAccent);
    DrawGlyph(cr, Glyph::Globe, 8, 8, 32, pal::kWhite, 3);
  });
  if (written) *written = out.count();
  return out.ok();
}

}  // namespace skinpaint
