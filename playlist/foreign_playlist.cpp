/*
 * Reads other players' playlist formats into a Playlist and writes lists back out as native, M3U
 * or plain-text files. ReadPlaylistFile resolves the path, takes the file's folder as the base for
 * relative entries and picks a reader by extension; any unknown extension goes to the plain
 * one-location-per-line reader. Each reader passes every location it finds to AddPath or AddFolder
 * and returns -2 when the file could not be read as that format, -1 when it was read but nothing
 * was added, or else the first index added. A format reader's -2 makes ReadPlaylistFile retry the
 * file as a plain list.
 */
#include "playlist/foreign_playlist.h"

#include <cstring>
#include <functional>

#include "io/text_file_reader.h"
#include "io/xml_document.h"
#include "platform/byte_order.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

// Every reader keeps the first non-negative AddPath result.
struct Result {
  // -2 until any result arrives, so a reader that never calls Take still reports "not this
  // format".
  int value = -2;
  // Each result replaces the stored one while that is negative, so the first index sticks: -2,
  // Take(-1) gives -1, Take(5) gives 5, and a later Take(7) leaves 5.
  void Take(int added) {
    if (value < 0) value = added;
  }
};

// Lists made by players on Linux name files by "file:" URIs; any other
// location goes to AddPath as it is written.
std::u16string ListedLocation(std::u16string_view entry) {
  // A location that is not a local file URI, relative paths included, passes through unchanged.
  std::optional<std::u16string> local = LocalPathFromFileUri(entry);
  return local ? std::move(*local) : std::u16string(entry);
}

int AddListed(Playlist& list, std::u16string_view entry, std::u16string_view base_folder) {
  return AddPath(list, ListedLocation(entry), false, base_folder);
}

// Calls fn with every trimmed, non-empty line; false when the file cannot be opened.
bool ForEachLine(std::u16string_view path, const std::function<void(const std::u16string&)>& fn) {
  // Lines reach fn without control characters or spaces at either end, so callers may read
  // line.front() safely.
  TextFileReader reader;
  if (!reader.Open(path)) return false;
  std::u16string line;
  while (reader.ReadLine(line)) {
    std::u16string trimmed = TrimControlAndSpace(line);
    if (!trimmed.empty()) fn(trimmed);
  }
  return true;
}

int ReadXmlList(Playlist& list, std::u16string_view path, std::u16string_view base_folder,
                std::string_view element_path, std::string_view attribute) {
  XmlDocument doc;
  // A document that fails to load returns -2, which makes ReadPlaylistFile retry it as a plain
  // list; elements whose attribute is missing or empty are skipped.
  if (!doc.Load(PathFromU16(path))) return -2;
  Result result;
  for (const XmlElement& e : doc.SelectNodes(element_path)) {
    std::u16string src;
    if (!e.GetAttribute(attribute, src) || src.empty()) continue;
    result.Take(AddListed(list, src, base_folder));
  }
  return result.value;
}

// Little-endian reading of a byte block where every read and skip may fail.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}
  bool U32(uint32_t& out) {
    // Written as a subtraction from the remaining size, so a position near the end cannot overflow
    // the check.
    if (bytes_.size() - pos_ < 4) return false;
    out = Le32(reinterpret_cast<const uint8_t*>(bytes_.data() + pos_));
    pos_ += 4;
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > bytes_.size() - pos_) return false;
    pos_ += n;
    return true;
  }
  bool Back(size_t n) {
    if (n > pos_) return false;
    pos_ -= n;
    return true;
  }
  std::string_view Take(size_t n) {
    // Clamped to what remains, so the view may be shorter than asked for, or empty at the end.
    n = std::min(n, bytes_.size() - pos_);
    std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace

int ReadM3u(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  Result result;
  bool extended = false;
  // In an extended list every line that is not a "#" line (#EXTINF and other
  // directives, comments) names an entry, whether an #EXTINF came before it
  // or not; titles and times come from the files themselves.
  const bool opened = ForEachLine(path, [&](const std::u16string& line) {
    if (EqualsIgnoringAsciiCase(line, u"#EXTM3U")) {
      extended = true;
      // A header with no entries still counts as a read M3U (-1), so it is not retried as a plain
      // list; a file lacking the header stays at -2 and is retried that way.
      if (result.value == -2) result.value = -1;
      return;
    }
    if (!extended || line.front() == u'#') return;
    result.Take(AddListed(list, line, base_folder));
  });
  return opened ? result.value : -2;
}

int ReadPlainList(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  Result result;
  const bool opened = ForEachLine(path, [&](const std::u16string& line) {
    // Resolved here rather than inside AddPath because the folder test needs the full path;
    // folders are added with their archives.
    const std::u16string full = ResolveLocation(ListedLocation(line), base_folder);
    if (IsExistingFolder(full)) result.Take(AddFolder(list, full, true));
    else result.Take(AddPath(list, full, false, base_folder));
  });
  return opened ? result.value : -2;
}

int ReadPls(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  Result result;
  const bool opened = ForEachLine(path, [&](const std::u16string& line) {
    if (!StartsWithIgnoringAsciiCase(line, u"File")) return;
    // The search starts after "File", so "File1=song.mp3" yields "song.mp3" and "Title1=..." lines
    // never reach this point.
    const size_t eq = line.find(u'=', 4);
    if (eq == std::u16string::npos) return;
    result.Take(AddListed(list, std::u16string_view(line).substr(eq + 1), base_folder));
  });
  return opened ? result.value : -2;
}

int ReadAsx(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  Result result;
  const bool opened = ForEachLine(path, [&](const std::u16string& line) {
    if (!StartsWithIgnoringAsciiCase(line, u"<Ref")) return;
    // The text between the first quote after "<Ref" and the last quote on the line: <Ref
    // href="a.mp3"/> gives a.mp3. A line with one quote, or none, has close equal to open and is
    // skipped.
    const size_t open = line.find(u'"', 4);
    const size_t close = line.rfind(u'"');
    if (open == std::u16string::npos || close == open) return;
    result.Take(AddListed(list, std::u16string_view(line).substr(open + 1, close - open - 1), base_folder));
  });
  return opened ? result.value : -2;
}

int ReadWpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  return ReadXmlList(list, path, base_folder, "smil/body/seq/media", "src");
}

int ReadTtpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  return ReadXmlList(list, path, base_folder, "ttplaylist/items/item", "file");
}

int ReadFpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  constexpr size_t kLimit = 8388608;
  std::error_code ec;
  const auto size = fs::file_size(PathFromU16(path), ec);
  if (ec) return -2;
  // Files at or above the limit return -1, which ReadPlaylistFile does not retry as a plain list;
  // only a failed size query or read gives -2.
  if (size >= kLimit) return -1;
  const std::optional<std::string> bytes = ReadWholeFile(PathFromU16(path), kLimit - 1);
  if (!bytes) return -2;
  const std::string& b = *bytes;
  Result result;
  for (size_t i = 0; i + 8 < b.size();) {
    if (!EqualsIgnoringAsciiCase(std::string_view(b).substr(i, 7), "file://")) {
      ++i;
      continue;
    }
    const size_t zero = b.find('\0', i + 7);
    if (zero == std::string::npos) break;
    const std::u16string entry = Utf8ToUtf16(std::string_view(b).substr(i + 7, zero - i - 7));
    // Locations longer than 4095 UTF-16 units are skipped.
    if (entry.size() <= 4095) result.Take(AddPath(list, entry, false, base_folder));
    i = zero + 1;
  }
  return result.value;
}

int ReadTtbl(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  const std::optional<std::string> bytes = ReadWholeFile(PathFromU16(path));
  if (!bytes) return -2;
  ByteCursor in(*bytes);
  uint32_t magic = 0, version = 0, n = 0;
  // A wrong magic word or a version other than 3 or 4 returns -2, so the file is retried as a
  // plain list.
  if (!in.U32(magic) || magic != 0x4C425454 || !in.U32(version) || (version != 3 && version != 4)) return -2;
  Result result;
  if (!in.Skip(8)) return result.value;
  // Version 3 has one length-prefixed header block after the eight skipped bytes, version 4 has
  // three.
  for (int k = 0; k < (version == 3 ? 1 : 3); ++k)
    if (!in.U32(n) || !in.Skip(n)) return result.value;
  for (;;) {
    uint32_t length = 0, m = 0;
    // Each entry: a length under 4094, that many bytes of UTF-16LE text, two bytes, a
    // length-prefixed block, and then one word (version 3) or a field list (version 4).
    if (!in.U32(length) || length >= 4094) break;
    const std::string_view raw = in.Take(length);
    if (raw.empty()) break;
    const std::u16string entry = DecodeText(raw, "UTF-16LE");
    if (!in.Skip(2) || !in.U32(m) || !in.Skip(m)) break;
    if (version == 3) {
      uint32_t unused;
      if (!in.U32(unused)) break;
      result.Take(AddListed(list, entry, base_folder));
      continue;
    }
    result.Take(AddListed(list, entry, base_folder));
    // The entry's fields, up to its end marker.
    bool seen_field = false, ok = true;
    for (;;) {
      uint32_t word;
      if (!in.U32(word)) {
        ok = false;
        break;
      }
      const uint32_t low = word & 0xFFFF, high = word >> 16;
      // A word whose low half is 2 and high half is not zero: the cursor steps back two bytes and
      // rereads, so the length is the high half plus the next two bytes. The bytes 02 00 05 00 00
      // 00 give the length 5, and five bytes are skipped.
      if (low == 2 && high != 0) {
        uint32_t w;
        if (!in.Back(2) || !in.U32(w)) {
          ok = false;
          break;
        }
        if (w < 4094 && !in.Skip(w)) {
          ok = false;
          break;
        }
        seen_field = true;
      } else if (low == 2) {
        // A low half of 2 with a zero high half ends the entry; one more byte follows only when a
        // field was seen.
        if (seen_field && !in.Skip(1)) ok = false;
        break;
      } else if (word == 0 || word > 4094) {
        continue;
      } else if (!in.Skip(word)) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
  }
  return result.value;
}

int ReadPlaylistFile(Playlist& list, std::u16string_view path_in) {
  if (path_in.empty()) return -2;
  const std::u16string path = ResolveLocation(path_in, {});
  std::u16string base(FolderPart(path));
  // "." stands in for the folder when the resolved path has none.
  if (base.empty()) base = u".";
  using Reader = int (*)(Playlist&, std::u16string_view, std::u16string_view);
  struct {
    std::u16string_view ext;
    Reader read;
  } static const kReaders[] = {
      {u"lvx", ReadNativePlaylistAt}, {u"asx", ReadAsx}, {u"fpl", ReadFpl},   {u"m3u", ReadM3u},
      {u"m3u8", ReadM3u},             {u"pls", ReadPls}, {u"ttbl", ReadTtbl}, {u"ttpl", ReadTtpl},
      {u"wpl", ReadWpl},
  };
  Reader reader = ReadPlainList;
  for (const auto& r : kReaders) {
    if (HasExtension(path, r.ext)) {
      reader = r.read;
      break;
    }
  }
  int result = reader(list, path, base);
  // Only a format reader's -2 triggers the retry; a plain-list failure is returned as it is.
  if (result < -1 && reader != ReadPlainList) result = ReadPlainList(list, path, base);
  list.InvalidateTotal();
  return result;
}

std::string BuildM3u(const std::vector<PlaylistEntry>& entries, bool utf8) {
  constexpr size_t kBlockLimit = 16384;
  std::string out = utf8 ? "\xEF\xBB\xBF" : "";
  out += "#EXTM3U\r\n";
  for (const PlaylistEntry& e : entries) {
    if (e.path.empty()) continue;
    // Whole seconds, truncated toward zero: 215500 gives 215, and an unknown negative time gives 0
    // rather than a negative number.
    std::u16string block = u"#EXTINF:" + U16(std::to_string(e.time / 1000)) + u",";
    block += e.title.empty() ? u"noname" : e.title;
    block += u"\r\n" + e.path + u"\r\n";
    const std::string bytes = utf8 ? Utf16ToUtf8(block) : Utf16ToAnsi(block);
    // A block that is over the limit after encoding is left out entirely rather than cut short.
    if (bytes.size() <= kBlockLimit) out += bytes;
  }
  return out;
}

bool WritePlaylistEntries(const std::vector<PlaylistEntry>& entries, std::u16string_view path) {
  if (HasExtension(path, u"lvx")) return WriteNativePlaylist(path, entries);
  if (HasExtension(path, u"m3u") || HasExtension(path, u"m3u8"))
    return WriteFileAtomically(PathFromU16(path), BuildM3u(entries, HasExtension(path, u"m3u8")));
  // Any other extension: one location a line, UTF-8 after a byte order mark.
  std::string out = "\xEF\xBB\xBF";
  for (const PlaylistEntry& e : entries) {
    if (e.path.empty()) continue;
    // An archive track is written as its archive's location, not as the member inside it.
    const std::string line = Utf16ToUtf8((e.package.empty() ? e.path : e.package.str()) + u"\r\n");
    if (line.size() <= 16384) out += line;
  }
  return WriteFileAtomically(PathFromU16(path), out);
}

bool WritePlaylistFile(const Playlist& list, std::u16string_view path) {
  // Writes a snapshot of the entries, so the file reflects the list as it stood at this call.
  return WritePlaylistEntries(list.Snapshot(), path);
}

}  // namespace lyravox
