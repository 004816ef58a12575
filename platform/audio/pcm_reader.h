#pragma once
// Decoders of the platform route: a file on disk decoded by FFmpeg, or a MIDI
// file rendered by FluidSynth with a General MIDI SoundFont. Both deliver
// interleaved 16-bit PCM (one or two channels) frame by frame. Each library is
// loaded the first time a file needs it (platform/module_loader.h).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/pcm_format.h"

namespace lyravox {

class PcmReader {
 public:
  virtual ~PcmReader() = default;
  virtual PcmFormat Format() const = 0;
  // Length in frames; 0 when unknown.
  virtual int64_t TotalFrames() const = 0;
  virtual bool CanSeek() const = 0;
  // Reads up to frames whole frames into out; 0 at the end (or on an error).
  virtual int64_t Read(uint8_t* out, int64_t frames) = 0;
  // Moves so that the next Read starts at frame; false leaves the position.
  virtual bool Seek(int64_t frame) = 0;
  // Average bitrate in bit/s when the container tells, else 0.
  virtual int64_t BitRate() const { return 0; }
};

// Null when FFmpeg finds no decodable audio stream in the file, or FFmpeg
// support is not available.
std::unique_ptr<PcmReader> OpenFfmpegReader(const std::string& path);
// Standard MIDI files and RIFF-wrapped RMI. Null when the file is not MIDI, no
// SoundFont can be loaded or MIDI support is not available.
std::unique_ptr<PcmReader> OpenMidiReader(const std::string& path);
// LYRAVOX_SOUNDFONT, else the usual Debian paths; empty when none exists.
std::string FindSoundFont();

}  // namespace lyravox
