// The platform route's decoder for everything FFmpeg opens: WAV, AIFF, AU,
// WMA/ASF, AC3, DTS, the audio of MPEG and AVI files, and more. The first
// audio stream is decoded and converted to interleaved 16-bit PCM at its own
// rate; more than two channels are mixed down to stereo. Seeks are sample
// exact: after a container seek, decoded frames before the target are dropped.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/ffmpeg/ffmpeg_parts.h"

namespace lyravox::ffmpeg {
namespace {

// Decoded audio moves from packets through the codec into Convert and Append, which resample into
// scratch_, trim frames for a seek, and add the rest to pending_; Read then copies whole frames
// out of pending_.
class FfmpegReader : public PcmReader {
 public:
  // The converter and layout are freed first and the input context last, because stream_ points
  // into format_ctx_; each pointer can still be null here if Open stopped early.
  ~FfmpegReader() override {
    swr_free(&swr_);
    av_channel_layout_uninit(&in_layout_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_ctx_);
  }

  // On any early false, whatever was already allocated stays in the members and the destructor
  // frees it when OpenReader discards the reader.
  bool Open(const std::string& path) {
    if (avformat_open_input(&format_ctx_, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format_ctx_, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream_index_ = av_find_best_stream(format_ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_index_ < 0 || !decoder) return false;
    stream_ = format_ctx_->streams[stream_index_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0) return false;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    // A zero rate or channel count would make the per-frame rational and the block size below
    // meaningless.
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return false;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return false;
    // The output keeps the decoder's rate and caps channels at two, so 6-channel input becomes 2
    // and mono stays 1; the converter does the mixdown.
    format_ = {codec_->sample_rate, std::min(codec_->ch_layout.nb_channels, 2), 16};
    if (!format_.IsValid()) return false;

    const AVRational per_frame{1, format_.rate};
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
      // The stream's duration is in its own time base; for example, 900000 at 1/90000 is 10 s,
      // which is 441000 frames at 44100 Hz.
      total_frames_ = av_rescale_q(stream_->duration, stream_->time_base, per_frame);
    } else if (format_ctx_->duration != AV_NOPTS_VALUE && format_ctx_->duration > 0) {
      // Falls back on the container's duration, which is counted in AV_TIME_BASE units.
      total_frames_ = av_rescale_q(format_ctx_->duration, AVRational{1, AV_TIME_BASE}, per_frame);
    }
    // Frame numbers are counted from this timestamp, so frame 0 is the stream's first sample even
    // when the stream starts late.
    start_pts_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    // Seeking needs a byte stream that can seek and a known length.
    can_seek_ = format_ctx_->pb && (format_ctx_->pb->seekable & AVIO_SEEKABLE_NORMAL) && total_frames_ > 0;
    bit_rate_ = format_ctx_->bit_rate > 0 ? format_ctx_->bit_rate : 0;
    return true;
  }

  PcmFormat Format() const override { return format_; }
  int64_t TotalFrames() const override { return total_frames_; }
  bool CanSeek() const override { return can_seek_; }
  int64_t BitRate() const override { return bit_rate_; }

  // Returns fewer than frames only when DecodeMore finds nothing more. pending_start_ advances
  // instead of erasing the front, so each copy stays cheap.
  int64_t Read(uint8_t* out, int64_t frames) override {
    const size_t block = static_cast<size_t>(format_.BlockAlign());
    int64_t done = 0;
    while (done < frames) {
      const size_t have = (pending_.size() - pending_start_) / block;
      if (have > 0) {
        const size_t n = std::min<size_t>(have, static_cast<size_t>(frames - done));
        std::memcpy(out + done * block, pending_.data() + pending_start_, n * block);
        pending_start_ += n * block;
        done += static_cast<int64_t>(n);
        continue;
      }
      // The buffer is cleared only once it is fully consumed, so its storage is reused rather than
      // shifted.
      pending_.clear();
      pending_start_ = 0;
      if (!DecodeMore()) break;
    }
    return done;
  }

  bool Seek(int64_t frame) override {
    if (!can_seek_ || frame < 0) return false;
    // For example, frame 44100 at 44100 Hz with a 1/1000 time base and start 0 gives ts 1000.
    const int64_t ts = start_pts_ + av_rescale_q(frame, AVRational{1, format_.rate}, stream_->time_base);
    // BACKWARD lands at or before ts, so the target is never passed; Append then drops the surplus
    // frames in front of it.
    if (av_seek_frame(format_ctx_, stream_index_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_);
    swr_free(&swr_);  // drop what the converter held
    pending_.clear();
    pending_start_ = 0;
    input_ended_ = decoder_drained_ = false;
    skip_to_ = frame;
    next_frame_ = -1;
    return true;
  }

 private:
  // Decodes until some PCM is pending; false at the end.
  bool DecodeMore() {
    // Receives decoded frames until conversion yields PCM. On EAGAIN it feeds one packet, and on
    // the decoder's end of stream it drains the converter once; a second EOF means the stream is
    // over.
    while (pending_.empty()) {
      const int rc = avcodec_receive_frame(codec_, frame_);
      if (rc == 0) {
        // Convert may add nothing, for example when every frame falls before skip_to_, so the loop
        // goes on.
        Convert();
        av_frame_unref(frame_);
        continue;
      }
      if (rc == AVERROR_EOF) {
        if (!decoder_drained_) {
          decoder_drained_ = true;
          Drain();
          continue;
        }
        return false;
      }
      if (rc != AVERROR(EAGAIN)) return false;
      if (input_ended_) return false;
      // Feed the decoder the next packet of our stream.
      for (;;) {
        const int read = av_read_frame(format_ctx_, packet_);
        if (read < 0) {
          input_ended_ = true;
          // A null packet puts the decoder into draining mode, so it gives up its last frames and
          // then reports EOF.
          avcodec_send_packet(codec_, nullptr);
          break;
        }
        if (packet_->stream_index == stream_index_) {
          const int sent = avcodec_send_packet(codec_, packet_);
          av_packet_unref(packet_);
          // Any other send error skips that packet and reads the next one.
          if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet is skipped
          break;
        }
        av_packet_unref(packet_);
      }
    }
    return true;
  }

  // The converter is rebuilt only when the decoded frames change sample format, rate or layout;
  // otherwise the existing one is reused.
  bool EnsureConverter(const AVFrame* f) {
    const int fmt = f->format;
    if (swr_ && fmt == in_format_ && f->sample_rate == in_rate_ &&
        av_channel_layout_compare(&f->ch_layout, &in_layout_) == 0) {
      return true;
    }
    swr_free(&swr_);
    av_channel_layout_uninit(&in_layout_);
    if (av_channel_layout_copy(&in_layout_, &f->ch_layout) < 0) return false;
    // An unordered layout gets the default layout for its channel count so the converter can mix
    // it down.
    if (in_layout_.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in_layout_, in_layout_.nb_channels);
    in_format_ = fmt;
    in_rate_ = f->sample_rate;
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, format_.channels);
    const int rc = swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_S16, format_.rate, &in_layout_,
                                       static_cast<AVSampleFormat>(fmt), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (rc < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    return true;
  }

  void Append(const uint8_t* const* in, int in_frames, int64_t first_frame) {
    const size_t block = static_cast<size_t>(format_.BlockAlign());
    // This bound also covers samples the converter is still holding from earlier calls.
    const int capacity = swr_get_out_samples(swr_, in_frames);
    if (capacity <= 0) return;
    scratch_.resize(static_cast<size_t>(capacity) * block);
    uint8_t* dst = scratch_.data();
    const int got = swr_convert(swr_, &dst, capacity, const_cast<const uint8_t**>(in), in_frames);
    if (got <= 0) return;
    int64_t start = first_frame >= 0 ? first_frame : next_frame_;
    int skip = 0;
    // For example, with skip_to_ 1000, start 900 and got 1152, skip is 100, next_frame_ becomes
    // 2052 and the target is cleared. With got 80, all 80 frames are dropped and the target stays.
    // When start is unknown, nothing is dropped and the target is given up.
    if (skip_to_ >= 0 && start >= 0 && start < skip_to_) skip = static_cast<int>(std::min<int64_t>(skip_to_ - start, got));
    if (start >= 0) next_frame_ = start + got;
    if (skip < got) skip_to_ = -1;
    pending_.insert(pending_.end(), scratch_.data() + static_cast<size_t>(skip) * block,
                    scratch_.data() + static_cast<size_t>(got) * block);
  }

  void Convert() {
    if (!EnsureConverter(frame_)) return;
    int64_t first = -1;
    const int64_t pts = frame_->best_effort_timestamp;
    // The timestamp gives the output frame number only when the rates match, since resampling
    // changes how many frames come out.
    if (pts != AV_NOPTS_VALUE && in_rate_ == format_.rate) {
      first = av_rescale_q(pts - start_pts_, stream_->time_base, AVRational{1, format_.rate});
    }
    Append(frame_->extended_data, frame_->nb_samples, first);
  }

  void Drain() {
    // Null input flushes the samples the converter still holds; their position continues from
    // next_frame_.
    if (swr_) Append(nullptr, 0, -1);
  }

  AVFormatContext* format_ctx_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVChannelLayout in_layout_{};
  int in_format_ = -1;
  int in_rate_ = 0;
  int stream_index_ = -1;
  PcmFormat format_;
  int64_t total_frames_ = 0;
  int64_t start_pts_ = 0;
  int64_t bit_rate_ = 0;
  bool can_seek_ = false;
  bool input_ended_ = false;
  bool decoder_drained_ = false;
  int64_t skip_to_ = -1;     // frames before this are dropped after a seek
  int64_t next_frame_ = -1;  // frame number of the next converted frame, when known
  // pending_ holds converted PCM not yet read, starting at pending_start_; scratch_ receives the
  // converter's output before trimming.
  std::vector<uint8_t> pending_, scratch_;
  size_t pending_start_ = 0;
};

}  // namespace

// Returns a reader the caller owns, or null; a reader that fails to open is destroyed by the
// unique_ptr.
PcmReader* OpenReader(const char* path) {
  auto reader = std::make_unique<FfmpegReader>();
  if (!reader->Open(path)) return nullptr;
  return reader.release();
}

}  // namespace lyravox::ffmpeg
