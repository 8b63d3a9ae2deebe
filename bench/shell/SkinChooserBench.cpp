// Opening the skin chooser (listing the folders, drawing every preview into one bitmap) with 2,
// 20 and 60 skins, each with the shipped preview, on the headless backend (goal < 300 ms for 20).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "shell/uSkinFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestSkin.h"

namespace {

void BM_OpenSkinChooser(benchmark::State& state) {
  vcl::TApplication app(vcl::TBackendKind::Headless);
  testsupport::TTempProgramFolder folder;
  const std::string shipped = std::string(QELM_SOURCE_DIR_BENCH) + "/assets/Skin/Default";
  for (int i = 0; i < state.range(0); ++i) {
    const std::string dir = folder.SkinFolder("skin" + std::to_string(i));
    std::filesystem::copy_file(shipped + "/preview.png", dir + "/preview.png");
  }
  g_SkinControl = std::make_unique<TSkinControl>();
  g_SkinControl->SetSkinFolder(shipped);
  g_SkinControl->LoadSkinXml();
  for (auto _ : state) {
    TSkinFrm frm(folder.Path(), 0);
    benchmark::DoNotOptimize(frm.SkinCount());
  }
  g_SkinControl.reset();
}
BENCHMARK(BM_OpenSkinChooser)->Arg(2)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
