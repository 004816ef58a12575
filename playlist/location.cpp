/*
 * Splits, completes and checks the locations that playlists name, and orders names the way a file
 * manager does. FolderPart, NamePart and StemPart only slice the view they are given, so their
 * results point into the caller's string and last only as long as it does. ResolveLocation keeps
 * absolute paths and URLs as they are, joins relative ones to a base folder through BaseFolder and
 * Joined, and asks ExistingPathIgnoringCase for the spelling on disk when a path was written with
 * backslashes. LocalPathFromFileUri turns file: URIs into local paths, and NaturalLess orders
 * names through NaturalCompare with a code-unit tie-break.
 */
#include "playlist/location.h"

#include <system_error>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

// The separator is kept, so FolderPart and NamePart together rebuild the path: "a/b.mp3" gives
// "a/" and "b.mp3".
std::u16string_view FolderPart(std::u16string_view path) {
  const size_t at = path.find_last_of(u"/\\");
  return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at + 1);
}

std::u16string_view NamePart(std::u16string_view path) { return path.substr(FolderPart(path).size()); }

// Only the name is searched for the dot, so "v1.2/a" gives "a"; a name starting with its only dot
// (".x") gives an empty stem.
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

// lexically_normal drops "." and ".." without touching the disk: "/m/list/" joined with "../a.mp3"
// gives "/m/a.mp3".
std::u16string Joined(const fs::path& folder, std::u16string_view rel) {
  fs::path full = (folder / PathFromU16(ForwardSlashes(rel))).lexically_normal();
  return U16FromPath(full);
}

// An empty base means the current directory; if even that cannot be read, the root "/" is used.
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
    // Climbs from the base towards the root, one case-ignoring disk lookup per level; the loop
    // ends at the root (its own parent) or when a relative base runs out of parents.
    for (fs::path folder = base;; folder = folder.parent_path()) {
      if (auto found = ExistingPathIgnoringCase(Joined(folder, rel))) return *found;
      if (folder == folder.parent_path() || folder.empty()) break;
    }
    // Found at no level: completed against the base itself, even though it does not exist.
    return Joined(base, rel);
  }
  std::u16string full = Joined(base, location);
  // A joined result of 4096 units or more is not used; the location comes back unchanged.
  if (full.size() >= 4096) return std::u16string(location);
  // Only paths with backslashes get the case-ignoring lookup; a slash path comes back as joined,
  // whether or not it exists.
  if (location.find(u'\\') != std::u16string_view::npos) {
    if (auto found = ExistingPathIgnoringCase(full)) return *found;
  }
  return full;
}

std::optional<std::u16string> LocalPathFromFileUri(std::u16string_view location) {
  if (!StartsWithIgnoringAsciiCase(location, u"file:")) return std::nullopt;
  std::u16string_view rest = location.substr(5);
  if (rest.substr(0, 2) == u"//") {
    const size_t slash = rest.find(u'/', 2);
    if (slash == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view host = rest.substr(2, slash - 2);
    if (!host.empty() && !EqualsIgnoringAsciiCase(host, u"localhost")) return std::nullopt;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != u'/') return std::nullopt;
  // Decoded as UTF-8 bytes and only then turned back into UTF-16, so "%E6%AD%8C" (three bytes)
  // becomes one character.
  const std::string escaped = Utf16ToUtf8(rest);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (size_t i = 0; i < escaped.size(); ++i) {
    // The escape must have two hex digits before the end, so a "%4" at the very end or a "%zz" is
    // copied as it is.
    if (escaped[i] == '%' && i + 2 < escaped.size() && hex(escaped[i + 1]) >= 0 && hex(escaped[i + 2]) >= 0) {
      const char byte = static_cast<char>(hex(escaped[i + 1]) * 16 + hex(escaped[i + 2]));
      if (byte == '\0') return std::nullopt;
      bytes.push_back(byte);
      i += 2;
    } else {
      bytes.push_back(escaped[i]);
    }
  }
  std::u16string path = Utf8ToUtf16(bytes);
  // "/C:/Music/a.mp3" loses its leading slash and becomes the drive path "C:/Music/a.mp3".
  if (IsWindowsDrivePath(std::u16string_view(path).substr(1))) path.erase(0, 1);
  return path;
}

bool IsExistingFile(std::u16string_view path) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  return !path.empty() && fs::is_regular_file(PathFromU16(path), ec);
}

bool IsExistingFolder(std::u16string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(PathFromU16(path), ec);
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// <0, 0, >0 as a is before, equal to or after b in natural order.
int NaturalCompare(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      // The values: without leading zeros, the longer run is the larger one.
      size_t ia = i, jb = j;
      while (ia + 1 < ie && a[ia] == u'0') ++ia;
      while (jb + 1 < je && b[jb] == u'0') ++jb;
      // Leading zeros are skipped (at least one digit stays, so "000" counts as "0"), and the
      // longer run of digits is the larger value: "9" comes before "10".
      if (ie - ia != je - jb) return ie - ia < je - jb ? -1 : 1;
      for (size_t k = 0; k < ie - ia; ++k)
        if (a[ia + k] != b[jb + k]) return a[ia + k] < b[jb + k] ? -1 : 1;
      // The same value: more leading zeros first ("02" before "2").
      if (ie - i != je - j) return ie - i > je - j ? -1 : 1;
      i = ie, j = je;
      continue;
    }
    // Only ASCII A–Z are folded; any other letter compares by its code unit.
    const char16_t x = FoldCase(a[i]), y = FoldCase(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i, ++j;
  }
  // Of a name and its prefix, the shorter comes first: "track" before "track2".
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

}  // namespace

bool NaturalLess(std::u16string_view a, std::u16string_view b) {
  const int c = NaturalCompare(a, b);
  // Names equal to NaturalCompare ("A" and "a") are split by their code units, so "A" comes before
  // "a" and only identical strings are equivalent.
  return c != 0 ? c < 0 : a < b;
}

}  // namespace lyravox
