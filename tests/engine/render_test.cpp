// lyravox-cli render: the whole playback chain on the simulated clock.
#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "wav_util.h"

namespace lyravox {
namespace {

using test::Pcm;

// Each sample is base + (f % 3001) * 5 - c * 11, so the pattern repeats only every 3001 frames and
// a shift of a few frames or a lost frame breaks equality; the c * 11 term makes the two channels
// differ, so swapped channels fail too. With base 2000 the largest value is 2000 + 3000 * 5 =
// 17000, inside int16.
Pcm Ramp(int64_t frames, int base) {
  return test::MakePcm(44100, 2, frames, [base](int64_t f, int c) { return static_cast<int16_t>(base + (f % 3001) * 5 - c * 11); });
}

TEST(Render, TwoSameFormatTracksJoinWithoutAGapOrOverlap) {
  test::TempDir dir;
  // 70000 + 50003 = 120003 is the frame count the render must report; any gap or overlap at the
  // join would change it.
  const Pcm a = Ramp(70000, -7000), b = Ramp(50003, 2000);
  test::WriteWav((dir / "1.wav").string(), a);
  test::WriteWav((dir / "2.wav").string(), b);
  std::string out;
  ASSERT_EQ(test::RunCli("render --gapless on --volume 100 --out " + (dir / "out.wav").string() + " " +
                             (dir / "1.wav").string() + " " + (dir / "2.wav").string(), &out), 0) << out;
  EXPECT_NE(out.find("{\"frames\":120003,\"sample_rate\":44100}"), std::string::npos) << out;
  Pcm heard;
  ASSERT_TRUE(test::ReadWav((dir / "out.wav").string(), &heard));
  // The expected output is each track faded in on its own and then simply concatenated; --volume
  // 100 must leave every other sample exactly as written.
  Pcm want = test::FadedIn(a);
  const Pcm b_faded = test::FadedIn(b);
  want.samples.insert(want.samples.end(), b_faded.samples.begin(), b_faded.samples.end());
  ASSERT_EQ(heard.frames(), want.frames());
  // Samples are interleaved stereo, so i / 2 gives the frame in the failure message.
  for (size_t i = 0; i < want.samples.size(); ++i) ASSERT_EQ(heard.samples[i], want.samples[i]) << "frame " << i / 2;
}

TEST(Render, SameInputSameOutputAndNotifications) {
  test::TempDir dir, outs;
  test::WriteWav((dir / "1.wav").string(), Ramp(30000, 100));
  test::WriteWav((dir / "2.wav").string(), test::Tone(22050, 1, 0.7, 330));
  test::WriteWav((dir / "3.wav").string(), Ramp(20000, -100));
  std::string outputs[2], wavs[2];
  // Two runs over the same folder must give identical stdout and identical WAV bytes, so the
  // random order and every notification are reproducible from run to run.
  for (int run = 0; run < 2; ++run) {
    // Random play never ends by itself: --max-ms ends it.
    const std::string wav = (outs / ("out" + std::to_string(run) + ".wav")).string();
    ASSERT_EQ(test::RunCli("render --gapless off --random --max-ms 5000 --out " + wav + " " + dir.path().string(),
                           &outputs[run]), 0);
    wavs[run] = test::ReadFile(wav);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(wavs[0], wavs[1]);
  EXPECT_NE(outputs[0].find("\"msg\":1055"), std::string::npos);
  EXPECT_NE(outputs[0].find("{\"frames\":"), std::string::npos);
}

TEST(Render, BadUsageAndUnplayableItems) {
  std::string out;
  // Usage errors give exit code 2: no items at all, a --repeat above 2 and a --volume above 100.
  EXPECT_EQ(test::RunCli("render", &out), 2);
  EXPECT_EQ(test::RunCli("render --repeat 3 x.wav", &out), 2);
  EXPECT_EQ(test::RunCli("render --volume 101 x.wav", &out), 2);
  test::TempDir dir;
  test::WriteFile(dir / "bad.wav", "RIFF....WAVEjunk");
  // A file that cannot be decoded is not a usage error: the render succeeds with exit code 0 and
  // zero frames.
  ASSERT_EQ(test::RunCli("render " + (dir / "bad.wav").string(), &out), 0);
  EXPECT_NE(out.find("{\"frames\":0,"), std::string::npos) << out;
}

// Repeat one on a file that has gone: the player stops on it instead of trying
// it again for ever, so the render ends long before --max-ms.
TEST(Render, RepeatOneOnAMissingFileEnds) {
  test::TempDir dir;
  const std::string missing = (dir / "nosuch.wav").string();
  std::string out;
  // Only the player giving up on the file can end this early; the assertion is that nothing was
  // rendered.
  ASSERT_EQ(test::RunCli("render --repeat 2 --max-ms 5000 " + missing, &out), 0) << out;
  EXPECT_NE(out.find("{\"frames\":0,"), std::string::npos) << out;
  // Played through the whole list of dead entries as well, in every mode.
  const std::string more = missing + " " + (dir / "gone.wav").string() + " " + (dir / "away.wav").string();
  for (const std::string mode : {"--repeat 0", "--repeat 1", "--repeat 2", "--random"}) {
    // --max-ms 600000 is ten minutes, so each mode must stop by itself on the dead entries and
    // still report zero frames.
    ASSERT_EQ(test::RunCli("render " + mode + " --max-ms 600000 " + more, &out), 0) << mode;
    EXPECT_NE(out.find("{\"frames\":0,"), std::string::npos) << mode << out;
  }
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

TEST(Render, ATrackOfAnotherFormatIsConvertedToTheRunningStream) {
  test::TempDir dir;
  // a alternates between +4000 and -4000 every frame for one second at 44100 Hz stereo; b is half
  // a second of constant 8000 at 22050 Hz mono, which becomes 22050 frames at 44100 Hz, so the
  // output should be about 44100 + 22050 = 66150 frames, give or take 64.
  const test::Pcm a = test::MakePcm(44100, 2, 44100, [](int64_t f, int) { return static_cast<int16_t>(f % 2 ? 4000 : -4000); });
  const test::Pcm b = test::MakePcm(22050, 1, 11025, [](int64_t, int) { return int16_t{8000}; });
  test::WriteWav((dir / "a.wav").string(), a);
  test::WriteWav((dir / "b.wav").string(), b);
  std::string out;
  ASSERT_EQ(test::RunCli("render --volume 100 --out " + (dir / "o.wav").string() + " " + (dir / "a.wav").string() + " " +
                             (dir / "b.wav").string(), &out), 0) << out;
  test::Pcm heard;
  ASSERT_TRUE(test::ReadWav((dir / "o.wav").string(), &heard));
  EXPECT_EQ(heard.rate, 44100);
  EXPECT_EQ(heard.channels, 2);
  EXPECT_NEAR(static_cast<double>(heard.frames()), 44100 + 22050, 64);
  // a first, untouched after its fade-in; b follows, resampled, on both sides at its level.
  for (int64_t f = 2646; f < 44100; ++f) ASSERT_EQ(heard.samples[static_cast<size_t>(2 * f)], a.samples[static_cast<size_t>(2 * f)]);
  // Frame 44100 + 11025 lies in the middle of the converted b, away from its edges and past its
  // own fade-in, where both channels should sit near 8000 (within 1 %).
  const int64_t mid = 44100 + 11025;
  EXPECT_NEAR(heard.samples[static_cast<size_t>(2 * mid)], 8000, 80);
  EXPECT_NEAR(heard.samples[static_cast<size_t>(2 * mid + 1)], 8000, 80);
}

}  // namespace
}  // namespace lyravox
