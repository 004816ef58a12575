#include "gfx/picture_loader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "io/memory_file_registry.h"
#include "gfx/picture_probe.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"
#include "platform/fs/paths.h"
#include "platform/ui/image_codec.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using Bytes = std::string;

Bytes Fixture(const std::string& name) { return test::ReadFile(test::DataFile("gfx/" + name)); }

// Loads bytes registered in memory under name.
bool LoadFromMemory(Surface& s, const Bytes& bytes, std::u16string name) {
  ScopedMemoryFile file(name, bytes.data(), bytes.size());
  return LoadPicture(s, name);
}

void Be16(Bytes& b, uint32_t v) {
  b += char(v >> 8);
  b += char(v);
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// An 8-bit RGB(A) Photoshop file of w x h with the given planes (R, G, B[, A]).
Bytes Psd(int w, int h, const std::vector<std::vector<uint8_t>>& planes, bool packbits) {
  Bytes b = "8BPS";
  Be16(b, 1);
  b += Bytes(6, '\0');
  Be16(b, static_cast<uint32_t>(planes.size()));
  Be32(b, h);
  Be32(b, w);
  Be16(b, 8);
  Be16(b, 3);
  Be32(b, 0);               // colour mode data
  Be32(b, 4);               // image resources (4 bytes of anything)
  b += "xxxx";
  Be32(b, 0);               // layers and masks
  Be16(b, packbits ? 1 : 0);
  if (!packbits) {
    for (const auto& p : planes) b.append(p.begin(), p.end());
    return b;
  }
  // One literal packet per row, preceded by the table of row byte counts.
  for (size_t c = 0; c < planes.size(); ++c)
    for (int y = 0; y < h; ++y) Be16(b, w + 1);
  for (const auto& p : planes) {
    for (int y = 0; y < h; ++y) {
      b += char(w - 1);
      b.append(p.begin() + y * w, p.begin() + (y + 1) * w);
    }
  }
  return b;
}

TEST(PictureLoader, SniffsTheFirstTwoBytes) {
  test::TempDir dir;
  const std::pair<Bytes, PictureKind> cases[] = {
      {"BM..", kPictureBmp}, {"GIF89a", kPictureGif}, {"\xFF\xD8\xFF", kPictureJpeg},
      {Fixture("picture.png"), kPicturePng}, {"8BPS", kPicturePsd}, {"RLE\xF1", kPictureRle},
      {"ID3", kPictureUnknown}, {"B", kPictureUnknown}, {"", kPictureUnknown}};
  int i = 0;
  for (const auto& [bytes, kind] : cases) {
    auto path = dir / ("f" + std::to_string(i++));
    test::WriteFile(path, bytes);
    EXPECT_EQ(SniffPicture(U16FromPath(path)), kind) << bytes;
  }
  EXPECT_EQ(SniffPicture(u"/no/such/file"), kPictureUnknown);
}

// PNG covers (as tags embed them) decode by their kind, transparency kept; a
// ".png" name alone does not choose a decoder, as before.
TEST(PictureLoader, PngDecodesByItsKindKeepingItsAlpha) {
  test::TempDir dir;
  const Bytes png = Fixture("picture.png");
  test::WriteFile(dir / "p.png", png);
  Surface s;
  EXPECT_EQ(SniffPicture(U16FromPath(dir / "p.png")), kPicturePng);
  EXPECT_FALSE(LoadPicture(s, U16FromPath(dir / "p.png")));
  ASSERT_TRUE(LoadPictureOfKind(s, U16FromPath(dir / "p.png"), kPicturePng));
  EXPECT_EQ(s.Width(), 7);
  EXPECT_EQ(s.Height(), 5);
  EXPECT_GT((s.Pixel(0, 0) >> 16) & 0xFF, 200u);  // the red-to-blue gradient
  EXPECT_GT(s.Pixel(0, 4) & 0xFF, 200u);

  // A 2 x 1 picture whose right pixel is transparent, made by the platform's encoder.
  DecodedImage image;
  image.width = 2, image.height = 1;
  image.pixels = {0xFF00FF00u, 0x00000000u};
  const std::optional<std::string> encoded = EncodePng(image);
  ASSERT_TRUE(encoded);
  test::WriteFile(dir / "alpha", *encoded);
  ASSERT_TRUE(LoadPictureOfKind(s, U16FromPath(dir / "alpha"), kPicturePng));
  EXPECT_EQ(s.AlphaAt(0, 0), 255);
  EXPECT_EQ(s.AlphaAt(1, 0), 0);

  // Cut anywhere before its end chunk, it does not decode (the platform would
  // fill the rest with black).
  for (size_t cut : {png.size() - 1, png.size() / 2, size_t{20}}) {
    test::WriteFile(dir / "cut", png.substr(0, cut));
    EXPECT_FALSE(LoadPictureOfKind(s, U16FromPath(dir / "cut"), kPicturePng)) << cut;
    EXPECT_TRUE(s.Empty());
  }
}

TEST(PictureLoader, PlatformFormatsDecodeOpaqueAtTheProbedSize) {
  test::TempDir dir;
  struct Case {
    const char* file;
    const char* name;
    int w, h;
  };
  for (const Case& c : {Case{"picture.bmp", "a.BMP", 7, 5}, Case{"picture.gif", "a.gif", 7, 5},
                        Case{"picture.jpg", "a.Jpg", 16, 12}}) {
    test::WriteFile(dir / c.name, Fixture(c.file));
    Surface s;
    ASSERT_TRUE(LoadPicture(s, U16FromPath(dir / c.name))) << c.file;
    EXPECT_EQ(s.Width(), c.w);
    EXPECT_EQ(s.Height(), c.h);
    EXPECT_FALSE(s.HasAlpha());
    // A red-to-blue gradient from top to bottom, every pixel opaque.
    uint32_t top = s.Pixel(0, 0), bottom = s.Pixel(0, c.h - 1);
    EXPECT_EQ(top >> 24, 255u);
    EXPECT_GT((top >> 16) & 0xFF, 200u) << std::hex << top;
    EXPECT_LT(top & 0xFF, 60u);
    EXPECT_GT(bottom & 0xFF, 200u) << std::hex << bottom;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(s.AlphaAt(x, y), 255);
    // The same from memory, and by sniffed kind.
    Surface m;
    ASSERT_TRUE(LoadFromMemory(m, Fixture(c.file), u"LYRAVOX.PIC." + U16(c.name).substr(2)));
    EXPECT_EQ(m.Pixel(3, 3), s.Pixel(3, 3));
  }
}

TEST(PictureLoader, ChoosesTheDecoderByExtensionOnly) {
  Surface s;
  const Bytes bmp = Fixture("picture.bmp");
  EXPECT_FALSE(LoadFromMemory(s, bmp, u"PIC.PNG"));
  EXPECT_FALSE(LoadFromMemory(s, bmp, u"PICBMP"));
  EXPECT_FALSE(LoadFromMemory(s, bmp, u"PIC.JPG"));  // a BMP by its bytes: the JPEG probe fails
  EXPECT_TRUE(LoadFromMemory(s, bmp, u"PIC.bmp"));
  ScopedMemoryFile pic(u"LYRAVOX.PIC", bmp.data(), bmp.size());
  EXPECT_EQ(SniffPicture(u"LYRAVOX.PIC"), kPictureBmp);
  EXPECT_TRUE(LoadPictureOfKind(s, u"LYRAVOX.PIC", SniffPicture(u"LYRAVOX.PIC")));
}

TEST(PictureLoader, SizeProbes) {
  Bytes core = "BM" + Bytes(12, '\0') + Bytes("\x0C\0\0\0\x05\x01\x03\0", 8);
  auto span = [](const Bytes& b) { return std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()); };
  auto bmp = ProbeBmpSize(span(core));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->width, 0x105);
  EXPECT_EQ(bmp->height, 3);
  Bytes v5 = core;
  v5[14] = 124;
  EXPECT_FALSE(ProbeBmpSize(span(v5)));
  auto gif = ProbeGifSize(span(Bytes("GIF87a\x10\x00\x20\x01", 10)));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->width, 16);
  EXPECT_EQ(gif->height, 0x120);
  EXPECT_FALSE(ProbeGifSize(span(Bytes("GIF88a\x10\x00\x20\x01", 10))));
  // JPEG: an APP0 segment, fill bytes, then a progressive frame header.
  Bytes jpeg("\xFF\xD8\xFF\xE0\x00\x04\xAB\xCD\xFF\xFF\xC2\x00\x11\x08\x01\x2C\x02\x58", 18);
  auto j = ProbeJpegSize(span(jpeg));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->width, 600);
  EXPECT_EQ(j->height, 300);
  EXPECT_FALSE(ProbeJpegSize(span(Bytes("\xFF\xD8\xFF\xD9\xFF\xC0\x00\x11\x08\x01\x2C\x02\x58", 13))));
  EXPECT_FALSE(ProbeJpegSize(span(Bytes("\xFF\xD8\xFF\xE0\x40\x00", 6))));
  const Bytes ihdr = Bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  auto p = ProbePngSize(span(ihdr + Bytes("\0\0\x02\x58\0\0\x01\x2c\x08\x06\0\0\0", 13)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 600);
  EXPECT_EQ(p->height, 300);
  EXPECT_FALSE(ProbePngSize(span(ihdr + Bytes("\0\0\0\0\0\0\x01\x2c\x08\x06\0\0\0", 13))));  // no width
  EXPECT_FALSE(ProbePngSize(span(ihdr + Bytes("\x80\0\0\x01\0\0\x01\x2c\x08\x06\0\0\0", 13))));  // 2^31
  EXPECT_FALSE(ProbePngSize(span(ihdr)));  // cut
}

TEST(PictureLoader, BmpCompletenessWithHostileSizes) {
  auto span = [](const Bytes& b) { return std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()); };
  auto le = [](uint32_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i));
    return b;
  };
  // Info header: width, height, 1 plane, bits per pixel, no compression; 4 bytes of pixels.
  auto bmp = [&](uint32_t width, uint32_t height, uint32_t bits) {
    return "BM" + le(58, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) + le(height, 4) + le(1, 2) +
           le(bits, 2) + le(0, 4) + Bytes(20, '\0') + le(0xFFFFFFFF, 4);
  };
  EXPECT_TRUE(BmpDataComplete(span(bmp(1, 1, 32))));
  EXPECT_FALSE(BmpDataComplete(span(bmp(1, 2, 32))));
  // 2^30 x 2^31 pixels of 64 bits: 2^64 bytes, which must not count as none.
  EXPECT_FALSE(BmpDataComplete(span(bmp(1u << 30, 0x80000000u, 64))));
  EXPECT_FALSE(BmpDataComplete(span(bmp(0x7FFFFFFF, 0x80000000u, 0xFFFF))));
}

TEST(PictureLoader, PsdRawAndPackBitsWithUnmatting) {
  // 2 x 1: an opaque pixel and a half-transparent one matted on white.
  const uint8_t a = 128;
  auto matted = [a](int c) { return static_cast<uint8_t>(c * a / 255 + 255 - a); };
  std::vector<std::vector<uint8_t>> planes = {
      {10, matted(200)}, {20, matted(100)}, {30, matted(0)}, {255, a}};
  for (bool packbits : {false, true}) {
    Surface s;
    ASSERT_TRUE(LoadFromMemory(s, Psd(2, 1, planes, packbits), u"X.PSD")) << packbits;
    EXPECT_TRUE(s.HasAlpha());
    EXPECT_EQ(s.Pixel(0, 0), 0xFF0A141Eu);
    uint32_t p = s.Pixel(1, 0);
    EXPECT_EQ(p >> 24, a);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 200, 2);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 100, 2);
    EXPECT_NEAR(int(p & 0xFF), 0, 2);
  }
  // Three channels, or four that are all opaque: no alpha flag.
  Surface rgb;
  ASSERT_TRUE(LoadFromMemory(rgb, Psd(1, 1, {{1}, {2}, {3}}, false), u"X.psd"));
  EXPECT_FALSE(rgb.HasAlpha());
  EXPECT_EQ(rgb.Pixel(0, 0), 0xFF010203u);
  ASSERT_TRUE(LoadFromMemory(rgb, Psd(1, 1, {{1}, {2}, {3}, {255}}, true), u"X.psd"));
  EXPECT_FALSE(rgb.HasAlpha());
}

TEST(PictureLoader, PsdPackBitsRunsAndTheStopByte) {
  Bytes b = Psd(4, 1, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, true);
  // Replace the data after the row table: red row as a repeat run of 4 (0xFD), then 0x80.
  size_t data = b.size() - 3 * 5;
  b.resize(data);
  b += Bytes("\xFD\x77\x80", 3);
  Surface s;
  ASSERT_TRUE(LoadFromMemory(s, b + Bytes(64, '\0'), u"R.PSD"));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(s.Pixel(x, 0), 0xFF770000u);  // green and blue never decoded
}

TEST(PictureLoader, DamagedFilesFailCleanly) {
  struct Case {
    Bytes bytes;
    std::u16string name;
  };
  std::vector<Case> cases;
  // Every prefix of each fixture that cuts it before its picture data ends.
  auto cuts = [&cases](const Bytes& whole, const std::u16string& name, size_t keep_min) {
    for (size_t n = 0; n + keep_min < whole.size(); n += 1 + n / 8) cases.push_back({whole.substr(0, n), name});
  };
  cuts(Fixture("picture.bmp"), u"T.BMP", 0);
  cuts(Fixture("picture.gif"), u"T.GIF", 2);
  cuts(Fixture("picture.jpg"), u"T.JPG", 2);
  Bytes psd = Psd(3, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, false);
  cuts(psd, u"T.PSD", 0);
  cuts(Psd(3, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, true), u"T.PSD", 0);
  Surface rle;
  rle.Create(5, 4, true);
  rle.FillRaw(0x80FFFFFF);
  rle.Row(1)[2] = 0xFF000000;
  std::string rle_file = EncodeRle(rle);
  cuts(rle_file, u"T.RLE", 0);
  // Oversized: sizes beyond 4,194,304 pixels in otherwise valid headers.
  Bytes bmp = Fixture("picture.bmp");
  bmp.replace(18, 8, Bytes("\x00\x10\x00\x00\x01\x04\x00\x00", 8));  // 4096 x 1025
  cases.push_back({bmp, u"O.BMP"});
  Bytes gif = Fixture("picture.gif");
  gif.replace(6, 4, "\xFF\xFF\xFF\xFF");
  cases.push_back({gif, u"O.GIF"});
  Bytes jpeg = Fixture("picture.jpg");
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, Bytes::npos);
  jpeg.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF");
  cases.push_back({jpeg, u"O.JPG"});
  Bytes big_psd = psd;
  big_psd.replace(14, 8, Bytes("\x00\x00\x10\x00\x00\x00\x10\x00", 8));
  cases.push_back({big_psd, u"O.PSD"});
  rle_file.replace(4, 8, Bytes("\x00\x10\x00\x00\x01\x04\x00\x00", 8));
  cases.push_back({rle_file, u"O.RLE"});
  Bytes negative = Fixture("picture.bmp");
  negative.replace(22, 4, "\xFB\xFF\xFF\xFF");  // top-down: the negative height fails
  cases.push_back({negative, u"N.BMP"});

  for (const Case& c : cases) {
    Surface s;
    s.Create(2, 2, true);
    EXPECT_FALSE(LoadFromMemory(s, c.bytes, c.name)) << U8(c.name) << " " << c.bytes.size();
    EXPECT_TRUE(s.Empty()) << U8(c.name) << " " << c.bytes.size();
  }
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

// Damaged copies of every format: each load either fails with an empty surface or
// gives a surface of the size the header states; nothing else happens.
TEST(PictureLoader, RandomDamageIsHandled) {
  Surface rle_src;
  rle_src.Create(9, 7, true);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) rle_src.Row(y)[x] = (x * 40u) << 24 | (y * 0x102030u);
  const std::pair<Bytes, std::u16string> seeds[] = {
      {Fixture("picture.bmp"), u"D.BMP"},
      {Fixture("picture.gif"), u"D.GIF"},
      {Fixture("picture.jpg"), u"D.JPG"},
      {Psd(3, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {0, 9, 99, 200, 255, 255}}, true), u"D.PSD"},
      {EncodeRle(rle_src), u"D.RLE"},
  };
  std::mt19937 rng(99);
  for (const auto& [seed, name] : seeds) {
    for (int round = 0; round < 300; ++round) {
      Bytes b = seed;
      int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % b.size();
        switch (rng() % 3) {
          case 0: b[at] = static_cast<char>(rng()); break;
          case 1: b.erase(at, 1 + rng() % 8); break;
          default: b.insert(at, 1 + rng() % 8, static_cast<char>(rng())); break;
        }
        if (b.empty()) b = "x";
      }
      Surface s;
      if (LoadFromMemory(s, b, name)) {
        EXPECT_GT(s.Width(), 0);
        EXPECT_LE(int64_t{s.Width()} * s.Height(), Surface::kMaxPixels);
      } else {
        EXPECT_TRUE(s.Empty());
      }
    }
  }
}

}  // namespace
}  // namespace lyravox
