/*
 * Checks that the little- and big-endian readers combine bytes in the right order and treat each
 * byte as unsigned.
 */
#include <gtest/gtest.h>

#include "platform/byte_order.h"

namespace lyravox {
namespace {

TEST(ByteOrder, ReadsBothOrdersWithTheTopBitSet) {
  // Every byte has its top bit set, so a byte sign-extended into a wider value would corrupt the
  // result.
  const uint8_t b[] = {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};
  EXPECT_EQ(Le16(b), 0x9281u);
  EXPECT_EQ(Le32(b), 0xB4A39281u);
  EXPECT_EQ(Le64(b), 0xF8E7D6C5B4A39281u);
  EXPECT_EQ(Be16(b), 0x8192u);
  EXPECT_EQ(Be32(b), 0x8192A3B4u);
  EXPECT_EQ(Le32(b + 4), 0xF8E7D6C5u);
}

}  // namespace
}  // namespace lyravox
