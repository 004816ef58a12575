// The file dialogs list folders without reading the files in them: one file
// that blocks on read would otherwise freeze every window of the player.
#include "platform/ui/file_dialogs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "platform/messages.h"
#include "platform/ui/ui_loop.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;
using test::WriteFile;

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Shows the file dialog on folder for show_ms, then ends it the way the
// program's end does. A stuck window thread cannot be woken: a watchdog fails
// the test instead of letting it hang.
void ShowFileDialogFor(const std::u16string& folder, int show_ms) {
  ProcessUiEvents();
  PostToUiThread([&folder] { (void)ChooseFile(u"打开", folder, u"所有文件 (*)"); });
  std::atomic<bool> ended{false};
  std::thread driver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(show_ms));
    PostToUiThread([] { QuitUiLoop(); });
    for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) {
      std::fprintf(stderr, "the window thread is stuck in the file dialog\n");
      std::_Exit(1);
    }
  });
  RunUiLoop();
  ended = true;
  driver.join();
}

TEST(FileDialogs, ListingAFolderOpensNoneOfItsFiles) {
  ASSERT_TRUE(kOffscreen);
  TempDir dir;
  // Names that say nothing of the content are the ones a type guess would read.
  const std::set<std::string> files = {"noext", "README", "track.unknownext", "song.mp3"};
  for (const std::string& name : files) WriteFile(dir.path() / name, "ID3\x04 not really a tag");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_OPEN), 0);
  ShowFileDialogFor(dir.path().u16string(), 1500);
  std::set<std::string> opened;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (!(e->mask & IN_ISDIR) && e->len > 0) opened.insert(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  EXPECT_TRUE(opened.empty()) << "opened: " << *opened.begin();
}

// /proc holds files that block on read (/proc/kmsg once the kernel's log is
// read); only root may open them.
TEST(FileDialogs, ProcDoesNotFreezeTheWindows) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read /proc/kmsg";
  ShowFileDialogFor(u"/proc", 1500);
}

// Asked to end while the window thread is stuck where no event reaches it, the
// program still ends, once the signal's deadline has passed.
TEST(SignalDeadline, AStuckWindowThreadStillEndsOnTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool handled = false;
        HandleSignalInUiLoop(SIGTERM, [&handled] { handled = true; }, 300);
        PostToUiThread([] {
          raise(SIGTERM);
          for (;;) pause();  // stuck for good
        });
        RunUiLoop();
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "did not answer the request to end");
}

}  // namespace
}  // namespace lyravox
