// Writing tags: every writable format takes the fields and reads them back
// (ours and TagLib's reading), with the sound unchanged and the permissions
// kept; everything that cannot be written safely is refused with the file
// untouched; the sound comparison itself tells a damaged copy from a retagged one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "media/audio_payload.h"
#include "media/tag_reader.h"
#include "media/tag_writer.h"
#include "media/taglib_tag_reader.h"
#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

TagEdit FullEdit() {
  TagEdit e;
  e.title = u"新标题 Title";
  e.artist = u"歌手 Artist";
  e.album = u"专辑 Album";
  e.genre = u"Pop";
  e.comment = u"注释 Comment";
  e.year = 2011;
  e.track = 6;
  return e;
}

TrackItem ItemOf(const fs::path& path) {
  TrackItem item;
  item.path = U16(path.string());
  return item;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The PCM our decoders (or the platform route) give for a file.
std::string DecodedPcm(const fs::path& file, const fs::path& out) {
  EXPECT_EQ(RunCli("decode " + file.string() + " --out " + out.string() + " >/dev/null", nullptr), 0);
  return ReadFile(out);
}

// An MP3 with all three tag kinds: ID3v2 in front, APEv2 and ID3v1 behind.
std::string ThreeTagMp3() {
  const std::string v1 = ReadFile(Generated("tags_v1.mp3"));
  return ReadFile(Generated("tags_v2.mp3")) + TrailingApeTag(ReadFile(Generated("tags_ape.tta"))) +
         v1.substr(v1.size() - 128);
}

TEST(TagWriter, EveryWritableFormatReadsBackWithItsSoundUnchanged) {
  struct Case {
    const char* name;
    std::string bytes;
    int order;  // the read order under which our merge shows the written kind
  };
  const Case cases[] = {
      {"id3v2.mp3", ReadFile(Generated("tags_v2.mp3")), 2},
      {"three.mp3", ThreeTagMp3(), 0},
      {"plain.flac", ReadFile(Generated("tags.flac")), 0},
      {"vorbis.ogg", ReadFile(Generated("tags.ogg")), 0},
      {"voice.opus", ReadFile(Generated("tags.opus")), 0},
      {"voice.spx", ReadFile(Generated("tags.spx")), 0},
      {"movie-last.m4a", ReadFile(Generated("tags.m4a")), 0},
      // The movie atom grows in front of the media data: the chunk offsets move.
      {"movie-first.m4a", ReadFile(Generated("tags_faststart.m4a")), 0},
      {"pack.wv", ReadFile(Generated("tone440_stereo_44k.wv")), 0},
      {"muse.mpc", ReadFile(Generated("tone440_stereo_44k.mpc")), 0},
      {"monkey.ape", ReadFile(DataFile("audio/id3v2-apev2-id3v1-48k.ape")), 0},
  };
  const TagEdit edit = FullEdit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, scratch;
    const fs::path file = dir / c.name;
    const fs::path original = scratch / c.name;
    WriteFile(file, c.bytes);
    WriteFile(original, c.bytes);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(TagWritingOffered(ItemOf(file)));

    const TagWriteResult result = WriteTagsToFile(ItemOf(file), edit);
    ASSERT_TRUE(result.ok()) << TagWriteReason(result);
    EXPECT_EQ(result.read_back.title, *edit.title);

    const ReadResult ours = ReadPath(file, c.order);
    EXPECT_EQ(ours.item.title, *edit.title);
    EXPECT_EQ(ours.item.artist, *edit.artist);
    EXPECT_EQ(ours.item.album, *edit.album);
    EXPECT_EQ(ours.item.genre, *edit.genre);
    EXPECT_EQ(ours.item.comment, *edit.comment);
    EXPECT_EQ(ours.item.year, *edit.year);
    EXPECT_EQ(ours.item.track_index, *edit.track);

    TagLib::FileRef reference(file.c_str());
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(reference.tag()->title().to8Bit(true), U8(*edit.title));
    EXPECT_EQ(reference.tag()->artist().to8Bit(true), U8(*edit.artist));
    EXPECT_EQ(reference.tag()->album().to8Bit(true), U8(*edit.album));
    EXPECT_EQ(reference.tag()->comment().to8Bit(true), U8(*edit.comment));
    EXPECT_EQ(reference.tag()->year(), 2011u);
    EXPECT_EQ(reference.tag()->track(), 6u);

    EXPECT_EQ(CompareAudioPayload(U16(original.string()), U16(file.string()), TagFileTypeOfName(U16(file.string()))),
              PayloadMatch::kSame);
    EXPECT_EQ(DecodedPcm(file, scratch / "after.wav"), DecodedPcm(original, scratch / "before.wav"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{c.name});  // no copy left behind
  }
}

TEST(TagWriter, EveryTagKindAnMp3HasIsKeptInStep) {
  TempDir dir;
  WriteFile(dir / "three.mp3", ThreeTagMp3());
  TagEdit edit;
  edit.title = u"Same Everywhere";
  edit.track = 7;
  ASSERT_TRUE(WriteTagsToFile(ItemOf(dir / "three.mp3"), edit).ok());
  // Whichever kind the read order prefers, it says the same.
  const ReadResult r = ReadPath(dir / "three.mp3", 0);
  for (const TrackTags* kind : {&r.id3v2, &r.ape, &r.id3v1}) {
    EXPECT_EQ(kind->title, u"Same Everywhere");
    EXPECT_EQ(kind->track_index, 7);
  }
  // The fields not written stay; a total stays beside a new track number.
  EXPECT_EQ(r.id3v2.artist, u"Second Artist");
  EXPECT_EQ(r.id3v2.track_total, 12);
  EXPECT_EQ(r.ape.album, u"Ape Album");
}

TEST(TagWriter, Id3v1TextsAreWrittenInTheAnsiCodePage) {
  TempDir dir;
  WriteFile(dir / "v1.mp3", ReadFile(Generated("tags_v1.mp3")));
  TagEdit edit;
  edit.title = u"中文歌名很长很长很长很长很长很长很长";  // 19 characters: 38 bytes in GB18030
  ASSERT_TRUE(WriteTagsToFile(ItemOf(dir / "v1.mp3"), edit).ok());
  const std::string bytes = ReadFile(dir / "v1.mp3");
  const std::string block = bytes.substr(bytes.size() - 128);
  ASSERT_EQ(block.substr(0, 3), "TAG");
  // Cut at a character within the 30 bytes, never inside one.
  EXPECT_EQ(ReadPath(dir / "v1.mp3", 4).id3v1.title, u"中文歌名很长很长很长很长很长很");
  EXPECT_EQ(ReadPath(dir / "v1.mp3", 2).id3v2.title, *edit.title);
}

TEST(TagWriter, RefusesWhatItCannotWriteSafelyAndLeavesTheFile) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    TagWriteStatus status;
    std::function<void(const fs::path&, TrackItem&)> prepare;
  };
  std::string bad_flac = "fLaC" + B("\x80\x00\x00\x22") + std::string(34, '\0');
  bad_flac[4] = 0x00;  // not the last block, and nothing follows it
  const auto none = [](const fs::path&, TrackItem&) {};
  const Case cases[] = {
      {"read-only file", "ro.mp3", ReadFile(Generated("tags_v2.mp3")), TagWriteStatus::kReadOnly,
       [](const fs::path& f, TrackItem&) { ::chmod(f.c_str(), 0444); }},
      {"archive member", "member.mp3", ReadFile(Generated("tags_v2.mp3")), TagWriteStatus::kInArchive,
       [](const fs::path& f, TrackItem& item) { item.package = U16((f.parent_path() / "x.zip").string()); }},
      {"cue sheet track", "cut.flac", ReadFile(Generated("tags.flac")), TagWriteStatus::kCueTrack,
       [](const fs::path&, TrackItem& item) { item.time_begin = 0; }},
      {"type not written", "pcm.wav", ReadFile(Generated("tags_info.wav")), TagWriteStatus::kUnsupportedType, none},
      {"Ogg FLAC (TagLib 1 damages it)", "flac.oga", ReadFile(Generated("tags.oga")), TagWriteStatus::kTagLibRefused,
       none},
      {"Ogg named as MP3", "ogg.mp3", ReadFile(Generated("tags.ogg")), TagWriteStatus::kTypeMismatch, none},
      {"FLAC whose metadata runs off the end", "bad.flac", bad_flac, TagWriteStatus::kAudioUnverified, none},
      {"no such file", "gone.mp3", "", TagWriteStatus::kNotAFile,
       [](const fs::path& f, TrackItem&) { fs::remove(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir / c.name;
    WriteFile(file, c.bytes);
    TrackItem item = ItemOf(file);
    c.prepare(file, item);
    const auto before = FolderEntries(dir.path());
    const TagWriteResult result = WriteTagsToFile(item, FullEdit());
    EXPECT_EQ(result.status, c.status) << TagWriteReason(result);
    EXPECT_FALSE(TagWriteMessage(result).empty());
    EXPECT_EQ(FolderEntries(dir.path()), before);
    if (fs::exists(file)) {
      EXPECT_EQ(ReadFile(file), c.bytes);
    }
  }
  // Nothing to change is no write at all.
  TempDir dir;
  WriteFile(dir / "same.mp3", ReadFile(Generated("tags_v2.mp3")));
  EXPECT_EQ(WriteTagsToFile(ItemOf(dir / "same.mp3"), TagEdit()).status, TagWriteStatus::kNothingToWrite);
  // The editor does not offer what it would refuse.
  TrackItem cut = ItemOf(dir / "same.mp3");
  cut.time_begin = 1000;
  EXPECT_FALSE(TagWritingOffered(cut));
  EXPECT_FALSE(TagWritingOffered(ItemOf(dir / "pcm.wav")));
}

// A byte changed in the sound is found; one changed in the tags is not.
TEST(TagWriter, SoundComparisonTellsDamageFromRetagging) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string tag_text;  // a text inside the tags
  };
  const Case cases[] = {
      {"a.mp3", ReadFile(Generated("tags_v2.mp3")), "Second Artist"},
      {"a.flac", ReadFile(Generated("tags.flac")), "Flac Artist"},
      {"a.ogg", ReadFile(Generated("tags.ogg")), "Ogg Artist"},
      {"a.opus", ReadFile(Generated("tags.opus")), "Artist A"},
      {"a.m4a", ReadFile(Generated("tags.m4a")), "Artist A"},
      {"a.wv", ReadFile(Generated("tone440_stereo_44k.wv")) + ApeTagBytes({{"Artist", "Ape Person"}}), "Ape Person"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path a = dir / c.name;
    const fs::path b = dir / (std::string("b_") + c.name);
    const TagFileType type = TagFileTypeOfName(U16(a.string()));
    WriteFile(a, c.bytes);

    std::string retagged = c.bytes;
    const size_t text = retagged.find(c.tag_text);
    ASSERT_NE(text, std::string::npos);
    retagged[text] ^= 0x20;
    WriteFile(b, retagged);
    EXPECT_EQ(CompareAudioPayload(U16(a.string()), U16(b.string()), type), PayloadMatch::kSame);

    std::string damaged = c.bytes;
    damaged[damaged.size() * 3 / 4] ^= 0x01;
    if (std::string(c.name) == "a.m4a") damaged[damaged.find("mdat") + 40] ^= 0x01;  // its movie atom is last
    WriteFile(b, damaged);
    EXPECT_EQ(CompareAudioPayload(U16(a.string()), U16(b.string()), type), PayloadMatch::kDifferent);
  }
  // An MP4 chunk offset that no longer points where it did.
  TempDir dir;
  const std::string m4a = ReadFile(Generated("tags.m4a"));
  std::string moved = m4a;
  const size_t stco = moved.find("stco");
  ASSERT_NE(stco, std::string::npos);
  // After version/flags and count, the first offset: one byte further on, still
  // inside the media data.
  char& low = moved[stco + 4 + 4 + 4 + 3];
  ASSERT_NE(static_cast<uint8_t>(low), 0xFF);
  ++low;
  WriteFile(dir / "a.m4a", m4a);
  WriteFile(dir / "b.m4a", moved);
  EXPECT_EQ(CompareAudioPayload(U16((dir / "a.m4a").string()), U16((dir / "b.m4a").string()), TagFileType::kMp4),
            PayloadMatch::kDifferent);
}

TEST(TagWriter, EditorWritesWhatChangedAndWhatTheFileLacks) {
  TrackTags file;  // what the file's tags hold
  file.title = u"";
  file.artist = u"Old Artist";
  file.album = u"Album";
  file.comment = u"Kept comment";
  file.year = 2001;
  TrackTags opened = file;  // what the editor showed: the list's title came from the file name
  opened.title = u"file name";
  opened.comment = u"";  // a list that never carried the comment
  TrackTags wanted = opened;
  wanted.artist = u"New Artist";
  wanted.track_index = 3;
  const TagEdit e = TagEditFor(opened, wanted, file);
  EXPECT_EQ(e.title, std::optional<std::u16string>(u"file name"));  // the file has none
  EXPECT_EQ(e.artist, std::optional<std::u16string>(u"New Artist"));
  EXPECT_FALSE(e.album);    // unchanged and in the file
  EXPECT_FALSE(e.comment);  // not touched by the user: the file keeps its own
  EXPECT_FALSE(e.year);
  EXPECT_EQ(e.track, std::optional<int>(3));
  // A field the user cleared is removed; a number cleared is kept.
  wanted = file;
  wanted.album = u"";
  wanted.year = 0;
  const TagEdit cleared = TagEditFor(file, wanted, file);
  EXPECT_EQ(cleared.album, std::optional<std::u16string>(u""));
  EXPECT_FALSE(cleared.year);
  EXPECT_TRUE(TagEditFor(file, file, file).Empty());
}

TEST(TagWriter, CommandLine) {
  TempDir dir;
  const fs::path file = dir / "song.m4a";
  WriteFile(file, ReadFile(Generated("tags.m4a")));
  std::string out;
  ASSERT_EQ(RunCli("tags " + file.string() + " --write 'title=Written 写' year=1999 track=2 comment=", &out), 0);
  EXPECT_EQ(out.rfind("{\"title\":\"Written 写\",\"artist\":\"Artist A\",\"album\":\"Album B\",\"genre\":\"Jazz\","
                      "\"comment\":\"\",\"year\":1999,\"track_index\":2,\"track_total\":9,",
                      0),
            0u)
      << out;
  // What it printed is what a later read finds.
  std::string again;
  ASSERT_EQ(RunCli("tags " + file.string(), &again), 0);
  EXPECT_EQ(again, out);

  ::chmod(file.c_str(), 0444);
  const std::string err = (dir / "err.txt").string();
  EXPECT_EQ(RunCli("tags " + file.string() + " --write title=X 2>" + err, nullptr), 1);
  const std::string message = ReadFile(err);
  EXPECT_NE(message.find("read-only"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  for (const char* bad : {"--write nofield=1", "--write year=abc", "--write title", "extra --single"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunCli("tags " + file.string() + " " + bad + " 2>/dev/null", nullptr), 2);
  }
}

}  // namespace
}  // namespace lyravox::test
