/*
 * Decides where the program keeps its data. FindDataRoot reads a pointer file, whose place comes
 * from the default root, and gives the folder it names when that folder exists; otherwise it gives
 * the portable folder when that exists, and otherwise nothing. SettleDataRoot adds the first-start
 * question and falls back to creating the default. ConfirmDataRoot checks a dialog choice and
 * records it in the pointer file. DataRoot and DataSubfolder read the process-wide root that these
 * calls set. The pointer file holds one absolute path, as UTF-16 with either byte-order mark,
 * UTF-8 with a mark, or ANSI text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "config/data_folder.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

// The form the tests usually write: the FF FE mark, then the text as UTF-16LE.
std::string PointerBytes(const std::string& utf8_text) { return "\xFF\xFE" + EncodeText(U16(utf8_text), "UTF-16LE"); }

class DataFolderTest : public ::testing::Test {
 protected:
  // The data root is process-wide, so each test resets it for the next.
  void TearDown() override { SetDataRoot({}); }
  test::TempDir dir;
  fs::path default_root = dir / "xdg/Lyravox";
  fs::path portable_root = dir / "app/LYRAVOX.DAT";
};

TEST_F(DataFolderTest, PointerFileWinsWhenItsFolderExists) {
  fs::create_directories(portable_root);
  fs::create_directories(dir / "music data");
  // Blank lines, spaces and CRLF endings around the path are skipped, and the trailing slash is
  // not kept in the result.
  test::WriteFile(PointerFilePath(default_root), PointerBytes("\r\n  \r\n" + (dir / "music data").string() + "/\r\n"));
  EXPECT_EQ(FindDataRoot(default_root, portable_root), dir / "music data");
}

TEST_F(DataFolderTest, MissingPointedFolderFallsBackToPortable) {
  test::WriteFile(PointerFilePath(default_root), PointerBytes((dir / "gone").string() + "/"));
  // With the pointed folder gone and no portable folder there is no root.
  EXPECT_EQ(FindDataRoot(default_root, portable_root), std::nullopt);
  fs::create_directories(portable_root);
  EXPECT_EQ(FindDataRoot(default_root, portable_root), portable_root);
}

TEST_F(DataFolderTest, FirstStartAsksAndElseTakesTheDefault) {
  int asked = 0;
  const fs::path chosen = dir / "chosen";
  fs::create_directories(chosen);
  // The chooser runs once when nothing is found, and its folder becomes the process's data root.
  EXPECT_EQ(SettleDataRoot(default_root, portable_root, [&] {
              ++asked;
              return std::optional<fs::path>(chosen);
            }),
            chosen);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(DataRoot(), chosen);

  // No dialog (no display), or the dialog closed: the default root, created.
  EXPECT_EQ(SettleDataRoot(default_root, portable_root, {}), default_root);
  EXPECT_TRUE(fs::is_directory(default_root));
  EXPECT_EQ(SettleDataRoot(default_root, portable_root, [] { return std::optional<fs::path>(); }), default_root);
  EXPECT_EQ(DataRoot(), default_root);
  // DataSubfolder builds the path under the current root and creates the folder.
  EXPECT_EQ(DataSubfolder("Lyrics"), default_root / "Lyrics");
  EXPECT_TRUE(fs::is_directory(default_root / "Lyrics"));
}

TEST_F(DataFolderTest, CustomEntryIsMadeAbsoluteAndMustExist) {
  const fs::path old_cwd = fs::current_path();
  fs::create_directories(dir / "x");
  fs::current_path(dir / "x");
  // Backslashes become separators and a relative entry is resolved against the working directory,
  // with a trailing separator kept.
  EXPECT_EQ(CustomRootFromText(u"music\\data"), dir / "x/music/data/");
  EXPECT_EQ(CustomRootFromText(U16((dir / "abs").string())), dir / "abs/");

  // A folder that does not exist is refused with a message, and no pointer file is written.
  auto missing = ConfirmDataRoot(DataRootChoice::kCustom, u"music\\data", default_root, portable_root);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, u"文件目录未找到");
  EXPECT_FALSE(fs::exists(PointerFilePath(default_root)));

  // Blank input gets its own message.
  auto empty = ConfirmDataRoot(DataRootChoice::kCustom, u"  ", default_root, portable_root);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.message, u"还未选好自定义目录");

  fs::create_directories(dir / "x/music/data");
  auto ok = ConfirmDataRoot(DataRootChoice::kCustom, u"music\\data", default_root, portable_root);
  // Restored before the ASSERT, which would otherwise return with the working directory still
  // changed.
  fs::current_path(old_cwd);
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.root, dir / "x/music/data");
  EXPECT_EQ(DataRoot(), ok.root);
  // The pointer file holds the absolute path with a trailing slash, in the marked UTF-16LE form.
  EXPECT_EQ(test::ReadFile(PointerFilePath(default_root)), PointerBytes((dir / "x/music/data").string() + "/"));
  EXPECT_EQ(FindDataRoot(default_root, portable_root), ok.root);
}

TEST_F(DataFolderTest, PortableChoiceIsCreatedAndRememberedPerUser) {
  // The portable folder is created on confirmation and its path stored in the user's pointer file.
  auto result = ConfirmDataRoot(DataRootChoice::kPortable, {}, default_root, portable_root);
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(fs::is_directory(portable_root));
  EXPECT_EQ(ReadPointerFile(PointerFilePath(default_root)), portable_root);

  auto def = ConfirmDataRoot(DataRootChoice::kDefault, {}, default_root, portable_root);
  ASSERT_TRUE(def.ok);
  // Choosing the default afterwards makes the finder return the default again.
  EXPECT_EQ(FindDataRoot(default_root, portable_root), default_root);
}

TEST_F(DataFolderTest, PointerFileInOtherEncodingsAndGarbage) {
  fs::create_directories(dir / "utf8");
  test::WriteFile(PointerFilePath(default_root), "\xEF\xBB\xBF" + (dir / "utf8").string() + "\n");
  EXPECT_EQ(FindDataRoot(default_root, portable_root), dir / "utf8");
  // The mark plus one lone byte is not whole UTF-16, so no root is read.
  test::WriteFile(PointerFilePath(default_root), std::string("\xFF\xFE\x00", 3));
  EXPECT_EQ(FindDataRoot(default_root, portable_root), std::nullopt);
  // A relative path from the pointer file is not accepted.
  test::WriteFile(PointerFilePath(default_root), PointerBytes("relative/folder"));
  EXPECT_EQ(FindDataRoot(default_root, portable_root), std::nullopt);
}

TEST_F(DataFolderTest, PointerFileReadAsATextFile) {
  const fs::path chinese = dir / "音乐";
  fs::create_directories(chinese);
  const std::u16string line = U16FromPath(chinese) + u"/\r\n";
  // UTF-16BE with its mark; without a mark, text that is no UTF-8 is the ANSI code page.
  test::WriteFile(PointerFilePath(default_root), "\xFE\xFF" + EncodeText(line, "UTF-16BE"));
  EXPECT_EQ(ReadPointerFile(PointerFilePath(default_root)), chinese);
  test::WriteFile(PointerFilePath(default_root), Utf16ToAnsi(line));
  EXPECT_EQ(ReadPointerFile(PointerFilePath(default_root)), chinese);
  // Past 64 KiB it is no pointer file of ours.
  test::WriteFile(PointerFilePath(default_root), PointerBytes(std::string(40000, ' ') + U8(line)));
  EXPECT_EQ(ReadPointerFile(PointerFilePath(default_root)), std::nullopt);
}

}  // namespace
}  // namespace lyravox
