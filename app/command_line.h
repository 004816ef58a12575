#pragma once
// Files and folders named on the command line, at start-up and when a second
// start hands its argument over: they go to the default list "[默认]", and the
// first one added plays unless something plays already.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

class Clock;
class Player;
class Playlist;
class PlaylistManager;

// The copy-data number that carries a path to the running instance.
inline constexpr uint32_t kCopyDataOpenFile = 241;

// The program's own path as some shells pass it: a name ending in ".exe",
// letter case ignored. Never a file to add.
bool IsProgramArgument(std::u16string_view argument);

// argv[1..] as UTF-16, without the program arguments, each made absolute
// against the current folder (a running instance has a folder of its own);
// "file:" URIs of this machine become their paths.
std::vector<std::u16string> FileArguments(int argc, const char* const* argv);

// What a second start forwards: the first file argument, if any.
std::optional<std::u16string> ForwardedArgument(const std::vector<std::u16string>& arguments);

class CommandLineOpener {
 public:
  // A forwarded file plays only when this long has passed since the last one
  // (a file manager that starts one instance per selected file).
  static constexpr int64_t kForwardGuardMs = 1000;

  CommandLineOpener(PlaylistManager& manager, Player& player, Clock& clock);

  // Start-up: every argument goes to the default list (folders with archives
  // when "scan_package_when_add_folder" is set, files de-duplicated); the
  // first one added becomes current and plays (command 1) unless the player
  // plays already. Returns that entry's index, -1 when nothing was added.
  int OpenCommandLine(const std::vector<std::u16string>& arguments);

  // A path forwarded by a second start: as above for one path, after emptying
  // the default list when "clear_playinglist_when_open" is set; it plays
  // (command 10) unless another one arrived within the guard time.
  int OnCopyData(std::u16string_view path);

 private:
  Playlist& DefaultList();
  int Add(Playlist& list, std::u16string_view path);
  bool GuardPassed();
  void ArmGuard();

  PlaylistManager& manager_;
  Player& player_;
  Clock& clock_;
  std::optional<int64_t> guard_until_ms_;
};

}  // namespace lyravox
