#include <iostream>

#include "cli/cli.h"
#include "media/tag_reader.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "tags FILE [--package ARCHIVE] [--order N] [--single]";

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
  if (o.positional.size() != 1) return BadUsage(kUsage);
  for (const auto& [name, value] : o.named) {
    if (name != "--package" && name != "--order" && name != "--single") return BadUsage(kUsage);
  }
  int order = TagReadOrder();
  if (o.Has("--order")) {
    const std::string v = o.Get("--order");
    try {
      size_t used = 0;
      order = std::stoi(v, &used);
      if (used != v.size()) return BadUsage(kUsage);
    } catch (...) {
      return BadUsage(kUsage);
    }
  }
  TrackItem item;
  item.path = U16(o.positional[0]);
  item.package = U16(o.Get("--package"));
  TrackTags id3v1, id3v2, wma, ape, ogg;
  if (!ReadTags(kNoWindow, item, nullptr, &id3v1, &id3v2, &wma, &ape, &ogg, order)) {
    return Fail("cannot open " + o.positional[0]);
  }
  JsonObject json = TagsJson(item);
  if (o.Has("--single")) {
    json.Raw("id3v1", TagsJson(id3v1).Str())
        .Raw("id3v2", TagsJson(id3v2).Str())
        .Raw("ape", TagsJson(ape).Str())
        .Raw("wma", TagsJson(wma).Str())
        .Raw("ogg", TagsJson(ogg).Str());
  }
  std::cout << json.Str() << "\n";
  return 0;
}

const Registration kTags("tags", kUsage, RunTags);

}  // namespace
}  // namespace lyravox::cli
