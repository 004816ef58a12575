/*
 * Loads the FFmpeg module once on first use and opens readers through its table, giving null when
 * the module is unavailable.
 */
#include "platform/audio/ffmpeg_module.h"

namespace lyravox {

const FfmpegModule* Ffmpeg() {
  static const FfmpegModule* const module = LoadModuleTable<FfmpegModule>("FFmpeg support");
  return module;
}

std::unique_ptr<PcmReader> OpenFfmpegReader(const std::string& path) {
  const FfmpegModule* ffmpeg = Ffmpeg();
  if (!ffmpeg) return nullptr;
  return std::unique_ptr<PcmReader>(ffmpeg->open_reader(path.c_str()));
}

}  // namespace lyravox
