/*
 * Builds the messenger now-playing text by wrapping the title, and the artist after " - " when
 * there is one, in a fixed frame; the clearing text is that same frame with nothing inside.
 */
#include "views/now_playing/now_playing_text.h"

namespace lyravox {

namespace {
constexpr std::u16string_view kPrefix = u"\\0Music\\01\\0{0}\\0";
constexpr std::u16string_view kSuffix = u"\\0\\0\\0\\0";
}  // namespace

std::u16string NowPlayingText(std::u16string_view title, std::u16string_view artist) {
  std::u16string text(kPrefix);
  text += title;
  if (!artist.empty()) {
    text += u" - ";
    text += artist;
  }
  text += kSuffix;
  return text;
}

std::u16string ClearNowPlayingText() { return std::u16string(kPrefix) + std::u16string(kSuffix); }

}  // namespace lyravox
