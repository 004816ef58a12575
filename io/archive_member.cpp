#include "io/archive_member.h"

#include <locale.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "io/memory_file_registry.h"
#include "io/rar_file_crc.h"
#include "io/rar_module.h"
#include "io/text_file_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

constexpr size_t kStep = 32768;
// Limits on a member's declared unpacked size. Deflate cannot expand beyond
// about 1032:1; RAR members are measured against the whole archive (solid
// members may cost almost nothing on their own). Nothing bigger than 4 GiB is
// unpacked into memory at all.
constexpr uint64_t kZipMaxRatio = 1040;
constexpr uint64_t kRarMaxRatio = 8192;
constexpr uint64_t kSlack = 1 << 20;
constexpr uint64_t kMaxMemberSize = uint64_t(4) << 30;

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uLong crc = crc32(0, nullptr, 0);
  size_t done = 0;
  while (done < bytes.size()) {  // crc32 takes 32-bit lengths
    const uInt n = static_cast<uInt>(std::min<size_t>(bytes.size() - done, 1u << 30));
    crc = crc32(crc, bytes.data() + done, n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

std::optional<uint64_t> FileSize(std::u16string_view path) {
  std::error_code ec;
  const auto size = fs::file_size(PathFromU16(path), ec);
  if (ec) return std::nullopt;
  return size;
}

// Collects a member's bytes. Grows with the data actually unpacked (never
// trusting the declared size for the allocation) and refuses more than declared.
class MemberBuffer {
 public:
  explicit MemberBuffer(uint64_t declared) : declared_(declared) {
    data_.reserve(static_cast<size_t>(std::min<uint64_t>(declared, 64u << 20)));
  }
  uint8_t* Chunk(size_t n) {
    if (data_.size() + n > declared_) n = static_cast<size_t>(declared_ - data_.size());
    start_ = data_.size();
    data_.resize(start_ + n);
    return data_.data() + start_;
  }
  size_t ChunkSize() const { return data_.size() - start_; }
  void Keep(size_t n) { data_.resize(start_ + n); }
  bool Full() const { return data_.size() == declared_; }
  uint64_t Done() const { return data_.size(); }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  uint64_t declared_;
  size_t start_ = 0;
  std::vector<uint8_t> data_;
};

// Reads a member of total bytes chunk by chunk through read(chunk, size), which
// gives at most size bytes and returns how many (0 or less: the member ended
// early or failed), reporting each step. Null when fewer than total came or
// memory ran out.
template <typename Read>
std::optional<std::vector<uint8_t>> ReadMemberBytes(uint64_t total, ArchiveProgressReporter& progress, Read read) {
  try {
    MemberBuffer buffer(total);
    while (!buffer.Full()) {
      uint8_t* chunk = buffer.Chunk(kStep);
      const int64_t n = read(chunk, buffer.ChunkSize());
      if (n <= 0) return std::nullopt;
      buffer.Keep(static_cast<size_t>(n));
      progress.Report(buffer.Done(), total);
    }
    return buffer.Take();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// A RAR member is measured against the whole archive.
bool RarMemberTooLarge(uint64_t total, uint64_t archive_size) {
  return total > kMaxMemberSize || total > archive_size * kRarMaxRatio + kSlack;
}

// ---------------------------------------------------------------- ZIP

class ZipFile {
 public:
  explicit ZipFile(std::u16string_view path) : file_(unzOpen64(PathFromU16(path).c_str())) {}
  ~ZipFile() {
    if (file_) unzClose(file_);
  }
  unzFile get() const { return file_; }

 private:
  unzFile file_;
};

std::u16string ZipName(const unz_file_info64& info, const std::string& raw) {
  // Bit 11 marks UTF-8 names; older archives carry the writer's code page, which
  // is valid UTF-8 only by accident.
  if ((info.flag & 0x800) || PassesUtf8Test(raw)) return Utf8ToUtf16(raw);
  return AnsiToUtf16(raw);
}

// Calls visit(info, name) for every item in archive order until it returns false.
bool ForEachZipItem(unzFile zip, const std::function<bool(const unz_file_info64&, const std::u16string&)>& visit) {
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string raw(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), raw.size(), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (!visit(info, ZipName(info, raw))) return true;
  }
  return true;
}

bool IsFolderName(std::u16string_view name) { return !name.empty() && (name.back() == u'/' || name.back() == u'\\'); }

std::optional<std::vector<uint8_t>> ReadZipMember(std::u16string_view archive, std::u16string_view member,
                                                  bool report_progress) {
  auto archive_size = FileSize(archive);
  ZipFile zip(archive);
  if (!zip.get() || !archive_size) return std::nullopt;
  bool found = false;
  unz_file_info64 info{};
  ForEachZipItem(zip.get(), [&](const unz_file_info64& i, const std::u16string& name) {
    if (IsFolderName(name) || !MemberNamesEqual(name, member)) return true;
    info = i;
    found = true;
    return false;
  });
  if (!found) return std::nullopt;
  if (info.flag & 1) return std::nullopt;  // encrypted
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return std::nullopt;
  const uint64_t packed = info.compressed_size, total = info.uncompressed_size;
  if (packed > *archive_size || total > kMaxMemberSize) return std::nullopt;
  if (info.compression_method == 0 ? total != packed : total > packed * kZipMaxRatio + kSlack) return std::nullopt;

  if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return std::nullopt;
  ArchiveProgressReporter progress(report_progress);
  std::optional<std::vector<uint8_t>> bytes = ReadMemberBytes(total, progress, [&](uint8_t* chunk, size_t size) {
    return unzReadCurrentFile(zip.get(), chunk, static_cast<unsigned>(size));
  });
  // Closing checks the CRC once everything was read.
  const int closed = unzCloseCurrentFile(zip.get());
  if (!bytes || closed != UNZ_OK) return std::nullopt;
  if (total == 0) progress.Report(0, 0);
  return bytes;
}

std::optional<std::vector<std::u16string>> ListZipMembers(std::u16string_view archive) {
  ZipFile zip(archive);
  if (!zip.get()) return std::nullopt;
  std::vector<std::u16string> names;
  const bool ok = ForEachZipItem(zip.get(), [&](const unz_file_info64&, const std::u16string& name) {
    if (!IsFolderName(name)) names.push_back(ForwardSlashes(name));
    return true;
  });
  if (!ok) return std::nullopt;
  return names;
}

// ---------------------------------------------------------------- RAR

// The RAR libraries; ReadRarMember and ListRarMembers check that they loaded
// before anything else runs.
const RarModule& Lib() { return *Rar(); }

// libarchive converts names through the thread's locale; a UTF-8 locale for the
// duration of the call makes every Unicode name come through intact.
class Utf8LocaleScope {
 public:
  Utf8LocaleScope() {
    static locale_t utf8 = [] {
      locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
      if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(0));
      return l;
    }();
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8LocaleScope() {
    if (previous_) uselocale(previous_);
  }

 private:
  locale_t previous_ = locale_t(0);
};

class RarReader {
 public:
  // name_charset: the encoding of old names without the Unicode flag (null:
  // the locale's, UTF-8).
  RarReader(std::u16string_view path, const char* name_charset) : archive_(Lib().read_new()) {
    if (!archive_) return;
    Lib().read_support_format_rar(archive_);
    Lib().read_support_format_rar5(archive_);
    if (name_charset) Lib().read_set_format_option(archive_, "rar", "hdrcharset", name_charset);
    if (Lib().read_open_filename(archive_, PathFromU16(path).c_str(), 65536) != ARCHIVE_OK) {
      Lib().read_free(archive_);
      archive_ = nullptr;
    }
  }
  ~RarReader() {
    if (archive_) Lib().read_free(archive_);
  }
  archive* get() const { return archive_; }

 private:
  Utf8LocaleScope locale_;
  archive* archive_;
};

// libarchive's string accessors end the whole process when a conversion
// fails while errno reads ENOMEM, and errno may still say so from an earlier
// failure on this thread (a damaged member's absurd allocation, say). Only a
// failure of the accessor itself must count, so errno is cleared before each.
template <typename T>
T* Accessed(T* (*accessor)(archive_entry*), archive_entry* entry) {
  errno = 0;
  return accessor(entry);
}

// Empty when the library could not convert the name.
std::u16string RarName(archive_entry* entry) {
  if (const char* utf8 = Accessed(Lib().entry_pathname_utf8, entry)) return Utf8ToUtf16(utf8);
  if (const wchar_t* wide = Accessed(Lib().entry_pathname_w, entry)) {
    std::u16string out;
    for (; *wide; ++wide) {
      const uint32_t c = static_cast<uint32_t>(*wide);
      if (c >= 0x10000 && c <= 0x10FFFF) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        out.push_back(c <= 0xFFFF ? static_cast<char16_t>(c) : u'\uFFFD');
      }
    }
    return out;
  }
  return {};
}

bool IsFileMember(archive_entry* entry) {
  return Lib().entry_filetype(entry) == AE_IFREG && !Accessed(Lib().entry_hardlink, entry) &&
         !Accessed(Lib().entry_symlink, entry);
}

// Calls visit(index, entry, name) for every file member until it returns false
// (index counts every header the library returns); false when the archive cannot
// be opened. A header that cannot be read ends the walk: the members before it
// stay usable. (Solid RAR4 archives, of which libarchive reads only the first
// member, go through ForEachSolidRar4File instead.)
using RarVisitor = std::function<bool(size_t, archive*, archive_entry*, const std::u16string&)>;
bool ForEachRarFile(std::u16string_view path, const char* name_charset, const RarVisitor& visit) {
  RarReader rar(path, name_charset);
  if (!rar.get()) return false;
  archive_entry* entry = nullptr;
  for (size_t index = 0;; ++index) {
    const int r = Lib().read_next_header(rar.get(), &entry);
    if (r == ARCHIVE_EOF) return true;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return true;
    if (!IsFileMember(entry)) continue;
    if (!visit(index, rar.get(), entry, RarName(entry))) return true;
  }
}

// The names of the file members by header index. Names that are not UTF-8 (old
// archives without the Unicode flag, written in the writer's code page) are
// read again through the ANSI code page.
std::optional<std::vector<std::pair<size_t, std::u16string>>> RarFileNames(std::u16string_view path) {
  std::vector<std::pair<size_t, std::u16string>> names;
  bool unnamed = false;
  if (!ForEachRarFile(path, nullptr, [&](size_t index, archive*, archive_entry*, const std::u16string& name) {
        names.emplace_back(index, name);
        unnamed = unnamed || name.empty();
        return true;
      }))
    return std::nullopt;
  if (unnamed) {
    size_t k = 0;
    ForEachRarFile(path, AnsiCodePage().c_str(), [&](size_t index, archive*, archive_entry*, const std::u16string& name) {
      while (k < names.size() && names[k].first < index) ++k;
      if (k < names.size() && names[k].first == index && names[k].second.empty()) names[k].second = name;
      return true;
    });
  }
  return names;
}

// Unpacks the member the reader is positioned at.
// crc: the one the archive records for the member, checked here because the
// library leaves stored members unchecked.
std::optional<std::vector<uint8_t>> UnpackRarEntry(archive* a, archive_entry* entry, uint64_t archive_size,
                                                   std::optional<uint32_t> crc, bool report_progress) {
  // No password is ever supplied: encrypted members fail.
  if (Lib().entry_is_encrypted(entry) || !Lib().entry_size_is_set(entry)) return std::nullopt;
  const int64_t declared = Lib().entry_size(entry);
  if (declared < 0) return std::nullopt;
  const uint64_t total = static_cast<uint64_t>(declared);
  if (RarMemberTooLarge(total, archive_size)) return std::nullopt;
  ArchiveProgressReporter progress(report_progress);
  std::optional<std::vector<uint8_t>> bytes = ReadMemberBytes(
      total, progress, [&](uint8_t* chunk, size_t size) { return int64_t{Lib().read_data(a, chunk, size)}; });
  if (!bytes) return std::nullopt;
  // Reading on to the member's end lets the library check what it checks.
  uint8_t probe;
  if (Lib().read_data(a, &probe, 1) != 0) return std::nullopt;
  if (crc && Crc32(*bytes) != *crc) return std::nullopt;
  if (total == 0) progress.Report(0, 0);
  return bytes;
}

// ---------------------------------------------------------------- solid RAR4

// libarchive refuses every member after the first of a solid RAR 2.9 archive;
// unarr unpacks them (decompressing the members before, as solid archives
// require).
bool IsSolidRar4(std::u16string_view path) {
  FILE* f = std::fopen(PathFromU16(path).c_str(), "rb");
  if (!f) return false;
  uint8_t head[12];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static constexpr uint8_t kMark[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  return n == sizeof head && std::memcmp(head, kMark, sizeof kMark) == 0 && head[9] == 0x73 && (head[10] & 0x08);
}

// The fields of a RAR 2.9 file header that unarr does not tell: its name
// without the Unicode flag comes out of unarr as code page 437, where such
// names are UTF-8 or in the ANSI code page.
struct Rar4FileHeader {
  uint32_t flags = 0;
  uint32_t crc = 0;
  bool symlink = false;
  std::string raw_name;
};

std::optional<Rar4FileHeader> ReadRar4FileHeader(FILE* f, int64_t offset) {
  uint8_t h[40];
  if (offset < 0 || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fread(h, 1, 32, f) != 32) {
    return std::nullopt;
  }
  auto le16 = [&h](int at) { return static_cast<uint32_t>(h[at] | (h[at + 1] << 8)); };
  auto le32 = [&h, &le16](int at) { return le16(at) | (le16(at + 2) << 16); };
  if (h[2] != 0x74) return std::nullopt;
  Rar4FileHeader header;
  header.flags = le16(3);
  header.crc = le32(16);
  header.symlink = h[15] == 3 && (le32(28) & 0xF000) == 0xA000;  // Unix host, link mode
  const uint32_t name_size = le16(26);
  const uint32_t name_at = (header.flags & 0x100) ? 40 : 32;  // 64-bit sizes come first
  if (name_at + name_size > le16(5)) return std::nullopt;
  if (name_at == 40 && std::fread(h + 32, 1, 8, f) != 8) return std::nullopt;
  header.raw_name.resize(name_size);
  if (std::fread(header.raw_name.data(), 1, name_size, f) != name_size) return std::nullopt;
  return header;
}

std::u16string Rar4Name(const Rar4FileHeader& header, const char* unarr_name) {
  if (header.flags & 0x200) return unarr_name ? Utf8ToUtf16(unarr_name) : std::u16string();  // Unicode names
  return PassesUtf8Test(header.raw_name) ? Utf8ToUtf16(header.raw_name) : AnsiToUtf16(header.raw_name);
}

// Calls visit(reader, header, name) for every file member until it returns
// false; false when the archive cannot be opened. The walk ends quietly at the
// first header that cannot be read.
using SolidRarVisitor = std::function<bool(ar_archive*, const Rar4FileHeader&, const std::u16string&)>;
bool ForEachSolidRar4File(std::u16string_view path, const SolidRarVisitor& visit) {
  const std::string file = PathFromU16(path).string();
  std::unique_ptr<FILE, int (*)(FILE*)> headers(std::fopen(file.c_str(), "rb"), std::fclose);
  std::unique_ptr<ar_stream, void (*)(ar_stream*)> stream(Lib().open_file(file.c_str()), Lib().close);
  if (!headers || !stream) return false;
  std::unique_ptr<ar_archive, void (*)(ar_archive*)> rar(Lib().open_rar_archive(stream.get()), Lib().close_archive);
  if (!rar) return false;
  while (Lib().parse_entry(rar.get())) {
    const auto header = ReadRar4FileHeader(headers.get(), Lib().entry_get_offset(rar.get()));
    if (!header) break;
    if (header->symlink) continue;
    if (!visit(rar.get(), *header, Rar4Name(*header, Lib().entry_get_name(rar.get())))) break;
  }
  return true;
}

std::optional<std::vector<uint8_t>> UnpackSolidRar4Entry(ar_archive* rar, const Rar4FileHeader& header,
                                                         uint64_t archive_size, bool report_progress) {
  if (header.flags & 0x07) return std::nullopt;  // split or encrypted
  const uint64_t total = Lib().entry_get_size(rar);
  if (RarMemberTooLarge(total, archive_size)) return std::nullopt;
  ArchiveProgressReporter progress(report_progress);
  std::optional<std::vector<uint8_t>> bytes = ReadMemberBytes(total, progress, [&](uint8_t* chunk, size_t size) {
    return Lib().entry_uncompress(rar, chunk, size) ? static_cast<int64_t>(size) : int64_t{0};
  });
  if (!bytes || Crc32(*bytes) != header.crc) return std::nullopt;
  if (total == 0) progress.Report(0, 0);
  return bytes;
}

std::optional<std::vector<uint8_t>> ReadSolidRar4Member(std::u16string_view path, std::u16string_view member,
                                                        bool report_progress) {
  auto archive_size = FileSize(path);
  if (!archive_size) return std::nullopt;
  std::optional<std::vector<uint8_t>> result;
  ForEachSolidRar4File(path, [&](ar_archive* rar, const Rar4FileHeader& header, const std::u16string& name) {
    if (name.empty() || !MemberNamesEqual(name, member)) return true;
    result = UnpackSolidRar4Entry(rar, header, *archive_size, report_progress);
    return false;
  });
  return result;
}

std::optional<std::vector<std::u16string>> ListSolidRar4Members(std::u16string_view path) {
  std::vector<std::u16string> names;
  if (!ForEachSolidRar4File(path, [&](ar_archive*, const Rar4FileHeader&, const std::u16string& name) {
        if (!name.empty()) names.push_back(ForwardSlashes(name));
        return true;
      })) {
    return std::nullopt;
  }
  return names;
}

// ---------------------------------------------------------------- RAR, either kind

std::optional<std::vector<uint8_t>> ReadRarMember(std::u16string_view path, std::u16string_view member,
                                                  bool report_progress) {
  if (!Rar()) return std::nullopt;
  if (IsSolidRar4(path)) return ReadSolidRar4Member(path, member, report_progress);
  auto archive_size = FileSize(path);
  if (!archive_size) return std::nullopt;
  const auto crcs = RarFileCrcs(path);
  std::optional<std::vector<uint8_t>> result;
  bool found = false;
  std::vector<size_t> unnamed;
  auto visit_matching = [&](size_t index, archive* a, archive_entry* entry, const std::u16string& name) {
    if (name.empty()) unnamed.push_back(index);
    if (name.empty() || !MemberNamesEqual(name, member)) return true;
    found = true;
    result = UnpackRarEntry(a, entry, *archive_size, index < crcs.size() ? crcs[index] : std::nullopt, report_progress);
    return false;
  };
  if (!ForEachRarFile(path, nullptr, visit_matching) || found) return result;
  if (unnamed.empty()) return std::nullopt;
  // Second pass for names in the ANSI code page, looking only at those entries.
  ForEachRarFile(path, AnsiCodePage().c_str(), [&](size_t index, archive* a, archive_entry* entry, const std::u16string& name) {
    if (std::find(unnamed.begin(), unnamed.end(), index) == unnamed.end()) return true;
    return visit_matching(index, a, entry, name);
  });
  return result;
}

std::optional<std::vector<std::u16string>> ListRarMembers(std::u16string_view archive) {
  if (!Rar()) return std::nullopt;
  if (IsSolidRar4(archive)) return ListSolidRar4Members(archive);
  auto named = RarFileNames(archive);
  if (!named) return std::nullopt;
  std::vector<std::u16string> names;
  for (auto& [index, name] : *named)
    if (!name.empty()) names.push_back(ForwardSlashes(name));
  return names;
}

}  // namespace

const RarModule* Rar() {
  static const RarModule* const module = LoadModuleTable<RarModule>("RAR support (libarchive)");
  return module;
}

ArchiveProgressReporter::ArchiveProgressReporter(bool on, Clock& clock)
    : on_(on), clock_(clock), on_ui_thread_(on && IsUiThread()) {}

void ArchiveProgressReporter::Report(uint64_t done, uint64_t total) {
  if (!on_) return;
  const ArchiveProgress step{done, static_cast<int64_t>(total)};
  if (on_ui_thread_) {
    Events<ArchiveProgress>().Publish(step);
    return;
  }
  const int64_t now = clock_.NowMs();
  if (done != total && last_post_ms_ && now - *last_post_ms_ < 100) return;
  last_post_ms_ = now;
  Events<ArchiveProgress>().Post(step);
}

std::optional<ArchiveType> ArchiveTypeOf(std::u16string_view archive) {
  FILE* f = std::fopen(PathFromU16(archive).c_str(), "rb");
  if (!f) return std::nullopt;
  char head[2];
  const size_t n = std::fread(head, 1, 2, f);
  std::fclose(f);
  if (n < 2) return std::nullopt;
  return head[0] == 'P' && head[1] == 'K' ? ArchiveType::kZip : ArchiveType::kRar;
}

std::optional<std::vector<uint8_t>> ReadArchiveMember(std::u16string_view archive, std::u16string_view member,
                                                      bool report_progress) {
  if (auto block = MemoryFileRegistry::Find(member)) return std::vector<uint8_t>(block->begin(), block->end());
  auto type = ArchiveTypeOf(archive);
  if (!type) return std::nullopt;
  return *type == ArchiveType::kZip ? ReadZipMember(archive, member, report_progress)
                                    : ReadRarMember(archive, member, report_progress);
}

std::optional<std::vector<std::u16string>> ListArchiveMembers(std::u16string_view archive) {
  auto type = ArchiveTypeOf(archive);
  if (!type) return std::nullopt;
  return *type == ArchiveType::kZip ? ListZipMembers(archive) : ListRarMembers(archive);
}

}  // namespace lyravox
