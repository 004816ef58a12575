// WPL playlists: the ReadWpl reader over a file in the sandbox.
#include "fuzz/playlist_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lyravox::fuzz::RunPlaylistReader(lyravox::ReadWpl, "fuzz.wpl", data, size);
}
