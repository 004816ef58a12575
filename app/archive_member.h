#pragma once
// RAR and ZIP archives: listing members and unpacking one into memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace lyravox {

enum class ArchiveType { kZip, kRar };

// "PK" at the start is ZIP, anything else is taken for RAR. Nothing when the
// archive cannot be read.
std::optional<ArchiveType> ArchiveTypeOf(std::u16string_view archive);

// The member's bytes. A registered in-memory name wins. Members are matched by
// name with letter case ignored and "/" and "\" the same. Encrypted, damaged or
// missing members give nothing. While the member is unpacked, progress_window
// (unless kNoWindow) receives MSG_ARCHIVE_PROGRESS (wparam bytes done, lparam
// total); each call names its own window, so concurrent readers never mix.
std::optional<std::vector<uint8_t>> ReadArchiveMember(std::u16string_view archive, std::u16string_view member,
                                                      WindowId progress_window = kNoWindow);

// Names of the file members of an archive in archive order (folders left out),
// as stored ("/" separators); nothing when the archive cannot be read.
std::optional<std::vector<std::u16string>> ListArchiveMembers(std::u16string_view archive);

}  // namespace lyravox
