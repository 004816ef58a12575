#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/file_add_worker.h"
#include "playlist/file_adder.h"
#include "playlist/foreign_playlist.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::Generated;
using test::TempDir;
using test::WriteFile;

std::u16string P(const fs::path& p) { return U16FromPath(p); }

// What the worker sends around each command, as the window thread hears it.
constexpr uint32_t kIdle = 0, kBusy = 1;

// Hears the worker's AdderState while it lives.
struct AdderRecorder {
  std::vector<uint32_t>& seen;
  Subscription heard = Events<AdderState>().Subscribe([this](const AdderState& e) { seen.push_back(e.busy ? kBusy : kIdle); });
  explicit AdderRecorder(std::vector<uint32_t>& into) : seen(into) { SetAddNotify(true); }
  ~AdderRecorder() { SetAddNotify(false); }
};

struct Fixture {
  TempDir dir;
  PlaylistManager manager{dir.path()};
  bool playing = false;
  int play_commands = 0;
  int stops = 0;
  std::vector<std::u16string> titles;
  std::vector<std::u16string> chosen;
  AddHooks hooks;

  Fixture() {
    manager.StartUp();
    fs::create_directories(dir / "music/Live 2020");
    fs::copy_file(Generated("tone440_stereo_44k.mp3"), dir / "music/a.mp3");
    fs::copy_file(Generated("tone880_mono_48k.ogg"), dir / "music/Live 2020/b.ogg");
    WriteFile(dir / "music/Live 2020/list.m3u", "#EXTM3U\n#EXTINF:1,x\n/abs/never.mp3\n");
    hooks.open_files = [this](const std::u16string& title, const std::vector<FileFilter>& filters) {
      titles.push_back(title);
      EXPECT_FALSE(filters.empty());
      return chosen;
    };
    hooks.choose_folder = [this](const std::u16string& title) -> std::optional<std::u16string> {
      titles.push_back(title);
      return P(dir / "music");
    };
    hooks.is_playing = [this] { return playing; };
    hooks.stop = [this] { ++stops; };
    hooks.play_current = [this] { ++play_commands; };
  }
  ~Fixture() { StopDurationScan(); }
};

TEST(FileAddWorker, RunsOneCommandAtATimeBetweenBusyAndIdle) {
  SetUiThread();
  Fixture f;
  std::vector<uint32_t> seen;
  AdderRecorder recorder(seen);
  f.chosen = {P(f.dir / "music/a.mp3")};
  FileAddWorker worker(f.manager, f.hooks);
  ASSERT_TRUE(worker.Post(kAddOpenFiles, f.manager.PlayingId(), 0));
  worker.Start();
  auto post = [&](int command, uint32_t flags) {
    for (int i = 0; i < 2000; ++i) {
      if (worker.Post(command, f.manager.PlayingId(), flags)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  auto wait_idle = [&] {
    for (int i = 0; i < 2000; ++i) {
      DispatchMessages();
      if (!seen.empty() && seen.back() == kIdle) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(seen.front(), kBusy);
  EXPECT_EQ(f.titles, std::vector<std::u16string>{u"添加歌曲文件"});
  Playlist& list = f.manager.PlayingList();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(f.play_commands, 1);  // nothing was playing: the first added entry starts
  EXPECT_EQ(list.CurrentIndex(), 0);

  // "Open" clears the list first and says so in the title.
  seen.clear();
  f.playing = true;
  f.chosen = {P(f.dir / "music/Live 2020/b.ogg")};
  ASSERT_TRUE(post(kAddOpenFiles, 1));
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(f.titles.back(), u"打开歌曲文件 (当前播放列表内容将被全部清除)");
  EXPECT_EQ(f.stops, 1);
  EXPECT_EQ(f.play_commands, 2);  // what was opened plays, though something played
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(NamePart(list.CopyAt(0)->path), std::u16string_view(u"b.ogg"));

  // The folder dialog: recursive, and the playlist found in the folder is not read.
  seen.clear();
  ASSERT_TRUE(post(kAddFolder, 0));
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(f.titles.back(), u"选择歌曲文件夹");
  EXPECT_EQ(list.Count(), 2);
  worker.Stop();
}

// A worker held inside its open-files dialog (a.mp3 chosen) until go is set;
// seen collects what it tells the window thread.
struct HeldDialog {
  Fixture f;
  std::vector<uint32_t> seen;
  AdderRecorder recorder{seen};
  std::atomic<bool> in_dialog{false}, go{false};
  std::optional<FileAddWorker> worker;

  HeldDialog() {
    SetUiThread();
    f.chosen = {P(f.dir / "music/a.mp3")};
    f.hooks.open_files = [this](const std::u16string&, const std::vector<FileFilter>&) {
      in_dialog = true;
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return f.chosen;
    };
    worker.emplace(f.manager, f.hooks);
    EXPECT_TRUE(worker->Post(kAddOpenFiles, f.manager.PlayingId(), 0));
    worker->Start();
  }
};

TEST(FileAddWorker, StopOnTheWindowThreadMidCommandHandlesTheWorkersMessages) {
  HeldDialog h;
  Fixture& f = h.f;
  std::vector<uint32_t>& seen = h.seen;
  FileAddWorker& worker = *h.worker;
  std::atomic<bool>& in_dialog = h.in_dialog;
  std::atomic<bool>& go = h.go;
  while (!in_dialog) {  // the busy message arrives first
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(seen, std::vector<uint32_t>{kBusy});

  // Should Stop wait without dispatching, the worker would never get its idle
  // event through and both would wait for ever; the guard then ends the test.
  std::mutex mutex;
  std::condition_variable cv;
  bool stopped = false;
  std::atomic<bool> guard_fired{false};
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return stopped; })) {
      guard_fired = true;
      std::fprintf(stderr, "Stop waited for the worker without dispatching its events\n");
      std::_Exit(1);
    }
  });
  go = true;
  worker.Stop();  // the worker is mid-command and still has to send its idle message
  {
    std::lock_guard lock(mutex);
    stopped = true;
  }
  cv.notify_all();
  guard.join();
  EXPECT_FALSE(guard_fired);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kIdle);
  EXPECT_EQ(f.manager.PlayingList().Count(), 1);  // the command ran to its end
}

TEST(FileAddWorker, ADropPostedWhileBusyRunsAfterTheCurrentCommand) {
  HeldDialog h;
  Fixture& f = h.f;
  std::vector<uint32_t>& seen = h.seen;
  FileAddWorker& worker = *h.worker;
  std::atomic<bool>& in_dialog = h.in_dialog;
  std::atomic<bool>& go = h.go;
  while (!in_dialog) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(worker.Busy());
  // The user drops a folder while the dialog is open: it waits, it is not lost.
  ASSERT_TRUE(worker.Post(kAddDrop, f.manager.PlayingId(), 0, {P(f.dir / "music/Live 2020")}));
  EXPECT_EQ(worker.Queued(), 1u);
  // The queue has a bound; a flood beyond it is refused, not grown without end.
  for (size_t i = 1; i < FileAddWorker::kMaxQueued; ++i) ASSERT_TRUE(worker.Post(0, 0, 0));
  EXPECT_FALSE(worker.Post(kAddDrop, f.manager.PlayingId(), 0, {P(f.dir / "music/a.mp3")}));
  go = true;
  for (int i = 0; i < 4000 && (worker.Busy() || worker.Queued() > 0 || seen.empty() || seen.back() != kIdle); ++i) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DispatchMessages();
  // Busy and idle around each: the dialog's command, the drop and the flood.
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < FileAddWorker::kMaxQueued + 1; ++i) expected.insert(expected.end(), {kBusy, kIdle});
  EXPECT_EQ(seen, expected);
  // a.mp3 from the dialog, then b.ogg from the dropped folder, in that order.
  Playlist& list = f.manager.PlayingList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(NamePart(list.CopyAt(0)->path), std::u16string_view(u"a.mp3"));
  EXPECT_EQ(NamePart(list.CopyAt(1)->path), std::u16string_view(u"b.ogg"));
  worker.Stop();
}

TEST(FileAddWorker, ACommandFillsTheListItWasPostedForWhateverIsShownOrPlayedMeanwhile) {
  HeldDialog h;  // posted for the played list, "[默认]"
  Fixture& f = h.f;
  const int target = f.manager.PlayingId();
  while (!h.in_dialog) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // While the dialog is open the user edits and plays other lists: the slots
  // the lists sit in change hands.
  PlaylistEntry e;
  e.path = u"/m/other.mp3";
  f.manager.NewList(u"B");
  f.manager.NewList(u"C");
  f.manager.SetEditing(1);
  f.manager.EditingList().Append(e, false);
  f.manager.SetPlaying(2);
  f.manager.SetEditing(2);
  f.manager.SetEditing(1);
  h.go = true;
  for (int i = 0; i < 4000 && (h.seen.size() < 2); ++i) {
    DispatchMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  h.worker->Stop();
  // a.mp3 is in "[默认]" and nowhere else; what plays did not move.
  EXPECT_EQ(f.manager.PlayingId(), f.manager.IdAt(2));
  EXPECT_EQ(f.manager.PlayingList().Count(), 0);
  EXPECT_EQ(f.manager.EditingList().Count(), 1);
  EXPECT_EQ(f.play_commands, 0);
  ASSERT_TRUE(f.manager.SaveAll());
  Playlist saved;
  ASSERT_GE(ReadPlaylistFile(saved, f.manager.ListPath(f.manager.IndexOfId(target))), 0);
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(NamePart(saved.CopyAt(0)->path), std::u16string_view(u"a.mp3"));
}

TEST(FileAddWorker, AddingToAListThatIsNotPlayedLeavesThePlayedListAlone) {
  Fixture f;
  // "[默认]" plays with b.ogg current; "B" is edited in the management view.
  PlaylistEntry e;
  e.path = P(f.dir / "music/Live 2020/b.ogg");
  f.manager.PlayingList().Append(e, false);
  f.manager.PlayingList().SetCurrent(0);
  f.manager.NewList(u"B");
  f.manager.SetEditing(1);
  for (int command : {kAddOpenFiles, kAddFolder, kAddDrop}) {
    SCOPED_TRACE(command);
    f.chosen = {P(f.dir / "music/a.mp3")};
    FileAddWorker worker(f.manager, f.hooks);
    ASSERT_TRUE(worker.Post(command, f.manager.EditingId(), 0, {P(f.dir / "music/a.mp3")}));
    worker.Start();
    for (int i = 0; i < 4000 && (worker.Busy() || worker.Queued() > 0 || f.manager.EditingList().Count() == 0); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    worker.Stop();
    EXPECT_GE(f.manager.EditingList().Count(), 1);
    EXPECT_TRUE(f.manager.IsPlayingList(0));
    EXPECT_EQ(f.manager.PlayingList().Count(), 1);
    EXPECT_EQ(f.manager.PlayingList().CurrentIndex(), 0);
    EXPECT_EQ(f.play_commands, 0);  // nothing plays, yet nothing is started either
    EXPECT_EQ(f.stops, 0);
  }
}

TEST(FileAddWorker, DropRules) {
  Fixture f;
  // Bit 1 plays the target list, bit 2 names it after the dropped folder.
  f.manager.NewList(u"Dropped");
  const int first = DropPaths(f.manager, f.manager.IdAt(1), {P(f.dir / "music/Live 2020"), P(f.dir / "music/a.mp3")},
                              kDropPlay | kDropNameAfterFolder, f.hooks);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(f.manager.IsPlayingList(1));
  EXPECT_EQ(f.manager.Descriptors()[1].title, u"Live 2020");
  EXPECT_EQ(f.manager.PlayingList().Count(), 2);  // b.ogg and a.mp3, not the m3u's entry
  EXPECT_EQ(f.play_commands, 1);

  // Bit 0 clears the target; while playing, a drop on the played list does not restart.
  f.playing = true;
  DropPaths(f.manager, f.manager.PlayingId(), {P(f.dir / "music/a.mp3")}, kDropClearFirst, f.hooks);
  EXPECT_EQ(f.manager.PlayingList().Count(), 1);
  EXPECT_EQ(f.play_commands, 1);

  // A list deleted before its drop's turn came takes nothing.
  const int gone = f.manager.IdAt(0);
  ASSERT_TRUE(f.manager.DeleteList(0));
  EXPECT_EQ(DropPaths(f.manager, gone, {P(f.dir / "music/a.mp3")}, 0, f.hooks), -1);
}

TEST(FileAddWorker, DropOnTheInfoViewLinksLyricsOrPicture) {
  Playlist list;
  PlaylistEntry e;
  e.path = u"/m/a.mp3";
  list.Append(e, false);
  list.SetModified(false);
  auto [kind, path] = DropOnInfoView(list, {u"/x/readme.txt", u"/x/a.LRC", u"/x/cover.jpg"});
  EXPECT_EQ(kind, InfoDropKind::kLyrics);
  EXPECT_EQ(list.CopyAt(0)->lyrics, u"/x/a.LRC");
  EXPECT_TRUE(list.IsModified());
  std::tie(kind, path) = DropOnInfoView(list, {u"/x/cover.Jpeg"});
  EXPECT_EQ(kind, InfoDropKind::kPicture);
  EXPECT_EQ(list.CopyAt(0)->picture, u"/x/cover.Jpeg");
  std::tie(kind, path) = DropOnInfoView(list, {u"/x/a.mp3"});
  EXPECT_EQ(kind, InfoDropKind::kNone);
}

}  // namespace
}  // namespace lyravox
