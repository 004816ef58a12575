/*
 * Loads one lyric file and prints what it holds as a JSON object: the tag fields, the text lines
 * and the time stamps, plus the line found for a given time when --at is passed.
 */
#include <charconv>
#include <iostream>

#include "cli/cli.h"
#include "lyrics/lyrics.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "lrc FILE [--at MS] [--length MS] [--correction MS]";

bool ParseMs(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // Accepts a whole decimal, with an optional minus, that fits int32_t. "-500" passes, while
  // "+500", "12ms", "" and values outside the int32_t range fail, since from_chars rejects a
  // leading plus and reports overflow as an error.
  return ec == std::errc() && ptr == end && !text.empty();
}

int RunLrc(const std::vector<std::string>& args) {
  const Options opts = ParseOptions(args, {"--at", "--length", "--correction"});
  if (opts.positional.size() != 1) return BadUsage(kUsage);
  for (const auto& [name, value] : opts.named)
    if (name != "--at" && name != "--length" && name != "--correction") return BadUsage(kUsage);
  // Any option that is left out stays 0.
  int32_t at = 0, length = 0, correction = 0;
  if (opts.Has("--at") && !ParseMs(opts.Get("--at"), at)) return BadUsage(kUsage);
  if (opts.Has("--length") && !ParseMs(opts.Get("--length"), length)) return BadUsage(kUsage);
  if (opts.Has("--correction") && !ParseMs(opts.Get("--correction"), correction)) return BadUsage(kUsage);

  Lyrics lyrics;
  lyrics.SetLength(length);
  lyrics.SetCorrection(correction);
  if (!lyrics.LoadFile(U16(opts.positional[0]))) return Fail("cannot read lyrics from " + opts.positional[0]);

  const LyricsContent content = lyrics.Snapshot();
  std::vector<std::string> lines, stamps;
  for (const auto& line : content.lines) lines.push_back(Json(line));
  // Each stamp is printed as a two-element array [time, line].
  for (const auto& s : content.stamps) stamps.push_back(JsonArray({Json(int64_t{s.time}), Json(int64_t{s.line})}));
  JsonObject out;
  out.Add("artist", content.artist)
      .Add("title", content.title)
      .Add("album", content.album)
      .Add("by", content.by)
      .Add("offset", content.offset)
      .Raw("lines", JsonArray(lines))
      .Raw("stamps", JsonArray(stamps));
  // Locate runs only when --at was given, so the default of 0 is never reported as a position.
  if (opts.Has("--at")) out.Add("current", lyrics.Locate(at));
  std::cout << out.Str() << "\n";
  return 0;
}

const Registration kLrc("lrc", kUsage, RunLrc);

}  // namespace
}  // namespace lyravox::cli
