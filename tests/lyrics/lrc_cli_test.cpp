/*
 * Runs the lrc tool on a written file and checks its JSON: the tags, distinct lines in file order,
 * stamps sorted as [time in ms, line index], and a current line index when --at is given.
 */
#include <gtest/gtest.h>

#include "tests/test_util.h"

namespace lyravox {
namespace {

TEST(LrcCli, PrintsTheDocumentAndTheCurrentLine) {
  test::TempDir dir;
  test::WriteFile(dir / "s.lrc", "[ar:A \"q\"][ti:T][al:B][by:Y][offset:-100]\r\n[00:05]five\r\n[00:01][00:03]one\r\n");
  const std::string file = (dir / "s.lrc").string();
  std::string out;
  ASSERT_EQ(test::RunCli("lrc '" + file + "'", &out), 0);
  EXPECT_EQ(out,
            "{\"artist\":\"A \\\"q\\\"\",\"title\":\"T\",\"album\":\"B\",\"by\":\"Y\",\"offset\":-100,"
            "\"lines\":[\"five\",\"one\"],\"stamps\":[[1000,1],[3000,1],[5000,0]]}\n");

  struct Case {
    const char* args;
    int current;
  };
  // Each pair of times brackets a boundary: 999 and 1100 the first stamp, 4950 and 5150 the stamp
  // at 5000, 9050 and 9100 the end. Just past the 9000 ms length the last line still shows, and
  // without --length nothing is current.
  for (const Case& c : {Case{"--at 999 --length 9000", -1}, Case{"--at 1100 --length 9000", 0},
                        Case{"--at 4950 --length 9000", 1}, Case{"--at 5150 --length 9000", 2},
                        Case{"--at 5050 --length 9000 --correction 100", 2},
                        Case{"--at 3100 --length 9000 --correction -200", 0}, Case{"--at 9050 --length 9000", 2},
                        Case{"--at 9100 --length 9000", -1}, Case{"--at 5200", -1}}) {
    ASSERT_EQ(test::RunCli("lrc '" + file + "' " + c.args, &out), 0) << c.args;
    EXPECT_NE(out.find(",\"current\":" + std::to_string(c.current) + "}"), std::string::npos) << c.args << out;
  }
}

TEST(LrcCli, FailuresAndBadUsage) {
  test::TempDir dir;
  test::WriteFile(dir / "notes.txt", "[00:01]x\n");
  std::string out;
  // Exit code 1 means a missing file or one not named .lrc; 2 means a usage error.
  EXPECT_EQ(test::RunCli("lrc '" + (dir / "missing.lrc").string() + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(test::RunCli("lrc '" + (dir / "notes.txt").string() + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(test::RunCli("lrc 2>/dev/null", &out), 2);
  EXPECT_EQ(test::RunCli("lrc a.lrc --at soon 2>/dev/null", &out), 2);
  EXPECT_EQ(test::RunCli("lrc a.lrc --bogus 1 2>/dev/null", &out), 2);
}

}  // namespace
}  // namespace lyravox
