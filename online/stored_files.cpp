/*
 * Turns URLs into file names and stores downloads under names a server chose. A name must be plain
 * and land directly in the folder; the content is copied into a hidden, exclusively created part
 * file, synced, closed and then renamed over the target. StoreDownloadedFile tries the caller's
 * name, then the URL's last path component.
 */
#include "online/stored_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "lyrics/name_cleaning.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

// The URL's path: after the scheme and host, before any query or fragment.
std::u16string_view UrlPath(std::u16string_view url) {
  // Cuts at whichever of '?' and '#' comes first; with neither, the minimum is npos and the whole
  // view is kept.
  url = url.substr(0, std::min(url.find(u'?'), url.find(u'#')));
  if (const size_t scheme = url.find(u"://"); scheme != std::u16string_view::npos) {
    url.remove_prefix(scheme + 3);
    const size_t slash = url.find(u'/');
    return slash == std::u16string_view::npos ? std::u16string_view() : url.substr(slash);
  }
  return url;
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin without progress.
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool CopyContent(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t r = ::read(from, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(r))) return false;
  }
}

}  // namespace

std::u16string UrlFileName(std::u16string_view url) {
  const std::u16string_view path = UrlPath(url);
  const size_t slash = path.find_last_of(u"/\\");
  const std::u16string name = CleanFileName(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  return IsPlainFileName(name) ? name : std::u16string();
}

std::u16string UrlExtension(std::u16string_view url) {
  const std::u16string_view path = UrlPath(url);
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.find_last_of(u"/\\");
  // A dot inside a folder name, as in "/v1.2/file", is no extension, so that gives empty.
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
  return std::u16string(path.substr(dot + 1));
}

bool IsPlainFileName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

bool StoreFileAs(const fs::path& source, const fs::path& folder, std::u16string_view name) {
  if (!IsPlainFileName(name)) return false;
  const fs::path target = folder / PathFromU16(name);
  // The target's parent must be the folder itself; comparing with folder/"x" makes a trailing
  // separator on folder irrelevant.
  if (target.parent_path() != (folder / "x").parent_path()) return false;
  static std::atomic<unsigned> counter{0};
  // Process id plus counter keep concurrent stores from choosing the same part name; O_EXCL below
  // refuses an existing one.
  const fs::path part = folder / (".~LV" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".part");
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return false;
  const int to = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (to < 0) {
    ::close(from);
    return false;
  }
  // The data is on disk before the rename makes the name point at it.
  bool ok = CopyContent(from, to) && ::fsync(to) == 0;
  ::close(from);
  // The close result counts too, since a write error may first show at close.
  ok = ::close(to) == 0 && ok;
  ok = ok && ::rename(part.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(part.c_str());
  return ok;
}

std::u16string StoreDownloadedFile(const fs::path& source, const fs::path& folder, std::u16string_view preferred,
                                   std::u16string_view url) {
  if (StoreFileAs(source, folder, preferred)) return std::u16string(preferred);
  const std::u16string fallback = UrlFileName(url);
  if (StoreFileAs(source, folder, fallback)) return fallback;
  return {};
}

}  // namespace lyravox
