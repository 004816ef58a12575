/*
 * Reads a file's tags, optionally after writing edits to it, and prints them as JSON. All
 * assignments are parsed into one TagEdit and written before the read, so the output shows what
 * the file holds afterwards. --order overrides the configured tag read order and --package names
 * an archive holding the file. --single adds each tag format's own record beside the item's
 * fields.
 */
#include <iostream>
#include <optional>

#include "cli/cli.h"
#include "media/tag_reader.h"
#include "media/tag_writer.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage =
    "tags FILE [--package ARCHIVE] [--order N] [--single] [--write FIELD=VALUE...] "
    "(FIELD: title artist album year track genre comment)";

// "FIELD=VALUE" into the edit; false for an unknown field or a bad number.
bool ParseAssignment(const std::string& text, TagEdit& edit) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  const std::string field = text.substr(0, eq);
  const std::string value = text.substr(eq + 1);
  // Numeric fields: an empty value stores 0, at most five digits are accepted so stoi cannot
  // overflow, then the value must not exceed max. Example: year=2024 stores 2024; year=10000
  // passes the length check but exceeds 9999 and fails.
  auto number = [&](std::optional<int>& to, int max) {
    if (value.empty()) return to = 0, true;  // removes the field
    if (value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(value);
    if (n > max) return false;
    to = n;
    return true;
  };
  if (field == "title") edit.title = U16(value);
  else if (field == "artist") edit.artist = U16(value);
  else if (field == "album") edit.album = U16(value);
  else if (field == "genre") edit.genre = U16(value);
  else if (field == "comment") edit.comment = U16(value);
  else if (field == "year") return number(edit.year, 9999);
  else if (field == "track") return number(edit.track, 32767);
  else return false;
  return true;
}

JsonObject TagsJson(const TrackTags& t) {
  return JsonObject()
      .Add("title", t.title)
      .Add("artist", t.artist)
      .Add("album", t.album)
      .Add("genre", t.genre)
      .Add("comment", t.comment)
      .Add("year", t.year)
      .Add("track_index", t.track_index)
      .Add("track_total", t.track_total)
      .Add("time", t.time)
      .Add("flag", t.flag);
}

int RunTags(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {"--package", "--order"});
  const bool write = o.Has("--write");
  // Extra positionals are the assignments, so they must be present exactly when --write is given:
  // FILE alone without it, FILE plus at least one assignment with it.
  if (o.positional.empty() || (o.positional.size() > 1) != write) return BadUsage(kUsage);
  for (const auto& [name, value] : o.named) {
    // Any other option name is refused rather than ignored.
    if (name != "--package" && name != "--order" && name != "--single" && name != "--write") return BadUsage(kUsage);
  }
  int order = TagReadOrder();
  if (o.Has("--order")) {
    const std::string v = o.Get("--order");
    try {
      size_t used = 0;
      // stoi throws on a non-number or an out-of-range value; a partial parse such as "12x" (2 of
      // 3 characters used) is refused as well.
      order = std::stoi(v, &used);
      if (used != v.size()) return BadUsage(kUsage);
    } catch (...) {
      return BadUsage(kUsage);
    }
  }
  TrackItem item;
  item.path = U16(o.positional[0]);
  item.package = U16(o.Get("--package"));
  if (write) {
    // The editor's own write: refused unless it is safe; then read back below.
    TagEdit edit;
    for (size_t i = 1; i < o.positional.size(); ++i)
      if (!ParseAssignment(o.positional[i], edit)) return BadUsage(kUsage);
    const TagWriteResult result = WriteTagsToFile(item, edit);
    if (!result.ok()) return Fail("cannot write tags to " + o.positional[0] + ": " + TagWriteReason(result));
  }
  TagRecords records;
  // Runs after any write, so the item and the per-format records printed below hold what the file
  // contains after the edit.
  if (!ReadTagRecords(false, item, nullptr, records, order)) return Fail("cannot open " + o.positional[0]);
  JsonObject json = TagsJson(item);
  if (o.Has("--single")) {
    json.Raw("id3v1", TagsJson(records.id3v1).Str())
        .Raw("id3v2", TagsJson(records.id3v2).Str())
        .Raw("ape", TagsJson(records.ape).Str())
        .Raw("wma", TagsJson(records.wma).Str())
        .Raw("ogg", TagsJson(records.ogg).Str())
        .Raw("flac", TagsJson(records.flac).Str())
        .Raw("mp4", TagsJson(records.mp4).Str())
        .Raw("riff", TagsJson(records.riff).Str());
  }
  std::cout << json.Str() << "\n";
  return 0;
}

const Registration kTags("tags", kUsage, RunTags);

}  // namespace
}  // namespace lyravox::cli
