// skinpaint: draws the pictures of the Default skin.
//
//   skinpaint <skin folder> [--palette deepblue] [--preview <window.png> [<parts.png>]]
//   skinpaint --zoom <in.png> <x> <y> <w> <h> <out.png>
//   skinpaint --res <folder>   (the pictures compiled into the shell, assets/res)
//   skinpaint --adverts <AD folder>
//   skinpaint --start <assets folder>
//
// Writes every picture into the folder (which must already hold Skin.xml for
// the chooser thumbnail "preview.png"); with --preview also composes mock-ups.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Adverts.h"
#include "Paint.h"
#include "Pictures.h"
#include "Preview.h"
#include "StartPictures.h"

namespace {

// Enlarges a part of a picture three times, pixel for pixel, to inspect edges.
int Zoom(char** argv) {
  cairo_surface_t* in = cairo_image_surface_create_from_png(argv[2]);
  if (cairo_surface_status(in) != CAIRO_STATUS_SUCCESS) return 1;
  const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * 3, h * 3);
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, 3, 3);
  cairo_set_source_surface(cr, in, -x, -y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  int rc = cairo_surface_write_to_png(out, argv[7]) == CAIRO_STATUS_SUCCESS ? 0 : 1;
  cairo_surface_destroy(out);
  cairo_surface_destroy(in);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--zoom") return Zoom(argv);
  if (argc == 3 && std::string(argv[1]) == "--res") {
    int written = 0;
    if (!skinpaint::PaintResPictures(argv[2], &written)) return 1;
    std::printf("skinpaint: %d pictures written to %s\n", written, argv[2]);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--adverts") return skinpaint::PaintAdverts(argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--start") {
    int written = 0;
    if (!skinpaint::PaintStartFiles(argv[2], &written)) return 1;
    std::printf("skinpaint: %d start-page files written under %s\n", written, argv[2]);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <skin folder> [--preview <window.png> [<parts.png>]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::string windowPng, partsPng;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--palette" && i + 1 < argc && std::string(argv[i + 1]) == "deepblue") {
      skinpaint::pal::UseDeepBluePalette();
      ++i;
    } else if (a == "--preview" && i + 1 < argc) {
      windowPng = argv[++i];
      if (i + 1 < argc) partsPng = argv[++i];
    } else {
      std::fprintf(stderr, "skinpaint: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  int written = 0;
  if (!skinpaint::PaintSkinPictures(dir, &written)) return 1;
  if (!skinpaint::PaintPreview(dir, windowPng, partsPng, dir + "/preview.png")) return 1;
  std::printf("skinpaint: %d pictures and preview.png written to %s\n", written, dir.c_str());
  return 0;
}
