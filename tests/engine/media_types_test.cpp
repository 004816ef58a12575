/*
 * Checks the engine's basic media types: the wave format PcmWaveFormat fills, MediaSample's length
 * limits, media times and Reset, the buffer a SourceFilter asks an allocator for, and how
 * StreamInfo copies and resets. Small subclasses of SampleAllocator and SourceFilter supply the
 * interfaces the buffer test needs.
 */
#include <gtest/gtest.h>

#include "engine/media_types.h"
#include "engine/source_filter.h"
#include "engine/stream_info.h"

namespace lyravox {
namespace {

TEST(PcmWaveFormat, FillsTheExtensibleFields) {
  const WaveFormat f = PcmWaveFormat(44100, 2, 16);
  EXPECT_EQ(f.format_tag, 1);
  EXPECT_EQ(f.block_align, 4);
  // avg_bytes_per_sec is the rate times block_align: 44100 × 4 = 176400.
  EXPECT_EQ(f.avg_bytes_per_sec, 176400u);
  EXPECT_EQ(f.cb_size, 22);
  EXPECT_EQ(f.valid_bits_per_sample, 16);
  EXPECT_EQ(f.channel_mask, 0x107u);
  EXPECT_EQ(f.sub_format, kPcmSubFormat);
  // With a fourth argument of 4, a mono 24-bit format gets a block_align of 4 rather than 3.
  EXPECT_EQ(PcmWaveFormat(48000, 1, 24, 4).block_align, 4);
}

TEST(MediaSample, LengthFlagsAndTimes) {
  MediaSample s(16);
  // A length beyond the 16-byte capacity and a negative length each get their own error, while 16
  // itself fits.
  EXPECT_EQ(s.SetActualDataLength(17), kEBufferOverflow);
  EXPECT_EQ(s.SetActualDataLength(-1), kEInvalidArg);
  EXPECT_EQ(s.SetActualDataLength(16), kSOk);
  int64_t a = 0, b = 0;
  EXPECT_EQ(s.GetMediaTime(&a, &b), kEMediaTimeNotSet);
  s.SetMediaTime(10, 20);
  s.SetDiscontinuity(true);
  ASSERT_EQ(s.GetMediaTime(&a, &b), kSOk);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  s.Reset();
  EXPECT_EQ(s.ActualDataLength(), 0);
  EXPECT_FALSE(s.IsDiscontinuity());
  EXPECT_EQ(s.GetMediaTime(&a, &b), kEMediaTimeNotSet);
}

// Grants whatever is asked but caps buffer_size at limit_, so a test can hand out less than was
// requested.
class GrantingAllocator : public SampleAllocator {
 public:
  explicit GrantingAllocator(int32_t limit) : limit_(limit) {}
  HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override {
    *actual = request;
    if (actual->buffer_size > limit_) actual->buffer_size = limit_;
    return kSOk;
  }
 private:
  int32_t limit_;
};

class NullSource : public SourceFilter {
 public:
  HRESULT GetMediaType(int, MediaType*) override { return kEInvalidArg; }
  HRESULT CheckMediaType(const MediaType&) override { return kEFail; }
  HRESULT FillBuffer(MediaSample*) override { return kEAbort; }
  int64_t Duration() override { return 0; }
  HRESULT ChangeStart(int64_t) override { return kSOk; }
};

TEST(SourceFilter, AsksForOneBufferOf64KAndFailsWhenGrantedLess) {
  NullSource source;
  AllocatorProperties request;
  GrantingAllocator enough(1 << 20), small(4096);
  EXPECT_EQ(source.DecideBufferSize(&enough, &request), kSOk);
  EXPECT_EQ(request.buffers, 1);
  EXPECT_EQ(request.buffer_size, 65536);
  // 4096 is below the 65536 asked for, so DecideBufferSize must fail.
  EXPECT_TRUE(Failed(source.DecideBufferSize(&small, &request)));
}

TEST(StreamInfo, CopiesAndResets) {
  StreamInfo info;
  info.SetName(u"MP3");
  info.bitrate = 128;
  info.seekable = false;
  StreamInfo copy = info;
  EXPECT_EQ(copy.Name(), u"MP3");
  EXPECT_EQ(copy.bitrate, 128);
  copy.Reset();
  EXPECT_EQ(copy.Name(), u"");
  // Reset restores the defaults, so seekable goes back to true.
  EXPECT_TRUE(copy.seekable);
  EXPECT_EQ(copy.bitrate, 0);
}

}  // namespace
}  // namespace lyravox
