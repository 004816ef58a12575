/*
 * Starts one Xvfb server for the test program and points the display variables at it, and lets
 * tests run child processes while UI events keep flowing. SetUp checks each tool, spawns Xvfb with
 * a pipe's write end named by -displayfd, and reads the display number back; any failure leaves
 * why_ set so tests can skip.
 */
#include "tests/x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/ui_loop.h"

extern char** environ;

namespace lyravox::test {

pid_t Spawn(std::vector<std::string> argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

// Taking pid by reference resets the caller's copy, so a later call, as from TearDown after a
// failed SetUp, returns at once.
void StopProcess(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void XvfbEnvironment::SetUp() {
  for (const std::string& tool : tools_) {
    if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0) {
      why_ = tool + " is not installed";
      return;
    }
  }
  int fds[2];
  if (pipe(fds) != 0) {
    why_ = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Not the test's output: should the test die, an Xvfb left behind must not
  // keep CTest waiting on that pipe until the test times out.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-noreset", "-nolisten",
                "tcp"},
               &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed at once, so if Xvfb exits the read below sees end of file
  // instead of waiting.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    why_ = "Xvfb is not installed";
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each byte waits up to 10 s; a newline, end of file or silence ends the number, e.g. bytes
  // '1','0','\n' give ":10".
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    StopProcess(pid_);
    why_ = "Xvfb did not start within 10 s";
    return;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");
}

XvfbEnvironment* AddXvfbEnvironment(std::vector<std::string> tools) {
  return static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment(std::move(tools))));
}

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    ProcessUiEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int RunWhilePumping(const std::string& command) {
  pid_t pid = Spawn({"sh", "-c", command});
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) Pump(10);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lyravox::test
