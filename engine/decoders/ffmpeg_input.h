#pragma once
// FFmpeg's demuxers and audio codecs for the decoders that use them (MP4,
// Monkey's Audio, TTA), from the FFmpeg module. Null when FFmpeg refuses the
// file or FFmpeg support is not available, which the decoders treat alike.
#include <memory>
#include <span>

#include "platform/audio/ffmpeg_module.h"

namespace lyravox {

class TextFileReader;

// A demuxer whose bytes come from the reader, so archive members and memory
// blocks are read in place. format_name: a demuxer name ("ape", "mov").
std::unique_ptr<MediaDemuxer> OpenFfmpegDemuxer(TextFileReader& reader, const char* format_name);
// A codec by FFmpeg's name ("tta") with the file's parameters.
std::unique_ptr<AudioCodec> OpenFfmpegCodec(const char* name, int sample_rate, int channels,
                                            std::span<const uint8_t> extradata);

}  // namespace lyravox
