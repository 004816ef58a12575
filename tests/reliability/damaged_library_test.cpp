// A damaged music library: a few hundred files made from the audio samples of
// every format, and ZIP and RAR archives of some, by cutting them short,
// flipping bits and zero-filling stretches, added as a folder and played from
// the first entry to the last through the real player, graphs and sound output
// on the simulated clock. Nothing may crash or play on without end, every entry
// either plays or is marked unplayable, and a second pass over the same files
// holds no more memory than the first left behind.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "engine/player.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "playlist/file_adder.h"
#include "playlist/playlist.h"
#include "tests/io/archive_builders.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::Generated;

// One sample per format and framing (own decoders and the platform route).
fs::path Source(const std::string& name) {
  return name.rfind("audio/", 0) == 0 ? DataFile(name) : Generated(name);
}
const char* const kSources[] = {
    "tone440_stereo_44k.mp3", "tone440_id3v2.mp3",         "tone440_stereo_44k.mp2", "tone440_stereo_44k.flac",
    "tone440_stereo_44k.ogg", "tone440_stereo_44k.aac",    "tone440_tags_end.aac",   "tone440_stereo_44k.m4a",
    "tone440_stereo_44k.wv",  "tone440_stereo_44k.mpc",    "tone440_stereo_44k.tta", "tone880_mono_48k.wav",
    "tags.wma",               "damaged_library.aiff",      "damaged_library.au",     "damaged_library.ac3",
    "audio/mac399-stereo16-notags.ape", "audio/mono-8k-two-frames.ape", "audio/silence-44-s.tak",
    "audio/picard-test.tak",  "audio/click-sv7.mpc",       "audio/adif-8s.aac",
};

// A small Standard MIDI File: one track, a few notes.
std::string SmallMidi() {
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string ev;
  for (int note : {60, 64, 67}) ev += std::string("\x00\x90", 2) + char(note) + "\x60" + "\x83\x60\x80" + char(note) + "\x40";
  ev += std::string("\x00\xFF\x2F\x00", 4);
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" + be(uint32_t(ev.size()), 4) + ev;
}

// The damaged copies of one file, deterministic: cut short, bits flipped
// (half of them in the first 4 KiB, where the headers are), stretches zeroed.
std::vector<std::pair<std::string, std::string>> Damage(const std::string& bytes, uint32_t seed) {
  const size_t n = bytes.size();
  std::vector<std::pair<std::string, std::string>> out;
  out.push_back({"empty", ""});
  out.push_back({"cut64", bytes.substr(0, std::min<size_t>(n, 64))});
  out.push_back({"cut-quarter", bytes.substr(0, n / 4)});
  out.push_back({"cut-half", bytes.substr(0, n / 2)});
  out.push_back({"cut-most", bytes.substr(0, n - n / 10)});
  for (int flips : {3, 24, 200}) {
    std::string d = bytes;
    for (int i = 0; i < flips && n > 0; ++i) {
      seed = seed * 1103515245 + 12345;
      const size_t span = i % 2 == 0 ? std::min<size_t>(4096, n) : n;
      const size_t at = (seed >> 8) % span;
      d[at] = char(d[at] ^ (1 << (seed % 8)));
    }
    out.push_back({"flip" + std::to_string(flips), d});
  }
  auto zeroed = [&](size_t from, size_t count) {
    std::string d = bytes;
    from = std::min(from, n);
    std::fill(d.begin() + ptrdiff_t(from), d.begin() + ptrdiff_t(std::min(n, from + count)), '\0');
    return d;
  };
  out.push_back({"zero-head", zeroed(0, 1024)});
  out.push_back({"zero-middle", zeroed(n / 2, 4096)});
  out.push_back({"zero-tail", zeroed(n > 2048 ? n - 2048 : 0, 2048)});
  out.push_back({"zero-after-header", zeroed(256, n)});
  return out;
}

// A ZIP (deflated) and a RAR (stored) archive of two samples each: damage
// reaches their directories, their headers and the members' data.
std::vector<std::pair<std::string, std::string>> ArchiveSources(const fs::path& scratch) {
  auto item = [](const char* name) { return test::ArchiveItem(name, test::ReadFile(Source(name))); };
  const fs::path zip = scratch / "songs.zip";
  EXPECT_TRUE(test::MakeZip(zip, {item("tone440_stereo_44k.mp3"), item("tone440_stereo_44k.ogg")}));
  return {{"songs.zip", test::ReadFile(zip)},
          {"songs.rar", test::MakeStoredRar4({item("tone440_stereo_44k.flac"), item("tone440_stereo_44k.mpc")})}};
}

std::string Describe(const PlaylistEntry& e) {
  const std::string path = PathFromU16(e.path).string();
  return e.package.empty() ? path : PathFromU16(e.package).string() + " | " + path;
}

// Writes the damaged library into folder, one sub-folder per format; returns
// the number of audio files (the archives come on top).
int MakeLibrary(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> sources;  // name, bytes
  for (const char* name : kSources) {
    const std::string bytes = test::ReadFile(Source(name));
    EXPECT_FALSE(bytes.empty()) << name;
    sources.push_back({fs::path(name).filename().string(), bytes});
  }
  sources.push_back({"song.mid", SmallMidi()});
  const size_t audio_sources = sources.size();
  // The ZIP is written beside the library, not in it.
  for (auto& archive : ArchiveSources(folder.parent_path())) sources.push_back(std::move(archive));

  int files = 0;
  uint32_t seed = 1;
  for (size_t i = 0; i < sources.size(); ++i) {
    const auto& [name, bytes] = sources[i];
    const fs::path stem = fs::path(name).stem(), ext = fs::path(name).extension();
    const fs::path sub = folder / (stem.string() + "_" + ext.string().substr(1));
    fs::create_directories(sub);
    for (const auto& [how, damaged] : Damage(bytes, seed++)) {
      test::WriteFile(sub / (how + ext.string()), damaged);
      if (i < audio_sources) ++files;
    }
  }
  return files;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers replace malloc, so mallinfo2 reads zero; their own count
// leaves out the freed blocks they keep in quarantine.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
// Bytes held by malloc in every arena, mapped blocks included.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif

struct Pass {
  std::set<int> played;      // entries that became the current track
  int64_t output_ms = 0;     // simulated time from the first start to idle
  bool ran_on = false;       // stopped because it would not end
};

// Plays the list from entry 0 to the end on the simulated clock, as
// `lyravox-cli render` does.
Pass PlayThrough(Playlist& list, Player& player, SimulatedClock& clock, int64_t limit_ms) {
  Pass pass;
  list.SetCurrent(0);
  const int64_t t0 = clock.NowMs();
  auto note_played = [&] {
    const auto entries = list.Snapshot();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].playing) pass.played.insert(int(i));
  };
  Subscription state = Events<PlayerState>().Subscribe([&](const PlayerState&) { note_played(); });
  Subscription entry = Events<EntryChanged>().Subscribe([&](const EntryChanged&) { note_played(); });
  player.SetNotify(true);
  player.PlayCurrent();
  bool stopping = false;
  while (!player.Idle()) {
    DispatchMessages();
    if (!stopping && clock.NowMs() - t0 > limit_ms) {
      pass.ran_on = true;
      player.Stop();
      stopping = true;
    }
    WaitForMessages(2);
  }
  DispatchMessages();
  player.SetNotify(false);
  pass.output_ms = clock.NowMs() - t0;
  return pass;
}

TEST(DamagedLibrary, EveryFileEndsOrIsUnplayableAndMemoryDoesNotGrow) {
  test::TempDir dir;
  const int audio_files = MakeLibrary(dir / "library");
  ASSERT_GE(audio_files, 250);

  Playlist list;
  ASSERT_GE(AddFolder(list, U16FromPath(dir / "library"), true), 0);
  // Every audio file is an entry, a damaged one refused only when played; the
  // archives add the members their copies still list.
  const auto added = list.Snapshot();
  const auto in_archive = [](const PlaylistEntry& e) { return !e.package.empty(); };
  const int members = int(std::count_if(added.begin(), added.end(), in_archive));
  ASSERT_EQ(int(added.size()) - members, audio_files);
  // Copies damaged only inside a member's data still list both members.
  for (const char* copy : {"songs_zip/zero-middle.zip", "songs_rar/zero-middle.rar", "songs_rar/zero-tail.rar"}) {
    const fs::path package = dir / "library" / copy;
    const auto from_copy = [&](const PlaylistEntry& e) { return PathFromU16(e.package) == package; };
    EXPECT_EQ(std::count_if(added.begin(), added.end(), from_copy), 2) << copy;
  }
  const int entry_count = int(added.size());

  SetUiThread();
  SimulatedClock clock;
  AudioOutput output(clock, CreateNullSink(clock));
  Player player(clock, output);
  player.SetPlaylist(&list);
  player.SetGapless(true);
  player.StartThread();
  // No sample is longer than a few seconds, nor can a damaged copy hold more
  // sound than its size allows: minutes per file mean a stream that never ends.
  const int64_t limit_ms = int64_t(entry_count) * 60 * 1000;

  const Pass first = PlayThrough(list, player, clock, limit_ms);
  EXPECT_FALSE(first.ran_on) << "stopped after " << first.output_ms << " ms of output";
  const auto entries = list.Snapshot();
  std::ostringstream neither;
  int unplayable = 0;
  for (int i = 0; i < int(entries.size()); ++i) {
    if (entries[i].unplayable) ++unplayable;
    else if (!first.played.count(i)) neither << "\n  " << Describe(entries[i]);
  }
  EXPECT_TRUE(neither.str().empty()) << "neither played nor marked unplayable:" << neither.str();
  // Members the damage missed play out of their damaged archives.
  for (const auto& [copy, member] : {std::pair{"songs_rar/zero-tail.rar", u"tone440_stereo_44k.flac"},
                                     std::pair{"songs_zip/zero-middle.zip", u"tone440_stereo_44k.ogg"}}) {
    const fs::path package = dir / "library" / copy;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const PlaylistEntry& e) {
      return PathFromU16(e.package) == package && e.path == member;
    });
    ASSERT_NE(it, entries.end()) << copy;
    EXPECT_TRUE(first.played.count(int(it - entries.begin())) && !it->unplayable) << copy;
  }
  // The copies with their sound intact play.
  EXPECT_LT(unplayable, entry_count / 2);

  // The same files again, the marks cleared so that every one is opened again.
  for (const PlaylistEntry& e : entries) list.SetUnplayable(e, false);
  const size_t after_first = HeapInUse();
  const Pass second = PlayThrough(list, player, clock, limit_ms);
  const size_t after_second = HeapInUse();

  EXPECT_FALSE(second.ran_on);
  EXPECT_EQ(second.played, first.played);
  // A leak of a few hundred bytes per file shows; allocator slack does not.
  EXPECT_LT(int64_t(after_second) - int64_t(after_first), int64_t(256) << 10)
      << "heap after the first pass " << after_first << ", after the second " << after_second;
  player.StopThread();
  output.Shutdown();

  // The command line plays the same folder in a process of its own: it ends,
  // and it reports playing the entries played here.
  std::string out;
  ASSERT_EQ(test::RunCli("render " + (dir / "library").string(), &out), 0) << out;
  std::set<int> reported;
  const std::regex index_field("\"index\":(-?[0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), index_field); it != std::sregex_iterator(); ++it)
    if (const int i = std::stoi((*it)[1]); i >= 0) reported.insert(i);
  // (It also names the dead entries it passes over.)
  for (int i : first.played) EXPECT_TRUE(reported.count(i)) << Describe(entries[i]);
  for (int i : reported) EXPECT_TRUE(first.played.count(i) || entries[i].unplayable) << Describe(entries[i]);
  EXPECT_NE(out.find("{\"frames\":"), std::string::npos) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
}

}  // namespace
}  // namespace lyravox
