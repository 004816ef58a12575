/*
 * Downloads one URL to a target file and prints the outcome as one JSON line, with the number of
 * attempts optionally taken from --attempts.
 */
#include <iostream>

#include "cli/cli.h"
#include "online/downloader.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "download URL TARGET [--attempts N]";

int RunDownload(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {"--attempts"});
  if (o.positional.size() != 2) return BadUsage(kUsage);
  // Any named option other than --attempts is a usage error.
  for (const auto& [name, value] : o.named)
    if (name != "--attempts") return BadUsage(kUsage);
  Downloader downloader;
  if (o.Has("--attempts")) {
    const std::string n = o.Get("--attempts");
    char* end = nullptr;
    const long attempts = std::strtol(n.c_str(), &end, 10);
    // Only digits within 1..1000 pass: "12x" leaves end at 'x', and "0" is too small. The empty
    // check comes first because strtol on "" leaves end at its terminator, which would pass the
    // other test.
    if (n.empty() || *end != '\0' || attempts < 1 || attempts > 1000) return BadUsage(kUsage);
    downloader.SetAttempts(static_cast<int32_t>(attempts));
  }
  const bool ok = downloader.Download(o.positional[0], U16(o.positional[1]));
  // The JSON line is printed whether or not the download succeeded, so a failure still reports its
  // error code and byte counts.
  std::cout << JsonObject()
                   .Add("ok", ok)
                   .Add("error", downloader.Error())
                   .Add("received", downloader.Received())
                   .Add("expected", downloader.Expected())
                   .Add("resumed", downloader.Resumed())
                   .Str()
            << "\n";
  if (!ok) return Fail("download failed with error " + std::to_string(downloader.Error()));
  return 0;
}

const Registration kDownload("download", kUsage, RunDownload);

}  // namespace
}  // namespace lyravox::cli
