#include "media/id3v2_header.h"

#include <cstring>

namespace lyravox {

namespace {
constexpr size_t kHeaderSize = 10;  // the footer has the same size
}  // namespace

size_t Id3v2TagSize(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize || std::memcmp(data.data(), "ID3", 3) != 0) return 0;
  const size_t body = size_t(data[6] & 0x7F) << 21 | size_t(data[7] & 0x7F) << 14 | size_t(data[8] & 0x7F) << 7 |
                      size_t(data[9] & 0x7F);
  const bool footer = data[5] & 0x10;
  return kHeaderSize + body + (footer ? kHeaderSize : 0);
}

bool Id3v2SizeIsSyncsafe(std::span<const uint8_t> header) {
  return header.size() >= kHeaderSize && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0;
}

}  // namespace lyravox
