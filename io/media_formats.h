#pragma once
// The one table of the file types the program knows: for each extension, how
// it is decoded, how its tags are read, whether adding files takes it, its
// group in the open-files dialog, its row on the associations page with its
// MIME types, and its icon. Every list of extensions in the program is read
// from here.
#include <cstdint>
#include <span>
#include <string_view>

namespace lyravox {

enum class FormatKind : uint8_t { kAudio, kPlaylist, kCue, kArchive, kTagsOnly };

// The program's own decoder; kPlatform plays through the platform route.
enum class FormatDecoder : uint8_t { kPlatform, kAac, kApe, kFlac, kMpeg, kMusepack, kVorbis, kTak, kTta, kWavPack };

// Which reader finds the tags that are not APE or ID3v1 (read for every file):
// ours for MPEG, Monkey's Audio, FLAC, ASF and Ogg Vorbis; TagLib for MP4
// atoms, the Ogg streams that are not Vorbis, and the tags in WAV, AIFF and DSF.
enum class FormatTags : uint8_t { kNone, kMpeg, kMonkeyAudio, kFlac, kAsf, kOgg, kMp4, kWav, kAiff, kDsf };

struct MediaFormat {
  std::u16string_view ext;  // lower case, no dot
  FormatKind kind;
  FormatDecoder decoder;
  // Opened through the program's own decoder source first (AC3 and DTS are
  // tried there and fall through to the platform route when it refuses them).
  bool own_source;
  bool adds;                         // adding files and folders accepts it
  FormatTags tags;
  std::u16string_view dialog_group;  // its filter in the open dialogs; empty: none
  std::u16string_view association;   // its row key on the associations page; empty: none
  const char* mime_types[2];         // the first is the one whose previous default is kept

  // "AUDIO" or "PLAYLIST", the icon of an associated type.
  const char* Icon() const { return kind == FormatKind::kAudio ? "AUDIO" : "PLAYLIST"; }
};

// In the order of the open dialog's "all supported" filters, playlists after
// audio.
std::span<const MediaFormat> MediaFormats();

// The row of an extension in any letter case; null for one the program does not
// know.
const MediaFormat* FindMediaFormat(std::u16string_view ext);

}  // namespace lyravox
