#pragma once
// Conversions between the program's UTF-16 text and the byte encodings found on
// disk. Invalid input never fails: undecodable bytes become U+FFFD, unmappable
// characters become '?'.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lyravox {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code page used where a format carries no encoding of its own (ID3v1, M3U,
// LRC, CUE). GB18030 unless the environment variable LYRAVOX_ANSI_CODEPAGE
// names another iconv encoding.
const std::string& AnsiCodePage();
std::u16string AnsiToUtf16(std::string_view bytes);
std::string Utf16ToAnsi(std::u16string_view text);

// The same through a named iconv encoding ("GB18030", "CP1252", "UTF-16BE", ...).
std::u16string DecodeText(std::string_view bytes, const char* encoding);
std::string EncodeText(std::u16string_view text, const char* encoding);

// Literal helpers for code that builds UTF-16 text from ASCII/UTF-8 snippets.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }
inline std::string U8(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

// Whether a and b have the same length and agree unit by unit after fold.
template <typename Fold>
bool EqualsFolded(std::u16string_view a, std::u16string_view b, Fold fold) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// ASCII-only letter case helpers, as the file formats compare names.
char16_t AsciiLower(char16_t c);
std::u16string AsciiLower(std::u16string_view s);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// Letter case as the target platform compares file names: A-Z and the Latin-1
// capitals (U+00C0-U+00DE but U+00D7) fold to lower case. Names on disk and in
// archives are looked up this way; playlist path identity (SamePath) and tag
// comparison (SameSong) keep rules of their own.
char16_t FoldNameCase(char16_t c);
std::u16string FoldNameCase(std::u16string_view name);
bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b);
// The same with "\" equal to "/", as archive tools compare member names.
bool MemberNamesEqual(std::u16string_view a, std::u16string_view b);

// The extension after the last '.' of the last path component (without the dot),
// lower-cased; empty when there is none.
std::u16string ExtensionOf(std::u16string_view path);
bool HasExtension(std::u16string_view path, std::u16string_view ext_lower);

// Trims spaces, tabs, CR and LF at both ends.
std::u16string Trim(std::u16string_view s);
// Trims every character up to U+0020 (control characters and the space) at both
// ends, as playlist lines, lyric tag values and queries are trimmed.
std::u16string TrimControlAndSpace(std::u16string_view s);

// Two lower-case hex digits a byte ("00ff1a").
std::string LowerHex(std::span<const uint8_t> bytes);

}  // namespace lyravox
