// A tiny PNG writer for test pictures: 8-bit RGBA, no filtering, zlib "stored" blocks. Enough for
// any PNG reader, small enough to need no library. The reader beside it only understands what
// the writer makes, so tests can check a written file without a picture library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Pixels are 0xAARRGGBB, row by row from the top.
std::string EncodePng(int width, int height, const std::vector<uint32_t>& argb);
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);

// Decodes a PNG written by EncodePng (checks the signature, every chunk's CRC and the Adler-32 of
// the image data); false for anything else.
bool DecodeStoredPng(std::string_view png, int& width, int& height, std::vector<uint32_t>& argb);

uint32_t Crc32(std::string_view data);

// A Windows icon file: each picture a 32-bit bitmap with its AND mask, or (Png) an embedded PNG,
// as icons from the web come both ways. Sides up to 256.
struct TIcoPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Argb;
  bool Png = false;
};
std::string EncodeIco(const std::vector<TIcoPicture>& pictures);
// One picture.
std::string EncodeIco(int width, int height, const std::vector<uint32_t>& argb, bool png = false);

}  // namespace testsupport
