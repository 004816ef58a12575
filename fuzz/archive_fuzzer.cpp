// RAR and ZIP archives: the file is listed and its first members unpacked,
// each by its listed name.
#include <algorithm>

#include "io/archive_member.h"
#include "fuzz/fuzz_util.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Choice c = fuzz::TakeChoice(data, size, 2);
  const std::u16string path = fuzz::WriteInput(c.index == 0 ? "fuzz.zip" : "fuzz.rar", c.rest);
  ArchiveTypeOf(path);
  const auto members = ListArchiveMembers(path);
  if (!members) return 0;
  const size_t n = std::min<size_t>(members->size(), 4);
  for (size_t i = 0; i < n; ++i) ReadArchiveMember(path, (*members)[i]);
  ReadArchiveMember(path, u"missing.mp3");
  return 0;
}
