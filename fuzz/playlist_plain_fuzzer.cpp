// Plain lists (one location a line, any encoding). A line may name a folder,
// which is then added whole: inputs naming a folder outside the sandbox are
// passed over, so the run never walks the machine's own disk.
#include <filesystem>

#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "fuzz/playlist_fuzz.h"
#include "platform/text/encoding.h"
#include "playlist/location.h"

using namespace lyravox;

namespace {

bool NamesOutsideFolder(const uint8_t* data, size_t size) {
  const std::u16string& base = fuzz::PlaylistFolder();
  const std::filesystem::path sandbox = std::filesystem::canonical(fuzz::Sandbox());
  ScopedMemoryFile file(u"fuzz-plain-check", data, size);
  TextFileReader reader;
  if (!reader.Open(u"fuzz-plain-check")) return false;
  std::u16string line;
  while (reader.ReadLine(line)) {
    // As ReadPlainList takes the line: a "file:" URI names its local path.
    std::u16string entry = TrimControlAndSpace(line);
    if (auto local = LocalPathFromFileUri(entry)) entry = std::move(*local);
    const std::u16string full = ResolveLocation(entry, base);
    if (!IsExistingFolder(full)) continue;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(PathFromU16(full), ec);
    if (ec) return true;
    const auto rel = real.lexically_relative(sandbox);
    if (rel.empty() || *rel.begin() == "..") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (NamesOutsideFolder(data, size)) return -1;  // not kept in the corpus
  return fuzz::RunPlaylistReader(ReadPlainList, "fuzz.txt", data, size);
}
