// The updater's hot spots: painting the progress bar at the window's size, and the installer's
// SHA-256 (the whole body is hashed in memory before it is saved).
#include <benchmark/benchmark.h>

#include "platform/rtl/Sha256.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "updater/SkinProgressBar.h"

namespace {

// Paint itself, on a canvas attached to a 438 x 13 target.
class TBenchBar : public upgrade::TSkinProgressBar {
 public:
  void PaintNow() { Paint(); }
};

void BM_ProgressBarPaintOnly(benchmark::State& state) {
  vcl::TApplication app(vcl::TBackendKind::Headless);
  TBenchBar bar;
  bar.SetBounds(0, 0, 438, 13);
  bar.SetMax(500);
  vcl::TBitmap target(438, 13);
  bar.Canvas()->Attach(target.Surface(), {0, 0}, vcl::Rect(0, 0, 438, 13));
  int pos = 0;
  for (auto _ : state) {
    bar.SetPosition(pos = (pos + 7) % 501);
    bar.PaintNow();
    benchmark::DoNotOptimize(target.PixelARGB(2, 2));
  }
  bar.Canvas()->Detach();
}
BENCHMARK(BM_ProgressBarPaintOnly)->Unit(benchmark::kMicrosecond);

// The whole repaint a window does for the bar: background, clip, the bar.
void BM_ProgressBarPaint(benchmark::State& state) {
  vcl::TApplication app(vcl::TBackendKind::Headless);
  vcl::TForm form;
  form.SetBounds(0, 0, 438, 13);
  auto& bar = form.Make<upgrade::TSkinProgressBar>();
  bar.SetBounds(0, 0, 438, 13);
  bar.SetMax(500);
  form.Show();
  vcl::TBitmap target(438, 13);
  int pos = 0;
  for (auto _ : state) {
    bar.SetPosition(pos = (pos + 7) % 501);
    target.Clear();
    form.PaintWindow(target.Surface(), {0, 0}, vcl::Rect(0, 0, 438, 13), false);
    benchmark::DoNotOptimize(target.PixelARGB(2, 2));
  }
}
BENCHMARK(BM_ProgressBarPaint)->Unit(benchmark::kMicrosecond);

void BM_Sha256Hex(benchmark::State& state) {
  const std::string body(size_t(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(rtl::Sha256Hex(body));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256Hex)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
