#pragma once
// The terminal face of the program until the windows exist: single keys drive
// the player, one status line shows what plays. Keys: space pause/play, n next,
// p previous, s stop, left/right seek 5 s, +/- volume, m mute, q quit. Keys
// also come from a pipe (one character each) when standard input is not a
// terminal.
#include <cstdint>
#include <string>

#include <termios.h>

#include "platform/event_hub.h"

namespace lyravox {

class Application;

class TerminalPlayer {
 public:
  // exit_at_end: leave when the list has played to its end.
  TerminalPlayer(Application& app, bool exit_at_end);
  ~TerminalPlayer();
  TerminalPlayer(const TerminalPlayer&) = delete;
  TerminalPlayer& operator=(const TerminalPlayer&) = delete;

  // One pass of the main loop: a waiting key, the status line, the end.
  // Returns the milliseconds until the status line needs the next pass (-1:
  // not before a key or a message).
  int64_t Turn();
  // Standard input while it is open, for the main loop to wait on; else -1.
  int InputFd() const;
  // Another start forwarded something: a file from it plays after a stop too.
  void OnForwarded() { stopped_by_user_ = false; }
  // Ends the status line before other output.
  void Finish();

  static const char* KeyHelp();

 private:
  int ReadKey();
  void HandleKey(int key);
  void ShowStatus();

  Application& app_;
  bool exit_at_end_;
  bool stopped_by_user_ = false;
  // Standard input: raw mode on a terminal, plain reads from a pipe, nothing
  // after its end.
  bool input_open_ = true;
  bool raw_ = false;
  termios saved_{};
  bool tty_output_ = false;
  std::string last_line_;
  bool status_shown_ = false;
  Subscription new_version_;
};

}  // namespace lyravox
