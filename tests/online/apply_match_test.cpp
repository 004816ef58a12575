/*
 * Drives ApplyMatch against a loopback content server inside an online sandbox. For one playlist
 * entry it downloads the lyric and picture URLs of a SongMatch into the Lyrics, Album or Artist
 * data folder. It then links each file on the listed entry, records it in the reference stores and
 * reports events to HeardEvents. The Fixture owns all of these, and Targets hands ApplyMatch
 * pointers to its playlist and stores, so each test reads results back from the fixture. The
 * StoredFiles tests check the helpers that turn a URL into a file name and place a file under a
 * name inside a folder.
 */
#include "online/apply_match.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lyrics/reference_stores.h"
#include "online/stored_files.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

using test::ContentServer;
using test::OnlineSandbox;
using test::HeardEvents;

constexpr char kLrc[] = "[ti:夜曲]\n[00:01.00]一群嗜血的蚂蚁\n";

PlaylistEntry Entry(const char16_t* path) {
  PlaylistEntry e;
  e.path = path;
  e.title = u"01 yequ";
  e.artist = u"jay";
  return e;
}

struct Fixture {
  OnlineSandbox sandbox;
  ContentServer server;
  Playlist list;
  ReferenceStores stores;
  HeardEvents heard;
  PlaylistEntry entry = Entry(u"/music/a.mp3");

  Fixture() { list.Append(entry, false); }
  // Builds fresh targets on each call, pointing at this fixture's list and stores. A zero retry
  // delay keeps the failing-download test from pausing between attempts.
  MatchTargets Targets() {
    MatchTargets t;
    t.playlist = &list;
    t.stores = &stores;
    t.notify = true;
    t.retry_delay_ms = 0;
    return t;
  }
  std::u16string Url(const std::string& path) { return U16(server.Url(path)); }
  PlaylistEntry Listed() { return *list.CopyAt(0); }
  // Nothing of a download may stay in the temporary folder.
  void ExpectTempFolderEmpty() {
    EXPECT_TRUE(fs::is_empty(sandbox.tmp_folder())) << sandbox.Files().size();
  }
};

SongMatch Match(Fixture& f) {
  SongMatch m;
  m.title = u"夜曲";
  m.artist = u"周杰伦";
  m.album = u"十一月的萧邦";
  m.lrc = f.Url("/files/1.lrc");
  // The query string belongs neither to the served path nor to the stored name: the server answers
  // /files/cover.jpg, and the album file still ends in .jpg.
  m.album_pic = f.Url("/files/cover.jpg?size=big");
  m.artist_pic = f.Url("/files/jay.png");
  return m;
}

TEST(ApplyMatch, StoresLinksRecordsAndTells) {
  Fixture f;
  f.server.Set("/files/1.lrc", kLrc);
  f.server.Set("/files/cover.jpg", "JPEGDATA");
  f.server.Set("/files/jay.png", "PNGDATA");
  // The four flags are, in order: lyrics, album picture, artist picture, and rewriting the entry's
  // tags from the match.
  const DownloadOptions all{true, true, true, true};
  const AppliedFiles files = ApplyMatch(f.entry, Match(f), all, f.Targets());

  // Stored names come from the match, not the URL. Lyrics are saved as "artist - title" with an
  // upper-case .LRC, the album picture as "artist - album", and the artist picture as the artist
  // alone; both pictures keep the URL's extension.
  const fs::path lyrics = f.sandbox.data() / "Lyrics" / "周杰伦 - 夜曲.LRC";
  const fs::path album = f.sandbox.data() / "Album" / "周杰伦 - 十一月的萧邦.jpg";
  const fs::path artist = f.sandbox.data() / "Artist" / "周杰伦.png";
  EXPECT_EQ(test::ReadFile(lyrics), kLrc);
  EXPECT_EQ(test::ReadFile(album), "JPEGDATA");
  EXPECT_EQ(test::ReadFile(artist), "PNGDATA");
  EXPECT_EQ(files.lyrics, U16FromPath(lyrics));
  EXPECT_EQ(files.album_picture, U16FromPath(album));
  EXPECT_EQ(files.artist_picture, U16FromPath(artist));

  const PlaylistEntry e = f.Listed();
  EXPECT_EQ(e.title, u"夜曲");  // modify_info_after_download
  EXPECT_EQ(e.artist, u"周杰伦");
  EXPECT_EQ(e.album, u"十一月的萧邦");
  // The lyric link is the bare name inside the Lyrics folder, while both picture links are full
  // paths.
  EXPECT_EQ(e.lyrics, u"周杰伦 - 夜曲.LRC");
  EXPECT_EQ(e.picture, U16FromPath(album));
  EXPECT_EQ(e.artist_picture, U16FromPath(artist));

  TrackTags song;
  song.title = u"夜曲";
  song.artist = u"周杰伦";
  song.album = u"十一月的萧邦";
  EXPECT_EQ(f.stores.FindLyrics(song), U16FromPath(lyrics));
  EXPECT_EQ(f.stores.FindAlbumPicture(song), U16FromPath(album));
  EXPECT_EQ(f.stores.FindArtistPicture(song), U16FromPath(artist));

  // One event per change, in this order: the tag rewrite, the lyrics, then one per picture.
  EXPECT_EQ(f.heard.Take(), (std::vector<std::string>{"tags", "lyrics", "picture", "picture"}));
  f.ExpectTempFolderEmpty();

  // A second download of the same song replaces the files and keeps one record each.
  f.server.Set("/files/1.lrc", "[00:02.00]new\n");
  // The second run is for the same song, so each store keeps its single record instead of adding
  // one.
  ApplyMatch(f.entry, Match(f), all, f.Targets());
  EXPECT_EQ(test::ReadFile(lyrics), "[00:02.00]new\n");
  EXPECT_EQ(f.stores.Records(ReferenceStores::kLyrics).size(), 1u);
  EXPECT_EQ(f.stores.Records(ReferenceStores::kAlbum).size(), 1u);
}

TEST(ApplyMatch, NamesThatCleanToNothingUseTheUrlsLastComponent) {
  Fixture f;
  f.server.Set("/files/dir/x.lrc", kLrc);
  f.server.Set("/files/cover.jpg", "JPEGDATA");
  SongMatch m = Match(f);
  // With the name empty after cleaning, both the lyric and the album file fall back to the last
  // component of their URL.
  m.artist = std::u16string(255, u'?');  // the first 255 characters clean to nothing
  m.lrc = f.Url("/files/dir/x.lrc");
  m.artist_pic.clear();
  // Tag rewriting is off and the artist picture is neither wanted nor offered, so only the lyric
  // and album downloads run.
  ApplyMatch(f.entry, m, {true, true, true, false}, f.Targets());
  EXPECT_EQ(test::ReadFile(f.sandbox.data() / "Lyrics" / "x.lrc"), kLrc);
  EXPECT_EQ(test::ReadFile(f.sandbox.data() / "Album" / "cover.jpg"), "JPEGDATA");
  const PlaylistEntry e = f.Listed();
  EXPECT_EQ(e.lyrics, u"x.lrc");
  EXPECT_EQ(e.title, u"01 yequ");  // tags unchanged without modify_info_after_download
  EXPECT_EQ(e.artist_picture, u"");  // no artist picture: unlinked
  ASSERT_EQ(f.stores.Records(ReferenceStores::kLyrics).size(), 1u);
  EXPECT_EQ(f.stores.Records(ReferenceStores::kLyrics)[0].file, u"x.lrc");
  EXPECT_EQ(f.heard.Take(), (std::vector<std::string>{"lyrics", "picture", "picture"}));
}

TEST(ApplyMatch, FailedDownloadsChangeNothing) {
  Fixture f;
  // Gives the listed entry links of its own first, so the test can show that failed downloads
  // leave them in place.
  f.list.WithEntriesMutable([](std::vector<ListedEntry*>& entries) {
    entries[0]->lyrics = u"old.lrc";
    entries[0]->picture = u"/old/album.jpg";
    entries[0]->artist_picture = u"/old/artist.jpg";
    return 0;
  });
  // Nothing is served: every download answers 404.
  ApplyMatch(f.entry, Match(f), {true, true, true, false}, f.Targets());
  const PlaylistEntry e = f.Listed();
  EXPECT_EQ(e.lyrics, u"old.lrc");
  EXPECT_EQ(e.picture, u"/old/album.jpg");
  EXPECT_EQ(e.artist_picture, u"/old/artist.jpg");
  EXPECT_TRUE(f.heard.Take().empty());
  EXPECT_TRUE(f.stores.Records(ReferenceStores::kLyrics).empty());

  // Everything switched off asks for nothing.
  const int before = f.server.Total();
  ApplyMatch(f.entry, Match(f), {false, false, false, false}, f.Targets());
  EXPECT_EQ(f.server.Total(), before);
  f.ExpectTempFolderEmpty();
}

// UrlFileName drops the query and fragment, then takes the text after the last slash or backslash;
// "." and ".." give an empty name. Percent escapes stay undecoded, so "..%2f..%2fx" yields
// "%2f..%2fx", and the text after its last full stop gives the extension "%2fx".
TEST(StoredFiles, UrlNamesAndExtensions) {
  struct Case {
    std::u16string url, name, extension;
  } cases[] = {
      {u"http://h/a/b/song.lrc", u"song.lrc", u"lrc"},
      {u"http://h/a/cover.jpg?x=1.png#f", u"cover.jpg", u"jpg"},
      {u"http://h/a.b/cover", u"cover", u""},
      {u"http://h/a/..", u"", u""},
      {u"http://h/a/.", u"", u""},
      {u"http://h/", u"", u""},
      {u"http://h", u"", u""},
      {u"http://h/a/..\\..\\evil.lrc", u"evil.lrc", u"lrc"},
      {u"http://h/a/..%2f..%2fx", u"%2f..%2fx", u"%2fx"},
      {u"http://h/a/:*<.lrc", u"lrc", u"lrc"},  // leading full stop becomes a blank, then trimmed
      {u"h/a/z.gif", u"z.gif", u"gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.url));
    EXPECT_EQ(UrlFileName(c.url), c.name);
    EXPECT_EQ(UrlExtension(c.url), c.extension);
  }
}

TEST(StoredFiles, NeverWritesOutsideTheFolder) {
  test::TempDir dir;
  const fs::path folder = dir / "Lyrics";
  fs::create_directories(folder);
  test::WriteFile(dir / "src", "DATA");
  // Each name is refused: empty, the two dot names, names with a separator or a root, and one with
  // an embedded NUL, which the length of 3 keeps in the string.
  const std::u16string bad[] = {u"", u".", u"..", u"../x", u"a/b", u"/etc/x", std::u16string(u"a\0b", 3)};
  for (const std::u16string& name : bad)
    EXPECT_FALSE(StoreFileAs(dir / "src", folder, name)) << U8(name);
  // A link planted under the name is replaced, not written through.
  test::WriteFile(dir / "outside", "KEEP");
  fs::create_symlink(dir / "outside", folder / "s.lrc");
  EXPECT_TRUE(StoreFileAs(dir / "src", folder, u"s.lrc"));
  EXPECT_EQ(test::ReadFile(dir / "outside"), "KEEP");
  EXPECT_FALSE(fs::is_symlink(folder / "s.lrc"));
  EXPECT_EQ(test::ReadFile(folder / "s.lrc"), "DATA");
  // A folder under the name makes the store fall back to the URL's name.
  fs::create_directories(folder / "busy.lrc");
  // The call returns the name it fell back to. With a URL ending in ".." there is no fallback
  // name, so it returns an empty string and stores nothing.
  EXPECT_EQ(StoreDownloadedFile(dir / "src", folder, u"busy.lrc", u"http://h/f/other.lrc"), u"other.lrc");
  EXPECT_EQ(StoreDownloadedFile(dir / "src", folder, u"busy.lrc", u"http://h/f/.."), u"");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"busy.lrc", "other.lrc", "s.lrc"}));
}

}  // namespace
}  // namespace lyravox
