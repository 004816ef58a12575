// Parsing a 2000-line LRC file and locating lines for play positions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lyrics/lrc_parser.h"
#include "lyrics/lyrics.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

constexpr int kLines = 2000;

// A file of kLines stamped lines, 1.5 s apart; shuffled puts every second line
// far from its place, so the exchange sort has real work to do.
std::filesystem::path WriteLrc(bool shuffled) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("lyravox-bench-" + std::to_string(getpid()) + (shuffled ? "-shuffled.lrc" : ".lrc"));
  std::ofstream out(path, std::ios::binary);
  out << "[ti:长歌]\r\n[ar:歌手]\r\n[al:专辑]\r\n[by:LyraVox]\r\n[offset:0]\r\n";
  for (int i = 0; i < kLines; ++i) {
    const int k = shuffled && i % 2 ? kLines - i : i;
    const int ms = k * 1500;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
    out << stamp << "第" << i << "行 歌词文字 lyric text of a typical length\r\n";
  }
  return path;
}

void ParseLrc(benchmark::State& state, bool shuffled) {
  const auto path = WriteLrc(shuffled);
  const std::u16string name = U16FromPath(path);
  Lyrics lyrics;
  for (auto _ : state) {
    lyrics.LoadFile(name);
    benchmark::DoNotOptimize(lyrics.StampCount());
  }
  std::filesystem::remove(path);
  if (lyrics.StampCount() != kLines) state.SkipWithError("wrong stamp count");
}
BENCHMARK_CAPTURE(ParseLrc, in_order, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseLrc, shuffled, true)->Unit(benchmark::kMillisecond);

// 100,000 Locate calls sweeping the whole song, per iteration.
void Locate100k(benchmark::State& state) {
  const auto path = WriteLrc(false);
  Lyrics lyrics;
  lyrics.LoadFile(U16FromPath(path));
  std::filesystem::remove(path);
  lyrics.SetLength(kLines * 1500);
  constexpr int kCalls = 100000;
  const int32_t step = kLines * 1500 / kCalls;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kCalls; ++i) sum += lyrics.Locate(i * step);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(Locate100k)->Unit(benchmark::kMillisecond);

// Sorting the stamps of a hostile file: 240,000 stamps in reverse order, each
// time twice, as in a 2.3 MB LRC written backwards.
void SortReversedStamps(benchmark::State& state) {
  std::vector<LyricStamp> reversed;
  for (int32_t i = 0; i < 240000; ++i) reversed.push_back({(240000 - i) / 2 * 10, i, -1});
  for (auto _ : state) {
    std::vector<LyricStamp> stamps = reversed;
    SortLyricStamps(stamps);
    benchmark::DoNotOptimize(stamps.data());
  }
}
BENCHMARK(SortReversedStamps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
