/*
 * Helpers for the start-up tests. WriteSilentWav builds a minimal little-endian RIFF/WAVE file by
 * hand. SavedDefaultList reads lstuser.xml, finds the list titled kDefaultListTitle and reads its
 * file from the Playlist folder.
 */
#include "tests/app/entry_util.h"

#include "io/xml_document.h"
#include "platform/fs/paths.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"

namespace lyravox::test {

void WriteSilentWav(const std::filesystem::path& path, int32_t ms) {
  // 3000 ms gives 48000 bytes of samples.
  const uint32_t data = uint32_t(ms) * 8 * 2;  // 8000 frames/s, 2 bytes each
  std::string bytes;
  auto u32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&bytes](uint16_t v) {
    bytes.push_back(char(v));
    bytes.push_back(char(v >> 8));
  };
  bytes += "RIFF";
  // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36, plus the samples.
  u32(36 + data);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);      // PCM
  u16(1);      // mono
  u32(8000);   // rate
  u32(16000);  // bytes per second
  u16(2);      // block
  u16(16);     // bits
  bytes += "data";
  u32(data);
  bytes.append(data, '\0');
  WriteFile(path, bytes);
}

std::vector<PlaylistEntry> SavedDefaultList(const std::filesystem::path& data_root) {
  XmlDocument doc;
  // A missing or unreadable file, or no list with the default title, gives an empty vector.
  if (!doc.Load(data_root / "lstuser.xml")) return {};
  for (const XmlElement& e : doc.SelectNodes("lyravox_playlist_manager/playlist")) {
    std::u16string title, file;
    e.GetAttribute("title", title);
    e.GetAttribute("path", file);
    if (title != kDefaultListTitle) continue;
    Playlist list;
    ReadNativePlaylist(U16FromPath(data_root / "Playlist" / PathFromU16(file)), list);
    return list.Snapshot();
  }
  return {};
}

}  // namespace lyravox::test
