#pragma once
// Helpers for files that belong to a track: the parts of its path, files on
// disk found regardless of letter case, and members of its archive.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

struct TrackPathParts {
  std::u16string folder;  // up to and including the last "/" or "\"
  std::u16string name;    // file name with extension
  std::u16string stem;    // file name without its extension
};
TrackPathParts SplitTrackPath(std::u16string_view path);

// The path of an existing regular file that can be opened for reading, each
// component matched regardless of letter case; nothing otherwise.
std::optional<std::u16string> FindReadableFile(std::u16string_view path);

// The file members of an archive, listed once; names are matched with letter
// case ignored and "/" and "\" the same.
class ArchiveListing {
 public:
  explicit ArchiveListing(std::u16string_view archive);
  // The member's name as stored, or nothing.
  std::optional<std::u16string> Find(std::u16string_view member) const;

 private:
  std::vector<std::u16string> members_;
};

}  // namespace lyravox
