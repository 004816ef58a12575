/*
 * Checks the offered media type, keeps the PCM format it describes and forwards starts and volume
 * to the output stream made at construction. SetMediaType must succeed before Start, which opens
 * the stream with the stored format.
 */
#include "engine/audio_renderer.h"

namespace lyravox {
namespace {

PcmFormat PcmOf(const WaveFormat& f) {
  return {static_cast<int32_t>(f.samples_per_sec), f.channels, f.bits_per_sample};
}

}  // namespace

HRESULT AudioRenderer::CheckMediaType(const MediaType& type) const {
  // Only audio of subtype PCM that carries a wave format is considered.
  if (type.major != MajorType::kAudio || type.sub != SubType::kPcm || !type.has_format) return kEInvalidArg;
  const WaveFormat& f = type.format;
  if (f.format_tag != kWaveFormatPcm) return kEInvalidArg;
  const PcmFormat pcm = PcmOf(f);
  // The stated block alignment must match the one computed from channels and bits, so a mismatched
  // header is refused.
  if (!pcm.IsValid() || f.block_align != pcm.BlockAlign()) return kEInvalidArg;
  return kSOk;
}

HRESULT AudioRenderer::SetMediaType(const MediaType& type) {
  const HRESULT hr = CheckMediaType(type);
  if (Failed(hr)) return hr;
  // The format is replaced only after the check passes; a refused type leaves the earlier one.
  format_ = PcmOf(type.format);
  return kSOk;
}

bool AudioRenderer::Start(int64_t origin, bool after_previous) { return stream_->Start(format_, origin, after_previous); }

HRESULT AudioRenderer::PutVolume(int32_t hundredths_db) {
  // Only 0 down to −10000 is accepted; anything else keeps the current volume.
  if (hundredths_db > 0 || hundredths_db < -10000) return kEInvalidArg;
  volume_ = hundredths_db;
  stream_->SetVolume(hundredths_db);
  return kSOk;
}

}  // namespace lyravox
