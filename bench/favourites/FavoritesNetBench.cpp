// Online favourites: the framer on a 2 MiB reply read in 4 KiB pieces, and one scroll step of
// a 1,000-row download list painted headless (goal: 16 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "favourites/uFavoritesDownFrm.h"
#include "favourites/uFavoritesNet.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Headless.h"

namespace {

void BM_Framer2MiBIn4KiBChunks(benchmark::State& state) {
  // The reply is one message carrying FAVORITES_MAX_PAYLOAD bytes of filler.
  std::string reply = favourites::BuildMessage(favourites::MakeHeader(FavoritesDownload),
                                               std::string(FAVORITES_MAX_PAYLOAD, 'x'));
  for (auto _ : state) {
    // A new framer is created each round, so no bytes carry over from the previous round.
    TFavoritesFramer f;
    int delivered = 0;
    // min shortens the last slice to whatever is left when the reply size is not a multiple of
    // 4096.
    for (size_t at = 0; at < reply.size(); at += 4096)
      f.Append(reply.data() + at, std::min<size_t>(4096, reply.size() - at),
               [&](const TFavoritesOutPacketed&, const char*, int32_t) { ++delivered; });
    benchmark::DoNotOptimize(delivered);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_Framer2MiBIn4KiBChunks)->Unit(benchmark::kMillisecond);

// Request stubs that do nothing, so the form can be built and painted without any network traffic.
struct TNoRequests : IFavoritesRequests {
  void SendFavoritesReg(const std::string&, const std::string&) override {}
  void SendFavoritesOnline(const std::string&, const std::string&) override {}
  void SendFavoritesUpload(const std::string&, const std::string&, const std::string&) override {}
  void SendFavoritesDownlist() override {}
  void SendFavoritesClear() override {}
  void SendFavoritesDelete(const std::string&) override {}
  void SendFavoritesDownload(const std::string&) override {}
  void SetListWindow(vcl::HWND) override {}
};

void BM_ListScrollStep1000Rows(benchmark::State& state) {
  vcl::TApplication app{vcl::TBackendKind::Headless};
  TNoRequests requests;
  TFavoritesDownFrm f(requests);
  f.Show();
  std::string list;
  for (int i = 0; i < 1000; ++i)
    list += "[s" + std::to_string(i) + "]\r\nFavoritesName=收藏夹" + std::to_string(i) +
            "\r\nTime=2024-03-05 14:07:09\r\nIntroduction=一段较长的简介文字，用来折行显示在列表里面的每一行当中。\r\n";
  std::string gbk = rtl::Utf8ToGbk(list);
  // The GBK text is passed by pointer in WPARAM with its length in LPARAM, so gbk must still be
  // alive when the form reads it.
  vcl::SendMessage(f.Handle(), WM_FAVORITES_DOWNLIST, reinterpret_cast<vcl::WPARAM>(gbk.c_str()),
                   vcl::LPARAM(gbk.size()));
  int y = 0;
  for (auto _ : state) {
    // Moves 40 pixels down per round and wraps back, keeping each position below ListHeight() -
    // 321.
    y = (y + 40) % (f.ListHeight() - 321);
    f.FavoritesScrollBox.SetScrollPos({0, y});
    vcl::TBitmap pic = vcl::headless::PaintWindow(f);
    benchmark::DoNotOptimize(pic.PixelARGB(100, 100));
  }
}
BENCHMARK(BM_ListScrollStep1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
