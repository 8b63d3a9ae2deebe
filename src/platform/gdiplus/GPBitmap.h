// Reference-counted 32-bit bitmaps with straight alpha, the picture type of every skinned control.
//
// The pixels a caller sees (LockBits, GetPixel, SetPixel, CopyPixels) are straight alpha, bytes
// blue, green, red, alpha. Drawing works on a premultiplied twin kept beside them; the two are
// brought in step lazily, over the rectangle that changed, so a picture algorithm that works on
// locked pixels reads and writes exactly the values it expects.
//
// Not thread-safe: one thread uses a bitmap at a time (the window thread for every control).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/GPTypes.h"

namespace gp {

class TGPBitmap;
// The bitmap interface of the controls: shared, nullptr for "unassigned".
using IGPBitmap = std::shared_ptr<TGPBitmap>;
// Every image of this system is a bitmap.
using IGPImage = IGPBitmap;

enum class TLockMode { Read = 1, Write = 2, ReadWrite = 3 };

enum class TImageFileFormat { Png, Bmp, Jpeg, Ico };

// The largest side a bitmap may have; larger requests fail.
constexpr int MaxBitmapSide = 32767;

namespace detail {
struct TSurfaceTwin;
struct TDirtyBox {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // half-open; empty when X0 >= X1 or Y0 >= Y1
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
  void Add(int x0, int y0, int x1, int y1);
  bool Intersects(int x0, int y0, int x1, int y1) const;
  void Clear() { X0 = Y0 = X1 = Y1 = 0; }
};
}  // namespace detail

class TGPBitmap {
 public:
  // A transparent bitmap (every byte 0). Sides below 0 count as 0; nullptr when a side exceeds
  // MaxBitmapSide or memory runs out.
  static IGPBitmap Create(int width, int height);
  // PNG, JPEG, BMP, GIF (first frame) or ICO (its largest picture, bitmap or PNG), whatever the
  // file's name says. nullptr when the file is missing or not a picture; the reason is in *error
  // when given.
  static IGPBitmap FromFile(const std::string& path, std::string* error = nullptr);
  static IGPBitmap FromMemory(const void* data, size_t size, std::string* error = nullptr);
  // How many of icons' pictures this process has given to a decoder: what reading an icon
  // costs is the pictures it decodes.
  static uint64_t IconPictureDecodes();

  TGPBitmap(int width, int height);  // use Create; public for make_shared
  ~TGPBitmap();
  TGPBitmap(const TGPBitmap&) = delete;
  TGPBitmap& operator=(const TGPBitmap&) = delete;

  int GetWidth() const { return fWidth; }
  int GetHeight() const { return fHeight; }
  TPixelFormat GetPixelFormat() const { return PixelFormat32bppARGB; }
  // Bytes from one row to the next in locked pixels.
  int Stride() const { return fWidth * 4; }

  ARGB GetPixel(int x, int y) const;  // 0 outside the bitmap
  void SetPixel(int x, int y, ARGB color);  // ignored outside the bitmap
  // Every pixel becomes color (SourceCopy).
  void Fill(ARGB color);

  // A new bitmap holding the pixels of rect (clipped to this bitmap; transparent outside it).
  IGPBitmap Clone(const TGPRect& rect) const;
  IGPBitmap Clone() const { return Clone({0, 0, fWidth, fHeight}); }

  // Writes PNG, BMP, JPEG (quality 90) or ICO; false with a reason in *error.
  bool SaveToFile(const std::string& path, TImageFileFormat format, std::string* error = nullptr) const;

 private:
  friend class TBitmapLock;
  friend class TGPGraphics;
  friend void CopyPixels(TGPBitmap&, int, int, const TGPBitmap&, const TGPRect&);
  friend struct BitmapInterop;

  // Keeping the two copies in step.
  void SyncStraight(int x0, int y0, int x1, int y1) const;  // before reading straight pixels
  void StraightWritten(int x0, int y0, int x1, int y1);     // after writing straight pixels
  detail::TSurfaceTwin& Twin() const;                       // premultiplied, in step
  void TwinWritten(int x0, int y0, int x1, int y1);         // after drawing into the twin

  int fWidth = 0, fHeight = 0;
  mutable std::vector<uint32_t> fPixels;  // straight 0xAARRGGBB (bytes B, G, R, A), fWidth per row
  mutable std::unique_ptr<detail::TSurfaceTwin> fTwin;
  mutable detail::TDirtyBox fStraightStale;  // where the twin is newer
  mutable detail::TDirtyBox fTwinStale;      // where the straight pixels are newer
};

// Locked access to straight pixels: Scan0 is the first pixel of the locked rectangle, rows are
// Stride bytes apart. The lock ends with the object; a write lock marks the rectangle changed.
class TBitmapLock {
 public:
  TBitmapLock(TGPBitmap& bitmap, TLockMode mode);
  TBitmapLock(TGPBitmap& bitmap, const TGPRect& rect, TLockMode mode);  // rect clipped to the bitmap
  ~TBitmapLock();
  TBitmapLock(const TBitmapLock&) = delete;
  TBitmapLock& operator=(const TBitmapLock&) = delete;

  int Width = 0, Height = 0, Stride = 0;
  uint8_t* Scan0 = nullptr;
  TPixelFormat PixelFormat = PixelFormat32bppARGB;

  uint8_t* Row(int y) const { return Scan0 + ptrdiff_t(y) * Stride; }
  // The pixel as 0xAARRGGBB (the bytes in memory are B, G, R, A).
  ARGB& At(int x, int y) const { return reinterpret_cast<ARGB*>(Row(y))[x]; }

 private:
  TGPBitmap& fBitmap;
  TGPRect fRect;
  TLockMode fMode;
};

// Copies src's rect to (dx, dy) of dst pixel for pixel, alpha included (no blending); parts that
// fall outside either bitmap are left out. Exact: no premultiplied round trip.
void CopyPixels(TGPBitmap& dst, int dx, int dy, const TGPBitmap& src, const TGPRect& srcRect);

}  // namespace gp
