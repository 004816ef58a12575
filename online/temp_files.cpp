/*
 * Reserves names in the shared temporary folder by creating each file with O_CREAT, O_EXCL and
 * O_NOFOLLOW: an existing file or link under the name makes the attempt fail and the next name is
 * tried. The empty file then belongs to the caller, who deletes it and its side file with
 * RemoveDownload.
 */
#include "online/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "online/downloader.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

bool CreateExclusive(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

uint64_t TickCount() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::optional<fs::path> ReserveTempFile(std::string_view prefix, uint64_t number, int min_digits,
                                        std::string_view extension) {
  const fs::path folder = TempFolder();
  // Gives up after 1000 taken names. Example: prefix "~UPDATE", number 0x1a2b, min_digits 1,
  // extension ".DAT" gives "~UPDATE1a2b.DAT".
  for (int i = 0; i < 1000; ++i, ++number) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*llx", min_digits, static_cast<unsigned long long>(number));
    const fs::path path = folder / (std::string(prefix) + digits + std::string(extension));
    if (CreateExclusive(path)) return path;
  }
  return std::nullopt;
}

std::optional<fs::path> ReserveFixedTempFile(std::string_view prefix, std::string_view extension) {
  const fs::path path = TempFolder() / (std::string(prefix) + std::string(extension));
  if (CreateExclusive(path)) return path;
  return ReserveTempFile(prefix, TickCount(), 1, extension);
}

void RemoveDownload(const fs::path& target) {
  ::unlink(target.c_str());
  ::unlink(PathFromU16(Downloader::SideFileName(U16FromPath(target))).c_str());
}

}  // namespace lyravox
