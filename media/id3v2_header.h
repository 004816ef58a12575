#pragma once
// The 10-byte header that starts an ID3v2 tag: how many bytes the whole tag
// takes, so that readers and decoders can step over it; and the repairs that
// make a tag read the way the common tag libraries read it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lyravox {

// The bytes taken by an ID3v2 tag at the start of data: the header, the body
// and, when the header's flag says so, the 10-byte footer. 0 when data does not
// start with a whole ID3v2 header. Each size byte gives its low seven bits.
size_t Id3v2TagSize(std::span<const uint8_t> data);

// Whether the header's size bytes are syncsafe (top bits clear), as in every
// valid tag. Readers that hand the tag to a library check this first; the
// library refuses such a tag.
bool Id3v2SizeIsSyncsafe(std::span<const uint8_t> header);

// A frame identifier character: A-Z or 0-9.
bool IsId3v2FrameIdChar(uint8_t c);

// Undoes the unsynchronisation scheme: FF 00 becomes FF.
std::vector<uint8_t> Id3v2Resync(std::span<const uint8_t> in);

// A whole tag (header included) rewritten so that a reader that handles only
// well-formed tags reads what TagLib and mutagen read from it:
// - before ID3v2.4 unsynchronisation covers the whole tag, frame headers
//   included, and frame sizes count the restored bytes; the body is restored
//   and the flag cleared (2.4 unsynchronises frame by frame and is left alone);
// - an extended-header flag with a frame where the extended header should be
//   (a writer set the flag and wrote none) is cleared.
std::vector<uint8_t> Id3v2ForReading(std::vector<uint8_t> tag);

}  // namespace lyravox
