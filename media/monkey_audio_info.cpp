/*
 * Reads just enough of a Monkey's Audio header to give the version, sample rate and total sample
 * count. A leading ID3v2 tag is skipped first. Files of version 3980 or later have a descriptor,
 * whose own size leads to the header. Older files have a single header, where blocks per frame
 * follow from the version and compression level. TotalBlocks combines the counts with overflow
 * checks.
 */
#include "media/monkey_audio_info.h"

#include <cstring>
#include <vector>

#include "io/text_file_reader.h"
#include "media/id3v2_header.h"
#include "media/tag_bytes.h"

namespace lyravox {

namespace {

// Bytes taken by an ID3v2 tag at offset 0 (header, body, optional footer).
int64_t LeadingId3v2Size(TextFileReader& file) {
  std::vector<uint8_t> h;
  // If the first header's size bytes are not syncsafe, the search for "MAC " starts at offset 0.
  if (!ReadBytesAt(file, 0, 10, h) || !Id3v2SizeIsSyncsafe(h)) return 0;
  return static_cast<int64_t>(Id3v2TagSize(h));
}

uint32_t OldBlocksPerFrame(int version, int compression) {
  // For example, version 3990 gives 294912; 3850 with compression 4000 gives 73728; 3800 with
  // compression 2000 gives 9216.
  if (version >= 3950) return 73728 * 4;
  if (version >= 3900 || (version >= 3800 && compression == 4000)) return 73728;
  return 9216;
}

// (frames - 1) * blocks_per_frame + final_blocks, or -1 when a hostile header
// makes it overflow.
int64_t TotalBlocks(uint32_t total_frames, uint64_t blocks_per_frame, uint32_t final_frame_blocks) {
  // Zero frames means no samples; this early return also keeps total_frames - 1 from wrapping
  // around.
  if (total_frames == 0) return 0;
  int64_t blocks = 0;
  // For example, 10 frames of 73728 blocks with a final frame of 1000 gives 9*73728+1000 = 664552.
  if (__builtin_mul_overflow(int64_t{total_frames - 1}, blocks_per_frame, &blocks) ||
      __builtin_add_overflow(blocks, int64_t{final_frame_blocks}, &blocks)) {
    return -1;
  }
  return blocks;
}

}  // namespace

std::optional<MonkeyAudioInfo> ReadMonkeyAudioInfo(TextFileReader& file) {
  const int64_t start = LeadingId3v2Size(file);
  std::vector<uint8_t> head;
  // Six bytes cover the "MAC " magic and the 16-bit version that chooses the layout.
  if (!ReadBytesAt(file, start, 6, head) || std::memcmp(head.data(), "MAC ", 4) != 0) return std::nullopt;
  MonkeyAudioInfo info;
  info.version = Le16(&head[4]);
  if (info.version >= 3980) {
    // Descriptor (its own size at offset 8), then the header.
    std::vector<uint8_t> d;
    if (!ReadBytesAt(file, start, 52, d)) return std::nullopt;
    // The descriptor's length sits at offset 8, and the header starts that many bytes after start.
    const uint32_t descriptor_bytes = Le32(&d[8]);
    std::vector<uint8_t> h;
    if (!ReadBytesAt(file, start + descriptor_bytes, 24, h)) return std::nullopt;
    const uint32_t blocks_per_frame = Le32(&h[4]);
    const uint32_t final_frame_blocks = Le32(&h[8]);
    const uint32_t total_frames = Le32(&h[12]);
    info.sample_rate = Le32(&h[20]);
    info.total_blocks = TotalBlocks(total_frames, blocks_per_frame, final_frame_blocks);
  } else {
    std::vector<uint8_t> h;
    if (!ReadBytesAt(file, start, 32, h)) return std::nullopt;
    // In the old single header, compression is at offset 6, sample rate at 12, frame count at 24
    // and final-frame blocks at 28.
    const int compression = Le16(&h[6]);
    info.sample_rate = Le32(&h[12]);
    const uint32_t total_frames = Le32(&h[24]);
    const uint32_t final_frame_blocks = Le32(&h[28]);
    info.total_blocks = TotalBlocks(total_frames, OldBlocksPerFrame(info.version, compression), final_frame_blocks);
  }
  // total_blocks may be -1 here when the counts overflow; the version and sample rate are still
  // returned.
  return info;
}

}  // namespace lyravox
