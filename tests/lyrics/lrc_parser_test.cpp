/*
 * Feeds lines to ParseLrcLine, which appends to one LyricsContent across calls, and checks the
 * times in ms, line indexes and tag fields that result. It also checks which text is kept as
 * untimed lines. It checks that SortLyricStamps puts equal times in exactly the order an exchange
 * sort gives, and which names HasLrcName accepts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "lyrics/lrc_parser.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// One row: the input line, the (time, line index) stamps it should add and the texts it should
// add.
struct LineCase {
  const char* line;
  std::vector<std::pair<int32_t, int32_t>> stamps;  // (time, line)
  std::vector<const char*> lines;
};

// Lets gtest name a failing row by its input.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class LrcLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LrcLineTest, ParsesStampsAndText) {
  const LineCase& c = GetParam();
  LyricsContent content;
  ParseLrcLine(U16(c.line), content);
  std::vector<std::pair<int32_t, int32_t>> stamps;
  for (const auto& s : content.stamps) {
    stamps.emplace_back(s.time, s.line);
    // Every stamp parsed from these lines carries width -1.
    EXPECT_EQ(s.width, -1);
  }
  EXPECT_EQ(stamps, c.stamps);
  std::vector<std::string> lines;
  for (const auto& l : content.lines) lines.push_back(U8(l));
  EXPECT_EQ(lines, std::vector<std::string>(c.lines.begin(), c.lines.end()));
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Minutes, seconds, then a fraction whose digits are truncated to ms: 12.5 and 12.500 give 12500,
// and 12.5678 gives 12567. A third number is the fraction, so 01:02:03 is 62 s plus 30 ms, 62030.
// A lone number is minutes, so 12 gives 720000.
INSTANTIATE_TEST_SUITE_P(
    Stamps, LrcLineTest,
    testing::Values(
        LineCase{"[00:12.5]Hi", {{12500, 0}}, {"Hi"}},
        LineCase{"[00:12.50]Hi", {{12500, 0}}, {"Hi"}},
        LineCase{"[00:12.500]Hi", {{12500, 0}}, {"Hi"}},
        LineCase{"[00:12.5678]Hi", {{12567, 0}}, {"Hi"}},
        LineCase{"[00:12.5.5]x", {{12550, 0}}, {"x"}},             // a second "." keeps the fraction going
        LineCase{"[01:02:03]x", {{62030, 0}}, {"x"}},              // third number is the fraction
        LineCase{"[12]x", {{720000, 0}}, {"x"}},                   // minutes only
        LineCase{"[1.5]x", {{60500, 0}}, {"x"}},                   // minutes and fraction
        LineCase{"[00:75]x", {{75000, 0}}, {"x"}},                 // seconds are not limited to 59
        LineCase{"[00:12 ]x", {}, {}},
        LineCase{"[00:1a]x", {}, {}},
        LineCase{"[00:01:02:03]x", {}, {}},                        // no fourth number
        LineCase{"[ 00:01]x", {}, {}},                             // must start with a digit
        LineCase{"[00:01][00:05]Hello", {{1000, 0}, {5000, 0}}, {"Hello"}},
        LineCase{"[00:01][00:1a]Hello", {{1000, 0}}, {"Hello"}},   // a bad stamp is skipped alone
        LineCase{"[00:01]Hello [x] world", {{1000, 0}}, {" world"}},
        LineCase{"[00:01]a]b", {{1000, 0}}, {"a]b"}},              // "]" without "[" is text
        LineCase{"[00:01][x]y]z", {{1000, 0}}, {"z"}},             // unknown tag stays open
        LineCase{"[00:01][]x", {{1000, 0}}, {"x"}},
        LineCase{"[00:01]text [unclosed", {{1000, 0}}, {"text [unclosed"}},
        LineCase{"[x[00:03]y", {{3000, 0}}, {"y"}},                // a new "[" restarts the tag
        LineCase{"[00:01]", {{1000, 0}}, {""}},
        LineCase{"[00:02]  spaced  ", {{2000, 0}}, {"  spaced  "}},  // text is not trimmed
        LineCase{"[00:01][:][ar:Name]", {{1000, 0}}, {"[ar:Name]"}},
        LineCase{"[:][00:01]x", {}, {}},                           // "[:]" ends the scan
        LineCase{"[la:zh][00:04]t", {{4000, 0}}, {"t"}},
        LineCase{"plain text without stamps", {}, {}},
        LineCase{"[99999999999999:00]x", {{kMax, 0}}, {"x"}}));   // huge numbers saturate

// The fields expected after one line; every row also expects no text lines.
struct TagCase {
  const char* line;
  const char* artist;
  const char* title;
  const char* album;
  const char* by;
  int32_t offset;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.line; }

class LrcTagTest : public testing::TestWithParam<TagCase> {};

TEST_P(LrcTagTest, SetsTagFields) {
  const TagCase& c = GetParam();
  LyricsContent content;
  ParseLrcLine(U16(c.line), content);
  EXPECT_EQ(U8(content.artist), c.artist);
  EXPECT_EQ(U8(content.title), c.title);
  EXPECT_EQ(U8(content.album), c.album);
  EXPECT_EQ(U8(content.by), c.by);
  EXPECT_EQ(content.offset, c.offset);
  EXPECT_TRUE(content.lines.empty());
}

// Tag names ignore case, and values lose surrounding spaces and control characters; a repeated tag
// keeps the last value. In offsets, spaces between digits are skipped and the last sign wins, so
// -+3 gives 3 and +-3 gives -3. An unreadable offset sets 0 even after a good one, and huge values
// saturate at plus or minus kMax.
INSTANTIATE_TEST_SUITE_P(
    Tags, LrcTagTest,
    testing::Values(TagCase{"[ti:  Song  ]", "", "Song", "", "", 0},
                    TagCase{"[TI:Song]", "", "Song", "", "", 0},
                    TagCase{"[ar:\tA B \x01]", "A B", "", "", "", 0},
                    TagCase{"[al:Album][by:Me]", "", "", "Album", "Me", 0},
                    TagCase{"[ar:First][ar:Second]", "Second", "", "", "", 0},
                    TagCase{"[ar:]", "", "", "", "", 0},
                    TagCase{"[offset:+500]", "", "", "", "", 500},
                    TagCase{"[offset:-300]", "", "", "", "", -300},
                    TagCase{"[offset:1 5]", "", "", "", "", 15},
                    TagCase{"[OFFSET:-+3]", "", "", "", "", 3},
                    TagCase{"[offset:+-3]", "", "", "", "", -3},
                    TagCase{"[offset:5][offset:x]", "", "", "", "", 0},
                    TagCase{"[offset:99999999999999]", "", "", "", "", kMax},
                    TagCase{"[offset:-99999999999999]", "", "", "", "", -kMax}));

TEST(LrcParser, TagsOnStampedLinesAndLineIndexes) {
  LyricsContent content;
  for (const char* line : {"[ar:A][00:02]first", "no stamp here", "[ti:T]", "[00:01][00:03]second", "[al:B]"})
    ParseLrcLine(U16(line), content);
  EXPECT_EQ(U8(content.artist), "A");
  EXPECT_EQ(U8(content.title), "T");
  EXPECT_EQ(U8(content.album), "B");
  ASSERT_EQ(content.lines.size(), 2u);
  EXPECT_EQ(U8(content.lines[1]), "second");
  ASSERT_EQ(content.stamps.size(), 3u);
  EXPECT_EQ(content.stamps[0].line, 0);
  EXPECT_EQ(content.stamps[1].line, 1);
  EXPECT_EQ(content.stamps[2].line, 1);
}

// Tags set fields without adding lines; text without a stamp goes only to untimed.
TEST(LrcParser, OnlyTagsAndUnstampedTextGiveNoLines) {
  LyricsContent content;
  for (const char* line : {"[ti:Song]", "[ar:Singer]", "just words", "[offset:100]"}) ParseLrcLine(U16(line), content);
  EXPECT_TRUE(content.lines.empty());
  EXPECT_TRUE(content.stamps.empty());
  EXPECT_EQ(U8(content.title), "Song");
  EXPECT_EQ(U8(content.artist), "Singer");
  EXPECT_EQ(content.offset, 100);
  ASSERT_EQ(content.untimed.size(), 1u);
  EXPECT_EQ(U8(content.untimed[0]), "just words");
}

// Lyrics written without times (a plain-text download) are kept line by line
// for showing as they are; tags, stamps and broken stamps are not among them.
TEST(LrcParser, UntimedLinesKeepTheTextThatHasNeitherStampNorTag) {
  LyricsContent content;
  for (const char* line : {"[ti:T]", " 第一行 ", "[00:01]timed", "  ", "[x]odd", "[00:1a]broken", "最后一行\r"})
    ParseLrcLine(U16(line), content);
  std::vector<std::string> untimed;
  for (const auto& l : content.untimed) untimed.push_back(U8(l));
  // Surrounding spaces and the trailing carriage return are dropped, the blank line gives an empty
  // entry, the unknown tag is kept with its text, and the broken stamp line is not kept.
  EXPECT_EQ(untimed, (std::vector<std::string>{"第一行", "", "[x]odd", "最后一行"}));
  EXPECT_EQ(content.lines.size(), 1u);
  // A text file is no lyric file: only so many lines are kept.
  LyricsContent big;
  for (size_t i = 0; i < kMaxUntimedLines + 10; ++i) ParseLrcLine(u"line", big);
  EXPECT_EQ(big.untimed.size(), kMaxUntimedLines);
}

// Runs SortLyricStamps on (time, line) pairs with width -1 and returns pairs.
std::vector<std::pair<int32_t, int32_t>> Sorted(std::vector<std::pair<int32_t, int32_t>> in) {
  std::vector<LyricStamp> stamps;
  for (auto [t, l] : in) stamps.push_back({t, l, -1});
  SortLyricStamps(stamps);
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& s : stamps) out.emplace_back(s.time, s.line);
  return out;
}

TEST(LrcParser, ExchangeSortOrder) {
  // A, B at 5000 and C at 3000 in file order: the exchange puts B before A.
  using V = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(Sorted({{5000, 0}, {5000, 1}, {3000, 2}}), (V{{3000, 2}, {5000, 1}, {5000, 0}}));
  EXPECT_EQ(Sorted({{5, 0}, {5, 1}, {3, 2}, {5, 3}}), (V{{3, 2}, {5, 1}, {5, 0}, {5, 3}}));
  // Ordered input, equal times included, stays exactly as it is.
  EXPECT_EQ(Sorted({{1, 0}, {1, 1}, {2, 2}}), (V{{1, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(Sorted({{3, 0}, {1, 1}, {3, 2}, {1, 3}, {2, 4}}), (V{{1, 1}, {1, 3}, {2, 4}, {3, 0}, {3, 2}}));
  EXPECT_EQ(Sorted({}), V{});
}

// The exchange sort the program has always used: its order for equal times is
// what the fast sort must reproduce.
void ExchangeSort(std::vector<LyricStamp>& stamps) {
  for (size_t i = 0; i + 1 < stamps.size(); ++i)
    for (size_t k = i + 1; k < stamps.size(); ++k)
      if (stamps[k].time < stamps[i].time) std::swap(stamps[i], stamps[k]);
}

// Lines are the original indexes, so comparing them catches any difference in the order of equal
// times.
TEST(LrcParser, SortMatchesTheExchangeSortOnRandomInput) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    // Few distinct times make long runs of ties, in every arrangement.
    const int count = std::uniform_int_distribution<int>(0, round < 2500 ? 40 : 1500)(random);
    const int distinct = std::uniform_int_distribution<int>(1, round % 3 == 0 ? 3 : 60)(random);
    std::uniform_int_distribution<int32_t> time(0, distinct - 1);
    std::vector<LyricStamp> stamps;
    for (int i = 0; i < count; ++i) stamps.push_back({time(random) * 1000, i, -1});
    // Every seventh round starts from descending order, covering input sorted the other way.
    if (round % 7 == 0) std::sort(stamps.begin(), stamps.end(), [](auto& a, auto& b) { return a.time > b.time; });
    std::vector<LyricStamp> expected = stamps;
    ExchangeSort(expected);
    SortLyricStamps(stamps);
    ASSERT_EQ(stamps.size(), expected.size());
    for (size_t i = 0; i < stamps.size(); ++i) {
      ASSERT_EQ(stamps[i].time, expected[i].time) << "round " << round << " at " << i;
      ASSERT_EQ(stamps[i].line, expected[i].line) << "round " << round << " at " << i;
    }
  }
}

TEST(LrcParser, LrcNames) {
  // The name must end in .lrc in any letter case; a bare .lrc counts, and a name merely ending in
  // lrc does not.
  for (const char* name : {"a.lrc", "a.LRC", "dir/Song.Lrc", ".lrc", "LYRAVOX.LRC"}) EXPECT_TRUE(HasLrcName(U16(name))) << name;
  for (const char* name : {"lrc", "alrc", "a.lrcx", "a.txt", "a.lr", "", "a_lrc"}) EXPECT_FALSE(HasLrcName(U16(name))) << name;
}

}  // namespace
}  // namespace lyravox
