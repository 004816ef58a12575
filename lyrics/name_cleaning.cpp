/*
 * Builds file and path text from tag values by filtering out characters. CleanFileName removes
 * separators and reserved characters so the result is a single name. CleanPathText keeps
 * separators and the colon so it suits a whole path. Both cut the text to 255 code units before
 * filtering, so the result can be shorter.
 */
#include "lyrics/name_cleaning.h"

#include "platform/text/encoding.h"

namespace lyravox {
namespace {

constexpr size_t kMaxName = 255;

bool IsXmlUnsafe(char16_t c) {
  return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || (c >= 0xD800 && c <= 0xDFFF) ||
         c == 0xFFFE || c == 0xFFFF;
}

std::u16string RemoveChars(std::u16string_view text, std::u16string_view banned) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c >= 0x20 && banned.find(c) == std::u16string_view::npos) out.push_back(c);
  return out;
}

}  // namespace

std::u16string RemoveXmlUnsafe(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (!IsXmlUnsafe(c)) out.push_back(c);
  return out;
}

std::u16string CleanFileName(std::u16string_view name) {
  std::u16string s = TrimControlAndSpace(RemoveChars(name.substr(0, kMaxName), u"!\"*/:<>?\\|"));
  // Leading full stops become spaces, which the final trim removes: "..x." becomes "x", and ".."
  // becomes empty.
  size_t lead = 0;
  while (lead < s.size() && s[lead] == u'.') s[lead++] = u' ';
  while (!s.empty() && s.back() == u'.') s.pop_back();
  return RemoveXmlUnsafe(TrimControlAndSpace(s));
}

std::u16string CleanPathText(std::u16string_view path) {
  return TrimControlAndSpace(RemoveChars(path.substr(0, kMaxName), u"!\"*?|"));
}

}  // namespace lyravox
