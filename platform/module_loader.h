#pragma once
// Our feature modules: the heavy libraries that only some files or features
// need (FFmpeg, FluidSynth, Qt Widgets) are reached through small shared
// libraries of ours, liblyravox_<name>.so, loaded the first time they are
// needed. Each exports one C entry, lyravox_module(), that returns its table of
// functions; the table starts with a ModuleHeader whose name and version must
// match what the program was built with.
//
// A module is looked for in $LYRAVOX_MODULE_DIR when that is set (and only
// there), else beside the executable (the build folder), else in the install
// folder relative to the executable (bin/../lib/lyravox), and last, only for an
// executable that lies inside the build folder the program was built in, in
// that build folder (so tests find them from their own folders).
#include <cstdint>
#include <type_traits>

namespace lyravox {

struct ModuleHeader {
  const char* name;  // "ffmpeg" for liblyravox_ffmpeg.so
  uint32_t version;
};

// The entry every module exports.
using ModuleEntry = const ModuleHeader* (*)();
inline constexpr char kModuleEntryName[] = "lyravox_module";

// The table of liblyravox_<name>.so, loaded once per process (thread-safe).
// Null when it cannot be loaded or is another module or version; the first
// failure writes one line to stderr: "LyraVox: <feature> is not available (...)".
const ModuleHeader* LoadModule(const char* name, const char* feature, uint32_t version);

// A table type names its module and version: static kName and kVersion.
template <typename Table>
const Table* LoadModuleTable(const char* feature) {
  static_assert(std::is_standard_layout_v<Table>, "a module table starts with its ModuleHeader");
  return reinterpret_cast<const Table*>(LoadModule(Table::kName, feature, Table::kVersion));
}

}  // namespace lyravox

