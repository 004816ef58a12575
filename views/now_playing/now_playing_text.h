#pragma once
// The now-playing texts that messengers take as the user's personal message:
// "\0Music\01\0{0}\0" + title [+ " - " + artist] + "\0\0\0\0" while a track is
// current, and the same frame around nothing to clear it. Every "\0" is the two
// characters backslash and zero (the messenger's field separator), not a NUL.
#include <cstddef>
#include <string>
#include <string_view>

namespace lyravox {

std::u16string NowPlayingText(std::u16string_view title, std::u16string_view artist);
std::u16string ClearNowPlayingText();

// The text's size in bytes as the messenger message carries it: its UTF-16
// code units and a terminating zero, two bytes each.
constexpr size_t NowPlayingByteCount(std::u16string_view text) { return (text.size() + 1) * 2; }

}  // namespace lyravox
