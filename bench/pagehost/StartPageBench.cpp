// The start page at 1200 x 700 with the shipped files (assets/ as the program folder), headless:
// making it (Start.ini entries, tile pictures, search box files), laying it out, and painting the
// whole page into a picture as a repaint of the tab would.
#include <benchmark/benchmark.h>

#include "pagehost/uMainFrm.h"
#include "pagehost/uStartFrm.h"
#include "platform/vcl/Headless.h"

using namespace pagehost;

namespace {

// A plug that holds nothing: the page only needs somewhere to go.
class TNullPlug : public IPagePlug {
 public:
  uint32_t Socket() const override { return 1; }
  void Add(web::NativeWidget, int, int) override {}
  void Remove(web::NativeWidget) override {}
  void SetVisible(web::NativeWidget child, bool v) override { visible_ = v ? child : nullptr; }
  bool IsVisible(web::NativeWidget child) const override { return visible_ == child; }

 private:
  web::NativeWidget visible_ = nullptr;
};

struct THost {
  THost() {
    TPageHostEnv env;
    env.Session = "{BENCH}";
    env.Port = 1;
    env.ProgramFolder = std::string(QELM_SOURCE_DIR) + "/assets";
    env.LoadSkin = false;
    form = std::make_unique<TMainFrm>(std::move(env));
    form->FormCreate();
    TIPCLoginReply reply;
    reply.W = 1200;
    reply.H = 700;
    form->PageArea().StoreLogin(reply);
  }
  vcl::TApplication app{vcl::TBackendKind::Headless};
  std::unique_ptr<TMainFrm> form;
  TNullPlug plug;
};

void BM_StartPageCreateAndLayOut(benchmark::State& state) {
  THost host;
  for (auto _ : state) {
    TStartFrm page(*host.form, host.plug);
    page.MsgBlockMove();
    benchmark::DoNotOptimize(page.TileCount());
  }
}
BENCHMARK(BM_StartPageCreateAndLayOut)->Unit(benchmark::kMillisecond);

void BM_StartPagePaint(benchmark::State& state) {
  THost host;
  TStartFrm page(*host.form, host.plug);
  page.MsgBlockMove();
  vcl::headless::ProcessMessages();
  for (auto _ : state) {
    vcl::TBitmap picture = vcl::headless::PaintWindow(page);
    benchmark::DoNotOptimize(picture.Width());
  }
}
BENCHMARK(BM_StartPagePaint)->Unit(benchmark::kMillisecond);

void BM_StartPageCreateLayOutAndPaint(benchmark::State& state) {
  THost host;
  for (auto _ : state) {
    TStartFrm page(*host.form, host.plug);
    page.MsgBlockMove();
    vcl::TBitmap picture = vcl::headless::PaintWindow(page);
    benchmark::DoNotOptimize(picture.Width());
  }
}
BENCHMARK(BM_StartPageCreateLayOutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
