/*
 * Finds the image bytes of picture frames in a raw ID3v2 tag. ForEachId3v2Picture checks the
 * header and bounds the frame area by the stated size. For pre-2.4 tags it restores whole-tag
 * unsynchronisation and then skips any extended header. It then steps through frame headers of 6
 * bytes (2.2) or 10 bytes (2.3/2.4). For each APIC or PIC frame it drops any flag-driven prefix
 * bytes and, for 2.4, undoes per-frame unsynchronisation. ApicImage then skips the body's text
 * fields to reach the image. Reads go through a ByteCursor, and a failed Take or Skip ends the
 * walk.
 */
#include "media/id3v2_pictures.h"

#include <cstring>
#include <vector>

#include "media/id3v2_header.h"
#include "media/tag_bytes.h"

namespace lyravox {

namespace {

// Any byte with its top bit set makes the value invalid; otherwise the seven low bits of each byte
// form a 28-bit number.
bool Synchsafe(const uint8_t* p, uint64_t& v) {
  if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return false;
  v = (uint64_t{p[0]} << 21) | (uint64_t{p[1]} << 14) | (uint64_t{p[2]} << 7) | p[3];
  return true;
}

}  // namespace

std::span<const uint8_t> ApicImage(std::span<const uint8_t> body, int mime_bytes) {
  ByteCursor cur(body);
  std::span<const uint8_t> encoding;
  // The encoding byte is kept because it later chooses the width of the description's terminator.
  if (!cur.Take(1, encoding)) return {};
  if (mime_bytes > 0) {
    if (!cur.Skip(static_cast<uint64_t>(mime_bytes))) return {};
  } else {
    // The MIME type ends at the first zero byte. If there is no zero, no image can be located and
    // the result is empty.
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(cur.Here(), 0, cur.Left()));
    if (!zero) return {};
    cur.Skip(static_cast<uint64_t>(zero - cur.Here()) + 1);
  }
  if (!cur.Skip(1)) return {};  // picture type
  const uint8_t* d = cur.Here();
  const size_t left = cur.Left();
  // A byte order mark in either order marks the description as UTF-16, whatever the encoding byte
  // says.
  const bool bom = left >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF));
  // UTF-16 without a byte order mark (always so for encoding 2) still ends in
  // a 16-bit zero; a single zero byte there would leave one in the image.
  const bool wide = bom || encoding[0] == 1 || encoding[0] == 2;
  size_t i = 0;
  if (wide) {
    while (i + 1 < left && !(d[i] == 0 && d[i + 1] == 0)) i += 2;
    // A description without a terminator leaves no image, so the frame is reported with empty
    // bytes.
    if (i + 1 >= left) return {};
    i += 2;
  } else {
    while (i < left && d[i] != 0) ++i;
    if (i >= left) return {};
    i += 1;
  }
  cur.Skip(i);
  return {cur.Here(), cur.Left()};
}

void ForEachId3v2Picture(std::span<const uint8_t> tag,
                         const std::function<void(std::span<const uint8_t> image)>& on_picture) {
  if (tag.size() < 10 || std::memcmp(tag.data(), "ID3", 3) != 0) return;
  const int major = tag[3];
  const uint8_t tag_flags = tag[5];
  uint64_t size = 0;
  // Only major versions 2 to 4 with a syncsafe size are walked; anything else produces no
  // callbacks.
  if (major < 2 || major > 4 || !Synchsafe(&tag[6], size)) return;
  // The frame area is limited by both the stated size and the bytes actually present.
  std::span<const uint8_t> frames = tag.subspan(10, static_cast<size_t>(std::min<uint64_t>(size, tag.size() - 10)));
  const bool tag_unsync = tag_flags & 0x80;
  // Before 2.4 the whole tag (extended header and frame headers included) is
  // unsynchronised and frame sizes count the restored bytes; 2.4 does it per frame.
  std::vector<uint8_t> restored;
  // restored is declared outside the branch because frames points into it for the rest of the
  // walk.
  if (tag_unsync && major < 4) {
    restored = Id3v2Resync(frames);
    frames = restored;
  }
  ByteCursor cur(frames);
  // In 2.3 the extended header's size excludes its own four bytes, so exactly that many bytes are
  // skipped. In 2.4 the syncsafe size includes them, so 4 is subtracted and anything below 4 ends
  // the walk.
  if ((tag_flags & 0x40) && major >= 3) {  // extended header
    std::span<const uint8_t> ext;
    if (!cur.Take(4, ext)) return;
    uint64_t ext_size = 0;
    if (major == 3) {
      if (!cur.Skip(Be32(ext.data()))) return;
    } else {
      if (!Synchsafe(ext.data(), ext_size) || ext_size < 4 || !cur.Skip(ext_size - 4)) return;
    }
  }
  const size_t id_len = major == 2 ? 3 : 4;
  const size_t head_len = major == 2 ? 6 : 10;
  std::span<const uint8_t> head;
  while (cur.Left() >= head_len) {
    for (size_t k = 0; k < id_len; ++k) {
      if (!IsId3v2FrameIdChar(cur.Here()[k])) return;  // padding or junk: the frames ended
    }
    cur.Take(head_len, head);
    uint64_t frame_size = 0;
    uint8_t format_flags = 0;
    if (major == 2) {
      // ID3v2.2 frame sizes are three big-endian bytes after the three-character ID.
      frame_size = (uint64_t{head[3]} << 16) | (uint64_t{head[4]} << 8) | head[5];
    } else if (major == 3) {
      frame_size = Be32(&head[4]);
      format_flags = head[9];
    } else {
      if (!Synchsafe(&head[4], frame_size)) return;
      format_flags = head[9];
    }
    std::span<const uint8_t> body;
    // A frame claiming more bytes than remain ends the walk, as the header comment promises.
    if (!cur.Take(frame_size, body)) return;
    const bool is_picture = major == 2 ? std::memcmp(head.data(), "PIC", 3) == 0
                                       : std::memcmp(head.data(), "APIC", 4) == 0;
    if (!is_picture) continue;
    bool unsync = false;
    size_t extra = 0;
    if (major == 3) {
      // In 2.3, 0x80 marks compression and 0x40 encryption. A group ID byte, flagged by 0x20,
      // precedes the data.
      if (format_flags & 0xC0) continue;  // compressed or encrypted
      if (format_flags & 0x20) extra = 1;  // group id
    } else if (major == 4) {
      // In 2.4, 0x08 marks compression and 0x04 encryption. The group ID (1 byte) and the data
      // length indicator (4 bytes) come before the data.
      if (format_flags & 0x0C) continue;
      if (format_flags & 0x40) extra += 1;
      if (format_flags & 0x01) extra += 4;  // data length indicator
      // In 2.4 the tag-level unsynchronisation flag applies to every frame, as does the frame's
      // own flag.
      unsync = tag_unsync || (format_flags & 0x02);
    }
    // A frame too short for its own prefix bytes is skipped instead of ending the walk.
    if (extra > body.size()) continue;
    body = body.subspan(extra);
    std::vector<uint8_t> plain;
    if (unsync) {
      plain = Id3v2Resync(body);
      body = plain;
    }
    // PIC frames carry a 3-byte image format in place of a zero-terminated MIME type.
    on_picture(ApicImage(body, major == 2 ? 3 : 0));
  }
}

}  // namespace lyravox
