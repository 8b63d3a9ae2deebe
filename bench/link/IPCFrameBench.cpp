// Frames per second through the receiving end's framing: a stream of mixed messages (keep-alive,
// moves, title events, page addresses, a few large ones) cut into chunks as a socket delivers.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "link/uIPCFrame.h"
#include "link/uSkiffIPC.h"

namespace {

struct Stream {
  std::string bytes;
  size_t frames = 0;
  std::vector<size_t> chunks;  // chunk lengths
};

Stream MakeStream(size_t maxChunk) {
  std::mt19937 rng(42);
  Stream s;
  for (int i = 0; i < 2000; ++i) {
    TIPCPacket p;
    switch (i % 10) {
      case 0: case 1: case 2: p = IPCBuild::Hit(); break;
      case 3: case 4: p = IPCBuild::Move(i, 0, 60, 1024, 640); break;
      case 5: case 6: p = IPCBuild::URLTitle(i, "新闻中心 - 今日要闻", "http://news.example.com/a?id=4711"); break;
      case 7: case 8: p = IPCBuild::URLStatusBar(i, "http://news.example.com/" + std::string(rng() % 200, 'p')); break;
      default: p = IPCBuild::OpenURL(i, "http://example.com/" + std::string(rng() % 6000, 'q'), i); break;
    }
    s.bytes += p.Frame();
    ++s.frames;
  }
  for (size_t pos = 0; pos < s.bytes.size();) {
    size_t n = std::min<size_t>(1 + rng() % maxChunk, s.bytes.size() - pos);
    s.chunks.push_back(n);
    pos += n;
  }
  return s;
}

// copy: the sink copies each payload, as the owners' queues do; otherwise payloads are only
// pointed at, which measures the framing alone.
void Run(benchmark::State& state, const Stream& s, bool copy = false) {
  TIPCFrameReader reader;
  size_t delivered = 0;
  std::string queued;
  for (auto _ : state) {
    const char* p = s.bytes.data();
    for (size_t n : s.chunks) {
      reader.Feed(p, n, [&](const TOutPacketed& h, std::string_view payload) {
        if (copy) queued.assign(payload);
        delivered += h.MainMsg + payload.size();
      });
      p += n;
    }
  }
  benchmark::DoNotOptimize(delivered);
  benchmark::DoNotOptimize(queued);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.frames));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}

// The transport hands over at most 4096 bytes per receive.
void BM_FramingTransportChunks(benchmark::State& state) {
  static const Stream s = MakeStream(4096);
  Run(state, s);
}
// A slow or fragmenting peer: chunks of 1 to 64 bytes.
void BM_FramingSmallChunks(benchmark::State& state) {
  static const Stream s = MakeStream(64);
  Run(state, s);
}

void BM_FramingTransportChunksCopying(benchmark::State& state) {
  static const Stream s = MakeStream(4096);
  Run(state, s, true);
}

BENCHMARK(BM_FramingTransportChunks);
BENCHMARK(BM_FramingTransportChunksCopying);
BENCHMARK(BM_FramingSmallChunks);

}  // namespace
