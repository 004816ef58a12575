/*
 * Unit tests for Playlist and the random cycle. They check play order in every repeat mode, the
 * current mark and unplayable entries, random play as one closed cycle, the hand-over of a list
 * read in the background, order ranks, moving the selection, appending read entries, removal and
 * stable storage, tags and times, selection, and lookup by location. The helpers build entries
 * whose path names them and read a list back through Snapshot. Each test builds its own lists, so
 * one test's edits never reach another.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "playlist/random_cycle.h"

namespace lyravox {
namespace {

// Path and title are both the given path, so Paths can name an entry by either. An order or time
// of -1 is what the Renumber and TotalSeconds tests treat as unnumbered and of unknown length.
PlaylistEntry Entry(const std::string& path, int32_t order = -1, int32_t time = -1) {
  PlaylistEntry e;
  e.path = U16(path);
  e.title = U16(path);
  e.order = order;
  e.time = time;
  return e;
}

// Entry i gets the path /m/i.mp3, so later tests pick an entry by index through its path, as
// SetUnplayable(Entry("/m/1.mp3")) does.
void Fill(Playlist& list, int n) {
  for (int i = 0; i < n; ++i) list.Append(Entry("/m/" + std::to_string(i) + ".mp3"), false);
}

// Reads orders in list position, not play order, so the expected vectors are ranks laid out by
// position.
std::vector<int> Orders(Playlist& list) {
  std::vector<int> out;
  for (const auto& e : list.Snapshot()) out.push_back(e.order);
  return out;
}

std::vector<std::string> Paths(Playlist& list) {
  std::vector<std::string> out;
  for (const auto& e : list.Snapshot()) out.push_back(U8(e.path));
  return out;
}

// An expected index of -1 means playback stops; forced marks a step the user asked for rather than
// a track that ended.
struct OrderCase {
  int count;
  int current;  // -1: no entry carries the mark
  int repeat;
  bool forced;
  int expect_next;
  int expect_previous;
};

// Lets gtest name the failing parameter set in a readable form instead of dumping raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << "count " << c.count << " current " << c.current << " repeat " << c.repeat << (c.forced ? " forced" : "");
}

class PlayOrder : public ::testing::TestWithParam<OrderCase> {};

// Next and previous each get a fresh list, because asking for an index with no mark sets the mark;
// with one shared list the first call would change what the second sees. For {3, -1, kRepeatAll},
// next gives 0 and previous gives 2, wrapping from the newly marked first entry.
TEST_P(PlayOrder, SequentialNextAndPrevious) {
  const OrderCase c = GetParam();
  for (bool previous : {false, true}) {
    Playlist list;
    Fill(list, c.count);
    if (c.current >= 0) list.SetCurrent(c.current);
    // PreviousIndex takes no forced flag, so repeat one never holds it on the same track.
    int got = previous ? list.PreviousIndex(c.repeat, false) : list.NextIndex(c.repeat, false, c.forced);
    EXPECT_EQ(got, previous ? c.expect_previous : c.expect_next)
        << (previous ? "previous" : "next") << " count=" << c.count << " current=" << c.current
        << " repeat=" << c.repeat << " forced=" << c.forced;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PlayOrder,
    ::testing::Values(
        // An empty list stops in every mode.
        OrderCase{0, -1, kRepeatOff, true, -1, -1}, OrderCase{0, -1, kRepeatAll, true, -1, -1},
        OrderCase{0, -1, kRepeatOne, false, -1, -1}, OrderCase{0, -1, kRepeatOne, true, -1, -1},
        // Repeat off: walk, stop at both ends.
        OrderCase{3, 0, kRepeatOff, true, 1, -1}, OrderCase{3, 1, kRepeatOff, false, 2, 0},
        OrderCase{3, 2, kRepeatOff, false, -1, 1},
        // Repeat all wraps at both ends.
        OrderCase{3, 2, kRepeatAll, false, 0, 1}, OrderCase{3, 0, kRepeatAll, true, 1, 2},
        // Repeat one: a track that ended plays again; the user's next moves on and
        // stops after the last; previous ignores the mode.
        OrderCase{3, 1, kRepeatOne, false, 1, 0}, OrderCase{3, 1, kRepeatOne, true, 2, 0},
        OrderCase{3, 2, kRepeatOne, true, -1, 1}, OrderCase{3, 0, kRepeatOne, true, 1, -1},
        // No current mark: the first entry becomes current, next plays it.
        OrderCase{3, -1, kRepeatOff, true, 0, -1}, OrderCase{3, -1, kRepeatAll, true, 0, 2}));

// On a filled but unmarked list, the first CurrentIndex call returns -1 but marks entry 0; the
// second returns 0. That marking counts as a modification, which is why IsModified turns true
// without any explicit edit.
TEST(Playlist, CurrentIndexMarksFirstEntryWhenNoneIsCurrent) {
  Playlist empty;
  EXPECT_EQ(empty.CurrentIndex(), -1);
  EXPECT_EQ(empty.CurrentIndex(), -1);
  Playlist list;
  Fill(list, 3);
  list.SetModified(false);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_TRUE(list.IsModified());
  list.SetModified(false);
  list.SetCurrent(0);  // already current: not a change
  EXPECT_FALSE(list.IsModified());
  list.SetCurrent(7);  // invalid: nothing
  EXPECT_EQ(list.CurrentIndex(), 0);
  // SetCurrentTo finds the entry by matching it, and moving the mark clears the playing flag on
  // the old entry.
  list.SetCurrentTo(Entry("/m/2.mp3"));
  EXPECT_EQ(list.CurrentIndex(), 2);
  EXPECT_FALSE(list.At(0)->playing);
}

// With entries 1 and 2 dead and 0 current, sequential next still names 1, so a dead entry is only
// skipped when every entry is dead. Once all three are dead, every mode returns -1 and Next yields
// nothing.
TEST(Playlist, AllUnplayableStopsButOneDeadEntryIsStillNamed) {
  for (bool random : {false, true}) {
    Playlist list;
    Fill(list, 3);
    list.SetCurrent(0);
    list.SetUnplayable(Entry("/m/1.mp3"), true);
    list.SetUnplayable(Entry("/m/2.mp3"), true);
    if (!random) EXPECT_EQ(list.NextIndex(kRepeatAll, false, true), 1);
    else EXPECT_GE(list.NextIndex(kRepeatAll, true, true), 0);
    list.SetUnplayable(Entry("/m/0.mp3"), true);
    EXPECT_EQ(list.NextIndex(kRepeatAll, random, true), -1);
    EXPECT_EQ(list.NextIndex(kRepeatOff, random, false), -1);
    EXPECT_FALSE(list.Next(kRepeatAll, random, true).has_value());
  }
}

// The result maps each index to its successor. Following it n times from 0 must touch every index
// once and land on 0 again, which proves a single cycle rather than several small loops.
TEST(RandomCycle, IsOneCycleThroughEveryEntry) {
  SeedRandomCycle(1234);
  for (int n : {1, 2, 7, 100}) {
    std::vector<int> successor = BuildRandomCycle(n);
    ASSERT_EQ(static_cast<int>(successor.size()), n);
    std::set<int> seen;
    int at = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_TRUE(seen.insert(at).second) << "entry visited twice, n=" << n;
      at = successor[at];
    }
    EXPECT_EQ(at, 0) << "cycle does not close, n=" << n;
    EXPECT_EQ(static_cast<int>(seen.size()), n);
  }
  EXPECT_TRUE(BuildRandomCycle(0).empty());
}

// Ten random steps from entry 0 over ten entries visit all ten and end back on 0, in every repeat
// mode, so random play never stops on its own.
TEST(RandomCycle, RandomPlayVisitsAllAndNeverEndsAndPreviousRetraces) {
  for (int repeat : {kRepeatOff, kRepeatAll, kRepeatOne}) {
    Playlist list;
    Fill(list, 10);
    list.SetCurrent(0);
    std::set<int> seen;
    std::vector<int> path{0};
    for (int k = 0; k < 10; ++k) {
      int next = list.NextIndex(repeat, true, true);
      ASSERT_GE(next, 0) << "random play stopped, repeat=" << repeat;
      seen.insert(next);
      list.SetCurrent(next);
      path.push_back(next);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(path.back(), 0);
    // Previous walks the same cycle backwards.
    for (int k = 9; k >= 5; --k) {
      int prev = list.PreviousIndex(repeat, true);
      EXPECT_EQ(prev, path[k]);
      list.SetCurrent(prev);
    }
  }
}

// A lone entry is its own successor in both directions, even with repeat off.
TEST(RandomCycle, SingleEntryFollowsItselfAndDeletionRebuilds) {
  Playlist one;
  Fill(one, 1);
  one.SetCurrent(0);
  EXPECT_EQ(one.NextIndex(kRepeatOff, true, true), 0);
  EXPECT_EQ(one.PreviousIndex(kRepeatOff, true), 0);

  Playlist list;
  Fill(list, 5);
  list.SetCurrent(0);
  list.NextIndex(kRepeatOff, true, true);
  // The cycle was built for five entries by the NextIndex above; after the removal every index
  // stays below 4 and all four are reached, so the cycle was rebuilt for the shorter list.
  list.RemoveAt(4);
  list.SetCurrent(0);
  std::set<int> seen;
  for (int k = 0; k < 4; ++k) {
    int next = list.NextIndex(kRepeatOff, true, true);
    ASSERT_TRUE(next >= 0 && next < 4);
    seen.insert(next);
    list.SetCurrent(next);
  }
  EXPECT_EQ(seen.size(), 4u);
}

// A list read in the background takes its place ahead of what an empty list
// got meanwhile; an empty list takes it whole.
TEST(Playlist, PrependFromPutsTheLoadedEntriesFirst) {
  // Loaded carries orders 0 to 2 and its current mark on entry 1. With 2 entries added meanwhile,
  // MaxOrder becomes 4, so their orders were moved past loaded's largest (2) while their positions
  // follow the loaded block.
  for (const int meanwhile : {0, 2}) {
    SCOPED_TRACE(meanwhile);
    Playlist loaded, list;
    for (int i = 0; i < 3; ++i) loaded.Append(Entry("/m/" + std::to_string(i) + ".mp3", i), false);
    loaded.SetCurrent(1);
    for (int i = 0; i < meanwhile; ++i) list.Append(Entry("/new/" + std::to_string(i) + ".mp3", i), false);
    list.SetModified(false);
    list.PrependFrom(loaded);
    EXPECT_EQ(loaded.Count(), 0);
    ASSERT_EQ(list.Count(), 3 + meanwhile);
    // The hand-over does not mark the receiving list as modified, and the source list ends empty.
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.CopyAt(0)->path, u"/m/0.mp3");
    EXPECT_EQ(list.FindPath(u"/m/2.mp3", u""), 2);
    EXPECT_EQ(list.FindPath(u"/new/1.mp3", u""), meanwhile == 2 ? 4 : -1);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_EQ(list.MaxOrder(), 2 + meanwhile);
  }
}

// Orders 5, 9, -1, 2 become ranks {1, 2, 3, 0}. The unnumbered entry ranks after 9, so it is
// numbered after the existing largest before the ranks are given.
TEST(Playlist, RenumberGivesRanksAfterNumberingNewEntries) {
  Playlist list;
  for (int order : {5, 9, -1, 2}) list.Append(Entry("/m/" + std::to_string(order + 1) + ".mp3", order), false);
  EXPECT_EQ(list.MaxOrder(), 9);
  list.Renumber();
  EXPECT_EQ(Orders(list), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(list.MaxOrder(), 3);
  // After a deletion the ranks close the gap; the largest follows removals.
  list.RemoveAt(1);
  EXPECT_EQ(list.MaxOrder(), 3);
  list.RemoveAt(1);
  EXPECT_EQ(list.MaxOrder(), 1);
  list.Append(Entry("/m/x.mp3", 7), false);
  EXPECT_EQ(list.MaxOrder(), 7);
  list.Renumber();
  EXPECT_EQ(Orders(list), (std::vector<int>{1, 0, 2}));
  Playlist empty;
  EXPECT_EQ(empty.MaxOrder(), -1);
  empty.Renumber();
}

// The selected entries move as a block, in their own order, to sit before original entry n. With n
// equal to the count or past it, the block goes to the end; with n = -1 nothing moves.
TEST(Playlist, MoveSelectedBefore) {
  struct Case {
    int n;
    std::vector<int> selected;
    std::vector<std::string> expect;
  } cases[] = {
      {0, {1, 3}, {"1", "3", "0", "2", "4"}},
      {2, {0, 4}, {"1", "0", "4", "2", "3"}},
      {5, {1, 2}, {"0", "3", "4", "1", "2"}},
      {99, {0}, {"1", "2", "3", "4", "0"}},
      {-1, {0}, {"0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    Playlist list;
    for (int i = 0; i < 5; ++i) list.Append(Entry(std::to_string(i)), false);
    for (int s : c.selected) list.Select(s);
    list.MoveSelectedBefore(c.n);
    EXPECT_EQ(Paths(list), c.expect) << "n=" << c.n;
  }
}

TEST(Playlist, AppendReadSkipsWhatTheListHasAsRead) {
  // A relative location is completed to /base/...; the check sees it as read.
  auto read = [] {
    // The cut differs from the plain /a.mp3 only by its time_begin, so the two are separate
    // tracks.
    PlaylistEntry cut = Entry("/a.mp3");
    cut.time_begin = 0;
    std::vector<std::unique_ptr<PlaylistEntry>> out;
    for (const PlaylistEntry& e : {Entry("/a.mp3"), Entry("/b.mp3"), Entry("/a.mp3"), cut, Entry("x.mp3"),
                                   Entry("/base/x.mp3"), Entry("x.mp3")})
      out.push_back(std::make_unique<PlaylistEntry>(e));
    return out;
  };
  std::vector<int> indexes;
  // Records the final index of each appended entry; the loop below expects these indexes to run on
  // from the number of entries already held.
  auto complete = [&indexes](PlaylistEntry& e, int index) {
    if (e.path[0] != u'/') e.path = u"/base/" + e.path;
    indexes.push_back(index);
  };
  struct Case {
    std::vector<std::string> before;
    int first;
    std::vector<std::string> after;
  } const cases[] = {
      {{}, 0, {"/a.mp3", "/b.mp3", "/a.mp3", "/base/x.mp3", "/base/x.mp3"}},
      {{"/b.mp3", "/base/x.mp3"}, 2, {"/b.mp3", "/base/x.mp3", "/a.mp3", "/a.mp3", "/base/x.mp3", "/base/x.mp3"}},
  };
  for (const Case& c : cases) {
    Playlist list;
    for (const std::string& p : c.before) list.Append(Entry(p), false);
    indexes.clear();
    std::vector<std::unique_ptr<PlaylistEntry>> entries = read();
    // Returns the index of the first appended entry, and -1 when nothing was appended. In both
    // cases the second plain /a.mp3 is skipped, while the cut is kept. In the second case /b.mp3,
    // already held, is skipped too.
    EXPECT_EQ(list.AppendRead(entries, complete), c.first);
    EXPECT_EQ(Paths(list), c.after);
    for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], static_cast<int>(c.before.size() + i));
    // The cut lands at index 2 on an empty list. After two held entries it lands at 3, right after
    // the one /a.mp3 that was appended.
    EXPECT_EQ(list.FindCut(u"/a.mp3", u"", 0), static_cast<int>(c.before.size()) + (c.before.empty() ? 2 : 1));
  }
  Playlist list;
  std::vector<std::unique_ptr<PlaylistEntry>> none;
  EXPECT_EQ(list.AppendRead(none, complete), -1);
}

TEST(Playlist, AppendRemoveClearAndStableStorage) {
  Playlist list;
  list.Reserve(64);  // room made ahead changes nothing a caller sees
  // With the check on, a second plain /a.mp3 is refused with -1. With it off, as for /b.mp3,
  // duplicates go in freely.
  EXPECT_EQ(list.Append(Entry("/a.mp3"), true), 0);
  EXPECT_EQ(list.Append(Entry("/a.mp3"), true), -1);  // SameTrack exists
  PlaylistEntry cut = Entry("/a.mp3");
  cut.time_begin = 0;
  EXPECT_EQ(list.Append(cut, true), 1);  // a cut of the same file is another track
  EXPECT_EQ(list.Append(Entry("/b.mp3"), false), 2);
  EXPECT_EQ(list.Append(Entry("/b.mp3"), false), 3);
  PlaylistEntry* kept = list.At(1);
  list.RemoveAt(0);
  // An index out of range is ignored, so only the first removal counts and three entries stay.
  list.RemoveAt(17);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(kept->time_begin, 0);  // storage outlives removal until Clear
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(3), nullptr);
  list.Select(1);
  list.Select(2);
  // The list is then the cut, /b.mp3 and /b.mp3; removing the two selected /b.mp3 entries leaves
  // only the cut.
  list.RemoveSelected();
  EXPECT_EQ(Paths(list), std::vector<std::string>{"/a.mp3"});
  EXPECT_EQ(list.FindPath(u"/a.mp3", u""), 0);
  list.SetModified(false);
  list.Clear();
  EXPECT_TRUE(list.IsModified());
  list.SetModified(false);
  list.Clear();  // already empty: no change
  EXPECT_FALSE(list.IsModified());
}

TEST(Playlist, TagsLinksTimesAndTotal) {
  Playlist list;
  list.Append(Entry("/a.mp3", -1, 61500), false);
  list.Append(Entry("/b.mp3", -1, -1), false);
  list.Append(Entry("/c.mp3", -1, 2000), false);
  // Times are in milliseconds and summed to whole seconds: 61500 + 2000 = 63500 gives 63, with the
  // -1 entry counted as nothing. After /b.mp3 gets 999, the sum is 64499, which gives 64.
  EXPECT_EQ(list.TotalSeconds(), 63);
  list.SetTime(Entry("/b.mp3"), 999);
  EXPECT_EQ(list.TotalSeconds(), 64);

  TrackItem item = Entry("/a.mp3");
  item.title = u"New";
  item.artist = u"Artist";
  item.album = u"Album";
  item.genre = u"Rock";
  list.SetModified(false);
  // With false, the title and artist change but the genre does not, and the stored time stays
  // 61500. Passing true also takes the genre.
  list.UpdateTags(item, false);
  EXPECT_TRUE(list.IsModified());
  auto a = *list.CopyAt(0);
  EXPECT_EQ(a.title, u"New");
  EXPECT_EQ(a.artist, u"Artist");
  EXPECT_TRUE(a.genre.empty());
  EXPECT_EQ(a.time, 61500);
  list.UpdateTags(item, true);
  EXPECT_EQ(list.CopyAt(0)->genre, u"Rock");

  list.SetLyrics(item, u"/l.lrc");
  list.SetPicture(item, u"/p.jpg");
  list.SetArtistPicture(item, u"/r.jpg");
  a = *list.CopyAt(0);
  EXPECT_EQ(a.lyrics, u"/l.lrc");
  EXPECT_EQ(a.picture, u"/p.jpg");
  EXPECT_EQ(a.artist_picture, u"/r.jpg");
  EXPECT_FALSE(list.SetTime(Entry("/none.mp3"), 5));
}

TEST(Playlist, Selection) {
  Playlist list;
  Fill(list, 6);
  list.SelectOnly(1);
  list.SelectRange(1, 4);
  EXPECT_EQ(list.FirstSelected(), 1);
  EXPECT_EQ(list.LastSelected(), 4);
  EXPECT_EQ(list.SelectedCount(), 4);
  list.Toggle(2);
  EXPECT_FALSE(list.IsSelected(2));
  list.SelectOnly(-1);  // off the list: nothing stays selected
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_EQ(list.FirstSelected(), -1);
  // The ends may come in either order, so 5..3 selects three entries. A range with an end past the
  // list is ignored whole.
  list.SelectRange(5, 3);
  EXPECT_EQ(list.SelectedCount(), 3);
  list.SelectRange(3, 9);  // both ends must be valid
  EXPECT_EQ(list.SelectedCount(), 3);
  list.SelectAll();
  EXPECT_EQ(list.SelectedCount(), 6);
  list.SelectOnly(2);
  EXPECT_EQ(list.SelectedCount(), 1);
  list.ClearSelection();
  EXPECT_EQ(list.LastSelected(), -1);
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

TEST(Playlist, FindByLocationFollowsEdits) {
  Playlist list;
  PlaylistEntry cut = Entry("/M/Album.flac");
  cut.time_begin = 0;
  list.Append(Entry("/m/a.mp3"), false);
  list.Append(cut, false);
  cut.time_begin = 1000;
  list.Append(cut, false);
  PlaylistEntry member = Entry("song.mp3");
  member.package = u"/m/x.zip";
  list.Append(member, false);

  // Entries 1 and 2 share a path and differ only in time_begin. FindPath returns the first, while
  // FindCut and FindTrack tell them apart by start time.
  EXPECT_EQ(list.FindPath(u"/M/Album.flac", u""), 1);
  // Here letter case and backslashes are parts of names: other files.
  EXPECT_EQ(list.FindPath(u"/m/album.FLAC", u""), -1);
  EXPECT_EQ(list.FindPath(u"\\m\\a.mp3", u""), -1);
  // A packaged entry is found only when the package path matches exactly as well.
  EXPECT_EQ(list.FindPath(u"song.mp3", u"/m/x.zip"), 3);
  EXPECT_EQ(list.FindPath(u"song.mp3", u"/M/X.zip"), -1);
  EXPECT_EQ(list.FindPath(u"song.mp3", u"/m/y.zip"), -1);
  EXPECT_EQ(list.FindCut(u"/M/Album.flac", u"", 1000), 2);
  EXPECT_EQ(list.FindCut(u"/M/Album.flac", u"", 5), -1);
  EXPECT_EQ(list.FindTrack(cut), 2);
  // Paths written on Windows keep Windows' rule: letter case and separators folded.
  list.Append(Entry("C:\\Music\\A.mp3"), false);
  EXPECT_EQ(list.FindPath(u"c:/music/a.MP3", u""), 4);
  PlaylistEntry other_case = cut;
  other_case.path = u"/m/album.flac";
  EXPECT_EQ(list.FindTrack(other_case), -1);  // identity is exact

  list.RemoveAt(1);
  // Lookups follow the shift after a removal: the second cut moves from index 2 to index 1.
  EXPECT_EQ(list.FindPath(u"/M/Album.flac", u""), 1);
  list.Select(1);
  list.RemoveSelected();
  EXPECT_EQ(list.FindPath(u"/M/Album.flac", u""), -1);
  list.UpdateTags(member, true);  // re-indexed under the same path
  EXPECT_EQ(list.FindPath(u"song.mp3", u""), 1);
  list.Clear();
  EXPECT_EQ(list.FindPath(u"song.mp3", u""), -1);
}

}  // namespace
}  // namespace lyravox
