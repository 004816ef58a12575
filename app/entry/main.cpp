// The lyravox executable. Until the windows exist it is a terminal player.
#include <cstdio>

#include "app/version.h"

int main(int argc, char**) {
  std::printf("%s %s (build %s)\n", lyravox::kProgramName, lyravox::ProgramVersion(), lyravox::BuildStamp().c_str());
  if (argc > 1) std::printf("Playback is not built yet; nothing to play.\n");
  return 0;
}
