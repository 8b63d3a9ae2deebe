/*
 * Paints each entry of a fixed advert table as a 500 by 250 picture, saves it with gdk-pixbuf and
 * lists every picture with its link in AD.txt. PaintAdverts draws a gradient, circles, a glyph,
 * text and a button on a Canvas. Save repacks the cairo pixels into an RGB pixbuf. The UTF-8 list
 * is converted by ToGbk before it is written.
 */
#include "Adverts.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <iconv.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "Paint.h"

namespace skinpaint {

namespace {

struct Advert {
  const char* File;
  const char* Format;  // gdk-pixbuf saver
  const char* Title;
  const char* Line;
  Rgba Top, Bottom;
  Glyph Mark;
  const char* URL;
};

const Advert kAdverts[] = {
    {"ad0.JPG", "jpeg", "Vantri浏览器", "更快 · 更稳 · 更安全", Hex(0x2B7CE9), Hex(0x1F4FA0), Glyph::Globe,
     "https://www.vantri.example/"},
    {"ad1.JPG", "jpeg", "收藏夹随身带", "登录后在任何电脑上打开你的收藏", Hex(0x2FA35A), Hex(0x1D6E3B), Glyph::Star,
     "https://www.vantri.example/favorites/"},
    {"ad2.BMP", "bmp", "皮肤随心换", "几十款精美皮肤，一键切换", Hex(0xE5843A), Hex(0xB0561B), Glyph::Shirt,
     "https://www.vantri.example/skins/"},
};

void Text(cairo_t* cr, const char* text, const char* font, double x, double y, Rgba c) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text, -1);
  SetColour(cr, c);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

bool Save(const Canvas& c, const std::string& path, const char* format) {
  cairo_surface_flush(c.surface());
  const int w = c.width(), h = c.height();
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  const unsigned char* src = cairo_image_surface_get_data(c.surface());
  const int srcStride = cairo_image_surface_get_stride(c.surface());
  guchar* dst = gdk_pixbuf_get_pixels(pb);
  const int dstStride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // cairo ARGB32 keeps each pixel as a native-endian 32-bit word, with alpha in the top byte
      // and then red, green and blue. The adverts are painted fully opaque, so the colour bytes
      // need no un-premultiplying.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(src + y * srcStride + x * 4);  // opaque
      guchar* d = dst + y * dstStride + x * 3;
      d[0] = (p >> 16) & 0xFF;
      d[1] = (p >> 8) & 0xFF;
      d[2] = p & 0xFF;
    }
  GError* err = nullptr;
  const gboolean ok = std::string(format) == "jpeg"
                          ? gdk_pixbuf_save(pb, path.c_str(), format, &err, "quality", "92", nullptr)
                          : gdk_pixbuf_save(pb, path.c_str(), format, &err, nullptr);
  if (!ok) std::fprintf(stderr, "skinpaint: %s: %s\n", path.c_str(), err ? err->message : "?");
  if (err) g_error_free(err);
  g_object_unref(pb);
  return ok;
}

std::string ToGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // GBK needs at most two bytes for a character that UTF-8 codes in one to four, so twice the
  // input plus slack is enough. For example, "了解更多" is 12 UTF-8 bytes and becomes 8 GBK bytes.
  std::vector<char> out(utf8.size() * 2 + 16);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  return std::string(out.data(), out.size() - outLeft);
}

}  // namespace

bool PaintAdverts(const std::string& folder) {
  std::string list = "; 升级程序的轮播广告：节名是编号（0 起），Pic 是本目录中的图片，URL 是点击打开的地址。\r\n";
  // Section numbers follow table order from 0, so ad0.JPG is section [0].
  int id = 0;
  for (const Advert& a : kAdverts) {
    Canvas c(500, 250);
    cairo_t* cr = c.cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 500, 250);
    cairo_pattern_add_color_stop_rgb(g, 0, a.Top.r, a.Top.g, a.Top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, a.Bottom.r, a.Bottom.g, a.Bottom.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Soft circles for depth.
    for (int i = 0; i < 3; ++i) {
      // The circles step left and down as they shrink: centre (420, 60) with radius 90, then (380,
      // 130) with 70, then (340, 200) with 50. Where they overlap, the 7% white adds up.
      cairo_arc(cr, 420 - i * 40, 60 + i * 70, 90 - i * 20, 0, 6.2832);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
      cairo_fill(cr);
    }
    // The glyph is 100 pixels with a 5-pixel stroke, so DrawGlyph scales its 20-unit grid by 5.
    DrawGlyph(cr, a.Mark, 350, 75, 100, Hex(0xFFFFFF, 0.9), 5);
    Text(cr, a.Title, "WenQuanYi Zen Hei Bold 30px", 70, 80, pal::kWhite);
    Text(cr, a.Line, "WenQuanYi Zen Hei 16px", 72, 132, Hex(0xFFFFFF, 0.88));
    FillRoundRect(cr, 72, 172, 96, 30, 15, Hex(0xFFFFFF));
    Text(cr, "了解更多", "WenQuanYi Zen Hei 14px", 92, 178, a.Bottom);
    // A failed save returns at once, so AD.txt is not written while the earlier pictures stay on
    // disk.
    if (!Save(c, folder + "/" + a.File, a.Format)) return false;
    list += "[" + std::to_string(id++) + "]\r\nPic=" + a.File + "\r\nURL=" + a.URL + "\r\n";
  }
  std::ofstream out(folder + "/AD.txt", std::ios::binary);
  out << ToGbk(list);
  return bool(out);
}

}  // namespace skinpaint
