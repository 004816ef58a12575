/*
 * Checks how the Lyrics document turns a playback position into the index of the current stamp.
 * Parse feeds LRC lines into one LyricsContent and sorts its stamps before Assign loads them.
 * SetLength and SetCorrection then set the timing that Locate reads, and each Locate call also
 * updates CurrentIndex. LocateByRule restates the span rule as a plain loop over StampTime and
 * NextStampTime, and a seeded random test compares Locate with it. The remaining tests cover equal
 * stamp times, Clear, and the text form of a time.
 */
#include <gtest/gtest.h>

#include <random>

#include "lyrics/lyrics.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// Every line is parsed into the same content, and the stamps are sorted once at the end, so stamps
// from different lines end up in time order together.
LyricsContent Parse(std::initializer_list<const char*> lines) {
  LyricsContent content;
  for (const char* line : lines) ParseLrcLine(U16(line), content);
  SortLyricStamps(content.stamps);
  return content;
}

TEST(LyricsDocument, LocateFollowsTheLengthRules) {
  Lyrics lyrics;
  lyrics.Assign(Parse({"[00:01]one", "[00:04]two"}));
  struct Case {
    int32_t length, position;
    int expected;
  };
  // Stamps sit at 1000 and 4000 ms. With length 6000, 999 comes before the first stamp (-1), 4000
  // to 5999 belong to stamp 1, and 6000 reaches the length (-1). With length 3000, which is
  // shorter than the last stamp, stamp 0 still runs up to 3999 because its end is the next stamp
  // and not the length. Stamp 1 then holds nothing, so 4000 gives -1.
  for (const Case& c : {Case{6000, 0, -1}, Case{6000, 999, -1}, Case{6000, 1000, 0}, Case{6000, 3999, 0},
                        Case{6000, 4000, 1}, Case{6000, 5999, 1}, Case{6000, 6000, -1}, Case{3000, 3999, 0},
                        Case{3000, 4000, -1}, Case{3000, 10000, -1}}) {
    lyrics.SetLength(c.length);
    EXPECT_EQ(lyrics.Locate(c.position), c.expected) << c.length << " " << c.position;
    // Locate also stores its result, so CurrentIndex follows the last call, including -1.
    EXPECT_EQ(lyrics.CurrentIndex(), c.expected);
  }
}

TEST(LyricsDocument, EqualTimesMakeTheLaterStampCurrent) {
  Lyrics lyrics;
  // After sorting, C at 3000 comes first. Stamp 1 runs from 5000 to 5000, an empty span, so
  // Locate(5000) lands on stamp 2, and the test expects that stamp to carry line A.
  lyrics.Assign(Parse({"[00:05]A", "[00:05]B", "[00:03]C"}));
  lyrics.SetLength(8000);
  ASSERT_EQ(lyrics.StampCount(), 3);
  EXPECT_EQ(lyrics.LineText(lyrics.Snapshot().stamps[0].line), u"C");
  EXPECT_EQ(lyrics.Locate(3000), 0);
  const int current = lyrics.Locate(5000);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(lyrics.LineText(lyrics.Snapshot().stamps[current].line), u"A");
}

TEST(LyricsDocument, OffsetAndCorrectionMoveLinesEarlier) {
  Lyrics lyrics;
  // The offset moves every stamp 500 ms earlier, so the stamp at 2000 starts at 1500. The
  // correction is added to the position, so with -1000 the position 1500 counts as 500 (-1) and
  // 4500 counts as 3500 (stamp 1, which starts at 4000 - 500).
  lyrics.Assign(Parse({"[offset:+500]", "[00:02]x", "[00:04]y"}));
  lyrics.SetLength(10000);
  EXPECT_EQ(lyrics.Offset(), 500);
  EXPECT_EQ(lyrics.Locate(1499), -1);
  EXPECT_EQ(lyrics.Locate(1500), 0);
  lyrics.SetCorrection(-1000);
  EXPECT_EQ(lyrics.Locate(1500), -1);
  EXPECT_EQ(lyrics.Locate(2500), 0);
  EXPECT_EQ(lyrics.Locate(4500), 1);
}

TEST(LyricsDocument, StampTimesAndNextStampTimes) {
  Lyrics lyrics;
  lyrics.SetLength(9000);
  // With no stamps, NextStampTime(-1) returns 0 and StampTime of any index returns the length.
  EXPECT_EQ(lyrics.NextStampTime(-1), 0);  // no stamps
  EXPECT_EQ(lyrics.StampTime(0), 9000);
  lyrics.Assign(Parse({"[00:01]a", "[00:03]b"}));
  EXPECT_EQ(lyrics.StampTime(0), 1000);
  EXPECT_EQ(lyrics.StampTime(1), 3000);
  // An index past the last stamp, or a negative one, gives the length. NextStampTime(-1) gives the
  // first stamp's time, and NextStampTime of the last stamp or beyond gives the length.
  EXPECT_EQ(lyrics.StampTime(2), 9000);
  EXPECT_EQ(lyrics.StampTime(-1), 9000);
  EXPECT_EQ(lyrics.NextStampTime(-1), 1000);
  EXPECT_EQ(lyrics.NextStampTime(0), 3000);
  EXPECT_EQ(lyrics.NextStampTime(1), 9000);
  EXPECT_EQ(lyrics.NextStampTime(7), 9000);
  EXPECT_EQ(lyrics.NextStampTime(-2), 9000);
  lyrics.SetLength(2000);  // shorter than the last stamp
  // Once the length falls below the last stamp (3000), that stamp's end is its own time, which
  // leaves it an empty span.
  EXPECT_EQ(lyrics.NextStampTime(1), 3000);
}

// The rule as written: the first stamp whose span holds the position.
int LocateByRule(const Lyrics& lyrics, int32_t position) {
  // The position is widened to 64 bits before the correction is added and the offset subtracted,
  // so the sums cannot overflow 32 bits.
  const int64_t p = int64_t{position} + lyrics.Correction();
  for (int i = 0; i < lyrics.StampCount(); ++i) {
    const int64_t start = int64_t{lyrics.StampTime(i)} - lyrics.Offset();
    const int64_t end = int64_t{lyrics.NextStampTime(i)} - lyrics.Offset();
    // Spans are half-open and the first match wins, so a stamp whose span is empty is passed over
    // in favour of a later one.
    if (start <= p && p < end) return i;
  }
  return -1;
}

TEST(LyricsDocument, LocateAgreesWithTheLinearRule) {
  // A fixed seed makes each run use the same 200 rounds. Each round uses up to 11 stamps at
  // multiples of 250 between 0 and 4750, so equal times come up often. The offset is drawn from
  // ±1000, the length from 0 to 5999 and the correction from ±500. Positions step by 125 from
  // -1500 to 6875, which covers points before, inside and after every span.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    LyricsContent content;
    const int count = static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) {
      // Stamp i refers to line i, and all lines hold the same text, since only the indices are
      // compared.
      content.stamps.push_back({static_cast<int32_t>(rng() % 20) * 250, i, -1});
      content.lines.push_back(u"l");
    }
    SortLyricStamps(content.stamps);
    content.offset = static_cast<int32_t>(rng() % 2001) - 1000;
    Lyrics lyrics;
    lyrics.Assign(std::move(content));
    lyrics.SetLength(static_cast<int32_t>(rng() % 6000));
    lyrics.SetCorrection(static_cast<int32_t>(rng() % 1001) - 500);
    for (int32_t position = -1500; position < 7000; position += 125)
      ASSERT_EQ(lyrics.Locate(position), LocateByRule(lyrics, position)) << round << " " << position;
  }
}

TEST(LyricsDocument, ClearKeepsLengthAndCorrection) {
  Lyrics lyrics;
  // The [ar:] and [offset:] tags fill the artist and the offset, and Clear must reset both.
  lyrics.Assign(Parse({"[ar:A]", "[offset:30]", "[00:01]a"}));
  lyrics.SetLength(5000);
  lyrics.SetCorrection(200);
  // This call sets a current index, so the next checks can show that Clear resets it to -1.
  lyrics.Locate(1000);
  lyrics.Clear();
  EXPECT_EQ(lyrics.StampCount(), 0);
  EXPECT_EQ(lyrics.Offset(), 0);
  EXPECT_TRUE(lyrics.Snapshot().artist.empty());
  EXPECT_EQ(lyrics.CurrentIndex(), -1);
  EXPECT_EQ(lyrics.Length(), 5000);
  EXPECT_EQ(lyrics.Correction(), 200);
  EXPECT_EQ(lyrics.Locate(1000), -1);
  EXPECT_EQ(lyrics.LineText(0), u"");
}

TEST(LyricsDocument, TimeText) {
  struct Case {
    int32_t ms;
    const char* text;
  };
  // Times print as minutes:seconds.milliseconds with three millisecond digits, and an hour field
  // only appears from 3600000 ms on. For example, 3723004 is 1 h, 2 min, 3 s and 4 ms. A negative
  // time prints as zero.
  for (const Case& c : {Case{0, "0:00.000"}, Case{12345, "0:12.345"}, Case{59999, "0:59.999"}, Case{60000, "1:00.000"},
                        Case{754321, "12:34.321"}, Case{3599999, "59:59.999"}, Case{3600000, "1:00:00.000"},
                        Case{3723004, "1:02:03.004"}, Case{-40, "0:00.000"}})
    EXPECT_EQ(U8(LyricTimeText(c.ms)), c.text) << c.ms;
}

}  // namespace
}  // namespace lyravox
