#pragma once
// Small helpers the tag readers share: bounds-checked reading of byte blocks,
// decimal prefixes and text conversions.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "platform/text/compact_text.h"

namespace lyravox {

class TextFileReader;

// A read position over a block that never passes the block's end: every Take
// either yields the whole request or fails and leaves the position alone.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> data) : data_(data) {}
  size_t Left() const { return data_.size() - pos_; }
  size_t Position() const { return pos_; }
  const uint8_t* Here() const { return data_.data() + pos_; }
  bool Skip(uint64_t n) {
    if (n > Left()) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  bool Take(uint64_t n, std::span<const uint8_t>& out) {
    if (n > Left()) return false;
    out = data_.subspan(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
  }
  bool U16(uint16_t& v) { return Fixed(2, [&](const uint8_t* p) { v = Le16(p); }); }
  bool U32(uint32_t& v) { return Fixed(4, [&](const uint8_t* p) { v = Le32(p); }); }
  bool U64(uint64_t& v) { return Fixed(8, [&](const uint8_t* p) { v = Le64(p); }); }

 private:
  template <typename F>
  bool Fixed(size_t n, F&& f) {
    if (n > Left()) return false;
    f(data_.data() + pos_);
    pos_ += n;
    return true;
  }
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Reads exactly n bytes at offset into out; false (out emptied) when the
// range is not inside the file or the read comes up short. Never allocates
// more than the file holds.
bool ReadBytesAt(TextFileReader& file, int64_t offset, uint64_t n, std::vector<uint8_t>& out);

// Leading decimal number of a text, as C's atoi reads it (blanks, a sign,
// digits), saturated to the int16 range; 0 when there are no digits.
int16_t DecimalPrefix(std::string_view text);
int16_t DecimalPrefix(std::u16string_view text);

// Text up to its first NUL, converted to UTF-16 and cut to at most max_units
// units (the size of the conversion buffer less its terminator).
std::u16string Utf8Text(std::string_view bytes, size_t max_units = 32767);
std::u16string AnsiText(std::string_view bytes);
// UTF-16LE bytes up to the first zero unit (an odd last byte is dropped).
std::u16string Utf16LeText(std::span<const uint8_t> bytes);

// Removes characters up to U+0020 from both ends.
void TrimControls(std::u16string& s);
void TrimControls(CompactText& s);

// Standard base64 (blanks and line breaks skipped, "=" padding optional);
// nothing for any other character.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

// The image inside a FLAC picture block (also what a Vorbis comment
// METADATA_BLOCK_PICTURE holds): type, MIME type, description, four numbers,
// then the data. Empty when the block is cut short.
std::span<const uint8_t> FlacPictureImage(std::span<const uint8_t> block);

inline std::string_view AsChars(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace lyravox
