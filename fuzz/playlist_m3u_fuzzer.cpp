// M3U playlists: the ReadM3u reader over a file in the sandbox.
#include "fuzz/playlist_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lyravox::fuzz::RunPlaylistReader(lyravox::ReadM3u, "fuzz.m3u", data, size);
}
