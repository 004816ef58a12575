/*
 * Holds the fixed table of every file extension the program knows, each row giving its kind,
 * decoder, own and adds flags, tag reader, dialog group, association label and MIME types. Several
 * rows point at one of the named labels below as their dialog group. MediaFormats exposes the
 * whole table, and FindMediaFormat returns the row for one extension.
 */
#include "io/media_formats.h"

#include "platform/text/encoding.h"

namespace lyravox {

namespace {

using K = FormatKind;
using D = FormatDecoder;
using T = FormatTags;

// Dialog group shared by the aa and aac rows.
constexpr std::u16string_view kAac = u"AAC 音频文件";
// Shared by the aif, aifc and aiff rows, all read with AIFF tags; only aifc has the audio/x-aifc
// MIME type.
constexpr std::u16string_view kAiff = u"AIFF 音频文件 (*.aif; *.aifc; *.aiff)";
// Shared by the au and snd rows, which use the platform decoder and have no tag reader.
constexpr std::u16string_view kAu = u"AU 音频文件 (*.au; *.snd)";
// Shared by the rmi, mid and midi rows.
constexpr std::u16string_view kMidi = u"MIDI 音乐文件 (*.rmi; *.mid; *.midi)";
// Shared by all five MPEG rows, whose extensions are exactly the ones listed in the label; they
// also share the kMpeg decoder and tags.
constexpr std::u16string_view kMp3 = u"MP3 音频文件 (*.mp1; *.mp2; *.mp3; *.mpa; *.mp3pro)";
// Shared by the mp4 and m4a rows, both with the kAac decoder and kMp4 tags, though their MIME
// types differ (video/mp4 and audio/mp4).
constexpr std::u16string_view kMp4 = u"MP4 音频文件 (*.mp4; *.m4a)";
// Shared by the ape and mac rows, decoded by kApe with Monkey's Audio tags.
constexpr std::u16string_view kApe = u"Monkey's Audio 音频文件 (*.ape; *.mac)";
// Shared by the mpc and mp+ rows, both with the MPC association label.
constexpr std::u16string_view kMpc = u"Musepack 音频文件 (*.mpc; *.mp+)";
// Shared by the asf and wma rows; the wmv row also reads ASF tags but has no dialog group.
constexpr std::u16string_view kWm = u"Windows Media 音频文件 (*.asf; *.wma)";
// Shared by the opus, oga and spx rows, which have the platform decoder and Ogg tags and carry no
// association label.
constexpr std::u16string_view kOggOther = u"Opus/Speex/Ogg 音频文件 (*.opus; *.oga; *.spx)";
// Shared by the rar and zip rows, the only archive-kind rows, which have neither an association
// label nor MIME types.
constexpr std::u16string_view kArchives = u"包含音频文件的压缩文件 (*.rar; *.zip)";
// Shared by the m3u and m3u8 rows, which also share one MIME type.
constexpr std::u16string_view kM3u = u"M3U 播放列表 (*.m3u; *.m3u8)";
// Shared by the ttbl and ttpl rows, which still keep separate association labels.
constexpr std::u16string_view kTt = u"千千静听播放列表 (*.ttbl; *.ttpl)";
// Shared by the asx and wpl rows, which keep separate association labels ASX and WPL.
constexpr std::u16string_view kWmp = u"Windows Media Player 播放列表 (*.asx; *.wpl)";

// "aa" (Audible) is offered by the dialog and the associations page but not
// taken when adding; "wmv" is only ever read for its tags.
constexpr MediaFormat kFormats[] = {
    // ext      kind        decoder        own    adds   tags            dialog group  association  MIME types
    {u"aa", K::kAudio, D::kPlatform, false, false, T::kNone, kAac, u"AAC", {"audio/x-pn-audibleaudio"}},
    {u"aac", K::kAudio, D::kAac, true, true, T::kNone, kAac, u"AAC", {"audio/aac"}},
    {u"ac3", K::kAudio, D::kPlatform, true, true, T::kNone, u"AC3 音频文件", u"AC3", {"audio/ac3"}},
    {u"dts", K::kAudio, D::kPlatform, true, true, T::kNone, u"DTS 音频文件", u"DTS", {"audio/vnd.dts"}},
    {u"flac", K::kAudio, D::kFlac, true, true, T::kFlac, u"FLAC 音频文件 (*.flac)", u"FLAC", {"audio/flac"}},
    {u"mp4", K::kAudio, D::kAac, true, true, T::kMp4, kMp4, u"MP4", {"video/mp4"}},
    {u"m4a", K::kAudio, D::kAac, true, true, T::kMp4, kMp4, u"MP4", {"audio/mp4"}},
    {u"ape", K::kAudio, D::kApe, true, true, T::kMonkeyAudio, kApe, u"APE", {"audio/x-ape"}},
    {u"mac", K::kAudio, D::kApe, true, true, T::kMonkeyAudio, kApe, u"APE", {"audio/x-ape"}},
    {u"mpc", K::kAudio, D::kMusepack, true, true, T::kNone, kMpc, u"MPC", {"audio/x-musepack"}},
    {u"mp+", K::kAudio, D::kMusepack, true, true, T::kNone, kMpc, u"MPC", {"audio/x-musepack"}},
    // File managers type an Ogg file by its content; the Vorbis subtype has to
    // point at us as well.
    {u"ogg", K::kAudio, D::kVorbis, true, true, T::kOgg, u"Vorbis Ogg 音频文件 (*.ogg)", u"OGG",
     {"audio/ogg", "audio/x-vorbis+ogg"}},
    // Opus, Speex and Ogg FLAC play through the platform route; their tags
    // are Vorbis comments as well.
    {u"opus", K::kAudio, D::kPlatform, false, true, T::kOgg, kOggOther, {}, {"audio/x-opus+ogg"}},
    {u"oga", K::kAudio, D::kPlatform, false, true, T::kOgg, kOggOther, {}, {"audio/ogg"}},
    {u"spx", K::kAudio, D::kPlatform, false, true, T::kOgg, kOggOther, {}, {"audio/x-speex+ogg"}},
    {u"tak", K::kAudio, D::kTak, true, true, T::kNone, u"TAK 音频文件", u"TAK", {"audio/x-tak"}},
    {u"tta", K::kAudio, D::kTta, true, true, T::kNone, u"TTA 音频文件", u"TTA", {"audio/x-tta"}},
    {u"wv", K::kAudio, D::kWavPack, true, true, T::kNone, u"Wavpack 音频文件 (*.wv)", u"WV", {"audio/x-wavpack"}},
    {u"asf", K::kAudio, D::kPlatform, false, true, T::kAsf, kWm, u"ASF", {"application/vnd.ms-asf"}},
    {u"wma", K::kAudio, D::kPlatform, false, true, T::kAsf, kWm, u"WMA", {"audio/x-ms-wma"}},
    {u"mp1", K::kAudio, D::kMpeg, true, true, T::kMpeg, kMp3, u"MP3", {"audio/mpeg"}},
    {u"mp2", K::kAudio, D::kMpeg, true, true, T::kMpeg, kMp3, u"MP3", {"audio/mp2"}},
    {u"mp3", K::kAudio, D::kMpeg, true, true, T::kMpeg, kMp3, u"MP3", {"audio/mpeg"}},
    {u"mpa", K::kAudio, D::kMpeg, true, true, T::kMpeg, kMp3, u"MP3", {"audio/mpeg"}},
    {u"mp3pro", K::kAudio, D::kMpeg, true, true, T::kMpeg, kMp3, u"MP3", {"audio/mpeg"}},
    {u"wav", K::kAudio, D::kPlatform, false, true, T::kWav, u"WAV 音频文件", u"WAV", {"audio/x-wav"}},
    {u"au", K::kAudio, D::kPlatform, false, true, T::kNone, kAu, u"AU", {"audio/basic"}},
    {u"snd", K::kAudio, D::kPlatform, false, true, T::kNone, kAu, u"AU", {"audio/basic"}},
    {u"aif", K::kAudio, D::kPlatform, false, true, T::kAiff, kAiff, u"AIFF", {"audio/x-aiff"}},
    {u"aifc", K::kAudio, D::kPlatform, false, true, T::kAiff, kAiff, u"AIFF", {"audio/x-aifc"}},
    {u"aiff", K::kAudio, D::kPlatform, false, true, T::kAiff, kAiff, u"AIFF", {"audio/x-aiff"}},
    {u"dsf", K::kAudio, D::kPlatform, false, true, T::kDsf, u"DSD 音频文件 (*.dsf)", {}, {"audio/x-dsf"}},
    {u"rmi", K::kAudio, D::kPlatform, false, true, T::kNone, kMidi, u"MIDI", {"audio/midi"}},
    {u"mid", K::kAudio, D::kPlatform, false, true, T::kNone, kMidi, u"MIDI", {"audio/midi"}},
    {u"midi", K::kAudio, D::kPlatform, false, true, T::kNone, kMidi, u"MIDI", {"audio/midi"}},
    {u"rar", K::kArchive, D::kPlatform, false, false, T::kNone, kArchives, {}, {}},
    {u"zip", K::kArchive, D::kPlatform, false, false, T::kNone, kArchives, {}, {}},
    {u"cue", K::kCue, D::kPlatform, false, false, T::kNone, u"CUE 音频索引文件", u"CUE", {"application/x-cue"}},
    {u"wmv", K::kTagsOnly, D::kPlatform, false, false, T::kAsf, {}, {}, {}},
    {u"lvx", K::kPlaylist, D::kPlatform, false, true, T::kNone, u"LyraVox 播放列表 (*.lvx)", u"LVX",
     {"application/x-lyravox-playlist"}},
    {u"fpl", K::kPlaylist, D::kPlatform, false, true, T::kNone, u"Foobar2000 播放列表 (*.fpl)", u"FPL",
     {"application/x-foobar2000-playlist"}},
    {u"m3u", K::kPlaylist, D::kPlatform, false, true, T::kNone, kM3u, u"M3U", {"audio/x-mpegurl"}},
    {u"m3u8", K::kPlaylist, D::kPlatform, false, true, T::kNone, kM3u, u"M3U", {"audio/x-mpegurl"}},
    {u"pls", K::kPlaylist, D::kPlatform, false, true, T::kNone, u"PLS 播放列表 (*.pls)", u"PLS", {"audio/x-scpls"}},
    {u"ttbl", K::kPlaylist, D::kPlatform, false, true, T::kNone, kTt, u"TTBL", {"application/x-ttbl-playlist"}},
    {u"ttpl", K::kPlaylist, D::kPlatform, false, true, T::kNone, kTt, u"TTPL", {"application/x-ttpl-playlist"}},
    {u"asx", K::kPlaylist, D::kPlatform, false, true, T::kNone, kWmp, u"ASX", {"audio/x-ms-asx"}},
    {u"wpl", K::kPlaylist, D::kPlatform, false, true, T::kNone, kWmp, u"WPL", {"application/vnd.ms-wpl"}},
};

}  // namespace

// The span covers the static table in declaration order, so its elements and pointers into it stay
// valid for the whole run.
std::span<const MediaFormat> MediaFormats() { return kFormats; }

// A linear scan in which each extension appears in one row only, so the first match is the only
// one. Entries hold no leading dot, so "mp3" matches and ".mp3" does not, and case is ignored only
// for ASCII letters.
const MediaFormat* FindMediaFormat(std::u16string_view ext) {
  for (const MediaFormat& f : kFormats)
    if (EqualsIgnoringAsciiCase(ext, f.ext)) return &f;
  // Null for an empty or unknown extension.
  return nullptr;
}

}  // namespace lyravox
