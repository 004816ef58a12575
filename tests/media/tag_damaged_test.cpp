// Damaged files: cut short, sizes and counts that lie, markers in the wrong
// place. Reading them must neither crash, hang, nor allocate more than the
// file holds (allocations are watched; libraries' fixed buffers are allowed
// a margin).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "media/tag_reader.h"
#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With 0 the malloc, calloc and realloc wrappers below are not built and ReadDamaged skips its
// size check, so the damaged files are still read but only crashes and hangs are caught.
#define LYRAVOX_WATCH_ALLOCATIONS 0
#else
#define LYRAVOX_WATCH_ALLOCATIONS 1
#endif

namespace {

// Gates Note so that only allocations made between the two flag writes in ReadDamaged are counted.
std::atomic<bool> g_watching{false};
// Holds the largest single request seen, not a running total of bytes.
std::atomic<size_t> g_largest{0};

void Note(size_t n) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads seen, so the loop ends once the stored value is at
  // least n: with 100 stored and n = 300 it stores 300, and if another thread stored 500 first,
  // seen becomes 500 and the loop stops.
  while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
  }
}

}  // namespace

#if LYRAVOX_WATCH_ALLOCATIONS
// Every allocation of this program and of the libraries it loads passes here
// (operator new included).
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
// Records the requested size before forwarding to glibc's own entry point.
void* malloc(size_t n) {
  Note(n);
  return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
  // Records the product of count and size, which is the block calloc is asked for.
  Note(a * b);
  return __libc_calloc(a, b);
}
// Records the new size only, so growing one buffer to n bytes counts as a request of n.
void* realloc(void* p, size_t n) {
  Note(n);
  return __libc_realloc(p, n);
}
}
#endif

namespace lyravox::test {
namespace {

// 1 << 20 is one MiB, added to the damaged file's size as the allowed largest request.
constexpr size_t kLibraryMargin = 1 << 20;

std::string Patched(std::string s, size_t at, const std::string& bytes) {
  // The patch is applied only if it fits wholly inside s: with s of 10 bytes, at 8 and 4 bytes to
  // write, 12 > 10 and s is returned unchanged.
  if (at + bytes.size() <= s.size()) s.replace(at, bytes.size(), bytes);
  return s;
}

// Reads one damaged file under the allocation watch.
void ReadDamaged(const TempDir& dir, const std::string& name, const std::string& bytes) {
  WriteFile(dir / name, bytes);
  // Reset before the watch starts so the maximum belongs to this read alone; WriteFile's
  // allocations above are not counted.
  g_largest = 0;
  g_watching = true;
  ReadResult r = ReadPath(dir / name, 0);
  g_watching = false;
  // Even a damaged file is expected to open.
  EXPECT_TRUE(r.opened);
#if LYRAVOX_WATCH_ALLOCATIONS
  EXPECT_LE(g_largest.load(), bytes.size() + kLibraryMargin) << name << " of " << bytes.size() << " bytes";
#endif
}

struct Base {
  std::string name;
  std::string bytes;
};

// Six generated files, then eleven taken from the data directory under tags/.
std::vector<Base> Bases() {
  std::vector<Base> b;
  for (const char* f : {"tags_v2.mp3", "tags_v1.mp3", "tags.flac", "tags.ogg", "tags.wma", "tags_ape.tta"}) {
    b.push_back({f, ReadFile(Generated(f))});
  }
  for (const char* f : {"apev2-lyrics3v2.mp3", "lyrics3v2.mp3", "mac396-header-only.ape", "mac390-header-only.ape",
                        "sv7-foobar2000-tags.mpc", "sv7-mediamonkey-tags.mpc", "has-tags.tak",
                        "wmavoice-2pictures-unicode.wma", "mediamonkey-3apic-uslt.mp3", "duplicate-id3v2.mp3",
                        "id3v23-unsynch.mp3"}) {
    b.push_back({f, ReadFile(DataFile(std::string("tags/") + f))});
  }
  return b;
}

// Returns the text from the last dot, dot included: "tags_v2.mp3" gives ".mp3", so the damaged
// copy keeps the kind its name implies.
std::string Extension(const std::string& name) { return name.substr(name.rfind('.')); }

TEST(DamagedTags, CutShortAnywhere) {
  TempDir dir;
  ReadPath(Generated("tags_v2.mp3"));  // creates the per-thread library state outside the watch
  for (const Base& base : Bases()) {
    const size_t n = base.bytes.size();
    // Fixed cuts near the start, where headers and their size fields lie; any at or past the
    // file's size are skipped below.
    std::vector<size_t> cuts = {0, 1, 3, 4, 9, 10, 15, 16, 24, 30, 31, 32, 40, 64, 100, 127, 128, 129, 143, 200, 300};
    // About 37 evenly spaced cuts: for n = 3700 the step is 101, giving 0, 101, … 3636.
    for (size_t step = n / 37 + 1, c = 0; c < n; c += step) cuts.push_back(c);
    // Cuts measured from the end, where trailers such as the 128-byte ID3v1 tag and the 32-byte
    // APE footer sit.
    for (size_t back : {1, 9, 15, 32, 127, 128, 129, 143, 160, 200}) {
      if (back < n) cuts.push_back(n - back);
    }
    for (size_t cut : cuts) {
      if (cut >= n) continue;
      SCOPED_TRACE(base.name + " cut at " + std::to_string(cut));
      // A cut at 0 gives an empty file.
      ReadDamaged(dir, "cut" + Extension(base.name), base.bytes.substr(0, cut));
      // The tail alone: tags at the end of something that is no audio file.
      ReadDamaged(dir, "tail" + Extension(base.name), base.bytes.substr(cut));
    }
  }
}

TEST(DamagedTags, BytesOverwrittenNearBothEnds) {
  TempDir dir;
  ReadPath(Generated("tags_v2.mp3"));
  for (const Base& base : Bases()) {
    const size_t n = base.bytes.size();
    for (size_t at = 0; at < n; ++at) {
      // Jumps once; files of at most 360 bytes have every byte tried.
      if (at >= 160 && at + 200 < n) at = n - 200;  // the headers and trailers hold the sizes
      for (const char value : {'\xFF', '\x7F', '\0'}) {
        std::string bytes = base.bytes;
        // Writing the value a byte already holds would leave the file undamaged, so that case is
        // skipped.
        if (bytes[at] == value) continue;
        bytes[at] = value;
        SCOPED_TRACE(base.name + " byte " + std::to_string(at));
        ReadDamaged(dir, "byte" + Extension(base.name), bytes);
      }
    }
  }
}

TEST(DamagedTags, SizesAndCountsThatLie) {
  TempDir dir;
  ReadPath(Generated("tags_v2.mp3"));
  const std::string v2 = ReadFile(Generated("tags_v2.mp3"));
  const std::string flac = ReadFile(Generated("tags.flac"));
  const std::string plain = WithoutTrailingId3v1(ReadFile(Generated("tags_v1.mp3")));
  const std::string ape = ApeTagBytes({{"Title", "Title"}, {"Artist", "Artist"}});
  const std::string wma = ReadFile(Generated("tags.wma"));
  const size_t vc = flac.find("reference libFLAC");  // the comment block's vendor string
  ASSERT_NE(vc, std::string::npos);
  const auto* length = reinterpret_cast<const uint8_t*>(flac.data() + vc - 4);
  // The vendor length is a little-endian 32-bit value just before the string; only its low two
  // bytes are used here, and vendor_end is where the comment count starts, e.g. bytes 0x20 0x00
  // give vc + 32.
  const size_t vendor_end = vc + (length[0] | (length[1] << 8));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"id3v2 size 256 MB.mp3", Patched(v2, 6, "\x7F\x7F\x7F\x7F")},
      {"id3v2 size past the end with footer.mp3", Patched(Patched(v2, 5, "\x10"), 6, "\x00\x7F\x7F\x7F")},
      {"apic frame size huge.mp3", Patched(v2, v2.find("APIC") + 4, "\x7F\xFF\xFF\xFF")},
      {"ape tag size huge.mp3", Patched(plain + ape, plain.size() + ape.size() - 20, "\xFF\xFF\xFF\x7F")},
      {"ape item count huge.mp3", Patched(plain + ape, plain.size() + ape.size() - 16, "\xFF\xFF\xFF\xFF")},
      {"ape value size huge.mp3", Patched(plain + ape, plain.size() + 32, "\xFF\xFF\xFF\xFF")},
      {"lyrics3 size huge.mp3", plain + Patched(Lyrics3v2Bytes("x"), Lyrics3v2Bytes("x").size() - 15, "999999")},
      {"flac block length huge.flac", Patched(flac, 4 + 4 + 34 + 1, "\xFF\xFF\xFF")},
      {"flac vendor length huge.flac", Patched(flac, vc - 4, "\xFF\xFF\xFF\x7F")},
      {"flac comment count huge.flac", Patched(flac, vendor_end, "\xA0\x86\x01\x00")},
      {"flac comment length huge.flac", Patched(flac, vendor_end + 4, "\xFF\xFF\xFF\x7F")},
      {"asf header object size huge.wma", Patched(wma, 16, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8))},
      {"asf first object size zero.wma", Patched(wma, 30 + 16, std::string(8, '\0'))},
      {"asf object count huge.wma", Patched(wma, 24, "\xFF\xFF\xFF\xFF")},
      {"asf content lengths huge.wma", Patched(wma, wma.find(kAsfContentDescriptionGuid) + 24, "\xFF\xFF\xFF\xFF")},
      {"asf descriptor count huge.wma", Patched(wma, wma.find(kAsfExtendedContentGuid) + 24, "\xFF\xFF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is also the file name, so its extension picks the reader.
    ReadDamaged(dir, c.name, c.bytes);
  }
}

}  // namespace
}  // namespace lyravox::test
