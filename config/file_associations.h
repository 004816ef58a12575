#pragma once
// File associations on a freedesktop system: one desktop entry
// ("lyravox.desktop") that opens files with the player, a shared-mime-info
// package of ours for the extensions the system knows no type for, and the
// user's default application per MIME type in $XDG_CONFIG_HOME/mimeapps.list.
// The application that was the default before is remembered per extension
// (the "previous class") so that dissociating restores it. Only files under
// the user's own XDG folders are written.
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/mime_apps_list.h"

namespace lyravox {

// One row of the settings page; a row without key is a spacer.
struct AssociationRow {
  int group;  // 1-4; 0 for spacers
  const char16_t* key;
  const char16_t* patterns;
  const char16_t* description;
};
std::span<const AssociationRow> AssociationRows();

// One extension: its row key, its icon kind and the MIME types it opens as
// (the first is the one whose previous default is remembered).
struct AssociationExtension {
  const char16_t* key;
  const char16_t* ext;
  const char* icon;  // "AUDIO" or "PLAYLIST"
  std::vector<const char*> mime_types;
};
std::span<const AssociationExtension> AssociationExtensions();

inline constexpr char kDesktopId[] = "lyravox.desktop";
inline constexpr char16_t kClassPrefix[] = u"lyravox.";
// What the desktop passes: any number of files as URIs.
inline constexpr char kDesktopExecArgument[] = "%U";
// The X11 class of the program's windows (WM_CLASS), which the entry names.
inline constexpr char kWindowClass[] = "lyravox";

// The desktop entry of the program: exec is the Exec key's program part,
// escaped as the key's value ("lyravox" for the installed entry).
std::string DesktopEntryText(std::string_view exec);
// Our shared-mime-info package as installed with the program: the types the
// system lacks and the extensions it does not list, without icons.
std::string InstalledMimePackageText();
// The program's desktop entry installed in $XDG_DATA_DIRS, if any.
std::optional<fs::path> InstalledDesktopEntry(const XdgDirs& dirs);

class FileAssociations {
 public:
  // The XDG folders are read from the environment on each call, so tests can
  // point them at temporary folders.
  FileAssociations() = default;

  // The program the desktop entry starts (default: the running executable's
  // folder + "lyravox").
  void SetExecutable(const fs::path& exe);
  fs::path Executable() const;

  // The default application of every MIME type of ext is ours.
  bool IsAssociated(std::u16string_view ext) const;
  // Every extension of the key is associated.
  bool IsKeyAssociated(std::u16string_view key) const;
  // Associates or dissociates every extension of the key (letter case ignored),
  // then refreshes the desktop's caches. False when a file could not be written.
  bool SetKey(std::u16string_view key, bool on);

  bool Associate(std::u16string_view ext);
  bool Dissociate(std::u16string_view ext);

  // The previous-class list, as the configuration stores it.
  std::vector<PreviousClass> PreviousClasses() const;
  // Loading from the configuration: an extension already listed takes the new
  // value; another one is added when it is one of ours and still associated.
  void LoadPreviousClasses(const std::vector<PreviousClass>& pairs);
  void ClearPreviousClasses();

  // Writes the program's icons (config/association_icons.h), the desktop entry
  // and our MIME package when they differ from what is on disk, running
  // update-desktop-database / update-mime-database then. The package gives the
  // types whose default application is ours the "AUDIO" or "PLAYLIST" icon; it
  // is brought up to date after every change of the associations. Where the
  // program is installed (InstalledDesktopEntry), that entry and its icons
  // serve: only the package is written, and an unchanged entry of ours in the
  // user's folder, which would hide the installed one, is removed.
  bool InstallDesktopFiles();

 private:
  bool AssociateLocked(const XdgDirs& dirs, const AssociationExtension& row);
  bool DissociateLocked(const XdgDirs& dirs, const AssociationExtension& row);

  mutable std::mutex mutex_;
  std::vector<PreviousClass> previous_;
  fs::path executable_;
};

FileAssociations& TheAssociations();

}  // namespace lyravox
