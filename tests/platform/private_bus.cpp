/*
 * Test helpers that run outside programs as child processes and poll them while the caller's loop
 * keeps turning. ChildProcess spawns argv with stdin from /dev/null and stdout and stderr into
 * nonblocking pipes; output is gathered only when Running or Kill is called, so callers poll it
 * through PumpUntil, which also reaps the child. RunPumping joins these steps. PrivateBus starts
 * dbus-daemon on a socket in a fresh temporary folder and exports the address it prints.
 * BusMonitor runs dbus-monitor and splits its text into messages at unindented header lines.
 */
#include "tests/platform/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

// posix_spawn is handed this process's environment, so children see DBUS_SESSION_BUS_ADDRESS once
// PrivateBus has set it.
extern char** environ;

namespace lyravox::test {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current folder: "/a::/b" tries /a/name, ./name, then /b/name.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, int limit_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    // The deadline is checked only between pumps, so one slow pump can run past it.
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int out[2], err[2];
  // On any early return pid_ stays -1, so Started() is false.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on descriptors 1 and 2 only, so the child keeps just those ends and
  // other children never inherit the pipes.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends, so read reports end of file once the child's copies close.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  // Nonblocking reads let Drain stop when a pipe is empty instead of waiting for the child.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  Kill();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::Drain() {
  char buffer[4096];
  for (auto [fd, text] : {std::pair{out_fd_, &out_}, std::pair{err_fd_, &err_}}) {
    if (fd < 0) continue;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<size_t>(n));
  }
}

bool ChildProcess::Running() {
  Drain();
  if (pid_ <= 0) return false;
  int status = 0;
  // waitpid with WNOHANG gives 0 while the child lives; anything but its pid counts as still
  // running.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A second drain catches output written just before the exit.
  Drain();
  return false;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  // After SIGTERM the blocking waitpid reaps the child; exit_code_ keeps -1.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  Drain();
}

int RunPumping(const std::vector<std::string>& argv, const std::function<void()>& pump, std::string* out,
               std::string* err) {
  ChildProcess child(argv);
  if (!child.Started()) return -1;
  const bool ended = PumpUntil([&] { return !child.Running(); }, pump);
  if (!ended) child.Kill();
  if (out) *out = child.Out();
  if (err) *err = child.Err();
  return ended ? child.ExitCode() : -1;
}

PrivateBus::PrivateBus() {
  const std::string daemon = FindProgram("dbus-daemon");
  if (daemon.empty()) {
    why_ = "dbus-daemon is not installed";
    return;
  }
  // mkdtemp rewrites the X's in place, so pattern then holds the created folder's name.
  char pattern[] = "/tmp/lyravox-bus-XXXXXX";
  if (!mkdtemp(pattern)) {
    why_ = "no temporary folder";
    return;
  }
  dir_ = pattern;
  daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      daemon, "--session", "--nofork", "--nopidfile", "--print-address=1", "--address=unix:path=" + dir_ + "/bus"});
  // The daemon prints its address once it listens.
  PumpUntil([&] { return !daemon_->Running() || daemon_->Out().find('\n') != std::string::npos; }, [] {}, 10000);
  const std::string printed = daemon_->Out();
  if (printed.find('\n') == std::string::npos) {
    why_ = "dbus-daemon did not start: " + daemon_->Err();
    return;
  }
  // The address is the first printed line without its newline.
  address_ = printed.substr(0, printed.find('\n'));
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  // The daemon is stopped before its socket file and folder are removed.
  daemon_.reset();
  if (!address_.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (!dir_.empty()) {
    unlink((dir_ + "/bus").c_str());
    rmdir(dir_.c_str());
  }
}

std::vector<std::string> MonitoredMessage::ChangedNames() const {
  // dbus-monitor indents the changed map's entries by 6 and their keys by 9.
  std::vector<std::string> names;
  // The bound keeps a key line after each entry line. Example: a key line of nine spaces followed
  // by string "Volume" yields Volume.
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] != "      dict entry(") continue;
    const std::string& key = body[i + 1];
    const std::string prefix = "         string \"";
    if (key.rfind(prefix, 0) == 0 && key.size() > prefix.size() + 1)
      names.push_back(key.substr(prefix.size(), key.size() - prefix.size() - 1));
  }
  return names;
}

std::string MonitoredMessage::Text() const {
  std::string text;
  for (const std::string& line : body) text += line + "\n";
  return text;
}

BusMonitor::BusMonitor(const std::string& address, const std::vector<std::string>& rules)
    : child_([&] {
        // When dbus-monitor is missing, argv[0] is empty and the spawn fails, so the child never
        // runs.
        std::vector<std::string> argv{FindProgram("dbus-monitor"), "--address", address};
        argv.insert(argv.end(), rules.begin(), rules.end());
        return argv;
      }()) {}

bool BusMonitor::WaitReady(const std::function<void()>& pump) {
  // Having become a monitor, it loses its own name and says so.
  return PumpUntil([&] { return !child_.Running() || child_.Out().find("member=NameLost") != std::string::npos; },
                   pump, 10000) &&
         child_.Out().find("member=NameLost") != std::string::npos;
}

std::vector<MonitoredMessage> BusMonitor::Messages() {
  // Called for its drain, so the latest output is parsed.
  child_.Running();
  std::vector<MonitoredMessage> messages;
  std::stringstream lines(child_.Out());
  std::string line;
  bool started = false;
  while (std::getline(lines, line)) {
    // Unindented lines are headers; everything up to and including the NameLost header is the
    // monitor's own start-up and is skipped.
    if (!line.empty() && line[0] != ' ') {
      if (!started) {
        started = line.find("member=NameLost") != std::string::npos;
        continue;
      }
      messages.push_back({line, {}});
    } else if (started && !messages.empty()) {
      messages.back().body.push_back(line);
    }
  }
  return messages;
}

}  // namespace lyravox::test
