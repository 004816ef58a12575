// The size of a leading ID3v2 tag, which tag readers and decoders step over.
#include <gtest/gtest.h>

#include <string>

#include "media/id3v2_header.h"

namespace lyravox {
namespace {

std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Id3v2Header, SizeCountsHeaderBodyAndFooter) {
  struct Case {
    std::string header;
    size_t size;
    bool syncsafe;
  } cases[] = {
      {std::string("ID3\3\0\0\0\0\x0F\x76", 10), 2048, true},
      {std::string("ID3\4\0\x10\0\0\0\x64", 10), 120, true},             // footer flag: 10 more
      {std::string("ID3\4\0\x10\x7F\x7F\x7F\x7F", 10), 20 + 0xFFFFFFF, true},  // the largest
      {std::string("ID3\3\0\0\0\0\x81\0", 10), 10 + 128, false},         // top bit ignored in the size
      {std::string("ID3\3\0\0\0\0\0", 9), 0, false},                    // cut short
      {std::string("ID4\3\0\0\0\0\0\1", 10), 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Id3v2TagSize(Span(c.header)), c.size) << c.header.size();
    EXPECT_EQ(Id3v2SizeIsSyncsafe(Span(c.header)), c.syncsafe) << c.header.size();
  }
}

}  // namespace
}  // namespace lyravox
