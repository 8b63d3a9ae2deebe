/*
 * Builds PNG and ICO files byte by byte without an image library, and reads back only PNGs laid
 * out as EncodePng writes them. EncodePng turns pixels into filter-0 RGBA scan lines and wraps
 * them in a zlib stream of stored, uncompressed deflate blocks ending in an Adler-32. It then
 * frames the stream as IHDR, IDAT and IEND chunks, each closed by Crc32 over its type and data.
 * EncodeIco packs each picture either as such a PNG or as a bottom-up 32-bit bitmap with an
 * all-zero mask, then writes the directory with offsets. DecodeStoredPng walks the same layout
 * backwards, checking every CRC, block length and the Adler-32.
 */
#include "support/TestPng.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace testsupport {

namespace {

// Built once on first use as a function-local static. Each entry is its byte's remainder after
// eight shift-and-xor rounds, and Crc32 then works a whole byte per lookup.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Both sums are kept modulo 65521 and a starts at 1, so empty data gives 1. For "a" (97): a = 98,
// b = 98, result 0x00620062.
uint32_t Adler32(std::string_view data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBE32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The caller must have four bytes from at onward; casting through uint8_t keeps bytes above 0x7F
// from sign-extending.
uint32_t GetBE32(std::string_view s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// The length counts only the data, but the CRC covers the type and data together, which is why
// both are joined in body first.
void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  PutBE32(out, Crc32(body));
}

void PutLE16(std::string& out, uint32_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}

// Little-endian, low half first, as the ICO and bitmap header fields need.
void PutLE32(std::string& out, uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

}  // namespace

// Starts from all ones and inverts at the end, so empty data gives 0.
uint32_t Crc32(std::string_view data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = CrcTable()[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EncodePng(int width, int height, const std::vector<uint32_t>& argb) {
  // Any side of zero or less, or a pixel count other than width × height (a 2×3 picture needs 6),
  // returns an empty string, which WritePng treats as failure.
  if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return {};
  // Raw scan lines: filter byte 0, then R, G, B, A per pixel.
  std::string raw;
  // Each row is one filter byte plus four bytes a pixel, so width 3 makes 13-byte rows.
  raw.reserve(size_t(height) * (1 + size_t(width) * 4));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
      // 0xAARRGGBB is reordered to R, G, B, A; each cast keeps only the low byte of the shifted
      // value.
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
      raw += static_cast<char>(p >> 24);
    }
  }
  // zlib stream of stored blocks (at most 65535 bytes each).
  std::string z("\x78\x01", 2);
  size_t at = 0;
  do {
    // LEN is a 16-bit field, so the data is split. With 200 rows of 401 bytes (80,200 bytes), the
    // first block takes 65,535 bytes and the last takes 14,665.
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + len == raw.size();
    // The header byte is 1 only on the final block; the type bits stay 00 for stored. LEN follows
    // little-endian, then its ones' complement NLEN.
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(len & 0xFF);
    z += static_cast<char>(len >> 8);
    z += static_cast<char>(~len & 0xFF);
    z += static_cast<char>((~len >> 8) & 0xFF);
    z.append(raw, at, len);
    at += len;
  } while (at < raw.size());
  // The Adler-32 is computed over the uncompressed scan lines and stored big-endian at the end of
  // the zlib stream.
  PutBE32(z, Adler32(raw));

  std::string ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(width));
  PutBE32(ihdr, static_cast<uint32_t>(height));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filter 0, no interlace
  std::string png(kSignature);
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  return png;
}

// The fclose result is checked too, since buffered write errors may show only at close.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
  const std::string png = EncodePng(width, height, argb);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

std::string EncodeIco(const std::vector<TIcoPicture>& pictures) {
  std::vector<std::string> images;
  for (const TIcoPicture& p : pictures) {
    // One invalid picture makes the whole icon empty; sides must be 1 to 256.
    if (p.Width <= 0 || p.Height <= 0 || p.Width > 256 || p.Height > 256 ||
        p.Argb.size() != size_t(p.Width) * size_t(p.Height))
      return {};
    std::string image;
    if (p.Png) {
      image = EncodePng(p.Width, p.Height, p.Argb);
    } else {
      // BITMAPINFOHEADER with the height of picture and mask together, then BGRA rows from the
      // bottom, then the AND mask (1 bit a pixel, rows padded to 4 bytes; 0: the pixel shows).
      PutLE32(image, 40);
      PutLE32(image, uint32_t(p.Width));
      // Icon bitmaps count the picture's rows and the mask's rows together, so the height is
      // doubled.
      PutLE32(image, uint32_t(p.Height) * 2);
      // One plane and 32 bits a pixel, then six zero fields.
      PutLE16(image, 1);
      PutLE16(image, 32);
      for (int i = 0; i < 6; ++i) PutLE32(image, 0);
      // Rows go bottom to top; each 0xAARRGGBB written little-endian gives the bytes B, G, R, A.
      for (int y = p.Height - 1; y >= 0; --y)
        for (int x = 0; x < p.Width; ++x) PutLE32(image, p.Argb[size_t(y) * size_t(p.Width) + size_t(x)]);
      // Each mask row is padded to 4 bytes: width 20 gives 4 bytes, width 33 gives 8. All zeros
      // means every pixel shows.
      const size_t maskRow = ((size_t(p.Width) + 31) / 32) * 4;
      image.append(maskRow * size_t(p.Height), '\0');
    }
    images.push_back(std::move(image));
  }
  std::string ico;
  // A reserved zero, then type 1, then the picture count.
  PutLE16(ico, 0);
  PutLE16(ico, 1);  // an icon
  PutLE16(ico, uint32_t(pictures.size()));
  // The first image sits after the 6-byte header and one 16-byte entry per picture: 38 for two
  // pictures.
  uint32_t offset = uint32_t(6 + 16 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The width and height fields are one byte each, so a side of 256 is written as 0.
    ico += static_cast<char>(pictures[i].Width == 256 ? 0 : pictures[i].Width);
    ico += static_cast<char>(pictures[i].Height == 256 ? 0 : pictures[i].Height);
    ico += '\0';  // no palette
    ico += '\0';
    PutLE16(ico, 1);
    PutLE16(ico, 32);
    PutLE32(ico, uint32_t(images[i].size()));
    PutLE32(ico, offset);
    // Images follow in the same order as their entries, each starting where the previous one
    // ended.
    offset += uint32_t(images[i].size());
  }
  for (const std::string& image : images) ico += image;
  return ico;
}

std::string EncodeIco(int width, int height, const std::vector<uint32_t>& argb, bool png) {
  return EncodeIco({TIcoPicture{width, height, argb, png}});
}

bool DecodeStoredPng(std::string_view png, int& width, int& height, std::vector<uint32_t>& argb) {
  if (png.substr(0, 8) != kSignature) return false;
  size_t at = 8;
  std::string idat;
  bool haveHeader = false, ended = false;
  // Each chunk needs at least 12 bytes: length, type and CRC. Unknown types are CRC-checked and
  // skipped, and anything after IEND is ignored.
  while (at + 12 <= png.size() && !ended) {
    const uint32_t len = GetBE32(png, at);
    if (at + 12 + len > png.size()) return false;
    const std::string_view body = png.substr(at + 4, 4 + len);
    if (Crc32(body) != GetBE32(png, at + 8 + len)) return false;
    const std::string_view type = body.substr(0, 4), data = body.substr(4);
    if (type == "IHDR") {
      // IHDR must be 13 bytes and carry the same depth, colour type and methods the writer uses.
      if (len != 13 || data.substr(8, 5) != std::string_view("\x08\x06\x00\x00\x00", 5)) return false;
      width = static_cast<int>(GetBE32(data, 0));
      height = static_cast<int>(GetBE32(data, 4));
      haveHeader = true;
    } else if (type == "IDAT") {
      idat.append(data);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  // At least 6 bytes are needed: the 2-byte zlib header and the 4-byte Adler-32.
  if (!haveHeader || !ended || idat.size() < 6 || width <= 0 || height <= 0) return false;
  std::string raw;
  // The 2-byte zlib header is skipped unchecked.
  size_t p = 2;
  for (bool last = false; !last;) {
    if (p + 5 > idat.size()) return false;
    const auto header = static_cast<uint8_t>(idat[p]);
    // Bits 1 and 2 are the block type; any value but 00 (stored) is rejected.
    if ((header & 0x06) != 0) return false;  // only stored blocks
    last = header & 1;
    const size_t len = uint8_t(idat[p + 1]) | (size_t(uint8_t(idat[p + 2])) << 8);
    const size_t nlen = uint8_t(idat[p + 3]) | (size_t(uint8_t(idat[p + 4])) << 8);
    // NLEN must be LEN's complement, e.g. LEN 0x1000 needs NLEN 0xEFFF, and the block must fit
    // inside the IDAT data.
    if ((len ^ 0xFFFF) != nlen || p + 5 + len > idat.size()) return false;
    raw.append(idat, p + 5, len);
    p += 5 + len;
  }
  // Exactly the four Adler-32 bytes must remain after the final block.
  if (p + 4 != idat.size() || GetBE32(idat, p) != Adler32(raw)) return false;
  const size_t stride = 1 + size_t(width) * 4;
  // A 2×2 picture needs two 9-byte rows, 18 bytes in all.
  if (raw.size() != stride * size_t(height)) return false;
  argb.assign(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    if (raw[size_t(y) * stride] != '\0') return false;
    for (int x = 0; x < width; ++x) {
      const size_t o = size_t(y) * stride + 1 + size_t(x) * 4;
      // R, G, B, A are packed back into 0xAARRGGBB.
      argb[size_t(y) * size_t(width) + size_t(x)] =
          (uint32_t(uint8_t(raw[o + 3])) << 24) | (uint32_t(uint8_t(raw[o])) << 16) |
          (uint32_t(uint8_t(raw[o + 1])) << 8) | uint32_t(uint8_t(raw[o + 2]));
    }
  }
  return true;
}

}  // namespace testsupport
