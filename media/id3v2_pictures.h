#pragma once
// Pictures of a raw ID3v2 tag. The MPEG audio library gives us the texts but
// not APIC bodies, so the tag's frames are walked here for them alone.
#include <cstdint>
#include <functional>
#include <span>

namespace lyravox {

// Calls on_picture with the image bytes of every APIC frame (PIC in ID3v2.2)
// of a whole tag (10-byte header included), in tag order. Frames that are
// compressed or encrypted are left out; a frame whose image cannot be found
// is passed with empty bytes (it is still a picture frame). Stops quietly at
// the first frame that does not fit.
void ForEachId3v2Picture(std::span<const uint8_t> tag,
                         const std::function<void(std::span<const uint8_t> image)>& on_picture);

// The image inside an APIC body: after the text-encoding byte, the MIME type
// and its zero, the picture-type byte and the description with its
// terminator. The terminator is a 16-bit zero (on a 2-byte boundary) for
// UTF-16 descriptions, a zero byte otherwise. mime_bytes > 0 reads a fixed
// image format of that size instead of a MIME type (ID3v2.2 PIC).
std::span<const uint8_t> ApicImage(std::span<const uint8_t> body, int mime_bytes = 0);

}  // namespace lyravox
