// Painting one skinned button 100 x 30 with a caption into its window's picture, as the
// headless backend does for every repaint; the same window without the button is the baseline.
#include <benchmark/benchmark.h>

#include "controls/LumoButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

namespace {

IGPBitmap Strip() {
  IGPBitmap b = gp::TGPBitmap::Create(300, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x) b->SetPixel(x, y, gp::MakeARGB(255, uint8_t(x), uint8_t(y * 8), 0x80));
  return b;
}

void PaintLoop(benchmark::State& state, bool withButton) {
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  form.SetBounds(0, 0, 100, 30);
  if (withButton) {
    TLumoButton& btn = form.Make<TLumoButton>();
    btn.SetBounds(0, 0, 100, 30);
    btn.ImgMain = Strip();
    btn.SetDivisionImg(true);
    btn.DivisionCount = 3;
    btn.SetDivisionUp(0);
    btn.SetDivisionHot(1);
    btn.SetDivisionDown(2);
    btn.Font().SetName("宋体");
    btn.Font().SetHeight(-12);
    btn.SetAlignment(taCenter);
    btn.SetCaption("确 定");
  }
  form.Show();
  vcl::headless::ProcessMessages();
  for (auto _ : state) {
    vcl::TBitmap picture = vcl::headless::PaintWindow(form);
    benchmark::DoNotOptimize(picture.Width());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PaintLumoButton100x30(benchmark::State& state) { PaintLoop(state, true); }
BENCHMARK(BM_PaintLumoButton100x30);

void BM_PaintEmptyWindow100x30(benchmark::State& state) { PaintLoop(state, false); }
BENCHMARK(BM_PaintEmptyWindow100x30);

}  // namespace
