/*
 * Converts between the program's UTF-16 paths and filesystem paths, recognises paths written on
 * Windows, and locates program folders from the environment. It also resolves names one component
 * at a time ignoring case, and reads and writes whole files. The data root is shared state behind
 * a mutex, and an empty root stands for the default location. Filesystem calls take an error_code,
 * so lookups report failure as nothing or a fallback.
 */
#include "platform/fs/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/text/encoding.h"

namespace lyravox {

fs::path PathFromU16(std::u16string_view path) {
  const std::string u8 = Utf16ToUtf8(path);
  return fs::path(u8);
}

std::u16string U16FromPath(const fs::path& path) { return Utf8ToUtf16(path.native()); }

std::u16string ForwardSlashes(std::u16string_view path) {
  std::u16string out(path);
  for (auto& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

bool IsWindowsDrivePath(std::u16string_view path) {
  if (path.size() < 2 || path[1] != u':') return false;
  const char16_t letter = path[0];
  if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z'))) return false;
  // Example: "C:\a", "C:/a" and "C:" are drive paths; "C:a" is not.
  return path.size() == 2 || path[2] == u'\\' || path[2] == u'/';
}

bool IsWindowsPath(std::u16string_view path) {
  auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  // Two leading separators of either kind, so that folding "\\" to "//" keeps
  // a server path what it is.
  return IsWindowsDrivePath(path) || (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

fs::path TempFolder() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return fs::path(t && *t ? t : "/tmp");
}

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current folder is returned instead, or an empty path if that
  // fails too.
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path DefaultDataRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to HOME.
  if (xdg && *xdg == '/') return fs::path(xdg) / "Lyravox";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "Lyravox";
}

namespace {
std::mutex g_root_mutex;
fs::path g_root;
}  // namespace

void SetDataRoot(const fs::path& root) {
  std::lock_guard lock(g_root_mutex);
  g_root = root;
}

fs::path DataRoot() {
  std::lock_guard lock(g_root_mutex);
  // Empty means no root was set (or an empty one was), so the default is worked out afresh on each
  // call.
  return g_root.empty() ? DefaultDataRoot() : g_root;
}

fs::path DataSubfolder(std::string_view name) {
  fs::path p = DataRoot() / std::string(name);
  std::error_code ec;
  // Creation errors are ignored: the path is returned even when the folder could not be made.
  fs::create_directories(p, ec);
  return p;
}

std::optional<fs::path> FindNameIgnoringCase(const fs::path& folder, std::u16string_view name) {
  std::error_code ec;
  fs::path exact = folder / PathFromU16(name);
  // An exact match skips the scan. Otherwise the first entry in directory order that matches wins,
  // so which of two names differing only in case is returned is not fixed. An iteration error ends
  // the scan with nothing.
  if (fs::exists(exact, ec)) return exact;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (NamesEqualIgnoringCase(U16FromPath(it->path().filename()), name)) return it->path();
  }
  return std::nullopt;
}

std::optional<fs::path> FindPathIgnoringCase(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  // A relative path is resolved from ".". Example: "music/A.wav", where only "Music/a.wav" exists,
  // yields "./Music/a.wav".
  fs::path current = path.is_absolute() ? path.root_path() : fs::path(".");
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    // ".." is kept as written, with no lookup.
    if (part == "..") { current /= part; continue; }
    auto found = FindNameIgnoringCase(current, U16FromPath(part));
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  fs::path tmp = path;
  // The process id and the counter make the temporary name differ for each process and each call,
  // so concurrent writers of one path never share a temporary file.
  tmp += ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      // An interrupted write is retried; any other error stops the loop, and the short count fails
      // the write below.
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(w);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // close runs even after a failed write or fsync, and its own failure also fails the write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  // On any failure the temporary file is removed and path keeps its old content.
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, size_t max_size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A negative tellg means the size is unknown. A file above max_size is refused before any buffer
  // is allocated.
  if (size < 0 || static_cast<uint64_t>(size) > max_size) return std::nullopt;
  in.seekg(0);
  std::string data(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(data.data(), size)) return std::nullopt;
  return data;
}

}  // namespace lyravox
