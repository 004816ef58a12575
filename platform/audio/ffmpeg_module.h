#pragma once
// FFmpeg, reached through our module liblyravox_ffmpeg.so the first time a file
// needs it: the platform route's reader, the resampler of the sound output, and
// the demuxers and audio codecs some own decoders use. Nothing here names an
// FFmpeg type, so the program neither includes FFmpeg's headers nor links its
// libraries; only the module (platform/audio/ffmpeg/) does.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "platform/audio/pcm_format.h"
#include "platform/audio/pcm_reader.h"
#include "platform/module_loader.h"

namespace lyravox {

// Where a demuxer's bytes come from, so archive members and memory blocks are
// read in place.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes; 0 at the end or on an error.
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  // origin is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual int64_t Size() = 0;
};

inline constexpr int64_t kNoMediaTime = std::numeric_limits<int64_t>::min();

// One packet of a stream. A demuxer's packet stays valid until its next read.
struct MediaPacket {
  const uint8_t* data = nullptr;
  int size = 0;
  int64_t time = kNoMediaTime;   // its start in frames at the rate it was read with
  const void* native = nullptr;  // the module's own packet, when it came from a demuxer
};

struct MediaStream {
  bool audio = false;
  const char* codec = "";  // FFmpeg's codec name ("aac", "ape")
  int sample_rate = 0;
  int channels = 0;
  int bits = 0;  // per raw sample, else per coded sample; 0 unknown
  int64_t bit_rate = 0;
  std::span<const uint8_t> extradata;
};

// An audio decoder delivering interleaved little-endian PCM.
class AudioCodec {
 public:
  virtual ~AudioCodec() = default;
  // Sends one packet (null drains the codec at the end) and appends the PCM of
  // every frame it gives at out_bits (8 unsigned, 16, 24 or 32 signed). A packet
  // the codec rejects adds nothing. False once the codec has nothing more.
  virtual bool Decode(const MediaPacket* packet, int out_bits, PcmBuffer& pcm) = 0;
  virtual void Flush() = 0;
};

// A container reader.
class MediaDemuxer {
 public:
  virtual ~MediaDemuxer() = default;
  virtual int StreamCount() const = 0;
  virtual MediaStream Stream(int index) const = 0;
  // The audio stream FFmpeg would choose; -1 when there is none.
  virtual int BestAudioStream() const = 0;
  // From now on only this stream's packets are read.
  virtual void Select(int stream) = 0;
  // The stream's length in frames at rate; 0 when the container does not say.
  virtual int64_t Length(int stream, int rate) const = 0;
  // The next packet of the stream, its time in frames at rate; false at the end
  // or on a read error.
  virtual bool ReadPacket(int stream, int rate, MediaPacket* packet) = 0;
  // To the packet at or before frame (at rate); false when the container refuses.
  virtual bool Seek(int stream, int64_t frame, int rate) = 0;
  // A decoder for the stream; null when FFmpeg has none.
  virtual std::unique_ptr<AudioCodec> OpenCodec(int stream) = 0;
};

// Converts interleaved PCM between rates, channel counts and sample widths.
class Resampler {
 public:
  virtual ~Resampler() = default;
  // Appends the converted frames of in (whole frames of the input format).
  virtual void Convert(const uint8_t* in, int64_t frames, std::vector<uint8_t>* out) = 0;
  // Appends what the resampler still holds at the end of a stream.
  virtual void Drain(std::vector<uint8_t>* out) = 0;
};

// The module's table. Every function returns a new object (the caller owns
// it) or null when FFmpeg refuses.
struct FfmpegModule {
  static constexpr char kName[] = "ffmpeg";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  // A file on disk, its first audio stream as 16-bit PCM (one or two channels).
  PcmReader* (*open_reader)(const char* path);
  // out has 16 or 32 bits; in 8, 16, 24 or 32. A mono input fills both sides of
  // a stereo output at full level.
  Resampler* (*open_resampler)(const PcmFormat& in, const PcmFormat& out);
  // format_name: a demuxer name ("ape", "mov"), or null to probe. source
  // belongs to the module from then on (freed with the demuxer, or at once
  // when opening fails).
  MediaDemuxer* (*open_demuxer)(ByteSource* source, const char* format_name);
  // A codec by FFmpeg's name with the container's parameters.
  AudioCodec* (*open_codec)(const char* name, int sample_rate, int channels, std::span<const uint8_t> extradata);
};

// The loaded module, or null when FFmpeg support is not available (said once
// on stderr).
const FfmpegModule* Ffmpeg();

}  // namespace lyravox
