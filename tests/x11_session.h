#pragma once
// What the tests on a real X server share: one Xvfb for the whole test
// program (Qt connects to one display per process), child processes, and
// waiting while the windows go on handling their events.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace lyravox::test {

// Starts argv[0] from PATH; -1 when it cannot be started.
pid_t Spawn(std::vector<std::string> argv, posix_spawn_file_actions_t* actions = nullptr);
// SIGTERM, then waits; pid becomes -1.
void StopProcess(pid_t& pid);

class XvfbEnvironment : public ::testing::Environment {
 public:
  explicit XvfbEnvironment(std::vector<std::string> tools) : tools_(std::move(tools)) {}
  void SetUp() override;
  void TearDown() override { StopProcess(pid_); }

  // Empty when the display runs; otherwise why the tests skip.
  const std::string& why() const { return why_; }
  const std::string& display() const { return display_; }

 private:
  std::vector<std::string> tools_;  // besides Xvfb, what the tests run
  std::string why_;
  std::string display_;
  pid_t pid_ = -1;
};

// Registers the environment (at namespace scope, before the tests run).
XvfbEnvironment* AddXvfbEnvironment(std::vector<std::string> tools = {});

// Runs the user-interface loop for ms milliseconds.
void Pump(int ms);
// Runs a shell command to its end while the windows keep handling their events.
int RunWhilePumping(const std::string& command);

}  // namespace lyravox::test
