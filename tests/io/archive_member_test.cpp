/*
 * Tests reading and listing members of RAR and ZIP archives, and the progress events those reads
 * publish. Each test builds its archives with the builders or takes sample files, then calls
 * ListArchiveMembers, ReadArchiveMember or TextFileReader::Open and compares names and bytes. The
 * failure tests check that damaged, encrypted, lying or missing inputs give no result rather than
 * wrong bytes. The progress tests subscribe to ArchiveProgress, mark this thread with SetUiThread
 * and dispatch posted messages before checking the steps.
 */
#include "io/archive_member.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <tuple>

#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/io/archive_builders.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::ArchiveItem;
using test::DataFile;
using test::TempDir;

std::string AsString(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// Converts a filesystem path to the UTF-16 form the archive functions take.
std::u16string P(const fs::path& p) { return U16FromPath(p); }

// "000\n001\n...511\n": the text both stest members of the rarfile samples hold.
std::string CountingText() {
  // 512 lines of 4 bytes each, "000\n" through "511\n", for 2048 bytes in all.
  std::string s;
  char buf[8];
  for (int i = 0; i < 512; ++i) {
    std::snprintf(buf, sizeof buf, "%03d\n", i);
    s += buf;
  }
  return s;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // A fixed seed and a linear congruential step make the bytes the same on every call. Taking the
  // top byte of each state gives data that deflate barely shrinks.
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

TEST(ArchiveMember, RealRarArchivesReadByteExactly) {
  const std::string counting = CountingText();
  const std::string test_txt = "test text document\r\n";
  struct Case {
    const char* file;
    const char* member;
    std::string expected;
  } cases[] = {
      {"rar4-mixed-compressed-stored.rar", "stest1.txt", counting},  // RAR4 method 5
      {"rar4-mixed-compressed-stored.rar", "STEST2.TXT", counting},  // RAR4 stored, case ignored
      {"rar5-solid-2text.rar", "stest2.txt", counting},              // RAR5 solid continuation
      {"rar4-solid-2text.rar", "stest1.txt", counting},              // RAR4 solid, first member
      {"rar4-solid-2text.rar", "STEST2.txt", counting},              // RAR4 solid continuation
      {"rar5-crc32-comment.rar", "stest1.txt", counting},
      {"rar5-stored.rar", "helloworld.txt", "hello libarchive test suite!\n"},
      {"rar4-basic-symlink-dirs.rar", "testdir\\test.txt", test_txt},  // either separator
      {"rar4-basic-symlink-dirs.rar", "testdir/test.txt", test_txt},
      {"rar4-subdirs.rar", "sub/with space/long fn.txt", "long fn\n"},
  };
  // Member names match whatever their case and with either slash or backslash, as the stest2 and
  // testdir cases show.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.member);
    EXPECT_EQ(AsString(ReadArchiveMember(P(DataFile(std::string("rar/") + c.file)), U16(c.member))), c.expected);
  }
  // A compressed member whose content we only know by size and opening.
  auto html = ReadArchiveMember(P(DataFile("rar/rar4-compress-normal.rar")), u"LibarchiveAddingTest.html");
  ASSERT_TRUE(html);
  EXPECT_EQ(html->size(), 20111u);
  EXPECT_EQ(AsString(ReadArchiveMember(P(DataFile("rar/rar5-compressed.rar")), u"test.bin")).size(), 1200u);
}

TEST(ArchiveMember, ListsFileMembersInArchiveOrder) {
  struct Case {
    const char* file;
    std::vector<std::u16string> names;
  } cases[] = {
      {"rar4-basic-symlink-dirs.rar", {u"test.txt", u"testdir/test.txt"}},
      {"rar5-unicode-links.rar", {u"\U0001F44B\U0001F30E.txt"}},
      {"rar4-mixed-compressed-stored.rar", {u"stest1.txt", u"stest2.txt"}},
      {"rar5-solid-2text.rar", {u"stest1.txt", u"stest2.txt"}},
      {"rar4-solid-2text.rar", {u"stest1.txt", u"stest2.txt"}},
  };
  // Listings hold only file members, in archive order, with '/' as the separator; folders and
  // links in the samples are left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto names = ListArchiveMembers(P(DataFile(std::string("rar/") + c.file)));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, c.names);
  }
  auto unicode = ListArchiveMembers(P(DataFile("rar/rar4-unicode-win32.rar")));
  ASSERT_TRUE(unicode);
  // The member is found by its suffix and then read back by the exact name the listing gave, which
  // must yield 16 bytes.
  bool found = false;
  for (const auto& n : *unicode)
    if (n.ends_with(u"abcdefghijklmnopqrs\u30C6\u30B9\u30C8.txt")) {
      found = true;
      EXPECT_EQ(ReadArchiveMember(P(DataFile("rar/rar4-unicode-win32.rar")), n)->size(), 16u);
    }
  EXPECT_TRUE(found);
}

TEST(ArchiveMember, StoredRar4FromOurWriter) {
  TempDir dir;
  const std::string big = Pattern(100000);
  // A name in the ANSI code page (no Unicode flag), as old Chinese archives have.
  const std::string ansi_name = Utf16ToAnsi(u"\u6B4C\u8BCD\\\u591C\u66F2.lrc");
  const std::string lrc = "[00:01.00]\xE5\xA4\x9C\n";
  // The first name uses a backslash and mixed case, and the last member is empty, so separator
  // mapping, case-insensitive lookup and zero-length reads are all covered.
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"Music\\Song.MP3", big}, {ansi_name, lrc}, {"empty.cue", ""}}));
  const std::u16string rar = P(dir / "a.rar");
  EXPECT_EQ(ArchiveTypeOf(rar), ArchiveType::kRar);
  auto names = ListArchiveMembers(rar);
  ASSERT_TRUE(names);
  // Backslashes come back as '/' and the ANSI name is decoded to Unicode through the code page.
  EXPECT_EQ(*names, (std::vector<std::u16string>{u"Music/Song.MP3", u"\u6B4C\u8BCD/\u591C\u66F2.lrc", u"empty.cue"}));
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"music/song.mp3")), big);
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"\u6B4C\u8BCD/\u591C\u66F2.lrc")), lrc);
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"empty.cue")), "");
}

TEST(ArchiveMember, BadRarMembersFailCleanly) {
  TempDir dir;
  const std::string data = Pattern(5000);
  auto write = [&](const std::string& name, const std::string& bytes) {
    test::WriteFile(dir / name, bytes);
    return P(dir / name);
  };
  const std::string good = test::MakeStoredRar4({{"a.bin", data}});
  std::string damaged_data = good;
  // The end block is the last 7 bytes, so 107 bytes from the end falls inside the 5000 data bytes,
  // and only the file CRC can catch the change.
  damaged_data[good.size() - 7 - 100] ^= 0x55;  // inside the member: CRC mismatch
  std::string damaged_header = good;
  // The 7 signature bytes and the 13-byte main block put the file block at offset 20; its byte 10
  // lies inside the CRC-covered header fields.
  damaged_header[7 + 13 + 10] ^= 0x01;  // inside the file header: header CRC mismatch
  ArchiveItem lying{"a.bin", data};
  lying.declared_size = 0xFFFFFF00u;  // far beyond what a 5-KB archive can hold
  ArchiveItem longer{"a.bin", data};
  longer.declared_size = 6000;  // claims more than the stored data
  ArchiveItem locked{"a.bin", data};
  locked.encrypted = true;

  struct Case {
    const char* what;
    std::u16string archive;
    std::u16string member;
  } cases[] = {
      {"missing member", write("good.rar", good), u"b.bin"},
      {"damaged data", write("d1.rar", damaged_data), u"a.bin"},
      {"damaged header", write("d2.rar", damaged_header), u"a.bin"},
      {"truncated", write("t.rar", good.substr(0, good.size() / 2)), u"a.bin"},
      {"huge declared size", write("h.rar", test::MakeStoredRar4({lying})), u"a.bin"},
      {"declared size beyond the data", write("l.rar", test::MakeStoredRar4({longer})), u"a.bin"},
      {"encrypted", write("e.rar", test::MakeStoredRar4({locked})), u"a.bin"},
      {"not an archive", write("x.rar", "this is plain text, not RAR"), u"a.bin"},
      {"empty file", write("z.rar", ""), u"a.bin"},
      {"missing archive", P(dir / "nothing.rar"), u"a.bin"},
      {"folder member", P(DataFile("rar/rar4-basic-symlink-dirs.rar")), u"testdir"},
      {"symlink member", P(DataFile("rar/rar4-basic-symlink-dirs.rar")), u"testlink"},
  };
  // Each bad case must fail both through the direct read and through TextFileReader::Open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadArchiveMember(c.archive, c.member));
    TextFileReader reader;
    EXPECT_FALSE(reader.Open(c.member, c.archive));
  }
  // The undamaged archive still reads, so the failures above come from the damage and not from the
  // setup.
  EXPECT_EQ(AsString(ReadArchiveMember(P(dir / "good.rar"), u"a.bin")), data);
  EXPECT_FALSE(ListArchiveMembers(P(dir / "x.rar")));

  // Stored members of real archives with one byte changed: the library does not
  // check these, the reader does.
  for (auto [file, member, text] : {std::tuple{"rar5-stored.rar", u"helloworld.txt", "hello lib"},
                                    std::tuple{"rar4-mixed-compressed-stored.rar", u"stest2.txt", "000\n001"}}) {
    SCOPED_TRACE(file);
    std::string bytes = test::ReadFile(DataFile(std::string("rar/") + file));
    // Stored data appears as plain bytes in the file, so searching for the known text finds the
    // member's data; flipping a bit three bytes in leaves the headers intact.
    const size_t at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] ^= 0x20;
    EXPECT_FALSE(ReadArchiveMember(write(file, bytes), member));
  }
  // A missing archive gives no listing, as does a file that is not an archive.
  EXPECT_FALSE(ListArchiveMembers(P(dir / "nothing.rar")));
}

// libarchive ends the process when a name fails to convert while errno reads
// ENOMEM, and errno keeps that from any earlier failure on the thread. Names
// outside UTF-8 fail that conversion by design (they are read again through
// the ANSI code page).
TEST(ArchiveMember, LeftoverOutOfMemoryErrnoDoesNotEndTheProcess) {
  TempDir dir;
  const std::string lrc = "[00:01.00]\xE5\xA4\x9C\n";
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{Utf16ToAnsi(u"\u591C\u66F2.lrc"), lrc}}));
  const std::u16string rar = P(dir / "a.rar");
  ASSERT_TRUE(ListArchiveMembers(rar));  // the first use loads the converters, which sets errno
  // errno is set by hand right before each call to stand for a failure left over from earlier on
  // this thread.
  errno = ENOMEM;
  EXPECT_EQ(ListArchiveMembers(rar), (std::vector<std::u16string>{u"\u591C\u66F2.lrc"}));
  errno = ENOMEM;
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"\u591C\u66F2.lrc")), lrc);

  // As found: a damaged RAR5 member makes the library try an absurd allocation,
  // then a damaged RAR4 archive's names fail to convert.
  const std::u16string names = P(DataFile("rar/damaged-rar4-names.rar"));
  // The listing of the damaged RAR4 archive must come out the same before and after the failed
  // RAR5 read.
  const auto listed = ListArchiveMembers(names);
  ASSERT_TRUE(listed);
  EXPECT_FALSE(ReadArchiveMember(P(DataFile("rar/damaged-rar5-unpack.rar")), u"stest1.txt"));
  EXPECT_EQ(ListArchiveMembers(names), listed);
}

// Solid RAR4 archives go through a second library (libarchive reads only their
// first member); names, limits and checks are the same.
TEST(ArchiveMember, SolidRar4Members) {
  TempDir dir;
  const std::string big = Pattern(100000);
  const std::string ansi_name = Utf16ToAnsi(u"\u6B4C\u8BCD\\\u591C\u66F2.lrc");
  ArchiveItem locked{"locked.txt", "secret"};
  locked.encrypted = true;
  ArchiveItem lying{"lying.bin", "short"};
  lying.declared_size = 500;
  // The solid flag sends these reads through the second library, and the encrypted member and the
  // member with a false size must still be refused there.
  test::WriteFile(dir / "s.rar", test::MakeStoredRar4({{"Music\\Song.MP3", big}, {ansi_name, "lyric"}, {"empty.cue", ""},
                                                       locked, lying},
                                                      /*solid=*/true));
  const std::u16string rar = P(dir / "s.rar");
  auto names = ListArchiveMembers(rar);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::u16string>{u"Music/Song.MP3", u"\u6B4C\u8BCD/\u591C\u66F2.lrc", u"empty.cue",
                                                 u"locked.txt", u"lying.bin"}));
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"music/song.mp3")), big);
  // A backslash in the requested name matches the stored member as well.
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"\u6B4C\u8BCD\\\u591C\u66F2.lrc")), "lyric");
  EXPECT_EQ(AsString(ReadArchiveMember(rar, u"empty.cue")), "");
  EXPECT_FALSE(ReadArchiveMember(rar, u"locked.txt"));
  EXPECT_FALSE(ReadArchiveMember(rar, u"lying.bin"));
  EXPECT_FALSE(ReadArchiveMember(rar, u"missing.txt"));

  // Damaged copies of a real one: cut anywhere or a byte changed anywhere, a
  // member is either right or missing.
  const std::string counting = CountingText();
  const std::string good = test::ReadFile(DataFile("rar/rar4-solid-2text.rar"));
  const std::u16string bad = P(dir / "bad.rar");
  // A damaged archive may list anything or nothing, and the result is ignored. Any member that
  // does read must equal the counting text exactly.
  auto check = [&](const std::string& bytes) {
    test::WriteFile(dir / "bad.rar", bytes);
    ListArchiveMembers(bad);
    for (const char16_t* member : {u"stest1.txt", u"stest2.txt"}) {
      const auto got = ReadArchiveMember(bad, member);
      if (got) {
        EXPECT_EQ(AsString(got), counting);
      }
    }
  };
  // Every prefix length is tried, from the empty file up to one byte short of the whole archive.
  for (size_t cut = 0; cut < good.size(); ++cut) check(good.substr(0, cut));
  // From offset 12 on, each byte is set to 0xFF and to 0x00 in turn; a value already present is
  // skipped, since writing it would change nothing.
  for (size_t at = 12; at < good.size(); ++at) {
    for (const char value : {'\xFF', '\x00'}) {
      SCOPED_TRACE(at);
      std::string bytes = good;
      if (bytes[at] == value) continue;
      bytes[at] = value;
      check(bytes);
    }
  }
}

TEST(ArchiveMember, ZipMembers) {
  TempDir dir;
  const std::string big = Pattern(200000);
  const std::string text(100000, 'a');  // compresses far
  ArchiveItem utf8{"\xE6\xAD\x8C/\xE5\xA4\x9C\xE6\x9B\xB2.lrc", "[00:00.00]x\n"};
  utf8.utf8_name = true;
  ArchiveItem stored{"Stored.BIN", big};
  stored.deflate = false;
  ArchiveItem gbk{Utf16ToAnsi(u"\u6B4C\u540D.cue"), "FILE \"x.ape\" WAVE\n"};
  ArchiveItem locked{"locked.txt", "secret text"};
  locked.encrypted = true;
  // "folder/" is a directory entry with no data. "Folder/Deep.MP3" differs from it only in case
  // and must still be found.
  ASSERT_TRUE(test::MakeZip(dir / "a.zip", {{"folder/", ""}, {"Folder/Deep.MP3", big}, {"text.txt", text}, utf8, stored, gbk,
                                            locked}));
  const std::u16string zip = P(dir / "a.zip");
  EXPECT_EQ(ArchiveTypeOf(zip), ArchiveType::kZip);
  auto names = ListArchiveMembers(zip);
  ASSERT_TRUE(names);
  // The directory entry is left out and the order is that of the archive. The UTF-8 flagged name
  // and the unflagged ANSI name both come back as Unicode.
  EXPECT_EQ(*names, (std::vector<std::u16string>{u"Folder/Deep.MP3", u"text.txt", u"\u6B4C/\u591C\u66F2.lrc", u"Stored.BIN",
                                                 u"\u6B4C\u540D.cue", u"locked.txt"}));
  EXPECT_EQ(AsString(ReadArchiveMember(zip, u"folder\\deep.mp3")), big);
  EXPECT_EQ(AsString(ReadArchiveMember(zip, u"TEXT.TXT")), text);
  EXPECT_EQ(AsString(ReadArchiveMember(zip, u"\u6B4C/\u591C\u66F2.lrc")), utf8.data);
  EXPECT_EQ(AsString(ReadArchiveMember(zip, u"stored.bin")), big);
  EXPECT_EQ(AsString(ReadArchiveMember(zip, u"\u6B4C\u540D.cue")), gbk.data);
  // Encrypted members are listed but cannot be read, and a directory entry cannot be read as a
  // member.
  EXPECT_FALSE(ReadArchiveMember(zip, u"locked.txt"));
  EXPECT_FALSE(ReadArchiveMember(zip, u"missing.txt"));
  EXPECT_FALSE(ReadArchiveMember(zip, u"folder/"));
}

// Offset of the central directory entry of the first member (signature PK\1\2).
size_t CentralEntry(const std::string& zip) { return zip.find(std::string("PK\x01\x02", 4)); }

TEST(ArchiveMember, BadZipMembersFailCleanly) {
  TempDir dir;
  const std::string data = Pattern(50000);
  ASSERT_TRUE(test::MakeZip(dir / "good.zip", {{"a.bin", data}}));
  const std::string good = test::ReadFile(dir / "good.zip");
  auto write = [&](const std::string& name, const std::string& bytes) {
    test::WriteFile(dir / name, bytes);
    return P(dir / name);
  };
  auto patch32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  std::string damaged = good;
  // The offset is 30 bytes of fixed local header, 5 of the name "a.bin", then 1000 more.
  damaged[30 + 5 + 1000] ^= 0x5A;  // inside the deflated data
  // The archive holds only a.bin, so the first central directory entry is its entry.
  const size_t cd = CentralEntry(good);
  ASSERT_NE(cd, std::string::npos);
  struct Case {
    const char* what;
    std::u16string archive;
  } cases[] = {
      {"damaged data", write("d.zip", damaged)},
      {"huge declared size", write("h.zip", patch32(good, cd + 24, 0xFFFFFF00u))},
      {"declared size beyond the data", write("l.zip", patch32(good, cd + 24, 60000))},
      {"truncated", write("t.zip", good.substr(0, good.size() - 30))},
      {"PK and nothing else", write("p.zip", "PK")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadArchiveMember(c.archive, u"a.bin"));
  }
  // The unpatched archive reads back whole, so each failure comes from its own damage.
  EXPECT_EQ(AsString(ReadArchiveMember(P(dir / "good.zip"), u"a.bin")), data);
}

TEST(ArchiveMember, ProgressIsPublishedForCallsThatAskForIt) {
  TempDir dir;
  const std::string big = Pattern(100000);
  ASSERT_TRUE(test::MakeZip(dir / "a.zip", {{"a.bin", big}}));
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"a.bin", big}}));
  SetUiThread();  // published on this thread, the receivers hear it at once
  std::vector<std::pair<uintptr_t, intptr_t>> seen;
  Subscription heard = Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress& e) {
    seen.emplace_back(static_cast<uintptr_t>(e.done), static_cast<intptr_t>(e.total));
  });
  for (const char* name : {"a.zip", "a.rar"}) {
    SCOPED_TRACE(name);
    seen.clear();
    ASSERT_TRUE(ReadArchiveMember(P(dir / name), u"a.bin", true));
    // Reads go in 32768-byte steps, so 100000 bytes give at least 32768, 65536, 98304 and 100000.
    ASSERT_GE(seen.size(), 4u);  // 100000 bytes in 32768-byte steps
    EXPECT_EQ(seen.front().first, 32768u);
    EXPECT_EQ(seen.back().first, big.size());
    // Every step carries the full size as its total, and the done counts strictly increase.
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].second, static_cast<intptr_t>(big.size()));
      if (i > 0) {
        EXPECT_GT(seen[i].first, seen[i - 1].first);
      }
    }
    // Through the reader, too; unasked, nothing is reported.
    seen.clear();
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(u"a.bin", P(dir / name), true));
    EXPECT_EQ(seen.back().first, big.size());
    seen.clear();
    // Without the progress flag, neither the direct read nor the reader publishes anything.
    ASSERT_TRUE(ReadArchiveMember(P(dir / name), u"a.bin"));
    ASSERT_TRUE(reader.Open(u"a.bin", P(dir / name)));
    EXPECT_TRUE(seen.empty());
  }
}

// A reader in the background that does not report stays quiet beside one
// that does, however their steps interleave.
TEST(ArchiveMember, ConcurrentReadsReportOnlyForThemselves) {
  TempDir dir;
  const std::string small = Pattern(70000), big = Pattern(300000);
  ASSERT_TRUE(test::MakeZip(dir / "small.zip", {{"a.bin", small}}));
  test::WriteFile(dir / "big.rar", test::MakeStoredRar4({{"a.bin", big}}));
  SetUiThread();
  std::vector<std::pair<uintptr_t, intptr_t>> seen;
  Subscription heard = Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress& e) {
    seen.emplace_back(static_cast<uintptr_t>(e.done), static_cast<intptr_t>(e.total));
  });
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  // Only the ZIP thread asks for progress, and it reads a smaller member than the RAR thread, so
  // any event from the wrong reader would show a total of 300000.
  for (const auto& [archive, report] : {std::pair{"small.zip", true}, std::pair{"big.rar", false}}) {
    threads.emplace_back([&, path = P(dir / archive), report = report] {
      for (int round = 0; round < 20; ++round) EXPECT_TRUE(ReadArchiveMember(path, u"a.bin", report));
      ++finished;
    });
  }
  // This thread dispatches posted messages while the workers run, then once more after joining to
  // take the last posts.
  while (finished < 2) {
    DispatchMessages();
    WaitForMessages(1);
  }
  for (auto& t : threads) t.join();
  DispatchMessages();
  ASSERT_FALSE(seen.empty());
  // Every event has the ZIP member's total and never runs past it, so none of them came from the
  // reader that did not ask.
  for (const auto& [done, total] : seen) {
    ASSERT_EQ(total, static_cast<intptr_t>(small.size()));
    ASSERT_LE(done, small.size());
  }
  EXPECT_EQ(seen.back().first, small.size());
}

// A worker posts its progress: it finishes while the user-interface thread is
// busy waiting for it, and the steps arrive later, in order, ending with the total.
TEST(ArchiveMember, WorkerProgressIsPostedWithoutWaiting) {
  TempDir dir;
  const std::string big = Pattern(3000000);
  ASSERT_TRUE(test::MakeZip(dir / "a.zip", {{"a.bin", big}}));
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"a.bin", big}, {"empty.bin", ""}}));
  SetUiThread();
  std::vector<std::pair<uintptr_t, intptr_t>> seen;
  Subscription heard = Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress& e) {
    seen.emplace_back(static_cast<uintptr_t>(e.done), static_cast<intptr_t>(e.total));
  });
  struct Case {
    const char* archive;
    const char16_t* member;
    size_t size;
  };
  for (const Case& c : {Case{"a.zip", u"a.bin", big.size()}, Case{"a.rar", u"a.bin", big.size()},
                        Case{"a.rar", u"empty.bin", 0}}) {
    SCOPED_TRACE(c.archive);
    seen.clear();
    std::thread worker([&] { EXPECT_TRUE(ReadArchiveMember(P(dir / c.archive), c.member, true)); });
    // Joining before dispatching shows that the worker never waits for this thread to handle its
    // progress.
    worker.join();  // no dispatching meanwhile
    DispatchMessages();
    ASSERT_FALSE(seen.empty());
    // The last event is (size, size) even for the empty member, where it is (0, 0).
    EXPECT_EQ(seen.back(), std::make_pair(static_cast<uintptr_t>(c.size), static_cast<intptr_t>(c.size)));
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
  }
}

// Off the user-interface thread, at most one step per 100 ms is posted, and the last always.
TEST(ArchiveMember, PostedProgressIsRateLimited) {
  SetUiThread();
  std::vector<uintptr_t> seen;
  Subscription heard =
      Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress& e) { seen.push_back(static_cast<uintptr_t>(e.done)); });
  SimulatedClock clock;
  std::thread worker([&] {
    ArchiveProgressReporter progress(true, clock);
    const std::pair<int64_t, uint64_t> steps[] = {{0, 1},   {50, 2},  {100, 3}, {150, 4},
                                                  {199, 5}, {200, 6}, {201, 10}};
    for (const auto& [at_ms, done] : steps) {
      // Moves the simulated clock to at_ms, converting milliseconds to microseconds.
      clock.Advance(at_ms * 1000 - clock.NowUs());
      progress.Report(done, 10);
    }
  });
  worker.join();
  DispatchMessages();
  // The step at 0 ms is posted, 100 and 200 ms are each 100 ms after the last post, and done = 10
  // equals the total. The steps at 50, 150 and 199 ms come within 100 ms of a post and are
  // dropped.
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 3, 6, 10}));
}

TEST(ArchiveMember, RegisteredNameWinsOverTheArchive) {
  TempDir dir;
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"LYRAVOX.CORE.CUE", "from the archive"}}));
  const std::string block = "from memory";
  // While the registration lives, the registered block is returned instead of the archive member
  // with the same name.
  ScopedMemoryFile registered(u"LYRAVOX.CORE.CUE", block.data(), block.size());
  EXPECT_EQ(AsString(ReadArchiveMember(P(dir / "a.rar"), u"LYRAVOX.CORE.CUE")), block);
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(u"LYRAVOX.CORE.CUE", P(dir / "a.rar")));
  std::u16string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"from memory");
}

TEST(ArchiveMember, ReaderReadsMembersFromMemory) {
  TempDir dir;
  test::WriteFile(dir / "a.rar", test::MakeStoredRar4({{"x.cue", "TITLE \"A\"\r\nFILE \"x.ape\" WAVE"}}));
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(u"X.CUE", P(dir / "a.rar")));
  // The content is 28 bytes: 11 for the first line with its CRLF and 17 for the second, which has
  // no line ending.
  EXPECT_EQ(reader.Size(), 28);
  EXPECT_EQ(reader.MemoryView().size(), 28u);
  std::u16string line;
  // Lines come back without their CRLF, the last line is returned without a newline, and the next
  // call reports the end.
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"TITLE \"A\"");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"FILE \"x.ape\" WAVE");
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace lyravox
