/*
 * Turns ID3 genre numbers and ID3v2 genre texts into UTF-16 display names. GenreName looks a
 * number up in the fixed name table. Id3GenreName first handles the simple shapes: the "(("
 * escape, a bare number, and plain text. It then consumes one or more "(n)" references and prefers
 * any refinement text after them; otherwise Reference resolves the first reference. Text that
 * cannot be resolved comes back unchanged.
 */
#include "media/genre_table.h"

#include "platform/text/encoding.h"

namespace lyravox {

// Spellings kept as tag writers of the time used them ("Psychadelic").
const std::array<const char*, kGenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebop", "Latin", "Revival", "Celtic", "Bluegrass",
    "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "Acapella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club House", "Hardcore",
    "Terror", "Indie", "BritPop", "Black Punk", "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary C", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
    "JPop", "SynthPop",
};

std::u16string GenreName(int index) {
  // Out-of-range indexes such as -1 or 148 give an empty string rather than indexing past the
  // table.
  if (index < 0 || index >= kGenreCount) return {};
  return U16(kGenreNames[static_cast<size_t>(index)]);
}

namespace {

// The decimal value of a text of one to three digits; -1 for anything else.
int SmallNumber(std::u16string_view s) {
  // Allowing at most three digits keeps n at 999 or below, so it cannot overflow. Empty input
  // gives -1, so "()" never becomes genre 0.
  if (s.empty() || s.size() > 3) return -1;
  int n = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// inner is the text inside the first parentheses. whole is returned unchanged when inner is
// neither RX, CR nor an in-table number; for example "(200)" stays "(200)".
std::u16string Reference(std::u16string_view inner, std::u16string_view whole) {
  if (inner == u"RX") return u"Remix";
  if (inner == u"CR") return u"Cover";
  const int n = SmallNumber(inner);
  if (n >= 0 && n < kGenreCount) return GenreName(n);
  return std::u16string(whole);
}

}  // namespace

std::u16string Id3GenreName(std::u16string_view text) {
  // The escape check comes before the number check, so "((Jazz" becomes "(Jazz" with only the
  // first parenthesis removed.
  if (text.starts_with(u"((")) return std::u16string(text.substr(1));
  // A bare "17" becomes "Rock", while "300" is out of the table and stays "300".
  if (const int n = SmallNumber(text); n >= 0) return n < kGenreCount ? GenreName(n) : std::u16string(text);
  if (!text.starts_with(u"(")) return std::u16string(text);
  // One or more references "(n)", then perhaps a refinement that names it better.
  std::u16string_view rest = text;
  std::u16string_view first;
  // Each pass strips one "(…)" group, and only the first group's inner text is kept. The loop
  // stops at "((", which opens an escaped refinement. For "(17)(RX)Rock Opera", rest ends as "Rock
  // Opera".
  while (rest.starts_with(u"(") && !rest.starts_with(u"((")) {
    const size_t close = rest.find(u')');
    // An unclosed group such as "(17" leaves the whole text as it was.
    if (close == std::u16string_view::npos) return std::u16string(text);
    if (first.empty()) first = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
  }
  // A refinement wins over the references. For "(17)((live)", the loop stops at "((live)", which
  // is returned as "(live)".
  if (!rest.empty()) return rest.starts_with(u"((") ? std::u16string(rest.substr(1)) : std::u16string(rest);
  // With no refinement, "(17)(RX)" resolves only its first reference and gives "Rock".
  return Reference(first, text);
}

}  // namespace lyravox
