/*
 * Prints the program name, version and build stamp as one JSON line, and refuses any argument.
 */
#include <iostream>

#include "io/version.h"
#include "cli/cli.h"

namespace lyravox::cli {
namespace {

int RunVersion(const std::vector<std::string>& args) {
  if (!args.empty()) return BadUsage("version");
  std::cout << JsonObject().Add("name", kProgramName).Add("version", ProgramVersion()).Add("build", BuildStamp()).Str()
            << "\n";
  return 0;
}

const Registration kVersion("version", "version", RunVersion);

}  // namespace
}  // namespace lyravox::cli
