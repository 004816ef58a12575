// Bare AAC streams: the ID3v2 skip, the ADTS scan and its frame table, tags
// after the last frame, ADIF and headerless data; MP4 with 5.1 channels.
#include "engine/aac_stream.h"

#include <gtest/gtest.h>

#include "io/text_file_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/decoders/decode_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::Generated;
using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(AacStream, HeaderProbes) {
  Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x0F, 0x76};
  EXPECT_EQ(Id3v2TagSize(id3), 2048u);
  EXPECT_EQ(Id3v2TagSize(Bytes(id3.begin(), id3.begin() + 9)), 0u);
  EXPECT_EQ(Id3v2TagSize(B("ID4\3\0\0\0\0\0\1")), 0u);

  EXPECT_TRUE(IsAdtsSync(Bytes{0xFF, 0xF1}));
  EXPECT_TRUE(IsAdtsSync(Bytes{0xFF, 0xF9}));
  EXPECT_FALSE(IsAdtsSync(Bytes{0xFF, 0xFB}));  // MPEG audio layer 3
  EXPECT_FALSE(IsAdtsSync(Bytes{0xFF}));

  EXPECT_TRUE(StartsWithTrailingTag(B("TAGx")));
  EXPECT_FALSE(StartsWithTrailingTag(B("TAG")));
  EXPECT_TRUE(StartsWithTrailingTag(B("LYRICSBEGIN1")));
  EXPECT_FALSE(StartsWithTrailingTag(B("LYRICSBEGIN")));
  EXPECT_TRUE(StartsWithTrailingTag(B("APETAGEX\1")));
  EXPECT_FALSE(StartsWithTrailingTag(B("APETAGEX")));

  EXPECT_EQ(AacSampleRateOfIndex(4), 44100);
  EXPECT_EQ(AacSampleRateOfIndex(12), 7350);
  EXPECT_EQ(AacSampleRateOfIndex(13), 0);

  std::string adif = test::ReadFile(DataFile("audio/adif-8s.aac"));
  EXPECT_EQ(AdifBitrate(B(adif.substr(0, 64))), 88000u);
  EXPECT_EQ(AdifBitrate(B("ADIF")), 0u);
}

AdtsScanResult Scan(const std::filesystem::path& path, int64_t from) {
  TextFileReader reader;
  EXPECT_TRUE(reader.Open(U16FromPath(path)));
  reader.Seek(from);
  AacInputBuffer input(reader);
  return ScanAdts(input);
}

TEST(AacStream, AdtsBehindA2KibTagCountsFromTheTagsEnd) {
  AdtsScanResult plain = Scan(Generated("tone440_stereo_44k.aac"), 0);
  AdtsScanResult tagged = Scan(Generated("tone440_id3v2.aac"), 2048);
  ASSERT_EQ(plain.frame_table.size(), 66u);
  EXPECT_EQ(tagged.frame_table, plain.frame_table);
  EXPECT_EQ(plain.frame_table.back(), uint32_t(std::filesystem::file_size(Generated("tone440_stereo_44k.aac"))));
  EXPECT_EQ(plain.sample_rate, 44100);
  EXPECT_NEAR(plain.duration, 66 * 1024 / 44100.0, 1e-9);
  EXPECT_NEAR(plain.bitrate, 128, 3);

  // It plays from the first frame: the same PCM as without the tag.
  test::Decoded a = test::DecodeAll(Generated("tone440_stereo_44k.aac"));
  test::Decoded b = test::DecodeAll(Generated("tone440_id3v2.aac"));
  ASSERT_EQ(b.open, kSOk);
  EXPECT_TRUE(a.pcm == b.pcm);
  // A seek in the tagged file lands where it does in the plain one.
  EXPECT_TRUE(test::DecodeAll(Generated("tone440_stereo_44k.aac"), {}, 700).pcm ==
              test::DecodeAll(Generated("tone440_id3v2.aac"), {}, 700).pcm);
}

TEST(AacStream, TagWithAFooterIsSkippedWhole) {
  // ID3v2.4 with the footer flag: 10 + 100 + 10 bytes before the first frame.
  std::string tag = std::string("ID3\4\0\x10\0\0\0\x64", 10) + std::string(100, '\0') +
                    std::string("3DI\4\0\x10\0\0\0\x64", 10);
  EXPECT_EQ(Id3v2TagSize(B(tag)), 120u);
  test::TempDir dir;
  const auto path = dir.path() / "footer.aac";
  test::WriteFile(path, tag + test::ReadFile(Generated("tone440_stereo_44k.aac")));
  test::Decoded plain = test::DecodeAll(Generated("tone440_stereo_44k.aac"));
  test::Decoded tagged = test::DecodeAll(path);
  ASSERT_EQ(tagged.open, kSOk);
  EXPECT_EQ(tagged.info.Name(), plain.info.Name());
  EXPECT_TRUE(tagged.pcm == plain.pcm);
}

TEST(AacStream, TagsAfterTheLastFrameEndTheStream) {
  test::Decoded plain = test::DecodeAll(Generated("tone440_stereo_44k.aac"));
  test::Decoded tagged = test::DecodeAll(Generated("tone440_tags_end.aac"));
  ASSERT_EQ(tagged.open, kSOk);
  EXPECT_TRUE(tagged.ended);
  EXPECT_TRUE(plain.pcm == tagged.pcm);
}

TEST(AacStream, HeaderlessStreamHasNoLengthAndNoSeeking) {
  test::Decoded raw = test::DecodeAll(Generated("tone440_raw.aac"));
  ASSERT_EQ(raw.open, kSOk);
  EXPECT_EQ(raw.info.Name(), u"AAC RAW");
  EXPECT_TRUE(raw.info.length_unknown);
  EXPECT_GT(raw.duration, int64_t(3600) * 10000000);  // in effect endless
  // The same frames as the ADTS stream of the same encoding.
  test::Decoded adts = test::DecodeAll(Generated("tone440_stereo_44k.aac"));
  EXPECT_EQ(raw.Frames(), adts.Frames());
  EXPECT_GE(test::SnrDb(test::Samples16(raw.pcm), 2, test::Samples16(adts.pcm), 2), 60);

  test::Decoded seek = test::DecodeAll(Generated("tone440_raw.aac"), {}, 500);
  EXPECT_EQ(seek.seek, kEFail);
  EXPECT_TRUE(seek.pcm == raw.pcm);  // still playing from the start
}

TEST(AacStream, AdifPlaysWithItsHeaderBitrateAndNoSeeking) {
  test::Decoded d = test::DecodeAll(DataFile("audio/adif-8s.aac"), {}, 1000);
  ASSERT_EQ(d.open, kSOk);
  EXPECT_EQ(d.info.Name(), u"AAC ADIF");
  EXPECT_EQ(d.info.bitrate, 88);
  EXPECT_EQ(d.seek, kEFail);
  EXPECT_EQ(d.format.samples_per_sec, 44100u);
  // Size x 8 / bitrate + 0.5 s: 85014 bytes at 88 kbit/s.
  EXPECT_EQ(d.duration, int64_t(uint32_t(44100 * (85014 * 8.0 / 88000 + 0.5))) * 10000000 / 44100);
  // About 7.7 s of sound: the ADTS file of the same programme (whose frames
  // differ a little) for comparison.
  test::Decoded adts = test::DecodeAll(DataFile("audio/adts-8s.aac"));
  ASSERT_EQ(adts.open, kSOk);
  EXPECT_EQ(d.Frames(), adts.Frames());
  EXPECT_GE(test::SnrDb(test::Samples16(d.pcm), 2, test::Samples16(adts.pcm), 2), 25);
}

TEST(AacStream, SmallFilesDisableTheSeekBar) {
  EXPECT_EQ(std::filesystem::file_size(Generated("tone440_40000.aac")), 40000u);
  test::Decoded small = test::DecodeAll(Generated("tone440_40000.aac"));
  ASSERT_EQ(small.open, kSOk);
  EXPECT_FALSE(small.info.seekable);
  EXPECT_TRUE(small.ended);  // the cut last frame ends it
  test::Decoded large = test::DecodeAll(Generated("tone440_4s.aac"));
  ASSERT_EQ(large.open, kSOk);
  EXPECT_TRUE(large.info.seekable);
  // Both cut from the same stream: the small one is the large one's start.
  ASSERT_LT(small.pcm.size(), large.pcm.size());
  EXPECT_GE(test::SnrDb(test::Samples16(small.pcm), 2, test::Samples16(large.pcm), 2,
                        0, int64_t(small.Frames()) - 2048), 90);
}

// 5.1 folds to stereo: left = L + C/2 + SL/2, right = R + C/2 + SR/2, LFE
// dropped; compared with ffmpeg's six channels folded the same way.
TEST(AacStream, SurroundMp4FoldsToStereo) {
  test::Decoded d = test::DecodeAll(Generated("surround51.m4a"));
  ASSERT_EQ(d.open, kSOk);
  ASSERT_EQ(d.format.channels, 2);
  std::vector<int16_t> six = test::Samples16(test::FfmpegPcm(Generated("surround51.m4a")));
  ASSERT_EQ(test::FfprobeChannels(Generated("surround51.m4a")), 6);
  // ffmpeg's 5.1 order: FL FR FC LFE BL BR.
  std::vector<int16_t> folded;
  for (size_t i = 0; i + 6 <= six.size(); i += 6) {
    auto clip = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    folded.push_back(clip(six[i] + six[i + 2] / 2 + six[i + 4] / 2));
    folded.push_back(clip(six[i + 1] + six[i + 2] / 2 + six[i + 5] / 2));
  }
  std::vector<int16_t> ours = test::Samples16(d.pcm);
  EXPECT_EQ(d.Frames(), 66150u);
  EXPECT_GE(test::SnrDb(ours, 2, folded, 2), 35);
  std::vector<int16_t> right_ours, right_ref;
  for (size_t i = 1; i < ours.size(); i += 2) right_ours.push_back(ours[i]);
  for (size_t i = 1; i < folded.size(); i += 2) right_ref.push_back(folded[i]);
  EXPECT_GE(test::SnrDb(right_ours, 1, right_ref, 1), 35);
}

// FAAD2 holds back the output of the first frame it decodes. Every frame must
// still come out: as long in time as ffmpeg's decoding (FAAD2 runs low-rate
// streams at twice the rate) and as long as the stream states.
TEST(AacStream, EveryFrameIsDelivered) {
  for (const char* file : {"audio/zero-length-mdat.m4a", "audio/nonprintable-atom-type.m4a", "audio/empty1s.aac",
                           "audio/adts-8s.aac"}) {
    SCOPED_TRACE(file);
    test::Decoded d = test::DecodeAll(DataFile(file));
    ASSERT_EQ(d.open, kSOk);
    const uint64_t ref_samples = test::FfmpegPcm(DataFile(file)).size() / 2;
    const int ref_channels = test::FfprobeChannels(DataFile(file));
    const int ref_rate = test::FfprobeSampleRate(DataFile(file));
    ASSERT_GT(ref_channels, 0);
    ASSERT_GT(ref_rate, 0);
    EXPECT_EQ(d.Frames() * uint64_t(ref_rate), ref_samples / uint64_t(ref_channels) * d.format.samples_per_sec);
    EXPECT_EQ(d.duration, int64_t(d.Frames() * 10000000 / d.format.samples_per_sec));
  }
  // The frame that was missing is the first one, not one more at the end: the
  // sound lines up with ffmpeg's from the first sample.
  test::Decoded d = test::DecodeAll(DataFile("audio/zero-length-mdat.m4a"));
  std::vector<int16_t> ref = test::Samples16(test::FfmpegPcm(DataFile("audio/zero-length-mdat.m4a")));
  EXPECT_GE(test::SnrDb(test::Samples16(d.pcm), 2, ref, 1), 60);
}

}  // namespace
}  // namespace lyravox
