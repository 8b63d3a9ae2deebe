// The main window's layout pass, which runs on every resize step, at two window sizes, and a
// skin change between two skins of the shipped size (both passes, the pictures decoded anew),
// on the headless backend with a recording link.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/FakeSkiffLink.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

namespace fs = std::filesystem;

namespace {

// A program folder with the shipped skin twice, as A and B, and User.ini naming A.
struct TBenchFolder {
  TBenchFolder() {
    char templ[] = "/tmp/chrome-bench-XXXXXX";
    path = ::mkdtemp(templ);
    const fs::path shipped = fs::path(QELM_SOURCE_DIR_BENCH) / "assets/Skin/Default";
    for (const char* name : {"A", "B"}) {
      fs::create_directories(fs::path(path) / "Skin" / name);
      fs::copy(shipped, fs::path(path) / "Skin" / name, fs::copy_options::recursive);
    }
    std::ofstream(path + "/Skiff") << "#!/bin/sh\n";
    SetSkin("A");
  }
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void SetSkin(const char* name) const { std::ofstream(path + "/User.ini") << "[SKIN]\r\nPATH=" << name << "\r\n"; }
  std::string path;
};

struct TWindow {
  explicit TWindow(const TBenchFolder& folder) {
    TMainFrmOptions o;
    o.ProgramFolder = folder.path;
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(std::make_unique<TFakeSkiffLink>(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    vcl::headless::ProcessMessages();
  }
  ~TWindow() {
    frm.reset();
    g_SkinControl.reset();
  }
  vcl::TApplication app{vcl::TBackendKind::Headless};
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

void BM_SetElementPos(benchmark::State& state) {
  TBenchFolder folder;
  TWindow w(folder);
  w.frm->SetBounds(0, 0, int(state.range(0)), int(state.range(1)));
  vcl::headless::ProcessMessages();
  for (auto _ : state) {
    w.frm->SetElementPos(true);
    w.log.clear();
  }
}
BENCHMARK(BM_SetElementPos)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_SkinChange(benchmark::State& state) {
  TBenchFolder folder;
  TWindow w(folder);
  bool b = false;
  for (auto _ : state) {
    b = !b;
    folder.SetSkin(b ? "B" : "A");
    vcl::SendMessage(w.frm->Handle(), WM_MSG_SETSKIN);
    vcl::headless::ProcessMessages();
    w.log.clear();
  }
}
BENCHMARK(BM_SkinChange)->Unit(benchmark::kMillisecond);

}  // namespace
