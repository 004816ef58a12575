/*
 * Checks ReferenceStores, which keeps three lists that map tags to file names: lyrics by title,
 * album and artist; album pictures by album and artist; and artist pictures by artist alone. Save
 * writes each list as XML under System in the data root, and a newly built object reads those
 * files back. The Find methods return the full path in the matching Lyrics, Album or Artist
 * folder. Each test points the data root at a temporary folder. Touch creates the referenced
 * files, because, as these tests show, a reference to a missing file is not returned. Stored
 * builds the full path that a Find call is expected to give.
 */
#include <gtest/gtest.h>

#include "lyrics/reference_stores.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

class ReferenceStoresTest : public testing::Test {
 protected:
  void SetUp() override { SetDataRoot(data_.path()); }
  void TearDown() override { SetDataRoot({}); }

  TrackTags Song(const char* title, const char* album, const char* artist) {
    TrackTags t;
    t.title = U16(title);
    t.album = U16(album);
    t.artist = U16(artist);
    return t;
  }
  void Touch(const char* folder, const char* name) { test::WriteFile(data_ / folder / name, "x"); }
  std::string Stored(const char* folder, const char* name) { return (data_ / folder / name).string(); }

  test::TempDir data_;
};

TEST_F(ReferenceStoresTest, RoundTripThroughTheFiles) {
  const TrackTags song = Song("Title", "Album", "Artist");
  Touch("Lyrics", "Artist - Title.LRC");
  Touch("Album", "cover.jpg");
  Touch("Artist", "face.jpg");
  {
    // The stores object lives only in this scope, so everything the later object sees must come
    // from what Save wrote to disk.
    ReferenceStores stores;
    stores.AddLyrics(song, u"Artist - Title.LRC");
    stores.AddAlbumPicture(song, u"cover.jpg");
    stores.AddArtistPicture(song, u"face.jpg");
    ASSERT_TRUE(stores.Save());
  }
  const std::string xml = test::ReadFile(data_ / "System/lyrics.xml");
  // The root element carries a version attribute, and each ref sits on its own line, indented by a
  // tab, with its attributes in the order title, album, artist, file.
  EXPECT_NE(xml.find("<lyravox_lyrics_reference version=\"1.1\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("\n\t<ref title=\"Title\" album=\"Album\" artist=\"Artist\" file=\"Artist - Title.LRC\""),
            std::string::npos)
      << xml;
  EXPECT_NE(test::ReadFile(data_ / "System/album.xml").find("<ref album=\"Album\" artist=\"Artist\" file=\"cover.jpg\""),
            std::string::npos);
  EXPECT_NE(test::ReadFile(data_ / "System/artist.xml").find("<ref artist=\"Artist\" file=\"face.jpg\""),
            std::string::npos);

  // A fresh object reads the three XML files that the earlier Save wrote.
  ReferenceStores again;
  EXPECT_EQ(U8(again.FindLyrics(song)), Stored("Lyrics", "Artist - Title.LRC"));
  // Album pictures do not depend on the title, artist pictures only on the artist.
  EXPECT_EQ(U8(again.FindAlbumPicture(Song("Other", "Album", "Artist"))), Stored("Album", "cover.jpg"));
  EXPECT_EQ(U8(again.FindArtistPicture(Song("Other", "Other", "Artist"))), Stored("Artist", "face.jpg"));
  // The lyrics key includes the title, so another title on the same album misses.
  EXPECT_EQ(again.FindLyrics(Song("Other", "Album", "Artist")), u"");
}

TEST_F(ReferenceStoresTest, DeletedFileIsDroppedAtTheNextSave) {
  const TrackTags kept = Song("Kept", "A", "B");
  const TrackTags gone = Song("Gone", "A", "B");
  Touch("Lyrics", "kept.lrc");
  Touch("Lyrics", "gone.lrc");
  {
    ReferenceStores stores;
    stores.AddLyrics(gone, u"gone.lrc");
    stores.AddLyrics(kept, u"kept.lrc");
    ASSERT_TRUE(stores.Save());
  }
  fs::remove(data_ / "Lyrics/gone.lrc");
  {
    ReferenceStores stores;
    // A reference is not returned once its file has gone.
    EXPECT_EQ(stores.FindLyrics(gone), u"");
    EXPECT_FALSE(stores.FindLyrics(kept).empty());
    ASSERT_TRUE(stores.Save());
  }
  ReferenceStores reloaded;
  const auto records = reloaded.Records(ReferenceStores::kLyrics);
  // After the second Save, the reloaded list holds only the reference whose file still exists.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, u"Kept");
}

TEST_F(ReferenceStoresTest, SecondAddForTheSameSongReplacesTheFile) {
  const TrackTags song = Song("T", "B", "A");
  ReferenceStores stores;
  stores.AddLyrics(song, u"first.lrc");
  // Adding the same title, album and artist again replaces the file name instead of adding a
  // second record.
  stores.AddLyrics(song, u"second.lrc");
  const auto records = stores.Records(ReferenceStores::kLyrics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, u"second.lrc");
}

TEST_F(ReferenceStoresTest, KeysCompareExactly) {
  Touch("Lyrics", "lower.lrc");
  ReferenceStores stores;
  stores.AddLyrics(Song("song", "album", "artist"), u"lower.lrc");
  stores.AddLyrics(Song("Song", "album", "artist"), u"upper.lrc");
  // Keys that differ only in letter case make separate records, and a lookup must match the case
  // exactly. upper.lrc is never created, but it is never looked up either.
  EXPECT_EQ(stores.Records(ReferenceStores::kLyrics).size(), 2u);
  EXPECT_EQ(U8(stores.FindLyrics(Song("song", "album", "artist"))), Stored("Lyrics", "lower.lrc"));
  EXPECT_EQ(stores.FindLyrics(Song("SONG", "album", "artist")), u"");
}

TEST_F(ReferenceStoresTest, EmptyMissingAndBrokenStoreFiles) {
  test::WriteFile(data_ / "System/lyrics.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_lyrics_reference version=\"1.1\"/>\n");
  // album.xml is cut off in the middle of an attribute. Loading must still end with empty lists.
  test::WriteFile(data_ / "System/album.xml", "<lyravox_album_reference><ref album=");
  ReferenceStores stores;
  EXPECT_TRUE(stores.Records(ReferenceStores::kLyrics).empty());
  EXPECT_TRUE(stores.Records(ReferenceStores::kAlbum).empty());
  EXPECT_TRUE(stores.Records(ReferenceStores::kArtist).empty());
  EXPECT_EQ(stores.FindAlbumPicture(Song("", "", "")), u"");
  // Save succeeds without writing anything, which leaves the damaged album.xml byte for byte as it
  // was.
  EXPECT_TRUE(stores.Save());  // nothing changed: nothing written
  EXPECT_EQ(test::ReadFile(data_ / "System/album.xml"), "<lyravox_album_reference><ref album=");
}

TEST_F(ReferenceStoresTest, RecordsWithMissingAttributesAndForeignRoots) {
  Touch("Artist", "p.jpg");
  test::WriteFile(data_ / "System/artist.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_artist_reference version=\"1.1\">"
                  "<ref file=\"p.jpg\"/><ref artist=\"X\"/><ref artist=\"Y\" file=\"../escape.jpg\"/>"
                  "</lyravox_artist_reference>\n");
  test::WriteFile(data_ / "System/album.xml", "<other_root><ref album=\"A\" artist=\"B\" file=\"a.jpg\"/></other_root>");
  ReferenceStores stores;
  // All three refs load even though each lacks an attribute. The one without an artist is found
  // under an empty artist.
  EXPECT_EQ(stores.Records(ReferenceStores::kArtist).size(), 3u);
  // A file whose root element is not the album store's root gives no album records.
  EXPECT_TRUE(stores.Records(ReferenceStores::kAlbum).empty());
  EXPECT_EQ(U8(stores.FindArtistPicture(Song("", "", ""))), Stored("Artist", "p.jpg"));
  // A file name that climbs out of the Artist folder is never returned.
  EXPECT_EQ(stores.FindArtistPicture(Song("", "", "Y")), u"");  // never followed out of its folder
}

TEST_F(ReferenceStoresTest, CharactersXmlCannotHoldAreCleaned) {
  // The control characters are removed from the keys when the record is added or saved.
  const TrackTags song = Song("Ti\x01tle", "Al\x1f" "bum", "Ar\x0btist");
  Touch("Lyrics", "x.lrc");
  {
    ReferenceStores stores;
    stores.AddLyrics(song, u"x.lrc");
    ASSERT_TRUE(stores.Save());
  }
  ReferenceStores again;
  const auto records = again.Records(ReferenceStores::kLyrics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, u"Title");
  EXPECT_EQ(U8(again.FindLyrics(song)), Stored("Lyrics", "x.lrc"));
  // Both the raw tags and the cleaned ones find the record, so lookups clean their keys the same
  // way.
  EXPECT_EQ(U8(again.FindLyrics(Song("Title", "Album", "Artist"))), Stored("Lyrics", "x.lrc"));
}

}  // namespace
}  // namespace lyravox
