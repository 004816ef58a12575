// The text file reader: encoding detection and line splitting. The same bytes
// read from memory and from a disk file must give the same lines.
#include <string>
#include <vector>

#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "fuzz/fuzz_util.h"

using namespace lyravox;

namespace {

struct Lines {
  TextEncoding encoding = TextEncoding::kUnknown;
  std::vector<std::u16string> lines;
};

Lines ReadAll(std::u16string_view path) {
  Lines out;
  TextFileReader reader;
  if (!reader.Open(path)) __builtin_trap();
  std::u16string line;
  while (reader.ReadLine(line)) {
    if (line.size() > TextFileReader::kMaxLineUnits) __builtin_trap();
    out.lines.push_back(line);
  }
  out.encoding = reader.Encoding();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PassesUtf8Test({reinterpret_cast<const char*>(data), size});
  Lines from_memory;
  {
    ScopedMemoryFile file(u"fuzz.txt", data, size);
    from_memory = ReadAll(u"fuzz.txt");
  }
  const Lines from_disk = ReadAll(fuzz::WriteInput("fuzz.txt", {data, size}));
  if (from_memory.encoding != from_disk.encoding || from_memory.lines != from_disk.lines) __builtin_trap();
  return 0;
}
