/*
 * Tests TextFileReader, which reads lines or raw bytes either from a file on disk or from a block
 * registered by name in MemoryFileRegistry. A registered name is opened in place of the disk file
 * at that path. Most cases go through ReadBoth, which puts the same bytes on disk and in a block
 * and reads each to the end, so the two back ends must agree on encoding and lines. The tests also
 * cover the size limit of the UTF-8 test, the line length limit, position sharing between Read and
 * ReadLine, open failures and the registry's key, replacement and concurrent use.
 */
#include "io/text_file_reader.h"

#include <gtest/gtest.h>

#include <thread>

#include "io/memory_file_registry.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;

// Calls ReadLine until it returns false. The value left in line after that call is not pushed, so
// the result holds exactly the lines the reader reported.
std::vector<std::u16string> AllLines(TextFileReader& reader) {
  std::vector<std::u16string> lines;
  std::u16string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

// Lines of bytes read from disk and from a registered block of the same bytes.
struct Read {
  // Filled from Encoding() after the lines have been read.
  TextEncoding encoding;
  std::vector<std::u16string> lines;
};
// The block is registered under a name that names no disk file. It stays registered until ReadBoth
// returns, which is after both readers have read everything.
std::pair<Read, Read> ReadBoth(const std::string& bytes) {
  TempDir dir;
  test::WriteFile(dir / "f.txt", bytes);
  TextFileReader disk;
  EXPECT_TRUE(disk.Open(U16FromPath(dir / "f.txt")));
  Read d{TextEncoding::kUnknown, AllLines(disk)};
  d.encoding = disk.Encoding();
  ScopedMemoryFile block(u"TEST.TXT", bytes.data(), bytes.size());
  TextFileReader mem;
  EXPECT_TRUE(mem.Open(u"TEST.TXT"));
  Read m{TextEncoding::kUnknown, AllLines(mem)};
  m.encoding = mem.Encoding();
  return {d, m};
}

// Writes each UTF-16 unit as two bytes, high byte first when big_endian. For example, U+4E2D gives
// 4E 2D big-endian and 2D 4E little-endian. No byte order mark is added; the callers prepend it.
std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(TextFileReader, EncodingDetectionAndLines) {
  // These are the text's ANSI bytes; the kAnsi case below expects AnsiToUtf16 to give the same
  // text back.
  const std::string gb = Utf16ToAnsi(u"\u591C\u66F2 \u5468\u6770\u4F26");  // GB18030 bytes
  // The rows show several rules. A byte order mark decides the encoding and never appears in the
  // first line. Without one, valid UTF-8, including pure ASCII, is kUtf8, while a sequence cut
  // short or a lone continuation byte makes the whole source kAnsi. CR is dropped wherever it
  // stands, so "a\rb" reads as "ab". Nothing after the last line feed means no further line, so
  // "a\n\n" gives "a" and "", and "a\n\r" gives only "a". An odd trailing byte in UTF-16 is
  // ignored.
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"UTF-16LE BOM", "\xFF\xFE" + Utf16Bytes(u"\u4E2D\r\nb\n", false), TextEncoding::kUtf16Le, {u"\u4E2D", u"b"}},
      {"UTF-16BE BOM", "\xFE\xFF" + Utf16Bytes(u"\u4E2D\nlast", true), TextEncoding::kUtf16Be, {u"\u4E2D", u"last"}},
      {"UTF-8 BOM", "\xEF\xBB\xBF" "a\r\n\xC3\xA9", TextEncoding::kUtf8, {u"a", u"\u00E9"}},
      {"C3 A9 without BOM is UTF-8", "caf\xC3\xA9\n", TextEncoding::kUtf8, {u"caf\u00E9"}},
      {"pure ASCII is UTF-8", "a\nb\n", TextEncoding::kUtf8, {u"a", u"b"}},
      {"GB18030 text is ANSI", gb + "\r\n[00:01.00]" + gb, TextEncoding::kAnsi,
       {u"\u591C\u66F2 \u5468\u6770\u4F26", u"[00:01.00]\u591C\u66F2 \u5468\u6770\u4F26"}},
      {"sequence cut short by the end", "abc\xE4\xB8", TextEncoding::kAnsi, {AnsiToUtf16("abc\xE4\xB8")}},
      {"lone continuation byte", "a\x80", TextEncoding::kAnsi, {AnsiToUtf16("a\x80")}},
      {"empty last line not returned", "a\n\n", TextEncoding::kUtf8, {u"a", u""}},
      {"CR anywhere dropped", "a\rb\r\r\nc\r", TextEncoding::kUtf8, {u"ab", u"c"}},
      {"only CR on the last line", "a\n\r", TextEncoding::kUtf8, {u"a"}},
      {"empty source", "", TextEncoding::kUtf8, {}},
      {"UTF-16 odd trailing byte", "\xFF\xFE" + Utf16Bytes(u"x\ny", false) + "\x00", TextEncoding::kUtf16Le, {u"x", u"y"}},
      {"UTF-16 BOM only", "\xFF\xFE", TextEncoding::kUtf16Le, {}},
  };
  // Each case runs on both back ends, and each must give the expected encoding and lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [disk, mem] = ReadBoth(c.bytes);
    EXPECT_EQ(disk.encoding, c.encoding);
    EXPECT_EQ(disk.lines, c.lines);
    EXPECT_EQ(mem.encoding, c.encoding);
    EXPECT_EQ(mem.lines, c.lines);
  }
}

TEST(TextFileReader, LargeUtf8SourceIsReadAsAnsi) {
  // 600000 bytes of valid UTF-8 without BOM: too big for the UTF-8 test.
  std::string line = "\xE5\xA4\x9C\xE6\x9B\xB2 Nocturne\n";  // 夜曲
  std::string bytes;
  while (bytes.size() + line.size() <= 600000) bytes += line;
  // Pads to exactly 600000 bytes. The 16-byte line divides 600000 into 37500 lines, so the padding
  // is empty here.
  bytes += std::string(600000 - bytes.size(), 'x');
  ASSERT_EQ(bytes.size(), 600000u);
  auto [disk, mem] = ReadBoth(bytes);
  EXPECT_EQ(disk.encoding, TextEncoding::kAnsi);
  EXPECT_EQ(mem.encoding, TextEncoding::kAnsi);
  // The expected first line is the same bytes without the line feed, decoded as ANSI because the
  // source is past the limit.
  const std::u16string as_gb = AnsiToUtf16(line.substr(0, line.size() - 1));
  // If the ANSI reading matched the UTF-8 text, the next check could not tell kAnsi from kUtf8.
  EXPECT_NE(as_gb, u"\u591C\u66F2 Nocturne");
  ASSERT_FALSE(disk.lines.empty());
  EXPECT_EQ(disk.lines.front(), as_gb);
  EXPECT_EQ(disk.lines, mem.lines);
  // Counts full lines plus one for a partial tail: 600000 / 16 = 37500 with remainder 0, so the
  // expected count is 37500.
  EXPECT_EQ(disk.lines.size(), 600000 / line.size() + (600000 % line.size() ? 1 : 0));

  // One byte below the limit the test runs, and passes.
  std::string below;
  while (below.size() + line.size() < TextFileReader::kUtf8TestLimit) below += line;
  // The loop's strict less-than leaves below shorter than the limit, so the padding count is never
  // negative. The result is kUtf8TestLimit - 1 bytes, ending in a 'y' line with no line feed.
  below += std::string(TextFileReader::kUtf8TestLimit - 1 - below.size(), 'y');
  auto [small, small_mem] = ReadBoth(below);
  // One byte under the limit, the same content is checked and detected as UTF-8.
  EXPECT_EQ(small.encoding, TextEncoding::kUtf8);
  EXPECT_EQ(small.lines.front(), u"\u591C\u66F2 Nocturne");
}

TEST(TextFileReader, LineLimitEndsTheReading) {
  // The case texts assume kMaxLineUnits is 8192.
  const std::string ok(TextFileReader::kMaxLineUnits, 'a');
  const std::string too_long(TextFileReader::kMaxLineUnits + 1, 'b');
  const std::string gb_char = Utf16ToAnsi(u"\u591C");  // 2 bytes, 1 unit
  // line_sizes holds the UTF-16 lengths of the returned lines. A line over the limit ends the
  // reading, so neither it nor the "y" after it comes back. A line of 3 << 20 bytes with no line
  // feed returns no lines at all.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<size_t> line_sizes;
  } cases[] = {
      {"exactly 8192 units fit", "x\n" + ok + "\ny\n", {1, 8192, 1}},
      {"8193 units end the reading", "x\n" + too_long + "\ny\n", {1}},
      {"the limit counts units, not bytes", "x\n" + [&] {
         std::string s;
         // 8192 characters of two bytes each make 16384 bytes but only 8192 units, so the line
         // still fits.
         for (size_t i = 0; i < 8192; ++i) s += gb_char;
         return s;
       }() + "\ny\n", {1, 8192, 1}},
      {"a huge line without any line feed", std::string(3 << 20, 'z'), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [disk, mem] = ReadBoth(c.bytes);
    std::vector<size_t> sizes;
    for (const auto& l : disk.lines) sizes.push_back(l.size());
    EXPECT_EQ(sizes, c.line_sizes);
    // The memory back end must stop at the same line as the disk one.
    EXPECT_EQ(mem.lines, disk.lines);
  }
}

TEST(TextFileReader, ByteOperationsOnDiskAndMemory) {
  TempDir dir;
  std::string bytes(300000, '\0');
  // The pattern depends on the position, so a read from a wrong offset shows up as a mismatch
  // against the expected substring.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  test::WriteFile(dir / "b.bin", bytes);
  ScopedMemoryFile block(u"B.BIN", bytes.data(), bytes.size());
  // The same sequence of calls runs against the disk file and then the registered block.
  for (const std::u16string& name : {U16FromPath(dir / "b.bin"), std::u16string(u"B.BIN")}) {
    TextFileReader r;
    ASSERT_TRUE(r.Open(name));
    EXPECT_EQ(r.Size(), 300000);
    std::string buf(100, '\0');
    EXPECT_EQ(r.Read(buf.data(), 10), 10u);
    EXPECT_EQ(buf.substr(0, 10), bytes.substr(0, 10));
    EXPECT_EQ(r.Tell(), 10);
    // A large read crossing the read-ahead block.
    std::string big(200000, '\0');
    // Starting at offset 10, the full 200000 bytes must come back from a single call.
    EXPECT_EQ(r.Read(big.data(), big.size()), big.size());
    EXPECT_EQ(big, bytes.substr(10, 200000));
    ASSERT_TRUE(r.Seek(-5, SeekOrigin::kEnd));
    // Five bytes remain before the end, so a request for 100 returns 5, and the next read returns
    // 0.
    EXPECT_EQ(r.Read(buf.data(), 100), 5u);
    EXPECT_EQ(buf.substr(0, 5), bytes.substr(299995));
    EXPECT_EQ(r.Read(buf.data(), 100), 0u);
    ASSERT_TRUE(r.Seek(1000));
    // An absolute 1000 followed by a relative -500 lands on 500.
    ASSERT_TRUE(r.Seek(-500, SeekOrigin::kCurrent));
    EXPECT_EQ(r.Tell(), 500);
    EXPECT_EQ(r.Read(buf.data(), 3), 3u);
    EXPECT_EQ(buf.substr(0, 3), bytes.substr(500, 3));
    // A negative absolute position fails and leaves the position at 503.
    EXPECT_FALSE(r.Seek(-1));
    EXPECT_EQ(r.Tell(), 503);
    // The end itself is a valid position, and Tell then equals the size.
    EXPECT_TRUE(r.Seek(0, SeekOrigin::kEnd));
    EXPECT_EQ(r.Tell(), 300000);
  }
  // Memory refuses positions past its end; the position stays.
  TextFileReader m;
  // Only the memory back end is checked for positions past the end.
  ASSERT_TRUE(m.Open(u"B.BIN"));
  EXPECT_FALSE(m.Seek(300001));
  EXPECT_FALSE(m.Seek(1, SeekOrigin::kEnd));
  EXPECT_EQ(m.Tell(), 0);
}

TEST(TextFileReader, LinesAndBytesShareThePosition) {
  const std::string bytes = "first\nsecond\nthird";
  auto check = [&](TextFileReader& r) {
    std::u16string line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, u"first");
    // ReadLine consumes "first\n", so Tell is 6 even if the reader buffered further ahead.
    EXPECT_EQ(r.Tell(), 6);
    char c;
    EXPECT_EQ(r.Read(&c, 1), 1u);
    EXPECT_EQ(c, 's');
    ASSERT_TRUE(r.ReadLine(line));
    // The byte taken by Read is not seen again by ReadLine, so the second line comes back as
    // "econd".
    EXPECT_EQ(line, u"econd");
    // Seeking to 0 makes ReadLine start from the beginning again, whatever it had read ahead.
    ASSERT_TRUE(r.Seek(0));
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, u"first");
  };
  TempDir dir;
  test::WriteFile(dir / "l.txt", bytes);
  TextFileReader disk;
  ASSERT_TRUE(disk.Open(U16FromPath(dir / "l.txt")));
  check(disk);
  ScopedMemoryFile block(u"L.TXT", bytes.data(), bytes.size());
  TextFileReader mem;
  ASSERT_TRUE(mem.Open(u"L.TXT"));
  check(mem);
}

TEST(TextFileReader, OpenFailures) {
  TempDir dir;
  TextFileReader r;
  // A missing file, a folder and an empty name all fail. The reader then stays closed, and
  // ReadLine and Read return false and 0.
  EXPECT_FALSE(r.Open(U16FromPath(dir / "missing.lrc")));
  EXPECT_FALSE(r.Open(U16FromPath(dir.path())));  // a folder
  EXPECT_FALSE(r.Open(u""));
  EXPECT_FALSE(r.IsOpen());
  std::u16string line;
  EXPECT_FALSE(r.ReadLine(line));
  char c;
  EXPECT_EQ(r.Read(&c, 1), 0u);
}

// Found by fuzzing: an empty block handed over without memory (an empty tag's
// lyrics) reached memcpy with a null source.
TEST(TextFileReader, EmptyBlockWithoutMemory) {
  // A null pointer with size 0 still registers. Opening succeeds, no lines come back, and the
  // empty source counts as UTF-8, as in the empty-source case above.
  ScopedMemoryFile block(u"EMPTY.LRC", nullptr, 0);
  TextFileReader r;
  ASSERT_TRUE(r.Open(u"EMPTY.LRC"));
  std::u16string line;
  EXPECT_FALSE(r.ReadLine(line));
  EXPECT_EQ(r.Encoding(), TextEncoding::kUtf8);
}

TEST(MemoryFileRegistry, KeyIsFnv1aOverUtf16LeBytes) {
  // With no bytes to mix in, the key of the empty name is just the starting value.
  EXPECT_EQ(MemoryFileRegistry::Key(u""), 0x811C9DC5u);
  // "a" as UTF-16LE is the bytes 61 00.
  uint32_t h = 0x811C9DC5u;
  // Each byte is XORed into h, and h is then multiplied by 16777619 modulo 2^32. The two bytes of
  // "a" give the value checked next.
  h = (h ^ 0x61) * 16777619u;
  h = (h ^ 0x00) * 16777619u;
  EXPECT_EQ(MemoryFileRegistry::Key(u"a"), h);
  // Keys come from exact code units, so names that differ only in case get different keys.
  EXPECT_NE(MemoryFileRegistry::Key(u"LYRAVOX.LRC"), MemoryFileRegistry::Key(u"lyravox.lrc"));
}

TEST(MemoryFileRegistry, RegisteredNameWinsAndLastRegistrationCounts) {
  TempDir dir;
  const fs::path on_disk = dir / "LYRAVOX.LRC";
  test::WriteFile(on_disk, "from disk\n");
  const std::u16string name = U16FromPath(on_disk);
  const std::string first = "first block\n", second = "second block\n";
  MemoryFileRegistry::Register(name, first.data(), first.size());
  // The second block replaces the first under the same name. Registrations are not counted, so a
  // single Unregister removes the name.
  MemoryFileRegistry::Register(name, second.data(), second.size());
  TextFileReader r;
  // The registered name takes precedence over the disk file at the same path.
  ASSERT_TRUE(r.Open(name));
  std::u16string line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, u"second block");
  // Names are matched exactly.
  EXPECT_FALSE(MemoryFileRegistry::Find(AsciiLower(name)));
  MemoryFileRegistry::Unregister(name);
  EXPECT_FALSE(MemoryFileRegistry::Find(name));
  // Once the name is unregistered, the same path opens the disk file again.
  ASSERT_TRUE(r.Open(name));
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, u"from disk");
}

TEST(MemoryFileRegistry, ThreadSafe) {
  std::vector<std::thread> threads;
  const std::string block = "x";
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &block] {
      // Each thread works on its own name, T0 to T3, so Find must see that thread's own one-byte
      // block whatever the other threads do.
      const std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
      for (int i = 0; i < 2000; ++i) {
        MemoryFileRegistry::Register(name, block.data(), block.size());
        auto found = MemoryFileRegistry::Find(name);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u);
        MemoryFileRegistry::Unregister(name);
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace lyravox
