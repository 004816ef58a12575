/*
 * Implements the add command. It resolves each positional path, adds an existing folder with
 * AddFolder (passing --archives) and anything else with AddPath, and times only the adding. If
 * --out is given it then writes the list as a native playlist. Finally it prints the entry count
 * and milliseconds as JSON.
 */
#include <chrono>
#include <iostream>

#include "cli/cli.h"
#include "platform/text/encoding.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "add [--archives] [--out LIST.lvx] PATH...";

int RunAdd(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {"--out"});
  if (o.positional.empty()) return BadUsage(kUsage);
  // Any flag other than these two is a usage error.
  for (const auto& [name, value] : o.named)
    if (name != "--archives" && name != "--out") return BadUsage(kUsage);
  const bool archives = o.Has("--archives");
  Playlist list;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& arg : o.positional) {
    const std::u16string path = ResolveLocation(U16(arg), {});
    if (IsExistingFolder(path)) AddFolder(list, path, archives);
    else AddPath(list, path, true);
  }
  // ms stops before the optional write, so the cost of saving is left out.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (o.Has("--out") && !WriteNativePlaylist(ResolveLocation(U16(o.Get("--out")), {}), list))
    return Fail("cannot write " + o.Get("--out"));
  std::cout << JsonObject().Add("entries", list.Count()).Add("ms", ms).Str() << "\n";
  return 0;
}

const Registration kAdd("add", kUsage, RunAdd);

}  // namespace
}  // namespace lyravox::cli
