#pragma once
// RAR and ZIP archives: listing members and unpacking one into memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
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

// Reports MSG_ARCHIVE_PROGRESS (wparam bytes done, lparam total) for one
// extraction. On the user-interface thread every step is sent (its handler runs
// at once); any other thread posts, at most one step per 100 ms plus the last,
// so that a worker never waits for the user-interface thread, which may be
// waiting for the worker or not running yet.
class ArchiveProgress {
 public:
  explicit ArchiveProgress(WindowId window, Clock& clock = RealClock());
  void Report(uint64_t done, uint64_t total);

 private:
  WindowId window_;
  Clock& clock_;
  bool on_ui_thread_ = false;
  std::optional<int64_t> last_post_ms_;
};

// Names of the file members of an archive in archive order (folders left out),
// as stored ("/" separators); nothing when the archive cannot be read.
std::optional<std::vector<std::u16string>> ListArchiveMembers(std::u16string_view archive);

}  // namespace lyravox
