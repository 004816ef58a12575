/*
 * Tests the RLE image codec through DecodeRle and EncodeRle on hand-built byte streams: a 16-byte
 * header followed by packets and the end byte 0xFF. By these tests, 00xxxxxx skips n+1 transparent
 * pixels, 01xxxxxx is a literal of n+1 four-byte pixels, 10xxxxxx a literal of n+1 three-byte
 * opaque pixels, and 11xxxxxx repeats one four-byte pixel n+1 times. Cases cover runs crossing
 * rows, surplus pixels, damaged input leaving the surface empty, an encoder round trip and the
 * command-line tool.
 */
#include "gfx/rle_image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/surface.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using Bytes = std::vector<uint8_t>;

// Four marker bytes, then width, height and flags, each as 4 little-endian bytes; with the default
// flags 1 the decoded surfaces report HasAlpha.
Bytes Header(uint32_t w, uint32_t h, uint32_t flags = 1) {
  Bytes b = {0x52, 0x4C, 0x45, 0xF1};
  for (uint32_t v : {w, h, flags})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Row-major list, so two surfaces compare with one EXPECT_EQ.
std::vector<uint32_t> PixelsOf(const Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.Row(y)[x]);
  return out;
}

TEST(RleImage, WorkedExample) {
  // 0x01 skips 2 pixels left at 0; 0xC2 repeats bytes 00 00 FF 80 three times, read low byte first
  // as 0x80FF0000; 0x80 gives one opaque pixel from FF 00 00, read as 0xFF0000FF; 2 + 3 + 1 = 6
  // pixels fill 3 x 2.
  Bytes file = Cat(Header(3, 2), {0x01, 0xC2, 0x00, 0x00, 0xFF, 0x80, 0x80, 0xFF, 0x00, 0x00, 0xFF});
  Surface s;
  size_t consumed = 0;
  ASSERT_TRUE(DecodeRle(file, s, &consumed));
  EXPECT_EQ(consumed, file.size());
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.Height(), 2);
  EXPECT_TRUE(s.HasAlpha());
  EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{0, 0, 0x80FF0000, 0x80FF0000, 0x80FF0000, 0xFF0000FF}));
}

TEST(RleImage, RunsCrossingRowsDecodeLikeRunsSplitAtRowEnds) {
  // 4 x 3: a repeat of 6 and a literal of 6 cross row ends.
  Bytes crossing = Cat(Header(4, 3), {0xC5, 1, 2, 3, 4, 0x45});
  // The split stream cuts both runs at the row ends: a repeat of 4 and a repeat of 2, then a
  // literal of 2 and, after the second pixel, a literal of 4.
  Bytes split = Cat(Header(4, 3), {0xC3, 1, 2, 3, 4, 0xC1, 1, 2, 3, 4, 0x41});
  for (int i = 0; i < 6; ++i) {
    Bytes px = {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), uint8_t(0x10 + i)};
    crossing = Cat(crossing, px);
    split = Cat(split, px);
    if (i == 1) split.push_back(0x43);  // the literal starts again at row 2
  }
  crossing.push_back(0xFF);
  split.push_back(0xFF);
  Surface a, b;
  ASSERT_TRUE(DecodeRle(crossing, a));
  ASSERT_TRUE(DecodeRle(split, b));
  EXPECT_EQ(PixelsOf(a), PixelsOf(b));
  EXPECT_EQ(a.Row(1)[1], 0x04030201u);
  // The last literal pixel has i = 5: bytes 5, 10, 15, 0x15 give 0x150F0A05.
  EXPECT_EQ(a.Row(2)[3], 0x150F0A05u);
}

TEST(RleImage, RepeatRunsStopAtSixtyThreeAndFFEnds) {
  Surface s;
  // 0xFE repeats 63 pixels; 0x00 then skips the 64th, which stays 0.
  ASSERT_TRUE(DecodeRle(Cat(Header(64, 1), {0xFE, 9, 8, 7, 6, 0x00, 0xFF}), s));
  for (int x = 0; x < 63; ++x) EXPECT_EQ(s.Row(0)[x], 0x06070809u);
  EXPECT_EQ(s.Row(0)[63], 0u);
  size_t consumed = 0;
  // 0xFF directly after the header: success, nothing decoded, trailing bytes ignored.
  Bytes early = Cat(Header(2, 2), {0xFF, 0xC3, 1, 2, 3});
  ASSERT_TRUE(DecodeRle(early, s, &consumed));
  // 17 is the 16-byte header plus the end byte; the bytes after it are never read.
  EXPECT_EQ(consumed, 17u);
  EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>(4, 0)));
}

TEST(RleImage, OpaqueLiteralIsOpaqueWhateverTheFlags) {
  Surface s;
  // Flags 0 give no alpha; 0x81 is an opaque literal of 2, three bytes each, with alpha set to
  // 0xFF.
  ASSERT_TRUE(DecodeRle(Cat(Header(2, 1, 0), {0x81, 1, 2, 3, 4, 5, 6, 0xFF}), s));
  EXPECT_FALSE(s.HasAlpha());
  EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{0xFF030201, 0xFF060504}));
}

TEST(RleImage, SurplusPixelsAreDiscarded) {
  Surface s;
  size_t consumed = 0;
  // A repeat of 10 over a 4-pixel image, then a skip of 64 and a literal of 1: all surplus,
  // dropped but still parsed up to 0xFF.
  Bytes file = Cat(Header(2, 2), {0xC9, 1, 1, 1, 0x80, 0x3F, 0x40, 1, 2, 3, 4, 0xFF});
  ASSERT_TRUE(DecodeRle(file, s, &consumed));
  EXPECT_EQ(consumed, file.size());
  EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>(4, 0x80010101)));
}

TEST(RleImage, DamagedFilesFailAndLeaveTheSurfaceEmpty) {
  const Bytes cases[] = {
      {},
      {0x52, 0x4C, 0x45},
      Cat(Header(2, 2), {}),                          // no end byte
      Cat(Header(2, 2), {0x41, 1, 2, 3, 4, 5}),       // literal cut short
      Cat(Header(2, 2), {0x81, 1, 2, 3}),             // opaque literal cut short
      Cat(Header(2, 2), {0xC0, 1, 2}),                // repeat cut short
      Cut(Header(2, 2), 14),                          // header without all of its flags
      Cat(Header(0, 5), {0xFF}),
      Cat(Header(5, 0), {0xFF}),
      Cat(Header(4096, 1025), {0xFF}),                // more than 4,194,304 pixels
      Cat(Header(0xFFFFFFFF, 0xFFFFFFFF), {0xFF}),
      Cat({0x52, 0x4C, 0x45, 0xF0}, Cat(Bytes(12, 1), {0xFF})),
  };
  for (const Bytes& b : cases) {
    Surface s;
    // Pre-filled so each case proves the failed decode resets the surface; 4096 x 1025 is
    // 4,198,400 pixels, over the limit.
    s.Create(3, 3, true);
    EXPECT_FALSE(DecodeRle(b, s)) << b.size();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
  }
}

TEST(RleImage, EncoderRoundTripsAndUsesEveryPacketKind) {
  Surface src;
  src.Create(70, 5, true);
  std::mt19937 rng(3);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 70; ++x) {
      uint32_t p;
      switch (y) {
        // Row 0 is 70 transparent pixels, longer than the 64 a single skip packet covers.
        case 0: p = 0x00000000; break;                           // transparent, crosses 64
        case 1: p = 0xFF000000u | (rng() & 0xFFFFFF); break;     // opaque literals
        case 2: p = (uint32_t(1 + rng() % 254) << 24) | (rng() & 0xFFFFFF); break;  // translucent
        case 3: p = 0x80204060; break;                           // repeats (split at 63)
        default: p = (x % 3 == 0) ? 0x01000000 : (x % 3 == 1 ? 0x00FFFFFF : 0xFFFFFFFF); break;
      }
      src.Row(y)[x] = p;
    }
  }
  std::string file = EncodeRle(src);
  Bytes bytes(file.begin(), file.end());
  EXPECT_EQ(bytes.back(), 0xFF);
  Surface out;
  size_t consumed = 0;
  ASSERT_TRUE(DecodeRle(bytes, out, &consumed));
  EXPECT_EQ(consumed, bytes.size());
  ASSERT_EQ(out.Width(), 70);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 70; ++x) {
      // A pixel of 0x01000000 or below comes back as 0: every alpha-0 pixel and 0x01000000 itself,
      // so two thirds of row 4 decode to 0.
      uint32_t want = src.Row(y)[x] <= 0x01000000u ? 0 : src.Row(y)[x];
      ASSERT_EQ(out.Row(y)[x], want) << x << "," << y;
    }
  }
  // A long run of one colour costs a repeat packet per 63 pixels.
  Surface flat;
  flat.Create(126, 1, true);
  flat.FillRaw(0xFF336699);
  // 126 pixels take two repeat packets of 63, each a tag plus 4 pixel bytes: 16 + 10 + 1 = 27
  // bytes.
  EXPECT_EQ(EncodeRle(flat).size(), 16u + 2 * 5 + 1);
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

TEST(RleCli, DecodesToPngAndEncodesBackToTheSameFile) {
  test::TempDir dir;
  // The same 27 bytes as the worked example.
  const std::string example("RLE\xF1\x03\0\0\0\x02\0\0\0\x01\0\0\0\x01\xC2\0\0\xFF\x80\x80\xFF\0\0\xFF", 27);
  test::WriteFile(dir / "in.rle", example);
  std::string out;
  ASSERT_EQ(test::RunCli("rle decode " + (dir / "in.rle").string() + " " + (dir / "out.png").string(), &out), 0);
  EXPECT_EQ(out, "{\"width\":3,\"height\":2,\"alpha\":true,\"bytes\":" +
                     std::to_string(test::ReadFile(dir / "out.png").size()) + "}\n");
  EXPECT_EQ(test::ReadFile(dir / "out.png").substr(1, 3), "PNG");
  ASSERT_EQ(test::RunCli("rle encode " + (dir / "out.png").string() + " " + (dir / "back.rle").string(), &out), 0);
  // Encoding the decoded PNG reproduces the input byte for byte.
  EXPECT_EQ(test::ReadFile(dir / "back.rle"), example);
  test::WriteFile(dir / "bad.rle", example.substr(0, 20));
  // A truncated input exits with 1 and leaves no output file; an unknown subcommand exits with 2.
  EXPECT_EQ(test::RunCli("rle decode " + (dir / "bad.rle").string() + " " + (dir / "x.png").string() + " 2>/dev/null", &out), 1);
  EXPECT_FALSE(test::fs::exists(dir / "x.png"));
  EXPECT_EQ(test::RunCli("rle squash a b 2>/dev/null", &out), 2);
}

}  // namespace
}  // namespace lyravox
