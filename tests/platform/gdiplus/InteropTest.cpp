// The meeting point with Cairo that vcl's canvas and GTK backend use.
#include <gtest/gtest.h>

#include "platform/gdiplus/CairoInterop.h"

using namespace gp;

TEST(InteropTest, GraphicsOnACairoContextDrawsThroughAndRestoresItsState) {
  // A bitmap drawn with a graphics object over a caller's Cairo context (the bitmap's own
  // surface here), translated: the caller's transform survives the graphics object.
  IGPBitmap target = TGPBitmap::Create(4, 4);
  IGPBitmap red = TGPBitmap::Create(1, 1);
  red->Fill(0xFFFF0000);
  cairo_t* cr = cairo_create(BitmapInterop::Surface(*target));
  cairo_translate(cr, 1, 1);
  {
    TGPGraphics g(cr);
    g.TranslateTransform(1, 0);
    g.DrawImage(*red, 0, 0);
  }
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  cairo_destroy(cr);
  BitmapInterop::MarkDrawn(*target, 0, 0, 4, 4);
  EXPECT_EQ(target->GetPixel(2, 1), 0xFFFF0000u);
  EXPECT_EQ(target->GetPixel(1, 1), 0u);
}

TEST(InteropTest, SurfaceFollowsStraightPixelsWrittenLater) {
  IGPBitmap b = TGPBitmap::Create(2, 1);
  cairo_surface_t* s = BitmapInterop::Surface(*b);
  b->SetPixel(1, 0, 0x80FF0000);
  s = BitmapInterop::Surface(*b);
  cairo_surface_flush(s);
  const uint32_t* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  EXPECT_EQ(data[1], 0x80800000u);  // premultiplied
}
