// The size of a leading ID3v2 tag, which tag readers and decoders step over,
// and the repairs made before a tag is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string Header(uint8_t major, uint8_t flags, size_t body) {
  std::string h("ID3", 3);
  h += char(major);
  h += '\0';
  h += char(flags);
  for (int i = 3; i >= 0; --i) h += char((body >> (7 * i)) & 0x7F);
  return h;
}

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Id3v2Header, RepairsForReading) {
  // TIT2 of 4 restored bytes "\x03" FF "ab", stored unsynchronised as 03 FF 00 61 62.
  const std::string frame23("TIT2\0\0\0\4\0\0\3\xFF\0ab", 15);
  const std::string restored23("TIT2\0\0\0\4\0\0\3\xFF" "ab", 14);
  const std::string ext23("\0\0\0\6\0\0\0\0\0\0", 10);  // a real extended header (size 6)
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"2.3 unsynchronised: whole body restored, flag cleared, size rewritten", Header(3, 0x80, 15) + frame23,
       Header(3, 0, 14) + restored23},
      {"2.2 unsynchronised likewise", Header(2, 0x80, 3) + std::string("\xFF\0\xFF", 3),
       Header(2, 0, 2) + std::string("\xFF\xFF", 2)},
      {"2.4 unsynchronises frame by frame: left alone", Header(4, 0x80, 15) + frame23, Header(4, 0x80, 15) + frame23},
      {"extended-header flag but a frame follows: flag cleared", Header(4, 0x40, 14) + restored23,
       Header(4, 0, 14) + restored23},
      {"a real extended header keeps its flag", Header(3, 0x40, 24) + ext23 + restored23,
       Header(3, 0x40, 24) + ext23 + restored23},
      {"both at once", Header(3, 0xC0, 15) + frame23, Header(3, 0, 14) + restored23},
      {"not a tag", "ID4 and so on", "ID4 and so on"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(Id3v2ForReading({c.in.begin(), c.in.end()})), c.out) << c.what;
  }
}

}  // namespace
}  // namespace lyravox
