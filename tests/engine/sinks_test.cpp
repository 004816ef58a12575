// The sinks behind the sound output: the clock-paced null sink's timing, the
// ALSA sink on ALSA's own null device, and the choice by LYRAVOX_AUDIO.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "clock_script.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"

namespace lyravox {
namespace {

TEST(NullSink, HearsAtTheFormatsRateAndFlushesAtOnce) {
  SimulatedClock clock;
  auto sink = CreateNullSink(clock, 100);
  ASSERT_TRUE(sink->Open({1000, 1, 16}));
  std::vector<uint8_t> pcm(2 * 50, 0);
  EXPECT_TRUE(sink->Write(pcm.data(), 50));  // fits the 100-ms buffer: no wait
  EXPECT_EQ(sink->HeardFrames(), 0);
  clock.Advance(20000);
  EXPECT_EQ(sink->HeardFrames(), 20);
  sink->Flush();
  EXPECT_EQ(sink->HeardFrames(), 50);  // dropped frames count as heard
  clock.Advance(1000000);
  EXPECT_EQ(sink->HeardFrames(), 50);  // nothing plays without data
  EXPECT_FALSE(sink->Open({1000, 9, 16}));

  // A piece taken for the device before a flush (a pause) and written after it
  // is dropped too: it would sound after the pause.
  const uint64_t taken = sink->Flushes();
  sink->Flush();
  EXPECT_TRUE(sink->Write(pcm.data(), 50, taken));
  clock.Advance(100000);
  EXPECT_EQ(sink->HeardFrames(), 100);  // counted as heard at once, never played
  EXPECT_TRUE(sink->Write(pcm.data(), 50, sink->Flushes()));
  EXPECT_EQ(sink->HeardFrames(), 100);
  clock.Advance(10000);
  EXPECT_EQ(sink->HeardFrames(), 110);
}

TEST(AlsaSink, PlaysIntoAlsasNullDevice) {
  auto sink = CreateAlsaSink("null");
  if (!sink->Open({44100, 2, 16})) GTEST_SKIP() << "ALSA's null device is not available here";
  std::vector<uint8_t> pcm(4 * 4410, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sink->Write(pcm.data(), 4410));
  const int64_t heard = sink->HeardFrames();
  EXPECT_GE(heard, 0);
  EXPECT_LE(heard, 5 * 4410);
  sink->Flush();
  EXPECT_EQ(sink->HeardFrames(), 5 * 4410);
  sink->Close();
  EXPECT_FALSE(sink->Write(pcm.data(), 1));
}

// The null sink, counting how often it is opened and closed, standing for a
// device (or not).
class CountingSink : public AudioSink {
 public:
  CountingSink(Clock& clock, bool device) : inner_(CreateNullSink(clock)), device_(device) {}
  std::string Kind() const override { return "test"; }
  bool Open(const PcmFormat& f) override { return ++opens, inner_->Open(f); }
  void Close() override { ++closes, inner_->Close(); }
  bool Write(const uint8_t* d, int64_t n, uint64_t since) override { return inner_->Write(d, n, since); }
  void Flush() override { inner_->Flush(); }
  uint64_t Flushes() const override { return inner_->Flushes(); }
  int64_t HeardFrames() override { return inner_->HeardFrames(); }
  bool FlushFromAnyThread() const override { return true; }
  bool HoldsDevice() const override { return device_; }
  std::atomic<int> opens{0}, closes{0};

 private:
  std::unique_ptr<AudioSink> inner_;
  bool device_;
};

TEST(AudioOutput, ADeviceLeftSilentIsClosedAfterFiveSecondsAndOpenedAgainToPlay) {
  for (const bool device : {true, false}) {
    SimulatedClock clock;
    auto owned = std::make_unique<CountingSink>(clock, device);
    CountingSink& sink = *owned;
    AudioOutput output(clock, std::move(owned));
    std::unique_ptr<OutputStream> stream = output.CreateStream();
    std::vector<uint8_t> pcm(4 * 4410, 0);
    test::RunScript(clock, [&] {
      auto play = [&] {  // a tenth of a second, played to its end
        ASSERT_TRUE(stream->Start({44100, 2, 16}, 0));
        ASSERT_TRUE(stream->Write(pcm.data(), pcm.size()));
        stream->EndOfStream();
        clock.SleepMs(300);
      };
      play();
      EXPECT_EQ(sink.opens, 1);
      clock.SleepMs(4000);
      EXPECT_EQ(sink.closes, 0) << device;
      clock.SleepMs(1500);
      EXPECT_EQ(sink.closes, device ? 1 : 0) << device;
      play();
      EXPECT_EQ(sink.opens, device ? 2 : 1) << device;
    });
    stream.reset();
    output.Shutdown();
  }
}

TEST(SinkChoice, FollowsTheSetting) {
  SimulatedClock clock;
  EXPECT_EQ(CreateSinkFromSetting(clock, "null")->Kind(), "null");
  EXPECT_EQ(CreateSinkFromSetting(clock, "wav:/tmp/x.wav")->Kind(), "wav");
  EXPECT_EQ(CreateSinkFromSetting(clock, "alsa")->Kind(), "alsa");
  EXPECT_EQ(CreateSinkFromSetting(clock, "pulse")->Kind(), "pulse");
  EXPECT_EQ(CreateSinkFromSetting(clock, "")->Kind(), "auto");
  EXPECT_EQ(CreateSinkFromSetting(clock, "wav:")->Kind(), "auto");
}

}  // namespace
}  // namespace lyravox
