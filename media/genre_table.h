#pragma once
// The ID3v1 genre byte's names: the original 0-79 and the common extensions
// up to 147.
#include <array>
#include <string>

namespace lyravox {

constexpr int kGenreCount = 148;
extern const std::array<const char*, kGenreCount> kGenreNames;

// The name for a genre byte; empty when the byte is outside the table.
std::u16string GenreName(int index);

}  // namespace lyravox
