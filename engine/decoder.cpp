/*
 * Holds the part shared by every own decoder: extension lookup, format setup, seeking by PCM byte
 * offset and reading. Read hands out each decoded block in turn, drops bytes a seek asked to skip,
 * and stops at the end or after too many empty blocks. SeekBytes works only while a seek is
 * pending and resets the block state so that the next Read decodes from the new frame.
 * CreateDecoder maps a type to its format's opener.
 */
#include "engine/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/decoders/decoders.h"
#include "io/media_formats.h"

namespace lyravox {

std::u16string FileExtension(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string ext(path.substr(dot + 1));
  for (char16_t& c : ext) {
    // A separator after the dot means the dot sat in a folder name: "C:\a.b\song" gives empty.
    if (c == u'/' || c == u':' || c == u'\\') return {};
    // Only ASCII letters are upper-cased; other characters stay as they are.
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  }
  return ext;
}

// The cast in DecoderTypeForExtension depends on these numbers matching, checked at both ends of
// the range.
static_assert(static_cast<int>(FormatDecoder::kAac) == kDecoderAac &&
              static_cast<int>(FormatDecoder::kWavPack) == kDecoderWavPack);

DecoderType DecoderTypeForExtension(std::u16string_view extension) {
  // The table's decoders are numbered as DecoderType is.
  const MediaFormat* format = FindMediaFormat(extension);
  return format ? static_cast<DecoderType>(format->decoder) : kDecoderNone;
}

void Decoder::SetFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t align) {
  format = PcmWaveFormat(rate, channels, bits, align);
  // Copies the alignment that PcmWaveFormat settled on, so a passed 0 becomes channels × bits / 8.
  block_align = format.block_align;
}

void Decoder::SetLengthUnknown(StreamInfo* info) {
  // The largest frame count stands for an unknown length.
  total_frames = UINT32_MAX;
  if (info) {
    info->length_unknown = true;
    info->seekable = false;
  }
}

int Decoder::SeekBytes(uint64_t offset) {
  // Each pending seek is served once; a second call without a new request is refused.
  if (!seek_pending) return 1;
  seek_pending = false;
  // A zero block alignment would divide by zero below, so it is refused.
  if (offset > TotalBytes() || block_align == 0) return 1;
  // Rounds down to a whole frame: offset 10 with alignment 4 gives frame 2 and position 8.
  uint64_t frame = offset / block_align;
  // Nothing read yet: already at the start (some files, those without a
  // length among them, cannot seek at all).
  if (frame == 0 && untouched_) return 0;
  // Cleared first, so that only what this SeekFrame sets is skipped.
  skip_bytes_ = 0;
  if (!SeekFrame(frame)) return 1;
  untouched_ = false;
  // PCM decoded before the seek is dropped, so the next Read decodes from the new frame.
  pcm_.clear();
  pcm_pos_ = 0;
  at_end_ = false;
  position = frame * block_align;
  return 0;
}

int Decoder::Read(uint8_t* buffer, uint32_t size, uint32_t* count) {
  // A damaged stream may decode to nothing for a long while; give up rather
  // than spin forever.
  constexpr int kMaxEmptyBlocks = 4096;
  untouched_ = false;
  uint32_t got = 0;
  int empty = 0;
  while (got < size) {
    // The current block is used up: decode the next, unless the stream has ended.
    if (pcm_pos_ == pcm_.size()) {
      if (at_end_) break;
      pcm_.clear();
      pcm_pos_ = 0;
      if (!Decode(pcm_)) at_end_ = true;
      // The bytes a seek asked to skip come off the front of the fresh block; a larger skip goes
      // on into later blocks.
      if (skip_bytes_ > 0) {
        size_t drop = size_t(std::min<uint64_t>(skip_bytes_, pcm_.size()));
        pcm_pos_ = drop;
        skip_bytes_ -= drop;
      }
      // A block left empty, by decoding or by the skip, counts toward the limit; any delivered
      // byte resets the count.
      if (pcm_pos_ == pcm_.size() && ++empty >= kMaxEmptyBlocks) at_end_ = true;
      continue;
    }
    empty = 0;
    size_t n = std::min<size_t>(size - got, pcm_.size() - pcm_pos_);
    std::memcpy(buffer + got, pcm_.data() + pcm_pos_, n);
    pcm_pos_ += n;
    got += uint32_t(n);
  }
  // position grows only by what was handed out; a count below size tells the caller the stream has
  // ended.
  position += got;
  *count = got;
  return 0;
}

std::unique_ptr<Decoder> CreateDecoder(DecoderType type, TextFileReader& reader, StreamInfo* info) {
  switch (type) {
    case kDecoderAac: return OpenAacDecoder(reader, info);
    case kDecoderApe: return OpenApeDecoder(reader, info);
    case kDecoderFlac: return OpenFlacDecoder(reader, info);
    case kDecoderMpeg: return OpenMpegDecoder(reader, info);
    case kDecoderMusepack: return OpenMusepackDecoder(reader, info);
    case kDecoderVorbis: return OpenVorbisDecoder(reader, info);
    case kDecoderTak: return OpenTakDecoder(reader, info);
    case kDecoderTta: return OpenTtaDecoder(reader, info);
    case kDecoderWavPack: return OpenWavPackDecoder(reader, info);
    case kDecoderNone: break;
  }
  // kDecoderNone, and any value outside the enum, yields no decoder.
  return nullptr;
}

}  // namespace lyravox
