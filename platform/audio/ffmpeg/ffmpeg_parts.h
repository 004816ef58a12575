#pragma once
// The parts of the FFmpeg module (liblyravox_ffmpeg.so), each in its own unit;
// ffmpeg_module.cpp gathers them into the table the program loads.
#include "platform/audio/ffmpeg_module.h"

namespace lyravox::ffmpeg {

PcmReader* OpenReader(const char* path);
Resampler* OpenResampler(const PcmFormat& in, const PcmFormat& out);
MediaDemuxer* OpenDemuxer(ByteSource* source, const char* format_name);
AudioCodec* OpenCodec(const char* name, int sample_rate, int channels, std::span<const uint8_t> extradata);

}  // namespace lyravox::ffmpeg
