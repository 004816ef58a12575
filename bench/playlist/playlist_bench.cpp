// Playlist benchmarks: adding a folder of 10,000 tagged files (warm and cold
// page cache), loading (also with 100,000 entries) and saving a 10,000-entry native playlist, and marking
// the matches of a quick-search query over 100,000 entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"
#include "views/playlist/search_marks.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

// The count AddFolderOf10000 checks the list against. TaggedFolder puts 100 files in each folder,
// so 10,000 files make "Album 0" to "Album 99".
constexpr int kFolderFiles = 10000;
constexpr int kListEntries = 10000;
constexpr int kSearchEntries = 100000;

// The folder is made once per process and named by the pid, so two runs at the same time use
// separate folders. The atexit handler must be a captureless lambda, so it builds the same path
// again from getpid instead of capturing it.
fs::path BenchFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("lyravox-playlist-bench-" + std::to_string(getpid()));
    fs::create_directories(f);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("lyravox-playlist-bench-" + std::to_string(getpid())), ec);
    });
    return f;
  }();
  return folder;
}

// 10,000 small tagged files (ID3v2 MP3, FLAC with Vorbis comments, ID3v1 MP3)
// from the generated fixtures, in 100 album folders.
fs::path TaggedFolder() {
  // The copies are made once per process and shared by the warm and cold runs. The fixtures take
  // turns through i % 3. For example, i = 250 gives 250 % 3 = 1, so tags.flac is copied to "Album
  // 2/Track 250.flac".
  static const fs::path folder = [] {
    const fs::path base = fs::path(LYRAVOX_GENERATED_FIXTURES);
    const fs::path sources[] = {base / "tags_v2.mp3", base / "tags.flac", base / "tags_v1.mp3"};
    const fs::path root = BenchFolder() / "music";
    for (int i = 0; i < kFolderFiles; ++i) {
      const fs::path& src = sources[i % 3];
      const fs::path dir = root / ("Album " + std::to_string(i / 100));
      fs::create_directories(dir);
      fs::copy_file(src, dir / ("Track " + std::to_string(i) + src.extension().string()),
                    fs::copy_options::overwrite_existing);
    }
    return root;
  }();
  return folder;
}

// fdatasync comes first so that no dirty pages are left, because POSIX_FADV_DONTNEED drops only
// clean pages. Offset 0 with length 0 covers the whole file. A file that cannot be opened is
// skipped and may stay cached.
void DropFromPageCache(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Only AddFolder is timed. Dropping the cache, building the list, the count check and
// StopDurationScan all run while timing is paused. files adds up over every iteration, so the rate
// is the total added divided by the timed seconds. For example, 3 × 10,000 files in 1.5 s gives
// 20,000 files/s.
void AddFolderOf10000(benchmark::State& state, bool cold) {
  if (!fs::exists(fs::path(LYRAVOX_GENERATED_FIXTURES) / "tags_v2.mp3")) {
    state.SkipWithError("run the tests once to generate the fixtures");
    return;
  }
  const fs::path folder = TaggedFolder();
  SetDurationMeasurer(nullptr);  // lengths come from the tags here; nothing is measured
  int64_t files = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) DropFromPageCache(folder);
    Playlist list;
    state.ResumeTiming();
    AddFolder(list, U16FromPath(folder), false);
    files += list.Count();
    state.PauseTiming();
    if (list.Count() != kFolderFiles) state.SkipWithError("not every file was added");
    // This runs while timing is paused, so its cost stays out of the measured add.
    StopDurationScan();
    state.ResumeTiming();
  }
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_AddFolderWarm(benchmark::State& state) { AddFolderOf10000(state, false); }
void BM_AddFolderCold(benchmark::State& state) { AddFolderOf10000(state, true); }
// Each benchmark runs exactly three iterations, so a cold run re-reads all 10,000 files from disk
// only three times.
BENCHMARK(BM_AddFolderWarm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddFolderCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every field comes from i alone: artists repeat every 300 entries and albums every 1,000. Every
// seventh entry gets a lyrics path: substr drops the last 4 characters, "flac", and "lrc" is
// appended. For example, i = 7 gives ".../7 - 一首很长的歌名 Title.lrc" and time 180007.
PlaylistEntry SampleEntry(int i) {
  PlaylistEntry e;
  e.path = U16("/home/user/Music/Artist " + std::to_string(i % 300) + "/Album " + std::to_string(i % 1000) +
               "/" + std::to_string(i) + " - 一首很长的歌名 Title.flac");
  e.title = U16("歌名 Title " + std::to_string(i));
  e.artist = U16("歌手 Artist " + std::to_string(i % 300));
  e.album = U16("专辑 Album " + std::to_string(i % 1000));
  e.time = 180000 + i;
  e.track_index = static_cast<int16_t>(i % 20);
  e.order = i;
  if (i % 7 == 0) e.lyrics = e.path.substr(0, e.path.size() - 4) + u"lrc";
  return e;
}

// The file for each entry count is written once and remembered. try_emplace inserts an empty path
// only on the first request, which makes made true, and later calls return the stored path.
fs::path NativeFile(int entries) {
  static std::map<int, fs::path> files;
  auto [it, made] = files.try_emplace(entries);
  if (made) {
    Playlist list;
    for (int i = 0; i < entries; ++i) list.Append(SampleEntry(i), false);
    it->second = BenchFolder() / ("list" + std::to_string(entries) + ".lvx");
    WriteNativePlaylist(U16FromPath(it->second), list);
  }
  return it->second;
}

// With glibc's mallinfo2, uordblks counts bytes in ordinary allocations and hblkhd counts bytes in
// mmap-served blocks. Adding both also counts large allocations.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The heap reading is taken inside each iteration, after the previous list has been freed at the
// end of its scope. So the counter reports the last iteration only. For example, 100,000 entries
// growing the heap by 30,000,000 bytes report 300.
void BM_LoadNativePlaylist(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::u16string file = U16FromPath(NativeFile(entries));
  double bytes_per_entry = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    Playlist list;
    ReadNativePlaylist(file, list);
    if (list.Count() != entries) state.SkipWithError("entries missing");
    benchmark::DoNotOptimize(list.Count());
    // What a loaded list keeps on the heap, per entry.
    bytes_per_entry = static_cast<double>(HeapInUse() - before) / entries;
  }
  state.counters["heap_bytes_per_entry"] = bytes_per_entry;
}
// A long list too: its index and entries no longer fit the caches.
BENCHMARK(BM_LoadNativePlaylist)->Arg(kListEntries)->Arg(100000)->Unit(benchmark::kMillisecond);

// The list is built once before the loop. Every iteration overwrites the same saved.lvx.
void BM_SaveNativePlaylist(benchmark::State& state) {
  Playlist list;
  for (int i = 0; i < kListEntries; ++i) list.Append(SampleEntry(i), false);
  const std::u16string file = U16FromPath(BenchFolder() / "saved.lvx");
  for (auto _ : state) {
    if (!WriteNativePlaylist(file, list)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_SaveNativePlaylist)->Unit(benchmark::kMillisecond);

// The 100,000-entry list is built on the first call and shared by all three captured queries. It
// is kept for the rest of the process. marked holds the count from the last Mark call.
void BM_MarkMatches(benchmark::State& state, const char* query) {
  static Playlist* list = [] {
    auto* l = new Playlist;
    for (int i = 0; i < kSearchEntries; ++i) l->Append(SampleEntry(i), false);
    return l;
  }();
  const std::u16string q = U16(query);
  // The window's marks, counted over the whole list as a new query does.
  SearchMarks marks;
  int marked = 0;
  for (auto _ : state) marked = marks.Mark(*list, q, 5);  // title - artist - album
  state.counters["marked"] = marked;
}
BENCHMARK_CAPTURE(BM_MarkMatches, initials, "gm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkMatches, mixed, "gs-artist 29")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkMatches, none, "xyzzy")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

// Google Benchmark's macro supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
