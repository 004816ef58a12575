#include "platform/text/compact_text.h"

#include <cstdint>
#include <cstring>

namespace lyravox {

namespace {
constexpr size_t kHeader = 2;  // a uint32_t length in two UTF-16 units
}

size_t CompactText::size() const {
  if (!block_) return 0;
  uint32_t n;
  std::memcpy(&n, block_.get(), sizeof n);
  return n;
}

const char16_t* CompactText::data() const { return block_ ? block_.get() + kHeader : u""; }

CompactText& CompactText::Assign(std::u16string_view text) {
  if (text.empty()) {
    block_.reset();
    return *this;
  }
  // The text may be this very one's (a view of it): build before replacing.
  auto block = std::make_unique_for_overwrite<char16_t[]>(kHeader + text.size() + 1);
  const auto n = static_cast<uint32_t>(text.size());
  std::memcpy(block.get(), &n, sizeof n);
  std::memcpy(block.get() + kHeader, text.data(), text.size() * sizeof(char16_t));
  block[kHeader + text.size()] = u'\0';
  block_ = std::move(block);
  return *this;
}

}  // namespace lyravox
