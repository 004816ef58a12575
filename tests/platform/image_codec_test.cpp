/*
 * Checks the pixel row copy with different row steps and a PNG encode and decode round trip of
 * 32-bit pixels with alpha in the top byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/image_codec.h"

namespace lyravox {
namespace {

TEST(ImageCodec, CopyPixelRowsKeepsEachSidesRowStep) {
  // 3 x 2 pixels from rows 5 pixels apart into rows 4 pixels apart.
  std::vector<uint32_t> src(10), dst(8, 0xDEADBEEFu);
  for (size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u + static_cast<uint32_t>(i);
  // The row steps are in bytes: 16 is 4 pixels and 20 is 5. Row two is therefore read from src[5]
  // and written at dst[4], and each row's fourth destination pixel keeps its old value.
  CopyPixelRows(dst.data(), 16, src.data(), 20, 3, 2);
  const std::vector<uint32_t> expect = {0xFF000000u, 0xFF000001u, 0xFF000002u, 0xDEADBEEFu,
                                        0xFF000005u, 0xFF000006u, 0xFF000007u, 0xDEADBEEFu};
  EXPECT_EQ(dst, expect);
}

TEST(ImageCodec, PngRoundTrip) {
  DecodedImage image;
  image.width = 2;
  image.height = 2;
  // Opaque, half-transparent, opaque and fully transparent pixels.
  image.pixels = {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00000000u};
  auto png = EncodePng(image);
  ASSERT_TRUE(png);
  auto back = DecodeImageBytes({reinterpret_cast<const uint8_t*>(png->data()), png->size()}, 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels[0], image.pixels[0]);
  EXPECT_EQ(back->pixels[1], image.pixels[1]);
  EXPECT_EQ(back->pixels[2], image.pixels[2]);
  // For the fully transparent pixel only the alpha byte is compared.
  EXPECT_EQ(back->pixels[3] >> 24, 0u);
  // The same bytes decode with 4 as the last argument and fail with 3.
  EXPECT_FALSE(DecodeImageBytes({reinterpret_cast<const uint8_t*>(png->data()), png->size()}, 3));
}

}  // namespace
}  // namespace lyravox
