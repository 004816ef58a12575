#pragma once
// The RLE image: the program's own format for skin pictures. A 16-byte header
// ("RLE" 0xF1, width, height, flags; little-endian) and a byte-oriented
// run-length stream of B, G, R, A pixels ending with the byte 0xFF.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lyravox {

class Surface;

inline constexpr uint8_t kRleMagic[4] = {0x52, 0x4C, 0x45, 0xF1};

// Decodes into out (created with the header's size and alpha flag). On failure
// out is left empty. consumed, when given, receives the offset just past the end
// byte; anything after it is ignored.
bool DecodeRle(std::span<const uint8_t> bytes, Surface& out, size_t* consumed = nullptr);

// The RLE file of a whole surface: transparent pixels (value at most 0x01000000)
// become transparent runs, runs of identical pixels repeat runs, the rest opaque
// or ARGB literals.
std::string EncodeRle(const Surface& image);

}  // namespace lyravox
