// The entry of liblyravox_ffmpeg.so.
extern "C" {
#include <libavutil/log.h>
}

#include "platform/audio/ffmpeg/ffmpeg_parts.h"

namespace lyravox::ffmpeg {
namespace {

const FfmpegModule kTable = {{FfmpegModule::kName, FfmpegModule::kVersion}, OpenReader, OpenResampler, OpenDemuxer, OpenCodec};

}  // namespace
}  // namespace lyravox::ffmpeg

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  // Damaged files are expected; FFmpeg's complaints about them go nowhere.
  av_log_set_level(AV_LOG_QUIET);
  return &lyravox::ffmpeg::kTable.header;
}
