// The start page's shipped files: Start/ (Start.ini in GBK, eight tile pictures, Default.jpg),
// Sreach/ (the search box, its kind tabs, its button and five logos as GIF files), and the tile
// background every skin carries. Our own drawings: no logo or screenshot of anybody's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

namespace skinpaint {

// Writes them under `assets` (the shipped folder: Start/, Sreach/).
bool PaintStartFiles(const std::string& assets, int* written);

// A start-page tile's 100 x 100 background (squared_normal.png, squared_hot.png of each skin):
// without both the start page shows no tiles.
void TileBackground(cairo_t* cr, bool hot);

// A GIF89a of the surface: a fixed 256-colour palette (6 x 7 x 6 cube and greys), pixels
// nearest to their colour, alpha below 128 as the transparent index. LZW codes stay 9 bits
// wide (a clear code before the table would grow), which every decoder reads.
std::vector<uint8_t> EncodeGif(cairo_surface_t* surface);

}  // namespace skinpaint
