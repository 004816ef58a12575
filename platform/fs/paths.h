#pragma once
// File-system helpers: program folders, case-insensitive name lookup, atomic writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lyravox {

namespace fs = std::filesystem;

// Paths are UTF-16 in the program and UTF-8 bytes on disk.
fs::path PathFromU16(std::u16string_view path);
std::u16string U16FromPath(const fs::path& path);
// Backslashes made slashes, for paths written on Windows and archive member names.
std::u16string ForwardSlashes(std::u16string_view path);

// Paths written on Windows, as lists and sheets made there hold them: a drive
// ("C:\", "C:/", or "C:" alone) or a server (two leading separators, as in
// "\\server\share"). Here ":" is an ordinary file-name character, so
// "Live: 2001.wav" is a plain relative name.
bool IsWindowsDrivePath(std::u16string_view path);
bool IsWindowsPath(std::u16string_view path);

// $TMPDIR, else /tmp.
fs::path TempFolder();

// Folder of the running executable.
fs::path ExecutableFolder();

// $XDG_DATA_HOME/Lyravox (default ~/.local/share/Lyravox), without creating it.
fs::path DefaultDataRoot();

// The data folder in force for this run (set once at start-up by the data-folder
// logic; DefaultDataRoot() until then), and its named sub-folders ("Lyrics",
// "Album", "Artist", "Playlist", "System"), created on demand.
void SetDataRoot(const fs::path& root);
fs::path DataRoot();
fs::path DataSubfolder(std::string_view name);

// The entry of folder whose name equals name, letter case ignored (an exact match
// wins). Music collections copied from Windows rely on this.
std::optional<fs::path> FindNameIgnoringCase(const fs::path& folder, std::u16string_view name);
// The same for a whole path: every component that does not exist as written is
// looked up ignoring case.
std::optional<fs::path> FindPathIgnoringCase(const fs::path& path);

// Writes bytes to a temporary file beside path, flushes it and renames it over
// path, so a crash mid-write never leaves a half-written file.
bool WriteFileAtomically(const fs::path& path, std::string_view bytes);

// Reads a whole file; nothing when it cannot be read or is larger than max_size.
std::optional<std::string> ReadWholeFile(const fs::path& path, size_t max_size = size_t(1) << 31);

}  // namespace lyravox
