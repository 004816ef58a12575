#include "app/command_line.h"

#include "config/options.h"
#include "engine/player.h"
#include "platform/clock.h"
#include "platform/text/encoding.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

bool IsProgramArgument(std::u16string_view argument) { return HasExtension(argument, u"exe"); }

std::vector<std::u16string> FileArguments(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::u16string argument = Utf8ToUtf16(argv[i]);
    if (argument.empty() || IsProgramArgument(argument)) continue;
    // Desktops pass local files as "file:" URIs (the entry's %U).
    if (auto local = LocalPathFromFileUri(argument)) argument = std::move(*local);
    arguments.push_back(ResolveLocation(argument, {}));
  }
  return arguments;
}

std::optional<std::u16string> ForwardedArgument(const std::vector<std::u16string>& arguments) {
  for (const std::u16string& argument : arguments)
    if (!IsProgramArgument(argument)) return argument;
  return std::nullopt;
}

CommandLineOpener::CommandLineOpener(PlaylistManager& manager, Player& player, Clock& clock)
    : manager_(manager), player_(player), clock_(clock) {}

Playlist& CommandLineOpener::DefaultList() {
  Playlist& list = manager_.DefaultList();
  // The player follows the played list (the manager tells the program; a
  // manager without that link, as in tests, is followed here).
  player_.SetPlaylist(&list);
  return list;
}

int CommandLineOpener::Add(Playlist& list, std::u16string_view path) {
  if (IsExistingFolder(path)) return AddFolder(list, path, TheOptions().scan_package_when_add_folder);
  return AddPath(list, path, true);
}

bool CommandLineOpener::GuardPassed() { return !guard_until_ms_ || clock_.NowMs() > *guard_until_ms_; }

void CommandLineOpener::ArmGuard() { guard_until_ms_ = clock_.NowMs() + kForwardGuardMs; }

int CommandLineOpener::OpenCommandLine(const std::vector<std::u16string>& arguments) {
  bool any = false;
  for (const std::u16string& argument : arguments) any = any || !IsProgramArgument(argument);
  if (!any) return -1;
  Playlist& list = DefaultList();
  int first = -1;
  for (const std::u16string& argument : arguments) {
    if (IsProgramArgument(argument)) continue;
    const int index = Add(list, argument);
    if (first < 0 && index >= 0) first = index;
  }
  if (first < 0 || player_.IsPlaying()) return first;
  list.SetCurrent(first);
  player_.Play();
  ArmGuard();
  return first;
}

int CommandLineOpener::OnCopyData(std::u16string_view path) {
  if (path.empty()) return -1;
  Playlist& list = DefaultList();
  int index;
  if (TheOptions().clear_playinglist_when_open) {
    // The list is emptied only for something that can take its place: a file
    // that cannot be added (a text file, a picture) leaves it as it was.
    Playlist incoming;
    {
      QuietAdditions quiet;
      index = Add(incoming, path);
    }
    if (index < 0) return index;
    list.Clear();
    for (const PlaylistEntry& e : incoming.Snapshot()) list.Append(e, false);
    NotifyEntriesAdded(list);
  } else {
    index = Add(list, path);
  }
  if (index < 0) return index;
  if (GuardPassed()) {
    list.SetCurrent(index);
    player_.PlayCurrent();
  }
  ArmGuard();
  return index;
}

}  // namespace lyravox
