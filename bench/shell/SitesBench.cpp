// The shell's downloads and recommended sites: a navigation's favicon from the lookup to the
// file on a loopback service, 100 queued favicon jobs through the worker, and the start-up's
// Collection.xml of 50 folders of 50 sites into buttons and menus (goal 20 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/FakeSkiffLink.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestHttpServer.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;

namespace {

// Encoded once and kept, so both servers hand out the same 16 x 16 picture and no timed round pays
// for the encoding.
const std::string& Png() {
  static const std::string png = testsupport::EncodePng(16, 16, std::vector<uint32_t>(256, 0xFF2080C0));
  return png;
}

// Builds a main window over a temporary program folder with the shipped skin and the given favicon
// service. With start false it stops after construction, leaving FormCreate and the login message
// to the caller, or not run at all.
struct TShellBench {
  TShellBench(const std::string& favicon, bool start) {
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n");
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.SkinFolder = std::string(QELM_SOURCE_DIR_BENCH) + "/assets/Skin/Default";
    o.FaviconService = favicon;
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    if (!start) return;
    frm->FormCreate();
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
  }
  // The window is released before the global skin control it was built against.
  ~TShellBench() {
    frm.reset();
    g_SkinControl.reset();
  }
  // Members are built in declaration order, so the headless application exists before the folder
  // and window and is destroyed after them.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
};

// A navigation to an uncached host until its favicon file is on disk and on its tab.
void BM_NavigationToFaviconFile(benchmark::State& state) {
  testsupport::TTestHttpServer server;
  server.Server().Get("/s2/favicons", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(Png(), "image/png");
  });
  server.Start();
  // The window's favicon service is the loopback server, so lookups reach the handler registered
  // above.
  TShellBench b("http://127.0.0.1:" + std::to_string(server.Port()), true);
  PTabRecord tab = b.frm->TabAt(0);
  int n = 0;
  for (auto _ : state) {
    // A new host each round (host0.test, host1.test, ...) keeps every navigation uncached.
    const std::string url = "http://host" + std::to_string(n++) + ".test/page";
    // Cleared first, so the wait below ends only when this round's favicon has been set on the
    // tab.
    tab->URLIco.clear();
    b.frm->SaveURLIco(tab->TabID, url);
    hl::WaitUntil([&] { return !tab->URLIco.empty(); }, 10000);
  }
}
// Wall time is measured because the download finishes off the benchmark's own thread; the round
// count is fixed at 200.
BENCHMARK(BM_NavigationToFaviconFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// 100 favicon jobs queued at once, until the window heard of the hundredth.
void BM_HundredFaviconJobs(benchmark::State& state) {
  testsupport::TTestHttpServer server;
  server.Server().Get("/ico", [](const httplib::Request&, httplib::Response& res) { res.set_content(Png(), "image/png"); });
  server.Start();
  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  vcl::TForm window;
  int posts = 0;
  // Each post's block is taken and counted; the round ends when the count reaches 100.
  window.SetMessageHandler(WM_MSG_DOWNLOADICO, [&](vcl::TMessage& m) {
    m.TakeBlock<TDownloadIcoBlock>();
    ++posts;
  });
  TDownloadThread worker(window.Handle());
  for (auto _ : state) {
    // Every round writes the same 100 files, 0.png to 99.png, over the previous round's.
    posts = 0;
    for (int i = 0; i < 100; ++i) {
      const std::string text = MakeIcoJobText(i, server.URL("/ico"), folder.Path() + "/" + std::to_string(i) + ".png");
      worker.AddQueue(MakeOutPacketed(DOWN_Ico, 0, SIGN_SELF), text.data(), int32_t(text.size()));
    }
    hl::WaitUntil([&] { return posts >= 100; }, 60000);
  }
}
BENCHMARK(BM_HundredFaviconJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Folder names and titles carry multibyte UTF-8, and each URL joins site and folder numbers
// (site3.test/7), so no two URLs in the file are alike.
std::string CollectionText(int folders, int sites) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Collection>\n";
  for (int f = 0; f < folders; ++f) {
    s += "  <Dir name=\"推荐目录" + std::to_string(f) + "\">\n";
    for (int i = 0; i < sites; ++i)
      s += "    <Site><title>网站 " + std::to_string(i) + "</title><url>http://site" + std::to_string(i) +
           ".test/" + std::to_string(f) + "</url><icon>i.ico</icon></Site>\n";
    s += "  </Dir>\n";
  }
  return s + "</Collection>\n";
}

// The start-up's share: 50 folders of 50 sites read, laid out and put into their menus.
void BM_LoadCollection50x50(benchmark::State& state) {
  const std::string text = CollectionText(50, 50);
  for (auto _ : state) {
    // Building the window and writing Collection.xml stay out of the timing; only the four load
    // and layout calls are measured.
    state.PauseTiming();
    auto b = std::make_unique<TShellBench>("http://127.0.0.1:9", false);
    rtl::ReplaceFileContents(rtl::PathJoin(b->folder.Path(), "Collection.xml"), text);
    state.ResumeTiming();
    b->frm->LoadCollection();
    b->frm->SetCollectionPos();
    b->frm->AddCollectionMemu();
    b->frm->AddMainCollectionMemu();
    state.PauseTiming();
    // Tearing the window down is untimed as well.
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadCollection50x50)->Unit(benchmark::kMillisecond);

}  // namespace
