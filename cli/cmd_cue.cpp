/*
 * Implements the cue command. It parses one cue sheet and prints its title, its performer and one
 * JSON object per track, with number, title, performer, file, begin and end.
 */
#include <iostream>

#include "cli/cli.h"
#include "platform/text/encoding.h"
#include "playlist/cue_sheet.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "cue FILE";

int RunCue(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {});
  // The command needs exactly one file and accepts no flags.
  if (o.positional.size() != 1 || !o.named.empty()) return BadUsage(kUsage);
  const std::optional<CueSheet> sheet = ParseCueSheet(U16(o.positional[0]));
  // A parse that gives no sheet is reported as a failure to open the file.
  if (!sheet) return Fail("cannot open " + o.positional[0]);
  std::vector<std::string> tracks;
  for (const CueTrack& t : sheet->tracks) {
    tracks.push_back(JsonObject()
                         .Add("number", t.number)
                         .Add("title", t.title)
                         .Add("performer", t.performer)
                         .Add("file", t.file)
                         .Add("begin", t.begin)
                         .Add("end", t.end)
                         .Str());
  }
  std::cout << JsonObject()
                   .Add("title", sheet->title)
                   .Add("performer", sheet->performer)
                   .Raw("tracks", JsonArray(tracks))
                   .Str()
            << "\n";
  return 0;
}

const Registration kCue("cue", kUsage, RunCue);

}  // namespace
}  // namespace lyravox::cli
