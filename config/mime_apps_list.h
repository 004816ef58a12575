#pragma once
// freedesktop default applications: the XDG folders, one mimeapps.list file
// edited in place (unknown lines kept), and the default application of a MIME
// type as the desktop resolves it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

namespace fs = std::filesystem;

struct XdgDirs {
  fs::path data_home;                 // $XDG_DATA_HOME or ~/.local/share
  fs::path config_home;               // $XDG_CONFIG_HOME or ~/.config
  std::vector<fs::path> data_dirs;    // $XDG_DATA_DIRS or /usr/local/share:/usr/share
  std::vector<fs::path> config_dirs;  // $XDG_CONFIG_DIRS or /etc/xdg
  std::vector<std::string> desktops;  // $XDG_CURRENT_DESKTOP, lower case
  static XdgDirs FromEnvironment();

  // Where our own changes go: $XDG_CONFIG_HOME/mimeapps.list.
  fs::path UserMimeApps() const { return config_home / "mimeapps.list"; }
  // Every mimeapps.list in the order the desktop consults them.
  std::vector<fs::path> MimeAppsFiles() const;
  // Folders holding desktop entries, most important first.
  std::vector<fs::path> ApplicationFolders() const;
};

class MimeAppsList {
 public:
  static constexpr char kDefaults[] = "Default Applications";
  static constexpr char kAdded[] = "Added Associations";
  static constexpr char kRemoved[] = "Removed Associations";

  // A missing or unreadable file is an empty list.
  explicit MimeAppsList(fs::path path);
  const fs::path& path() const { return path_; }

  // The desktop ids listed for a MIME type in a group.
  std::vector<std::string> Get(std::string_view group, std::string_view mime) const;
  // Replaces the list (an empty list removes the line).
  void Set(std::string_view group, std::string_view mime, const std::vector<std::string>& ids);
  // Removes one id from a type's list; true when it was there.
  bool RemoveId(std::string_view group, std::string_view mime, std::string_view id);

  bool changed() const { return changed_; }
  // Atomic replace; creates the folder. Does nothing when unchanged.
  bool Save();

 private:
  int FindGroup(std::string_view group) const;  // line index of the header, -1
  int FindKey(int group_line, std::string_view key) const;

  fs::path path_;
  std::vector<std::string> lines_;
  bool changed_ = false;
};

// True when the desktop entry with this id exists in an application folder.
bool IsDesktopEntryInstalled(const XdgDirs& dirs, std::string_view desktop_id);
// The default application of a MIME type: the first installed id listed under
// "Default Applications" in the files of MimeAppsFiles(); nothing when none.
std::optional<std::string> DefaultApplication(const XdgDirs& dirs, std::string_view mime);

}  // namespace lyravox
