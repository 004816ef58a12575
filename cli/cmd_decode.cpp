// lyravox-cli decode FILE [--package ARCHIVE] [--out OUT.wav] [--seek MS]
// Decodes a file the way a graph's source would (own decoder or platform
// route) and prints its StreamInfo.
#include <iostream>

#include "cli/cli.h"
#include "engine/source_route.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr char kUsage[] = "decode FILE [--package ARCHIVE] [--out OUT.wav] [--seek MS]";

// Each StreamInfo field is read with its own load(). So the values are read one at a time and not
// as a single snapshot.
std::string InfoJson(const StreamInfo& info, std::string_view route, uint64_t frames) {
  return JsonObject()
      .Add("name", info.Name())
      .Add("code", info.code.load())
      .Add("bitrate", info.bitrate.load())
      .Add("sample_rate", info.sample_rate.load())
      .Add("channel_mode", info.channel_mode.load())
      .Add("bitrate_mode", info.bitrate_mode.load())
      .Add("seekable", info.seekable.load())
      .Add("length_unknown", info.length_unknown.load())
      .Add("route", route)
      .Add("frames", frames)
      .Str();
}

int RunDecode(const std::vector<std::string>& args) {
  // Flags not in this list are not rejected. They end up in named and are ignored.
  Options opts = ParseOptions(args, {"--package", "--out", "--seek"});
  if (opts.positional.size() != 1) return BadUsage(kUsage);
  int32_t seek_ms = 0;
  if (opts.Has("--seek")) {
    try {
      // std::stoi throws on text with no leading number or on a value out of range, and both cases
      // become a usage error. Trailing text is ignored, so "1500ms" seeks to 1500.
      seek_ms = std::stoi(opts.Get("--seek"));
    } catch (...) {
      return BadUsage(kUsage);
    }
  }
  std::u16string path = U16(opts.positional[0]);
  // A missing --package or --out gives an empty string.
  std::u16string package = U16(opts.Get("--package"));
  const std::string out = opts.Get("--out");

  StreamInfo info;
  uint64_t frames = 0;
  std::string route;
  // info, frames and route are filled by DecodeToWav and are printed only when it succeeds.
  if (DecodeToWav(path, package, out, seek_ms, &info, &frames, &route)) {
    std::cout << InfoJson(info, route, frames) << "\n";
    return 0;
  }
  return Fail("the file cannot be opened");
}

const Registration kDecode("decode", kUsage, RunDecode);

}  // namespace
}  // namespace lyravox::cli
