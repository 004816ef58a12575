#pragma once
// Probing and framing of bare AAC streams (ADTS, ADIF or headerless data): the
// leading ID3v2 tag, the ADTS scan with its frame table, the ADIF bitrate, and
// the input window that stops at tags appended after the last frame.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/id3v2_header.h"  // Id3v2TagSize: the leading tag

namespace lyravox {

class TextFileReader;

// FF, then a byte whose bits under F6 are F0.
bool IsAdtsSync(std::span<const uint8_t> data);
// The 13-bit frame length of the ADTS header at data (at least 6 bytes).
uint32_t AdtsFrameLength(const uint8_t* data);
// The MPEG-4 sampling frequency of an index (0 for the reserved ones).
int32_t AacSampleRateOfIndex(int index);
// The 23-bit bitrate of an ADIF header at data ("ADIF" first); 0 when missing.
uint32_t AdifBitrate(std::span<const uint8_t> data);
// An ID3v1, Lyrics3v2 or APEv2 tag at the start of data.
bool StartsWithTrailingTag(std::span<const uint8_t> data);

// The decoder's window onto the stream: 6144 bytes of not yet decoded data.
class AacInputBuffer {
 public:
  static constexpr size_t kCapacity = 6144;

  explicit AacInputBuffer(TextFileReader& reader) : reader_(reader) {}

  // Moves the unconsumed data to the front and, unless the reader has run out,
  // reads to fill the window. Data that begins with a trailing tag is the end of
  // the stream: the window empties.
  void Refill();
  void Consume(size_t n);
  // Forgets the window after the reader was moved.
  void Reset();

  const uint8_t* data() const { return bytes_ + start_; }
  size_t buffered() const { return end_ - start_; }
  std::span<const uint8_t> view() const { return {data(), buffered()}; }
  bool at_end() const { return at_end_; }

 private:
  TextFileReader& reader_;
  uint8_t bytes_[kCapacity];
  size_t start_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

struct AdtsScanResult {
  // Per frame, the stream offset (from the first frame) where that frame ends.
  std::vector<uint32_t> frame_table;
  int32_t sample_rate = 0;
  int32_t bitrate = 0;     // kbit/s
  double duration = 1.0;   // seconds
};

// Walks the ADTS frames from the window's start to the first one that cannot be
// found, consuming them.
AdtsScanResult ScanAdts(AacInputBuffer& input);

}  // namespace lyravox
