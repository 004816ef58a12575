#include "playlist/location.h"

#include <system_error>

#include "platform/fs/paths.h"

namespace lyravox {

std::u16string_view FolderPart(std::u16string_view path) {
  const size_t at = path.find_last_of(u"/\\");
  return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at + 1);
}

std::u16string_view NamePart(std::u16string_view path) { return path.substr(FolderPart(path).size()); }

std::u16string_view StemPart(std::u16string_view path) {
  std::u16string_view name = NamePart(path);
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? name : name.substr(0, dot);
}

bool HasUrlScheme(std::u16string_view location) {
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  const size_t end = location.find(u"://");
  // One letter before ":" is a drive, not a scheme.
  if (end == std::u16string_view::npos || end < 2 || !letter(location[0])) return false;
  for (char16_t c : location.substr(1, end - 1))
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
  return true;
}

namespace {

std::u16string Joined(const fs::path& folder, std::u16string_view rel) {
  fs::path full = (folder / PathFromU16(ForwardSlashes(rel))).lexically_normal();
  return U16FromPath(full);
}

fs::path BaseFolder(std::u16string_view base_folder) {
  if (!base_folder.empty()) return PathFromU16(ForwardSlashes(base_folder));
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd;
}

}  // namespace

std::optional<std::u16string> ExistingPathIgnoringCase(std::u16string_view path) {
  auto found = FindPathIgnoringCase(PathFromU16(path));
  if (!found) return std::nullopt;
  return U16FromPath(*found);
}

std::u16string ResolveLocation(std::u16string_view location, std::u16string_view base_folder) {
  if (location.empty() || location[0] == u'/' || IsWindowsPath(location) || HasUrlScheme(location))
    return std::u16string(location);
  const fs::path base = BaseFolder(base_folder);
  if (location[0] == u'\\') {
    // Rooted on the playlist's drive: the drive's root is some folder above the
    // playlist on this system, so take the nearest one where the file exists.
    const std::u16string rel = ForwardSlashes(location.substr(1));
    for (fs::path folder = base;; folder = folder.parent_path()) {
      if (auto found = ExistingPathIgnoringCase(Joined(folder, rel))) return *found;
      if (folder == folder.parent_path() || folder.empty()) break;
    }
    return Joined(base, rel);
  }
  std::u16string full = Joined(base, location);
  if (full.size() >= 4096) return std::u16string(location);
  if (location.find(u'\\') != std::u16string_view::npos) {
    if (auto found = ExistingPathIgnoringCase(full)) return *found;
  }
  return full;
}

bool IsExistingFile(std::u16string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromU16(path), ec);
}

bool IsExistingFolder(std::u16string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(PathFromU16(path), ec);
}

}  // namespace lyravox
