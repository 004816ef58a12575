#pragma once
// The playlist targets: the input is written as a playlist file in the
// sandbox and read by one format's reader into a fresh list. Locations in it
// resolve against the sandbox, so relative ones find nothing or the sandbox's
// own small folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "playlist/duration_scan.h"
#include "playlist/foreign_playlist.h"
#include "playlist/playlist.h"
#include "platform/fs/paths.h"

namespace lyravox::fuzz {

using PlaylistReader = int (*)(Playlist&, std::u16string_view, std::u16string_view);

inline const std::u16string& PlaylistFolder() {
  static const std::u16string folder = [] {
    const std::filesystem::path lists = Sandbox() / "lists";
    std::filesystem::create_directories(lists / "sub");
    return U16FromPath(lists);
  }();
  return folder;
}

inline int RunPlaylistReader(PlaylistReader read, std::string_view file_name, const uint8_t* data, size_t size) {
  const std::u16string& folder = PlaylistFolder();
  const std::u16string path = WriteInput(std::string("lists/") + std::string(file_name), {data, size});
  Playlist list;
  const int result = read(list, path, folder);
  if (result < -2 || result >= list.Count()) __builtin_trap();
  StopDurationScan();  // forget the lengths queued for the entries
  return 0;
}

}  // namespace lyravox::fuzz
