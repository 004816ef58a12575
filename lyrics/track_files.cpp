/*
 * Path helpers for the picture search: splitting a track path at its last separator, finding a
 * readable file case-insensitively, and matching members of a package.
 */
#include "lyrics/track_files.h"

#include <cstdio>

#include "io/archive_member.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

TrackPathParts SplitTrackPath(std::u16string_view path) {
  TrackPathParts parts;
  const size_t slash = path.find_last_of(u"/\\");
  // "C:\music\a.b.mp3" gives folder "C:\music\", name "a.b.mp3" and stem "a.b".
  const size_t name_start = slash == std::u16string_view::npos ? 0 : slash + 1;
  parts.folder = path.substr(0, name_start);
  parts.name = path.substr(name_start);
  const size_t dot = parts.name.rfind(u'.');
  parts.stem = dot == std::u16string::npos ? parts.name : parts.name.substr(0, dot);
  return parts;
}

std::optional<std::u16string> FindReadableFile(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  auto found = FindPathIgnoringCase(PathFromU16(path));
  if (!found) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*found, ec)) return std::nullopt;
  // Opened and closed at once only to prove the file can be read.
  FILE* f = std::fopen(found->c_str(), "rb");
  if (!f) return std::nullopt;
  std::fclose(f);
  return U16FromPath(*found);
}

ArchiveListing::ArchiveListing(std::u16string_view archive) {
  // A listing that fails leaves members_ empty, so Find never matches.
  if (auto members = ListArchiveMembers(archive)) members_ = std::move(*members);
}

std::optional<std::u16string> ArchiveListing::Find(std::u16string_view member) const {
  for (const auto& name : members_)
    if (MemberNamesEqual(name, member)) return name;
  return std::nullopt;
}

}  // namespace lyravox
