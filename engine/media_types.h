#pragma once
// The small vocabulary of our media graph: result codes, the PCM format
// description, media types and the sample buffers that travel from a source
// filter through the in-place filter to the renderer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lyravox {

// Results are HRESULT-style: negative values fail.
using HRESULT = int32_t;
inline constexpr HRESULT kSOk = 0;
inline constexpr HRESULT kSFalse = 1;
inline constexpr HRESULT kENotImpl = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT kENoInterface = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT kEAbort = static_cast<HRESULT>(0x80004004);
inline constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT kEOutOfMemory = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT kEInvalidArg = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kEWrongState = static_cast<HRESULT>(0x80040227);     // graph not running
inline constexpr HRESULT kEMediaTimeNotSet = static_cast<HRESULT>(0x80040251);
inline constexpr HRESULT kEBufferOverflow = static_cast<HRESULT>(0x8004020D);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint32_t kDefaultChannelMask = 0x107;

// A 16-byte GUID as stored in a format block.
using FormatGuid = std::array<uint8_t, 16>;
// KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71}.
inline constexpr FormatGuid kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The PCM description exchanged between filters: the fields of WAVEFORMATEX
// followed by the 22 extension bytes of the extensible form (cb_size 22).
struct WaveFormat {
  uint16_t format_tag = kWaveFormatPcm;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t cb_size = 0;
  // extension (present when cb_size >= 22)
  uint16_t valid_bits_per_sample = 0;
  uint32_t channel_mask = 0;
  FormatGuid sub_format{};

  bool operator==(const WaveFormat&) const = default;
};

// The format every decoder and platform source advertises: tag 1 (PCM) with the
// extension filled in. block_align 0 means channels * bits / 8.
WaveFormat PcmWaveFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t block_align = 0);

enum class MajorType { kAudio, kVideo, kOther };
enum class SubType { kPcm, kOther };

// What a pin offers or accepts; the format block is optional.
struct MediaType {
  MajorType major = MajorType::kAudio;
  SubType sub = SubType::kPcm;
  bool has_format = false;
  WaveFormat format;
};

MediaType PcmMediaType(const WaveFormat& format);

// Buffer negotiation between a source and the graph's allocator.
struct AllocatorProperties {
  int32_t buffers = 0;
  int32_t buffer_size = 0;  // bytes
  int32_t align = 1;
};

class SampleAllocator {
 public:
  virtual ~SampleAllocator() = default;
  // Grants what it can of the request; actual tells what was granted.
  virtual HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) = 0;
};

// One buffer of PCM on its way downstream. The graph owns a fixed set of them
// and reuses them; nothing is allocated per buffer.
class MediaSample {
 public:
  explicit MediaSample(int32_t size = 0) : data_(static_cast<size_t>(size)) {}

  uint8_t* Pointer() { return data_.data(); }
  const uint8_t* Pointer() const { return data_.data(); }
  int32_t Size() const { return static_cast<int32_t>(data_.size()); }

  int32_t ActualDataLength() const { return length_; }
  // Fails with kEBufferOverflow beyond Size() and kEInvalidArg below 0.
  HRESULT SetActualDataLength(int32_t length);

  void SetSyncPoint(bool on) { sync_point_ = on; }
  bool IsSyncPoint() const { return sync_point_; }
  void SetDiscontinuity(bool on) { discontinuity_ = on; }
  bool IsDiscontinuity() const { return discontinuity_; }

  // Media times, in frames for PCM: kEMediaTimeNotSet until set.
  HRESULT GetMediaTime(int64_t* start, int64_t* end) const;
  void SetMediaTime(int64_t start, int64_t end);
  void ClearMediaTime() { has_media_time_ = false; }

  // Clears the length, flags and times before the sample is filled again.
  void Reset();

 private:
  std::vector<uint8_t> data_;
  int32_t length_ = 0;
  bool sync_point_ = false;
  bool discontinuity_ = false;
  bool has_media_time_ = false;
  int64_t media_start_ = 0;
  int64_t media_end_ = 0;
};

}  // namespace lyravox
