// The lyravox executable as a user starts it: the saved default list, the hand-
// over from a second start, and the shutdown on 'q' and on signals. Every run
// has its own data and runtime folders and the null sound output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "config/configuration.h"
#include "platform/fs/paths.h"
#include "tests/app/entry_util.h"
#include "tests/test_util.h"

extern char** environ;

namespace lyravox {
namespace {

// One run of the program with pipes for its input and output.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    // The terminal player: these tests drive it through its standard input.
    std::vector<std::string> arg_strings = {LYRAVOX_PROGRAM, "--terminal"};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = env;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);  // the first of a name wins
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      if (chdir(cwd.c_str()) != 0) _exit(120);
      execve(argv[0], argv.data(), envp.data());
      _exit(121);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
  }

  void Send(const std::string& keys) { ASSERT_EQ(write(input_, keys.data(), keys.size()), ssize_t(keys.size())); }
  void Signal(int signal) { kill(pid_, signal); }

  // Reads the output until text appears or the program ends; a hang guard, not a timing.
  bool WaitForOutput(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up || !ReadSome()) return false;
    }
    return true;
  }
  // The exit status (255 for -1).
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1000;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string output;

 private:
  bool ReadSome() {
    if (output_ < 0) return false;
    pollfd p{output_, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int input_ = -1;
  int output_ = -1;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    fs::create_directories(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    fs::create_directories(dir_ / "home");
    env_ = {"XDG_DATA_HOME=" + (dir_ / "data").string(), "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            "HOME=" + (dir_ / "home").string(), "LYRAVOX_AUDIO=null"};
    root_ = dir_ / "data" / "Lyravox";
  }
  std::unique_ptr<Program> Start(const std::vector<std::string>& args) {
    return std::make_unique<Program>(args, env_, dir_.path());
  }
  int Run(const std::vector<std::string>& args, std::string* output = nullptr) {
    Program p(args, env_, dir_.path());
    const int status = p.Wait();
    if (output) *output = p.output;
    return status;
  }
  std::vector<std::u16string> SavedPaths() {
    std::vector<std::u16string> paths;
    for (const auto& e : test::SavedDefaultList(root_)) paths.push_back(e.path);
    return paths;
  }
  std::u16string Path(const std::string& rel) { return U16FromPath(dir_ / rel); }

  test::TempDir dir_;
  std::vector<std::string> env_;
  fs::path root_;
};

TEST_F(ProgramTest, PlayingAFileTwiceKeepsOneEntryInTheSavedDefaultList) {
  test::WriteSilentWav(dir_ / "a.wav", 300);
  std::string output;
  EXPECT_EQ(Run({"a.wav"}, &output), 0) << output;
  EXPECT_NE(output.find("playing [1/1] a"), std::string::npos) << output;
  EXPECT_EQ(Run({(dir_ / "a.wav").string()}, &output), 0) << output;
  EXPECT_EQ(SavedPaths(), std::vector<std::u16string>{Path("a.wav")});

  EXPECT_EQ(Run({"missing.wav"}, &output), 1);
  EXPECT_NE(output.find("Nothing to play"), std::string::npos) << output;
  EXPECT_EQ(SavedPaths(), std::vector<std::u16string>{Path("a.wav")});
}

TEST_F(ProgramTest, WithoutFilesTheSavedListPlaysOnlyWhenLaunchPlayIsSet) {
  test::WriteSilentWav(dir_ / "a.wav", 300);
  ASSERT_EQ(Run({"a.wav"}), 0);
  std::string output;
  EXPECT_EQ(Run({}, &output), 0);
  EXPECT_NE(output.find("usage: lyravox"), std::string::npos) << output;
  EXPECT_EQ(output.find("playing"), std::string::npos) << output;

  Configuration config;
  ASSERT_TRUE(ReadConfigurationFile(root_ / "lyravox.cfg", config));
  config.options.launch_play = true;
  ASSERT_TRUE(WriteConfigurationFile(root_ / "lyravox.cfg", config));
  EXPECT_EQ(Run({}, &output), 0);
  EXPECT_NE(output.find("playing [1/1] a"), std::string::npos) << output;
}

TEST_F(ProgramTest, ASecondStartHandsOverItsFirstFileAndLeaves) {
  test::WriteSilentWav(dir_ / "long.wav", 60000);
  test::WriteSilentWav(dir_ / "b.wav", 300);
  test::WriteSilentWav(dir_ / "c.wav", 300);
  auto first = Start({"long.wav"});
  ASSERT_TRUE(first->WaitForOutput("playing")) << first->output;

  // Relative to the second start's folder, after the program's own path.
  std::string output;
  EXPECT_EQ(Run({"/opt/LyraVox/LYRAVOX.EXE", "b.wav", "c.wav"}, &output), 255) << output;
  EXPECT_EQ(Run({}, &output), 255) << output;
  EXPECT_NE(output.find("running already"), std::string::npos) << output;

  // Volume up twice, then quit: the configuration keeps the player's value.
  first->Send("++q");
  EXPECT_EQ(first->Wait(), 0) << first->output;
  EXPECT_EQ(SavedPaths(), (std::vector<std::u16string>{Path("long.wav"), Path("b.wav")}));
  Configuration config;
  ASSERT_TRUE(ReadConfigurationFile(root_ / "lyravox.cfg", config));
  EXPECT_EQ(config.player.volume, 98);
  EXPECT_FALSE(fs::exists(dir_ / "run" / "lyravox.sock"));
}

TEST_F(ProgramTest, InterruptAndTerminateRunTheShutdown) {
  test::WriteSilentWav(dir_ / "long.wav", 60000);
  for (int signal : {SIGINT, SIGTERM}) {
    fs::remove_all(root_);
    auto program = Start({"long.wav"});
    ASSERT_TRUE(program->WaitForOutput("playing")) << program->output;
    program->Signal(signal);
    EXPECT_EQ(program->Wait(), 0) << signal << program->output;
    // The shutdown writes both files (the saver may have before it).
    EXPECT_TRUE(fs::exists(root_ / "lyravox.cfg")) << signal;
    EXPECT_EQ(SavedPaths(), std::vector<std::u16string>{Path("long.wav")}) << signal;
  }
}

TEST_F(ProgramTest, AKillLosesNothingOlderThanTheLastFewSeconds) {
  test::WriteSilentWav(dir_ / "long.wav", 60000);
  test::WriteSilentWav(dir_ / "b.wav", 300);
  for (int round = 0; round < 2; ++round) {
    auto program = Start({"long.wav"});
    ASSERT_TRUE(program->WaitForOutput("playing")) << program->output;
    if (round == 0) {
      // A file handed over by a second start, the volume down twice, mute.
      EXPECT_EQ(Run({"b.wav"}), 255);
      program->Send("--m");
    }
    // Changes are on disk within two seconds; then nothing more is asked of it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    program->Signal(SIGKILL);
    EXPECT_EQ(program->Wait(), -SIGKILL) << round << program->output;
    EXPECT_EQ(SavedPaths(), (std::vector<std::u16string>{Path("long.wav"), Path("b.wav")})) << round;
    Configuration config;
    ASSERT_TRUE(ReadConfigurationFile(root_ / "lyravox.cfg", config)) << round;
    EXPECT_EQ(config.player.volume, 78) << round;
    EXPECT_TRUE(config.player.mute) << round;
    // The second start found the list the first one named: no new list file.
    EXPECT_FALSE(fs::exists(root_ / "Playlist" / "user0002.lvx")) << round;
  }
}

}  // namespace
}  // namespace lyravox
