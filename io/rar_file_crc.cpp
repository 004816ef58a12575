/*
 * Reads the CRC-32 that each file header of a RAR 4 or RAR 5 archive records by walking the block
 * headers straight from disk. RarFileCrcs checks the leading mark and hands the open file to
 * WalkRar4 or WalkRar5. Both go from header to header by adding the header size and any data size
 * to the position, and append one entry per file header, empty when there is no usable CRC. Both
 * stop at the first short read, bad size or end block. File is a stdio handle with positioned
 * reads.
 */
#include "io/rar_file_crc.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/fs/paths.h"

namespace lyravox {

namespace {

class File {
 public:
  explicit File(std::u16string_view path) : f_(std::fopen(PathFromU16(path).c_str(), "rb")) {}
  ~File() {
    if (f_) std::fclose(f_);
  }
  explicit operator bool() const { return f_ != nullptr; }
  // Reads up to n bytes at pos; the count read.
  size_t ReadAt(uint64_t pos, void* out, size_t n) {
    // A position above INT64_MAX cannot be an off_t, so it reads nothing instead of becoming a
    // negative offset.
    if (pos > static_cast<uint64_t>(INT64_MAX) || fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, n, f_);
  }

 private:
  FILE* f_;
};

constexpr uint8_t kRar4Mark[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kRar5Mark[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
// Bounds the number of headers one walk visits.
constexpr int kMaxHeaders = 1 << 20;

void WalkRar4(File& f, std::vector<std::optional<uint32_t>>& out) {
  // The first header comes right after the 7-byte mark.
  uint64_t pos = sizeof kRar4Mark;
  for (int guard = 0; guard < kMaxHeaders; ++guard) {
    uint8_t h[36];
    const size_t got = f.ReadAt(pos, h, sizeof h);
    // Fewer than 7 bytes cannot hold the type at offset 2, the flags at 3 and the header size at
    // 5.
    if (got < 7) return;
    const uint8_t type = h[2];
    const uint32_t flags = Le16(h + 3), head_size = Le16(h + 5);
    if (head_size < 7) return;
    const bool file_like = type == 0x74 || type == 0x7A;
    uint64_t data = 0;
    // With flag 0x8000, or for types 0x74 and 0x7A, a 32-bit data size at offset 7 gives the bytes
    // that follow the header; flag 0x100 on those two types adds the high 32 bits from offset 32.
    if ((flags & 0x8000) || file_like) {
      if (head_size < 11 || got < 11) return;
      data = Le32(h + 7);
      if (file_like && (flags & 0x100)) {
        if (head_size < 36 || got < 36) return;
        data |= static_cast<uint64_t>(Le32(h + 32)) << 32;
      }
    }
    if (type == 0x73 && (flags & 0x80)) return;  // encrypted headers
    if (type == 0x74) {
      if (head_size < 32 || got < 32) return;
      // Flag bits 0x01 or 0x02 mark a split member, which gets an empty entry instead of the CRC
      // at offset 16.
      const bool split = flags & 0x03;
      out.push_back(split ? std::nullopt : std::optional<uint32_t>(Le32(h + 16)));
    }
    // Type 0x7B ends the walk.
    if (type == 0x7B) return;
    // Example: a header at 7 with head_size 40 and data 1000 puts the next header at 1047.
    pos += head_size + data;
  }
}

// RAR 5 variable-length integers: 7 bits a byte, low bits first.
bool ReadVint(const std::vector<uint8_t>& b, size_t& i, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && i < b.size(); shift += 7) {
    // Example: bytes 0x81 0x01 give 1 + (1 << 7) = 129; the result is false if the bytes run out,
    // or 64 bits pass, before a byte without 0x80.
    const uint8_t c = b[i++];
    v |= static_cast<uint64_t>(c & 0x7F) << shift;
    if (!(c & 0x80)) return true;
  }
  return false;
}

void WalkRar5(File& f, std::vector<std::optional<uint32_t>>& out) {
  uint64_t pos = sizeof kRar5Mark;
  for (int guard = 0; guard < kMaxHeaders; ++guard) {
    // A header opens with 4 CRC bytes and then its size as a vint; 5 bytes is the least that holds
    // a one-byte size.
    std::vector<uint8_t> start(4 + 3);
    if (f.ReadAt(pos, start.data(), start.size()) < 5) return;
    size_t i = 4;
    uint64_t header_size;
    // A zero size or one above 2 MiB ends the walk.
    if (!ReadVint(start, i, header_size) || header_size == 0 || header_size > (2u << 20)) return;
    std::vector<uint8_t> h(header_size);
    if (f.ReadAt(pos + i, h.data(), h.size()) != h.size()) return;
    // The header size counts from just after the size field, so the next block starts at pos + i +
    // header_size, plus any data area.
    const uint64_t next = pos + i + header_size;
    size_t k = 0;
    uint64_t type, flags, extra = 0, data = 0;
    if (!ReadVint(h, k, type) || !ReadVint(h, k, flags)) return;
    // Header flag 1 puts an extra-area size and flag 2 a data size before the type-specific
    // fields, in that order.
    if ((flags & 1) && !ReadVint(h, k, extra)) return;
    if ((flags & 2) && !ReadVint(h, k, data)) return;
    if (type == 4 || type == 5) return;  // encrypted headers, end of archive
    if (type == 2) {
      uint64_t file_flags, unpacked, attributes;
      if (!ReadVint(h, k, file_flags) || !ReadVint(h, k, unpacked) || !ReadVint(h, k, attributes)) return;
      // File flag 2 puts a 4-byte time before the CRC; it is skipped.
      if (file_flags & 2) k += 4;  // modification time
      std::optional<uint32_t> crc;
      // Without file flag 4 no CRC-32 is recorded and the entry stays empty.
      if (file_flags & 4) {
        if (k + 4 > h.size()) return;
        crc = Le32(h.data() + k);
      }
      // Header flags 0x08 and 0x10 mark a split member.
      const bool split = flags & (0x08 | 0x10);
      out.push_back(split ? std::nullopt : crc);
    }
    // A data size that would overflow the next position ends the walk.
    if (data > UINT64_MAX - next) return;
    pos = next + data;
  }
}

}  // namespace

std::vector<std::optional<uint32_t>> RarFileCrcs(std::u16string_view archive) {
  std::vector<std::optional<uint32_t>> out;
  File f(archive);
  // An archive that cannot be opened gives an empty vector, the same as one without a recognized
  // mark.
  if (!f) return out;
  uint8_t mark[8];
  const size_t got = f.ReadAt(0, mark, sizeof mark);
  if (got >= sizeof kRar5Mark && std::memcmp(mark, kRar5Mark, sizeof kRar5Mark) == 0) WalkRar5(f, out);
  else if (got >= sizeof kRar4Mark && std::memcmp(mark, kRar4Mark, sizeof kRar4Mark) == 0) WalkRar4(f, out);
  return out;
}

}  // namespace lyravox
