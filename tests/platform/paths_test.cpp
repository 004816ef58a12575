/*
 * Checks the path helpers against real files in a scratch folder from test::TempDir: name lookup
 * that ignores case, both for one folder entry and for each part of a whole path;
 * backslash-to-slash conversion; telling drive and server paths from names that merely contain a
 * colon; replacing a file through an atomic write; and finding the data folder from XDG_DATA_HOME
 * or from an explicit root.
 */
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

TEST(Paths, FindsNamesIgnoringCaseExactFirst) {
  test::TempDir dir;
  test::WriteFile(dir / "Album/Song.LRC", "x");
  auto found = FindNameIgnoringCase(dir.path() / "Album", u"song.lrc");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "Song.LRC");
  // Each part is matched on its own, so "ALBUM/SONG.lrc" resolves to the stored spellings "Album"
  // and "Song.LRC".
  auto whole = FindPathIgnoringCase(dir.path() / "ALBUM/SONG.lrc");
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, dir.path() / "Album/Song.LRC");
  EXPECT_FALSE(FindNameIgnoringCase(dir.path(), u"missing"));
}

TEST(Paths, ForwardSlashes) {
  EXPECT_EQ(ForwardSlashes(u"C:\\Music\\a/b.mp3"), u"C:/Music/a/b.mp3");
  EXPECT_EQ(ForwardSlashes(u""), u"");
}

TEST(Paths, WindowsPathsAreDrivesAndServersOnly) {
  struct {
    std::u16string path;
    bool drive, windows;
  } cases[] = {
      {u"C:\\Music\\a.mp3", true, true},
      {u"d:/music/a.mp3", true, true},
      {u"E:", true, true},
      {u"\\\\server\\vol\\a.mp3", false, true},
      {u"//server/vol/a.mp3", false, true},
      {u"A: Intro.wav", false, false},  // ":" is a name character here
      {u"Live: 2001.wav", false, false},
      {u"C:x.mp3", false, false},
      {u"1:/x", false, false},
      {u"/home/u/a.mp3", false, false},
      {u"\\music\\a.mp3", false, false},
      {u"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWindowsDrivePath(c.path), c.drive) << U8(c.path);
    EXPECT_EQ(IsWindowsPath(c.path), c.windows) << U8(c.path);
  }
}

TEST(Paths, AtomicWriteReplacesAndLeavesNoTemporaries) {
  test::TempDir dir;
  const auto file = dir / "list.xml";
  ASSERT_TRUE(WriteFileAtomically(file, "old"));
  ASSERT_TRUE(WriteFileAtomically(file, "new"));
  EXPECT_EQ(test::ReadFile(file), "new");
  // Exactly one entry after two writes, so no temporary file is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A missing parent folder makes the write fail; the folders are not created.
  EXPECT_FALSE(WriteFileAtomically(dir / "no/such/folder/x", "y"));
}

TEST(Paths, DataRootFollowsXdgAndOverride) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(DefaultDataRoot(), fs::path("/tmp/xdg-test/Lyravox"));
  test::TempDir dir;
  SetDataRoot(dir.path());
  EXPECT_EQ(DataSubfolder("Lyrics"), dir.path() / "Lyrics");
  // DataSubfolder creates the folder as well as naming it.
  EXPECT_TRUE(fs::is_directory(dir.path() / "Lyrics"));
  SetDataRoot({});
}

}  // namespace
}  // namespace lyravox
