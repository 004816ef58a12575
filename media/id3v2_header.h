#pragma once
// The 10-byte header that starts an ID3v2 tag: how many bytes the whole tag
// takes, so that readers and decoders can step over it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace lyravox {

// The bytes taken by an ID3v2 tag at the start of data: the header, the body
// and, when the header's flag says so, the 10-byte footer. 0 when data does not
// start with a whole ID3v2 header. Each size byte gives its low seven bits.
size_t Id3v2TagSize(std::span<const uint8_t> data);

// Whether the header's size bytes are syncsafe (top bits clear), as in every
// valid tag. Readers that hand the tag to a library check this first; the
// library refuses such a tag.
bool Id3v2SizeIsSyncsafe(std::span<const uint8_t> header);

}  // namespace lyravox
