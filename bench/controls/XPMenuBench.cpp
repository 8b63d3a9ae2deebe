// A 30-item skinned menu with icons: from Popup to the first painted picture of its window, and
// one keyboard step (Down) with the repaint it causes. Headless, so the figures are our own work
// (measuring, owner drawing, the frame), not the window system's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "controls/LumoXPMenu.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/MenuPopup.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace {

// Builds the skin files, a 30-item popup menu and the skinned menu on one form. Because folder is
// declared first, it is created before and removed after the application and the form.
struct TMenuFixture {
  TMenuFixture() {
    // The folder is made current before the skin files are written into it.
    folder.MakeCurrent();
    testsupport::WriteSkinXml(folder.SkinFolder(), {{"normal/menu", "color", "12972539"},
                                                    {"normal/menuitem", "corner", "5,2,45,20"}});
    std::vector<uint32_t> sel(50 * 24, 0xFF88AADD);
    testsupport::WritePng(folder.Path() + "/sel.png", 50, 24, sel);
    form.SetBounds(0, 0, 800, 600);
    form.Show();
    vcl::TBitmap icon(16, 16);
    icon.Clear(0xFF3070C0);
    for (int i = 0; i < 8; ++i) images.Add(icon);
    menu.Images = &images;
    for (int i = 0; i < 30; ++i) {
      // Every seventh item (i = 6, 13, 20, 27) is a separator. Items with i % 5 == 0 get a Ctrl
      // shortcut, and the icons cycle through the eight images.
      vcl::TMenuItem& it = menu.Items().Add(i % 7 == 6 ? "-" : "菜单项 &" + std::to_string(i));
      it.ImageIndex = i % 8;
      if (i % 5 == 0) it.ShortCut = vcl::ShortCut('A' + i % 26, vcl::scCtrl);
    }
    xp = std::make_unique<TLumoXPMenu>(form);
    xp->SetSelectedPic(folder.Path() + "/sel.png");
    xp->SetActive(true);
    xp->Loaded();
  }
  ~TMenuFixture() {
    // The menu is closed before the skinned menu is destroyed, and the global manager is reset so
    // the next fixture starts without it.
    menu.CloseMenu();
    xp.reset();
    g_XPMenuManager.reset();
  }
  // at(0) throws when no menu level is open, so this is only usable after Popup.
  vcl::TForm& Level() { return *vcl::detail::OpenMenuLevels().at(0).Form; }

  testsupport::TTempProgramFolder folder;
  vcl::TApplication app{vcl::TBackendKind::Headless};
  vcl::TForm form;
  vcl::TImageList images;
  vcl::TPopupMenu menu{&form};
  std::unique_ptr<TLumoXPMenu> xp;
};

void BM_PopupToFirstPaint(benchmark::State& state) {
  TMenuFixture f;
  for (auto _ : state) {
    f.menu.Popup(100, 50);
    vcl::TBitmap picture = vcl::headless::PaintWindow(f.Level());
    benchmark::DoNotOptimize(picture.Width());
    // Closing the menu is left out of the timing, so each round measures only the popup and its
    // first paint.
    state.PauseTiming();
    f.menu.CloseMenu();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopupToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_KeyboardStep(benchmark::State& state) {
  TMenuFixture f;
  f.menu.Popup(100, 50);
  vcl::TForm& level = f.Level();
  // The menu stays open across rounds; each round is one Down key sent to the form plus the
  // repaint of the open level.
  for (auto _ : state) {
    vcl::headless::KeyDown(f.form, vcl::VK_DOWN);
    vcl::TBitmap picture = vcl::headless::PaintWindow(level);
    benchmark::DoNotOptimize(picture.Width());
  }
}
BENCHMARK(BM_KeyboardStep)->Unit(benchmark::kMillisecond);

}  // namespace
