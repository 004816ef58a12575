// Our TAK decoding library: the seven tak_SSD_* functions of engine/tak_api.h,
// implemented over FFmpeg's TAK demuxer and decoder. Built as a shared library
// that the program embeds and loads at run time; it links nothing of the
// program itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/tak_api.h"

// C linkage and default visibility keep the plain names that the binding resolves with dlsym, even
// when the rest of the library is built with hidden symbols.
#define TAK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Size of the read buffer handed to avio_alloc_context, which owns it from then on.
constexpr int kIoBufferSize = 32768;

// One open stream: the caller's callbacks, the FFmpeg state reading through them, and decoded
// samples waiting to be handed out. Made by tak_SSD_Create_FromStream, freed by tak_SSD_Destroy.
struct SsdDecoder {
  TtakStreamIoInterface io{};
  void* user = nullptr;
  // Offset of the caller's stream as ReadPacket and SeekStream moved it; the interface cannot
  // report it, and SEEK_CUR needs it.
  int64_t io_position = 0;

  AVIOContext* avio = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool valid = false;
  // Set once the demuxer ran out and a null packet was sent; cleared by a seek.
  bool draining = false;

  int rate = 0;
  int channels = 0;
  int bits = 0;
  int block_size = 0;
  int frame_samples = 0;
  int64_t total_samples = 0;

  std::vector<uint8_t> pending;  // decoded, not yet handed out
  // Byte offset in pending of the first sample frame not yet handed out.
  size_t pending_pos = 0;
  int64_t want = -1;             // after a seek: the first sample to hand out
  int32_t frame_bitrate = 0;

  // FFmpeg's free calls accept null members, so a half-opened decoder tears down too. The format
  // is closed before the I/O context it reads through, and avio->buffer is freed rather than the
  // first buffer because FFmpeg may have replaced it.
  ~SsdDecoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) avformat_close_input(&format);
    if (avio) {
      av_freep(&avio->buffer);
      avio_context_free(&avio);
    }
  }
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* d = static_cast<SsdDecoder*>(opaque);
  int32_t got = 0;
  // A failed or empty read is reported as end of file, never as zero bytes.
  if (!d->io.Read(d->user, buffer, size, &got) || got <= 0) return AVERROR_EOF;
  d->io_position += got;
  return got;
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  auto* d = static_cast<SsdDecoder*>(opaque);
  int64_t length = 0;
  whence &= ~AVSEEK_FORCE;
  // AVSEEK_SIZE only asks for the length and moves nothing.
  if (whence == AVSEEK_SIZE) return d->io.GetLength(d->user, &length) ? length : -1;
  int64_t target = offset;
  if (whence == SEEK_CUR) target += d->io_position;
  // Example: SEEK_END with offset -10 on a 1000-byte stream targets 990.
  if (whence == SEEK_END) {
    if (!d->io.GetLength(d->user, &length)) return -1;
    target += length;
  }
  if (target < 0 || !d->io.Seek(d->user, target)) return -1;
  d->io_position = target;
  return target;
}

// Appends a decoded frame interleaved at the stream's width: 8-bit unsigned,
// 16/24-bit signed little-endian.
void AppendFrame(SsdDecoder* d, const AVFrame* f) {
  int ch = std::min(f->ch_layout.nb_channels, d->channels);
  int n = f->nb_samples;
  if (ch <= 0 || n <= 0) return;
  // Bytes of one channel's sample: stereo 24-bit has 6-byte blocks, so 3.
  int bytes = d->block_size / d->channels;
  size_t start = d->pending.size();
  d->pending.resize(start + size_t(n) * d->block_size);
  uint8_t* out = d->pending.data() + start;
  auto fmt = AVSampleFormat(f->format);
  const int channels = d->channels;
  // The decoder's own formats: planar 8-bit unsigned, 16-bit, or 24-bit in
  // the top of 32.
  if (fmt == AV_SAMPLE_FMT_S16P && bytes == 2) {
    auto* o = reinterpret_cast<int16_t*>(out);
    for (int c = 0; c < channels; ++c) {
      // Channels beyond those the frame carries are written as silence.
      const auto* in = c < ch ? reinterpret_cast<const int16_t*>(f->extended_data[c]) : nullptr;
      for (int i = 0; i < n; ++i) o[i * channels + c] = in ? in[i] : 0;
    }
    return;
  }
  if (fmt == AV_SAMPLE_FMT_S32P && bytes == 3) {
    for (int c = 0; c < channels; ++c) {
      const auto* in = c < ch ? reinterpret_cast<const int32_t*>(f->extended_data[c]) : nullptr;
      uint8_t* o = out + 3 * c;
      for (int i = 0; i < n; ++i, o += 3 * channels) {
        // Keeps the top 24 bits: 0x12345600 becomes 0x123456, stored as 56 34 12.
        int32_t v = in ? in[i] >> 8 : 0;
        o[0] = uint8_t(v);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v >> 16);
      }
    }
    return;
  }
  if (fmt == AV_SAMPLE_FMT_U8P && bytes == 1) {
    for (int c = 0; c < channels; ++c) {
      const uint8_t* in = c < ch ? f->extended_data[c] : nullptr;
      // Missing channels get 0x80, the midpoint of unsigned 8-bit.
      for (int i = 0; i < n; ++i) out[i * channels + c] = in ? in[i] : 0x80;
    }
    return;
  }
  // Any other format or width leaves the frame's place as silence, so pending still grows by n
  // sample frames.
  std::memset(out, bytes == 1 ? 0x80 : 0, size_t(n) * d->block_size);
}

// Decodes the next packet into pending. False at the end of the stream.
bool DecodeNext(SsdDecoder* d, bool* damaged) {
  while (true) {
    // Frames the decoder already holds are taken first; a packet is read only when it answers
    // anything else.
    int r = avcodec_receive_frame(d->codec, d->frame);
    if (r == 0) {
      int64_t at = d->frame->pts;
      size_t before = d->pending.size();
      AppendFrame(d, d->frame);
      av_frame_unref(d->frame);
      // Example: want 1000, frame at 768 with 512 samples: 232 are dropped, 280 kept. A frame
      // wholly before the target is dropped and the loop decodes on; want stays set until a frame
      // keeps something.
      if (d->want >= 0 && at != AV_NOPTS_VALUE) {
        // Drop what lies before the seek target.
        int64_t drop = std::min<int64_t>(std::max<int64_t>(d->want - at, 0),
                                         int64_t((d->pending.size() - before) / d->block_size));
        d->pending.erase(d->pending.begin() + ptrdiff_t(before),
                         d->pending.begin() + ptrdiff_t(before + size_t(drop) * d->block_size));
        if (d->pending.size() == before) continue;
        d->want = -1;
      }
      return true;
    }
    // After the null packet, anything but a frame ends the stream.
    if (r == AVERROR_EOF || d->draining) return false;
    // Other errors mark the call damaged, but decoding goes on with the next packet.
    if (r != AVERROR(EAGAIN)) *damaged = true;
    av_packet_unref(d->packet);
    int got = av_read_frame(d->format, d->packet);
    while (got >= 0 && d->packet->stream_index != d->stream) {
      av_packet_unref(d->packet);
      got = av_read_frame(d->format, d->packet);
    }
    // At the demuxer's end, a null packet makes the decoder give out the frames it still holds.
    if (got < 0) {
      d->draining = true;
      avcodec_send_packet(d->codec, nullptr);
      continue;
    }
    // Worked in 64 bits: 4000 bytes lasting 4096 at rate 44100 give 4000*8*44100/4096 = 344531.
    if (d->packet->duration > 0 && d->rate > 0)
      d->frame_bitrate = int32_t(int64_t(d->packet->size) * 8 * d->rate / d->packet->duration);
    if (avcodec_send_packet(d->codec, d->packet) < 0) *damaged = true;
  }
}

bool Open(SsdDecoder* d) {
  // Damaged files are expected; FFmpeg's complaints about them go nowhere.
  av_log_set_level(AV_LOG_QUIET);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  // Read-only: write flag 0 and no write callback.
  d->avio = avio_alloc_context(buffer, kIoBufferSize, 0, d, ReadPacket, nullptr, SeekStream);
  if (!d->avio) {
    av_free(buffer);
    return false;
  }
  d->format = avformat_alloc_context();
  if (!d->format) return false;
  d->format->pb = d->avio;
  // With custom I/O, avformat_close_input leaves avio alone; the destructor frees it.
  d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const AVInputFormat* tak = av_find_input_format("tak");
  if (!tak || avformat_open_input(&d->format, nullptr, tak, nullptr) < 0) {
    // avformat_open_input frees the context on failure; the null keeps the destructor from closing
    // it again.
    d->format = nullptr;
    return false;
  }
  if (avformat_find_stream_info(d->format, nullptr) < 0) return false;
  d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d->stream < 0) return false;
  AVStream* st = d->format->streams[d->stream];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return false;
  d->codec = avcodec_alloc_context3(codec);
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (!d->codec || !d->packet || !d->frame) return false;
  if (avcodec_parameters_to_context(d->codec, st->codecpar) < 0) return false;
  d->codec->thread_count = 1;
  if (avcodec_open2(d->codec, codec, nullptr) < 0) return false;
  d->rate = st->codecpar->sample_rate;
  d->channels = st->codecpar->ch_layout.nb_channels;
  d->bits = st->codecpar->bits_per_raw_sample;
  // Only the widths AppendFrame writes; a stereo 16-bit stream gets 4-byte blocks.
  if (d->rate <= 0 || d->channels < 1 || d->channels > 16) return false;
  if (d->bits != 8 && d->bits != 16 && d->bits != 24) return false;
  d->block_size = d->channels * d->bits / 8;
  // total_samples stays 0 when the stream gives no duration.
  if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
    d->total_samples = av_rescale_q(st->duration, st->time_base, {1, d->rate});
  // The frame size is that of the first frame, which is kept for the first read.
  bool damaged = false;
  // The first frame stays in pending with pending_pos 0, so the first tak_SSD_ReadAudio hands it
  // out.
  if (!DecodeNext(d, &damaged)) return false;
  d->frame_samples = int(d->pending.size() / d->block_size);
  return d->frame_samples > 0;
}

}  // namespace

TAK_EXPORT TtakSeekableStreamDecoder tak_SSD_Create_FromStream(const TtakStreamIoInterface* io, void* user,
                                                              const TtakSSDOptions* /*options*/,
                                                              TtakSSDDamageCallback /*damage*/, void* /*damage_user*/) {
  // CanRead must answer true; options and the damage callback are not used.
  if (!io || !io->Read || !io->Seek || !io->GetLength || !io->CanRead || !io->CanRead(user)) return nullptr;
  auto* d = new (std::nothrow) SsdDecoder;
  if (!d) return nullptr;
  d->io = *io;
  d->user = user;
  // A decoder that failed to open is still returned with valid false; callers check tak_SSD_Valid
  // and still destroy it.
  d->valid = Open(d);
  return d;
}

TAK_EXPORT TtakBool tak_SSD_Valid(TtakSeekableStreamDecoder decoder) {
  return decoder && static_cast<SsdDecoder*>(decoder)->valid ? 1 : 0;
}

TAK_EXPORT TtakResult tak_SSD_GetStreamInfo(TtakSeekableStreamDecoder decoder, TtakStreamInfo* info) {
  auto* d = static_cast<SsdDecoder*>(decoder);
  if (!d || !d->valid || !info) return TAK_RES_INVALID;
  *info = TtakStreamInfo{};
  // Codec holds FFmpeg's codec id; Profile stays 0.
  info->Codec = d->codec->codec_id;
  info->FrameSizeInSamples = d->frame_samples;
  info->SampleNum = d->total_samples;
  info->SampleRate = d->rate;
  info->SampleBits = d->bits;
  info->ChannelNum = d->channels;
  info->BlockSize = d->block_size;
  return TAK_RES_OK;
}

TAK_EXPORT TtakResult tak_SSD_ReadAudio(TtakSeekableStreamDecoder decoder, void* buffer, int32_t samples,
                                        int32_t* read) {
  auto* d = static_cast<SsdDecoder*>(decoder);
  if (read) *read = 0;
  if (!d || !d->valid || !buffer || !read || samples < 0) return TAK_RES_INVALID;
  bool damaged = false;
  // A frame is decoded only once the previous one is used up, so one call returns at most one
  // frame's samples.
  if (d->pending_pos == d->pending.size()) {
    d->pending.clear();
    d->pending_pos = 0;
    // At the end of the stream read stays 0.
    if (!DecodeNext(d, &damaged)) return damaged ? TAK_RES_FRAME_DAMAGED : TAK_RES_OK;
  }
  size_t available = (d->pending.size() - d->pending_pos) / d->block_size;
  // Example: 4096 waiting and samples 1000 give 1000; the next call gets up to the other 3096
  // before decoding again.
  size_t n = std::min<size_t>(available, size_t(samples));
  std::memcpy(buffer, d->pending.data() + d->pending_pos, n * d->block_size);
  d->pending_pos += n * d->block_size;
  *read = int32_t(n);
  return damaged ? TAK_RES_FRAME_DAMAGED : TAK_RES_OK;
}

TAK_EXPORT TtakResult tak_SSD_Seek(TtakSeekableStreamDecoder decoder, int64_t sample) {
  auto* d = static_cast<SsdDecoder*>(decoder);
  if (!d || !d->valid || sample < 0) return TAK_RES_INVALID;
  AVStream* st = d->format->streams[d->stream];
  // Sample number into the stream's time base: 44100 at 44100 Hz under a 1/44100 base stays 44100.
  int64_t ts = av_rescale_q(sample, {1, d->rate}, st->time_base);
  // Land on a frame at or before the target, or failing that at the start, and
  // decode forward to the target.
  if (av_seek_frame(d->format, d->stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(d->format, d->stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
    return TAK_RES_IO_ERROR;
  // Drops frames decoded before the seek; draining, pending and want are reset so DecodeNext
  // starts afresh and cuts the output at the target.
  avcodec_flush_buffers(d->codec);
  d->draining = false;
  d->pending.clear();
  d->pending_pos = 0;
  d->want = sample;
  return TAK_RES_OK;
}

TAK_EXPORT int32_t tak_SSD_GetCurFrameBitRate(TtakSeekableStreamDecoder decoder) {
  auto* d = static_cast<SsdDecoder*>(decoder);
  // The last value DecodeNext computed from a packet; 0 for a null decoder.
  return d ? d->frame_bitrate : 0;
}

// Deleting null does nothing; the destructor releases the FFmpeg state.
TAK_EXPORT void tak_SSD_Destroy(TtakSeekableStreamDecoder decoder) { delete static_cast<SsdDecoder*>(decoder); }
