/*
 * Probes and frames bare AAC data. ScanAdts refills an AacInputBuffer and reads each ADTS header
 * in turn until one is missing or broken. It builds a table of frame end offsets, then derives the
 * bitrate and duration from the frame count and the first frame's sample rate. The buffer keeps a
 * fixed window over the reader and treats a trailing tag at its front as the end of the stream.
 */
#include "engine/aac_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "io/text_file_reader.h"

namespace lyravox {

namespace {

bool StartsWith(std::span<const uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// Reads bits from the front of a byte span, most significant first.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}
  bool Has(size_t bits) const { return pos_ + bits <= data_.size() * 8; }
  uint32_t Get(int bits) {
    uint32_t v = 0;
    // No bounds check: callers must test Has first.
    for (int i = 0; i < bits; ++i, ++pos_) v = v << 1 | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
    return v;
  }
  void Skip(size_t bits) { pos_ += bits; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace

bool IsAdtsSync(std::span<const uint8_t> data) {
  // The mask lets the ID bit and the protection bit vary; the sync bits must be set and the layer
  // bits zero.
  return data.size() >= 2 && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

uint32_t AdtsFrameLength(const uint8_t* p) {
  // Two low bits of byte 3, all of byte 4, top three bits of byte 5; for example 0x01, 0x00, 0x20
  // gives 2048 + 0 + 1 = 2049.
  return uint32_t(p[3] & 3) << 11 | uint32_t(p[4]) << 3 | uint32_t(p[5]) >> 5;
}

int32_t AacSampleRateOfIndex(int index) {
  static const int32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  // Indexes 13 to 15, and any negative index, give 0.
  return index >= 0 && index < 13 ? kRates[index] : 0;
}

uint32_t AdifBitrate(std::span<const uint8_t> data) {
  if (!StartsWith(data, "ADIF")) return 0;
  BitReader bits(data.subspan(4));
  if (!bits.Has(1)) return 0;
  if (bits.Get(1)) bits.Skip(72);  // copyright_id
  if (!bits.Has(3 + 23)) return 0;
  bits.Skip(3);  // original_copy, home, bitstream_type
  return bits.Get(23);
}

bool StartsWithTrailingTag(std::span<const uint8_t> data) {
  return (data.size() >= 4 && StartsWith(data, "TAG")) || (data.size() > 11 && StartsWith(data, "LYRICSBEGIN")) ||
         (data.size() > 8 && StartsWith(data, "APETAGEX"));
}

void AacInputBuffer::Refill() {
  if (start_ > 0) {
    // The source and destination may overlap, so memmove and not memcpy.
    std::memmove(bytes_, bytes_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (!at_end_ && end_ < kCapacity) {
    size_t want = kCapacity - end_;
    size_t got = reader_.Read(bytes_ + end_, want);
    end_ += got;
    // A short read means the reader has run out; no later Refill reads again until Reset.
    if (got < want) at_end_ = true;
  }
  // A tag after the last frame empties the window, so the scan and the decoder stop there.
  if (StartsWithTrailingTag(view())) start_ = end_ = 0;
}

void AacInputBuffer::Consume(size_t n) { start_ += std::min(n, buffered()); }

void AacInputBuffer::Reset() {
  start_ = end_ = 0;
  at_end_ = false;
}

AdtsScanResult ScanAdts(AacInputBuffer& input) {
  AdtsScanResult r;
  uint64_t sum = 0;
  while (true) {
    input.Refill();
    if (input.buffered() < 8 || !IsAdtsSync(input.view())) break;
    const uint8_t* p = input.data();
    // Only the first frame's frequency index (bits 5 to 2 of byte 2) sets the sample rate.
    if (r.frame_table.empty()) r.sample_rate = AacSampleRateOfIndex((p[2] >> 2) & 0x0F);
    uint32_t length = AdtsFrameLength(p);
    // A frame shorter than its own header cannot move the scan on.
    if (length < 7 || sum + length > UINT32_MAX) break;
    sum += length;
    r.frame_table.push_back(uint32_t(sum));
    // The frame is already counted, so the last table entry may end beyond the data that was read.
    if (input.buffered() < length) break;
    input.Consume(length);
  }
  size_t n = r.frame_table.size();
  double frames_per_second = r.sample_rate / 1024.0;
  // Example: 44100 Hz gives about 43.07 frames per second; with 372 bytes per frame on average,
  // 43.07 × 0.372 × 8 rounds to 128 kbit/s.
  r.bitrate = n ? int32_t(std::lround(frames_per_second * (double(sum) / (double(n) * 1000.0)) * 8.0)) : 0;
  // With no usable sample rate, the duration stays at 1 second.
  r.duration = frames_per_second > 0 ? double(n) / frames_per_second : 1.0;
  return r;
}

}  // namespace lyravox
