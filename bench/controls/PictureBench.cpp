// Picture builders on the sizes the windows use: a 3-slice to a full-width bar, a grey copy of
// a 256 x 256 picture.
#include <benchmark/benchmark.h>

#include "controls/GDIPlusUse.h"

namespace {

// Fills every pixel opaquely with a pattern derived from its coordinates. The uint8_t casts wrap
// each channel into 0..255; for example, x = 40 gives 280, which becomes 24.
IGPBitmap Sample(int w, int h) {
  IGPBitmap b = gp::TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, gp::MakeARGB(255, uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y)));
  return b;
}

void BM_MakeHStretchBitmap1920(benchmark::State& state) {
  IGPBitmap source = Sample(30, 27);
  for (auto _ : state) {
    // Stretches the 30-pixel-wide source to 1920 wide, with both edge arguments 0 and the whole
    // width {0, 30} as the middle range. The Caps variant below passes 10 and 10 with {10, 20}
    // instead.
    IGPBitmap out = MakeHStretchBitmap(source, vcl::Rect(0, 0, 1920, 27), 0, 0, {0, 30});
    benchmark::DoNotOptimize(out.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeHStretchBitmap1920);

void BM_MakeHStretchBitmap1920Caps(benchmark::State& state) {
  IGPBitmap source = Sample(30, 27);
  for (auto _ : state) {
    IGPBitmap out = MakeHStretchBitmap(source, vcl::Rect(0, 0, 1920, 27), 10, 10, {10, 20});
    benchmark::DoNotOptimize(out.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeHStretchBitmap1920Caps);

void BM_MakeGrayImage256(benchmark::State& state) {
  IGPBitmap source = Sample(256, 256);
  for (auto _ : state) {
    // The copy is made while the timer is paused, so only MakeGrayImage is measured.
    // BM_CreateDisabledPicture256 times the copy and the greying together.
    state.PauseTiming();
    IGPBitmap copy = CopyToArgbBitmap(source);
    state.ResumeTiming();
    MakeGrayImage(copy);
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeGrayImage256);

void BM_CreateDisabledPicture256(benchmark::State& state) {
  IGPBitmap source = Sample(256, 256);
  for (auto _ : state) {
    IGPBitmap copy = CopyToArgbBitmap(source);
    MakeGrayImage(copy);
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateDisabledPicture256);

}  // namespace
