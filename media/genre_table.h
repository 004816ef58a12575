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

// An ID3v2 genre text as a name: "17" and "(17)" name entry 17 of the table,
// "(17)Rock Opera" is its refinement "Rock Opera", "(RX)" and "(CR)" are
// "Remix" and "Cover", "((text" is "(text"; any other text stays as it is, as
// does a number outside the table.
std::u16string Id3GenreName(std::u16string_view text);

}  // namespace lyravox
