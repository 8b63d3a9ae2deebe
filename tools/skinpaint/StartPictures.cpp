/*
 * Paints the start page's shipped files with cairo and saves them as JPEG, PNG, GIF and a GBK text
 * file, and paints the tile background each skin uses. PaintStartFiles drives a TWriter. For each
 * file TWriter makes a fresh Canvas, runs a paint callback on it, creates the target folder and
 * then encodes and saves the result. A failed write is printed and remembered, but later files are
 * still written. GIFs go through EncodeGif, which maps each pixel to a fixed palette and emits one
 * literal 9-bit LZW code per pixel through TBitWriter.
 */
#include "StartPictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "Paint.h"

namespace skinpaint {

namespace {

// ---- GIF ------------------------------------------------------------------------------------

// Palette: index 0 transparent; 1..252 a 6 x 7 x 6 colour cube; 253..255 greys.
struct TPalette {
  // Holds 256 RGB triples indexed by GIF colour index; entry 0 stays black and serves only as the
  // transparent index.
  uint8_t rgb[256][3] = {};
  // Fills indices 1..252 in red-major order, index = 1 + r*42 + g*6 + b; for example r=1, g=0, b=0
  // gives index 43, coloured (51, 0, 0).
  TPalette() {
    int i = 1;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b, ++i) {
          rgb[i][0] = uint8_t(r * 51);
          // Green has seven levels: g*255/6 gives 0, 42, 85, 127, 170, 212 and 255.
          rgb[i][1] = uint8_t(g * 255 / 6);
          rgb[i][2] = uint8_t(b * 51);
        }
    // Sets the greys 0x40, 0x80 and 0xC0 at indices 253, 254 and 255.
    for (int k = 0; k < 3; ++k) rgb[253 + k][0] = rgb[253 + k][1] = rgb[253 + k][2] = uint8_t(0x40 + k * 0x40);
  }
  // Searches indices 1..255 linearly by squared distance, weighted 3:4:2 for red, green and blue.
  // Index 0 is never returned, so an opaque pixel never becomes transparent; on a tie the lower
  // index wins because only a strict < replaces the best.
  uint8_t Nearest(int r, int g, int b) const {
    int best = 1, bestD = 1 << 30;
    for (int i = 1; i < 256; ++i) {
      int dr = r - rgb[i][0], dg = g - rgb[i][1], db = b - rgb[i][2];
      int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (d < bestD) bestD = d, best = i;
    }
    return uint8_t(best);
  }
};

// Packs codes least-significant bit first, the bit order of a GIF LZW stream.
class TBitWriter {
 public:
  // n_ is below 8 on entry, so a 9-bit code uses at most 16 bits of acc_. Two 9-bit codes make 18
  // bits: two bytes go out and 2 bits wait.
  void Put(unsigned code, int bits) {
    acc_ |= code << n_;
    n_ += bits;
    while (n_ >= 8) {
      bytes.push_back(uint8_t(acc_ & 0xFF));
      acc_ >>= 8;
      n_ -= 8;
    }
  }
  // Writes any leftover bits as one byte whose high bits are zero, then resets the writer.
  void Flush() {
    if (n_ > 0) bytes.push_back(uint8_t(acc_ & 0xFF));
    acc_ = 0;
    n_ = 0;
  }
  std::vector<uint8_t> bytes;

 private:
  unsigned acc_ = 0;
  int n_ = 0;
};

}  // namespace

// Expects an ARGB32 image surface. The flush makes pending cairo drawing visible in the pixel
// data. Writes the header, screen size, global palette, a graphic control block, one image
// covering the whole surface, then the data sub-blocks.
std::vector<uint8_t> EncodeGif(cairo_surface_t* surface) {
  static const TPalette pal;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<uint8_t> out;
  auto u16 = [&](int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
  };
  for (char c : std::string("GIF89a")) out.push_back(uint8_t(c));
  u16(w);
  u16(h);
  // 0xF7 means a global table is present, with 8-bit colour resolution and 2^(7+1) = 256 entries;
  // the next two bytes are background index 0 and no aspect ratio.
  out.push_back(0xF7);  // global table of 256 entries
  out.push_back(0);
  out.push_back(0);
  for (auto& c : pal.rgb) out.insert(out.end(), c, c + 3);
  // Graphic control: index 0 is transparent.
  for (uint8_t b : {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00}) out.push_back(b);
  // The image descriptor starts at (0, 0) with size w x h; the packed byte 0 means no local table
  // and no interlacing.
  out.push_back(0x2C);
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  out.push_back(0);
  // A minimum code size of 8 makes clear = 256 and end = 257, with codes starting 9 bits wide.
  out.push_back(8);  // minimum code size
  TBitWriter bits;
  const unsigned kClear = 256, kEnd = 257;
  bits.Put(kClear, 9);
  int sinceClear = 0;
  for (int y = 0; y < h; ++y) {
    // Each pixel is a native 32-bit word with alpha in the top byte, whatever the byte order. Rows
    // are located by stride, which can exceed w*4.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Undoes cairo's premultiplication; for example a=128 with stored r=64 gives 127. a==0 is
      // skipped, which avoids dividing by zero; such pixels become transparent anyway.
      if (a != 0 && a != 255) {  // premultiplied
        r = r * 255 / a;
        g = g * 255 / a;
        b = b * 255 / a;
      }
      // Each pixel is sent as a literal code and table entries are never referenced, so the data
      // costs 9 bits per pixel.
      bits.Put(a < 128 ? 0 : pal.Nearest(int(r), int(g), int(b)), 9);
      // Each code after the first adds a table entry; clear before the width would grow.
      if (++sinceClear == 254) {
        bits.Put(kClear, 9);
        sinceClear = 0;
      }
    }
  }
  bits.Put(kEnd, 9);
  bits.Flush();
  // Splits the data into sub-blocks of at most 255 bytes, each led by its length; for example 600
  // bytes become 255, 255 and 90.
  for (size_t i = 0; i < bits.bytes.size(); i += 255) {
    size_t n = std::min<size_t>(255, bits.bytes.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), bits.bytes.begin() + long(i), bits.bytes.begin() + long(i + n));
  }
  // A zero-length block ends the image data and 0x3B ends the file.
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

namespace {

// Places the text's left edge at x, or centres it in centreWidth from x when centreWidth > 0. y is
// the vertical middle of the text box, not its baseline.
void Label(cairo_t* cr, double x, double y, const std::string& text, Rgba c, double points, bool bold,
           double centreWidth = 0) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei");
  pango_font_description_set_size(font, int(points * PANGO_SCALE));
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  SetColour(cr, c);
  cairo_move_to(cr, centreWidth > 0 ? x + (centreWidth - tw) / 2 : x, y - th / 2.0);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// Every file goes through Ready, so count() includes writes that failed. Any failure clears ok_
// and is printed, and the caller carries on.
class TWriter {
 public:
  explicit TWriter(std::string root) : root_(std::move(root)) {}

  void Png(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
    Canvas c(w, h);
    paint(c.cr());
    Ready(name);
    if (!c.SavePng(root_ + "/" + name)) Fail(name);
  }

  void Gif(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
    Canvas c(w, h);
    paint(c.cr());
    Ready(name);
    std::vector<uint8_t> bytes = EncodeGif(c.surface());
    FILE* f = std::fopen((root_ + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail(name);
    if (f) std::fclose(f);
  }

  void Jpeg(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
    Canvas c(w, h);
    paint(c.cr());
    Ready(name);
    cairo_surface_flush(c.surface());
    // JPEG has no alpha: the opaque pixels, as RGB.
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (pb) {
      const unsigned char* src = cairo_image_surface_get_data(c.surface());
      const int ss = cairo_image_surface_get_stride(c.surface()), ds = gdk_pixbuf_get_rowstride(pb);
      guchar* dst = gdk_pixbuf_get_pixels(pb);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Channels are copied as stored, without the un-premultiply EncodeGif does. Both
          // pictures written as JPEG here fill their whole area with opaque paint first.
          uint32_t p = reinterpret_cast<const uint32_t*>(src + y * ss)[x];
          guchar* d = dst + y * ds + x * 3;
          d[0] = guchar((p >> 16) & 0xFF);
          d[1] = guchar((p >> 8) & 0xFF);
          d[2] = guchar(p & 0xFF);
        }
    }
    GError* error = nullptr;
    // Passes quality 92 through gdk-pixbuf's option list, which ends with nullptr; the GError is
    // freed on failure.
    if (!pb || !gdk_pixbuf_save(pb, (root_ + "/" + name).c_str(), "jpeg", &error, "quality", "92", nullptr)) {
      if (error) g_error_free(error);
      Fail(name);
    }
    if (pb) g_object_unref(pb);
  }

  void Text(const std::string& name, const std::string& bytes) {
    Ready(name);
    FILE* f = std::fopen((root_ + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail(name);
    if (f) std::fclose(f);
  }

  bool ok() const { return ok_; }
  int count() const { return count_; }

 private:
  // Creates the folder holding the file; "Start/news.jpg" needs root_/Start.
  void Ready(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(root_ + "/" + name).parent_path());
    ++count_;
  }
  void Fail(const std::string& name) {
    std::fprintf(stderr, "skinpaint: cannot write %s/%s\n", root_.c_str(), name.c_str());
    ok_ = false;
  }
  std::string root_;
  bool ok_ = true;
  int count_ = 0;
};

// ---- pictures ----------------------------------------------------------------------------------

// The eight shipped tiles: caption, address, the picture's colours and glyph.
struct TTile {
  const char* Caption;
  const char* File;
  const char* URL;
  // The gradient's end colours, given to Hex, running from top left to bottom right.
  unsigned From, To;
  Glyph Mark;
};
// Their order gives the IDs 1 to 8 in Start.ini.
const TTile kTiles[] = {
    {"新闻", "news.jpg", "https://news.baidu.com/", 0x2B7CE9, 0x1A4FA0, Glyph::Page},
    {"视频", "video.jpg", "https://v.baidu.com/", 0xE5484D, 0x9C2A30, Glyph::TabFront},
    {"地图", "map.jpg", "https://map.baidu.com/", 0x2FA35A, 0x1B6B3A, Glyph::Globe},
    {"百科", "baike.jpg", "https://baike.baidu.com/", 0x8E5BD8, 0x5A3396, Glyph::Folder},
    {"贴吧", "tieba.jpg", "https://tieba.baidu.com/", 0xF08C2B, 0xB55E10, Glyph::Feedback},
    {"图片", "image.jpg", "https://image.baidu.com/", 0x19A7B8, 0x0E6B77, Glyph::StartTiles},
    {"知道", "zhidao.jpg", "https://zhidao.baidu.com/", 0x4A5361, 0x2A2F38, Glyph::Search},
    {"翻译", "fanyi.jpg", "https://fanyi.baidu.com/", 0xD64C8B, 0x92285B, Glyph::Star},
};

void SitePicture(cairo_t* cr, const TTile& t, int w, int h) {
  Rgba a = Hex(t.From), b = Hex(t.To);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Soft rings behind the mark.
  for (int i = 0; i < 3; ++i) {
    // Fills three concentric discs of radius 40, 66 and 92, each 7% white. Their overlap makes the
    // centre brightest; at 229 x 138 the centre is about (178.6, 41.4). 6.2832 is just over 2π, so
    // each arc closes.
    cairo_arc(cr, w * 0.78, h * 0.3, 40.0 + i * 26, 0, 6.2832);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
    cairo_fill(cr);
  }
  // A translucent 56-pixel square with the 40-pixel glyph inset by 8 pixels.
  FillRoundRect(cr, 20, 28, 56, 56, 12, Hex(0xFFFFFF, 0.22));
  DrawGlyph(cr, t.Mark, 28, 36, 40, pal::kWhite, 2.4);
  Label(cr, 92, 56, t.Caption, pal::kWhite, 20, true);
  Label(cr, 20, h - 22, std::string(t.URL).substr(8), Hex(0xFFFFFF, 0.85), 9, false);
}

void DefaultPicture(cairo_t* cr, int w, int h) {
  FillRect(cr, 0, 0, w, h, Hex(0xF3F5F8));
  // Starts at x=-h so the 45-degree lines that begin left of the picture still cross its
  // lower-left corner. All lines form one path, stroked once.
  for (int x = -h; x < w; x += 14) {
    cairo_move_to(cr, x, h);
    cairo_line_to(cr, x + h, 0);
  }
  cairo_set_source_rgba(cr, 0.8, 0.83, 0.87, 0.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  DrawGlyph(cr, Glyph::Plus, w / 2.0 - 24, h / 2.0 - 24, 48, Hex(0xB7BEC8), 3);
}

// The tile background, 100 x 100 for the corner rectangle (15, 40, 80, 90): a 40-pixel title
// band on top, a white card below, a 1-pixel frame; corners rounded inside the corner cells.

void SearchBack(cairo_t* cr, int w, int h) {
  // Fills a dark rounded rect, then a 1-pixel-inset gradient from accent to dark accent with a
  // radius one smaller, which leaves a 1-pixel dark frame.
  FillRoundRect(cr, 0, 0, w, h, 6, pal::kAccentDark);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 1, 0, h - 1);
  cairo_pattern_add_color_stop_rgb(g, 0, pal::kAccent.r, pal::kAccent.g, pal::kAccent.b);
  cairo_pattern_add_color_stop_rgb(g, 1, pal::kAccentDark.r, pal::kAccentDark.g, pal::kAccentDark.b);
  RoundRectPath(cr, 1, 1, w - 2, h - 2, 5);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void KindTab(cairo_t* cr, bool selected, int w, int h) {
  // Rounded on top, square at the bottom where it meets the box.
  const Rgba fill = selected ? pal::kAccent : Hex(0xE8EDF3);
  const Rgba line = selected ? pal::kAccentDark : pal::kFrame;
  // Drawn h+6 tall so the bottom rounded corners fall below the cell, where the caller's clip cuts
  // them off.
  FillRoundRect(cr, 0, 0, w, h + 6, 5, line);
  FillRoundRect(cr, 1, 1, w - 2, h + 4, 4, fill);
  // Only the unselected tab gets a dark line along its bottom row; the selected one stays open and
  // merges with the box.
  if (!selected) HLine(cr, 0, w, h - 1, pal::kAccentDark);
}

void SearchButton(cairo_t* cr, bool down, int w, int h) {
  // The pressed state uses a darker frame and a flatter grey gradient.
  FillRoundRect(cr, 0, 0, w, h, 4, down ? Hex(0x9AA5B3) : pal::kFrame);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 1, 0, h - 1);
  Rgba top = down ? Hex(0xD5DCE5) : pal::kWhite, bottom = down ? Hex(0xE7ECF2) : Hex(0xE9EEF4);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  RoundRectPath(cr, 1, 1, w - 2, h - 2, 3);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void Logo(cairo_t* cr, const std::string& text, int w, int h) {
  // The glyph spans x 2..24, vertically centred; the text starts at 28, a 4-pixel gap.
  DrawGlyph(cr, Glyph::Search, 2, (h - 22) / 2.0, 22, pal::kWhite, 2.2);
  Label(cr, 28, h / 2.0, text, pal::kWhite, 12, true, 0);
  (void)w;
}

// Builds CRLF lines, one [SiteN] section per tile with ID, Name (the picture file), Caption and
// URL. Returns an empty string if the GBK conversion fails.
std::string StartIni() {
  std::string text = "; 起始页的推荐网站: ID 1 到 8, Name 为 Start 文件夹中的图片\r\n";
  int id = 1;
  for (const TTile& t : kTiles) {
    text += "\r\n[Site" + std::to_string(id) + "]\r\nID=" + std::to_string(id) + "\r\nName=" + t.File +
            "\r\nCaption=" + t.Caption + "\r\nURL=" + t.URL + "\r\n";
    ++id;
  }
  // The programs read the file in GBK.
  gsize written = 0;
  gchar* gbk = g_convert(text.c_str(), -1, "GBK", "UTF-8", nullptr, &written, nullptr);
  std::string bytes = gbk ? std::string(gbk, written) : std::string();
  g_free(gbk);
  return bytes;
}

}  // namespace

// The tile background of a skin, in the palette in force.
void TileBackground(cairo_t* cr, bool hot) {
  // Paints a 100 x 100 tile with a 1-pixel frame and a white inside. A 32-row band runs across the
  // top, clipped to the inner rounded shape so it keeps the corners. hot switches frame, band and
  // separator to the accent colours.
  const Rgba frame = hot ? pal::kAccentDark : pal::kFrame;
  const Rgba band = hot ? pal::kAccent : pal::kStatus;
  FillRoundRect(cr, 0, 0, 100, 100, 6, frame);
  FillRoundRect(cr, 1, 1, 98, 98, 5, pal::kWhite);
  // The save and restore keep the clip from reaching the caller.
  cairo_save(cr);
  RoundRectPath(cr, 1, 1, 98, 98, 5);
  cairo_clip(cr);
  FillRect(cr, 1, 1, 98, 32, band);
  HLine(cr, 1, 99, 32, hot ? pal::kAccentDark : pal::kLine);
  cairo_restore(cr);
}

// If Start.ini cannot be converted it returns false at once: the JPEGs already written stay on
// disk and *written is left unchanged. Otherwise it sets *written to the 18 attempted files and
// returns true only if every write succeeded.
bool PaintStartFiles(const std::string& assets, int* written) {
  TWriter out(assets);
  for (const TTile& t : kTiles)
    out.Jpeg(std::string("Start/") + t.File, 229, 138, [&](cairo_t* cr) { SitePicture(cr, t, 229, 138); });
  out.Jpeg("Start/Default.jpg", 229, 138, [](cairo_t* cr) { DefaultPicture(cr, 229, 138); });
  const std::string ini = StartIni();
  if (ini.empty()) return false;
  out.Text("Start/Start.ini", ini);

  out.Png("Sreach/back.png", 473, 55, [](cairo_t* cr) { SearchBack(cr, 473, 55); });
  out.Png("Sreach/tab.png", 62, 52, [](cairo_t* cr) {
    // Stacks two 26-row cells, unselected on top and selected below. Each cell is clipped and
    // translated so KindTab draws at the origin.
    for (int cell = 0; cell < 2; ++cell) {
      cairo_save(cr);
      cairo_rectangle(cr, 0, cell * 26, 62, 26);
      cairo_clip(cr);
      cairo_translate(cr, 0, cell * 26);
      KindTab(cr, cell == 1, 62, 26);
      cairo_restore(cr);
    }
  });
  // Places two 80-pixel cells side by side, normal on the left and pressed on the right.
  out.Png("Sreach/tab_but.png", 160, 30, [](cairo_t* cr) {
    for (int cell = 0; cell < 2; ++cell) {
      cairo_save(cr);
      cairo_rectangle(cr, cell * 80, 0, 80, 30);
      cairo_clip(cr);
      cairo_translate(cr, cell * 80, 0);
      SearchButton(cr, cell == 1, 80, 30);
      cairo_restore(cr);
    }
  });
  const struct {
    const char* file;
    const char* text;
  } logos[] = {{"baidu.gif", "网页搜索"}, {"google.gif", "Google"}, {"video.gif", "视频搜索"},
               {"pic.gif", "图片搜索"}, {"zhidao.gif", "知道问答"}};
  // The lambda holds l by reference; Gif calls it before returning.
  for (auto& l : logos) out.Gif(std::string("Sreach/") + l.file, 105, 35, [&](cairo_t* cr) { Logo(cr, l.text, 105, 35); });

  *written = out.count();
  return out.ok();
}

}  // namespace skinpaint
