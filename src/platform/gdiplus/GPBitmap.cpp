#include "platform/gdiplus/GPBitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "platform/gdiplus/CairoInterop.h"
#include "platform/gdiplus/GPInternal.h"

namespace gp {

namespace detail {

void TDirtyBox::Add(int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  if (Empty()) {
    X0 = x0, Y0 = y0, X1 = x1, Y1 = y1;
    return;
  }
  X0 = std::min(X0, x0), Y0 = std::min(Y0, y0);
  X1 = std::max(X1, x1), Y1 = std::max(Y1, y1);
}

bool TDirtyBox::Intersects(int x0, int y0, int x1, int y1) const {
  if (Empty() || x0 >= x1 || y0 >= y1) return false;
  return x0 < X1 && X0 < x1 && y0 < Y1 && Y0 < y1;
}

}  // namespace detail

namespace {

struct TClipped {
  int X0, Y0, X1, Y1;
};

TClipped ClipTo(const TGPRect& r, int w, int h) {
  int x0 = std::clamp(r.X, 0, w), y0 = std::clamp(r.Y, 0, h);
  int x1 = r.Width > 0 ? int(std::clamp<int64_t>(int64_t(r.X) + r.Width, 0, w)) : x0;
  int y1 = r.Height > 0 ? int(std::clamp<int64_t>(int64_t(r.Y) + r.Height, 0, h)) : y0;
  return {x0, y0, std::max(x0, x1), std::max(y0, y1)};
}

IGPBitmap FromPixbuf(GdkPixbuf* pixbuf, std::string* error) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    if (error) *error = "unsupported pixel layout";
    return nullptr;
  }
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  IGPBitmap result = TGPBitmap::Create(w, h);
  if (!result) {
    if (error) *error = "picture too large";
    return nullptr;
  }
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  TBitmapLock lock(*result, TLockMode::Write);
  for (int y = 0; y < h; ++y) {
    const guchar* s = pixels + ptrdiff_t(y) * rowstride;
    for (int x = 0; x < w; ++x, s += channels) {
      uint8_t a = alpha ? s[3] : 255;
      lock.At(x, y) = MakeARGB(a, s[0], s[1], s[2]);
    }
  }
  return result;
}

// A picture's header states its sides and a loader makes room for them before it reads a pixel,
// so a file of a few bytes (a favicon from any server) could ask for gigabytes. No picture of
// this system comes near this many pixels.
constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;

// The bitmap loader makes room for its file's header, its colour table and everything up to its
// pixels, at the sizes the file states, before it reads them: a bitmap whose header is larger
// than the largest there is (124 bytes), or whose colour table or pixels start or end past its
// bytes, is no bitmap.
bool BitmapStatesTooMuch(const guchar* data, size_t size) {
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
  auto le32 = [data](size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
  };
  const uint32_t header = le32(14);
  if (header > 124 || le32(10) > size) return true;
  return header >= 36 && 14 + header <= size && le32(46) > (size - 14 - header) / 4;
}

// The GIF loader makes room for its screen and for each frame at the sides they state, and
// does not stop for a size refused when it is prepared: either beyond the limit is refused here.
bool GifStatesTooMuch(const guchar* data, size_t size) {
  if (size < 13 || std::memcmp(data, "GIF", 3) != 0) return false;
  auto sides = [data](size_t at) { return int64_t(data[at] | data[at + 1] << 8) * (data[at + 2] | data[at + 3] << 8); };
  if (sides(6) > kMaxPicturePixels) return true;
  size_t at = 13;
  if (data[10] & 0x80) at += size_t(3) << ((data[10] & 7) + 1);  // the global colour table
  while (at < size && data[at] != 0x3B) {
    if (data[at] == 0x21) {  // an extension: its label, then its sub-blocks
      at += 2;
    } else if (data[at] == 0x2C) {  // a frame: its descriptor, colour table and code size
      if (at + 10 > size) return false;
      if (sides(at + 5) > kMaxPicturePixels) return true;
      const guchar flags = data[at + 9];
      at += 10 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0) + 1;
    } else {
      ++at;  // the loader passes over a byte that starts no block
      continue;
    }
    while (at < size && data[at] != 0) at += size_t(data[at]) + 1;
    ++at;
  }
  return false;
}

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer refused) {
  if (width > MaxBitmapSide || height > MaxBitmapSide || int64_t(width) * height > kMaxPicturePixels) {
    *static_cast<bool*>(refused) = true;
    // Sides of 0 tell the loader to stop before it allocates the picture.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

IGPBitmap DecodeWithLoader(const guchar* data, size_t size, std::string* error) {
  if (BitmapStatesTooMuch(data, size)) {
    if (error) *error = "not a picture";
    return nullptr;
  }
  if (GifStatesTooMuch(data, size)) {
    if (error) *error = "picture too large";
    return nullptr;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool refused = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &refused);
  GError* gerror = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, data, size, &gerror);
  // Close even after a failed write, so the loader never warns about being dropped open.
  GError* closeError = nullptr;
  ok = gdk_pixbuf_loader_close(loader, ok ? &closeError : nullptr) && ok;
  if (closeError) {
    if (!gerror) gerror = closeError;
    else g_error_free(closeError);
  }
  IGPBitmap result;
  GdkPixbuf* pixbuf = ok && !refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) {
    result = FromPixbuf(pixbuf, error);
  } else if (error) {
    *error = refused ? "picture too large" : gerror ? gerror->message : "not a picture";
  }
  if (gerror) g_error_free(gerror);
  g_object_unref(loader);
  return result;
}

uint32_t LE16(const guchar* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t LE32(const guchar* p) { return LE16(p) | (LE16(p + 2) << 16); }

// The header of an icon or cursor file.
bool IsIcon(const guchar* data, size_t size) {
  return size >= 6 && LE16(data) == 0 && (LE16(data + 2) == 1 || LE16(data + 2) == 2);
}

// An icon's pictures are at most 256 pixels a side; a header that says more is refused unread.
constexpr int kMaxIconSide = 256;
// An icon may list thousands of entries: only this many distinct pictures, the best first, are
// ever given to a decoder.
constexpr size_t kMaxIconDecodes = 4;

std::atomic<uint64_t> g_IconDecodes{0};

constexpr guchar kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The sides a picture's own header states (a PNG's IHDR, a bitmap's info header, whose height
// counts the mask too); false when the header is cut short.
bool PictureSides(const guchar* image, size_t size, int64_t& w, int64_t& h) {
  if (size >= 8 && std::memcmp(image, kPngSignature, 8) == 0) {
    if (size < 24) return false;
    auto be32 = [](const guchar* p) { return (int64_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
    w = be32(image + 16), h = be32(image + 20);
    return true;
  }
  if (size < 12) return false;
  const uint32_t header = LE32(image);
  if (header == 12) {  // the old core header: 16-bit sides
    w = LE16(image + 4), h = LE16(image + 6) / 2;
    return true;
  }
  // The icon loader makes room for the header and the colour table a picture states before it
  // reads them: a header or table that would end past its bytes is cut short.
  if (header < 16 || size < 16 || header > size) return false;
  if (header >= 36 && LE32(image + 32) > (size - header) / 4) return false;
  w = int32_t(LE32(image + 4)), h = int32_t(LE32(image + 8));
  h = (h < 0 ? -h : h) / 2;
  return true;
}

// Icons of the web often hold PNG pictures, which the icon loader refuses ("compressed icons").
// The largest picture (the deepest of equal ones) that decodes wins: a PNG one by the PNG loader,
// a bitmap one as a one-picture icon by the icon loader. Entries naming the same bytes are one
// picture, decoded once. nullptr when none decodes.
IGPBitmap DecodeIcon(const guchar* data, size_t size) {
  const size_t count = LE16(data + 4);
  if (count == 0 || 6 + 16 * count > size) return nullptr;
  struct TEntry {
    const guchar* Dir;
    size_t Offset, Size;
    int W, H;
    int64_t Area;
    int Depth;
  };
  std::vector<TEntry> entries;
  std::set<std::pair<size_t, size_t>> seen;
  for (size_t i = 0; i < count; ++i) {
    const guchar* d = data + 6 + 16 * i;
    const size_t bytes = LE32(d + 8), offset = LE32(d + 12);
    if (offset < 6 + 16 * count || offset > size || bytes > size - offset || bytes == 0) continue;
    if (!seen.insert({offset, bytes}).second) continue;
    int64_t w = 0, h = 0;
    if (!PictureSides(data + offset, bytes, w, h)) continue;
    if (w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide) continue;
    entries.push_back({d, offset, bytes, int(w), int(h), w * h, int(LE16(d + 6))});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    return a.Area != b.Area ? a.Area > b.Area : a.Depth > b.Depth;
  });
  if (entries.size() > kMaxIconDecodes) entries.resize(kMaxIconDecodes);
  for (const TEntry& e : entries) {
    const guchar* image = data + e.Offset;
    IGPBitmap picture;
    ++g_IconDecodes;
    if (e.Size >= 8 && std::memcmp(image, kPngSignature, 8) == 0) {
      picture = DecodeWithLoader(image, e.Size, nullptr);
    } else {
      std::vector<guchar> one(data, data + 6);
      one[4] = 1;
      one[5] = 0;
      one.insert(one.end(), e.Dir, e.Dir + 12);
      // The sides its own header states: the loader refuses a directory that disagrees.
      one[6] = guchar(e.W & 0xFF);
      one[7] = guchar(e.H & 0xFF);
      for (uint32_t v = 22, k = 0; k < 4; ++k, v >>= 8) one.push_back(guchar(v & 0xFF));
      one.insert(one.end(), image, image + e.Size);
      picture = DecodeWithLoader(one.data(), one.size(), nullptr);
    }
    if (picture) return picture;
  }
  return nullptr;
}

}  // namespace

// ---- creation and loading ----

TGPBitmap::TGPBitmap(int width, int height)
    : fWidth(std::max(width, 0)), fHeight(std::max(height, 0)), fPixels(size_t(fWidth) * size_t(fHeight), 0u) {}

TGPBitmap::~TGPBitmap() = default;

IGPBitmap TGPBitmap::Create(int width, int height) {
  if (width > MaxBitmapSide || height > MaxBitmapSide) return nullptr;
  try {
    return std::make_shared<TGPBitmap>(width, height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

IGPBitmap TGPBitmap::FromFile(const std::string& path, std::string* error) {
  // Read by content: the favicon cache names every picture ".png", whatever it holds.
  gchar* data = nullptr;
  gsize size = 0;
  GError* gerror = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &size, &gerror)) {
    if (error) *error = gerror ? gerror->message : "cannot read the file";
    if (gerror) g_error_free(gerror);
    return nullptr;
  }
  IGPBitmap result = FromMemory(data, size, error);
  g_free(data);
  return result;
}

uint64_t TGPBitmap::IconPictureDecodes() { return g_IconDecodes.load(); }

IGPBitmap TGPBitmap::FromMemory(const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const guchar*>(data);
  if (!IsIcon(bytes, size)) return DecodeWithLoader(bytes, size, error);
  IGPBitmap icon = DecodeIcon(bytes, size);
  if (!icon && error) *error = "no picture of the icon can be read";
  return icon;
}

bool TGPBitmap::SaveToFile(const std::string& path, TImageFileFormat format, std::string* error) const {
  if (fWidth == 0 || fHeight == 0) {
    if (error) *error = "empty bitmap";
    return false;
  }
  SyncStraight(0, 0, fWidth, fHeight);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, fWidth, fHeight);
  if (!pixbuf) {
    if (error) *error = "out of memory";
    return false;
  }
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < fHeight; ++y) {
    guchar* d = out + ptrdiff_t(y) * rowstride;
    for (int x = 0; x < fWidth; ++x, d += 4) {
      ARGB c = fPixels[size_t(y) * fWidth + x];
      d[0] = RedOf(c), d[1] = GreenOf(c), d[2] = BlueOf(c), d[3] = AlphaOf(c);
    }
  }
  GdkPixbuf* toSave = pixbuf;
  const char* type = "png";
  switch (format) {
    case TImageFileFormat::Png: type = "png"; break;
    case TImageFileFormat::Bmp: type = "bmp"; break;
    case TImageFileFormat::Ico: type = "ico"; break;
    case TImageFileFormat::Jpeg:
      type = "jpeg";
      // JPEG has no alpha channel.
      toSave = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, fWidth, fHeight);
      break;
  }
  bool ok = false;
  if (toSave != pixbuf && toSave) {
    // Drop the alpha byte of every pixel.
    guchar* dst = gdk_pixbuf_get_pixels(toSave);
    int dstride = gdk_pixbuf_get_rowstride(toSave);
    for (int y = 0; y < fHeight; ++y)
      for (int x = 0; x < fWidth; ++x)
        std::memcpy(dst + ptrdiff_t(y) * dstride + x * 3, out + ptrdiff_t(y) * rowstride + x * 4, 3);
  }
  if (toSave) {
    GError* gerror = nullptr;
    if (format == TImageFileFormat::Jpeg) {
      ok = gdk_pixbuf_save(toSave, path.c_str(), type, &gerror, "quality", "90", nullptr);
    } else {
      ok = gdk_pixbuf_save(toSave, path.c_str(), type, &gerror, nullptr);
    }
    if (!ok && error) *error = gerror ? gerror->message : "cannot save picture";
    if (gerror) g_error_free(gerror);
    if (toSave != pixbuf) g_object_unref(toSave);
  } else if (error) {
    *error = "out of memory";
  }
  g_object_unref(pixbuf);
  return ok;
}

// ---- pixels ----

ARGB TGPBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
  SyncStraight(x, y, x + 1, y + 1);
  return fPixels[size_t(y) * fWidth + x];
}

void TGPBitmap::SetPixel(int x, int y, ARGB color) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
  SyncStraight(x, y, x + 1, y + 1);
  fPixels[size_t(y) * fWidth + x] = color;
  StraightWritten(x, y, x + 1, y + 1);
}

void TGPBitmap::Fill(ARGB color) {
  std::fill(fPixels.begin(), fPixels.end(), color);
  fStraightStale.Clear();
  StraightWritten(0, 0, fWidth, fHeight);
}

IGPBitmap TGPBitmap::Clone(const TGPRect& rect) const {
  IGPBitmap result = Create(std::max(rect.Width, 0), std::max(rect.Height, 0));
  if (result) CopyPixels(*result, 0, 0, *this, rect);
  return result;
}

void CopyPixels(TGPBitmap& dst, int dx, int dy, const TGPBitmap& src, const TGPRect& srcRect) {
  // Clip the source to src, then the destination to dst, keeping the two in register.
  TClipped s = ClipTo(srcRect, src.fWidth, src.fHeight);
  int64_t ox = int64_t(dx) + (s.X0 - int64_t(srcRect.X)), oy = int64_t(dy) + (s.Y0 - int64_t(srcRect.Y));
  int64_t x0 = std::max<int64_t>(ox, 0), y0 = std::max<int64_t>(oy, 0);
  int64_t x1 = std::min<int64_t>(ox + (s.X1 - s.X0), dst.fWidth), y1 = std::min<int64_t>(oy + (s.Y1 - s.Y0), dst.fHeight);
  if (x0 >= x1 || y0 >= y1) return;
  int sx = int(s.X0 + (x0 - ox)), sy = int(s.Y0 + (y0 - oy));
  int w = int(x1 - x0), h = int(y1 - y0);
  src.SyncStraight(sx, sy, sx + w, sy + h);
  dst.SyncStraight(int(x0), int(y0), int(x1), int(y1));
  if (&src == &dst) {
    // Overlapping copies within one bitmap: go through a buffer.
    std::vector<uint32_t> buffer(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&buffer[size_t(y) * w], &src.fPixels[size_t(sy + y) * src.fWidth + sx], size_t(w) * 4);
    for (int y = 0; y < h; ++y)
      std::memcpy(&dst.fPixels[size_t(y0 + y) * dst.fWidth + x0], &buffer[size_t(y) * w], size_t(w) * 4);
  } else {
    for (int y = 0; y < h; ++y)
      std::memcpy(&dst.fPixels[size_t(y0 + y) * dst.fWidth + x0], &src.fPixels[size_t(sy + y) * src.fWidth + sx],
                  size_t(w) * 4);
  }
  dst.StraightWritten(int(x0), int(y0), int(x1), int(y1));
}

// ---- keeping the straight pixels and the premultiplied twin in step ----

void TGPBitmap::SyncStraight(int x0, int y0, int x1, int y1) const {
  if (!fStraightStale.Intersects(x0, y0, x1, y1)) return;
  detail::TSurfaceTwin& twin = *fTwin;
  cairo_surface_flush(twin.Surface);
  const detail::TDirtyBox b = fStraightStale;
  for (int y = b.Y0; y < b.Y1; ++y) {
    uint32_t* s = &fPixels[size_t(y) * fWidth];
    const uint32_t* p = twin.Data + ptrdiff_t(y) * twin.StridePixels;
    for (int x = b.X0; x < b.X1; ++x) {
      // A pixel the drawing left alone keeps its exact straight value.
      if (detail::Premultiply(s[x]) != p[x]) s[x] = detail::Unpremultiply(p[x]);
    }
  }
  fStraightStale.Clear();
}

void TGPBitmap::StraightWritten(int x0, int y0, int x1, int y1) {
  if (!fTwin) return;  // the twin will be made from the straight pixels when first needed
  // The two stale boxes must never overlap, or refreshing one would overwrite newer pixels.
  detail::TDirtyBox grown = fTwinStale;
  grown.Add(x0, y0, x1, y1);
  if (fStraightStale.Intersects(grown.X0, grown.Y0, grown.X1, grown.Y1))
    SyncStraight(0, 0, fWidth, fHeight);
  fTwinStale = grown;
}

detail::TSurfaceTwin& TGPBitmap::Twin() const {
  if (!fTwin) {
    auto twin = std::make_unique<detail::TSurfaceTwin>();
    twin->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fWidth, fHeight);
    twin->Data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(twin->Surface));
    twin->StridePixels = cairo_image_surface_get_stride(twin->Surface) / 4;
    fTwin = std::move(twin);
    fStraightStale.Clear();
    fTwinStale.Clear();
    fTwinStale.Add(0, 0, fWidth, fHeight);
  }
  if (!fTwinStale.Empty() && fTwin->Data) {
    cairo_surface_flush(fTwin->Surface);
    const detail::TDirtyBox b = fTwinStale;
    for (int y = b.Y0; y < b.Y1; ++y) {
      const uint32_t* s = &fPixels[size_t(y) * fWidth];
      uint32_t* p = fTwin->Data + ptrdiff_t(y) * fTwin->StridePixels;
      for (int x = b.X0; x < b.X1; ++x) p[x] = detail::Premultiply(s[x]);
    }
    cairo_surface_mark_dirty_rectangle(fTwin->Surface, b.X0, b.Y0, b.X1 - b.X0, b.Y1 - b.Y0);
  }
  fTwinStale.Clear();
  return *fTwin;
}

void TGPBitmap::TwinWritten(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, fWidth), y1 = std::min(y1, fHeight);
  fStraightStale.Add(x0, y0, x1, y1);
}

// ---- locks ----

TBitmapLock::TBitmapLock(TGPBitmap& bitmap, TLockMode mode)
    : TBitmapLock(bitmap, TGPRect{0, 0, bitmap.GetWidth(), bitmap.GetHeight()}, mode) {}

TBitmapLock::TBitmapLock(TGPBitmap& bitmap, const TGPRect& rect, TLockMode mode) : fBitmap(bitmap), fMode(mode) {
  TClipped c = ClipTo(rect, bitmap.fWidth, bitmap.fHeight);
  fRect = {c.X0, c.Y0, c.X1 - c.X0, c.Y1 - c.Y0};
  Width = fRect.Width, Height = fRect.Height, Stride = bitmap.Stride();
  bitmap.SyncStraight(c.X0, c.Y0, c.X1, c.Y1);
  if (mode != TLockMode::Read) {
    // Registered up front so the stale boxes stay disjoint while the caller writes.
    bitmap.StraightWritten(c.X0, c.Y0, c.X1, c.Y1);
  }
  Scan0 = bitmap.fPixels.empty()
              ? nullptr
              : reinterpret_cast<uint8_t*>(&bitmap.fPixels[size_t(c.Y0) * bitmap.fWidth + size_t(c.X0)]);
}

TBitmapLock::~TBitmapLock() {
  if (fMode != TLockMode::Read) fBitmap.StraightWritten(fRect.X, fRect.Y, fRect.Right(), fRect.Bottom());
}

// ---- Cairo meeting point for the other platform layers ----

cairo_surface_t* BitmapInterop::Surface(const TGPBitmap& bitmap) { return bitmap.Twin().Surface; }

void BitmapInterop::MarkDrawn(TGPBitmap& bitmap, int x, int y, int width, int height) {
  bitmap.TwinWritten(x, y, x + width, y + height);
}

}  // namespace gp
