// The source filter: routing by extension, the ASF sniff, the output pin, the
// buffers it fills, seeking, and archive members decoded from memory.
#include "engine/decoder_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/source_route.h"
#include "io/archive_member.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "tests/io/archive_builders.h"
#include "tests/decoders/decode_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::Generated;
using test::TempDir;

// The cases fix that the extension is folded to upper case, that only the last extension of the
// name counts (song.mp3.wav is WAV, which has no own decoder), and that a dot in a folder name, a
// URL host or no dot at all gives an empty extension.
TEST(DecoderSource, ExtensionRule) {
  struct Case {
    std::u16string path, extension;
    DecoderType type;
  } cases[] = {
      {u"song.mp3", u"MP3", kDecoderMpeg},
      {u"song.MP3", u"MP3", kDecoderMpeg},
      {u"/music/a.b/Song.Mp3", u"MP3", kDecoderMpeg},
      {u"song.mp3.wav", u"WAV", kDecoderNone},
      {u"a.flac", u"FLAC", kDecoderFlac},
      {u"a.mp+", u"MP+", kDecoderMusepack},
      {u"a.mp3pro", u"MP3PRO", kDecoderMpeg},
      {u"a.mac", u"MAC", kDecoderApe},
      {u"a.m4a", u"M4A", kDecoderAac},
      {u"a.wv", u"WV", kDecoderWavPack},
      {u"a.ac3", u"AC3", kDecoderNone},  // offered to the own source, which has no decoder for it
      {u"folder.v2/readme", u"", kDecoderNone},
      {u"C:\\music.d\\x", u"", kDecoderNone},
      {u"http://host.com:80", u"", kDecoderNone},
      {u"noextension", u"", kDecoderNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.extension) << U8(c.path);
    EXPECT_EQ(DecoderTypeForExtension(FileExtension(c.path)), c.type) << U8(c.path);
  }
}

TEST(DecoderSource, RoutesByExtensionAndContent) {
  TempDir dir;
  std::string mp3 = test::ReadFile(Generated("tone440_stereo_44k.mp3"));
  test::WriteFile(dir / "song.MP3", mp3);
  test::WriteFile(dir / "song.mp3.wav", mp3);
  // An Ogg the Vorbis decoder refuses: it is FLAC data.
  test::WriteFile(dir / "bad.ogg", test::ReadFile(Generated("tone440_stereo_44k.flac")));

  test::Decoded upper = test::DecodeAll(dir / "song.MP3");
  EXPECT_EQ(upper.open, kSOk);
  EXPECT_EQ(upper.Frames(), 66150u);

  StreamInfo info;
  info.SetName(u"WAV");
  HRESULT hr = kSOk;
  { DecoderSource s(&hr, &info, U16FromPath(dir / "song.mp3.wav")); }
  EXPECT_EQ(hr, kEFail);  // the graph goes on to the platform route
  EXPECT_EQ(info.Name(), u"WAV");

  // A refused file leaves the record as it was, for the platform route to fill.
  info.Reset();
  info.SetName(u"OGG");
  { DecoderSource s(&hr, &info, U16FromPath(dir / "bad.ogg")); }
  EXPECT_EQ(hr, kEFail);
  EXPECT_EQ(info.Name(), u"OGG");
  EXPECT_EQ(info.code, 0);
  // code and sample_rate still hold what Reset left, showing the refused open filled nothing in.
  EXPECT_EQ(info.sample_rate, 0);

  // An MP4 whose only track is not AAC.
  info.Reset();
  info.SetName(u"M4A");
  { DecoderSource s(&hr, &info, U16FromPath(Generated("tone440_alac.m4a"))); }
  EXPECT_EQ(hr, kEFail);
  EXPECT_EQ(info.Name(), u"M4A");

  // WMA data named .mp3: marked as ASF for the ASF route.
  info.Reset();
  info.SetName(u"MP3");
  { DecoderSource s(&hr, &info, U16FromPath(Generated("wma_named.mp3"))); }
  EXPECT_EQ(hr, kEFail);
  // Although the open fails, the sniff rewrites the name and sets the code, so the ASF route can
  // take the file.
  EXPECT_EQ(info.Name(), u"WMA");
  EXPECT_EQ(info.code, kStreamCodeAsf);

  info.Reset();
  { DecoderSource s(&hr, &info, U16FromPath(dir / "missing.mp3")); }
  EXPECT_EQ(hr, kEFail);
}

// Records the request and grants at most grant_ bytes per buffer, letting DecideBufferSize meet an
// allocator that gives less than it asks for.
class Allocator : public SampleAllocator {
 public:
  explicit Allocator(int32_t grant) : grant_(grant) {}
  HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override {
    asked = request;
    *actual = request;
    actual->buffer_size = std::min(request.buffer_size, grant_);
    return kSOk;
  }
  AllocatorProperties asked;

 private:
  int32_t grant_;
};

TEST(DecoderSource, OutputPin) {
  HRESULT hr = kEFail;
  StreamInfo info;
  DecoderSource source(&hr, &info, U16FromPath(Generated("tone880_mono_48k.flac")));
  ASSERT_EQ(hr, kSOk);
  EXPECT_EQ(source.decoder_type(), kDecoderFlac);
  EXPECT_EQ(source.Name(), u"Source");

  MediaType type;
  ASSERT_EQ(source.GetMediaType(0, &type), kSOk);
  EXPECT_EQ(type.major, MajorType::kAudio);
  EXPECT_EQ(type.sub, SubType::kPcm);
  ASSERT_TRUE(type.has_format);
  const WaveFormat& f = type.format;
  static_assert(sizeof(WaveFormat) == 40);
  EXPECT_EQ(f.format_tag, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samples_per_sec, 48000u);
  // 48000 frames per second times 2 bytes per mono 16-bit frame.
  EXPECT_EQ(f.avg_bytes_per_sec, 96000u);
  EXPECT_EQ(f.block_align, 2);
  EXPECT_EQ(f.bits_per_sample, 16);
  EXPECT_EQ(f.cb_size, 22);
  EXPECT_EQ(f.valid_bits_per_sample, 16);
  EXPECT_EQ(f.channel_mask, 0x107u);
  EXPECT_EQ(f.sub_format, kPcmSubFormat);
  // Index -1 is accepted as well; 1 is past the single offered type.
  EXPECT_EQ(source.GetMediaType(-1, &type), kSOk);
  EXPECT_EQ(source.GetMediaType(1, &type), kEInvalidArg);

  MediaType other = PcmMediaType(f);
  EXPECT_EQ(source.CheckMediaType(other), kSOk);
  other.has_format = false;
  // A type without a format block is accepted; a different rate, depth, subtype or major type is
  // refused.
  EXPECT_EQ(source.CheckMediaType(other), kSOk);
  other = PcmMediaType(f);
  other.format.samples_per_sec = 44100;
  EXPECT_NE(source.CheckMediaType(other), kSOk);
  other = PcmMediaType(f);
  other.format.bits_per_sample = 24;
  EXPECT_NE(source.CheckMediaType(other), kSOk);
  other = PcmMediaType(f);
  other.sub = SubType::kOther;
  EXPECT_NE(source.CheckMediaType(other), kSOk);
  other = PcmMediaType(f);
  other.major = MajorType::kVideo;
  EXPECT_NE(source.CheckMediaType(other), kSOk);

  Allocator full(1 << 20), short_one(32768);
  AllocatorProperties request;
  EXPECT_EQ(source.DecideBufferSize(&full, &request), kSOk);
  EXPECT_EQ(full.asked.buffers, 1);
  EXPECT_EQ(full.asked.buffer_size, 65536);
  // 32768 bytes is below the 65536 the source asks for, so the source refuses the allocator.
  EXPECT_EQ(source.DecideBufferSize(&short_one, &request), kEFail);

  // Duration: total frames x 10^7 / rate.
  EXPECT_EQ(source.Duration(), 48000LL * 10000000 / 48000);
}

TEST(DecoderSource, FillBufferMarksDiscontinuitiesAndEnds) {
  HRESULT hr = kEFail;
  StreamInfo info;
  DecoderSource source(&hr, &info, U16FromPath(Generated("tone440_stereo_44k.flac")));
  ASSERT_EQ(hr, kSOk);
  MediaSample sample(kSourceBufferSize);
  std::vector<bool> discontinuities;
  std::vector<int32_t> lengths;
  source.OnThreadStartPlay();
  while (true) {
    sample.Reset();
    HRESULT r = source.FillBuffer(&sample);
    if (r != kSOk) {
      EXPECT_EQ(r, kEAbort);
      break;
    }
    EXPECT_TRUE(sample.IsSyncPoint());
    discontinuities.push_back(sample.IsDiscontinuity());
    lengths.push_back(sample.ActualDataLength());
  }
  // 66150 frames of 16-bit stereo at 4 bytes each: four full buffers of 65536 (262144 bytes) and a
  // last one of 2456.
  ASSERT_EQ(lengths.size(), 5u);  // 264600 bytes in 65536-byte buffers
  EXPECT_EQ(lengths[0], 65536);
  EXPECT_EQ(lengths[4], 264600 - 4 * 65536);
  EXPECT_EQ(discontinuities, (std::vector<bool>{true, false, false, false, false}));
  // Once at the end, further calls keep returning kEAbort instead of starting over.
  EXPECT_EQ(source.FillBuffer(&sample), kEAbort);

  // A seek marks the next sample again, and so does a new start.
  ASSERT_EQ(source.ChangeStart(5000000), kSOk);
  sample.Reset();
  ASSERT_EQ(source.FillBuffer(&sample), kSOk);
  EXPECT_TRUE(sample.IsDiscontinuity());
  int64_t start = 0, end = 0;
  ASSERT_EQ(sample.GetMediaTime(&start, &end), kSOk);
  EXPECT_EQ(start, 22050);
  sample.Reset();
  ASSERT_EQ(source.FillBuffer(&sample), kSOk);
  EXPECT_FALSE(sample.IsDiscontinuity());
  // A new start marks the next sample as a discontinuity even without a seek.
  source.OnThreadStartPlay();
  sample.Reset();
  ASSERT_EQ(source.FillBuffer(&sample), kSOk);
  EXPECT_TRUE(sample.IsDiscontinuity());

  // Two seeks in a row, the second back to the start.
  ASSERT_EQ(source.ChangeStart(10000000), kSOk);
  // Only the last seek counts: the next sample starts at frame 0.
  ASSERT_EQ(source.ChangeStart(0), kSOk);
  sample.Reset();
  ASSERT_EQ(source.FillBuffer(&sample), kSOk);
  EXPECT_TRUE(sample.IsDiscontinuity());
  ASSERT_EQ(sample.GetMediaTime(&start, &end), kSOk);
  EXPECT_EQ(start, 0);
}

TEST(DecoderSource, SeekPastTheEnd) {
  test::Decoded whole = test::DecodeAll(Generated("sweep.mp3"));
  ASSERT_EQ(whole.open, kSOk);
  // MP3: the decoder is replaced and playback starts again from the beginning.
  HRESULT hr = kEFail;
  StreamInfo info;
  DecoderSource mp3(&hr, &info, U16FromPath(Generated("sweep.mp3")));
  ASSERT_EQ(hr, kSOk);
  MediaSample sample(kSourceBufferSize);
  ASSERT_EQ(mp3.ChangeStart(10000000), kSOk);
  // Past the end, the MP3 source answers kSFalse and resets start to 0; the PCM that follows
  // equals a full decode from the beginning, its first sample marked as a discontinuity.
  EXPECT_EQ(mp3.ChangeStart(mp3.Duration() + 50000000), kSFalse);
  EXPECT_EQ(mp3.start(), 0);
  std::vector<uint8_t> pcm;
  while (true) {
    sample.Reset();
    if (mp3.FillBuffer(&sample) != kSOk) break;
    if (pcm.empty()) {
      EXPECT_TRUE(sample.IsDiscontinuity());
    }
    pcm.insert(pcm.end(), sample.Pointer(), sample.Pointer() + sample.ActualDataLength());
  }
  EXPECT_TRUE(pcm == whole.pcm);
  EXPECT_EQ(info.Name(), u"MP3");

  // Other formats refuse and stay where they were.
  DecoderSource flac(&hr, &info, U16FromPath(Generated("sweep.flac")));
  ASSERT_EQ(hr, kSOk);
  ASSERT_EQ(flac.ChangeStart(20000000), kSOk);
  // The refused seek keeps the earlier 2 s position, frame 88200 at 44100 Hz.
  EXPECT_EQ(flac.ChangeStart(flac.Duration() + 10000000), kEFail);
  sample.Reset();
  ASSERT_EQ(flac.FillBuffer(&sample), kSOk);
  int64_t start = 0, end = 0;
  sample.GetMediaTime(&start, &end);
  EXPECT_EQ(start, 88200);
}

// The members are decoded from memory: nothing appears in the temporary folder.
TEST(DecoderSource, ArchiveMembersDecodeFromMemory) {
  TempDir dir;
  std::string mp3 = test::ReadFile(Generated("tone440_stereo_44k.mp3"));
  std::string flac = test::ReadFile(Generated("tone880_mono_48k.flac"));
  test::WriteFile(dir / "album.rar", test::MakeStoredRar4({{"readme.txt", "hello"}, {"CD1\\Track 01.mp3", mp3},
                                                          {"CD1\\Track 02.flac", flac}}));
  test::ArchiveItem zipped("music/track.flac", flac);
  ASSERT_TRUE(test::MakeZip(dir / "album.zip", {zipped}));
  TempDir tmp;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  // TMPDIR points at an empty folder only while the members decode, and is restored before any
  // ASSERT can leave the test early while it still names tmp.
  setenv("TMPDIR", tmp.path().c_str(), 1);

  test::Decoded a = test::DecodeMember(dir / "album.rar", "CD1\\Track 01.mp3");
  // Matches "CD1\\Track 02.flac" although the separator and the case differ.
  test::Decoded b = test::DecodeMember(dir / "album.rar", "cd1/track 02.FLAC");
  test::Decoded c = test::DecodeMember(dir / "album.zip", "music/track.flac");
  test::Decoded missing = test::DecodeMember(dir / "album.rar", "CD1\\Track 03.mp3");

  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  ASSERT_EQ(a.open, kSOk);
  ASSERT_EQ(b.open, kSOk);
  ASSERT_EQ(c.open, kSOk);
  EXPECT_EQ(missing.open, kEFail);
  EXPECT_TRUE(a.pcm == test::DecodeAll(Generated("tone440_stereo_44k.mp3")).pcm);
  EXPECT_TRUE(b.pcm == test::DecodeAll(Generated("tone880_mono_48k.flac")).pcm);
  // The same FLAC data from a RAR and from a ZIP gives identical PCM.
  EXPECT_TRUE(c.pcm == b.pcm);
}

TEST(DecoderSource, StreamInfoOfEachFormat) {
  struct Case {
    const char* file;
    const char16_t* name;
    int32_t bitrate, sample_rate, channel_mode, bitrate_mode;
  } cases[] = {
      {"tone440_stereo_44k.mp3", u"MP3", 128, 44100, kJointStereo, kCbr},
      {"tone880_mono_48k.mp3", u"MP3", 64, 48000, kMono, kCbr},
      {"tone440_stereo_44k.mp2", u"MP2", 192, 44100, kStereo, kCbr},
      {"tone440_stereo_44k.flac", u"FLAC", 0, 0, kChannelUnknown, kBitrateUnknown},
      {"tone880_mono_48k.ogg", u"OGG", -1, 48000, kMono, kVbr},
      {"tone440_stereo_44k.mpc", u"MUSEPACK", -1, 44100, kJointStereo, kBitrateUnknown},
      {"tone440_stereo_44k.wv", u"WAVPACK", -1, 44100, kStereo, kBitrateUnknown},
      {"tone880_mono_48k.tta", u"TTA", 0, 48000, kMono, kBitrateUnknown},
      {"tone440_stereo_44k.m4a", u"MP4", -1, 44100, kChannelUnknown, kBitrateUnknown},
      {"tone440_stereo_44k.aac", u"AAC ADTS", 127, 44100, kChannelUnknown, kBitrateUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    HRESULT hr = kEFail;
    StreamInfo info;
    DecoderSource source(&hr, &info, U16FromPath(Generated(c.file)));
    ASSERT_EQ(hr, kSOk);
    EXPECT_EQ(info.Name(), c.name);
    // For variable or computed bitrates the case gives -1 and only a plausible value above 16 is
    // required.
    if (c.bitrate >= 0) {
      EXPECT_EQ(info.bitrate, c.bitrate);
    } else {
      EXPECT_GT(info.bitrate, 16);
    }
    EXPECT_EQ(info.sample_rate, c.sample_rate);
    EXPECT_EQ(info.channel_mode, c.channel_mode);
    EXPECT_EQ(info.bitrate_mode, c.bitrate_mode);
    // Only the ADTS AAC file may be unseekable.
    EXPECT_TRUE(info.seekable || std::string(c.file).ends_with(".aac"));
    EXPECT_FALSE(info.length_unknown);
  }
}

// Streamed encodes that do not know their length play to the end of their data.
TEST(DecoderSource, FilesWithoutALengthPlayToTheirEnd) {
  for (const char* file : {"tone440_piped.flac", "tone440_piped.wv"}) {
    SCOPED_TRACE(file);
    test::Decoded d = test::DecodeAll(Generated(file));
    ASSERT_EQ(d.open, kSOk);
    EXPECT_TRUE(d.info.length_unknown);
    EXPECT_FALSE(d.info.seekable);
    EXPECT_TRUE(d.ended);
    // The streamed encodes must give exactly ffmpeg's PCM of the WAV they were made from.
    EXPECT_TRUE(d.pcm == test::FfmpegPcm(Generated("tone440_stereo_44k.wav")));
  }
}

// The bitrate follows the frames while a VBR file plays.
TEST(DecoderSource, BitrateUpdatesWhilePlaying) {
  for (const char* file : {"tone440_vbr.mp3", "sweep.ogg", "sweep.wv"}) {
    SCOPED_TRACE(file);
    HRESULT hr = kEFail;
    StreamInfo info;
    DecoderSource source(&hr, &info, U16FromPath(Generated(file)));
    ASSERT_EQ(hr, kSOk);
    std::set<int32_t> seen{info.bitrate};
    // A 4096-byte sample means many fills per second of audio, so each change of bitrate the
    // source writes into info can be seen; seen starts with the bitrate known at open.
    MediaSample sample(4096);
    while (source.FillBuffer(&sample) == kSOk) {
      seen.insert(info.bitrate);
      sample.Reset();
    }
    EXPECT_GT(seen.size(), 1u);
  }
}

// Unpacking a member for the player publishes its progress.
TEST(DecoderSource, ArchiveMemberUnpackingReportsItsProgress) {
  TempDir dir;
  const std::string flac = test::ReadFile(Generated("tone880_mono_48k.flac"));
  ASSERT_TRUE(test::MakeZip(dir / "album.zip", {test::ArchiveItem("track.flac", flac)}));
  SetUiThread();
  std::vector<std::pair<uintptr_t, intptr_t>> progress;
  Subscription heard = Events<ArchiveProgress>().Subscribe(
      [&](const ArchiveProgress& e) { progress.emplace_back(static_cast<uintptr_t>(e.done), static_cast<intptr_t>(e.total)); });
  // Reporting is on only while the source is constructed, so the unpacking and all its events
  // happen inside the constructor; info may be null here.
  SetExtractProgressReported(true);
  HRESULT hr = kEFail;
  DecoderSource source(&hr, nullptr, u"track.flac", U16FromPath(dir / "album.zip"));
  SetExtractProgressReported(false);
  // Unsubscribes before progress is checked.
  heard.Reset();
  ASSERT_EQ(hr, kSOk);
  ASSERT_FALSE(progress.empty());
  // The last event reports done and total both equal to the member's size.
  EXPECT_EQ(progress.back(), std::make_pair(static_cast<uintptr_t>(flac.size()), static_cast<intptr_t>(flac.size())));
}

}  // namespace
}  // namespace lyravox
