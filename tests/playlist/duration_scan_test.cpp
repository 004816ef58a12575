/*
 * Checks the background duration scan. EnqueueDuration queues an entry, the measurer hook measures
 * it, and the time is written into every entry with that path in the lists the targets callback
 * returns. Notifications reach subscribers through DispatchMessages, so the tests pump it until
 * the expected state appears. Each test installs its measurer and targets, then calls
 * StopDurationScan and clears both at the end so later tests start without them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"

namespace lyravox {
namespace {

// The entry has only a path; its time keeps the default -1, which the first test reads as
// unmeasured.
PlaylistEntry Unmeasured(const std::string& path) {
  PlaylistEntry e;
  e.path = U16(path);
  return e;
}

// Dispatches messages until pred holds (the worker sleeps 100 ms per item).
template <typename Pred>
bool PumpUntil(Pred pred) {
  // At most 3000 rounds of 5 ms, about 15 s. The final dispatch lets a last message through before
  // pred is read once more.
  for (int i = 0; i < 3000 && !pred(); ++i) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DispatchMessages();
  return pred();
}

TEST(DurationScan, FillsTimesIntoTargetListsAndNotifies) {
  SetUiThread();
  std::atomic<int> notified{0};
  Subscription heard = Events<DurationMeasured>().Subscribe([&](const DurationMeasured&) { ++notified; });
  Playlist editing, playing;
  for (Playlist* list : {&editing, &playing}) {
    list->Append(Unmeasured("/m/a.mp3"), false);
    list->Append(Unmeasured("/m/broken.mp3"), false);
    // Appending marks a list modified; clearing the flag lets the later IsModified check show that
    // the scan set it.
    list->SetModified(false);
  }
  playing.Append(Unmeasured("/m/only-playing.mp3"), false);
  std::atomic<int> calls{0};
  // playing is returned twice. The five notifications expected below are one per entry: two in
  // editing, three in playing.
  SetDurationTargets([&] { return std::vector<Playlist*>{&editing, &playing, &playing}; });
  SetDurationNotify(true);

  // Without a measurer the items wait and no list changes.
  SetDurationMeasurer(nullptr);
  EnqueueDuration(Unmeasured("/m/a.mp3"));
  EnqueueDuration(Unmeasured("/m/a.mp3"));  // queued once
  EnqueueDuration(Unmeasured("/m/broken.mp3"));
  EnqueueDuration(Unmeasured("/m/only-playing.mp3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Three distinct paths wait, and none is measured while no measurer is set.
  EXPECT_EQ(PendingDurations(), 3);
  EXPECT_EQ(editing.CopyAt(0)->time, -1);

  SetDurationMeasurer([&](const TrackItem& item) -> int32_t {
    ++calls;
    // -1 stands for a file that could not be opened, which is stored as 0 below.
    return item.path == u"/m/broken.mp3" ? -1 : 185000;
  });
  ASSERT_TRUE(PumpUntil([&] { return PendingDurations() == 0 && notified == 5; }));
  // There is one call per queued path, even though a.mp3 and broken.mp3 appear in both lists.
  EXPECT_EQ(calls, 3);
  for (Playlist* list : {&editing, &playing}) {
    EXPECT_EQ(list->CopyAt(0)->time, 185000);
    EXPECT_EQ(list->CopyAt(1)->time, 0);  // could not be opened
    EXPECT_TRUE(list->IsModified());
  }
  EXPECT_EQ(playing.CopyAt(2)->time, 185000);
  // Two entries of 185000 ms give 370000 ms = 370 s; the entry at 0 adds nothing.
  EXPECT_EQ(playing.TotalSeconds(), 370);

  StopDurationScan();
  SetDurationMeasurer(nullptr);
  SetDurationTargets(nullptr);
  SetDurationNotify(false);
}

TEST(DurationScan, ItemsWithKnownTimeAreNotMeasured) {
  std::atomic<int> calls{0};
  Playlist list;
  PlaylistEntry known = Unmeasured("/m/known.mp3");
  known.time = 5000;
  list.Append(known, false);
  SetDurationTargets([&] { return std::vector<Playlist*>{&list}; });
  // The measurer returns its call count, so any call would show in the stored time.
  SetDurationMeasurer([&](const TrackItem&) -> int32_t { return ++calls; });
  EnqueueDuration(known);
  ASSERT_TRUE(PumpUntil([&] { return PendingDurations() == 0; }));
  // An entry whose time is already set never reaches the measurer and keeps its 5000.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(list.CopyAt(0)->time, 5000);
  StopDurationScan();
  SetDurationMeasurer(nullptr);
  SetDurationTargets(nullptr);
}

}  // namespace
}  // namespace lyravox
