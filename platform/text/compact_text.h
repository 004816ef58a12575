#pragma once
// CompactText: a UTF-16 text that costs one pointer, and nothing more while it
// is empty. For the record fields most entries leave empty (genre, comment,
// the lyric and picture links, the archive's name): a list keeps one of each
// per entry, and a std::u16string is 32 bytes even when empty.
#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lyravox {

class CompactText {
 public:
  CompactText() = default;
  CompactText(std::u16string_view text) { Assign(text); }
  CompactText(const std::u16string& text) { Assign(text); }
  CompactText(const char16_t* text) { Assign(text); }
  CompactText(const CompactText& other) { Assign(other.view()); }
  CompactText(CompactText&&) noexcept = default;
  CompactText& operator=(const CompactText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  CompactText& operator=(CompactText&&) noexcept = default;
  CompactText& operator=(std::u16string_view text) { return Assign(text); }
  CompactText& operator=(const std::u16string& text) { return Assign(text); }
  CompactText& operator=(const char16_t* text) { return Assign(text); }

  bool empty() const { return !block_; }
  size_t size() const;
  size_t length() const { return size(); }
  // Always ended by a NUL.
  const char16_t* data() const;
  const char16_t* c_str() const { return data(); }
  void clear() { block_.reset(); }

  std::u16string_view view() const { return {data(), size()}; }
  std::u16string str() const { return std::u16string(view()); }
  operator std::u16string_view() const { return view(); }
  operator std::u16string() const { return str(); }

  friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, std::u16string_view b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const std::u16string& b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const char16_t* b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const CompactText& a, const CompactText& b) { return a.view() <=> b.view(); }

 private:
  CompactText& Assign(std::u16string_view text);

  // The length in the first two units, then the text and a NUL; null when empty.
  std::unique_ptr<char16_t[]> block_;
};

}  // namespace lyravox
