/*
 * Tests the ScopeFilter's linear fades on PCM buffers and its media type checks. The fade-in lasts
 * 2646 frames and scales frame f by (f + 1) / 2646 with integer division, continuing across
 * Transform calls through a counter that a discontinuity resets. The fade-out applies only to
 * samples that carry media times and ends at the stop time. 8-bit samples fade toward 128, only 8-
 * and 16-bit PCM audio is accepted, and a StreamInfo that already holds values is left as it is.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scope_filter.h"

namespace lyravox {
namespace {

MediaType Type(int channels, int bits, int rate = 44100) {
  return PcmMediaType(PcmWaveFormat(static_cast<uint32_t>(rate), static_cast<uint16_t>(channels), static_cast<uint16_t>(bits)));
}

// A stereo 16-bit buffer of frames whose samples are all value.
void Fill(MediaSample* s, int frames, int16_t value) {
  // Reset comes before each refill; four bytes per frame because a stereo 16-bit frame is two
  // 2-byte samples.
  s->Reset();
  auto* p = reinterpret_cast<int16_t*>(s->Pointer());
  for (int i = 0; i < frames * 2; ++i) p[i] = value;
  s->SetActualDataLength(frames * 4);
}

int16_t At(const MediaSample& s, int frame, int channel = 0) {
  int16_t v;
  // Reads through memcpy from byte offset frame * 4 + channel * 2, with no aligned int16_t access
  // needed.
  std::memcpy(&v, s.Pointer() + frame * 4 + channel * 2, 2);
  return v;
}

TEST(ScopeFilter, FadeInIsExactAcrossBuffers) {
  StreamInfo info;
  ScopeFilter scope(&info);
  ASSERT_EQ(scope.SetMediaType(Type(2, 16)), kSOk);
  MediaSample s(65536);
  std::vector<int16_t> seen;
  for (int buffer = 0; buffer < 4; ++buffer) {  // 4 x 1000 frames cross the 2646-frame fade
    Fill(&s, 1000, -20000);
    scope.Transform(&s);
    for (int f = 0; f < 1000; ++f) {
      seen.push_back(At(s, f, 0));
      ASSERT_EQ(At(s, f, 0), At(s, f, 1));
    }
  }
  // -20000 * 1 / 2646 is -7.56 in real terms, so C++ integer division gives -7.
  EXPECT_EQ(seen[0], static_cast<int16_t>(-20000 * 1 / 2646));  // first frame: 1/2646, truncated toward zero
  EXPECT_EQ(seen[0], -7);
  for (int f = 0; f < 2646; ++f) ASSERT_EQ(seen[f], static_cast<int16_t>(-20000 * (f + 1) / 2646)) << f;
  // Frame 2645 is the last fade frame, and its factor 2646 / 2646 already gives the full value.
  for (int f = 2645; f < 4000; ++f) ASSERT_EQ(seen[f], -20000) << f;
  EXPECT_EQ(scope.FadeInCounter(), 0);
}

TEST(ScopeFilter, DiscontinuityRestartsTheFade) {
  ScopeFilter scope(nullptr);
  scope.SetMediaType(Type(2, 16));
  MediaSample s(65536);
  Fill(&s, 3000, 10000);
  scope.Transform(&s);
  Fill(&s, 100, 10000);
  scope.Transform(&s);
  // The first 3000 frames used up the whole fade, so this buffer passes unchanged.
  EXPECT_EQ(At(s, 0), 10000);
  Fill(&s, 100, 10000);
  s.SetDiscontinuity(true);
  scope.Transform(&s);
  // 10000 / 2646 = 3, and after 100 frames the counter is 2646 - 100 = 2546.
  EXPECT_EQ(At(s, 0), 10000 * 1 / 2646);
  EXPECT_EQ(At(s, 99), 10000 * 100 / 2646);
  EXPECT_EQ(scope.FadeInCounter(), 2546);
}

TEST(ScopeFilter, FadeOutNeedsMediaTimesAndEndsAtTheStopTime) {
  ScopeFilter scope(nullptr);
  scope.SetMediaType(Type(2, 16));
  // At 10,000,000 units per second, 44100 - 2646 = 41454 is the first fade-out frame.
  scope.SetStopTime(10000000);  // 1 s = 44100 frames; the fade-out starts at frame 41454
  MediaSample s(65536);
  Fill(&s, 3000, 8000);
  scope.Transform(&s);  // uses up the fade-in
  Fill(&s, 1000, 8000);
  scope.Transform(&s);  // no media times: untouched
  EXPECT_EQ(At(s, 999), 8000);
  Fill(&s, 1000, 8000);
  // 41454 - 40954 = 500, so frame 500 begins the fade at factor 2646/2646 and frame 999 reaches
  // 2147/2646, which leaves 2646 - 500 = 2146 on the counter.
  s.SetMediaTime(40954, 41954);  // ends 500 frames into the fade-out
  scope.Transform(&s);
  EXPECT_EQ(At(s, 499), 8000);
  EXPECT_EQ(At(s, 500), 8000 * 2646 / 2646);
  EXPECT_EQ(At(s, 501), 8000 * 2645 / 2646);
  EXPECT_EQ(At(s, 999), 8000 * 2147 / 2646);
  EXPECT_EQ(scope.FadeOutCounter(), 2146);
}

TEST(ScopeFilter, EightBitFadesAroundTheMidpoint) {
  ScopeFilter scope(nullptr);
  ASSERT_EQ(scope.SetMediaType(Type(1, 8)), kSOk);
  MediaSample s(16);
  // Unsigned 8-bit PCM centres on 128, so 228 and 28 are +100 and -100.
  s.Pointer()[0] = 228;  // +100
  s.Pointer()[1] = 28;   // -100
  s.SetActualDataLength(2);
  scope.Transform(&s);
  EXPECT_EQ(s.Pointer()[0], 128);  // 100 * 1 / 2646 = 0
  EXPECT_EQ(s.Pointer()[1], 128);
}

TEST(ScopeFilter, AcceptsPcm8And16AndFillsTheStreamInfo) {
  struct Case { int channels, bits; bool accepted; int mode; };
  // Six channels are accepted with an unknown channel mode; 24- and 32-bit input is rejected and
  // sample_rate stays 0.
  for (const Case& c : {Case{1, 16, true, kMono}, Case{2, 16, true, kStereo}, Case{2, 8, true, kStereo},
                        Case{6, 16, true, kChannelUnknown}, Case{2, 24, false, kChannelUnknown}, Case{2, 32, false, kChannelUnknown}}) {
    StreamInfo info;
    ScopeFilter scope(&info);
    EXPECT_EQ(Succeeded(scope.SetMediaType(Type(c.channels, c.bits, 48000))), c.accepted) << c.bits;
    EXPECT_EQ(info.sample_rate, c.accepted ? 48000 : 0);
    EXPECT_EQ(info.channel_mode, c.mode);
  }
  StreamInfo known;
  known.sample_rate = 22050;
  known.channel_mode = kJointStereo;
  ScopeFilter scope(&known);
  scope.SetMediaType(Type(2, 16));
  // A StreamInfo that already has a rate and mode keeps them after SetMediaType.
  EXPECT_EQ(known.sample_rate, 22050);
  EXPECT_EQ(known.channel_mode, kJointStereo);
  MediaType video = Type(2, 16);
  video.major = MajorType::kVideo;
  // The same PCM format with a video major type is rejected.
  EXPECT_TRUE(Failed(scope.CheckInputType(video)));
}

}  // namespace
}  // namespace lyravox
