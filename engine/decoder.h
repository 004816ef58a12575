#pragma once
// The program's own decoders: the common interface every format implements and
// the choice of decoder by file extension.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/media_types.h"
#include "engine/stream_info.h"
#include "platform/audio/pcm_format.h"

namespace lyravox {

class TextFileReader;

// StreamInfo code of a file that turned out to be ASF.
inline constexpr int32_t kStreamCodeAsf = 10;

// Decoder types of the source filter (0 = none).
enum DecoderType : int {
  kDecoderNone = 0,
  kDecoderAac = 1,
  kDecoderApe = 2,
  kDecoderFlac = 3,
  kDecoderMpeg = 4,
  kDecoderMusepack = 5,
  kDecoderVorbis = 6,
  kDecoderTak = 7,
  kDecoderTta = 8,
  kDecoderWavPack = 9,
};

// The text after the last "." of a path, A-Z upper-cased; empty when there is no
// "." or a "/", ":" or "\" follows it.
std::u16string FileExtension(std::u16string_view path);
// The decoder type for an extension (any letter case); kDecoderNone for
// everything without an own decoder (AC3 and DTS, which the graph also offers
// to the own source first, included).
DecoderType DecoderTypeForExtension(std::u16string_view extension);

// One open file of one format. Decoders read the file through a TextFileReader
// and deliver interleaved PCM. The common part keeps a block of decoded PCM and
// hands it out; a format fills it one block at a time.
class Decoder {
 public:
  virtual ~Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Moves to the PCM byte offset (made a whole frame). Only while seek_pending is
  // set, which it clears. 0 moved, 1 refused (past TotalBytes() or the format
  // cannot go there).
  virtual int SeekBytes(uint64_t offset);
  // Up to size bytes of PCM; fewer means the end. 0, or 1 when there is no decoder.
  virtual int Read(uint8_t* buffer, uint32_t size, uint32_t* count);
  virtual uint64_t TotalBytes() const { return uint64_t(total_frames) * block_align; }
  virtual uint32_t BlockAlign() const { return block_align; }

  bool seek_pending = false;
  uint64_t position = 0;     // PCM byte offset of the next byte Read gives
  uint32_t block_align = 1;  // bytes per PCM frame, all channels
  uint32_t total_frames = 0;
  WaveFormat format;

 protected:
  Decoder() = default;

  // block_align 0: channels * bits / 8.
  void SetFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t block_align);
  // For a file that does not say how long it is: play until the data ends,
  // with no length shown and no seek bar.
  void SetLengthUnknown(StreamInfo* info);

  // Appends the next block of PCM to pcm; false at the end of the stream (pcm may
  // still have received the last bytes).
  virtual bool Decode(PcmBuffer& pcm) = 0;
  // Moves the decoder to a PCM frame. It may land earlier (a frame or packet
  // start) and set skip_bytes_ to the bytes to drop before the target.
  virtual bool SeekFrame(uint64_t frame) = 0;

  uint64_t skip_bytes_ = 0;

 private:
  PcmBuffer pcm_;
  size_t pcm_pos_ = 0;
  bool at_end_ = false;
  bool untouched_ = true;  // no Read since the decoder opened
};

// Opens the decoder of a type on a reader positioned at the file's start; null
// when the library refuses the file. The reader stays owned by the caller and
// must outlive the decoder. info receives the fields the format sets.
std::unique_ptr<Decoder> CreateDecoder(DecoderType type, TextFileReader& reader, StreamInfo* info);

}  // namespace lyravox
