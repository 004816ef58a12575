// The player thread on the simulated clock: commands, advance and switch,
// gapless hand-off, unplayable entries; what was heard comes from the WAV sink.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <set>

#include "clock_script.h"
#include "engine/player.h"
#include "platform/text/encoding.h"
#include "platform/audio/audio_output.h"
#include "playlist/playlist.h"
#include "tests/test_util.h"
#include "pcm_util.h"
#include "wav_util.h"

namespace lyravox {
namespace {

using test::Pcm;

using test::Concat;
using test::SamePcm;
using test::Silence;
using test::Slice;

// What the player reported.
enum Event { kEntryChanged, kPlayerState, kPlayerSwitching };

struct Note {
  Event msg;
  int64_t at_ms;
  int index;
  char graph;  // 'A', 'B' or '-': the player's current graph when the note came
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = (dir_ / "heard.wav").string();
    output_ = std::make_unique<AudioOutput>(clock_, MakeSink());
    player_ = std::make_unique<Player>(clock_, *output_);
    player_->SetPlaylist(&list_);
    player_->SetVolume(100);
    // Each event as the window thread hears it, with the state it finds then.
    auto note = [this](Event msg) {
      if (!recording_) return;
      int index = -1;
      const auto entries = list_.Snapshot();
      for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].playing) index = static_cast<int>(i);
      AudioGraph* g = player_->current_graph();
      notes_.push_back({msg, clock_.NowMs() - t0_, index, g == &player_->graph_a() ? 'A' : g == &player_->graph_b() ? 'B' : '-'});
    };
    heard_.push_back(Events<EntryChanged>().Subscribe([note](const EntryChanged&) { note(kEntryChanged); }));
    heard_.push_back(Events<PlayerState>().Subscribe([note](const PlayerState&) { note(kPlayerState); }));
    heard_.push_back(Events<PlayerSwitching>().Subscribe([note](const PlayerSwitching&) { note(kPlayerSwitching); }));
    player_->SetNotify(true);
    player_->StartThread();
  }

  void TearDown() override { Finish(); }
  virtual std::unique_ptr<AudioSink> MakeSink() { return CreateWavSink(clock_, out_); }

  // Stops everything; what was heard is then in heard().
  void Finish() {
    if (!player_) return;
    player_->StopThread();
    heard_.clear();
    output_->Shutdown();
    player_.reset();
    output_.reset();
  }

  Pcm Heard() {
    Finish();
    Pcm pcm;
    EXPECT_TRUE(test::ReadWav(out_, &pcm));
    return pcm;
  }

  std::string Wav(const std::string& name, const Pcm& pcm) {
    const std::string path = (dir_ / name).string();
    test::WriteWav(path, pcm);
    return path;
  }

  void Add(const std::string& path, int32_t begin = -1, int32_t end = -1) {
    PlaylistEntry e;
    e.path = Utf8ToUtf16(path);
    e.time_begin = begin;
    e.time_end = end;
    list_.Append(e, false);
  }

  // Time runs freely until the script takes part; notes count from its start.
  void Run(const std::function<void()>& script) {
    test::RunScript(clock_, [&] {
      t0_ = clock_.NowMs();
      script();
    });
  }
  bool WaitIdle(int64_t limit_ms = 60000) {
    return test::SleepUntil(clock_, [&] { return player_->Idle(); }, limit_ms, 10);
  }
  std::string Graphs(Event msg) {
    std::string s;
    for (const Note& n : notes_) if (n.msg == msg) s += n.graph;
    return s;
  }

  test::TempDir dir_;
  std::string out_;
  SimulatedClock clock_;
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<Player> player_;
  Playlist list_;
  std::vector<Subscription> heard_;
  bool recording_ = true;
  std::vector<Note> notes_;
  std::atomic<int64_t> t0_{0};
};

Pcm Ramp(int seconds_x10, int base) {
  return test::MakePcm(44100, 2, 4410 * seconds_x10, [base](int64_t f, int c) {
    return static_cast<int16_t>(base + (f % 2000) * 7 - c * 3);
  });
}

TEST_F(PlayerTest, PauseKeepsThePositionAndPlayResumesThere) {
  const Pcm src = Ramp(30, -6000);
  Add(Wav("a.wav", src));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(player_->IsPlaying());
    clock_.SleepMs(1000);
    EXPECT_TRUE(player_->IsOpen());
    EXPECT_EQ(player_->Position(), 1000);
    EXPECT_EQ(player_->Length(), 3000);
    player_->Pause();
    EXPECT_FALSE(player_->IsPlaying());
    clock_.SleepMs(500);
    EXPECT_EQ(player_->Position(), 1000);
    EXPECT_FALSE(player_->IsPlaying());
    player_->Play();
    clock_.SleepMs(500);
    EXPECT_EQ(player_->Position(), 1500);
    EXPECT_TRUE(player_->IsPlaying());
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({Slice(test::FadedIn(src), 0, 44100), Silence(src, 22050),
                                        test::FadedIn(Slice(src, 44100, src.frames()))})));
}

TEST_F(PlayerTest, StopThenPlayReopensAtTheStartOfTheEntry) {
  Add(Wav("a.wav", Ramp(30, 100)), 500, 2500);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1000);
    EXPECT_EQ(player_->Position(), 1000);
    EXPECT_EQ(player_->Length(), 2000);
    player_->Stop();
    clock_.SleepMs(100);
    EXPECT_FALSE(player_->IsOpen());
    EXPECT_EQ(player_->Position(), 0);
    player_->Play();
    clock_.SleepMs(100);
    EXPECT_TRUE(player_->IsOpen());
    EXPECT_EQ(player_->Position(), 100);
    EXPECT_EQ(player_->current_graph()->Position(), 6000000);
  });
}

TEST_F(PlayerTest, GaplessPlayAlternatesGraphsAndJoinsTracksExactly) {
  const Pcm a = Ramp(15, -5000), b = Ramp(12, 3000), c = Ramp(11, -100);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Add(Wav("c.wav", c));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "BA");  // the graph that takes over at each switch
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(a), test::FadedIn(b), test::FadedIn(c)})));
}

TEST_F(PlayerTest, WithoutGaplessEverySwitchClosesBothGraphsAndTracksPlayToTheEnd) {
  const Pcm a = Ramp(10, -5000), b = Ramp(10, 3000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  player_->SetGapless(false);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerState).find('B'), std::string::npos);  // graph B is never used
  const Pcm heard = Heard();
  // All of a, a short silence while b opens, all of b.
  ASSERT_GE(heard.frames(), a.frames() + b.frames());
  const int64_t gap = heard.frames() - a.frames() - b.frames();
  EXPECT_LE(gap, 44100 / 10);
  EXPECT_TRUE(SamePcm(Slice(heard, 0, a.frames()), test::FadedIn(a)));
  EXPECT_TRUE(SamePcm(Slice(heard, a.frames() + gap, heard.frames()), test::FadedIn(b)));
}

TEST_F(PlayerTest, TwoCutsOfOneFileSwitchByASeekInOneGraph) {
  const Pcm src = Ramp(70, 1000);  // longer than 5 s, as a disc image is
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 3000);
  Add(file, 3000, 7000);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(3500);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    EXPECT_EQ(player_->Position(), 500);
    EXPECT_EQ(player_->Length(), 4000);
    EXPECT_FALSE(player_->graph_b().IsOpen());
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "A");
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(src)));  // one stream, one fade-in
}

TEST_F(PlayerTest, RepeatOneRestartsTheSameCut) {
  const Pcm src = Ramp(30, 0);
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 1000);
  Add(file, 1000, 2000);
  list_.SetCurrent(1);
  player_->SetRepeat(2);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1300);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    EXPECT_EQ(player_->Position(), 300);
    player_->Stop();
    EXPECT_TRUE(WaitIdle());
  });
  const Pcm heard = Heard();
  const Pcm cut = test::FadedIn(Slice(src, 44100, 88200));
  EXPECT_TRUE(SamePcm(heard, Concat({cut, Slice(cut, 0, 13230)})));
}

TEST_F(PlayerTest, AllUnplayableEntriesStop) {
  test::WriteFile(dir_ / "x.wav", "not a sound file");
  test::WriteFile(dir_ / "y.mid", "MThd");
  Add((dir_ / "x.wav").string());
  Add((dir_ / "missing.wav").string());
  Add((dir_ / "y.mid").string());
  player_->SetRepeat(1);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  for (const auto& e : list_.Snapshot()) EXPECT_TRUE(e.unplayable);
  // Each says why, as far as the player can tell: gone, or there but not sound.
  const auto entries = list_.Snapshot();
  EXPECT_EQ(entries[0].unplayable_reason, UnplayableReason::kUndecodable);
  EXPECT_EQ(entries[1].unplayable_reason, UnplayableReason::kFileMissing);
  EXPECT_EQ(entries[2].unplayable_reason, UnplayableReason::kUndecodable);
  EXPECT_FALSE(player_->IsOpen());
  ASSERT_FALSE(notes_.empty());
  EXPECT_EQ(notes_.back().msg, kEntryChanged);
}

TEST_F(PlayerTest, UnplayableAndSilentEntriesAreSkipped) {
  const Pcm good = Ramp(5, 500);
  test::WriteFile(dir_ / "x.wav", "junk");
  Add((dir_ / "x.wav").string());
  Add(Wav("empty.wav", Pcm{44100, 2, {}}));
  Add(Wav("good.wav", good));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  const auto entries = list_.Snapshot();
  EXPECT_TRUE(entries[0].unplayable);
  EXPECT_FALSE(entries[1].unplayable);
  EXPECT_TRUE(entries[2].playing);
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(good)));
}

// A damaged file found dead while it is prepared for the gapless hand-off is
// passed over; playback goes on with the entry after it. The first track is
// so short that its end comes in the pass right after the preparation.
TEST_F(PlayerTest, AnEntryFoundDeadWhilePreparedIsPassedOver) {
  const Pcm a = Ramp(1, 300), c = Ramp(10, -300);
  Add(Wav("a.wav", a));
  test::WriteFile(dir_ / "dead.wav", "junk");
  Add((dir_ / "dead.wav").string());
  Add(Wav("c.wav", c));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  const auto entries = list_.Snapshot();
  EXPECT_FALSE(entries[0].unplayable);
  EXPECT_TRUE(entries[1].unplayable);
  EXPECT_TRUE(entries[2].playing);
  EXPECT_GE(Heard().frames(), a.frames() + c.frames());
}

TEST_F(PlayerTest, AShortTrackIsLeftAtOnce) {
  const Pcm short_one = Ramp(2, 700), next = Ramp(10, -700);
  Add(Wav("short.wav", short_one));
  Add(Wav("next.wav", next));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(400);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(short_one), test::FadedIn(next)})));
}

TEST_F(PlayerTest, TheLastTrackPlaysToItsLastSampleBeforeTheStop) {
  const Pcm src = Ramp(20, 1234);
  Add(Wav("a.wav", src));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  ASSERT_FALSE(notes_.empty());
  const auto last_state = std::find_if(notes_.rbegin(), notes_.rend(), [](const Note& n) { return n.msg == kPlayerState; });
  ASSERT_NE(last_state, notes_.rend());
  EXPECT_GE(last_state->at_ms, 2000);
  EXPECT_EQ(last_state->graph, '-');
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(src)));
}

TEST_F(PlayerTest, SeeksAreRelativeToTheCutAndNegativeOnesAreIgnored) {
  Add(Wav("a.wav", Ramp(40, 0)), 1000, 3500);
  Run([&] {
    player_->Seek(-5);
    EXPECT_FALSE(player_->HasPendingSeek());
    player_->PlayCurrent();
    clock_.SleepMs(100);
    player_->Seek(-5);
    EXPECT_FALSE(player_->HasPendingSeek());
    player_->Seek(0);
    clock_.SleepMs(1);  // the seek is done at once; a millisecond plays after it
    EXPECT_FALSE(player_->HasPendingSeek());
    EXPECT_NEAR(player_->current_graph()->Position(), 10000000, 10000);
    EXPECT_LE(player_->Position(), 1);
    player_->Seek(2000);
    clock_.SleepMs(1);
    EXPECT_NEAR(player_->Position(), 2000, 1);
  });
}

TEST_F(PlayerTest, NoPreparationForRepeatOneOrAnEntryKnownDead) {
  Add(Wav("a.wav", Ramp(20, 5)));
  Add(Wav("b.wav", Ramp(20, 6)));
  test::WriteFile(dir_ / "dead.wav", "junk");
  Add((dir_ / "dead.wav").string());
  Run([&] {
    player_->SetRepeat(2);
    player_->PlayCurrent();
    clock_.SleepMs(1500);  // inside the last 10 s
    EXPECT_FALSE(player_->graph_b().IsOpen());
    player_->SetRepeat(0);
    clock_.SleepMs(100);
    EXPECT_TRUE(player_->graph_b().IsOpen());  // b is prepared now
    player_->Stop();
    clock_.SleepMs(10);
    list_.SetUnplayable(*list_.CopyAt(2), true);
    list_.SetCurrent(1);
    player_->PlayCurrent();
    clock_.SleepMs(1500);
    EXPECT_EQ(player_->current_graph(), &player_->graph_a());
    EXPECT_FALSE(player_->graph_b().IsOpen());
    player_->Stop();
    EXPECT_TRUE(WaitIdle());
  });
}

TEST_F(PlayerTest, NextByTheUserCutsThePreparedHandOffShort) {
  const Pcm a = Ramp(15, -300), b = Ramp(10, 300);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1200);  // a is prepared into b and its source has ended
    EXPECT_TRUE(player_->graph_b().IsOpen());
    player_->Next(true);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({Slice(test::FadedIn(a), 0, 52920), test::FadedIn(b)})));
}

TEST_F(PlayerTest, ACutWithoutAnEndRunsToTheEndOfTheFile) {
  const Pcm src = Ramp(30, 50);
  Add(Wav("a.wav", src), 1000, -1);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(10);
    EXPECT_EQ(player_->Length(), 2000);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(Slice(src, 44100, src.frames()))));
}

TEST_F(PlayerTest, NotificationsOfAGaplessSwitch) {
  Add(Wav("a.wav", Ramp(10, 1)));
  Add(Wav("b.wav", Ramp(10, 2)));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  std::string order;
  for (const Note& n : notes_) order += n.msg == kPlayerState ? 'S' : n.msg == kPlayerSwitching ? 'C' : 'L';
  // Start (stop, play, list), the length learnt (list); the switch (changing,
  // play, state, list), b's length (list); the end (stop, list).
  EXPECT_EQ(order, "SSLLCSSLLSL") << order;
  const auto switching = std::find_if(notes_.begin(), notes_.end(), [](const Note& n) { return n.msg == kPlayerSwitching; });
  EXPECT_EQ(switching->index, 0);
  EXPECT_EQ(std::next(switching)->index, 1);
  EXPECT_GE(switching->at_ms, 1000 - 157);
  EXPECT_LT(switching->at_ms, 1000);
}

// ---------------------------------------------------------------------------
// Track ends: every track plays to its last sample before what follows.

// A CUE track (a cut of an image) followed by another file: the next run
// begins right after the cut's last sample, as two whole files join.
TEST_F(PlayerTest, ACutFollowedByAnotherFileEndsOnItsLastSample) {
  const Pcm src = Ramp(80, 1000), next = Ramp(20, -2000);
  Add(Wav("image.wav", src), 0, 3000);
  Add(Wav("next.wav", next));
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "B");
  const Pcm heard = Heard();
  EXPECT_EQ(heard.frames(), 220500);
  EXPECT_TRUE(SamePcm(heard, Concat({test::FadedIn(Slice(src, 0, 132300)), test::FadedIn(next)})));
}

// Two cuts of one file that do not touch: the one graph seeks, but only after
// the first cut's last sample, and the second follows it without a gap.
TEST_F(PlayerTest, CutsOfOneFileThatDoNotTouchEachPlayToTheirLastSample) {
  const Pcm src = Ramp(80, 1000);
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 3000);
  Add(file, 5000, 8000);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(2950);
    EXPECT_EQ(list_.CurrentIndex(), 1);  // the switch is told 157 ms ahead, as between files
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "A");  // a seek in one graph
  EXPECT_FALSE(std::any_of(notes_.begin(), notes_.end(), [](const Note& n) { return n.graph == 'B'; }));
  const Pcm heard = Heard();
  EXPECT_EQ(heard.frames(), 264600);
  EXPECT_TRUE(SamePcm(heard, Concat({test::FadedIn(Slice(src, 0, 132300)), test::FadedIn(Slice(src, 220500, 352800))})));
}

// The same with gapless play off: nothing is prepared, and still no sample of
// the first cut is lost to the seek.
TEST_F(PlayerTest, CutsOfOneFileWithoutGaplessLoseNothing) {
  const Pcm src = Ramp(80, 1000);
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 3000);
  Add(file, 5000, 8000);
  player_->SetGapless(false);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(Slice(src, 0, 132300)), test::FadedIn(Slice(src, 220500, 352800))})));
}

// A short cut whose source reaches its end before the next cut is prepared:
// the stream still runs on into the adjacent cut, without a seek or a fade.
TEST_F(PlayerTest, AShortCutRunsOnIntoTheAdjacentOne) {
  const Pcm src = Ramp(70, 1000);
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 300);
  Add(file, 300, 2000);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "A");
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(Slice(src, 0, 88200))));
}

// The list changes while the adjacent cut is prepared (the stream already
// reads on past the first cut's end): what was read past it is not heard.
TEST_F(PlayerTest, ACutWhoseAdjacentSuccessorIsRemovedEndsOnItsLastSample) {
  const Pcm src = Ramp(30, 1000), other = Ramp(10, -2000);
  const std::string file = Wav("image.wav", src);
  Add(file, 0, 1000);
  Add(file, 1000, 2000);
  Add(Wav("other.wav", other));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(500);
    list_.RemoveAt(1);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(Slice(src, 0, 44100)), test::FadedIn(other)})));
}

// One entry that repeats (all, or at random): each round plays to the last
// sample and the next round follows it at once.
class OneEntryLoopTest : public PlayerTest {
 protected:
  void Check(bool random) {
    const Pcm src = Ramp(10, 4000);
    Add(Wav("a.wav", src));
    player_->SetRepeat(random ? 0 : 1);
    player_->SetRandom(random);
    Run([&] {
      player_->PlayCurrent();
      clock_.SleepMs(2500);
      player_->Stop();
      EXPECT_TRUE(WaitIdle());
    });
    const Pcm once = test::FadedIn(src);
    EXPECT_TRUE(SamePcm(Heard(), Concat({once, once, Slice(once, 0, 22050)})));
  }
};

TEST_F(OneEntryLoopTest, RepeatAllLosesNothingAtTheEnd) { Check(false); }
TEST_F(OneEntryLoopTest, RandomPlayLosesNothingAtTheEnd) { Check(true); }

TEST_F(PlayerTest, AOneCutListRepeatingAllPlaysTheWholeCutEachRound) {
  const Pcm src = Ramp(70, -3000);
  Add(Wav("image.wav", src), 1000, 2000);
  player_->SetRepeat(1);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(2500);
    player_->Stop();
    EXPECT_TRUE(WaitIdle());
  });
  const Pcm cut = test::FadedIn(Slice(src, 44100, 88200));
  EXPECT_TRUE(SamePcm(Heard(), Concat({cut, cut, Slice(cut, 0, 22050)})));
}

// A pause in the last 157 ms of a track whose successor is prepared: the
// player stays paused until play, then the track ends and the next follows.
TEST_F(PlayerTest, APauseCloseToTheEndStaysPaused) {
  const Pcm a = Ramp(10, -3000), b = Ramp(10, 3000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(500);
    player_->Pause();
    player_->Seek(900);  // now 100 ms before the end, b prepared
    clock_.SleepMs(1000);
    EXPECT_TRUE(player_->graph_b().IsOpen());
    EXPECT_EQ(player_->current_graph(), &player_->graph_a());
    EXPECT_EQ(list_.CurrentIndex(), 0);
    EXPECT_EQ(player_->Position(), 900);
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_FALSE(player_->graph_b().IsRunning());
    player_->Play();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({Slice(test::FadedIn(a), 0, 22050), Silence(a, 44100),
                                        test::FadedIn(Slice(a, 39690, 44100)), test::FadedIn(b)})));
}

// ---------------------------------------------------------------------------
// Play order through the player thread

TEST_F(PlayerTest, PreviousGoesBackToTheEntryBefore) {
  const Pcm a = Ramp(10, -4000), b = Ramp(10, 100), c = Ramp(10, 4000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Add(Wav("c.wav", c));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1500);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    player_->Previous();
    clock_.SleepMs(100);
    EXPECT_EQ(list_.CurrentIndex(), 0);
    EXPECT_EQ(player_->Position(), 100);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(a), Slice(test::FadedIn(b), 0, 22050), test::FadedIn(a),
                                        test::FadedIn(b), test::FadedIn(c)})));
}

TEST_F(PlayerTest, PreviousAtTheFirstEntryWrapsOnlyWhenRepeatingAll) {
  const Pcm a = Ramp(10, -4000), b = Ramp(10, 4000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(300);
    player_->Previous();  // repeat off: there is none, a plays on
    clock_.SleepMs(100);
    EXPECT_EQ(list_.CurrentIndex(), 0);
    EXPECT_EQ(player_->Position(), 400);
    player_->SetRepeat(1);
    player_->Previous();  // repeat all: the last entry
    clock_.SleepMs(100);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    EXPECT_EQ(player_->Position(), 100);
    player_->SetRepeat(0);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_TRUE(SamePcm(Heard(), Concat({Slice(test::FadedIn(a), 0, 17640), test::FadedIn(b)})));
}

TEST_F(PlayerTest, RepeatAllWrapsAroundToTheFirstEntry) {
  const Pcm a = Ramp(5, -4000), b = Ramp(5, 4000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  player_->SetRepeat(1);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1100);
    EXPECT_EQ(list_.CurrentIndex(), 0);  // after b came a again
    clock_.SleepMs(150);
    player_->Stop();
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "BA");
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(a), test::FadedIn(b), Slice(test::FadedIn(a), 0, 11025)})));
}

TEST_F(PlayerTest, RandomPlayFollowsTheListsRandomCycle) {
  std::vector<Pcm> tracks;
  for (int i = 0; i < 4; ++i) {
    tracks.push_back(Ramp(5, -6000 + 3000 * i));
    Add(Wav("t" + std::to_string(i) + ".wav", tracks.back()));
  }
  // The order the list gives: the successor of each entry.
  int successor[4];
  for (int i = 0; i < 4; ++i) {
    list_.SetCurrent(i);
    successor[i] = list_.NextIndex(0, true, false);
  }
  list_.SetCurrent(0);
  std::vector<int> order = {0};
  for (int k = 0; k < 4; ++k) order.push_back(successor[order.back()]);
  EXPECT_EQ(order[4], 0);  // one cycle through all four
  EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 4).size(), 4u);

  player_->SetRandom(true);
  std::vector<int> seen;
  Run([&] {
    player_->PlayCurrent();
    for (int k = 0; k < 5; ++k) {
      clock_.SleepMs(k == 0 ? 250 : 500);  // the middle of each track
      seen.push_back(list_.CurrentIndex());
    }
    player_->Stop();  // at 2250 ms: a quarter second into the fifth track
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(seen, order);
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(tracks[order[0]]), test::FadedIn(tracks[order[1]]),
                                        test::FadedIn(tracks[order[2]]), test::FadedIn(tracks[order[3]]),
                                        Slice(test::FadedIn(tracks[order[4]]), 0, 11025)})));
}

// ---------------------------------------------------------------------------
// Volume and preparation

Pcm Scaled(const Pcm& pcm, int32_t gain_q16) {
  Pcm out = pcm;
  for (int16_t& s : out.samples) s = static_cast<int16_t>((int32_t{s} * gain_q16) >> 16);
  return out;
}

// SetVolume and SetMute reach the graph that plays at once, and the graph of
// the next track starts at the volume set.
TEST_F(PlayerTest, VolumeAndMuteReachThePlayingGraph) {
  const Pcm a = Ramp(20, 5000), b = Ramp(20, -5000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  const int32_t half = GainFromHundredthsDb(VolumeFor(50, false));
  ASSERT_LT(half, 65536);
  ASSERT_GT(half, 0);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(500);
    player_->SetVolume(50);
    EXPECT_EQ(player_->Volume(), 50);
    clock_.SleepMs(500);
    player_->SetMute(true);
    EXPECT_TRUE(player_->Mute());
    clock_.SleepMs(1500);  // b starts muted
    player_->SetMute(false);
    EXPECT_TRUE(WaitIdle());
  });
  const Pcm heard = Heard();
  ASSERT_EQ(heard.frames(), 176400);
  const Pcm fa = test::FadedIn(a), fb = test::FadedIn(b);
  // What the device held when a setting changed (up to its 100 ms and one
  // 50-ms chunk) is heard at the old setting.
  constexpr int64_t kLag = 44100 * 160 / 1000;
  EXPECT_TRUE(SamePcm(Slice(heard, 0, 22050), Slice(fa, 0, 22050)));
  EXPECT_TRUE(SamePcm(Slice(heard, 22050 + kLag, 44100), Slice(Scaled(fa, half), 22050 + kLag, 44100)));
  EXPECT_TRUE(SamePcm(Slice(heard, 44100 + kLag, 110250), Silence(a, 110250 - 44100 - kLag)));
  EXPECT_TRUE(SamePcm(Slice(heard, 110250 + kLag, 176400), Slice(Scaled(fb, half), 110250 + kLag - 88200, 88200)));
}

// The next track is opened in the other graph only in the last 10 s.
TEST_F(PlayerTest, TheNextTrackIsPreparedOnlyInTheLastTenSeconds) {
  const Pcm a = Ramp(150, -2000), b = Ramp(10, 2000);
  Add(Wav("a.wav", a));
  Add(Wav("b.wav", b));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(4950);
    EXPECT_FALSE(player_->graph_b().IsOpen());
    clock_.SleepMs(150);  // 5.1 s: 9.9 s are left
    EXPECT_TRUE(player_->graph_b().IsOpen());
    EXPECT_FALSE(player_->graph_b().IsRunning());
    EXPECT_EQ(list_.CurrentIndex(), 0);
    EXPECT_TRUE(WaitIdle());
  });
  EXPECT_EQ(Graphs(kPlayerSwitching), "B");
  EXPECT_TRUE(SamePcm(Heard(), Concat({test::FadedIn(a), test::FadedIn(b)})));
}

// ---------------------------------------------------------------------------
// Dead entries

// Repeat one on an entry whose file is gone: the player stops on it (it does
// not try it again for ever), and the mailbox is served.
TEST_F(PlayerTest, RepeatOneStopsOnAnEntryThatWillNotOpen) {
  const Pcm good = Ramp(10, 2500);
  Add((dir_ / "gone.wav").string());
  Add(Wav("good.wav", good));
  player_->SetRepeat(2);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle(1000));
    EXPECT_EQ(list_.CurrentIndex(), 0);
    EXPECT_TRUE(list_.CopyAt(0)->unplayable);
    EXPECT_FALSE(player_->IsOpen());
    player_->Next(true);  // the user moves on
    clock_.SleepMs(300);
    EXPECT_EQ(list_.CurrentIndex(), 1);
    EXPECT_EQ(player_->Position(), 300);
    player_->Stop();
    EXPECT_TRUE(WaitIdle(100));
  });
  EXPECT_TRUE(SamePcm(Heard(), Slice(test::FadedIn(good), 0, 13230)));
}

// With repeat one, the user's Next onto entries that will not open walks on
// in the order asked for and stops after the last entry.
TEST_F(PlayerTest, RepeatOneAndNextPassOverDeadEntries) {
  const Pcm a = Ramp(20, 2500);
  Add(Wav("a.wav", a));
  Add((dir_ / "gone1.wav").string());
  Add((dir_ / "gone2.wav").string());
  player_->SetRepeat(2);
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(500);
    player_->Next(true);
    EXPECT_TRUE(WaitIdle(2000));
  });
  const auto entries = list_.Snapshot();
  EXPECT_TRUE(entries[1].unplayable);
  EXPECT_TRUE(entries[2].unplayable);
  EXPECT_TRUE(entries[2].playing);
}

// A list of thousands of files that have gone (a disk no longer mounted) is
// walked without a stack frame per entry: the player thread here runs on a
// stack of 1 MiB (the least ThreadSanitizer allows), which the old recursion
// overflowed after about 940 entries.
TEST_F(PlayerTest, ThousandsOfMissingFilesAreWalkedOnASmallStack) {
  player_->StopThread();
  pthread_attr_t saved, small;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  ASSERT_EQ(pthread_attr_init(&small), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&small, 1024 * 1024), 0);
  ASSERT_EQ(pthread_setattr_default_np(&small), 0);
  player_->StartThread();
  ASSERT_EQ(pthread_setattr_default_np(&saved), 0);
  pthread_attr_destroy(&small);
  pthread_attr_destroy(&saved);

  constexpr int kMissing = 9000;
  for (int i = 0; i < kMissing; ++i) Add((dir_ / ("unmounted/" + std::to_string(i) + ".wav")).string());
  const Pcm good = Ramp(3, 700);
  Add(Wav("good.wav", good));
  int changes = 0;
  recording_ = false;  // the fixture's notes copy the whole list each
  Subscription counter = Events<EntryChanged>().Subscribe([&](const EntryChanged&) { ++changes; });
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle(600000));
  });
  player_->SetNotify(false);
  counter.Reset();
  const auto entries = list_.Snapshot();
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const PlaylistEntry& e) { return e.unplayable; }), kMissing);
  EXPECT_TRUE(entries.back().playing);
  EXPECT_GE(changes, kMissing);
  EXPECT_TRUE(SamePcm(Heard(), test::FadedIn(good)));
}

// Entries known to be dead are tried one after another with 100-ms pauses on
// the player's clock, and a stop given during that walk ends it at once.
TEST_F(PlayerTest, AStopEndsAWalkOverEntriesKnownDead) {
  const Pcm good = Ramp(2, 700);
  Add(Wav("good.wav", good));
  for (int i = 0; i < 2000; ++i) {
    Add((dir_ / ("gone" + std::to_string(i) + ".wav")).string());
    list_.SetUnplayable(*list_.CopyAt(i + 1), true);
  }
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(650);
    const int at_650 = list_.CurrentIndex();
    clock_.SleepMs(100);
    const int at_750 = list_.CurrentIndex();
    EXPECT_GE(at_650, 3);
    EXPECT_LE(at_650, 5);
    EXPECT_EQ(at_750, at_650 + 1);  // one try per 100 ms
    EXPECT_FALSE(player_->Idle());
    player_->Stop();
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return player_->Idle(); }, 20, 1));
    clock_.SleepMs(1000);
    EXPECT_EQ(list_.CurrentIndex(), at_750);
  });
  EXPECT_FALSE(player_->IsOpen());
}

// A whole list of entries known to be dead stops at once, whatever the mode.
TEST_F(PlayerTest, AListOfEntriesKnownDeadStops) {
  for (int i = 0; i < 3; ++i) {
    Add((dir_ / ("gone" + std::to_string(i) + ".wav")).string());
    list_.SetUnplayable(*list_.CopyAt(i), true);
  }
  player_->SetRepeat(1);
  player_->SetRandom(true);
  Run([&] {
    player_->PlayCurrent();
    EXPECT_TRUE(WaitIdle(1000));
    player_->Next(true);
    EXPECT_TRUE(WaitIdle(1000));
  });
}

// A sound device that can be unplugged and plugged in again.
class UnpluggableSink : public AudioSink {
 public:
  explicit UnpluggableSink(Clock& clock) : inner_(CreateNullSink(clock)) {}
  std::string Kind() const override { return "test"; }
  bool Open(const PcmFormat& f) override { return plugged_ && inner_->Open(f); }
  void Close() override { inner_->Close(); }
  bool Write(const uint8_t* d, int64_t n, uint64_t since) override {
    if (!plugged_) {
      inner_->Close();
      return false;
    }
    return inner_->Write(d, n, since);
  }
  void Flush() override { inner_->Flush(); }
  uint64_t Flushes() const override { return inner_->Flushes(); }
  int64_t HeardFrames() override { return inner_->HeardFrames(); }
  bool FlushFromAnyThread() const override { return true; }
  std::atomic<bool> plugged_{true};

 private:
  std::unique_ptr<AudioSink> inner_;
};

class DeviceLossTest : public PlayerTest {
 protected:
  std::unique_ptr<AudioSink> MakeSink() override {
    auto sink = std::make_unique<UnpluggableSink>(clock_);
    sink_ = sink.get();
    return sink;
  }
  UnpluggableSink* sink_ = nullptr;
};

TEST_F(DeviceLossTest, AVanishedDeviceStopsPlaybackWhichCanStartAgain) {
  Add(Wav("a.wav", Ramp(50, 10)));
  Run([&] {
    player_->PlayCurrent();
    clock_.SleepMs(1000);
    EXPECT_TRUE(player_->IsPlaying());
    sink_->plugged_ = false;
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return !player_->IsOpen(); }, 1000));
    EXPECT_FALSE(player_->IsPlaying());
    player_->Play();  // no device: it stops again
    EXPECT_TRUE(test::SleepUntil(clock_, [&] { return player_->Idle(); }, 1000));
    sink_->plugged_ = true;
    player_->Play();
    clock_.SleepMs(500);
    EXPECT_TRUE(player_->IsPlaying());
    EXPECT_EQ(player_->Position(), 500);
  });
  // The loss was told as a stop.
  EXPECT_TRUE(std::any_of(notes_.begin(), notes_.end(), [](const Note& n) {
    return n.msg == kPlayerState && n.graph == '-' && n.at_ms >= 1000;
  }));
}

}  // namespace
}  // namespace lyravox
