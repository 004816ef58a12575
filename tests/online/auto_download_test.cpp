/*
 * Exercises AutoDownloader. On a report of missing lyrics for a listed track, it marks the
 * playlist entry as tried and asks the service base's /api/ for an XML match. A worker thread then
 * stores the lyrics through the MatchTargets the fixture builds. Process-wide switches gate every
 * request: service base, auto download, download options, and cancel and resume. SetUp sets them,
 * and TearDown waits for workers and clears the base. The loopback server plays both the service
 * and the file host, and tests read the entry, the data folders and the server's request counts.
 */
#include "online/auto_download.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/options.h"
#include "lyrics/lyrics.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/reference_stores.h"
#include "online/lrclib_client.h"
#include "online/stored_files.h"
#include "platform/text/encoding.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

using test::ContentServer;
using test::OnlineSandbox;

constexpr char kLrc[] = "[00:01.00]一\n[00:02.00]二\n";

// Wraps music elements in the root element a service reply carries.
std::string Reply(const std::string& music) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox>" + music + "</lyravox>";
}

class AutoDownloadTest : public testing::Test {
 protected:
  // These settings are process-wide, so each test starts from resumed work, auto download on, and
  // lyrics plus album and artist pictures without tag rewriting. The /api/ reply offers one lyric
  // file hosted by the same server.
  void SetUp() override {
    ResumeOnlineWork();
    SetAutoDownloadEnabled(true);
    SetDownloadOptions({true, true, true, false});
    SetServiceBase(server_.Url(""));
    server_.Set("/api/", Reply("<music title=\"夜曲\" artist=\"周杰伦\" album=\"\"><lrc url=\"" +
                               server_.Url("/files/1.lrc") + "\" length=\"30\"/></music>"));
    server_.Set("/files/1.lrc", kLrc);
  }
  // Workers can outlive a test body. Waiting here keeps them from using members about to be
  // destroyed, and clearing the base stops later tests from reaching this server.
  void TearDown() override {
    downloader_.WaitForWorkers();
    SetServiceBase("");
  }

  int AddEntry(const char16_t* path, uint32_t flag = 0) {
    PlaylistEntry e;
    e.path = path;
    e.title = u"夜曲";
    e.artist = u"周杰伦";
    e.flag = flag;
    return list_.Append(e, false);
  }
  PlaylistEntry At(int i) { return *list_.CopyAt(i); }
  MatchTargets Targets() {
    MatchTargets t;
    t.playlist = &list_;
    t.stores = &stores_;
    t.retry_delay_ms = 0;
    return t;
  }

  OnlineSandbox sandbox_;
  ContentServer server_;
  Playlist list_;
  ReferenceStores stores_;
  Lyrics document_;
  // Declared last, so it is built after, and destroyed before, the document, list and stores that
  // its target factory reaches through `this`.
  AutoDownloader downloader_{document_, [this] { return Targets(); }};
};

TEST_F(AutoDownloadTest, EachEntryIsTriedOnce) {
  const int fresh = AddEntry(u"/m/fresh.mp3");
  const int tried = AddEntry(u"/m/tried.mp3", kFlagLyricDownloadTried);
  list_.SetModified(false);

  // An entry carrying the mark (in the copy or only in the list) is never asked for.
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(tried), false));
  // A copy whose flag was cleared is still refused, because the mark is read from the listed
  // entry.
  PlaylistEntry stale = At(tried);
  stale.flag = 0;
  EXPECT_FALSE(downloader_.OnMissingLyrics(stale, false));
  EXPECT_EQ(server_.Total(), 0);
  // Refused entries cost no request and leave the list unmodified.
  EXPECT_FALSE(list_.IsModified());

  ASSERT_TRUE(downloader_.OnMissingLyrics(At(fresh), false));
  EXPECT_TRUE(At(fresh).flag & kFlagLyricDownloadTried);  // marked before the worker runs
  EXPECT_TRUE(list_.IsModified());
  downloader_.WaitForWorkers();
  EXPECT_EQ(server_.Count("/api/"), 1);
  // The worker stored the lyrics under "artist - title.LRC" and linked that name on the entry.
  EXPECT_EQ(test::ReadFile(sandbox_.data() / "Lyrics" / "周杰伦 - 夜曲.LRC"), kLrc);
  EXPECT_EQ(At(fresh).lyrics, u"周杰伦 - 夜曲.LRC");

  // The track copy the holder had still lacks the mark; the entry decides.
  PlaylistEntry before = At(fresh);
  before.flag = 0;
  EXPECT_FALSE(downloader_.OnMissingLyrics(before, false));
  downloader_.WaitForWorkers();
  EXPECT_EQ(server_.Count("/api/"), 1);

  // The mark is kept by the playlist file.
  const fs::path file = sandbox_.data() / "list.lvx";
  ASSERT_TRUE(WriteNativePlaylist(U16FromPath(file), list_));
  Playlist reread;
  ASSERT_EQ(ReadNativePlaylist(U16FromPath(file), reread), 0);
  EXPECT_TRUE(reread.CopyAt(fresh)->flag & kFlagLyricDownloadTried);
  EXPECT_EQ(reread.CopyAt(fresh)->lyrics, u"周杰伦 - 夜曲.LRC");
}

// Checks four refusals, each with everything else in place: no service base, auto download off,
// lyrics already found by the caller, and a track not in the list. None of them sends a request or
// spends the entry's mark.
TEST_F(AutoDownloadTest, NothingIsAskedWithoutServiceBaseOrWhenNotWanted) {
  const int i = AddEntry(u"/m/a.mp3");
  list_.SetModified(false);
  SetServiceBase("");
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(i), false));
  SetServiceBase(server_.Url(""));
  SetAutoDownloadEnabled(false);
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(i), false));
  SetAutoDownloadEnabled(true);
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(i), true));  // a lyric file without stamps was found
  PlaylistEntry elsewhere = At(i);
  elsewhere.path = u"/m/not-in-the-list.mp3";
  EXPECT_FALSE(downloader_.OnMissingLyrics(elsewhere, false));
  downloader_.WaitForWorkers();
  EXPECT_EQ(server_.Total(), 0);
  EXPECT_FALSE(At(i).flag & kFlagLyricDownloadTried);  // still has its chance
  EXPECT_FALSE(list_.IsModified());
}

TEST_F(AutoDownloadTest, TheLyricHolderTriggersItAndFindsTheResult) {
  const int i = AddEntry(u"/m/song.mp3");
  LyricsHolder holder(document_);
  // The holder calls this handler when the track it loads has no lyrics; the handler's boolean
  // answer is ignored.
  holder.SetMissingLyricsHandler(
      [this](const TrackItem& track, bool found) { downloader_.OnMissingLyrics(track, found); });
  PlaylistEntry track = At(i);
  holder.CurrentLyrics(&track);
  downloader_.WaitForWorkers();
  EXPECT_EQ(server_.Count("/api/"), 1);
  // What the base window does on the lyrics message: forget the copy, reload.
  holder.ResetTrackCopy();
  track = At(i);
  // A StampCount of 2 matches the two time stamps in kLrc, so the stored file was found and
  // parsed.
  EXPECT_EQ(holder.CurrentLyrics(&track).StampCount(), 2);
  holder.ResetTrackCopy();
  holder.CurrentLyrics(&track);  // found locally now: no second request
  downloader_.WaitForWorkers();
  EXPECT_EQ(server_.Count("/api/"), 1);
}

// ApplyOnlineSettings trims blanks, tabs included, from both bases. download_album_picture is left
// at its default, which is true here.
TEST(OnlineSettings, TakenFromTheConfigurationsOptions) {
  Options options;
  options.service_base = u" http://lyrics.example/base \t";
  options.lrclib_base = u" http://lrclib.example ";
  options.auto_download_info = false;
  options.download_lyrics = false;
  options.download_artist_picture = false;
  options.modify_info_after_download = true;
  ApplyOnlineSettings(options);
  EXPECT_EQ(ServiceBase(), "http://lyrics.example/base");
  EXPECT_EQ(LrclibBase(), "http://lrclib.example");
  EXPECT_FALSE(AutoDownloadEnabled());
  const DownloadOptions d = CurrentDownloadOptions();
  EXPECT_FALSE(d.download_lyrics);
  EXPECT_TRUE(d.download_album_picture);
  EXPECT_FALSE(d.download_artist_picture);
  EXPECT_TRUE(d.modify_info_after_download);
  ApplyOnlineSettings(Options());  // the defaults: no service, the public LRCLIB
  EXPECT_EQ(ServiceBase(), "");
  EXPECT_EQ(LrclibBase(), "https://lrclib.net");
  EXPECT_TRUE(AutoDownloadEnabled());
  SetLrclibBase("");  // the other tests stay on this machine
}

// CancelOnlineWork ends the waiting worker and refuses new requests. ResumeOnlineWork must follow
// so later tests can download again. The empty temporary folder shows the cancelled download left
// no part behind.
TEST_F(AutoDownloadTest, ShutdownEndsAWorkerWaitingForASilentService) {
  test::SilentServer silent;
  SetServiceBase("http://127.0.0.1:" + std::to_string(silent.port()));
  const int i = AddEntry(u"/m/a.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(i), false));
  CancelOnlineWork();
  downloader_.WaitForWorkers();  // returns without waiting for the stall time-out
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(AddEntry(u"/m/b.mp3")), false));  // nothing new starts
  ResumeOnlineWork();
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
}

// Replies made to break out of the data folders, exhaust memory or crash the
// parser: whatever happens, every file written lies inside a data folder,
// under a plain name, and the temporary folder is left empty.
TEST_F(AutoDownloadTest, MaliciousRepliesStoreNothingOutside) {
  // Every path a hostile reply might reach serves the body EVIL, so any stored file can be
  // recognised; the other two paths get the server's huge-length and endless answers.
  const std::string files = server_.Url("/files/");
  for (const char* path : {"/files/evil", "/files/../../escape", "/files/..%2f..%2fescape", "/files/a/..", "/files/..",
                           "/files/%2e%2e", "/files/..\\..\\escape.lrc", "/escape.lrc", "/escape", "/files/", "/"})
    server_.Set(path, "EVIL");
  server_.SetHugeLength("/files/huge.lrc");
  server_.SetEndless("/files/endless.jpg");
  const std::string long_text(100000, 'x');
  const std::string replies[] = {
      // Names with climbing and absolute paths; URLs whose last component climbs.
      "<music title=\"../../../../escape\" artist=\"/abs/olute\" album=\"..\">"
      "<lrc url=\"" + files + "evil\" length=\"99999999999999999999\"/>"
      "<album_pic url=\"" + files + "evil\" length=\"-1\"/><artist_pic url=\"" + files + "evil\"/></music>",
      "<music title=\"t\" artist=\"" + std::string(255, '?') + "\" album=\"../..\">"
      "<lrc url=\"" + files + "..%2f..%2fescape\"/><album_pic url=\"" + files + "a/..\"/>"
      "<artist_pic url=\"" + files + "%2e%2e\"/></music>",
      "<music title=\"t\" artist=\"" + std::string(255, '/') + "\" album=\"\">"
      "<lrc url=\"" + files + "..\\..\\escape.lrc\"/></music>",
      // Other schemes are never fetched.
      "<music title=\"t\" artist=\"a\" album=\"b\"><lrc url=\"file:///etc/passwd\"/>"
      "<album_pic url=\"file:///etc/hostname\"/></music>",
      // Lengths that would never fit.
      "<music title=\"huge\" artist=\"a\" album=\"b\"><lrc url=\"" + files + "huge.lrc\" length=\"1099511627776\"/>"
      "<album_pic url=\"" + files + "endless.jpg\"/></music>",
      "<music title=\"" + long_text + "\" artist=\"" + long_text + "\"><lrc url=\"" + files + "evil\"/></music>",
  };
  // Bodies that are not valid replies: empty, cut off mid-element, holding a NUL character
  // reference, and 3000 opening brackets.
  const std::string broken[] = {
      "",
      "<lyravox><music title=\"a\"><lrc url=\"" + files + "evil\"",
      "<lyravox><music title=\"&#0;\"><lrc url=\"" + files + "evil\"/></music></lyravox>",
      std::string(3000, '<'),
  };
  // n gives each run a new track path, so each entry starts without the mark and is accepted. The
  // mark must be set even when the reply yields nothing.
  int n = 0;
  auto run = [&](const std::string& body) {
    server_.Set("/api/", body);
    const int i = AddEntry(Utf8ToUtf16("/m/" + std::to_string(n++) + ".mp3").c_str());
    ASSERT_TRUE(downloader_.OnMissingLyrics(At(i), false));
    downloader_.WaitForWorkers();
    EXPECT_TRUE(At(i).flag & kFlagLyricDownloadTried);
  };
  for (const auto& music : replies) run(Reply(music));
  for (const auto& body : broken) run(body);

  // Only the harmless file could be stored, each time under a plain name.
  const std::vector<std::string> folders = {"Lyrics", "Album", "Artist"};
  // Each stored file's path relative to the data folder must not climb. It must start with Lyrics,
  // Album or Artist, have exactly two components, carry a plain name and hold EVIL.
  for (const std::string& rel : sandbox_.Files()) {
    const fs::path p(rel);
    SCOPED_TRACE(rel);
    const fs::path inside = fs::relative(sandbox_.top() / p, sandbox_.data());
    ASSERT_FALSE(inside.empty());
    ASSERT_NE(*inside.begin(), "..");
    EXPECT_NE(std::find(folders.begin(), folders.end(), inside.begin()->string()), folders.end());
    EXPECT_EQ(std::distance(inside.begin(), inside.end()), 2);
    EXPECT_TRUE(IsPlainFileName(U16FromPath(p.filename())));
    EXPECT_EQ(test::ReadFile(sandbox_.top() / p), "EVIL");
  }
  // Nothing arrived at the escape names outside the data folders, and no partial download stayed
  // in the temporary folder.
  EXPECT_FALSE(fs::exists(sandbox_.root() / "escape"));
  EXPECT_FALSE(fs::exists(sandbox_.top() / "escape.lrc"));
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
  // Lyric links written to entries are either empty or plain names.
  for (int i = 0; i < list_.Count(); ++i) {
    const PlaylistEntry e = At(i);
    EXPECT_TRUE(e.lyrics.empty() || IsPlainFileName(e.lyrics)) << U8(e.lyrics);
  }
}

}  // namespace
}  // namespace lyravox
