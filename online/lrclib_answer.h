#pragma once
// Reading the answers of LRCLIB, the open database of synchronised lyrics: a
// record is a JSON object with `id`, `trackName`, `artistName`, `albumName`,
// `duration` (seconds), `instrumental`, `plainLyrics` and `syncedLyrics`; the
// get request answers one, the search an array of them.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "online/lyric_service.h"

namespace lyravox {

// Answers larger than this are not read.
inline constexpr size_t kMaxLrclibAnswerBytes = 1u << 20;

// The candidates of an answer, in its order, as LRCLIB matches: time-tagged
// lyrics when the synced text holds at least one time stamp, else the plain
// text, else an instrumental mark; records with none of these, without a
// track or artist name, or that are no object are left out. Durations outside
// 0-24 h are unknown. Nothing when the text is not JSON, is nested deeper than
// records can be, or is neither an object nor an array.
std::optional<std::vector<SongMatch>> ParseLrclibAnswer(std::string_view json);

// The LRC file of a candidate, UTF-8: "[ti:]", "[ar:]" and "[al:]" tags, then
// its lyric text (time-tagged or plain) with "\n" line ends.
std::string LyricFileText(const SongMatch& match);
// Writes LyricFileText to path (replacing it); false when that failed.
bool WriteLyricFile(const std::filesystem::path& path, const SongMatch& match);

// Whether an LRC text holds at least one time stamp that the LRC reader accepts.
bool HasTimeTags(std::u16string_view text);

}  // namespace lyravox
