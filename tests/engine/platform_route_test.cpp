// The platform route: FFmpeg for what it opens, FluidSynth for MIDI, archive
// members through a temporary file.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "engine/audio_graph.h"
#include "engine/source_route.h"
#include "io/archive_member.h"
#include "platform/audio/midi_file.h"
#include "platform/audio/pcm_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"
#include "wav_util.h"

namespace lyravox {
namespace {

// Encodes v as a MIDI variable-length quantity: seven bits per byte, most significant group first,
// with the high bit set on every byte but the last. For example, 480 = 3·128 + 96 gives 0x83 0x60.
std::string Vlq(uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>((v & 0x7F) | 0x80));
  return out;
}
// Writes the low n bytes of v big-endian and drops anything above them. For example, Be(500000, 3)
// yields 0x07 0xA1 0x20 for a three-byte tempo.
std::string Be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// Format 0, 480 ticks a quarter: four quarter notes at 120 bpm, then the
// tempo halves for two more (2 s + 2 s).
std::string SmallMidi() {
  // A tempo meta event of 500000 µs per quarter (120 bpm) at tick 0, then program change 0 on
  // channel 0. The two-byte string is built with an explicit length because its second byte is
  // zero.
  std::string ev = Vlq(0) + "\xFF\x51\x03" + Be(500000, 3) + Vlq(0) + std::string("\xC0\x00", 2);
  for (int i = 0; i < 6; ++i) {
    // Before the fifth note the tempo becomes 1,000,000 µs a quarter. Four quarters at 0.5 s plus
    // two at 1 s make the 4 s the test expects.
    if (i == 4) ev += Vlq(0) + "\xFF\x51\x03" + Be(1000000, 3);
    // Each note is a note-on at delta 0 with velocity 0x64, then a note-off 480 ticks later.
    // Pitches run from 60 to 65. The trailing zero velocity goes in through std::string(1, '\0')
    // so the byte is kept.
    ev += Vlq(0) + "\x90" + static_cast<char>(60 + i) + "\x64" + Vlq(480) + "\x80" + static_cast<char>(60 + i) + std::string(1, '\0');
  }
  // An end-of-track meta event, built with an explicit length so its zero length byte stays in the
  // data.
  ev += Vlq(0) + std::string("\xFF\x2F\x00", 3);
  // The header chunk has length 6, format 0, one track and 480 ticks a quarter. The track chunk's
  // length is the size of the event bytes.
  return "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(480, 2) + "MTrk" + Be(static_cast<uint32_t>(ev.size()), 4) + ev;
}

// Reverses Be's four bytes to give the little-endian sizes that RIFF chunks use.
std::string Le32(uint32_t v) { std::string s = Be(v, 4); return std::string(s.rbegin(), s.rend()); }

TEST(MidiFile, TempoMapAndRmiWrapper) {
  const std::string smf = SmallMidi();
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(smf.data()), smf.size());
  const auto timing = ParseMidiTiming(bytes);
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->end_tick, 6 * 480);
  EXPECT_DOUBLE_EQ(timing->LengthSeconds(), 4.0);
  // The first 2 s cover 4·480 ticks at 120 bpm. The remaining second, at one quarter a second,
  // adds 480, giving 2400.
  EXPECT_EQ(timing->TickAt(3.0), 5 * 480);  // 2 s at 120 bpm, then a quarter a second
  // Tick 2160 is four quarters (2 s) plus half a quarter at 1 s a quarter, which is 2.5 s.
  EXPECT_DOUBLE_EQ(timing->SecondsAt(4 * 480 + 240), 2.5);

  // The RIFF size counts "RMID" (4 bytes) plus the data chunk header (8 bytes) plus the SMF
  // itself, hence smf.size() + 12.
  const std::string rmi = "RIFF" + Le32(static_cast<uint32_t>(smf.size() + 12)) + "RMIDdata" + Le32(static_cast<uint32_t>(smf.size())) + smf;
  const auto found = FindSmfData(std::span(reinterpret_cast<const uint8_t*>(rmi.data()), rmi.size()));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), smf.size());

  // Damaged files: cut anywhere, they parse to nothing or to what is whole.
  for (size_t cut = 0; cut < smf.size(); ++cut) {
    // Tries every proper prefix, from 0 bytes to size − 1. A result is allowed, but it may never
    // claim more ticks than the whole file holds.
    const auto t = ParseMidiTiming(bytes.first(cut));
    if (t) {
      EXPECT_LE(t->end_tick, 6 * 480);
    }
  }
  // The data chunk claims a size far past the end of the buffer, so FindSmfData has to give
  // nothing rather than read beyond it.
  const std::string bad_rmi = "RIFF" + Le32(100) + "RMIDdata" + Le32(0xFFFFFF00u) + smf;
  EXPECT_FALSE(FindSmfData(std::span(reinterpret_cast<const uint8_t*>(bad_rmi.data()), bad_rmi.size())));
}

TEST(PlatformRoute, MidiRendersWithTheSoundFont) {
  // With no SoundFont installed the test is skipped rather than failed.
  if (FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  test::TempDir dir;
  test::WriteFile(dir / "song.MID", SmallMidi());
  StreamInfo info;
  uint64_t frames = 0;
  std::string route;
  ASSERT_TRUE(DecodeToWav(Utf8ToUtf16((dir / "song.MID").string()), u"", (dir / "out.wav").string(), 0, &info, &frames, &route));
  EXPECT_EQ(route, "platform");
  EXPECT_EQ(info.Name(), u"MID");
  EXPECT_EQ(info.sample_rate, 44100);
  // Four seconds of notes at 44100 Hz set the floor. Up to 6 s is allowed so the last note can
  // ring out.
  EXPECT_GE(frames, 4u * 44100);
  EXPECT_LE(frames, 6u * 44100);  // the last note rings out, then it ends
  test::Pcm pcm;
  ASSERT_TRUE(test::ReadWav((dir / "out.wav").string(), &pcm));
  int peak = 0;
  for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 300);

  // The graph's length comes from the tempo map; a seek lands in the second half.
  AudioOutput output(RealClock(), CreateNullSink(RealClock()));
  AudioGraph graph(RealClock(), output);
  ASSERT_TRUE(graph.Open(Utf8ToUtf16((dir / "song.MID").string()), u""));
  // Four seconds come out as 40,000,000, so Length and Seek count 100-ns units. The seek to
  // 30000000 is 3 s, inside the slower second half.
  EXPECT_EQ(graph.Length(), 40000000);
  EXPECT_TRUE(graph.Seek(30000000));
  EXPECT_EQ(graph.Position(), 30000000);
}

TEST(PlatformRoute, ArchiveMembersPlayFromATemporaryFileThatCloseDeletes) {
  test::TempDir dir;
  test::WriteWav((dir / "tone.wav").string(), test::Tone(44100, 2, 0.5, 500));
  // Changing into the folder first keeps the member names bare. The second zip call adds to the
  // same archive.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q pack.zip tone.wav").c_str()), 0);
  fs::copy_file(test::Generated("tags.wma"), dir / "song.wma");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q pack.zip song.wma").c_str()), 0);
  const std::u16string zip = Utf8ToUtf16((dir / "pack.zip").string());

  SetUiThread();
  std::vector<std::pair<uintptr_t, intptr_t>> progress;
  Subscription heard = Events<ArchiveProgress>().Subscribe(
      [&](const ArchiveProgress& e) { progress.emplace_back(static_cast<uintptr_t>(e.done), static_cast<intptr_t>(e.total)); });
  SetExtractProgressReported(true);

  AudioOutput output(RealClock(), CreateNullSink(RealClock()));
  AudioGraph graph(RealClock(), output);
  // A temporary name is ~LVMUS, then hex digits, then the member's extension in upper case.
  const std::regex name(R"(~LVMUS[0-9a-f]+\.(WAV|WMA))");
  for (const char16_t* member : {u"tone.wav", u"song.wma"}) {
    progress.clear();
    ASSERT_TRUE(graph.Open(member, zip));
    const std::string temp = Utf16ToUtf8(graph.TemporaryPath());
    EXPECT_TRUE(std::regex_match(fs::path(temp).filename().string(), name)) << temp;
    EXPECT_EQ(fs::path(temp).parent_path(), TempFolder());
    EXPECT_TRUE(fs::exists(temp));
    ASSERT_FALSE(progress.empty());
    // The last progress event has done equal to total, and that total matches the size of the
    // extracted file.
    EXPECT_EQ(static_cast<intptr_t>(progress.back().first), progress.back().second);
    EXPECT_EQ(static_cast<uintmax_t>(progress.back().second), fs::file_size(temp));
    EXPECT_STREQ(graph.Route(), "platform");
    EXPECT_GT(graph.Length(), 0);
    graph.Close();
    // Close removes the temporary file it opened from.
    EXPECT_FALSE(fs::exists(temp));
  }
  EXPECT_FALSE(graph.Open(u"absent.wav", zip));
  EXPECT_TRUE(graph.TemporaryPath().empty());
  // Measuring a duration unpacks in the background: no spinner for it.
  progress.clear();
  // DispatchMessages delivers anything queued before the check, so an empty list means no progress
  // was posted at all.
  EXPECT_GT(MeasureTrackDuration(u"tone.wav", zip), 0);
  DispatchMessages();
  EXPECT_TRUE(progress.empty());
  ASSERT_TRUE(graph.Open(u"tone.wav", zip));  // and the player's own unpacking reports again
  EXPECT_FALSE(progress.empty());
  graph.Close();
  SetExtractProgressReported(false);
  heard.Reset();
}

TEST(PlatformRoute, DecodeCommandNamesTheRoute) {
  test::TempDir dir;
  test::WriteWav((dir / "a.wav").string(), test::Tone(8000, 1, 1.0, 300));
  std::string out;
  // The expected 6000 frames equal 8000 Hz × 0.75 s, which is what is left after seeking 250 ms
  // into the one-second tone.
  ASSERT_EQ(test::RunCli("decode " + (dir / "a.wav").string() + " --seek 250 --out " + (dir / "o.wav").string(), &out), 0);
  EXPECT_NE(out.find("\"name\":\"WAV\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"sample_rate\":8000"), std::string::npos);
  EXPECT_NE(out.find("\"channel_mode\":4"), std::string::npos);
  EXPECT_NE(out.find("\"route\":\"platform\""), std::string::npos);
  EXPECT_NE(out.find("\"frames\":6000"), std::string::npos);
  ASSERT_EQ(test::RunCli("decode " + test::Generated("tone440_stereo_44k.mp3").string(), &out), 0);
  // An MP3 takes the own decoder route, not the platform route.
  EXPECT_NE(out.find("\"route\":\"own\""), std::string::npos) << out;
  // A missing input gives exit status 1.
  EXPECT_EQ(test::RunCli("decode " + (dir / "missing.wav").string(), &out), 1);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one past each match, so overlapping matches count. For example, "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A module that is missing, not a library, or another module: the files that
// need it fail to open with one line on stderr; an MP3 plays as it always does.
TEST(FeatureModules, WithoutThemOnlyTheFilesThatNeedThemFail) {
  // The folder of the built CLI, where the real module libraries sit.
  const fs::path built = fs::path(LYRAVOX_CLI).parent_path();
  const std::string mp3 = "decode " + test::Generated("tone440_stereo_44k.mp3").string();
  std::string as_usual, out, err;
  ASSERT_EQ(test::RunCli(mp3, &as_usual), 0);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> install;  // into modules/
    std::string why;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "(liblyravox_ffmpeg.so not found)"},
      {"not a library", [](const fs::path& m) { test::WriteFile(m / "liblyravox_ffmpeg.so", "not ELF"); }, "(dlopen: "},
      {"another module",
       [&](const fs::path& m) { fs::copy_file(built / "liblyravox_midi.so", m / "liblyravox_ffmpeg.so"); },
       "liblyravox_ffmpeg.so is another module)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directories(dir / "modules");
    c.install(dir / "modules");
    // The platform route and the own decoders that read through FFmpeg.
    for (const char* file : {"tone440_stereo_44k.wav", "tone440_stereo_44k.m4a", "tone440_stereo_44k.tta"}) {
      SCOPED_TRACE(file);
      // Each of these files needs FFmpeg, so decoding fails with exit status 1. Stderr must carry
      // exactly one notice, followed by the case's reason.
      EXPECT_EQ(test::RunCliWithModulesIn(dir / "modules", "decode " + test::Generated(file).string(), &out, &err), 1);
      EXPECT_EQ(Count(err, "LyraVox: FFmpeg support is not available "), 1u) << err;
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
    // The MP3 decode does not touch the module, so its output matches the usual run and stderr
    // stays empty.
    EXPECT_EQ(test::RunCliWithModulesIn(dir / "modules", mp3, &out, &err), 0);
    EXPECT_EQ(out, as_usual);
    EXPECT_EQ(err, "");
  }
  if (FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  test::TempDir dir;
  test::WriteFile(dir / "song.mid", SmallMidi());
  // dir/modules is never created here, so the MIDI module is reported as not found.
  EXPECT_EQ(test::RunCliWithModulesIn(dir / "modules", "decode " + (dir / "song.mid").string(), &out, &err), 1);
  EXPECT_EQ(Count(err, "LyraVox: MIDI support (FluidSynth) is not available (liblyravox_midi.so not found)"), 1u) << err;
}

// The player skips an entry whose library is missing, as any unplayable one.
TEST(FeatureModules, ThePlayerSkipsTheEntriesThatNeedAMissingOne) {
  test::TempDir dir;
  const std::string mp3 = test::Generated("tone440_stereo_44k.mp3").string();
  const std::string wav = test::Generated("tone550_mono_44k.wav").string();
  std::string alone, out, err;
  ASSERT_EQ(test::RunCli("render " + mp3, &alone), 0);
  // Keeps only the last "{"frames":" object, the summary of the render.
  const std::string frames = alone.substr(alone.rfind("{\"frames\":"));
  // No modules folder exists, so both WAV entries are skipped and only the MP3 is rendered. The
  // frame count then equals the MP3 alone, and the notice appears once for the two WAVs.
  ASSERT_EQ(test::RunCliWithModulesIn(dir / "modules", "render " + wav + " " + mp3 + " " + wav, &out, &err), 0);
  EXPECT_EQ(out.substr(out.rfind("{\"frames\":")), frames);
  EXPECT_EQ(Count(err, "LyraVox: FFmpeg support is not available"), 1u) << err;
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

TEST(DurationProbe, MeasuresThroughTheGraphService) {
  test::TempDir dir;
  test::WriteWav((dir / "a.wav").string(), test::Tone(22050, 1, 1.2, 300));
  test::WriteFile(dir / "b.wav", "no sound here");
  EXPECT_EQ(MeasureTrackDuration(Utf8ToUtf16((dir / "a.wav").string()), u""), 1200);
  // A file that is not sound measures as -1. The playable ones measure in milliseconds, such as
  // 1200 for a 1.2 s tone.
  EXPECT_EQ(MeasureTrackDuration(Utf8ToUtf16((dir / "b.wav").string()), u""), -1);
  EXPECT_EQ(MeasureTrackDuration(test::Generated("tone440_stereo_44k.mp3").u16string(), u""), 1500);
}

}  // namespace
}  // namespace lyravox
