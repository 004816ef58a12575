// The lyravox executable: the player with its windows, or with --terminal (or
// where no display is reachable) a terminal player that shows one line of
// progress. The files and folders named on the command line go to the default
// list and play; the lists and settings are kept in the data folder. Only one
// instance runs: a later start hands its first file to it and leaves.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/command_line.h"
#include "app/terminal_player.h"
#include "app/windowed_program.h"
#include "platform/messages.h"
#include "io/version.h"
#include "config/options.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/ipc/single_instance.h"
#include "platform/text/encoding.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {
namespace {

volatile std::sig_atomic_t g_signalled = 0;

void OnSignal(int signal) {
  g_signalled = 1;
  WakeMessageLoop();  // a write to an eventfd: safe in a handler, on any thread
  std::signal(signal, SIG_DFL);  // a second one ends the program at once
}

void PrintUsage() {
  std::printf("usage: lyravox [--terminal] [FILE|FOLDER...]\n"
              "  Adds the files and folders to the list \"[默认]\" and plays them; a running\n"
              "  LyraVox takes the first one instead.\n"
              "  --terminal: no windows; without arguments the saved list plays when\n"
              "  launch_play=\"1\" is set in %s.\n"
              "  Keys in the terminal: %s\n",
              (DataRoot() / "lyravox.cfg").c_str(), TerminalPlayer::KeyHelp());
}

// Another instance runs: hand it the first file (none: an empty one, which
// only brings its windows forward) and leave.
int ForwardToRunningInstance(const SingleInstance& instance, const std::vector<std::u16string>& arguments) {
  const std::optional<std::u16string> argument = ForwardedArgument(arguments);
  if (!instance.Forward(kCopyDataOpenFile, argument.value_or(u"")))
    std::fprintf(stderr, "LyraVox is running already but did not answer.\n");
  else if (!argument)
    std::fprintf(stderr, "LyraVox is running already.\n");
  return -1;
}

int Run(int argc, char** argv) {
  bool terminal = false;
  std::vector<char*> files = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      PrintUsage();
      return 0;
    }
    if (a == "--terminal")
      terminal = true;
    else
      files.push_back(argv[i]);
  }
  if (!terminal && !DisplayAvailable()) {
    std::fprintf(stderr, "lyravox: no display here; playing in the terminal\n");
    terminal = true;
  }
  // A mistyped name would only become a dead entry in the saved list.
  std::vector<std::u16string> given = FileArguments(static_cast<int>(files.size()), files.data());
  std::vector<std::u16string> arguments;
  for (std::u16string& argument : given) {
    if (argument.starts_with(u"/") && !IsExistingFile(argument) && !IsExistingFolder(argument)) {
      std::fprintf(stderr, "lyravox: not found: %s\n", Utf16ToUtf8(argument).c_str());
      continue;
    }
    arguments.push_back(std::move(argument));
  }
  if (terminal && !given.empty() && arguments.empty()) {
    std::fprintf(stderr, "Nothing to play.\n");
    return 1;
  }

  std::optional<SingleInstance> instance;
  if (auto folder = InstanceFolder()) {
    instance.emplace(*folder);
    switch (instance->Acquire()) {
      case SingleInstance::Role::kSecond: return ForwardToRunningInstance(*instance, arguments);
      case SingleInstance::Role::kError:
        std::fprintf(stderr, "lyravox: cannot watch for other starts in %s\n", folder->c_str());
        instance.reset();
        break;
      case SingleInstance::Role::kFirst: break;
    }
  }

  Player& player = Player::Instance();
  Application app(player, RealClock());
  if (!terminal) {
    if (!LoadWindowedSettings(app)) return 1;
    const int status = RunWindowed(app, arguments, instance ? &*instance : nullptr);
    AudioOutput::Default().Shutdown();
    return status;
  }

  std::printf("%s %s (build %s)\n", kProgramName, ProgramVersion(), BuildStamp().c_str());
  app.LoadSettings();
  if (arguments.empty() && !TheOptions().launch_play) {
    PrintUsage();
    return 0;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  const int opened = app.Start(arguments, instance ? &*instance : nullptr);
  int status = 0;
  if ((!arguments.empty() && opened < 0) || player.playlist()->Count() == 0) {
    std::fprintf(stderr, "Nothing to play.\n");
    status = 1;
  } else {
    TerminalPlayer terminal(app, /*exit_at_end=*/true);
    app.SetCopyDataHook([&terminal](uint32_t) { terminal.OnForwarded(); });
    std::printf("%s\n", TerminalPlayer::KeyHelp());
    app.RunMainLoop(
        [&]() -> int64_t {
          if (g_signalled) {
            app.RequestExit();
            return -1;
          }
          return terminal.Turn();
        },
        [&] { return terminal.InputFd(); });
    terminal.Finish();
    app.SetCopyDataHook({});
  }
  app.Shutdown();
  AudioOutput::Default().Shutdown();
  return status;
}

}  // namespace
}  // namespace lyravox

int main(int argc, char** argv) {
  // A fixed threshold: the large passing buffers (a list file and its parsed
  // tree, a decoded picture) are mapped apart and go back to the system when
  // freed. glibc's sliding threshold would move them into the heap, where the
  // long-lived entries loaded meanwhile keep their pages resident.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Tests that ask for pictures (SIGUSR1) and lists (SIGUSR2) may ask before
  // the windows listen: until then the signals are ignored, not fatal.
  if (std::getenv("LYRAVOX_SNAPSHOT_DIR")) {
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, SIG_IGN);
  }
  return lyravox::Run(argc, argv);
}
