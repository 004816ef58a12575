#pragma once
// FFmpeg demuxing and decoding over a TextFileReader, for the decoders that use
// FFmpeg's container readers (MP4, Monkey's Audio) or codecs (TTA).
#include <cstdint>
#include <vector>

#include "engine/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lyravox {

class TextFileReader;

// A demuxer whose bytes come from the reader, so archive members and memory
// blocks are read in place.
class FfmpegInput {
 public:
  FfmpegInput() = default;
  ~FfmpegInput();
  FfmpegInput(const FfmpegInput&) = delete;
  FfmpegInput& operator=(const FfmpegInput&) = delete;

  // format_name: a demuxer name ("ape", "mov"), or null to probe.
  bool Open(TextFileReader& reader, const char* format_name);
  AVFormatContext* context() const { return format_; }
  // The next packet of the stream; false at the end or on a read error.
  bool ReadPacket(int stream, AVPacket* packet);

 private:
  static int Read(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  TextFileReader* reader_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

// An FFmpeg audio decoder delivering interleaved little-endian PCM.
class FfmpegAudioDecoder {
 public:
  FfmpegAudioDecoder() = default;
  ~FfmpegAudioDecoder();
  FfmpegAudioDecoder(const FfmpegAudioDecoder&) = delete;
  FfmpegAudioDecoder& operator=(const FfmpegAudioDecoder&) = delete;

  bool Open(const AVCodecParameters* params);
  // Sends one packet (null drains the decoder at the end) and appends the PCM of
  // every frame it gives, at out_bits (8 unsigned, 16, 24 or 32 signed). A packet
  // the codec rejects adds nothing. False once the decoder has nothing more.
  bool Decode(const AVPacket* packet, int out_bits, PcmBuffer& pcm);
  void Flush();
  AVCodecContext* context() const { return codec_; }

 private:
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
};

// Appends the frame's samples interleaved at out_bits. Integer formats are
// taken as left-aligned in their container (FFmpeg's convention).
void AppendFramePcm(const AVFrame* frame, int out_bits, PcmBuffer& pcm);

// Owns an AVPacket.
struct PacketHolder {
  PacketHolder() : packet(av_packet_alloc()) {}
  ~PacketHolder() { av_packet_free(&packet); }
  PacketHolder(const PacketHolder&) = delete;
  PacketHolder& operator=(const PacketHolder&) = delete;
  AVPacket* packet;
};

}  // namespace lyravox
