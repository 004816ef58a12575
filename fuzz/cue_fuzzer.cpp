// CUE sheets: the parser over a sheet held in memory, then the embedded-sheet
// path that cuts a file into playlist entries.
#include <string_view>

#include "io/memory_file_registry.h"
#include "fuzz/fuzz_util.h"
#include "playlist/cue_sheet.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Choice c = fuzz::TakeChoice(data, size, 2);
  {
    ScopedMemoryFile file(u"fuzz.cue", c.rest.data(), c.rest.size());
    ParseCueSheet(u"fuzz.cue");
  }
  Playlist list;
  const std::string_view sheet(reinterpret_cast<const char*>(c.rest.data()), c.rest.size());
  AddEmbeddedCueSheet(list, sheet, c.index == 1, {}, u"/nonexistent/fuzz.flac");
  StopDurationScan();  // forget the lengths queued for the entries
  return 0;
}
