/*
 * Implements TextFileReader over three sources, chosen once in Open: a block found in
 * MemoryFileRegistry, an archive member unpacked into owned_, or a descriptor on disk. Every read
 * goes through position_ and Available, which for memory is a slice of memory_ and for disk a 64
 * KiB read-ahead block refilled with pread; Read copies from it, or for large disk reads bypasses
 * it. ReadLine detects the encoding on its first call, skipping any byte order mark, then collects
 * either UTF-16 units or bytes converted from UTF-8 or ANSI. A line too long to convert ends the
 * line reading for good.
 */
#include "io/text_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/archive_member.h"
#include "io/memory_file_registry.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

constexpr size_t kBlockSize = 65536;
// Every 4 bytes of UTF-8 or GB18030 give at least one UTF-16 unit, so a line
// with more bytes than this can never fit the conversion buffer; collecting
// stops there instead of growing with the input.
constexpr size_t kMaxLineBytes = 4 * TextFileReader::kMaxLineUnits;

// Repeats pread until n bytes, end of file or an error, retrying interrupted calls; an error after
// some bytes returns those bytes, and -1 only when nothing was read.
ssize_t PreadFull(int fd, void* buffer, size_t n, int64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, static_cast<uint8_t*>(buffer) + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

// Example: E2 82 AC passes, 0xE2 leading two continuation bytes; E2 82 alone fails as cut short; a
// lone 0x80, or any lead from 0xF8 up, fails.
bool PassesUtf8Test(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = p[i];
    size_t more;
    if (c < 0x80) more = 0;
    else if ((c & 0xE0) == 0xC0) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if ((c & 0xF8) == 0xF0) more = 3;
    else return false;
    // Written as n - i - 1 so the test cannot overflow; i < n keeps it from going below zero.
    if (more > n - i - 1) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

bool TextFileReader::Open(std::u16string_view path, std::u16string_view archive, bool report_progress) {
  Close();
  // The registry is asked before the archive, so a registered name is served from memory even when
  // an archive is given.
  if (auto block = MemoryFileRegistry::Find(path)) {
    kind_ = Kind::kBorrowedMemory;
    memory_ = *block;
    size_ = static_cast<int64_t>(memory_.size());
    return true;
  }
  if (!archive.empty()) {
    auto bytes = ReadArchiveMember(archive, path, report_progress);
    if (!bytes) return false;
    owned_ = std::move(*bytes);
    kind_ = Kind::kOwnedMemory;
    // memory_ views owned_, so owned_ must not be changed while the source is open.
    memory_ = owned_;
    size_ = static_cast<int64_t>(owned_.size());
    return true;
  }
  if (path.empty()) return false;
  const int fd = ::open(PathFromU16(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Only a regular file is accepted, so st_size is a real length for Seek from the end and for the
  // UTF-8 test.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  kind_ = Kind::kDisk;
  size_ = st.st_size;
  return true;
}

void TextFileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  kind_ = Kind::kNone;
  owned_.clear();
  // Releases an unpacked member's storage, not only its contents; block_ is kept for later opens.
  owned_.shrink_to_fit();
  memory_ = {};
  position_ = 0;
  size_ = 0;
  encoding_ = TextEncoding::kUnknown;
  line_stop_ = false;
  block_length_ = 0;
  block_start_ = 0;
}

std::span<const uint8_t> TextFileReader::Available() {
  if (kind_ == Kind::kNone || position_ < 0) return {};
  if (kind_ != Kind::kDisk) {
    // A memory position equal to size_ reads as the end.
    if (position_ >= size_) return {};
    return memory_.subspan(static_cast<size_t>(position_));
  }
  const int64_t block_end = block_start_ + static_cast<int64_t>(block_length_);
  // A refill starts at position_ itself, not at an aligned offset, so block_start_ is wherever the
  // last miss fell.
  if (position_ < block_start_ || position_ >= block_end) {
    if (!block_) block_.reset(new uint8_t[kBlockSize]);
    const ssize_t n = PreadFull(fd_, block_.get(), kBlockSize, position_);
    block_length_ = n > 0 ? static_cast<size_t>(n) : 0;
    block_start_ = position_;
    // A failed or empty read leaves block_length_ at zero, so the next call tries again.
    if (block_length_ == 0) return {};
  }
  return std::span<const uint8_t>(block_.get(), block_length_).subspan(static_cast<size_t>(position_ - block_start_));
}

int TextFileReader::ReadByte() {
  auto avail = Available();
  if (avail.empty()) return -1;
  Advance(1);
  return avail[0];
}

size_t TextFileReader::Read(void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    // Large disk reads past the read-ahead block go straight to the caller's buffer.
    const bool in_block = kind_ == Kind::kDisk && position_ >= block_start_ &&
                          position_ < block_start_ + static_cast<int64_t>(block_length_);
    // Example: reading 200000 bytes from outside the block goes straight into the buffer with one
    // PreadFull and leaves the block as it was; 100 bytes would go through Available.
    if (kind_ == Kind::kDisk && !in_block && n - done >= kBlockSize) {
      const ssize_t r = PreadFull(fd_, out + done, n - done, position_);
      if (r <= 0) break;
      done += static_cast<size_t>(r);
      Advance(static_cast<size_t>(r));
      // PreadFull has already gone on to n bytes or the end, so one call finishes the read.
      break;
    }
    auto avail = Available();
    if (avail.empty()) break;
    const size_t take = std::min(avail.size(), n - done);
    std::memcpy(out + done, avail.data(), take);
    done += take;
    Advance(take);
  }
  return done;
}

bool TextFileReader::Seek(int64_t offset, SeekOrigin origin) {
  if (kind_ == Kind::kNone) return false;
  int64_t base = origin == SeekOrigin::kBegin ? 0 : origin == SeekOrigin::kCurrent ? position_ : size_;
  int64_t target;
  // An overflowing sum or a target before 0 is refused and leaves the position as it was.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
  // A disk file may be positioned past its end; reads there return nothing.
  if (kind_ != Kind::kDisk && target > size_) return false;
  position_ = target;
  return true;
}

void TextFileReader::DetectEncoding() {
  uint8_t head[3] = {0, 0, 0};
  size_t head_size = 0;
  std::string whole;  // only for the UTF-8 test of small sources
  if (kind_ == Kind::kDisk) {
    // A source of kUtf8TestLimit (512 KiB) bytes or more is not read whole; without a BOM it is
    // taken as ANSI.
    const bool small = size_ < kUtf8TestLimit;
    whole.resize(small ? static_cast<size_t>(size_) : 3);
    const ssize_t n = PreadFull(fd_, whole.data(), whole.size(), 0);
    whole.resize(n > 0 ? static_cast<size_t>(n) : 0);
    head_size = std::min<size_t>(3, whole.size());
    std::memcpy(head, whole.data(), head_size);
    if (!small) whole.clear();
  } else {
    head_size = std::min<size_t>(3, memory_.size());
    if (head_size > 0) std::memcpy(head, memory_.data(), head_size);  // an empty block may have no memory
  }
  auto skip = [&](int64_t bom) {
    // The BOM is skipped only while the position is still inside it, so a Seek made before the
    // first ReadLine is kept.
    if (position_ < bom) position_ = bom;
  };
  // Example: FF FE 41 00 is UTF-16LE, with reading starting at byte 2.
  if (head_size >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    encoding_ = TextEncoding::kUtf16Le;
    skip(2);
  } else if (head_size >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
    encoding_ = TextEncoding::kUtf16Be;
    skip(2);
  } else if (head_size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    encoding_ = TextEncoding::kUtf8;
    skip(3);
  } else if (size_ >= kUtf8TestLimit) {
    encoding_ = TextEncoding::kAnsi;
  } else {
    // A memory source below the limit is tested whole, the same as a small disk file.
    const std::string_view bytes = kind_ == Kind::kDisk
                                       ? std::string_view(whole)
                                       : std::string_view(reinterpret_cast<const char*>(memory_.data()), memory_.size());
    encoding_ = PassesUtf8Test(bytes) ? TextEncoding::kUtf8 : TextEncoding::kAnsi;
  }
}

bool TextFileReader::ReadLineBytes(std::string& bytes) {
  bytes.clear();
  for (;;) {
    auto avail = Available();
    if (avail.empty()) return false;  // end of the source before a line feed
    const auto* lf = static_cast<const uint8_t*>(std::memchr(avail.data(), '\n', avail.size()));
    const size_t take = lf ? static_cast<size_t>(lf - avail.data()) : avail.size();
    // Every CR is dropped, not only one before the LF.
    for (size_t i = 0; i < take; ++i)
      if (avail[i] != '\r') bytes.push_back(static_cast<char>(avail[i]));
    Advance(take + (lf ? 1 : 0));
    // Checked after each chunk, so the collected bytes can pass kMaxLineBytes before the stop;
    // line_stop_ then makes every later ReadLine return false.
    if (bytes.size() > kMaxLineBytes) {
      line_stop_ = true;
      return false;
    }
    if (lf) return true;
  }
}

bool TextFileReader::ReadLineUnits(std::u16string& line) {
  line.clear();
  const bool big_endian = encoding_ == TextEncoding::kUtf16Be;
  for (;;) {
    const int a = ReadByte();
    if (a < 0) return false;
    const int b = ReadByte();
    if (b < 0) return false;  // a lone last byte is no unit
    // Example: in UTF-16LE, bytes 0A 00 give unit 0x000A, a line feed.
    const char16_t unit = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    if (unit == u'\n') return true;
    if (unit != u'\r') line.push_back(unit);
  }
}

bool TextFileReader::ReadLine(std::u16string& line) {
  line.clear();
  if (kind_ == Kind::kNone || line_stop_) return false;
  if (encoding_ == TextEncoding::kUnknown) DetectEncoding();
  if (encoding_ == TextEncoding::kUtf16Le || encoding_ == TextEncoding::kUtf16Be) {
    const bool ended = ReadLineUnits(line);
    // A last line without an LF counts only when it has units.
    return ended || !line.empty();
  }
  std::string bytes;
  const bool ended = ReadLineBytes(bytes);
  // A line stopped for length returns false with line left empty.
  if (line_stop_) return false;
  if (!ended && bytes.empty()) return false;
  // Each line is converted on its own; an LF byte never occurs inside a UTF-8 multibyte sequence,
  // so a character is not split between lines.
  line = encoding_ == TextEncoding::kUtf8 ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
  if (line.size() > kMaxLineUnits) {
    // Too long for the conversion buffer: the reading ends as if the source ended here.
    line.clear();
    line_stop_ = true;
    return false;
  }
  // After a final LF the empty remainder gives false, so a trailing LF adds no empty line.
  return ended || !line.empty();
}

}  // namespace lyravox
