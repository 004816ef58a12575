// desktop-files --out DIR: the desktop entry and the MIME package that the
// program installs, written from the same tables as the per-user ones that the
// file associations write, so the two never disagree on the types.
#include <iostream>

#include "cli/cli.h"
#include "config/file_associations.h"
#include "platform/fs/paths.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "desktop-files --out DIR";

int RunDesktopFiles(const std::vector<std::string>& args) {
  Options opts = ParseOptions(args, {"--out"});
  if (!opts.Has("--out") || !opts.positional.empty()) return BadUsage(kUsage);
  const fs::path dir = fs::u8path(opts.Get("--out"));
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::pair<const char*, std::string> files[] = {
      {kDesktopId, DesktopEntryText("lyravox")},
      {"lyravox.xml", InstalledMimePackageText()},
  };
  std::vector<std::string> names;
  for (const auto& [name, text] : files) {
    if (!WriteFileAtomically(dir / name, text)) return Fail("cannot write " + (dir / name).string());
    names.push_back(Json(std::string_view(name)));
  }
  std::cout << JsonObject().Raw("files", JsonArray(names)).Str() << "\n";
  return 0;
}

const Registration kDesktopFiles("desktop-files", kUsage, RunDesktopFiles);

}  // namespace
}  // namespace lyravox::cli
