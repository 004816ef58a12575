// ReadTags over a folder of 1000 small tagged files (500 MP3 with ID3v2, a
// picture and ID3v1; 500 FLAC with Vorbis comments), warm cache, beside
// TagLib reading the same files with their audio properties.
#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/tag_reader.h"
#include "platform/text/encoding.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The generated fixtures (tests/fixtures/make.sh) copied 500 times each, with
// an ID3v1 tag added to the MP3 files.
struct Folder {
  fs::path dir;
  std::vector<std::string> files;

  Folder() {
    const fs::path gen(LYRAVOX_GENERATED_FIXTURES);
    const std::string mp3 = Slurp(gen / "tags_v2.mp3");
    const std::string v1 = Slurp(gen / "tags_v1.mp3");
    const std::string flac = Slurp(gen / "tags.flac");
    if (mp3.empty() || flac.empty() || v1.size() < 128) return;
    dir = fs::temp_directory_path() / "lyravox-tags-bench";
    fs::create_directories(dir);
    for (int i = 0; i < 500; ++i) {
      const fs::path a = dir / ("song" + std::to_string(i) + ".mp3");
      const fs::path b = dir / ("song" + std::to_string(i) + ".flac");
      std::ofstream(a, std::ios::binary) << mp3 << v1.substr(v1.size() - 128);
      std::ofstream(b, std::ios::binary) << flac;
      files.push_back(a.string());
      files.push_back(b.string());
    }
  }
  ~Folder() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

Folder& Files() {
  static Folder folder;
  return folder;
}

void BM_ReadTags(benchmark::State& state) {
  const auto& files = Files().files;
  if (files.empty()) return state.SkipWithError("fixtures missing: run tests/fixtures/make.sh build/fixtures");
  std::vector<std::u16string> paths;
  for (const auto& f : files) paths.push_back(lyravox::U16(f));
  for (auto _ : state) {
    for (const auto& p : paths) {
      lyravox::TrackItem item;
      item.path = p;
      lyravox::ReadTags(false, item, nullptr);
      benchmark::DoNotOptimize(item.title.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_TagLib(benchmark::State& state) {
  const auto& files = Files().files;
  if (files.empty()) return state.SkipWithError("fixtures missing: run tests/fixtures/make.sh build/fixtures");
  for (auto _ : state) {
    for (const auto& f : files) {
      TagLib::FileRef ref(f.c_str(), true, TagLib::AudioProperties::Average);
      if (!ref.isNull() && ref.tag()) {
        TagLib::String title = ref.tag()->title();
        benchmark::DoNotOptimize(title.size());
        if (ref.audioProperties()) benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

}  // namespace

// Each iteration reads all 1000 files; items per second is files per second.
BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
