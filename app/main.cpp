// The lyravox executable. Until the windows exist it is a terminal player: the
// files and folders named on the command line go to the default list, play
// through the real sound output and show one line of progress; the lists and
// settings are kept in the data folder. Only one instance runs: a later start
// hands its first file to it and leaves.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/command_line.h"
#include "app/terminal_player.h"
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
  std::printf("usage: lyravox FILE|FOLDER...\n"
              "  Adds the files and folders to the list \"[默认]\" and plays them; a running\n"
              "  LyraVox takes the first one instead. Without arguments the saved list plays\n"
              "  when launch_play=\"1\" is set in %s.\n"
              "  Keys: %s\n",
              (DataRoot() / "lyravox.cfg").c_str(), TerminalPlayer::KeyHelp());
}

// Another instance runs: hand it the first file and leave.
int ForwardToRunningInstance(const SingleInstance& instance, const std::vector<std::u16string>& arguments) {
  const std::optional<std::u16string> argument = ForwardedArgument(arguments);
  if (!argument) {
    std::fprintf(stderr, "LyraVox is running already.\n");
    return -1;
  }
  if (!instance.Forward(kCopyDataOpenFile, *argument))
    std::fprintf(stderr, "LyraVox is running already but did not answer.\n");
  return -1;
}

int Run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      PrintUsage();
      return 0;
    }
  }
  // A mistyped name would only become a dead entry in the saved list.
  std::vector<std::u16string> given = FileArguments(argc, argv);
  std::vector<std::u16string> arguments;
  for (std::u16string& argument : given) {
    if (argument.starts_with(u"/") && !IsExistingFile(argument) && !IsExistingFolder(argument)) {
      std::fprintf(stderr, "lyravox: not found: %s\n", Utf16ToUtf8(argument).c_str());
      continue;
    }
    arguments.push_back(std::move(argument));
  }
  if (!given.empty() && arguments.empty()) {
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

  std::printf("%s %s (build %s)\n", kProgramName, ProgramVersion(), BuildStamp().c_str());
  Player& player = Player::Instance();
  Application app(player, RealClock());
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
    app.SetRelay([&terminal](uint32_t msg, uintptr_t, intptr_t) { terminal.OnMessage(msg); });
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
    app.SetRelay({});
  }
  app.Shutdown();
  AudioOutput::Default().Shutdown();
  return status;
}

}  // namespace
}  // namespace lyravox

int main(int argc, char** argv) { return lyravox::Run(argc, argv); }
