// Paints as the windows repaint them, through the headless backend's window picture: a
// 1280 x 800 skin panel and windowed spsMain backdrop, a ten-row suggestion list with favicons
// (it repaints on every mouse move) and an 80 x 24 icon button.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "controls/LumoAddressPanel.h"
#include "controls/LumoIcoButton.h"
#include "controls/LumoSkinPanel.h"
#include "controls/SkinPanel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace {

// Builds an opaque pattern from the coordinates; the uint8_t casts wrap each channel into 0..255.
IGPBitmap Sample(int w, int h) {
  IGPBitmap b = gp::TGPBitmap::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, gp::MakeARGB(255, uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y)));
  return b;
}

// Produces the same kind of pattern as packed words for the PNG writer: 0xFF in the top byte, bits
// 16..23 from x * 7 and the low byte from y.
std::vector<uint32_t> SamplePixels(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF);
  return px;
}

// Before timing, this runs the posted messages, one paint and then whatever messages that paint
// leaves behind, so setup and first-paint work stay out of the measurement. Each iteration then
// paints the whole window into a fresh bitmap.
void Loop(benchmark::State& state, vcl::TWinControl& window) {
  vcl::headless::ProcessMessages();
  vcl::headless::PaintWindow(window);
  vcl::headless::ProcessMessages();
  for (auto _ : state) {
    vcl::TBitmap picture = vcl::headless::PaintWindow(window);
    benchmark::DoNotOptimize(picture.Width());
  }
}

void BM_LumoSkinPanel1280x800(benchmark::State& state) {
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  form.SetBounds(0, 0, 1280, 800);
  TLumoSkinPanel& panel = form.Make<TLumoSkinPanel>();
  panel.SetBounds(0, 0, 1280, 800);
  // This panel takes its 200 x 200 picture directly as a bitmap. BM_SkinPanelMain1280x800 instead
  // loads a picture of the same size from a PNG file through SetsMain.
  panel.ImgMain = Sample(200, 200);
  panel.SetTileRect({4, 134, 196, 172});
  form.Show();
  Loop(state, form);
}
BENCHMARK(BM_LumoSkinPanel1280x800)->Unit(benchmark::kMillisecond);

void BM_SkinPanelMain1280x800(benchmark::State& state) {
  testsupport::TTempProgramFolder folder;
  const std::string file = folder.Path() + "/back.png";
  testsupport::WritePng(file, 200, 200, SamplePixels(200, 200));
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  form.SetBounds(0, 0, 1280, 800);
  TSkinPanel& panel = form.Make<TSkinPanel>(&form);
  panel.SetAlign(vcl::alClient);
  panel.SetTileRect({4, 134, 196, 172});
  panel.SetsMain(file);
  form.Show();
  // Paints the panel rather than the form; with alClient the panel covers the whole form.
  Loop(state, panel);
}
BENCHMARK(BM_SkinPanelMain1280x800)->Unit(benchmark::kMillisecond);

void BM_SuggestionListTenRows(benchmark::State& state) {
  testsupport::TTempProgramFolder folder;
  // IcoCache must exist before the favicons are written into it. Each row's host gets its own 16 x
  // 16 file named <host>_favicon.png.
  mkdir((folder.Path() + "/IcoCache").c_str(), 0755);
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  form.SetBounds(0, 0, 500, 400);
  TLumoAddressPanel& list = form.Make<TLumoAddressPanel>();
  list.SetBounds(0, 0, 500, 400);
  list.SetIcoCacheRoot(folder.Path());
  list.Font().SetName("微软雅黑");
  list.Font().SetStyle({vcl::fsBold});
  list.SetLineCount(10);
  for (int i = 0; i < 10; ++i) {
    const std::string host = "site" + std::to_string(i) + ".example";
    testsupport::WritePng(folder.Path() + "/IcoCache/" + host + "_favicon.png", 16, 16, SamplePixels(16, 16));
    list.SetItemContent(i, "第 " + std::to_string(i) + " 个网页的标题 A page title that is rather long indeed",
                        "http://" + host + "/some/path/that/goes/on/index.html");
  }
  // Row 3 is selected, so the measured paint covers a selected row as well as plain ones.
  list.SelectedItem(3, true);
  form.Show();
  Loop(state, form);
}
BENCHMARK(BM_SuggestionListTenRows)->Unit(benchmark::kMillisecond);

void BM_IcoButton80x24(benchmark::State& state) {
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  form.SetBounds(0, 0, 80, 24);
  TLumoIcoButton& btn = form.Make<TLumoIcoButton>();
  btn.SetBounds(0, 0, 80, 24);
  btn.ImgUp = Sample(60, 20);
  btn.SetDivisionRect({4, 4, 56, 16});
  btn.ImgIcon = Sample(16, 16);
  btn.Font().SetName("宋体");
  btn.Font().SetHeight(-12);
  btn.SetAlignment(taCenter);
  btn.SetTextShadow(true);
  btn.SetCaption("确 定");
  form.Show();
  Loop(state, form);
}
BENCHMARK(BM_IcoButton80x24)->Unit(benchmark::kMicrosecond);

}  // namespace
