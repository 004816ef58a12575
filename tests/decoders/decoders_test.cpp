// Every own decoder against a reference decoder: lossless formats bit-exact,
// lossy formats in length and within their tolerance; seeking in every format
// lands within one frame of the target.
#include <gtest/gtest.h>

#include "platform/text/encoding.h"
#include "tests/decoders/decode_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::Generated;

std::filesystem::path Fixture(const std::string& name) {
  return name.rfind("audio/", 0) == 0 ? DataFile(name) : Generated(name);
}

struct LosslessCase {
  const char* file;
  const char* name;          // StreamInfo name
  const char* ffmpeg_format; // the PCM we must deliver, as ffmpeg writes it
  int bits;
};

TEST(Decoders, LosslessFormatsAreBitExact) {
  const LosslessCase cases[] = {
      {"tone440_stereo_44k.flac", "FLAC", "s16le", 16},
      {"tone880_mono_48k.flac", "FLAC", "s16le", 16},
      {"tone440_s24.flac", "FLAC", "s16le", 16},  // 24-bit FLAC plays as 16-bit
      {"sweep.flac", "FLAC", "s16le", 16},
      {"tone440_stereo_44k.wv", "WAVPACK", "s16le", 16},
      {"tone880_mono_48k.wv", "WAVPACK", "s16le", 16},
      {"tone440_s24.wv", "WAVPACK", "s16le", 16},
      {"sweep.wv", "WAVPACK", "s16le", 16},
      {"tone440_stereo_44k.tta", "TTA", "s16le", 16},
      {"tone880_mono_48k.tta", "TTA", "s16le", 16},
      {"tone440_id3v2.tta", "TTA", "s16le", 16},  // behind a 2-KiB ID3v2 tag
      {"tone440_u8.tta", "TTA", "u8", 8},         // 8-bit stays 8-bit, unsigned
      {"tone440_s24.tta", "TTA", "s24le", 24},
      {"sweep.tta", "TTA", "s16le", 16},
      {"audio/picard-test.tta", "TTA", "s16le", 16},
      {"audio/mac399-stereo16-notags.ape", "APE", "s16le", 16},
      {"audio/mono-8k-two-frames.ape", "APE", "s16le", 16},
      {"audio/id3v2-apev2-id3v1-48k.ape", "APE", "s16le", 16},
      {"audio/silence-44-s.tak", "TAK", "s16le", 16},
      {"audio/has-tags.tak", "TAK", "s16le", 16},
      {"audio/picard-test.tak", "TAK", "s16le", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::Decoded d = test::DecodeAll(Fixture(c.file));
    ASSERT_EQ(d.open, kSOk);
    EXPECT_EQ(d.info.Name(), U16(c.name));
    EXPECT_EQ(d.format.bits_per_sample, c.bits);
    std::vector<uint8_t> ref = test::FfmpegPcm(Fixture(c.file), c.ffmpeg_format);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(d.pcm.size(), ref.size());
    EXPECT_TRUE(d.pcm == ref) << "PCM differs from ffmpeg's";
  }
}

struct LossyCase {
  const char* file;
  const char* name;
  bool mpcdec;          // reference: mpcdec (else ffmpeg)
  int64_t ref_offset;   // frames of the reference before our first frame
  int64_t frames;       // frames we must deliver
  double min_snr;       // dB, channel 0
};

TEST(Decoders, LossyFormatsMatchTheReferenceDecoder) {
  // Sources: tone440 66150 frames, tone880 48000, sweep 132300. Bare AAC
  // streams deliver every frame, the encoder's priming frame included, as
  // ffmpeg does; MP4 ends at the duration the container states.
  const LossyCase cases[] = {
      {"tone440_stereo_44k.mp3", "MP3", false, 0, 66150, 60},
      {"tone440_vbr.mp3", "MP3", false, 0, 66150, 60},
      {"tone880_mono_48k.mp3", "MP3", false, 0, 48000, 60},
      {"tone440_id3v2.mp3", "MP3", false, 0, 66150, 60},
      {"sweep.mp3", "MP3", false, 0, 132300, 60},
      {"tone440_stereo_44k.mp2", "MP2", false, 0, 66816, 60},
      {"tone440_stereo_44k.ogg", "OGG", false, 0, 66150, 60},
      {"sweep.ogg", "OGG", false, 0, 132300, 60},
      {"tone440_stereo_44k.mpc", "MUSEPACK", true, 0, 66150, 90},
      {"tone880_mono_48k.mpc", "MUSEPACK", true, 0, 48000, 90},
      {"audio/click-sv7.mpc", "MUSEPACK", true, 0, 2717, 90},
      {"audio/sv7-48k-id3v2-apev2-id3v1.mpc", "MUSEPACK", true, 0, 68546, 90},
      {"audio/sv8-short.mpc", "MUSEPACK", true, 0, 24000, 90},
      {"tone440_stereo_44k.aac", "AAC ADTS", false, 0, 67584, 50},
      {"tone880_mono_48k.aac", "AAC ADTS", false, 0, 49152, 50},
      {"sweep.aac", "AAC ADTS", false, 0, 134144, 40},
      {"tone440_stereo_44k.m4a", "MP4", false, 0, 66150, 50},
      {"tone880_mono_48k.m4a", "MP4", false, 0, 48000, 50},
      {"sweep.m4a", "MP4", false, 0, 132300, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::Decoded d = test::DecodeAll(Fixture(c.file));
    ASSERT_EQ(d.open, kSOk);
    EXPECT_EQ(d.info.Name(), U16(c.name));
    EXPECT_EQ(d.format.bits_per_sample, 16);
    EXPECT_EQ(int64_t(d.Frames()), c.frames);
    std::vector<uint8_t> ref = c.mpcdec ? test::MpcdecPcm(Fixture(c.file)) : test::FfmpegPcm(Fixture(c.file));
    ASSERT_FALSE(ref.empty());
    // ffmpeg keeps mono AAC mono where FAAD2 gives two equal channels.
    int ref_channels = c.mpcdec ? d.format.channels : test::FfprobeChannels(Fixture(c.file));
    double snr = test::SnrDb(test::Samples16(d.pcm), d.format.channels, test::Samples16(ref), ref_channels,
                             c.ref_offset);
    EXPECT_GE(snr, c.min_snr);
  }
}

struct SeekCase {
  const char* file;
  int64_t frame_length;  // the format's frame, in PCM frames
  bool exact;            // lossless: the PCM after the seek is the whole's, byte for byte
};

// Seeks to a few places and compares with the decoded whole.
TEST(Decoders, SeekingLandsWithinOneFrame) {
  const SeekCase cases[] = {
      {"sweep.flac", 4608, true},
      {"sweep.wv", 22050, true},
      {"sweep.tta", 46080, true},
      {"audio/mac399-stereo16-notags.ape", 73728, true},
      {"audio/silence-44-s.tak", 5512, true},
      {"audio/picard-test.tak", 5512, true},
      {"audio/mono-8k-two-frames.ape", 73728, true},
      {"sweep.mp3", 1152, false},
      {"sweep.mp2", 1152, false},
      {"sweep.ogg", 2048, false},
      {"sweep.mpc", 1152, false},
      {"sweep.aac", 1024, false},
      {"audio/he-aac-adts.aac", 2048, false},  // SBR: 2048 samples a frame
      {"sweep.m4a", 1024, false},
  };
  for (const auto& c : cases) {
    test::Decoded whole = test::DecodeAll(Fixture(c.file));
    ASSERT_EQ(whole.open, kSOk) << c.file;
    int channels = whole.format.channels;
    std::vector<int16_t> all = test::Samples16(whole.pcm);
    int32_t length_ms = int32_t(whole.Frames() * 1000 / whole.format.samples_per_sec);
    for (int32_t ms : {250, 1234, 2900, length_ms * 2 / 5, length_ms - 5}) {
      SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(ms) + " ms");
      int64_t target = int64_t(whole.format.samples_per_sec) * ms / 1000;
      if (target >= int64_t(whole.Frames())) continue;
      test::Decoded part = test::DecodeAll(Fixture(c.file), {}, ms);
      ASSERT_EQ(part.seek, kSOk);
      std::vector<int16_t> got = test::Samples16(part.pcm);
      int64_t remaining = int64_t(whole.Frames()) - target;
      EXPECT_LE(std::abs(int64_t(part.Frames()) - remaining), c.frame_length);
      if (c.exact) {
        ASSERT_EQ(int64_t(part.Frames()), remaining);
        EXPECT_TRUE(std::equal(part.pcm.begin(), part.pcm.end(), whole.pcm.begin() + target * whole.format.block_align));
        continue;
      }
      double snr = 0;
      int64_t count = std::min<int64_t>(8192, int64_t(part.Frames()) - 2048);
      if (count < 1000) continue;  // too near the end to compare
      int64_t offset = test::BestOffset(got, all, channels, target, c.frame_length, 2048, count, &snr);
      // Within a frame is what playback needs; every decoder here lands on the
      // very sample, with the lossy ones decoding the same sound from there.
      EXPECT_LE(std::abs(offset), c.frame_length);
      EXPECT_EQ(offset, 0);
      EXPECT_GE(snr, 50) << "offset " << offset;
    }
  }
}

}  // namespace
}  // namespace lyravox
