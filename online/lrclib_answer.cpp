/*
 * Turns an LRCLIB JSON answer into SongMatch candidates and writes a chosen candidate out as an
 * LRC file. ParseLrclibAnswer parses under a nesting limit and hands each object to ReadRecord.
 * ReadRecord reads string fields through Text, shortens names with Cut, and prefers synced text
 * over plain text, using HasTimeTags to test each line with the LRC reader. LyricFileText builds
 * the tag lines and normalises line ends, and WriteLyricFile stores that text. No state is kept
 * between calls.
 */
#include "online/lrclib_answer.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "lyrics/lrc_parser.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

using Json = nlohmann::json;

// A search answers a few dozen records; names are short.
constexpr size_t kMaxRecords = 200;
// Counted in UTF-16 code units, not characters; Cut may drop one unit more.
constexpr size_t kMaxNameUnits = 1024;
// An array of records holding objects of fields: anything deeper is no answer.
constexpr int kMaxDepth = 2;
// 86400 seconds; a longer duration is read as unknown (-1) by DurationMs.
constexpr double kMaxDurationSeconds = 24 * 3600;

// Shortens text to at most limit code units. If the cut leaves a high surrogate last, its low half
// is gone, so that unit is dropped too: a limit of 1024 can give 1023 units.
std::u16string Cut(std::u16string text, size_t limit) {
  if (text.size() <= limit) return text;
  text.resize(limit);
  if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

// A string field; anything else (missing, null, a number...) is empty.
std::u16string Text(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return {};
  std::u16string text = Utf8ToUtf16(it->get_ref<const std::string&>());
  // "\u0000" is valid JSON but has no place in a name or a lyric file.
  std::erase(text, u'\0');
  return text;
}

// Everything up to U+0020 (controls and space) and the ideographic space count as blank, so an
// empty text is blank; other spaces such as U+00A0 count as text.
bool Blank(std::u16string_view text) {
  for (char16_t c : text)
    if (c > u' ' && c != u'\u3000') return false;
  return true;
}

int32_t DurationMs(const Json& record) {
  const auto it = record.find("duration");
  if (it == record.end() || !it->is_number()) return -1;
  const double seconds = it->get<double>();
  // Non-finite, zero, negative or over-24-hour values become -1 (unknown). Example: 215.4 s gives
  // llround(215400.0) = 215400 ms.
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > kMaxDurationSeconds) return -1;
  return static_cast<int32_t>(std::llround(seconds * 1000));
}

std::optional<SongMatch> ReadRecord(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  SongMatch m;
  m.source = MatchSource::kLrclib;
  m.title = Cut(Text(record, "trackName"), kMaxNameUnits);
  m.artist = Cut(Text(record, "artistName"), kMaxNameUnits);
  m.album = Cut(Text(record, "albumName"), kMaxNameUnits);
  // Tested after Cut, so the stored title and artist are the ones judged.
  if (Blank(m.title) || Blank(m.artist)) return std::nullopt;
  // Only an integer id is taken; a fractional or string id leaves lrclib_id at its default.
  if (const auto id = record.find("id"); id != record.end() && id->is_number_integer())
    m.lrclib_id = id->get<int64_t>();
  m.duration_ms = DurationMs(record);
  const auto instrumental = record.find("instrumental");
  m.instrumental = instrumental != record.end() && instrumental->is_boolean() && instrumental->get<bool>();
  // An instrumental record is kept even with no lyrics; lyrics_text stays empty and lrc_length is
  // not set.
  if (m.instrumental) return m;  // no words, whatever texts came along
  // Synced text with no time stamp the LRC reader accepts falls through to plainLyrics.
  if (std::u16string synced = Text(record, "syncedLyrics"); HasTimeTags(synced)) {
    m.synced = true;
    m.lyrics_text = std::move(synced);
  } else if (std::u16string plain = Text(record, "plainLyrics"); !Blank(plain)) {
    m.lyrics_text = std::move(plain);
  } else {
    return std::nullopt;
  }
  // The UTF-8 size of the lyric text only, without the tag lines that LyricFileText adds.
  m.lrc_length = static_cast<int32_t>(Utf16ToUtf8(m.lyrics_text).size());
  return m;
}

}  // namespace

std::string LyricFileText(const SongMatch& match) {
  // A tag value ends at "]" and at the line's end.
  const auto tag = [](const char* name, std::u16string_view value) {
    std::u16string clean;
    // Controls (CR and LF included) and brackets are dropped so a value cannot close the tag or
    // the line early: "Song [Live]" becomes "[ti:Song Live]".
    for (char16_t c : value)
      if (c >= u' ' && c != u'[' && c != u']') clean.push_back(c);
    return "[" + std::string(name) + ":" + Utf16ToUtf8(clean) + "]\n";
  };
  std::string text = tag("ti", match.title) + tag("ar", match.artist) + tag("al", match.album);
  std::u16string_view body = match.lyrics_text;
  while (!body.empty()) {
    const size_t end = body.find(u'\n');
    std::u16string_view line = body.substr(0, end);
    // CRLF becomes LF; a CR elsewhere in a line stays. A text ending in "\n" adds no empty last
    // line, because the body is empty after that prefix is removed.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    text += Utf16ToUtf8(line);
    text += '\n';
    if (end == std::u16string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return text;
}

bool WriteLyricFile(const std::filesystem::path& path, const SongMatch& match) {
  const std::string text = LyricFileText(match);
  // trunc replaces an existing file; binary keeps "\n" from being translated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked after close so that open, write and close failures all show.
  return !out.fail();
}

bool HasTimeTags(std::u16string_view text) {
  // content collects across lines, so the check after each line is true from the first line that
  // adds a stamp, and the scan stops there.
  LyricsContent content;
  while (!text.empty()) {
    const size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    ParseLrcLine(line, content);
    if (!content.stamps.empty()) return true;
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

std::optional<std::vector<SongMatch>> ParseLrclibAnswer(std::string_view text) {
  // Checked before parsing, so an oversized text is never parsed.
  if (text.size() > kMaxLrclibAnswerBytes) return std::nullopt;
  // Nesting beyond a record's is refused while parsing, before it is built.
  bool too_deep = false;
  const Json::parser_callback_t depth_check = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth > kMaxDepth) {
      // A refused nested value is dropped on its own, not the whole answer, so this flag is what
      // rejects the answer.
      too_deep = true;
      return false;
    }
    return true;
  };
  // With exceptions off, a syntax error gives a discarded value instead of throwing.
  const Json answer = Json::parse(text.begin(), text.end(), depth_check, /*allow_exceptions=*/false);
  if (too_deep || answer.is_discarded()) return std::nullopt;
  std::vector<SongMatch> matches;
  // A get answer is one object and gives at most one match. An empty array gives an empty list,
  // which is still an answer, not nullopt.
  if (answer.is_object()) {
    if (auto m = ReadRecord(answer)) matches.push_back(std::move(*m));
  } else if (answer.is_array()) {
    for (const Json& record : answer) {
      // Counts accepted records only; skipped ones do not use up the 200.
      if (matches.size() >= kMaxRecords) break;
      if (auto m = ReadRecord(record)) matches.push_back(std::move(*m));
    }
  } else {
    return std::nullopt;
  }
  return matches;
}

}  // namespace lyravox
