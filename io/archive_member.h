#pragma once
// RAR and ZIP archives: listing members and unpacking one into memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/event_hub.h"

namespace lyravox {

enum class ArchiveType { kZip, kRar };

// "PK" at the start is ZIP, anything else is taken for RAR. Nothing when the
// archive cannot be read.
std::optional<ArchiveType> ArchiveTypeOf(std::u16string_view archive);

// The member's bytes. A registered in-memory name wins. Members are matched by
// name with letter case ignored and "/" and "\" the same. Encrypted, damaged or
// missing members give nothing. While the member is unpacked, with
// report_progress, its progress is published (ArchiveProgress); each call
// says so for itself, so a reader in the background stays quiet beside one
// the user waits for.
std::optional<std::vector<uint8_t>> ReadArchiveMember(std::u16string_view archive, std::u16string_view member,
                                                      bool report_progress = false);

// An archive member is being unpacked (or an unpacked one written out).
struct ArchiveProgress {
  uint64_t done = 0;
  int64_t total = 0;
};

// Publishes ArchiveProgress for one extraction. On the user-interface thread
// every step is heard at once; any other thread posts, at most one step per
// 100 ms plus the last, so that a worker never waits for the user-interface
// thread, which may be waiting for the worker or not running yet.
class ArchiveProgressReporter {
 public:
  explicit ArchiveProgressReporter(bool on, Clock& clock = RealClock());
  void Report(uint64_t done, uint64_t total);

 private:
  bool on_;
  Clock& clock_;
  bool on_ui_thread_ = false;
  std::optional<int64_t> last_post_ms_;
};

// Names of the file members of an archive in archive order (folders left out),
// as stored ("/" separators); nothing when the archive cannot be read.
std::optional<std::vector<std::u16string>> ListArchiveMembers(std::u16string_view archive);

}  // namespace lyravox
