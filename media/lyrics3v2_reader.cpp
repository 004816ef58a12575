/*
 * Finds a Lyrics3v2 block by reading at most the file's last 143 bytes. It looks for the end
 * marker either at the very end of the file or just before a 128-byte ID3v1 tag, and reads the six
 * size digits in front of the marker. The block is then read, checked for its opening marker, and
 * walked field by field. Each field has a three-letter ID, five size digits and the data; LYR
 * fields set the flag and go to the sink.
 */
#include "media/lyrics3v2_reader.h"

#include <cstring>
#include <vector>

#include "io/text_file_reader.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"
#include "media/track.h"

namespace lyravox {

namespace {

// The 15 bytes are the six size digits followed by the nine-byte end marker.
constexpr size_t kTail = 143;  // size digits and marker (15) before a 128-byte ID3v1 tag

bool Digits(const uint8_t* p, size_t n, int64_t& value) {
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

}  // namespace

void ReadLyrics3v2(TextFileReader& file, uint32_t& flag, TagContentSink* sink) {
  const int64_t size = file.Size();
  // Files shorter than 143 bytes are read whole; anything under 15 bytes cannot hold the size and
  // marker.
  const int64_t tail_size = std::min<int64_t>(size, kTail);
  std::vector<uint8_t> tail;
  if (tail_size < 15 || !ReadBytesAt(file, size - tail_size, static_cast<uint64_t>(tail_size), tail)) return;
  const uint8_t* end = tail.data() + tail.size();
  int64_t block_size = 0;
  int64_t block_end = 0;  // where the size digits begin
  // block_size counts from the opening marker up to the size digits. For a 1000-byte file ending
  // in "000120LYRICS200", block_end is 985, so the block is read from offset 865.
  if (std::memcmp(end - 9, "LYRICS200", 9) == 0) {
    if (!Digits(end - 15, 6, block_size)) return;
    block_end = size - 15;
  } else if (tail.size() == kTail && std::memcmp(end - 128 - 9, "LYRICS200", 9) == 0) {
    if (!Digits(end - 128 - 15, 6, block_size)) return;
    block_end = size - kTail;
  } else {
    return;
  }
  // The block must hold at least its 11-byte opening marker and must not start before the file
  // does.
  if (block_size < 11 || block_size > block_end) return;
  std::vector<uint8_t> block;
  if (!ReadBytesAt(file, block_end - block_size, static_cast<uint64_t>(block_size), block)) return;
  if (std::memcmp(block.data(), "LYRICSBEGIN", 11) != 0) return;
  ByteCursor cur(block);
  cur.Skip(11);
  std::span<const uint8_t> head;
  // The walk ends when fewer than 8 header bytes remain, when the size digits are malformed, or
  // when a field runs past the block.
  while (cur.Take(8, head)) {
    int64_t field_size = 0;
    if (!Digits(head.data() + 3, 5, field_size)) return;
    std::span<const uint8_t> field;
    if (!cur.Take(static_cast<uint64_t>(field_size), field)) return;
    if (std::memcmp(head.data(), "LYR", 3) == 0) {
      flag |= kFlagEmbeddedLyrics;
      if (sink) sink->LyricsBytes(field.data(), field.size());
    }
  }
}

}  // namespace lyravox
