#pragma once
// Helpers for the decoder tests: decoding through DecoderSource, reference PCM
// from ffmpeg and mpcdec, and comparisons of 16-bit PCM.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decoder_source.h"

namespace lyravox::test {

struct Decoded {
  HRESULT open = kEFail;
  HRESULT seek = kSOk;
  WaveFormat format;
  StreamInfo info;
  std::vector<uint8_t> pcm;
  int samples_delivered = 0;   // FillBuffer calls that gave data
  bool ended = false;          // FillBuffer said kEAbort before the cap
  int64_t duration = 0;

  uint64_t Frames() const { return format.block_align ? pcm.size() / format.block_align : 0; }
};

// Opens path (or member path of package) in a DecoderSource, optionally seeks
// to start_ms, and reads until the end or until max_bytes were delivered.
Decoded DecodeAll(const std::filesystem::path& path, const std::u16string& package = {}, int32_t start_ms = -1,
                  size_t max_bytes = size_t(256) << 20);
Decoded DecodeMember(const std::filesystem::path& archive, const std::string& member);

// ffmpeg's decoding of a file as raw PCM in the given format ("s16le", "s24le",
// "u8"); extra goes before the output options (e.g. "-ac 2").
std::vector<uint8_t> FfmpegPcm(const std::filesystem::path& path, const std::string& format = "s16le",
                               const std::string& extra = "");
int FfprobeChannels(const std::filesystem::path& path);
int FfprobeSampleRate(const std::filesystem::path& path);
// The reference Musepack decoder's (mpcdec) output as 16-bit PCM.
std::vector<uint8_t> MpcdecPcm(const std::filesystem::path& path);

std::vector<int16_t> Samples16(const std::vector<uint8_t>& pcm);
// Signal-to-error ratio in dB of ours against ref, channel 0 of each frame,
// over the frames both have (from ref_offset frames into ref); 200 for equal.
double SnrDb(const std::vector<int16_t>& ours, int ours_channels, const std::vector<int16_t>& ref, int ref_channels,
             int64_t ref_offset = 0, int64_t frames = -1);
// The offset in [-range, range] (frames) at which ours best matches ref from
// position, comparing count frames of channel 0 after skipping skip frames.
int64_t BestOffset(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, int channels, int64_t position,
                   int64_t range, int64_t skip, int64_t count, double* snr_db);

std::string ReadBytes(const std::filesystem::path& path);

}  // namespace lyravox::test
