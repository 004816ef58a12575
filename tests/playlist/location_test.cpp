// Locations as playlists and sheets name them: ":" belongs to names here,
// Windows drives and servers stay Windows paths, "file:" URIs become local paths.
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/location.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;
using test::WriteFile;

std::u16string P(const fs::path& p) { return U16FromPath(p); }

TEST(Location, PartsSplitAtSeparatorsOnly) {
  struct {
    std::u16string path, folder, name, stem;
  } cases[] = {
      {u"/m/Disc 1: Live.cue", u"/m/", u"Disc 1: Live.cue", u"Disc 1: Live"},
      {u"music/Live: 2001.wav", u"music/", u"Live: 2001.wav", u"Live: 2001"},
      {u"C:\\Music\\a.b.mp3", u"C:\\Music\\", u"a.b.mp3", u"a.b"},
      {u"mix: tape.m3u", u"", u"mix: tape.m3u", u"mix: tape"},
      {u"http://host/a.wma", u"http://host/", u"a.wma", u"a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << U8(c.path);
    EXPECT_EQ(NamePart(c.path), c.name) << U8(c.path);
    EXPECT_EQ(StemPart(c.path), c.stem) << U8(c.path);
  }
}

TEST(Location, ResolveKeepsWindowsPathsAndUrlsAndCompletesNamesWithColons) {
  const std::u16string base = u"/lists";
  struct {
    std::u16string location, resolved;  // "@" stands for base + "/"
  } cases[] = {
      {u"music/Live: 2001.wav", u"@music/Live: 2001.wav"},
      {u"Live:2001.wav", u"@Live:2001.wav"},
      {u"A: Intro.wav", u"@A: Intro.wav"},  // a colon second is no drive without a separator after it
      {u"C:\\Music\\a.mp3", u"C:\\Music\\a.mp3"},
      {u"d:/music/a.mp3", u"d:/music/a.mp3"},
      {u"\\\\server\\vol\\a.mp3", u"\\\\server\\vol\\a.mp3"},
      {u"http://host/a.mp3", u"http://host/a.mp3"},
      {u"mms://host/a.asf", u"mms://host/a.asf"},
      {u"/abs/a: b.mp3", u"/abs/a: b.mp3"},
      {u"sub\\..\\x.mp3", u"@x.mp3"},
  };
  for (const auto& c : cases) {
    std::u16string expect = c.resolved;
    if (!expect.empty() && expect[0] == u'@') expect = base + u"/" + expect.substr(1);
    EXPECT_EQ(ResolveLocation(c.location, base), expect) << U8(c.location);
  }
  EXPECT_TRUE(HasUrlScheme(u"svn+ssh://h/x"));
  EXPECT_FALSE(HasUrlScheme(u"C://x"));
  EXPECT_FALSE(HasUrlScheme(u"Live: 2001://x"));
}

TEST(Location, WindowsWrittenRelativePathsAreFoundIgnoringCase) {
  TempDir dir;
  WriteFile(dir / "lists/Music/Album/Song.mp3", "x");
  const std::u16string lists = P(dir / "lists");
  // Written on Windows with backslashes: letter case of the machine that wrote it.
  EXPECT_EQ(ResolveLocation(u"music\\ALBUM\\song.MP3", lists), P(dir / "lists/Music/Album/Song.mp3"));
  EXPECT_EQ(ResolveLocation(u"\\MUSIC\\album\\song.mp3", P(dir / "lists/Music")),
            P(dir / "lists/Music/Album/Song.mp3"));
  // A Linux relative path names exactly one file: no other letter case is taken for it.
  EXPECT_EQ(ResolveLocation(u"music/ALBUM/song.MP3", lists), P(dir / "lists/music/ALBUM/song.MP3"));
  EXPECT_EQ(ResolveLocation(u"Music\\Album\\missing.mp3", lists), P(dir / "lists/Music/Album/missing.mp3"));
}

TEST(Location, NaturalOrderComparesNumbersByValueAndIgnoresLetterCase) {
  // Each name before the next.
  const std::vector<std::u16string> ordered = {u"", u"01a", u"1", u"1a", u"02 x", u"2", u"2 x", u"10", u"a",
                                               u"a2", u"A10", u"b", u"B.mp3", u"b1", u"track 9", u"Track 10",
                                               u"歌 2", u"歌 11"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(NaturalLess(ordered[i], ordered[i + 1])) << U8(ordered[i]) << " < " << U8(ordered[i + 1]);
    EXPECT_FALSE(NaturalLess(ordered[i + 1], ordered[i])) << U8(ordered[i + 1]) << " !< " << U8(ordered[i]);
  }
  // Names equal but for letter case still have an order, and nothing is before itself.
  EXPECT_NE(NaturalLess(u"abc", u"ABC"), NaturalLess(u"ABC", u"abc"));
  EXPECT_FALSE(NaturalLess(u"abc", u"abc"));
  // Long digit runs do not overflow.
  EXPECT_TRUE(NaturalLess(u"99999999999999999999999", u"100000000000000000000000"));
}

TEST(Location, FileUrisBecomeLocalPaths) {
  struct {
    std::u16string uri;
    std::optional<std::u16string> path;
  } cases[] = {
      {u"file:///home/u/%E6%AD%8C.mp3", u"/home/u/歌.mp3"},
      {u"FILE://LocalHost/home/u/a%20b%2c.flac", u"/home/u/a b,.flac"},
      {u"file:/home/u/a.ogg", u"/home/u/a.ogg"},
      {u"file:///home/u/歌 raw.mp3", u"/home/u/歌 raw.mp3"},  // not escaped: kept
      {u"file:///C:/Music/a%20b.mp3", u"C:/Music/a b.mp3"},
      // Malformed escapes stay as written; bytes that are not UTF-8 become U+FFFD.
      {u"file:///a%ZZb%4.mp3%", u"/a%ZZb%4.mp3%"},
      {u"file:///%C3%28.mp3", u"/\uFFFD(.mp3"},
      {u"file:///a%00b.mp3", std::nullopt},
      {u"file://server/share/a.mp3", std::nullopt},
      {u"file://", std::nullopt},
      {u"file:", std::nullopt},
      {u"file:relative.mp3", std::nullopt},
      {u"http://host/%41.mp3", std::nullopt},
      {u"/home/u/%41.mp3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPathFromFileUri(c.uri), c.path) << U8(c.uri);
}

}  // namespace
}  // namespace lyravox
