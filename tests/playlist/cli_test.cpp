/*
 * Runs the command-line tool through RunCli and checks its exit code and the single JSON line it
 * prints for the search, cue, add and playlist commands. A missing argument gives exit code 2 and
 * an unreadable cue sheet gives 1, while an unreadable playlist still exits 0 and reports its
 * failure in the result field.
 */
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::Generated;
using test::RunCli;
using test::TempDir;
using test::WriteFile;

TEST(PlaylistCli, Search) {
  std::string out;
  ASSERT_EQ(RunCli("search 'z-g' '我爱中国' 'Z 国' '(Live)' abc", &out), 0);
  // The reply holds one flag per argument after the query, so the four candidates give four flags.
  EXPECT_EQ(out, "{\"normalised\":\"ZG\",\"matches\":[true,true,false,false]}\n");
  ASSERT_EQ(RunCli("search '(Live)' '現場 live'", &out), 0);
  EXPECT_EQ(out, "{\"normalised\":\"LIVE\",\"matches\":[true]}\n");
  EXPECT_EQ(RunCli("search", &out), 2);
}

TEST(PlaylistCli, Cue) {
  TempDir dir;
  WriteFile(dir / "a.cue",
            "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"a.flac\" WAVE\n TRACK 01 AUDIO\n  TITLE \"One\"\n"
            "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 01:02:37\n");
  std::string out;
  ASSERT_EQ(RunCli("cue " + (dir / "a.cue").string(), &out), 0);
  // The end 62493 is track 2's INDEX 01 01:02:37 at 75 frames per second: 60000 + 2000 +
  // 37×1000/75 (493, truncated). The last track ends at -1, and a track without TITLE gets an
  // empty title but still takes the sheet's performer.
  EXPECT_EQ(out,
            "{\"title\":\"Album\",\"performer\":\"Band\",\"tracks\":["
            "{\"number\":1,\"title\":\"One\",\"performer\":\"Band\",\"file\":\"a.flac\",\"begin\":0,\"end\":62493},"
            "{\"number\":2,\"title\":\"\",\"performer\":\"Band\",\"file\":\"a.flac\",\"begin\":62493,\"end\":-1}]}\n");
  EXPECT_EQ(RunCli("cue " + (dir / "missing.cue").string(), &out), 1);
}

TEST(PlaylistCli, PlaylistAndAdd) {
  TempDir dir;
  fs::create_directories(dir / "m");
  fs::copy_file(Generated("tags_v2.mp3"), dir / "m/t.mp3");
  fs::copy_file(Generated("tone440_stereo_44k.ogg"), dir / "m/song.ogg");
  std::string out;
  ASSERT_EQ(RunCli("add --out " + (dir / "l.lvx").string() + " " + (dir / "m").string(), &out), 0);
  // Only the prefix is checked, because the elapsed ms differ from run to run; both copied files
  // count as entries.
  EXPECT_EQ(out.rfind("{\"entries\":2,\"ms\":", 0), 0u) << out;
  Playlist list;
  EXPECT_EQ(ReadNativePlaylist(U16FromPath(dir / "l.lvx"), list), 0);
  EXPECT_EQ(list.Count(), 2);

  WriteFile(dir / "x.m3u", "#EXTM3U\n#EXTINF:1,ignored\nm/t.mp3\n");
  ASSERT_EQ(RunCli("playlist " + (dir / "x.m3u").string(), &out), 0);
  // The relative m3u line resolves against the playlist's folder. Title, artist and album are
  // expected from the file itself, not from the EXTINF text.
  EXPECT_EQ(out, "{\"result\":0,\"entries\":[{\"path\":\"" + (dir / "m/t.mp3").string() +
                     "\",\"package\":\"\",\"title\":\"A\",\"artist\":\"Second Artist\",\"album\":\"Second Album\","
                     "\"time\":500,\"time_begin\":-1,\"time_end\":-1,\"order\":0}]}\n");
  ASSERT_EQ(RunCli("playlist " + (dir / "missing.m3u").string(), &out), 0);
  // The read failure shows up as result -2 with an empty entries array, while the exit code stays
  // 0.
  EXPECT_EQ(out, "{\"result\":-2,\"entries\":[]}\n");
  EXPECT_EQ(RunCli("add", &out), 2);
}

}  // namespace
}  // namespace lyravox
