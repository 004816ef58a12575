// The native playlist file (lvx): XML with one track element per entry.
#include "fuzz/playlist_fuzz.h"
#include "playlist/native_playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lyravox::fuzz::RunPlaylistReader(lyravox::ReadNativePlaylistAt, "fuzz.lvx", data, size);
}
