/*
 * Reads the XDG variables into folder lists, edits one mimeapps.list as raw lines, and finds a
 * MIME type's default application. MimeAppsList keeps every line it does not touch byte for byte.
 * Get and Set locate a group header and then a key below it, and Set records in changed_ whether
 * anything differs. Save writes the file only when it does. DefaultApplication walks the files in
 * MimeAppsFiles order and accepts only ids whose desktop entry exists in an application folder.
 */
#include "config/mime_apps_list.h"

#include <cctype>
#include <cstdlib>

#include "platform/fs/paths.h"

namespace lyravox {

namespace {

// The byte limit passed to ReadWholeFile for a list file (1 MiB).
constexpr size_t kMaxListFile = 1 << 20;

// An unset variable and an empty one both give "".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Empty parts are dropped, so "a::b:" gives {"a", "b"} and "" gives nothing. The <= bound lets a
// last part without a trailing separator be taken.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) parts.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A trailing '\r' is trimmed as well, so lines of CRLF files compare equal to their key or header.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only absolute entries count, as freedesktop base directories require.
std::vector<fs::path> PathList(const std::string& value, const char* fallback) {
  // "foo:/opt/share" keeps only /opt/share. If nothing absolute remains, the fallback list is used
  // whole, so the result is never empty.
  std::vector<fs::path> dirs;
  for (const auto& part : Split(value.empty() ? fallback : value, ':'))
    if (!part.empty() && part[0] == '/') dirs.emplace_back(part);
  if (dirs.empty())
    for (const auto& part : Split(fallback, ':')) dirs.emplace_back(part);
  return dirs;
}

// A relative value is ignored. Without HOME the base is "/", which gives "/.config" for the config
// folder.
fs::path HomeBased(const char* var, const char* below_home) {
  const std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return v;
  const std::string home = Env("HOME");
  return fs::path(home.empty() ? "/" : home) / below_home;
}

}  // namespace

// Desktop names are lowered so they build file names such as "kde-mimeapps.list".
XdgDirs XdgDirs::FromEnvironment() {
  XdgDirs d;
  d.data_home = HomeBased("XDG_DATA_HOME", ".local/share");
  d.config_home = HomeBased("XDG_CONFIG_HOME", ".config");
  d.data_dirs = PathList(Env("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
  d.config_dirs = PathList(Env("XDG_CONFIG_DIRS"), "/etc/xdg");
  for (auto& name : Split(Env("XDG_CURRENT_DESKTOP"), ':')) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    d.desktops.push_back(name);
  }
  return d;
}

// The user's config folder comes first, then the system config folders, then the user's and the
// system's application folders. In each folder the desktop-specific files come before the plain
// one. With desktops {"gnome"} the list starts ~/.config/gnome-mimeapps.list,
// ~/.config/mimeapps.list, and so on.
std::vector<fs::path> XdgDirs::MimeAppsFiles() const {
  std::vector<fs::path> files;
  auto add = [&](const fs::path& folder) {
    for (const auto& desktop : desktops) files.push_back(folder / (desktop + "-mimeapps.list"));
    files.push_back(folder / "mimeapps.list");
  };
  add(config_home);
  for (const auto& d : config_dirs) add(d);
  add(data_home / "applications");
  for (const auto& d : data_dirs) add(d / "applications");
  return files;
}

std::vector<fs::path> XdgDirs::ApplicationFolders() const {
  std::vector<fs::path> folders{data_home / "applications"};
  for (const auto& d : data_dirs) folders.push_back(d / "applications");
  return folders;
}

// Lines split on '\n' keep any '\r'. A final newline adds no empty line, because the loop stops
// when start reaches the size.
MimeAppsList::MimeAppsList(fs::path path) : path_(std::move(path)) {
  auto text = ReadWholeFile(path_, kMaxListFile);
  if (!text) return;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    lines_.push_back(text->substr(start, end - start));
    start = end + 1;
  }
}

// The first header whose trimmed text is exactly "[" + group + "]" wins; case and inner spaces
// must match.
int MimeAppsList::FindGroup(std::string_view group) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = TrimSpaces(lines_[i]);
    if (line.size() == group.size() + 2 && line.front() == '[' && line.back() == ']' &&
        line.substr(1, group.size()) == group)
      return static_cast<int>(i);
  }
  return -1;
}

// The search stops at the next header, so a key is only found inside its own group. The name
// before '=' is trimmed, and the first match wins.
int MimeAppsList::FindKey(int group_line, std::string_view key) const {
  for (size_t i = group_line + 1; i < lines_.size(); ++i) {
    std::string_view line = TrimSpaces(lines_[i]);
    if (!line.empty() && line.front() == '[') break;
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && TrimSpaces(line.substr(0, eq)) == key) return static_cast<int>(i);
  }
  return -1;
}

// "a.desktop; ;b.desktop" gives {"a.desktop", "b.desktop"}. Duplicates are kept, in order.
std::vector<std::string> MimeAppsList::Get(std::string_view group, std::string_view mime) const {
  const int g = FindGroup(group);
  if (g < 0) return {};
  const int k = FindKey(g, mime);
  if (k < 0) return {};
  const std::string& line = lines_[k];
  std::vector<std::string> ids;
  for (auto& id : Split(line.substr(line.find('=') + 1), ';')) {
    std::string_view t = TrimSpaces(id);
    if (!t.empty()) ids.emplace_back(t);
  }
  return ids;
}

// The line is rebuilt as "mime=id1;id2;", so only this line loses its original spacing. A missing
// group is appended at the end, after a separating blank line unless the file already ends in one.
// Rewriting an identical line leaves changed_ false.
void MimeAppsList::Set(std::string_view group, std::string_view mime, const std::vector<std::string>& ids) {
  std::string line;
  if (!ids.empty()) {
    line = std::string(mime) + "=";
    for (const auto& id : ids) line += id + ";";
  }
  int g = FindGroup(group);
  if (g < 0) {
    if (ids.empty()) return;
    if (!lines_.empty() && !TrimSpaces(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(group) + "]");
    lines_.push_back(line);
    changed_ = true;
    return;
  }
  const int k = FindKey(g, mime);
  if (k >= 0) {
    if (ids.empty()) {
      lines_.erase(lines_.begin() + k);
      changed_ = true;
    } else if (lines_[k] != line) {
      lines_[k] = line;
      changed_ = true;
    }
    return;
  }
  if (ids.empty()) return;
  // After the group's last entry, before any blank lines that separate groups.
  size_t at = g + 1;
  // With lines "[G]", "a=x;", "", "[H]" and g = 0, at becomes 2. The new line then lands before
  // the blank line rather than after it.
  for (size_t i = g + 1; i < lines_.size(); ++i) {
    std::string_view t = TrimSpaces(lines_[i]);
    if (!t.empty() && t.front() == '[') break;
    if (!t.empty()) at = i + 1;
  }
  lines_.insert(lines_.begin() + at, line);
  changed_ = true;
}

// std::erase removes every copy of the id. When no ids remain, Set deletes the line.
bool MimeAppsList::RemoveId(std::string_view group, std::string_view mime, std::string_view id) {
  std::vector<std::string> ids = Get(group, mime);
  const size_t before = ids.size();
  std::erase(ids, std::string(id));
  if (ids.size() == before) return false;
  Set(group, mime, ids);
  return true;
}

// If writing fails, changed_ stays true, so a later Save tries again. An error from
// create_directories is left for the write itself to show.
bool MimeAppsList::Save() {
  if (!changed_) return true;
  std::string text;
  for (const auto& line : lines_) text += line + "\n";
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  if (!WriteFileAtomically(path_, text)) return false;
  changed_ = false;
  return true;
}

// Ids containing '/' are refused. In each folder the plain name is tried first, then variants with
// one dash at a time turned into '/'. For "kde4-foo-bar.desktop" that is kde4/foo-bar.desktop,
// then kde4-foo/bar.desktop. A filesystem error counts as not found.
bool IsDesktopEntryInstalled(const XdgDirs& dirs, std::string_view desktop_id) {
  if (desktop_id.empty() || desktop_id.find('/') != std::string_view::npos) return false;
  std::error_code ec;
  for (const auto& folder : dirs.ApplicationFolders()) {
    if (fs::is_regular_file(folder / std::string(desktop_id), ec)) return true;
    // "kde4-foo.desktop" may live in kde4/foo.desktop.
    std::string sub(desktop_id);
    for (size_t dash = sub.find('-'); dash != std::string::npos; dash = sub.find('-', dash + 1)) {
      std::string candidate = sub;
      candidate[dash] = '/';
      if (fs::is_regular_file(folder / candidate, ec)) return true;
    }
  }
  return false;
}

// Each file is parsed afresh, and a missing file lists nothing. Ids whose entry is not installed
// are skipped, both within a file and on to later files, so the first installed id in search order
// wins.
std::optional<std::string> DefaultApplication(const XdgDirs& dirs, std::string_view mime) {
  for (const auto& file : dirs.MimeAppsFiles()) {
    MimeAppsList list(file);
    for (const auto& id : list.Get(MimeAppsList::kDefaults, mime))
      if (IsDesktopEntryInstalled(dirs, id)) return id;
  }
  return std::nullopt;
}

}  // namespace lyravox
