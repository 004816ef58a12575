/*
 * Drives the lyrics and picture holders through track changes on files in a temporary folder,
 * counting the LyricsLoaded and PicturesChanged events each test sees. Lyrics and pictures found
 * as files are in place when CurrentLyrics or CurrentPictures returns. Those held in tags come
 * from a reader that the call starts: tests block with WaitForReaders, then call DispatchMessages
 * to deliver the events the reader posted. A holder remembers the last track it served, so asking
 * again for the same track keeps what it has until ResetTrackCopy is called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

class HoldersTest : public testing::Test {
 protected:
  // Marks the test thread as the UI thread so that DispatchMessages here delivers what readers
  // post; the data root keeps Lyrics-folder lookups inside the temporary folder.
  void SetUp() override {
    SetUiThread();
    SetDataRoot(root_ / "data");
    heard_.push_back(Events<LyricsLoaded>().Subscribe([this](const LyricsLoaded&) { ++lyrics_loaded_; }));
    heard_.push_back(Events<PicturesChanged>().Subscribe([this](const PicturesChanged&) { ++pictures_changed_; }));
  }
  // Subscriptions go first so no handler outlives the fixture whose counters it bumps; the data
  // root and picture options are global and would otherwise carry into the next test.
  void TearDown() override {
    heard_.clear();
    SetDataRoot({});
    SetPictureOptions({});
  }

  // The 60000 ms time is what the tests read back as the document Length. A placeholder is written
  // only when no file exists, so a real file must be copied in before this is called, since the
  // default std::filesystem::copy_file fails on an existing target.
  TrackItem Track(const std::string& rel, uint32_t flag = 0) {
    TrackItem t;
    t.path = U16FromPath(root_ / rel);
    t.title = u"Song";
    t.artist = u"Singer";
    t.time = 60000;
    t.flag = flag;
    if (!fs::exists(root_ / rel)) test::WriteFile(root_ / rel, "audio");
    return t;
  }
  // The copied MP3's tags, as the tests show, hold two timed lines, a title and a JPEG cover.
  void CopyTagged(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    fs::copy_file(test::Generated("lyrics_tagged.mp3"), root_ / rel);
  }

  test::TempDir root_;
  std::vector<Subscription> heard_;
  int lyrics_loaded_ = 0;
  int pictures_changed_ = 0;
};

TEST_F(HoldersTest, LyricsReloadOnlyWhenTheTrackChanges) {
  Lyrics document;
  LyricsHolder holder(document);
  holder.SetNotify(true);
  std::vector<std::pair<std::u16string, bool>> missing;
  holder.SetMissingLyricsHandler([&](const TrackItem& t, bool found) { missing.emplace_back(t.path, found); });

  const TrackItem a = Track("music/a.mp3");
  test::WriteFile(root_ / "music/a.lrc", "[00:01]one\n");
  EXPECT_EQ(holder.CurrentLyrics(&a).LineText(0), u"one");
  EXPECT_EQ(document.Length(), 60000);
  EXPECT_EQ(lyrics_loaded_, 1);
  // Same track, so the rewritten file is not read and the count stays at 1.
  test::WriteFile(root_ / "music/a.lrc", "[00:01]changed\n");
  EXPECT_EQ(holder.CurrentLyrics(&a).LineText(0), u"one");
  EXPECT_EQ(lyrics_loaded_, 1);

  const TrackItem b = Track("music/b.mp3");
  // b has no lyric file, so the document empties and the handler gets (b.path, false).
  EXPECT_EQ(holder.CurrentLyrics(&b).StampCount(), 0);
  EXPECT_EQ(missing, (std::vector<std::pair<std::u16string, bool>>{{b.path, false}}));

  holder.CurrentLyrics(&a);
  EXPECT_EQ(document.LineText(0), u"changed");
  test::WriteFile(root_ / "music/a.lrc", "[00:01]after reset\n");
  // ResetTrackCopy forgets the remembered track, so the next call for the very same a reloads it.
  holder.ResetTrackCopy();
  EXPECT_EQ(holder.CurrentLyrics(&a).LineText(0), u"after reset");
  TrackItem a_cut = a;  // the same file cut by a cue sheet is another track
  a_cut.time_begin = 1000;
  test::WriteFile(root_ / "music/a.lrc", "[00:01]cut\n");
  EXPECT_EQ(holder.CurrentLyrics(&a_cut).LineText(0), u"cut");
  EXPECT_EQ(holder.CurrentLyrics(nullptr).StampCount(), 0);
  // Six calls changed the track; only the three loads of a and the one of a_cut found lyrics, so b
  // and the null track published no LyricsLoaded.
  EXPECT_EQ(lyrics_loaded_, 4);
}

TEST_F(HoldersTest, LyricsFromTagsOnAWorker) {
  Lyrics document;
  LyricsHolder holder(document);
  holder.SetNotify(true);
  std::mutex mutex;
  std::vector<std::u16string> missing;
  // The handler may be called from the tag reader rather than the test thread, so the list is
  // guarded.
  holder.SetMissingLyricsHandler([&](const TrackItem& t, bool) {
    std::lock_guard lock(mutex);
    missing.push_back(t.path);
  });

  CopyTagged("music/t.mp3");
  const TrackItem tagged = Track("music/t.mp3", kFlagEmbeddedLyrics);
  holder.CurrentLyrics(&tagged);
  holder.WaitForReaders();
  ASSERT_EQ(document.StampCount(), 2);
  EXPECT_EQ(U8(document.LineText(document.Snapshot().stamps[0].line)), "first line");
  EXPECT_EQ(U8(document.LineText(document.Snapshot().stamps[1].line)), "第二行");
  EXPECT_EQ(U8(document.Snapshot().title), "Tagged Song");
  EXPECT_EQ(document.Length(), 60000);
  // The reader has filled the document, but its LyricsLoaded reaches the counter only when the
  // test thread dispatches.
  EXPECT_EQ(lyrics_loaded_, 0);
  DispatchMessages();
  EXPECT_EQ(lyrics_loaded_, 1);

  // A flag without lyrics in the tags, and a track inside an archive (never
  // read for tags): both end up missing.
  fs::copy_file(test::Generated("tone440_stereo_44k.mp3"), root_ / "music/plain.mp3");
  const TrackItem plain = Track("music/plain.mp3", kFlagEmbeddedLyrics);
  holder.CurrentLyrics(&plain);
  holder.WaitForReaders();
  TrackItem packed = Track("music/packed.mp3", kFlagEmbeddedLyrics);
  packed.package = U16FromPath(root_ / "music/none.zip");
  holder.CurrentLyrics(&packed);
  holder.WaitForReaders();
  std::lock_guard lock(mutex);
  EXPECT_EQ(missing, (std::vector<std::u16string>{plain.path, packed.path}));
}

TEST_F(HoldersTest, TagLyricsOfAnEarlierTrackNeverReplaceTheCurrentOnes) {
  Lyrics document;
  LyricsHolder holder(document);
  CopyTagged("music/t.mp3");
  const TrackItem tagged = Track("music/t.mp3", kFlagEmbeddedLyrics);
  const TrackItem other = Track("music/o.mp3");
  test::WriteFile(root_ / "music/o.lrc", "[00:03]other\n");
  holder.CurrentLyrics(&tagged);
  // The switch comes before the first track's tag reader is waited for; after the wait, the
  // document still holds only other's single line.
  holder.CurrentLyrics(&other);
  holder.WaitForReaders();
  EXPECT_EQ(document.StampCount(), 1);
  EXPECT_EQ(document.LineText(0), u"other");
}

// PNG covers as MP4 atoms, base64 Vorbis comments and FLAC picture blocks hold them.
TEST_F(HoldersTest, PngCoversOfEveryContainerAreShown) {
  ReferenceStores stores;
  PictureHolder holder(stores);
  // One holder serves all four files, and the returned set is the holder's own, refilled for each
  // new track.
  for (const char* name : {"tags.m4a", "tags.opus", "tags_picture.flac", "tags_picture.ogg"}) {
    SCOPED_TRACE(name);
    const std::string rel = std::string("covers/") + name;
    fs::create_directories((root_ / rel).parent_path());
    fs::copy_file(test::Generated(name), root_ / rel);
    const TrackItem track = Track(rel, kFlagEmbeddedPicture);
    const PictureSet& set = holder.CurrentPictures(&track);
    holder.WaitForReaders();
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Source(0), u"LYRAVOX.PIC");
    EXPECT_EQ(set.Picture(0).Width(), 256);  // the 16 x 16 red square, normalised
    EXPECT_EQ(set.Picture(0).Height(), 256);
    // Bits 16 to 23 are read as red, which stays above 200 at the centre of the scaled square.
    EXPECT_GT((set.Picture(0).Pixel(128, 128) >> 16) & 0xFF, 200u);
  }
}

// The cover read from the tags, as a file for the desktop's media controls:
// the image as stored, named by its type; gone with the track and the holder.
TEST_F(HoldersTest, CoverFromTheTagsIsExportedWhileItsTrackIsCurrent) {
  test::TempDir folder;
  CopyTagged("music/t.mp3");
  fs::create_directories(root_ / "covers");
  fs::copy_file(test::Generated("tags.m4a"), root_ / "covers/c.m4a");
  const TrackItem jpeg_track = Track("music/t.mp3", kFlagEmbeddedPicture);
  const TrackItem png_track = Track("covers/c.m4a", kFlagEmbeddedPicture);
  fs::path first;
  // One file under the holder's own cover-name pattern and one foreign file: setting the cover
  // folder must remove only the first.
  test::WriteFile(folder / "lyravox-cover-7.jpg", "left by a run that crashed");
  test::WriteFile(folder / "cover-1.jpg", "another program's");
  {
    ReferenceStores stores;
    PictureHolder holder(stores);
    holder.SetCoverFolder(folder.path());
    EXPECT_FALSE(fs::exists(folder / "lyravox-cover-7.jpg"));
    EXPECT_TRUE(fs::exists(folder / "cover-1.jpg"));  // only names of ours go
    holder.CurrentPictures(&jpeg_track);
    holder.WaitForReaders();
    // ExportedCover gives a path only for the track the holder currently serves.
    first = PathFromU16(holder.ExportedCover(&jpeg_track));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.parent_path(), folder.path());
    EXPECT_EQ(first.extension(), ".jpg");
    EXPECT_EQ(test::ReadFile(first), test::ReadFile(test::Generated("lyrics_cover.jpg")));
    EXPECT_EQ(holder.ExportedCover(&png_track), u"");  // another track's: none

    holder.CurrentPictures(&png_track);
    // The old export is removed as soon as the track changes, before the new reader finishes.
    EXPECT_FALSE(fs::exists(first));  // the track changed
    holder.WaitForReaders();
    const fs::path second = PathFromU16(holder.ExportedCover(&png_track));
    EXPECT_EQ(second.extension(), ".png");
    EXPECT_EQ(test::ReadFile(second), test::ReadFile(test::Generated("tags_cover.png")));
    first = second;
  }
  EXPECT_FALSE(fs::exists(first));  // the holder went
  // Only the foreign cover-1.jpg remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(HoldersTest, PicturesFromFilesAndFromTags) {
  ReferenceStores stores;
  PictureHolder holder(stores);
  holder.SetNotify(true);

  const TrackItem local = Track("album/a.mp3", kFlagEmbeddedPicture);
  fs::copy_file(test::DataFile("lyrics/red-64x32.jpg"), root_ / "album/folder.jpg");
  // folder.jpg beside the track is found at once, with its event counted without dispatching.
  const PictureSet& set = holder.CurrentPictures(&local);
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(pictures_changed_, 1);
  holder.CurrentPictures(&local);
  EXPECT_EQ(pictures_changed_, 1);

  CopyTagged("music/t.mp3");
  const TrackItem tagged = Track("music/t.mp3", kFlagEmbeddedPicture);
  holder.CurrentPictures(&tagged);
  holder.WaitForReaders();
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Source(0), u"LYRAVOX.PIC");
  EXPECT_EQ(set.Picture(0).Width(), 256);
  EXPECT_EQ(set.Picture(0).Height(), 128);
  // One PicturesChanged came with the track change itself; dispatching adds the two the reader
  // posted.
  EXPECT_EQ(pictures_changed_, 2);
  DispatchMessages();  // the reader's start and end
  EXPECT_EQ(pictures_changed_, 4);

  PictureOptions options;
  options.display_embed_picture = false;
  SetPictureOptions(options);
  // With tag pictures hidden, the same track must be read again, hence the reset; it then shows
  // nothing.
  holder.ResetTrackCopy();
  holder.CurrentPictures(&tagged);
  holder.WaitForReaders();
  EXPECT_EQ(set.Count(), 0);

  // Pictures from files ignore that option.
  holder.CurrentPictures(&local);
  EXPECT_EQ(set.Count(), 1);
  holder.CurrentPictures(nullptr);
  EXPECT_EQ(set.Count(), 0);
}

}  // namespace
}  // namespace lyravox
