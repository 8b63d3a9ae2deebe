// TImage: a windowless picture on its parent. The picture is a shared straight-alpha bitmap
// (gp::IGPBitmap, loaded from PNG/JPEG/BMP/GIF/ICO or made in memory); null shows nothing.
// Stretch scales it to the bounds (smoothly); otherwise it sits at the top left, or in the
// middle with Center, and is clipped. Proportional keeps the aspect ratio when stretching.
// Transparent blends it by its alpha over the parent; off, its pixels replace what lies
// beneath (a picture without alpha looks the same either way).
#pragma once

#include <string>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class TImage : public TGraphicControl {
 public:
  TImage();

  const gp::IGPBitmap& Picture() const { return picture_; }
  void SetPicture(gp::IGPBitmap picture);
  // Loads a picture file; false (and the picture unchanged) when it cannot be read.
  bool LoadFromFile(const std::string& path, std::string* error = nullptr);

  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

  // Where the picture lands in the control's client coordinates (empty without a picture).
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  gp::IGPBitmap picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

}  // namespace vcl
