#pragma once
#include <string>

namespace lyravox {

inline constexpr const char* kProgramName = "LyraVox";
inline constexpr const char* kProgramWebSite = "https://lyravox.org/";
const char* ProgramVersion();
// The build stamp "MM/DD/YYYY hh:mm:ss" of this executable's compilation.
std::string BuildStamp();

}  // namespace lyravox
