#pragma once
// Quick search: matching display texts against a query in which Latin letters
// may stand for the pinyin initials of Chinese characters, and the cleaning
// that turns a file name into a title.
#include <cstdint>
#include <string>
#include <string_view>

namespace lyravox {

// Bit n set: the character has a reading whose pinyin starts with 'A' + n.
// From the "PYCODE" resource, read once; all zero when it is missing.
uint32_t PinyinInitials(char16_t c);

// Traditional Chinese code unit to simplified (other characters unchanged).
char16_t ToSimplified(char16_t c);
std::u16string ToSimplified(std::u16string_view text);

// The punctuation that searches and lyric queries drop: ASCII punctuation, its
// full-width forms, the CJK brackets and full stop. (The search drops the space
// and the ideographic space as well; lyric queries only trim them.)
bool IsSearchPunctuation(char16_t c);

// Drops punctuation and blanks (ASCII, full-width and CJK), folds a-z to A-Z
// and maps traditional characters to simplified ones.
std::u16string NormaliseForSearch(std::u16string_view text);

// Whether the normalised query occurs in the normalised text, a query letter
// A-Z also agreeing with a character read with that initial.
bool MatchesQuery(std::u16string_view text, std::u16string_view query);
// The same test against an already normalised query (for marking many texts).
bool MatchesNormalisedQuery(std::u16string_view text, std::u16string_view normalised_query);

// Whether the normalised text starts with key (a letter A-Z also agreeing with
// a character read with that initial).
bool StartsWithKey(std::u16string_view text, char16_t key);
// The same for several keys typed in a row: the normalised text starts with
// them, each agreeing with its character (so HL finds 欢乐).
bool StartsWithKeys(std::u16string_view text, std::u16string_view keys);

// A title from a file name: bracketed parts and the leading run of digits,
// blanks and full stops removed, traditional characters simplified. The caller
// trims the result.
std::u16string CleanTitle(std::u16string_view text);

}  // namespace lyravox
