// The lyravox executable. Until the windows exist it is a terminal player: it
// adds the files and folders named on the command line to a list, plays them
// through the real sound output and shows one line of progress.
// Keys: space pause/play, n next, p previous, s stop, left/right seek 5 s,
// +/- volume, m mute, q quit.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/version.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"

namespace lyravox {
namespace {

// Set only by the SIGINT and SIGTERM handlers; the key loop checks it on each pass, so an
// interrupt ends the run within about one key timeout.
std::atomic<bool> g_interrupted{false};

// Raw key input while the player runs; the terminal is restored on exit.
class RawTerminal {
 public:
  RawTerminal() {
    // When stdin is not a terminal or its settings cannot be read, the terminal is left alone and
    // active_ stays false, so Key only sleeps.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    // Without ICANON, keys arrive one at a time with no Enter; without ECHO they are not printed
    // over the status line.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // VMIN and VTIME of 0 make read return at once with whatever is there; poll does the waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  // The next key, or 0 after timeout_ms; arrows come as 'L' and 'R'.
  int Key(int timeout_ms) {
    // Sleeping for the timeout keeps the loop's pace when no keys can be read.
    if (!active_) {
      usleep(static_cast<useconds_t>(timeout_ms) * 1000);
      return 0;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return 0;
    unsigned char c[3] = {};
    const ssize_t n = read(STDIN_FILENO, c, sizeof c);
    // An arrow key sends ESC, '[' and then 'C' for right or 'D' for left; any other three-byte
    // escape gives 0.
    if (n == 3 && c[0] == 27 && c[1] == '[') return c[2] == 'C' ? 'R' : c[2] == 'D' ? 'L' : 0;
    return n >= 1 ? c[0] : 0;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

// Example: 3725000 ms is 3725 s, shown as "1:02:05"; 65000 ms is "1:05". Negative times show as
// 0:00.
std::string Clock(int32_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  const int s = ms / 1000;
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

std::string NowPlaying(Playlist& list) {
  const int index = list.CurrentIndex();
  auto entry = list.CopyAt(index);
  if (!entry) return {};
  std::u16string name = entry->DisplayText(1);
  // Without a title, the file's name after the last "/" or "\" is shown instead.
  if (entry->title.empty()) {
    const size_t slash = entry->path.find_last_of(u"/\\");
    name = slash == std::u16string::npos ? entry->path : entry->path.substr(slash + 1);
  }
  std::string text = Utf16ToUtf8(name);
  // Longer names are cut to 45 bytes plus "...", 48 in all.
  if (text.size() > 48) text = text.substr(0, 45) + "...";
  // The position is 1-based, e.g. "[3/10] name"; with no current entry the text is empty.
  return "[" + std::to_string(index + 1) + "/" + std::to_string(list.Count()) + "] " + text;
}

int Run(int argc, char** argv) {
  std::printf("%s %s (build %s)\n", kProgramName, ProgramVersion(), BuildStamp().c_str());
  if (argc < 2) {
    std::printf("usage: lyravox FILE|FOLDER...\n");
    return 0;
  }
  SetUiThread();
  Playlist list;
  RegisterDurationMeasurer();
  // The duration scan measures the entries of this one list.
  SetDurationTargets([&list] { return std::vector<Playlist*>{&list}; });
  for (int i = 1; i < argc; ++i) {
    const std::u16string path = ResolveLocation(Utf8ToUtf16(argv[i]), {});
    if (IsExistingFolder(path)) AddFolder(list, path, true);
    else AddPath(list, path, true);
  }
  if (list.Count() == 0) {
    std::fprintf(stderr, "Nothing to play.\n");
    return 1;
  }
  // The handlers only set the flag; the loop does the stopping.
  std::signal(SIGINT, [](int) { g_interrupted = true; });
  std::signal(SIGTERM, [](int) { g_interrupted = true; });

  Player& player = Player::Instance();
  player.SetPlaylist(&list);
  // The player reports to a window; this one answers every message with 0, and DispatchMessages in
  // the loop delivers them.
  const WindowId window = RegisterWindow([](uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; });
  player.SetNotifyWindow(window);
  player.PlayCurrent();
  player.StartThread();
  {
    // The terminal is restored when this block ends, before the final newline and teardown.
    RawTerminal terminal;
    std::printf("space pause  n next  p previous  s stop  <- -> seek  +/- volume  m mute  q quit\n");
    bool quit = false;
    while (!quit && !g_interrupted) {
      DispatchMessages();
      // The 200 ms wait for a key also sets how often the status line is redrawn.
      switch (terminal.Key(200)) {
        case ' ': player.IsPlaying() ? player.Pause() : player.Play(); break;
        case 'n': player.Next(true); break;
        case 'p': player.Previous(); break;
        case 's': player.Stop(); break;
        case 'R': player.Seek(player.Position() + 5000); break;
        case 'L': player.Seek(std::max(0, player.Position() - 5000)); break;
        case '+': case '=': player.SetVolume(player.Volume() + 5); break;
        case '-': player.SetVolume(player.Volume() - 5); break;
        case 'm': player.SetMute(!player.Mute()); break;
        case 'q': quit = true; break;
        default: break;
      }
      // "paused " carries a space so that all three states have the same width.
      const char* state = !player.IsOpen() ? "stopped" : player.IsPlaying() ? "playing" : "paused ";
      // "\r" and "\033[K" return to the line's start and clear it, so the status updates in place
      // on one line.
      std::printf("\r\033[K%s %s  %s / %s  vol %d%s  [%s]", state, NowPlaying(list).c_str(), Clock(player.Position()).c_str(),
                  Clock(player.Length()).c_str(), player.Volume(), player.Mute() ? " (mute)" : "",
                  AudioOutput::Default().SinkKind().c_str());
      std::fflush(stdout);
      if (player.Idle() && !player.IsOpen()) quit = true;  // the list has ended (or was stopped)
    }
  }
  std::printf("\n");
  // The player's thread stops before its window is unregistered and before the audio output shuts
  // down.
  player.StopThread();
  UnregisterWindow(window);
  StopDurationScan();
  AudioOutput::Default().Shutdown();
  return 0;
}

}  // namespace
}  // namespace lyravox

int main(int argc, char** argv) { return lyravox::Run(argc, argv); }
