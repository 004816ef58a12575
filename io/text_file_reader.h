#pragma once
// The one reader of content files: a file on disk, a member of a RAR/ZIP archive
// unpacked into memory, or a block registered in MemoryFileRegistry. Byte
// operations for decoders, tag readers and pictures; lines as UTF-16 with
// encoding detection for lyrics, playlists and cue sheets.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace lyravox {

enum class TextEncoding { kUnknown, kUtf16Le, kUtf16Be, kUtf8, kAnsi };
enum class SeekOrigin { kBegin, kCurrent, kEnd };

class TextFileReader {
 public:
  static constexpr size_t kMaxLineUnits = 8192;
  static constexpr int64_t kUtf8TestLimit = 0x80000;

  TextFileReader() = default;
  ~TextFileReader() { Close(); }
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // A registered in-memory name wins; otherwise, with an archive, path is a member
  // of that archive (its unpacking reported when report_progress says so); otherwise a file
  // on disk.
  bool Open(std::u16string_view path, std::u16string_view archive = {}, bool report_progress = false);
  void Close();
  bool IsOpen() const { return kind_ != Kind::kNone; }

  size_t Read(void* buffer, size_t n);
  // A memory source refuses positions outside 0..Size().
  bool Seek(int64_t offset, SeekOrigin origin = SeekOrigin::kBegin);
  int64_t Tell() const { return position_; }
  int64_t Size() const { return size_; }

  // The next line without CR/LF; false at the end of the source.
  bool ReadLine(std::u16string& line);
  TextEncoding Encoding() const { return encoding_; }

  // The whole source when it is held in memory (archive member or registered
  // block); empty for disk files.
  std::span<const uint8_t> MemoryView() const { return memory_; }

 private:
  enum class Kind { kNone, kDisk, kOwnedMemory, kBorrowedMemory };
  void DetectEncoding();
  bool ReadLineBytes(std::string& bytes);
  bool ReadLineUnits(std::u16string& line);
  int ReadByte();
  // The bytes available from position_ without another system call (disk:
  // refills the read-ahead block); empty at the end of the source.
  std::span<const uint8_t> Available();
  void Advance(size_t n) { position_ += static_cast<int64_t>(n); }

  Kind kind_ = Kind::kNone;
  int fd_ = -1;
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> memory_;
  int64_t position_ = 0;
  int64_t size_ = 0;
  TextEncoding encoding_ = TextEncoding::kUnknown;
  bool line_stop_ = false;  // a too-long line ended the reading
  // Disk read-ahead: the first block_length_ bytes of block_ are the file's
  // bytes from block_start_ on. The buffer is never cleared: only what a read
  // filled is looked at.
  std::unique_ptr<uint8_t[]> block_;
  size_t block_length_ = 0;
  int64_t block_start_ = 0;
};

// The byte-level UTF-8 test of encoding detection: every lead byte followed by
// its continuation bytes, nothing cut short. Overlong forms are not checked.
bool PassesUtf8Test(std::string_view bytes);

}  // namespace lyravox
