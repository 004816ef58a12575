/*
 * Checks that the dialog filters and the answers for adding, decoder choice and own-source routing
 * agree with one format table. The first test flattens the audio and playlist filters into text
 * and pattern pairs and compares them with fixed lists. The second passes sample names through
 * IsSupportedAudio, DecoderTypeForExtension and IsOwnDecoderExtension. It then checks that each
 * table entry is found by its own extension and holds no uppercase letter.
 */
#include <gtest/gtest.h>

#include "engine/decoder.h"
#include "engine/source_route.h"
#include "io/media_formats.h"
#include "playlist/file_add_worker.h"
#include "playlist/file_adder.h"

namespace lyravox {
namespace {

// The dialogs' texts are what users read: built from the format table, they
// must stay exactly these.
TEST(MediaFormats, OpenDialogFiltersAreTheListsUsersSee) {
  // Order matters: vectors compare element by element, so moving a filter fails even with the same
  // texts. The first entry lists the audio and archive patterns but not *.cue, which has an entry
  // of its own.
  const std::vector<std::pair<std::u16string, std::u16string>> audio = {
      {u"全部支持格式",
       u"*.aa;*.aac;*.ac3;*.dts;*.flac;*.mp4;*.m4a;*.ape;*.mac;*.mpc;*.mp+;*.ogg;*.opus;*.oga;*.spx;*.tak;*.tta;*.wv;"
       u"*.asf;*.wma;*.mp1;*.mp2;*.mp3;*.mpa;*.mp3pro;*.wav;*.au;*.snd;*.aif;*.aifc;*.aiff;*.dsf;*.rmi;*.mid;*.midi;"
       u"*.rar;*.zip"},
      {u"AAC 音频文件", u"*.aa;*.aac"},
      {u"AC3 音频文件", u"*.ac3"},
      {u"AIFF 音频文件 (*.aif; *.aifc; *.aiff)", u"*.aif;*.aifc;*.aiff"},
      {u"AU 音频文件 (*.au; *.snd)", u"*.au;*.snd"},
      {u"CUE 音频索引文件", u"*.cue"},
      {u"DSD 音频文件 (*.dsf)", u"*.dsf"},
      {u"DTS 音频文件", u"*.dts"},
      {u"FLAC 音频文件 (*.flac)", u"*.flac"},
      {u"MIDI 音乐文件 (*.rmi; *.mid; *.midi)", u"*.rmi;*.mid;*.midi"},
      {u"MP3 音频文件 (*.mp1; *.mp2; *.mp3; *.mpa; *.mp3pro)", u"*.mp1;*.mp2;*.mp3;*.mpa;*.mp3pro"},
      {u"MP4 音频文件 (*.mp4; *.m4a)", u"*.mp4;*.m4a"},
      {u"Monkey's Audio 音频文件 (*.ape; *.mac)", u"*.ape;*.mac"},
      {u"Musepack 音频文件 (*.mpc; *.mp+)", u"*.mpc;*.mp+"},
      {u"Opus/Speex/Ogg 音频文件 (*.opus; *.oga; *.spx)", u"*.opus;*.oga;*.spx"},
      {u"TAK 音频文件", u"*.tak"},
      {u"TTA 音频文件", u"*.tta"},
      {u"Vorbis Ogg 音频文件 (*.ogg)", u"*.ogg"},
      {u"WAV 音频文件", u"*.wav"},
      {u"Wavpack 音频文件 (*.wv)", u"*.wv"},
      {u"Windows Media 音频文件 (*.asf; *.wma)", u"*.asf;*.wma"},
      {u"包含音频文件的压缩文件 (*.rar; *.zip)", u"*.rar;*.zip"},
      {u"所有文件 (*.*)", u"*.*"},
  };
  // None of these playlist patterns appears among the audio ones.
  const std::vector<std::pair<std::u16string, std::u16string>> playlists = {
      {u"全部播放列表格式", u"*.lvx;*.fpl;*.m3u;*.m3u8;*.pls;*.ttbl;*.ttpl;*.asx;*.wpl"},
      {u"LyraVox 播放列表 (*.lvx)", u"*.lvx"},
      {u"Foobar2000 播放列表 (*.fpl)", u"*.fpl"},
      {u"M3U 播放列表 (*.m3u; *.m3u8)", u"*.m3u;*.m3u8"},
      {u"PLS 播放列表 (*.pls)", u"*.pls"},
      {u"千千静听播放列表 (*.ttbl; *.ttpl)", u"*.ttbl;*.ttpl"},
      {u"Windows Media Player 播放列表 (*.asx; *.wpl)", u"*.asx;*.wpl"},
  };
  // Flattens each FileFilter to its text and patterns, so a whole list compares in one EXPECT_EQ
  // and a mismatch prints both sides.
  auto pairs = [](const std::vector<FileFilter>& filters) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const FileFilter& f : filters) out.emplace_back(f.text, f.patterns);
    return out;
  };
  EXPECT_EQ(pairs(AudioFileFilters()), audio);
  EXPECT_EQ(pairs(PlaylistFileFilters()), playlists);
}

// Where the table's columns part ways: "aa" is offered but never added, AC3 is
// tried by the own source without a decoder of its own, "wmv" is read for tags
// only, and letter case never matters.
TEST(MediaFormats, AddingDecodingAndRoutingReadOneTable) {
  // One row per file name: whether it is added as audio, which decoder its extension picks, and
  // whether the own source takes it.
  struct Case {
    const char16_t* name;
    bool adds;
    DecoderType decoder;
    bool own_source;
  };
  // x.AAC, x.M4a and x.OPUS give the same answers a lowercase name would. x.zip and x.cue appear
  // in the dialog filters yet are not added as audio, and x.txt is in no table, so it answers
  // false and kDecoderNone everywhere.
  for (const Case& c : {Case{u"x.aa", false, kDecoderNone, false}, Case{u"x.AAC", true, kDecoderAac, true},
                        Case{u"x.ac3", true, kDecoderNone, true}, Case{u"x.M4a", true, kDecoderAac, true},
                        Case{u"x.mp+", true, kDecoderMusepack, true}, Case{u"x.wav", true, kDecoderNone, false},
                        Case{u"x.OPUS", true, kDecoderNone, false}, Case{u"x.dsf", true, kDecoderNone, false},
                        Case{u"x.wmv", false, kDecoderNone, false}, Case{u"x.zip", false, kDecoderNone, false},
                        Case{u"x.cue", false, kDecoderNone, false}, Case{u"x.txt", false, kDecoderNone, false}}) {
    const std::u16string name(c.name);
    // Narrows each UTF-16 unit to one char for the trace; every name here is ASCII, so nothing is
    // lost.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(IsSupportedAudio(name), c.adds);
    EXPECT_EQ(DecoderTypeForExtension(FileExtension(name)), c.decoder);
    EXPECT_EQ(IsOwnDecoderExtension(FileExtension(name)), c.own_source);
  }
  for (const MediaFormat& f : MediaFormats()) {
    // Compares pointers: if two entries shared an extension, the lookup would return the same
    // entry for both, and one of them would fail.
    EXPECT_EQ(FindMediaFormat(f.ext), &f) << "each extension once";
    // Lowercase storage is required of the table itself, apart from the case folding checked
    // above.
    for (char16_t ch : f.ext) EXPECT_FALSE(ch >= u'A' && ch <= u'Z');
  }
}

}  // namespace
}  // namespace lyravox
