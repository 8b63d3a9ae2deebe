// The favourites' costs: a save and reload with the menu and the panel rebuilt (200 and 2,000
// entries; the goal is 50 ms at 2,000), measuring the display caption of a 200-byte title (the
// reload remembers them), and an import
// of 2,000 shortcut files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/FakeSkiffLink.h"
#include "shell/uIEFavorites.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"

namespace fs = std::filesystem;

namespace {

struct TBenchFolder {
  TBenchFolder() {
    // mkdtemp creates a new uniquely named folder and fills in the XXXXXX in templ.
    char templ[] = "/tmp/fav-bench-XXXXXX";
    path = ::mkdtemp(templ);
    // A small shell script named Skiff is placed in the program folder.
    std::ofstream(path + "/Skiff") << "#!/bin/sh\n";
  }
  ~TBenchFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
  }
  std::string path;
};

// n entries: folders of ten items each.
std::string FavoritesXml(int n) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites>";
  // Each group is one dir plus up to ten items, 11 entries, so i steps by 11. For n = 200 this
  // gives 18 full groups (198 entries) and a last dir holding item 199, for 200 entries in all.
  for (int i = 0; i < n; i += 11) {
    xml += "<dir name=\"Folder " + std::to_string(i) + "\">";
    for (int k = 1; k <= 10 && i + k < n; ++k)
      xml += "<item><title>A page title number " + std::to_string(i + k) + "</title><url>http://example.test/" +
             std::to_string(i + k) + "</url></item>";
    xml += "</dir>";
  }
  return xml + "</Favorites>";
}

struct TWindow {
  TWindow(const TBenchFolder& folder, int entries) {
    // Favorites.xml is written before the main frame is created, so it is already in place when
    // FormCreate runs.
    std::ofstream(folder.path + "/Favorites.xml") << FavoritesXml(entries);
    TMainFrmOptions o;
    o.ProgramFolder = folder.path;
    o.SkinFolder = std::string(QELM_SOURCE_DIR_BENCH) + "/assets/Skin/Default";
    // Every link the frame asks for is a TFakeSkiffLink that writes into log.
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(std::make_unique<TFakeSkiffLink>(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    vcl::headless::ProcessMessages();
  }
  ~TWindow() {
    // The frame is destroyed before the global skin control is reset.
    frm.reset();
    g_SkinControl.reset();
  }
  vcl::TApplication app{vcl::TBackendKind::Headless};
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

void BM_SaveAndReloadWithMenuAndPanel(benchmark::State& state) {
  TBenchFolder folder;
  TWindow w(folder, int(state.range(0)));
  w.frm->FavoritesShowButClick();  // the panel shown, so its tree is rebuilt too
  for (auto _ : state) w.frm->SaveAndReloadFavorites();
}
BENCHMARK(BM_SaveAndReloadWithMenuAndPanel)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GetShowCaptionOf200Bytes(benchmark::State& state) {
  TBenchFolder folder;
  TWindow w(folder, 0);
  std::string title;
  while (title.size() + 3 <= 200) title += "收藏夹";
  for (auto _ : state) benchmark::DoNotOptimize(w.frm->MeasureShowCaption(title));
}
BENCHMARK(BM_GetShowCaptionOf200Bytes)->Unit(benchmark::kMicrosecond);

void BM_ImportOf2000Files(benchmark::State& state) {
  TBenchFolder folder;
  // Twenty folders of 100 shortcut files make up the 2,000 files. They are written once; each
  // round scans them again into a new list and imports them into a new tree.
  for (int d = 0; d < 20; ++d) {
    const std::string dir = folder.path + "/ie/Folder " + std::to_string(d);
    fs::create_directories(dir);
    for (int i = 0; i < 100; ++i)
      std::ofstream(dir + "/Page " + std::to_string(i) + ".url")
          << "[InternetShortcut]\r\nURL=http://example.test/" << d << "/" << i << "\r\n";
  }
  for (auto _ : state) {
    TIEFavoritesList list;
    RecursiveIEDirFavorites(folder.path + "/ie", list);
    favourites::TNodeList tree;
    ImportIE(list, tree);
    benchmark::DoNotOptimize(tree.size());
  }
}
BENCHMARK(BM_ImportOf2000Files)->Unit(benchmark::kMillisecond);

}  // namespace
