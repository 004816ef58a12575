/*
 * Runs the command-line tags command and compares its JSON output. An Ogg file gives one merged
 * record. An MP3 carrying an ID3v2 block, an APE tag and a trailing ID3v1 record shows the merged
 * title following --order, while --single adds one record per tag kind. Unreadable files exit with
 * 1 and usage errors with 2.
 */
#include <gtest/gtest.h>

#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

TEST(TagsCli, MergedAndSingleRecords) {
  std::string out;
  ASSERT_EQ(RunCli("tags " + Generated("tags.ogg").string(), &out), 0);
  EXPECT_EQ(out,
            "{\"title\":\"Ogg Title\",\"artist\":\"Ogg Artist\",\"album\":\"Ogg Album\",\"genre\":\"Rock\","
            "\"comment\":\"\",\"year\":1998,\"track_index\":2,\"track_total\":11,\"time\":-1,\"flag\":0}\n");

  TempDir dir;
  const std::string v1 = ReadFile(Generated("tags_v1.mp3"));
  // The last 128 bytes of the v1 file are its ID3v1 record, appended after the APE tag so that all
  // three sources sit in one file.
  WriteFile(dir / "three.mp3", ReadFile(Generated("tags_v2.mp3")) + TrailingApeTag(ReadFile(Generated("tags_ape.tta"))) +
                                   v1.substr(v1.size() - 128));
  ASSERT_EQ(RunCli("tags " + (dir / "three.mp3").string() + " --order 4 --single", &out), 0);
  EXPECT_EQ(out.rfind("{\"title\":\"C\",", 0), 0u) << out;
  EXPECT_NE(out.find("\"id3v2\":{\"title\":\"A\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"ape\":{\"title\":\"B\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"wma\":{\"title\":\"\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"ogg\":{"), std::string::npos) << out;
  ASSERT_EQ(RunCli("tags " + (dir / "three.mp3").string() + " --order 2", &out), 0);
  EXPECT_EQ(out.rfind("{\"title\":\"A\",", 0), 0u) << out;
}

TEST(TagsCli, Errors) {
  EXPECT_EQ(RunCli("tags /nonexistent/file.mp3 2>/dev/null", nullptr), 1);
  EXPECT_EQ(RunCli("tags 2>/dev/null", nullptr), 2);
  EXPECT_EQ(RunCli("tags a.mp3 --order x 2>/dev/null", nullptr), 2);
  EXPECT_EQ(RunCli("tags a.mp3 --bogus 2>/dev/null", nullptr), 2);
}

}  // namespace
}  // namespace lyravox::test
