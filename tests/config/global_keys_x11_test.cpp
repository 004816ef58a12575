// Global keys against a real X server: Xvfb, xdotool pressing keys through
// XTEST, and a probe window standing for whatever program has the focus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/global_keys.h"
#include "config/keyboard.h"

extern char** environ;

namespace lyravox {
namespace {

constexpr int kWaitMs = 15000;  // generous: the machine may be busy

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    if (access((p.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A child process whose standard output we read line by line.
class Child {
 public:
  Child(const std::vector<std::string>& args, int keep_fd = -1) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // keep_fd (not close-on-exec) is inherited as it is; the output pipe is
    // only wanted when the child reports on standard output.
    if (keep_fd >= 0)
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool Started() const { return pid_ > 0; }

  // The next line, or nothing when none came within the wait.
  std::optional<std::string> ReadLine(int fd = -1) {
    if (fd < 0) fd = fd_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ActionLog {
 public:
  void Add(int action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(action);
    cv_.notify_all();
  }
  // Waits until count actions arrived; returns them.
  std::vector<int> WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return actions_.size() >= count; });
    return actions_;
  }
  std::vector<int> Now() {
    std::lock_guard lock(mutex_);
    return actions_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> actions_;
};

// Keysyms the probe reports, modifier keys left out.
bool IsModifierKeysym(const std::string& sym) {
  return sym == "ffe1" || sym == "ffe2" || sym == "ffe3" || sym == "ffe4" || sym == "ffe5" || sym == "ffe9" ||
         sym == "ffea" || sym == "ff7f";
}

class GlobalKeysX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-nolisten", "tcp",
                                           "-noreset", "-screen", "0", "640x480x24"},
                  display_pipe[1]);
    close(display_pipe[1]);
    auto number = xvfb_->ReadLine(display_pipe[0]);
    close(display_pipe[0]);
    if (!xvfb_->Started() || !number || number->empty()) GTEST_SKIP() << "Xvfb could not start";
    display_ = ":" + *number;
    setenv("DISPLAY", display_.c_str(), 1);
    probe_.emplace(std::vector<std::string>{X11_KEY_PROBE});
    auto ready = probe_->ReadLine();
    ASSERT_EQ(ready, "ready");
    keyboard_.SetActionHandler([this](int action) { log_.Add(action); });
    ASSERT_TRUE(StartGlobalKeys(keyboard_, display_));
  }
  void TearDown() override { StopGlobalKeys(); }

  void Press(const std::string& keys) { ASSERT_EQ(RunTool({"xdotool", "key", keys}), 0) << keys; }

  // The next non-modifier key the probe window received.
  std::string ProbeKey() {
    while (auto line = probe_->ReadLine()) {
      const std::string sym = line->substr(0, line->find(' '));
      if (!IsModifierKeysym(sym)) return sym;
    }
    return "nothing";
  }

  std::optional<Child> xvfb_;
  std::optional<Child> probe_;
  std::string display_;
  Keyboard keyboard_;
  ActionLog log_;
};

// Keysyms as the probe prints them. (Function keys with CTRL+ALT are the X
// server's own console switch and never reach any client, so letters are used.)
constexpr char kO[] = "6f", kY[] = "79";

TEST_F(GlobalKeysX11, GrabbedHotkeyReachesThePlayerAndOthersReachTheFocusedWindow) {
  Press("ctrl+alt+o");
  EXPECT_EQ(log_.WaitFor(1), std::vector<int>{kActionOpenFiles});

  // Not ours: it goes on to the focused window. Key events arrive in order, so
  // the probe seeing Y first also shows that it never saw the grabbed O.
  Press("ctrl+alt+y");
  EXPECT_EQ(ProbeKey(), kY);
  Press("ctrl+alt+shift+o");
  EXPECT_EQ(ProbeKey(), kO);
  EXPECT_EQ(log_.Now().size(), 1u);

  // Caps Lock on does not stop the hotkey.
  Press("Caps_Lock");
  Press("ctrl+alt+o");
  EXPECT_EQ(log_.WaitFor(2).size(), 2u);
  Press("Caps_Lock");

  // Switched off: the grab is released and the key belongs to others again.
  keyboard_.SetHotkeyBit(31, false);
  Press("ctrl+alt+o");
  EXPECT_EQ(ProbeKey(), kO);
  keyboard_.SetHotkeyBit(31, true);
  keyboard_.SetHotkey(kActionNext, 0x60000000u | 'Y');  // CTRL+ALT+Y
  Press("ctrl+alt+y");
  EXPECT_EQ(log_.WaitFor(3).back(), kActionNext);
  Press("ctrl+alt+b");
  EXPECT_EQ(log_.WaitFor(4).back(), kActionPrevious);
  Press("ctrl+alt+y");
  EXPECT_EQ(log_.WaitFor(5).back(), kActionNext);
}

}  // namespace
}  // namespace lyravox
