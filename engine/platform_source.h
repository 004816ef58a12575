#pragma once
// The platform route as a source filter: FFmpeg for what it opens, FluidSynth
// for MID/MIDI/RMI. Delivers 16-bit PCM. It sets no media times, so the
// fade-out of the scope filter stays off and consecutive tracks join cleanly.
#include <memory>
#include <string>

#include "engine/source_filter.h"
#include "platform/audio/pcm_reader.h"

namespace lyravox {

class PlatformSource : public SourceFilter {
 public:
  PlatformSource(std::unique_ptr<PcmReader> reader, StreamInfo* info);

  HRESULT GetMediaType(int position, MediaType* type) override;
  HRESULT CheckMediaType(const MediaType& type) override;
  void OnThreadStartPlay() override;
  HRESULT FillBuffer(MediaSample* sample) override;
  int64_t Duration() override;
  uint32_t SeekingCapabilities() override;
  HRESULT ChangeStart(int64_t start) override;

 private:
  std::unique_ptr<PcmReader> reader_;
  WaveFormat format_;
  bool discontinuity_ = true;
};

// The extension of a path as the format dispatch uses it: the text after the
// last ".", upper-cased (ASCII); empty when a "/", ":" or "\" follows that ".".
std::u16string MediaExtension(std::u16string_view path);

// Opens path (a file on disk) on the platform route. Null with *result set to a
// failure when neither FFmpeg nor, for MIDI names, FluidSynth opens it.
std::unique_ptr<SourceFilter> CreatePlatformSource(HRESULT* result, StreamInfo* info, const std::u16string& path);

}  // namespace lyravox
