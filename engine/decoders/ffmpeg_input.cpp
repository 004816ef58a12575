/*
 * Lets FFmpeg's demuxers read through the program's TextFileReader, so archive members are read in
 * place. It also wraps the FFmpeg module's demuxer and codec factories in unique_ptr, returning
 * null when the module is absent.
 */
#include "engine/decoders/ffmpeg_input.h"

#include <cstdio>

#include "io/text_file_reader.h"

namespace lyravox {

namespace {

class ReaderSource final : public ByteSource {
 public:
  explicit ReaderSource(TextFileReader& reader) : reader_(reader) {}

  size_t Read(uint8_t* buffer, size_t size) override { return reader_.Read(buffer, size); }

  int64_t Seek(int64_t offset, int origin) override {
    // Maps stdio origins; any other value counts as the beginning. Returns the new position, or -1
    // on failure.
    SeekOrigin from = origin == SEEK_CUR ? SeekOrigin::kCurrent : origin == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
    if (!reader_.Seek(offset, from)) return -1;
    return reader_.Tell();
  }

  int64_t Size() override { return reader_.Size(); }

 private:
  TextFileReader& reader_;
};

}  // namespace

std::unique_ptr<MediaDemuxer> OpenFfmpegDemuxer(TextFileReader& reader, const char* format_name) {
  const FfmpegModule* ffmpeg = Ffmpeg();
  if (!ffmpeg) return nullptr;
  // The ReaderSource holds a reference to reader, so the reader must outlive the demuxer.
  return std::unique_ptr<MediaDemuxer>(ffmpeg->open_demuxer(new ReaderSource(reader), format_name));
}

std::unique_ptr<AudioCodec> OpenFfmpegCodec(const char* name, int sample_rate, int channels,
                                            std::span<const uint8_t> extradata) {
  const FfmpegModule* ffmpeg = Ffmpeg();
  if (!ffmpeg) return nullptr;
  return std::unique_ptr<AudioCodec>(ffmpeg->open_codec(name, sample_rate, channels, extradata));
}

}  // namespace lyravox
