// The two comparisons of the track record: entry paths written on Windows
// fold A-Z only and other paths are exact, tag texts fold Latin-1, Greek,
// Cyrillic and full-width capitals.
#include <gtest/gtest.h>

#include "media/track.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

TEST(TrackCompare, PathsAndSongsFoldDifferently) {
  struct Case {
    std::u16string a, b;
    bool same_path, same_song;
  } cases[] = {
      {u"C:\\Music\\A.MP3", u"c:/music/a.mp3", true, false},  // "\" and "/" agree in paths only
      {u"\\\\Server\\Vol\\a.mp3", u"//server/vol/A.MP3", true, false},
      // Linux paths: letter case and backslashes are parts of names.
      {u"/music/Song.wav", u"/music/song.wav", false, true},
      {u"/music/a\\b.mp3", u"/music/a/b.mp3", false, false},
      {u"/m/Live: 2001.wav", u"/m/Live: 2001.wav", true, true},
      {u"C:\\a.mp3", u"/C:/a.mp3", false, false},
      {u"C:\\ÉTÉ", u"c:\\été", false, true},  // Windows paths fold A-Z only
      {u"ÉTÉ", u"été", false, true},
      {u"ΣΩ ЖЯ ＡＺ", u"σω жя ａｚ", false, true},
      {u"×", u"÷", false, false},
      {u"abc", u"abcd", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SamePath(c.a, c.b), c.same_path) << U8(c.a);
    EXPECT_EQ(SamePathKey(c.a) == SamePathKey(c.b), c.same_path) << U8(c.a);
    TrackTags x, y;
    x.title = y.artist = x.album = x.genre = c.a;
    y.title = x.artist = y.album = y.genre = c.b;
    EXPECT_EQ(SameSong(x, y), c.same_song) << U8(c.a);
  }
  EXPECT_EQ(SamePathKey(u"C:\\Ab/É"), u"c:/ab/É");
  EXPECT_EQ(SamePathKey(u"/M/Ab\\É"), u"/M/Ab\\É");

  TrackTags x, y;
  x.title = y.title = u"t";
  x.comment = u"differs";  // only title, artist, album and genre count
  EXPECT_TRUE(SameSong(x, y));
  y.genre = u"Pop";
  EXPECT_FALSE(SameSong(x, y));
}

}  // namespace
}  // namespace lyravox
