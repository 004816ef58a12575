/*
 * Reads the size fields of an ID3v2 header and rewrites whole tags into a plainer form.
 * Id3v2TagSize gives the tag's full span, and Id3v2ForReading uses it to bound the body. Bodies of
 * pre-2.4 unsynchronised tags pass through Id3v2Resync, and their new length is written back into
 * the size bytes. A stray extended-header flag is cleared.
 */
#include "media/id3v2_header.h"

#include <algorithm>
#include <cstring>

namespace lyravox {

namespace {
constexpr size_t kHeaderSize = 10;  // the footer has the same size
constexpr uint8_t kUnsyncFlag = 0x80;
constexpr uint8_t kExtendedHeaderFlag = 0x40;
}  // namespace

size_t Id3v2TagSize(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize || std::memcmp(data.data(), "ID3", 3) != 0) return 0;
  // Seven bits are taken from each of the four bytes, giving a 28-bit size. For example, 00 00 02
  // 01 gives 2*128+1 = 257, so the tag spans 267 bytes, or 277 with a footer.
  const size_t body = size_t(data[6] & 0x7F) << 21 | size_t(data[7] & 0x7F) << 14 | size_t(data[8] & 0x7F) << 7 |
                      size_t(data[9] & 0x7F);
  const bool footer = data[5] & 0x10;
  return kHeaderSize + body + (footer ? kHeaderSize : 0);
}

bool Id3v2SizeIsSyncsafe(std::span<const uint8_t> header) {
  return header.size() >= kHeaderSize && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0;
}

bool IsId3v2FrameIdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::vector<uint8_t> Id3v2Resync(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // A zero is dropped only when the input byte before it is FF. FF 00 00 therefore becomes FF
    // 00, because the second zero follows a 00.
    if (i > 0 && in[i] == 0 && in[i - 1] == 0xFF) continue;
    out.push_back(in[i]);
  }
  return out;
}

std::vector<uint8_t> Id3v2ForReading(std::vector<uint8_t> out) {
  const size_t size = Id3v2TagSize(out);
  if (size == 0) return out;
  const int major = out[3];
  if ((out[5] & kUnsyncFlag) && major < 4) {
    // The min keeps a stated size larger than the buffer from reaching past its end. A nonzero
    // size already guarantees at least 10 bytes.
    const size_t body = std::min(size, out.size()) - kHeaderSize;
    std::vector<uint8_t> restored = Id3v2Resync(std::span<const uint8_t>(out).subspan(kHeaderSize, body));
    out.resize(kHeaderSize);
    out.insert(out.end(), restored.begin(), restored.end());
    out[5] &= ~kUnsyncFlag;
    // The restored length is written back as four 7-bit groups, lowest group into byte 9. For
    // example, 300 becomes 00 00 02 2C.
    for (int i = 0; i < 4; ++i) out[9 - i] = uint8_t((restored.size() >> (7 * i)) & 0x7F);
  }
  // The flag is cleared only when the four bytes after the header all look like frame-ID
  // characters.
  if ((out[5] & kExtendedHeaderFlag) && major >= 3 && out.size() >= kHeaderSize + 4 &&
      std::all_of(out.begin() + kHeaderSize, out.begin() + kHeaderSize + 4, IsId3v2FrameIdChar)) {
    out[5] &= ~kExtendedHeaderFlag;
  }
  return out;
}

}  // namespace lyravox
