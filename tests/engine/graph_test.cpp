// AudioGraph and MediaGraph on the simulated clock, heard through the WAV sink.
#include <gtest/gtest.h>

#include "clock_script.h"
#include "engine/audio_graph.h"
#include "engine/platform_source.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"
#include "pcm_util.h"
#include "wav_util.h"

namespace lyravox {
namespace {

using test::Pcm;

using test::Concat;
using test::SamePcm;
using test::Silence;
using test::Slice;

class GraphTest : public ::testing::Test {
 protected:
  std::string MakeWav(const std::string& name, const Pcm& pcm) {
    const std::string path = (dir_ / name).string();
    test::WriteWav(path, pcm);
    return path;
  }
  // Runs script against a graph whose output goes to out.wav; returns what was heard.
  Pcm Play(const std::string& file, const std::function<void(AudioGraph&)>& script) {
    const std::string out = (dir_ / "out.wav").string();
    {
      AudioOutput output(clock_, CreateWavSink(clock_, out));
      AudioGraph graph(clock_, output);
      EXPECT_TRUE(graph.Open(Utf8ToUtf16(file), u""));
      graph.SetVolume(0);
      test::RunScript(clock_, [&] { script(graph); });
      graph.Close();
      output.Shutdown();
    }
    Pcm heard;
    EXPECT_TRUE(test::ReadWav(out, &heard));
    return heard;
  }

  test::TempDir dir_;
  SimulatedClock clock_;
};

TEST_F(GraphTest, PlaysTheFileExactlyAfterTheFadeIn) {
  const Pcm src = test::Tone(44100, 2, 1.0, 440);
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    EXPECT_EQ(g.Length(), 10000000);
    g.Run();
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000));
    EXPECT_EQ(g.Position(), 10000000);
    EXPECT_FALSE(g.IsRunning());
  });
  EXPECT_TRUE(SamePcm(heard, test::FadedIn(src)));
}

TEST_F(GraphTest, PositionIsWhatWasHeard) {
  const Pcm src = test::Tone(48000, 1, 2.0, 300);
  Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    EXPECT_EQ(g.Position(), 0);
    g.Run();
    clock_.SleepMs(700);
    EXPECT_EQ(g.Position(), 7000000);
    EXPECT_TRUE(g.IsRunning());
  });
}

TEST_F(GraphTest, StopKeepsThePositionAndRunResumesWithAFadeIn) {
  const Pcm src = test::MakePcm(44100, 2, 3 * 44100, [](int64_t f, int c) { return static_cast<int16_t>((f % 1000) * 20 - c * 7); });
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.Run();
    clock_.SleepMs(1000);
    g.Stop();
    EXPECT_EQ(g.Position(), 10000000);
    EXPECT_FALSE(g.IsRunning());
    clock_.SleepMs(500);
    EXPECT_EQ(g.Position(), 10000000);
    g.Run();
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000));
  });
  const Pcm want = Concat({Slice(test::FadedIn(src), 0, 44100), Silence(src, 22050), test::FadedIn(Slice(src, 44100, src.frames()))});
  EXPECT_TRUE(SamePcm(heard, want));
}

TEST_F(GraphTest, SeekRuleSkipsNearbyTargetsInLongFiles) {
  // 6 s: positions within 0.5 s ahead or 1 s behind are left alone.
  struct Case { int64_t target_ms; int64_t after_ms; };
  const Case cases[] = {{2300, 2000}, {1200, 2000}, {2499, 2000}, {2500, 2500}, {1000, 1000}, {5000, 5000}};
  const std::string file = MakeWav("long.wav", test::Tone(8000, 1, 6.0, 200));
  for (const Case& c : cases) {
    Play(file, [&](AudioGraph& g) {
      g.Run();
      clock_.SleepMs(2000);
      EXPECT_TRUE(g.Seek(c.target_ms * 10000));
      EXPECT_EQ(g.Position(), c.after_ms * 10000) << c.target_ms;
    });
  }
  // In a file of 5 s or less every seek is carried out.
  Play(MakeWav("short.wav", test::Tone(8000, 1, 5.0, 200)), [&](AudioGraph& g) {
    g.Run();
    clock_.SleepMs(2000);
    EXPECT_TRUE(g.Seek(2100 * 10000));
    EXPECT_EQ(g.Position(), 2100 * 10000);
  });
}

TEST_F(GraphTest, SeekRestartsTheFadeAtTheTarget) {
  const Pcm src = test::MakePcm(44100, 2, 4 * 44100, [](int64_t f, int c) { return static_cast<int16_t>(10000 - (f % 3000) - c); });
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.Run();
    clock_.SleepMs(500);
    EXPECT_TRUE(g.Seek(30000000));
    EXPECT_EQ(g.Position(), 30000000);
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000));
  });
  const Pcm want = Concat({Slice(test::FadedIn(src), 0, 22050), test::FadedIn(Slice(src, 3 * 44100, src.frames()))});
  EXPECT_TRUE(SamePcm(heard, want));
}

TEST_F(GraphTest, VolumeScalesTheSamples) {
  const Pcm src = test::MakePcm(44100, 1, 6000, [](int64_t, int) { return int16_t{20000}; });
  const std::string out = (dir_ / "vol.wav").string();
  {
    AudioOutput output(clock_, CreateWavSink(clock_, out));
    AudioGraph graph(clock_, output);
    ASSERT_TRUE(graph.Open(Utf8ToUtf16(MakeWav("a.wav", src)), u""));
    graph.SetVolume(-602);  // about one half
    graph.SetVolume(-20000);  // clamped to silence
    graph.SetVolume(-602);
    test::RunScript(clock_, [&] {
      graph.Run();
      test::SleepUntil(clock_, [&] { return graph.IsComplete(); }, 2000);
    });
    output.Shutdown();
  }
  Pcm heard;
  ASSERT_TRUE(test::ReadWav(out, &heard));
  ASSERT_EQ(heard.frames(), 6000);
  EXPECT_NEAR(heard.samples[5999], 10000, 20);
  EXPECT_EQ(GainFromHundredthsDb(0), 65536);
  EXPECT_EQ(GainFromHundredthsDb(-10000), 0);
}

TEST_F(GraphTest, UnopenableFilesFailAndEmptyStreamsEndAtOnce) {
  test::WriteFile(dir_ / "junk.wav", std::string(5000, 'x'));
  AudioOutput output(clock_, CreateNullSink(clock_));
  AudioGraph graph(clock_, output);
  EXPECT_FALSE(graph.Open(Utf8ToUtf16((dir_ / "junk.wav").string()), u""));
  EXPECT_FALSE(graph.IsOpen());
  EXPECT_FALSE(graph.Open(u"/nonexistent/file.wav", u""));
  EXPECT_FALSE(graph.Seek(0));
  EXPECT_EQ(graph.Position(), 0);

  ASSERT_TRUE(graph.Open(Utf8ToUtf16(MakeWav("empty.wav", Pcm{44100, 2, {}})), u""));
  test::RunScript(clock_, [&] {
    graph.Run();
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return graph.IsComplete(); }, 1000));
  });
  graph.Close();
  EXPECT_EQ(graph.CurrentStreamInfo().Name(), u"");
}

TEST_F(GraphTest, StreamInfoGetsTheExtensionAndTheFormat) {
  AudioOutput output(clock_, CreateNullSink(clock_));
  AudioGraph graph(clock_, output);
  ASSERT_TRUE(graph.Open(Utf8ToUtf16(MakeWav("Song.Mp3.wav", test::Tone(22050, 1, 0.2, 300))), u""));
  const StreamInfo info = graph.CurrentStreamInfo();
  EXPECT_EQ(info.Name(), u"WAV");
  EXPECT_EQ(info.sample_rate, 22050);
  EXPECT_EQ(info.channel_mode, kMono);
  EXPECT_TRUE(info.seekable);
  EXPECT_STREQ(graph.Route(), "platform");
  EXPECT_EQ(MediaExtension(u"a/b.c/d"), u"");
  EXPECT_EQ(MediaExtension(u"x.mp3"), u"MP3");
  EXPECT_EQ(MediaExtension(u"C:x"), u"");
}

TEST_F(GraphTest, ARefusedMp3SeekStartsOverFromTheBeginning) {
  // An MPEG decoder that cannot go past the end is replaced by a fresh one at
  // the start: that is the position from then on, not the target.
  Play(test::Generated("sweep.mp3").string(), [&](AudioGraph& g) {
    const int64_t beyond = g.Length() + 50000000;
    EXPECT_TRUE(g.Seek(beyond));
    EXPECT_EQ(g.Position(), 0);
    g.Run();
    clock_.SleepMs(500);
    EXPECT_TRUE(g.Seek(beyond));
    EXPECT_EQ(g.Position(), 0);
    clock_.SleepMs(300);
    EXPECT_GT(g.Position(), 0);
    EXPECT_LE(g.Position(), 3000000);
  });
}

TEST(VolumeTable, Rows) {
  const std::pair<int, int32_t> rows[] = {{0, -10000}, {1, -8495}, {2, -7615}, {4, -6506}, {9, -5000}, {19, -3495},
                                          {29, -2615}, {39, -1990}, {49, -1506}, {59, -1110}, {69, -775}, {79, -485},
                                          {88, -254}, {89, -229}, {94, -112}, {97, -44}, {98, -22}, {99, -12}, {100, 0}};
  for (auto [index, value] : rows) EXPECT_EQ(VolumeTable()[index], value) << index;
  EXPECT_EQ(VolumeFor(100, true), -10000);
  EXPECT_EQ(VolumeFor(150, false), 0);
  EXPECT_EQ(VolumeFor(-3, false), -10000);
}

// The stop position of a cut: the run ends exactly there, as at the end of
// a file, and its source counts as ended so a following run can join it.
Pcm Steps(int64_t frames) {
  return test::MakePcm(44100, 2, frames, [](int64_t f, int c) { return static_cast<int16_t>((f % 4000) * 3 - 6000 + c * 5); });
}

TEST_F(GraphTest, AStopEndsTheRunExactlyThere) {
  const Pcm src = Steps(4 * 44100);
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.SetStop(10000000);
    g.Run();
    clock_.SleepMs(500);
    EXPECT_TRUE(g.SourceEnded());  // the source read past the stop long ago
    EXPECT_FALSE(g.IsComplete());
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000, 1));
    EXPECT_EQ(clock_.NowMs(), 1000);
    EXPECT_EQ(g.Position(), 10000000);
    clock_.SleepMs(300);
    EXPECT_EQ(g.Position(), 10000000);
  });
  EXPECT_TRUE(SamePcm(heard, test::FadedIn(Slice(src, 0, 44100))));
}

// A later stop given while the run plays out the end of an earlier one: the
// run goes on with the frames after the old stop, without a seek or a fade.
TEST_F(GraphTest, ALaterStopContinuesTheRunSeamlessly) {
  const Pcm src = Steps(4 * 44100);
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.SetStop(10000000);
    g.Run();
    clock_.SleepMs(500);
    ASSERT_TRUE(g.SourceEnded());
    g.SetStop(20000000);
    EXPECT_FALSE(g.SourceEnded());
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000, 1));
    EXPECT_EQ(clock_.NowMs(), 2000);
    EXPECT_EQ(g.Position(), 20000000);
  });
  EXPECT_TRUE(SamePcm(heard, test::FadedIn(Slice(src, 0, 88200))));
}

// The same after the run was heard to its stop: the frames after the old stop
// follow in a new run, still without a fade-in.
TEST_F(GraphTest, ALaterStopAfterTheRunEndedGoesOnFromTheStop) {
  const Pcm src = Steps(4 * 44100);
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.SetStop(10000000);
    g.Run();
    clock_.SleepMs(1200);
    EXPECT_TRUE(g.IsComplete());
    g.SetStop(-1);
    EXPECT_FALSE(g.IsComplete());
    EXPECT_EQ(g.Position(), 10000000);
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000, 1));
    EXPECT_EQ(g.Position(), 40000000);
  });
  EXPECT_TRUE(SamePcm(heard, Concat({test::FadedIn(Slice(src, 0, 44100)), Silence(src, 8820), Slice(src, 44100, src.frames())})));
}

// An earlier stop than what was already played ends the run as soon as it can.
TEST_F(GraphTest, AStopBehindThePositionEndsTheRunSoon) {
  const Pcm src = Steps(4 * 44100);
  Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.Run();
    clock_.SleepMs(800);
    g.SetStop(5000000);
    EXPECT_EQ(g.Position(), 5000000);
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 3000));
    EXPECT_EQ(g.Position(), 5000000);
  });
}

// A switch to another part of the file after the source ended at the stop:
// with after_previous the run plays out first and the new one follows its last
// frame; without it the old run is cut where it is.
TEST_F(GraphTest, SeekRangeAfterAnEndedRunFollowsItsLastFrame) {
  const Pcm src = Steps(4 * 44100);
  for (const bool after_previous : {true, false}) {
    SCOPED_TRACE(after_previous);
    const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
      const int64_t t0 = clock_.NowMs();
      g.SetStop(10000000);
      g.Run();
      clock_.SleepMs(900);
      ASSERT_TRUE(g.SourceEnded());
      EXPECT_TRUE(g.SeekRange(30000000, -1, /*by_rule=*/false, after_previous));
      EXPECT_EQ(g.Position(), 30000000);
      EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000, 1));
      EXPECT_EQ(clock_.NowMs() - t0, after_previous ? 2000 : 1900);
    });
    const Pcm first = test::FadedIn(Slice(src, 0, 44100));
    EXPECT_TRUE(SamePcm(heard, Concat({Slice(first, 0, after_previous ? 44100 : 39690), test::FadedIn(Slice(src, 132300, src.frames()))})));
  }
}

// A source still mid-stream is cut by any seek, after_previous or not: only
// an ended run is kept.
TEST_F(GraphTest, SeekRangeCutsARunThatHasNotEnded) {
  const Pcm src = Steps(4 * 44100);
  const Pcm heard = Play(MakeWav("a.wav", src), [&](AudioGraph& g) {
    g.Run();
    clock_.SleepMs(500);
    ASSERT_FALSE(g.SourceEnded());
    EXPECT_TRUE(g.SeekRange(30000000, 35000000, /*by_rule=*/false, /*after_previous=*/true));
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return g.IsComplete(); }, 5000, 1));
    EXPECT_EQ(g.Position(), 35000000);
  });
  EXPECT_TRUE(SamePcm(heard, Concat({Slice(test::FadedIn(src), 0, 22050), test::FadedIn(Slice(src, 132300, 154350))})));
}

}  // namespace
}  // namespace lyravox
