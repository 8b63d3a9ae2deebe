// Framing on receipt: whole frames out of arbitrary chunks, and the peer cut off on a breach.
#include "link/uIPCFrame.h"

#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "link/uSkiffIPC.h"

namespace {

struct Delivered {
  uint16_t MainMsg;
  int32_t TabID;
  std::string Payload;
};

// Feeds the chunks one by one and records what came out and when.
struct Recorder {
  TIPCFrameReader reader;
  std::vector<Delivered> frames;
  std::vector<size_t> countAfterChunk;
  bool ok = true;

  void Feed(std::string_view chunk) {
    ok = reader.Feed(chunk.data(), chunk.size(), [&](const TOutPacketed& h, std::string_view p) {
      frames.push_back({h.MainMsg, h.TabID, std::string(p)});
    });
    countAfterChunk.push_back(frames.size());
  }
};

std::string HeaderBytes(int32_t sign, uint16_t msg, int32_t dataSize) {
  TOutPacketed h = MakeOutPacketed(msg, 0, sign);
  h.DataSize = dataSize;
  std::string out(IPC_HEADER_SIZE, '\0');
  WriteOutPacketed(h, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Splits bytes into chunks of the given sizes (the last takes what is left).
std::vector<std::string> Split(const std::string& bytes, std::vector<size_t> sizes) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t s : sizes) {
    out.push_back(bytes.substr(pos, s));
    pos += s;
  }
  if (pos < bytes.size()) out.push_back(bytes.substr(pos));
  return out;
}

struct FrameCase {
  const char* name;
  std::string stream;
  std::vector<size_t> chunkSizes;
  std::vector<uint16_t> expectedMsgs;     // delivered, in order
  std::vector<size_t> countAfterChunk;    // frames delivered after each chunk
  TIPCBreach breach;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const std::string kHit = IPCBuild::Hit().Frame();
const std::string kMove = IPCBuild::Move(3, 0, 0, 800, 600).Frame();
const std::string kTitle = IPCBuild::URLTitle(3, "标题", "http://t/").Frame();

class FramingTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramingTest, DeliversWholeFramesOrCutsThePeerOff) {
  const FrameCase& c = GetParam();
  Recorder r;
  for (const std::string& chunk : Split(c.stream, c.chunkSizes)) r.Feed(chunk);
  std::vector<uint16_t> msgs;
  for (const auto& f : r.frames) msgs.push_back(f.MainMsg);
  EXPECT_EQ(msgs, c.expectedMsgs);
  EXPECT_EQ(r.countAfterChunk, c.countAfterChunk);
  EXPECT_EQ(r.reader.Breach(), c.breach);
  EXPECT_EQ(r.ok, c.breach == TIPCBreach::None);
  EXPECT_EQ(r.reader.BreachText().empty(), c.breach == TIPCBreach::None);
}

const FrameCase kFrameCases[] = {
    {"KeepAliveIn7And13", kHit, {7, 13}, {IPC_Hit}, {0, 1}, TIPCBreach::None},
    {"KeepAliveByteByByte", kHit, std::vector<size_t>(19, 1), {IPC_Hit},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, TIPCBreach::None},
    // Two whole frames and half of a third in one chunk; the rest completes the third.
    {"TwoAndAHalfFrames", kMove + kHit + kTitle,
     {kMove.size() + kHit.size() + kTitle.size() / 2},
     {IPC_Move, IPC_Hit, IPC_URLTitle}, {2, 3}, TIPCBreach::None},
    {"HeaderSplitInsideDataSize", kMove + kHit, {18, 40}, {IPC_Move, IPC_Hit}, {0, 1, 2},
     TIPCBreach::None},
    {"SelfSignOnTheSocket", HeaderBytes(SIGN_SELF, IPC_Hit, 0), {}, {}, {0},
     TIPCBreach::BadSign},
    {"BadSignAfterGoodFramesInOneChunk", kMove + kHit + HeaderBytes(SIGN_SELF, IPC_Move, 0) + kHit,
     {}, {IPC_Move, IPC_Hit}, {2}, TIPCBreach::BadSign},
    // The header alone is enough to refuse: no waiting for 40000 bytes.
    {"DataSize40000", HeaderBytes(SIGN_IPC, IPC_OpenURL, 40000), {}, {}, {0},
     TIPCBreach::FrameTooLarge},
    {"DataSizeMinusOne", HeaderBytes(SIGN_IPC, IPC_OpenURL, -1), {}, {}, {0},
     TIPCBreach::BadDataSize},
    {"DataSizeMinusOneSplit", HeaderBytes(SIGN_IPC, IPC_OpenURL, -1), {10}, {}, {0, 0},
     TIPCBreach::BadDataSize},
    // 20 + 36844 would reach the 36864-byte buffer.
    {"FrameReachingTheBuffer", HeaderBytes(SIGN_IPC, IPC_OpenURL, 36844), {}, {}, {0},
     TIPCBreach::FrameTooLarge},
    // After a breach nothing more is delivered, not even a good frame.
    {"NothingAfterABreach", HeaderBytes(SIGN_IPC, IPC_Move, -5) + kHit, {20}, {}, {0, 0},
     TIPCBreach::BadDataSize},
};

INSTANTIATE_TEST_SUITE_P(Table, FramingTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramingLimitsTest, LargestFrameArrivesInTransportPieces) {
  // 20 + 36843 = 36863 bytes: one below the bound, in the transport's 4096-byte pieces.
  const std::string payload(36843, 'x');
  const std::string frame = HeaderBytes(SIGN_IPC, IPC_OpenURL, 36843) + payload;
  Recorder r;
  for (size_t pos = 0; pos < frame.size(); pos += 4096) r.Feed(std::string_view(frame).substr(pos, 4096));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].Payload, payload);
  EXPECT_EQ(r.reader.Buffered(), 0u);
}

// A chunk carrying the tail of a large frame and the head of the next must not count as an
// overrun: the bound is on frames, not on what one chunk happens to hold.
TEST(FramingLimitsTest, TailOfALargeFrameAndHeadOfTheNextInOneChunk) {
  const std::string big = HeaderBytes(SIGN_IPC, IPC_OpenURL, 36800) + std::string(36800, 'y');
  const std::string open = IPCBuild::OpenURL(4, "http://u/" + std::string(3500, 'u'), 0).Frame();
  const std::string stream = big + kMove + open + kHit;
  Recorder r;
  r.Feed(std::string_view(stream).substr(0, 36000));
  // 36000 buffered plus this 4096-byte chunk would pass 36864, yet every frame fits.
  r.Feed(std::string_view(stream).substr(36000, 4096));
  r.Feed(std::string_view(stream).substr(36000 + 4096));
  ASSERT_TRUE(r.ok) << r.reader.BreachText();
  ASSERT_EQ(r.frames.size(), 4u);
  EXPECT_EQ(r.countAfterChunk, (std::vector<size_t>{0, 2, 4}));
  EXPECT_EQ(r.frames[0].Payload.size(), 36800u);
  EXPECT_EQ(r.frames[1].MainMsg, IPC_Move);
  EXPECT_EQ(r.frames[2].MainMsg, IPC_OpenURL);
  EXPECT_EQ(r.frames[3].MainMsg, IPC_Hit);
}

TEST(FramingLimitsTest, ResetForgetsPartialFrameAndBreach) {
  Recorder r;
  r.Feed(std::string_view(kMove).substr(0, 30));
  EXPECT_EQ(r.reader.Buffered(), 30u);
  r.reader.Reset();
  EXPECT_EQ(r.reader.Buffered(), 0u);
  r.Feed(HeaderBytes(SIGN_SELF, IPC_Hit, 0));
  EXPECT_FALSE(r.ok);
  r.reader.Reset();
  r.Feed(kHit);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].MainMsg, IPC_Hit);
}

TEST(FramingLimitsTest, BreachTextSaysWhy) {
  Recorder r;
  r.Feed(HeaderBytes(SIGN_SELF, IPC_Hit, 0));
  EXPECT_EQ(r.reader.BreachText(), "bad Sign $BBBBBBBB (MainMsg 2000)");
  r.reader.Reset();
  r.Feed(HeaderBytes(SIGN_IPC, IPC_OpenURL, 40000));
  EXPECT_EQ(r.reader.BreachText(),
            "frame of 40020 bytes (MainMsg 11) does not fit the 36864-byte buffer");
  r.reader.Reset();
  r.Feed(HeaderBytes(SIGN_IPC, IPC_Move, -1));
  EXPECT_EQ(r.reader.BreachText(), "negative DataSize -1 (MainMsg 20)");
  testing::internal::CaptureStderr();
  r.reader.LogBreach("Qelm link");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Qelm link: peer broke the link protocol: negative DataSize -1 (MainMsg 20); "
            "closing the connection\n");
}

// Any split of a stream of mixed frames delivers the same frames, whole and in order.
TEST(FramingLimitsTest, RandomSplitsDeliverTheSameFrames) {
  std::mt19937 rng(20261216);
  std::vector<TIPCPacket> packets;
  std::string stream;
  for (int i = 0; i < 300; ++i) {
    TIPCPacket p;
    switch (i % 4) {
      case 0: p = IPCBuild::Hit(); break;
      case 1: p = IPCBuild::Move(i, i, i, 800, 600); break;
      case 2: p = IPCBuild::URLTitle(i, std::string(rng() % 3000, 't'), "http://x/"); break;
      default: p = IPCBuild::OpenURL(i, "http://u/" + std::string(rng() % 200, 'q'), i); break;
    }
    stream += p.Frame();
    packets.push_back(std::move(p));
  }
  for (int round = 0; round < 20; ++round) {
    Recorder r;
    size_t pos = 0;
    while (pos < stream.size()) {
      const size_t n = std::min<size_t>(1 + rng() % (round < 10 ? 64 : 9000), stream.size() - pos);
      r.Feed(std::string_view(stream).substr(pos, n));
      pos += n;
    }
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.frames.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(r.frames[i].MainMsg, packets[i].Header.MainMsg) << i;
      ASSERT_EQ(r.frames[i].TabID, packets[i].Header.TabID) << i;
      ASSERT_EQ(r.frames[i].Payload, packets[i].Payload) << i;
    }
    EXPECT_EQ(r.reader.Buffered(), 0u);
  }
}

// What the shell does with a title event end to end: frame, reassemble, read.
TEST(FramingLimitsTest, TitleWithLineBreakReachesTheShellCut) {
  Recorder r;
  r.Feed(IPCBuild::URLTitle(2, "第一行\n第二行", "http://a/").Frame());
  ASSERT_EQ(r.frames.size(), 1u);
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(r.frames[0].Payload);
  EXPECT_EQ(IPCRead::URLTitle(ini).TitleTxt, "第一行");
}

}  // namespace
