#pragma once
// Helpers for the locations that playlists, sheets and folders name: splitting
// them into folder, name and stem, and completing relative ones against the
// folder of the file that names them (never through the current directory).
#include <optional>
#include <string>
#include <string_view>

namespace lyravox {

// The part up to and including the last "/" or "\"; empty when none. A ":" is
// part of a name here ("Disc 1: Live.cue").
std::u16string_view FolderPart(std::u16string_view path);
// The part after it.
std::u16string_view NamePart(std::u16string_view path);
// The name without its extension (up to the last "." of the name).
std::u16string_view StemPart(std::u16string_view path);

// Whether location starts with a URL scheme ("http://", "mms://").
bool HasUrlScheme(std::u16string_view location);

// The location made absolute for this system:
// - kept as it is when empty, starting with "/", written on Windows with a
//   drive or a server (IsWindowsPath), or a URL;
// - a drive-less rooted path written on Windows ("\music\a.mp3") is completed
//   against the nearest of base_folder and its parents where it exists, else
//   against base_folder itself;
// - any other relative path is completed against base_folder (the current
//   directory when base_folder is empty).
// Backslashes become slashes in completed paths. A path written with
// backslashes was made on Windows, so when it does not exist as written it is
// looked up with letter case ignored.
std::u16string ResolveLocation(std::u16string_view location, std::u16string_view base_folder);

// The local path of a "file:" URI ("file:///home/u/%E6%AD%8C.mp3",
// "file://localhost/...", "file:/..."), percent escapes decoded as UTF-8; a
// drive URI ("file:///C:/Music/a.mp3") gives the Windows path. Nothing for
// other locations, other hosts and escapes that decode to NUL. A "%" that
// starts no escape is kept as it is.
std::optional<std::u16string> LocalPathFromFileUri(std::u16string_view location);

// The path as it exists on disk, each part that does not exist as written
// looked up with letter case ignored (names written on Windows); nothing when
// there is no such file or folder.
std::optional<std::u16string> ExistingPathIgnoringCase(std::u16string_view path);

bool IsExistingFile(std::u16string_view path);
bool IsExistingFolder(std::u16string_view path);

// The order a file manager shows names in: runs of digits compare by their
// value ("2" before "10", "02" right before "2"), everything else with letter
// case ignored; equal names then by their code units, so the order is total.
bool NaturalLess(std::u16string_view a, std::u16string_view b);

}  // namespace lyravox
