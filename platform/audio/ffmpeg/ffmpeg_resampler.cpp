// The sound output's sample converter: libswresample between any two of our
// PCM formats.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/ffmpeg/ffmpeg_parts.h"

namespace lyravox::ffmpeg {
namespace {

// Every width other than 8 and 16 maps to packed S32; 24-bit input reaches that format through the
// widening in Convert.
AVSampleFormat SampleFormatOf(int bits) {
  switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    default: return AV_SAMPLE_FMT_S32;  // 24-bit input is widened first
  }
}

class SwrResampler final : public Resampler {
 public:
  ~SwrResampler() override { swr_free(&swr_); }

  bool Init(const PcmFormat& in, const PcmFormat& out) {
    // The output is limited to 16 or 32 bits because SampleFormatOf has no 24-bit format to
    // produce.
    if (!in.IsValid() || !out.IsValid() || (out.bits != 16 && out.bits != 32)) return false;
    in_ = in;
    out_ = out;
    AVChannelLayout in_layout, out_layout;
    av_channel_layout_default(&in_layout, in.channels);
    av_channel_layout_default(&out_layout, out.channels);
    const int rc = swr_alloc_set_opts2(&swr_, &out_layout, SampleFormatOf(out.bits), out.rate, &in_layout,
                                       SampleFormatOf(in.bits), in.rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    // A mono track plays at full level on both sides, as it would on its own
    // (the default mix puts it 3 dB lower).
    if (rc >= 0 && swr_ && in.channels == 1 && out.channels == 2) {
      const double both[2] = {1.0, 1.0};
      // The matrix must be set before swr_init; with one input channel the stride is 1, giving one
      // coefficient for each output side.
      swr_set_matrix(swr_, both, 1);
    }
    return rc >= 0 && swr_ && swr_init(swr_) >= 0;
  }

  void Convert(const uint8_t* in, int64_t frames, std::vector<uint8_t>* out) override {
    if (frames <= 0) return;
    // Each little-endian 3-byte sample becomes the top three bytes of a 32-bit sample with a zero
    // low byte, so 0x123456 becomes 0x12345600 on the S32 scale.
    if (in_.bits == 24) {
      const int64_t samples = frames * in_.channels;
      unpacked_.resize(static_cast<size_t>(samples * 4));
      uint8_t* p = unpacked_.data();
      for (int64_t i = 0; i < samples; ++i, in += 3, p += 4) {
        p[0] = 0;
        p[1] = in[0];
        p[2] = in[1];
        p[3] = in[2];
      }
      Run(unpacked_.data(), frames, out);
    } else {
      Run(in, frames, out);
    }
  }

  void Drain(std::vector<uint8_t>* out) override { Run(nullptr, 0, out); }

 private:
  // Grows out by the converter's bound, converts straight into the new tail, then shrinks out to
  // the frames produced; a null in drains the converter.
  void Run(const uint8_t* in, int64_t frames, std::vector<uint8_t>* out) {
    const int capacity = swr_get_out_samples(swr_, static_cast<int>(frames));
    if (capacity <= 0) return;
    const size_t block = static_cast<size_t>(out_.BlockAlign());
    const size_t old = out->size();
    out->resize(old + static_cast<size_t>(capacity) * block);
    uint8_t* dst = out->data() + old;
    const uint8_t* src = in;
    const int got = swr_convert(swr_, &dst, capacity, in ? &src : nullptr, static_cast<int>(frames));
    out->resize(old + static_cast<size_t>(got > 0 ? got : 0) * block);
  }

  SwrContext* swr_ = nullptr;
  PcmFormat in_, out_;
  std::vector<uint8_t> unpacked_;  // 24-bit input widened to 32 bits
};

}  // namespace

Resampler* OpenResampler(const PcmFormat& in, const PcmFormat& out) {
  auto resampler = std::make_unique<SwrResampler>();
  if (!resampler->Init(in, out)) return nullptr;
  return resampler.release();
}

}  // namespace lyravox::ffmpeg
