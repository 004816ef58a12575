#include "app/terminal_player.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "platform/clock.h"
#include "online/update_check.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

constexpr int64_t kCommandRecheckMs = 100;

std::string TimeText(int32_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  const int s = ms / 1000;
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

std::string NowPlaying(Playlist* list) {
  if (!list || list->Count() == 0) return "(empty list)";
  const int index = list->CurrentIndex();
  auto entry = list->CopyAt(index);
  if (!entry) return {};
  std::u16string name = BuildDisplayText(*entry, PlaylistEntry::GlobalDisplayMode());
  if (entry->title.empty()) {
    const size_t slash = entry->path.find_last_of(u"/\\");
    name = slash == std::u16string::npos ? entry->path : entry->path.substr(slash + 1);
  }
  std::string text = Utf16ToUtf8(name);
  if (text.size() > 48) {
    size_t cut = 45;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    text = text.substr(0, cut) + "...";
  }
  return "[" + std::to_string(index + 1) + "/" + std::to_string(list->Count()) + "] " + text;
}

}  // namespace

const char* TerminalPlayer::KeyHelp() {
  return "space pause  n next  p previous  s stop  <- -> seek  +/- volume  m mute  q quit";
}

TerminalPlayer::TerminalPlayer(Application& app, bool exit_at_end) : app_(app), exit_at_end_(exit_at_end) {
  tty_output_ = isatty(STDOUT_FILENO);
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  new_version_ = Events<NewVersionFound>().Subscribe([this](const NewVersionFound&) {
    Finish();
    std::printf("软件已有更新 (a newer version of LyraVox is available)\n");
  });
}

TerminalPlayer::~TerminalPlayer() {
  if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

int TerminalPlayer::ReadKey() {
  if (!input_open_) return 0;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return 0;
  if (p.revents & POLLNVAL) {
    input_open_ = false;
    return 0;
  }
  unsigned char c[3] = {};
  // A terminal delivers an arrow's escape sequence at once; a pipe gives one
  // key at a time.
  const ssize_t n = read(STDIN_FILENO, c, raw_ ? sizeof c : 1);
  if (n <= 0) {
    input_open_ = false;  // the end of a pipe or of /dev/null
    return 0;
  }
  if (n == 3 && c[0] == 27 && c[1] == '[') return c[2] == 'C' ? 'R' : c[2] == 'D' ? 'L' : 0;
  return c[0];
}

void TerminalPlayer::HandleKey(int key) {
  Player& player = app_.player();
  switch (key) {
    case ' ':
      stopped_by_user_ = false;
      player.IsPlaying() ? player.Pause() : player.Play();
      break;
    case 'n':
      stopped_by_user_ = false;
      player.Next(true);
      break;
    case 'p':
      stopped_by_user_ = false;
      player.Previous();
      break;
    case 's':
      stopped_by_user_ = true;  // a stop is not the end of the list: stay for a play
      player.Stop();
      break;
    case 'R': player.Seek(player.Position() + 5000); break;
    case 'L': player.Seek(std::max(0, player.Position() - 5000)); break;
    case '+': case '=': player.SetVolume(player.Volume() + 5); break;
    case '-': player.SetVolume(player.Volume() - 5); break;
    case 'm': player.SetMute(!player.Mute()); break;
    case 'q': app_.RequestExit(); break;
    default: break;
  }
}

void TerminalPlayer::ShowStatus() {
  Player& player = app_.player();
  const char* state = !player.IsOpen() ? "stopped" : player.IsPlaying() ? "playing" : "paused ";
  const std::string what = NowPlaying(player.playlist());
  if (!tty_output_) {
    // A log, not a display: one line whenever the track or the state changes
    // (not while a command is on its way).
    if (!player.IsOpen() && !player.Idle()) return;
    std::string line = std::string(state) + " " + what;
    if (line != last_line_) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      last_line_ = std::move(line);
    }
    return;
  }
  char line[1024];
  std::snprintf(line, sizeof line, "\r\033[K%s %s  %s / %s  vol %d%s  [%s]", state, what.c_str(),
                TimeText(player.Position()).c_str(), TimeText(player.Length()).c_str(), player.Volume(),
                player.Mute() ? " (mute)" : "", AudioOutput::Default().SinkKind().c_str());
  if (status_shown_ && line == last_line_) return;  // the terminal already shows it
  std::fputs(line, stdout);
  std::fflush(stdout);
  last_line_ = line;
  status_shown_ = true;
}

int64_t TerminalPlayer::Turn() {
  if (const int key = ReadKey()) HandleKey(key);
  ShowStatus();
  Player& player = app_.player();
  // The list has played to its end (or nothing in it could be opened).
  if (exit_at_end_ && !stopped_by_user_ && player.Idle() && !player.IsOpen()) app_.RequestExit();
  // The player reports its state changes; between them only the clock on the
  // status line moves, once a second, and a command on its way is looked at
  // again soon.
  if (!player.IsOpen() && !player.Idle()) return kCommandRecheckMs;
  if (tty_output_ && player.IsOpen() && player.IsPlaying())
    return std::clamp<int64_t>(1000 - player.Position() % 1000, 20, 1000);
  return -1;
}

int TerminalPlayer::InputFd() const { return input_open_ ? STDIN_FILENO : -1; }

void TerminalPlayer::Finish() {
  if (!status_shown_) return;
  std::printf("\n");
  std::fflush(stdout);
  status_shown_ = false;
}

}  // namespace lyravox
