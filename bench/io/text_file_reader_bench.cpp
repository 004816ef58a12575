// Line reading from a disk file (the LRC/CUE/M3U path) and whole-member
// extraction from a ZIP archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "io/text_file_reader.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

fs::path MakeLinesFile(size_t bytes, const std::string& line) {
  const fs::path path = fs::temp_directory_path() / ("lyravox-bench-lines-" + std::to_string(bytes) + ".txt");
  if (fs::exists(path) && fs::file_size(path) >= bytes) return path;
  std::string text;
  while (text.size() < bytes) text += line;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

void BM_ReadLinesFromDisk(benchmark::State& state) {
  // Over the UTF-8 test limit, so the whole file is converted as ANSI (GB18030).
  const fs::path path = MakeLinesFile(8 << 20, "[01:23.45]\xd2\xb9\xc7\xfa Nocturne - \xd6\xdc\xbd\xdc\xc2\xd7\r\n");
  int64_t lines = 0;
  for (auto _ : state) {
    TextFileReader reader;
    reader.Open(U16FromPath(path));
    std::u16string line;
    while (reader.ReadLine(line)) ++lines;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLinesFromDisk)->Unit(benchmark::kMillisecond);

void BM_ReadSmallUtf8File(benchmark::State& state) {
  // A typical lyric file: detection runs the UTF-8 test over all of it.
  const fs::path path = MakeLinesFile(4000, "[00:12.34]\xe5\xa4\x9c\xe6\x9b\xb2 line of a song\n");
  for (auto _ : state) {
    TextFileReader reader;
    reader.Open(U16FromPath(path));
    std::u16string line;
    while (reader.ReadLine(line)) benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_ReadSmallUtf8File)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lyravox
BENCHMARK_MAIN();
