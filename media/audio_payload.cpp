/*
 * Locates the bytes of an audio file that hold sound rather than tags, with one walker per
 * container layout, and compares them across two files. Each walker returns ordered byte ranges
 * plus placement numbers, or nullopt for any layout it cannot follow. CompareAudioPayload first
 * requires equal placement and equal total length. It then streams both range lists through
 * RangeReader in 64 KiB blocks and compares them byte by byte. Unreadable or unknown layouts are
 * reported as kUnknown, never as a difference.
 */
#include "media/audio_payload.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "io/text_file_reader.h"
#include "media/ape_tag.h"
#include "media/id3v2_header.h"
#include "media/tag_bytes.h"

namespace lyravox {
namespace {

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// A range that starts exactly where the last one ends extends it: (0,100) then (100,50) become
// (0,150). A length of zero or less adds nothing.
void AddRange(Ranges& ranges, int64_t offset, int64_t length) {
  if (length <= 0) return;
  if (!ranges.empty() && ranges.back().first + ranges.back().second == offset) ranges.back().second += length;
  else ranges.emplace_back(offset, length);
}

// Past the ID3v2 tags at the start (writers have been known to stack them).
std::optional<int64_t> AfterLeadingId3v2(TextFileReader& file) {
  int64_t pos = 0;
  std::vector<uint8_t> head;
  while (ReadBytesAt(file, pos, 10, head)) {
    const size_t size = Id3v2TagSize(head);
    // A size of 0 ends the walk, and so does a read short of ten bytes. A tag running past the end
    // of the file instead makes the whole layout unknown.
    if (size == 0) break;
    if (static_cast<int64_t>(size) > file.Size() - pos) return std::nullopt;
    pos += static_cast<int64_t>(size);
  }
  return pos;
}

// MPEG audio, Monkey's Audio, WavPack, Musepack, TTA: everything between the
// tags at the start and those at the end.
std::optional<AudioPayload> BetweenTags(TextFileReader& file) {
  const std::optional<int64_t> start = AfterLeadingId3v2(file);
  if (!start) return std::nullopt;
  ApeTag tail;
  tail.Analyze(file);
  // End tags beginning before the audio start mean the two tag areas overlap, so no payload is
  // reported.
  if (tail.TagsStart() < *start) return std::nullopt;
  AudioPayload p;
  AddRange(p.ranges, *start, tail.TagsStart() - *start);
  return p;
}

// FLAC: the stream information block and the frames after the metadata.
std::optional<AudioPayload> Flac(TextFileReader& file) {
  const std::optional<int64_t> start = AfterLeadingId3v2(file);
  std::vector<uint8_t> b;
  if (!start || !ReadBytesAt(file, *start, 4, b) || std::memcmp(b.data(), "fLaC", 4) != 0) return std::nullopt;
  AudioPayload p;
  int64_t pos = *start + 4;
  bool streaminfo = false;
  for (;;) {
    if (!ReadBytesAt(file, pos, 4, b)) return std::nullopt;
    // Each metadata block header is one byte holding a last-block bit and a 7-bit type, then a
    // 24-bit big-endian length. For example, 80 00 00 22 is the last block, of type 0, with 34
    // bytes.
    const bool last = b[0] & 0x80;
    const int64_t length = (int64_t{b[1]} << 16) | (int64_t{b[2]} << 8) | b[3];
    if (length > file.Size() - pos - 4) return std::nullopt;
    // Only the first block of type 0 is added as payload. All other metadata blocks are left out
    // of the comparison.
    if ((b[0] & 0x7F) == 0 && !streaminfo) {
      AddRange(p.ranges, pos + 4, length);
      streaminfo = true;
    }
    pos += 4 + length;
    if (last) break;
  }
  if (!streaminfo) return std::nullopt;
  ApeTag tail;
  tail.Analyze(file);
  if (tail.TagsStart() < pos) return std::nullopt;
  p.ranges.emplace_back(pos, tail.TagsStart() - pos);
  return p;
}

// Ogg: every packet but each stream's second (its comment header), and each
// stream's last granule position. Pages are renumbered by a write; packets
// and positions are not.
std::optional<AudioPayload> Ogg(TextFileReader& file) {
  // Pages are read back to back from offset 0. Each 27-byte header gives the granule position at
  // 6, the serial at 14 and the segment count at 26, followed by one lacing byte per segment.
  AudioPayload p;
  struct Stream {
    int64_t packet = 0;
    int64_t granule = -1;
  };
  // A std::map keeps serials sorted, so the placement lists of two files are built in the same
  // order and can be compared directly.
  std::map<uint32_t, Stream> streams;
  const int64_t size = file.Size();
  int64_t pos = 0;
  std::vector<uint8_t> head;
  std::vector<uint8_t> lacing;
  while (pos < size) {
    if (!ReadBytesAt(file, pos, 27, head) || std::memcmp(head.data(), "OggS", 4) != 0) return std::nullopt;
    const int64_t granule = static_cast<int64_t>(Le64(&head[6]));
    const uint32_t serial = Le32(&head[14]);
    const int segments = head[26];
    if (!ReadBytesAt(file, pos + 27, static_cast<uint64_t>(segments), lacing)) return std::nullopt;
    Stream& s = streams[serial];
    int64_t offset = pos + 27 + segments;
    for (const uint8_t l : lacing) {
      if (l > size - offset) return std::nullopt;
      // A lacing value below 255 ends a packet, so packet 1 is skipped whole even when it spans
      // pages. For example, laces 255, 255 and 30 form one packet of 540 bytes.
      if (s.packet != 1) AddRange(p.ranges, offset, l);
      offset += l;
      if (l < 255) ++s.packet;
    }
    // A granule position of -1 marks a page on which no packet ends, so it leaves the last known
    // position in place.
    if (granule != -1) s.granule = granule;
    pos = offset;
  }
  if (streams.empty()) return std::nullopt;
  for (const auto& [serial, s] : streams) {
    p.placement.push_back(serial);
    p.placement.push_back(s.granule);
  }
  return p;
}

// MP4: the media data atoms, and each chunk offset as (which media data atom,
// offset inside it): a write moves the media data but must move the offsets
// with it.
struct Atom {
  // type holds the four-character code plus a terminating zero.
  int64_t start = 0, body = 0, end = 0;  // header start, body start, end
  char type[5] = {};
};

// A 32-bit size of 1 means a 64-bit size follows the type, and 0 means the atom runs to limit. The
// size must cover its own header and stay within limit; size 4, for instance, is rejected because
// it cannot hold the 8-byte header.
bool ReadAtom(TextFileReader& file, int64_t pos, int64_t limit, Atom& atom) {
  std::vector<uint8_t> b;
  if (limit - pos < 8 || !ReadBytesAt(file, pos, 8, b)) return false;
  uint64_t size = Be32(b.data());
  std::memcpy(atom.type, &b[4], 4);
  atom.start = pos;
  atom.body = pos + 8;
  if (size == 1) {
    if (!ReadBytesAt(file, pos + 8, 8, b)) return false;
    size = (uint64_t{Be32(b.data())} << 32) | Be32(&b[4]);
    atom.body = pos + 16;
  } else if (size == 0) {
    size = static_cast<uint64_t>(limit - pos);
  }
  if (size < static_cast<uint64_t>(atom.body - pos) || size > static_cast<uint64_t>(limit - pos)) return false;
  atom.end = pos + static_cast<int64_t>(size);
  return true;
}

// Descends through the listed containers and collects every stco (32-bit) and co64 (64-bit) entry
// in file order. A table body is 4 bytes of version and flags, a 32-bit count, then the entries.
// Any atom that fails to parse fails the whole search.
bool ChunkOffsets(TextFileReader& file, const Atom& parent, std::vector<int64_t>& offsets) {
  static constexpr const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl"};
  for (int64_t pos = parent.body; pos < parent.end;) {
    Atom a;
    if (!ReadAtom(file, pos, parent.end, a)) return false;
    const bool container = std::any_of(std::begin(kContainers), std::end(kContainers),
                                       [&](const char* t) { return std::memcmp(a.type, t, 4) == 0; });
    const bool stco = std::memcmp(a.type, "stco", 4) == 0, co64 = std::memcmp(a.type, "co64", 4) == 0;
    if (container && !ChunkOffsets(file, a, offsets)) return false;
    if (stco || co64) {
      std::vector<uint8_t> b;
      if (!ReadBytesAt(file, a.body, static_cast<uint64_t>(a.end - a.body), b) || b.size() < 8) return false;
      const uint64_t count = Be32(&b[4]);
      const size_t width = co64 ? 8 : 4;
      // The count must fit the bytes present. A 20-byte stco body holds at most (20-8)/4 = 3
      // entries.
      if (count > (b.size() - 8) / width) return false;
      for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = &b[8 + i * width];
        offsets.push_back(co64 ? static_cast<int64_t>((uint64_t{Be32(e)} << 32) | Be32(e + 4)) : Be32(e));
      }
    }
    pos = a.end;
  }
  return true;
}

std::optional<AudioPayload> Mp4(TextFileReader& file) {
  AudioPayload p;
  std::vector<Atom> media;
  std::vector<int64_t> offsets;
  bool moov = false;
  for (int64_t pos = 0; pos < file.Size();) {
    Atom a;
    if (!ReadAtom(file, pos, file.Size(), a)) return std::nullopt;
    if (std::memcmp(a.type, "mdat", 4) == 0) {
      media.push_back(a);
      AddRange(p.ranges, a.body, a.end - a.body);
    } else if (std::memcmp(a.type, "moov", 4) == 0) {
      // Only one moov atom is accepted. A second one, or one whose tables fail to parse, rejects
      // the file.
      if (moov || !ChunkOffsets(file, a, offsets)) return std::nullopt;
      moov = true;
    } else if (std::memcmp(a.type, "moof", 4) == 0) {
      return std::nullopt;  // fragments place their data otherwise: not checked
    }
    pos = a.end;
  }
  if (!moov) return std::nullopt;
  for (const int64_t offset : offsets) {
    size_t k = 0;
    while (k < media.size() && !(offset >= media[k].body && offset <= media[k].end)) ++k;
    if (k == media.size()) return std::nullopt;
    p.placement.push_back(static_cast<int64_t>(k));
    p.placement.push_back(offset - media[k].body);
  }
  return p;
}

// Reads the ranges of a file in order, piece by piece.
class RangeReader {
 public:
  // The reader keeps references, so the file and the range list must outlive it. It seeks before
  // every read, so the file position between calls does not matter.
  RangeReader(TextFileReader& file, const Ranges& ranges) : file_(file), ranges_(ranges) {}
  // Up to n bytes of the concatenation; 0 at its end, -1 on a read error.
  int64_t Read(uint8_t* out, size_t n) {
    while (index_ < ranges_.size() && done_ == ranges_[index_].second) ++index_, done_ = 0;
    // A return of 0 here, once every range is used up, is how ReadFully sees the end of the data.
    if (index_ == ranges_.size()) return 0;
    const auto& [offset, length] = ranges_[index_];
    // A read is clipped to the rest of the current range, so one call never spans two ranges. For
    // example, asking for 65536 bytes with 100 left returns 100.
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), length - done_));
    if (!file_.Seek(offset + done_) || file_.Read(out, want) != want) return -1;
    done_ += static_cast<int64_t>(want);
    return static_cast<int64_t>(want);
  }

 private:
  TextFileReader& file_;
  const Ranges& ranges_;
  // index_ is the range being read, and done_ counts the bytes of it already returned.
  size_t index_ = 0;
  int64_t done_ = 0;
};

int64_t Total(const Ranges& ranges) {
  int64_t total = 0;
  for (const auto& r : ranges) total += r.second;
  return total;
}

// Calls Read until all n bytes have arrived. Both the end of the data and a read error return
// false.
bool ReadFully(RangeReader& reader, uint8_t* out, size_t n) {
  while (n > 0) {
    const int64_t got = reader.Read(out, n);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<AudioPayload> FindAudioPayload(TextFileReader& file, TagFileType type) {
  switch (type) {
    case TagFileType::kMpeg:
    case TagFileType::kApe:
    case TagFileType::kWavPack:
    case TagFileType::kMpc:
    case TagFileType::kTta: return BetweenTags(file);
    case TagFileType::kFlac: return Flac(file);
    case TagFileType::kOgg: return Ogg(file);
    case TagFileType::kMp4: return Mp4(file);
    default: return std::nullopt;
  }
}

PayloadMatch CompareAudioPayload(std::u16string_view a, std::u16string_view b, TagFileType type) {
  TextFileReader fa, fb;
  if (!fa.Open(a) || !fb.Open(b)) return PayloadMatch::kUnknown;
  const std::optional<AudioPayload> pa = FindAudioPayload(fa, type);
  const std::optional<AudioPayload> pb = FindAudioPayload(fb, type);
  if (!pa || !pb) return PayloadMatch::kUnknown;
  // Different placement or a different total length is reported without reading any sound bytes.
  if (pa->placement != pb->placement || Total(pa->ranges) != Total(pb->ranges)) return PayloadMatch::kDifferent;
  RangeReader ra(fa, pa->ranges), rb(fb, pb->ranges);
  constexpr size_t kBlock = 1 << 16;
  std::vector<uint8_t> ba(kBlock), bb(kBlock);
  // Both readers advance by the same n each round, so the blocks stay aligned even when the two
  // files split their ranges at different points.
  for (int64_t left = Total(pa->ranges); left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, kBlock));
    // A read failure after both layouts were found gives kUnknown, not kDifferent.
    if (!ReadFully(ra, ba.data(), n) || !ReadFully(rb, bb.data(), n)) return PayloadMatch::kUnknown;
    if (std::memcmp(ba.data(), bb.data(), n) != 0) return PayloadMatch::kDifferent;
    left -= static_cast<int64_t>(n);
  }
  return PayloadMatch::kSame;
}

}  // namespace lyravox
