// The manager keeps the disk in step with the lists as they change: what a
// kill at any moment leaves behind loads, names only files that exist, and
// the lists in memory follow the edited and played lists without ever
// dropping what is unsaved.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/foreign_playlist.h"
#include "playlist/list_saver.h"
#include "playlist/native_playlist.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::u16string P(const fs::path& p) { return U16FromPath(p); }

PlaylistEntry Entry(const char16_t* path) {
  PlaylistEntry e;
  e.path = path;
  return e;
}

// What a list file holds, as paths; nothing when it does not load.
std::optional<std::vector<std::u16string>> FileEntries(const fs::path& file) {
  Playlist list;
  if (ReadNativePlaylist(P(file), list) == -2) return std::nullopt;
  std::vector<std::u16string> paths;
  for (const PlaylistEntry& e : list.Snapshot()) paths.push_back(e.path);
  return paths;
}

// The manager file as (title, file) pairs, as a fresh start reads it.
std::vector<std::pair<std::u16string, std::u16string>> Named(const fs::path& root) {
  PlaylistManager m(root);
  m.LoadManager();
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (const PlaylistDescriptor& d : m.Descriptors()) out.emplace_back(d.title, d.file);
  return out;
}

std::string ListXml(const std::vector<std::string>& paths) {
  std::string xml = "<lyravox_playlist version=\"1.1\">";
  for (const std::string& p : paths) xml += "<track path=\"" + p + "\"/>";
  return xml + "</lyravox_playlist>";
}

TEST(PlaylistManager, AFirstStartNamesItsListAtOnceSoAKillBeforeExitLosesNothing) {
  TempDir dir;
  {
    PlaylistManager m(dir.path());
    m.StartUp();
    m.PlayingList().Append(Entry(u"/m/a.mp3"), false);
    ASSERT_TRUE(m.SaveChanged());  // what the saver does a second later
  }  // killed: no SaveAll
  PlaylistManager again(dir.path());
  again.StartUp();
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Descriptors()[0].file, u"user0001.lvx");
  EXPECT_EQ(again.PlayingList().Count(), 1);
  EXPECT_FALSE(fs::exists(dir / "Playlist/user0002.lvx"));
}

// Files in the Playlist folder that the manager file does not name, and what
// a start makes of them.
TEST(PlaylistManager, StartUpTakesBackOrRemovesTheFilesNoListNames) {
  struct Case {
    const char* what;
    bool manager_file;                 // lstuser.xml names user0001.lvx ("[默认]")
    std::string stray;                 // user0002.lvx, "" for none
    std::vector<std::pair<std::u16string, std::u16string>> lists;  // after the start
    bool stray_stays;
  };
  const Case cases[] = {
      {"an empty stray goes", true, ListXml({}), {{u"[默认]", u"user0001.lvx"}}, false},
      {"an unreadable stray goes", true, "<lyravox_playlist><track", {{u"[默认]", u"user0001.lvx"}}, false},
      {"a stray with entries comes back as a list", true, ListXml({"/m/x.mp3"}),
       {{u"[默认]", u"user0001.lvx"}, {u"恢复的播放列表", u"user0002.lvx"}}, true},
      {"with no manager file, a stray with entries is the default list", false, ListXml({"/m/x.mp3"}),
       {{u"[默认]", u"user0002.lvx"}}, true},
      {"with no manager file and no stray, a new default list", false, "", {{u"[默认]", u"user0001.lvx"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.manager_file) {
      WriteFile(dir / "lstuser.xml",
                "<lyravox_playlist_manager version=\"1.0\" editing=\"0\">"
                "<playlist title=\"[默认]\" path=\"user0001.lvx\" playing=\"0\"/></lyravox_playlist_manager>");
      WriteFile(dir / "Playlist/user0001.lvx", ListXml({"/m/a.mp3"}));
    }
    if (!c.stray.empty()) WriteFile(dir / "Playlist/user0002.lvx", c.stray);
    // What a kill mid-write leaves: gone at the next start.
    WriteFile(dir / "Playlist/user0001.lvx.tmp4242_7", "<lyravox_pl");
    WriteFile(dir / "lstuser.xml.tmp4242_8", "<lyravox_pl");
    PlaylistManager m(dir.path());
    m.StartUp();
    EXPECT_EQ(Named(dir.path()), c.lists);  // written at once, not at exit
    EXPECT_EQ(fs::exists(dir / "Playlist/user0002.lvx"), c.stray_stays);
    EXPECT_FALSE(fs::exists(dir / "Playlist/user0001.lvx.tmp4242_7"));
    EXPECT_FALSE(fs::exists(dir / "lstuser.xml.tmp4242_8"));
    // Every list named loads.
    for (const auto& [title, file] : c.lists) EXPECT_TRUE(FileEntries(dir / "Playlist" / PathFromU16(file))) << U8(file);
  }
}

TEST(PlaylistManager, ANamedFileThatIsGoneIsMadeAgainEmpty) {
  TempDir dir;
  WriteFile(dir / "lstuser.xml",
            "<lyravox_playlist_manager version=\"1.0\" editing=\"0\"><playlist title=\"A\" path=\"user0001.lvx\" "
            "playing=\"0\"/><playlist title=\"B\" path=\"user0007.lvx\"/></lyravox_playlist_manager>");
  WriteFile(dir / "Playlist/user0001.lvx", ListXml({"/m/a.mp3"}));
  PlaylistManager m(dir.path());
  m.StartUp();
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(FileEntries(dir / "Playlist/user0007.lvx"), std::vector<std::u16string>());
  EXPECT_EQ(FileEntries(dir / "Playlist/user0001.lvx"), std::vector<std::u16string>{u"/m/a.mp3"});
}

TEST(PlaylistManager, DeletingTheListThatIsEditedAndPlayedMovesBothToAListWithAFile) {
  TempDir dir;
  PlaylistManager m(dir.path());
  int stopped = 0;
  Playlist* followed = nullptr;
  m.SetPlayingListRemovedHandler([&] { ++stopped; });
  m.SetPlayingChangedHandler([&](Playlist& list) { followed = &list; });
  m.StartUp();
  m.PlayingList().Append(Entry(u"/m/old.mp3"), false);
  ASSERT_EQ(m.NewList(u"A"), 1);
  m.SetEditing(1);
  m.SetEditing(0);  // "[默认]" again: edited and played
  ASSERT_TRUE(m.DeleteList(0));
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(followed, &m.PlayingList());
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.EditingIndex(), 0);
  EXPECT_TRUE(m.IsPlayingList(0));
  EXPECT_EQ(&m.EditingList(), &m.PlayingList());
  // The manager file dropped the list before its file went.
  EXPECT_EQ(Named(dir.path()), (std::vector<std::pair<std::u16string, std::u16string>>{{u"A", u"user0002.lvx"}}));
  EXPECT_FALSE(fs::exists(dir / "Playlist/user0001.lvx"));
  // What is added now is kept, in A's file.
  m.PlayingList().Append(Entry(u"/m/new.mp3"), false);
  ASSERT_TRUE(m.SaveChanged());
  EXPECT_EQ(FileEntries(dir / "Playlist/user0002.lvx"), std::vector<std::u16string>{u"/m/new.mp3"});
}

TEST(PlaylistManager, AListLeftWithUnsavedChangesKeepsThemUntilTheyAreWritten) {
  TempDir dir;
  PlaylistManager m(dir.path());
  m.StartUp();
  m.NewList(u"B");
  m.NewList(u"C");
  m.SetEditing(1);
  m.EditingList().Append(Entry(u"/m/b.mp3"), false);
  // Editing C and then "[默认]" would once have reloaded B's slot; B waits
  // in memory for the saver instead.
  m.SetEditing(2);
  m.SetEditing(0);
  EXPECT_TRUE(m.HasUnsaved());
  ASSERT_TRUE(m.SaveChanged());
  EXPECT_FALSE(m.HasUnsaved());
  EXPECT_EQ(FileEntries(dir / "Playlist/user0002.lvx"), std::vector<std::u16string>{u"/m/b.mp3"});
  // Written and no longer used, it left memory: the two roles' lists remain.
  EXPECT_EQ(m.LoadedLists().size(), 1u);
  m.SetEditing(1);
  EXPECT_EQ(m.EditingList().Count(), 1);
}

TEST(PlaylistManager, AHeldListStaysWhereItIsWhileTheRolesMove) {
  TempDir dir;
  PlaylistManager m(dir.path());
  m.StartUp();
  m.NewList(u"B");
  m.NewList(u"C");
  PlaylistManager::Hold hold = m.HoldList(m.IdAt(1));
  ASSERT_TRUE(hold);
  Playlist* held = &*hold;
  for (int i : {2, 1, 0, 2}) {
    m.SetEditing(i);
    m.SetPlaying(i);
  }
  hold->Append(Entry(u"/m/b.mp3"), false);
  EXPECT_EQ(&*hold, held);
  EXPECT_EQ(m.PlayingList().Count(), 0);  // C
  hold.Release();
  ASSERT_TRUE(m.SaveChanged());
  EXPECT_EQ(FileEntries(dir / "Playlist/user0002.lvx"), std::vector<std::u16string>{u"/m/b.mp3"});
  EXPECT_FALSE(m.HoldList(12345));  // no such list
}

TEST(PlaylistManager, MovingToAnotherDataFolderTakesEveryListAlong) {
  TempDir dir;
  PlaylistManager m(dir / "old");
  m.StartUp();
  m.PlayingList().Append(Entry(u"/m/a.mp3"), false);
  m.NewList(u"B");
  m.SetEditing(1);
  m.EditingList().Append(Entry(u"/m/b.mp3"), false);
  m.SaveAll();
  m.SetEditing(0);
  // The new folder has a list of its own under the first name: it stays.
  WriteFile(dir / "new/Playlist/user0001.lvx", ListXml({"/m/theirs.mp3"}));
  m.PlayingList().Append(Entry(u"/m/unsaved.mp3"), false);
  ASSERT_TRUE(m.MoveTo(dir / "new"));
  EXPECT_EQ(m.DataRootPath(), dir / "new");
  ASSERT_TRUE(m.SaveChanged());
  EXPECT_EQ(FileEntries(dir / "new/Playlist/user0001.lvx"), std::vector<std::u16string>{u"/m/theirs.mp3"});
  PlaylistManager next(dir / "new");
  next.StartUp();
  ASSERT_GE(next.Count(), 2);
  EXPECT_EQ(next.Descriptors()[0].title, u"[默认]");
  EXPECT_EQ(next.PlayingList().Count(), 2);  // a.mp3 and the unsaved one
  next.SetEditing(1);
  EXPECT_EQ(next.EditingList().Count(), 1);
  // Their list came back under its own name rather than being lost.
  EXPECT_EQ(next.Count(), 3);
  EXPECT_EQ(next.Descriptors()[2].title, u"恢复的播放列表");
  // The old folder still holds what it held.
  EXPECT_EQ(Named(dir / "old").size(), 2u);
}

// A long saved list is read while the windows come up. Until it is handed
// over, nothing writes its file: neither the saver nor a save at exit nor a
// kill can leave it shorter. At the hand-over it goes ahead of what was added
// meanwhile, which is then written with it.
TEST(PlaylistManager, AListReadInTheBackgroundIsNeverWrittenShortAndGoesAheadOfWhatCameMeanwhile) {
  TempDir dir;
  constexpr int kSaved = 3000;
  auto saved = [](int i) { return u"/m/" + U16(std::to_string(i)) + u".mp3"; };
  {
    PlaylistManager m(dir.path());
    m.StartUp();
    for (int i = 0; i < kSaved; ++i) {
      PlaylistEntry e = Entry(saved(i).c_str());
      e.order = i;
      m.PlayingList().Append(e, false);
    }
    m.PlayingList().SetCurrent(7);
    ASSERT_TRUE(m.SaveAll());
  }
  const fs::path file = dir / "Playlist/user0001.lvx";
  const std::string bytes = ReadFile(file);
  auto eventually = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  {
    // Killed while reading: nothing of the list was written.
    PlaylistManager killed(dir.path());
    killed.StartUpInBackground({});
    killed.PlayingList().Append(Entry(u"/m/lost.mp3"), false);
    EXPECT_TRUE(killed.SaveAll());
  }
  EXPECT_EQ(ReadFile(file), bytes);

  PlaylistManager m(dir.path());
  std::atomic<bool> told{false};
  m.StartUpInBackground([&] { told = true; });
  ListSaver saver(m, std::chrono::milliseconds(1));
  saver.Start();
  EXPECT_TRUE(m.Loading());
  EXPECT_EQ(&m.PlayingList(), &m.EditingList());
  EXPECT_EQ(m.PlayingList().Count(), 0) << "nothing shows before the hand-over";
  PlaylistEntry added = Entry(u"/m/new.mp3");
  added.order = 0;  // the first of a list that looks empty
  EXPECT_EQ(m.PlayingList().Append(added, false), 0);
  const uint64_t passes = saver.Passes();
  m.NewList(u"B");  // the saver runs while the list loads
  ASSERT_TRUE(eventually([&] { return saver.Passes() > passes && Named(dir.path()).size() == 2; }));
  EXPECT_TRUE(m.SaveChanged());
  EXPECT_EQ(ReadFile(file), bytes) << "the list was written while it loaded";

  ASSERT_TRUE(eventually([&] { return told.load(); }));
  EXPECT_TRUE(m.HandOverLoaded(false));
  EXPECT_FALSE(m.Loading());
  Playlist& list = m.PlayingList();
  ASSERT_EQ(list.Count(), kSaved + 1);
  EXPECT_EQ(list.CopyAt(0)->path, saved(0));
  EXPECT_EQ(list.CopyAt(kSaved)->path, u"/m/new.mp3");
  EXPECT_EQ(list.CurrentIndex(), 7);
  EXPECT_EQ(list.FindPath(saved(1234), u""), 1234);
  EXPECT_EQ(list.CopyAt(kSaved - 1)->order, kSaved - 1);
  EXPECT_EQ(list.CopyAt(kSaved)->order, kSaved) << "what came meanwhile plays after";
  EXPECT_TRUE(eventually([&] {
    const auto entries = FileEntries(file);
    return entries && entries->size() == kSaved + 1u && entries->back() == u"/m/new.mp3";
  }));
  saver.Stop();
}

TEST(ListSaver, WritesChangesSoonAndTheFilesHandedToIt) {
  TempDir dir;
  PlaylistManager m(dir.path());
  m.StartUp();
  ListSaver saver(m, std::chrono::milliseconds(20));
  saver.Start();
  auto eventually = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  m.PlayingList().Append(Entry(u"/m/a.mp3"), false);
  EXPECT_TRUE(eventually([&] { return FileEntries(dir / "Playlist/user0001.lvx")->size() == 1; }));
  m.NewList(u"B");
  EXPECT_TRUE(eventually([&] { return Named(dir.path()).size() == 2; }));
  saver.WriteLater(dir / "other.cfg", "first");
  saver.WriteLater(dir / "other.cfg", "second");
  EXPECT_TRUE(eventually([&] { return fs::exists(dir / "other.cfg") && ReadFile(dir / "other.cfg") == "second"; }));
  saver.Stop();
  EXPECT_FALSE(m.HasUnsaved());
}

}  // namespace
}  // namespace lyravox
