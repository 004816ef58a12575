#include <gtest/gtest.h>

#include <chrono>

#include <set>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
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

std::vector<std::string> Paths(Playlist& list) {
  std::vector<std::string> out;
  for (const auto& e : list.Snapshot()) out.push_back(U8(e.package.empty() ? e.path : e.package.str() + u"|" + e.path));
  return out;
}

TEST(NativePlaylist, WritesSeventeenAttributesInOrder) {
  TempDir dir;
  Playlist list;
  PlaylistEntry a;
  a.path = u"/music/a & b.mp3";
  a.title = u"标题";
  a.artist = u"Artist";
  a.album = u"Album";
  a.rating = 3;
  a.time = 61000;
  a.time_begin = 0;
  a.time_end = 61000;
  a.lyrics_offset = -500;
  a.track_index = 2;
  a.track_total = 12;
  a.flag = 0x10001;
  a.order = 0;
  a.lyrics = u"/l/a.lrc";
  a.genre = u"not stored";
  list.Append(a, false);
  PlaylistEntry b;
  b.package = u"/music/x.rar";
  b.path = u"song.mp3";
  b.order = 1;
  list.Append(b, false);
  list.SetCurrent(1);
  const fs::path file = dir / "list.lvx";
  ASSERT_TRUE(WriteNativePlaylist(P(file), list));
  EXPECT_EQ(ReadFile(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<lyravox_playlist version=\"1.1\" playing=\"1\">\n"
            "\t<track package=\"\" path=\"/music/a &amp; b.mp3\" album=\"Album\" artist=\"Artist\" title=\"标题\" "
            "rating=\"3\" time=\"61000\" time_begin=\"0\" time_end=\"61000\" lyrics_offset=\"-500\" track_index=\"2\" "
            "track_total=\"12\" flag=\"65537\" order=\"0\" lyrics=\"/l/a.lrc\" picture=\"\" artist_picture=\"\"/>\n"
            "\t<track package=\"/music/x.rar\" path=\"song.mp3\" album=\"\" artist=\"\" title=\"\" rating=\"0\" "
            "time=\"-1\" time_begin=\"-1\" time_end=\"-1\" lyrics_offset=\"0\" track_index=\"0\" track_total=\"0\" "
            "flag=\"0\" order=\"1\" lyrics=\"\" picture=\"\" artist_picture=\"\"/>\n"
            "</lyravox_playlist>");
  EXPECT_FALSE(WriteNativePlaylist(u"x", list));

  Playlist back;
  EXPECT_EQ(ReadNativePlaylist(P(file), back), 0);
  ASSERT_EQ(back.Count(), 2);
  PlaylistEntry r = *back.CopyAt(0);
  EXPECT_EQ(r.title, u"标题");
  EXPECT_EQ(r.lyrics_offset, -500);
  EXPECT_EQ(r.flag, 0x10001u);
  EXPECT_EQ(r.rating, 3);
  EXPECT_TRUE(r.genre.empty());
  EXPECT_EQ(back.CurrentIndex(), 1);
  EXPECT_EQ(Paths(back), (std::vector<std::string>{"/music/a & b.mp3", "/music/x.rar|song.mp3"}));
}

TEST(NativePlaylist, WindowsDriveLessEntriesResolveAgainstThePlaylistsFolder) {
  // Written on Windows in D:\lists\: \a.mp3 was on the playlist's drive, E:\b.mp3 elsewhere,
  // music\c.mp3 relative; an archive keeps its member name.
  TempDir dir;
  WriteFile(dir / "drive/lists/x.lvx",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_playlist version=\"1.1\">\n"
            "\t<track package=\"\" path=\"\\a.mp3\" order=\"0\"/>\n"
            "\t<track package=\"\" path=\"E:\\b.mp3\" order=\"1\"/>\n"
            "\t<track package=\"\" path=\"music\\c.mp3\" order=\"2\"/>\n"
            "\t<track package=\"\\x.rar\" path=\"sub\\song.mp3\" order=\"3\"/>\n"
            "\t<track package=\"\" path=\"\" order=\"4\"/>\n"
            "\t<track order=\"5\"/>\n</lyravox_playlist>");
  WriteFile(dir / "drive/a.mp3", "x");  // the drive's root lies above the playlist's folder
  Playlist list;
  EXPECT_EQ(ReadNativePlaylist(P(dir / "drive/lists/x.lvx"), list), 0);
  const std::string root = U8(P(dir.path()));
  EXPECT_EQ(Paths(list), (std::vector<std::string>{root + "/drive/a.mp3", "E:\\b.mp3",
                                                    root + "/drive/lists/music/c.mp3",
                                                    root + "/drive/lists/x.rar|sub\\song.mp3"}));
  EXPECT_EQ(list.CurrentIndex(), 0);

  // Written on this system the locations are stored in full and read back
  // unchanged from any other folder.
  fs::create_directories(dir / "lists");
  ASSERT_TRUE(WriteNativePlaylist(P(dir / "lists/y.lvx"), list));
  fs::create_directories(dir / "elsewhere");
  fs::copy_file(dir / "lists/y.lvx", dir / "elsewhere/y.lvx");
  Playlist copy;
  ReadNativePlaylist(P(dir / "elsewhere/y.lvx"), copy);
  EXPECT_EQ(Paths(copy), Paths(list));

  // Reading a file twice: entries stored in full (or with a drive) are known;
  // drive-less ones are new again since they are compared as stored.
  EXPECT_EQ(ReadNativePlaylist(P(dir / "lists/y.lvx"), copy), -1);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(ReadNativePlaylist(P(dir / "drive/lists/x.lvx"), list), 4);
  EXPECT_EQ(list.Count(), 7);
  EXPECT_EQ(U8(list.CopyAt(4)->path), root + "/drive/a.mp3");
}

TEST(NativePlaylist, OrdersFollowTheListAndBadFilesAddNothing) {
  TempDir dir;
  WriteFile(dir / "o.lvx",
            "<lyravox_playlist><track path=\"/a\" order=\"5\"/><track path=\"/b\" order=\"-1\"/>"
            "<track path=\"/c\" order=\"2\" time=\"x\"/></lyravox_playlist>");
  Playlist list;
  list.Append([] { PlaylistEntry e; e.path = u"/z"; e.order = 0; return e; }(), false);
  EXPECT_EQ(ReadNativePlaylist(P(dir / "o.lvx"), list), 1);
  std::vector<int> orders;
  for (const auto& e : list.Snapshot()) orders.push_back(e.order);
  EXPECT_EQ(orders, (std::vector<int>{0, 2, 3, 1}));  // 5+1, new, 2+1 ranked after the existing 0
  EXPECT_EQ(list.CopyAt(3)->time, -1);  // a number that is not one keeps the default

  WriteFile(dir / "bad.lvx", "<lyravox_playlist><track path=");
  EXPECT_EQ(ReadNativePlaylist(P(dir / "bad.lvx"), list), -2);
  EXPECT_EQ(ReadNativePlaylist(P(dir / "missing.lvx"), list), -2);
  EXPECT_EQ(ReadNativePlaylist(u"", list), -2);
  EXPECT_EQ(list.Count(), 4);
}

TEST(NativePlaylist, AFileWithMoreThanTheProgramWritesReadsTheSame) {
  // The lists this program writes are read as a stream; a file with anything
  // more (here a comment) goes through a document. Both give the same list.
  TempDir dir;
  Playlist list;
  const char16_t* texts[] = {u"a & b < c > \"d\" 'e'", u"tab\there\nline\r", u"\u0001ctl", u"🎵 音乐", u""};
  for (int i = 0; i < 5; ++i) {
    PlaylistEntry e;
    e.path = u"/music/" + std::u16string(texts[i]) + u".mp3";
    e.title = texts[(i + 1) % 5];
    e.artist = texts[(i + 2) % 5];
    e.album = texts[(i + 3) % 5];
    e.lyrics = texts[(i + 4) % 5];
    e.package = i == 3 ? u"/a/b.zip" : u"";
    e.rating = static_cast<int16_t>(i - 2);
    e.time = i * 1000 - 1;
    e.time_begin = i == 2 ? 500 : -1;
    e.flag = 0xFFFFFFF0u + i;
    e.order = 4 - i;
    list.Append(e, false);
  }
  list.SetCurrent(2);
  const fs::path plain = dir / "plain.lvx";
  ASSERT_TRUE(WriteNativePlaylist(P(plain), list));
  std::string text = ReadFile(plain);
  const size_t root = text.find("<lyravox_playlist");
  WriteFile(dir / "other.lvx", text.substr(0, root) + "<!-- kept by hand -->" + text.substr(root));

  Playlist streamed, parsed;
  EXPECT_EQ(ReadNativePlaylist(P(plain), streamed), 0);
  EXPECT_EQ(ReadNativePlaylist(P(dir / "other.lvx"), parsed), 0);
  ASSERT_EQ(streamed.Count(), 5);
  EXPECT_EQ(streamed.CurrentIndex(), 2);
  EXPECT_EQ(streamed.CopyAt(1)->title, u"\u0001ctl");
  EXPECT_EQ(streamed.CopyAt(4)->flag, 0xFFFFFFF4u);
  ASSERT_TRUE(WriteNativePlaylist(P(dir / "streamed.lvx"), streamed));
  ASSERT_TRUE(WriteNativePlaylist(P(dir / "parsed.lvx"), parsed));
  EXPECT_EQ(ReadFile(dir / "streamed.lvx"), text);
  EXPECT_EQ(ReadFile(dir / "parsed.lvx"), text);
}

class Manager : public ::testing::Test {
 protected:
  TempDir dir;
  std::u16string ListFile(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Playlist/user%04d.lvx", n);
    return P(dir / name);
  }
};

TEST_F(Manager, StartUpCreatesTheDefaultListAndSaveAllWritesTheManagerFile) {
  PlaylistManager m(dir.path());
  m.StartUp();
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Descriptors()[0].title, u"[默认]");
  EXPECT_TRUE(m.Descriptors()[0].editing);
  EXPECT_TRUE(m.IsPlayingList(0));
  // Edited and played, it is one list in one slot.
  EXPECT_EQ(&m.EditingList(), &m.PlayingList());
  EXPECT_TRUE(fs::exists(dir / "Playlist/user0001.lvx"));

  PlaylistEntry e;
  e.path = u"/m/a.mp3";
  e.time = 1000;
  m.PlayingList().Append(e, false);
  EXPECT_EQ(m.NewList(u"  Rock "), 1);
  EXPECT_EQ(m.NewList(u"Rock"), 2);
  EXPECT_EQ(m.NewList(u"Rock"), 3);
  EXPECT_EQ(m.NewList(u"rock"), 4);  // letter case counts
  auto d = m.Descriptors();
  EXPECT_EQ(d[1].title, u"Rock");
  EXPECT_EQ(d[2].title, u"Rock (2)");
  EXPECT_EQ(d[3].title, u"Rock (3)");
  EXPECT_EQ(d[4].title, u"rock");
  EXPECT_EQ(d[3].file, u"user0004.lvx");
  m.RenameList(4, u"");
  m.RenameList(4, u"Jazz");
  EXPECT_EQ(m.Descriptors()[4].title, u"Jazz");
  EXPECT_EQ(m.AdjacentList(0, -1), 4);
  EXPECT_EQ(m.AdjacentList(4, 1), 0);
  EXPECT_EQ(m.AdjacentList(1, 1), 2);
  m.SetEditing(2);
  ASSERT_TRUE(m.SaveAll());
  EXPECT_EQ(ReadFile(dir / "lstuser.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<lyravox_playlist_manager version=\"1.0\" editing=\"2\">\n"
            "\t<playlist title=\"[默认]\" path=\"user0001.lvx\" playing=\"0\"/>\n"
            "\t<playlist title=\"Rock\" path=\"user0002.lvx\"/>\n"
            "\t<playlist title=\"Rock (2)\" path=\"user0003.lvx\"/>\n"
            "\t<playlist title=\"Rock (3)\" path=\"user0004.lvx\"/>\n"
            "\t<playlist title=\"Jazz\" path=\"user0005.lvx\"/>\n"
            "</lyravox_playlist_manager>");
  // The played list was flushed.
  Playlist reread;
  ReadNativePlaylist(ListFile(1), reread);
  EXPECT_EQ(reread.Count(), 1);

  PlaylistManager next(dir.path());
  next.StartUp();
  EXPECT_EQ(next.Count(), 5);
  EXPECT_TRUE(next.IsPlayingList(0));
  EXPECT_EQ(next.PlayingList().Count(), 1);
  EXPECT_EQ(next.EditingIndex(), 2);
  EXPECT_EQ(next.FirstSelected(), 2);
  // The list marked for editing is the one in the edited slot.
  EXPECT_NE(&next.EditingList(), &next.PlayingList());
  EXPECT_EQ(next.EditingId(), next.IdAt(2));
}

TEST_F(Manager, AListFileThatCannotBeReadIsKeptAsideNeverWrittenOver) {
  {
    PlaylistManager m(dir.path());
    m.StartUp();
    m.NewList(u"B");
    ASSERT_TRUE(m.SaveAll());
  }
  // The default list's file damaged (a hand edit gone wrong), and a damaged
  // file that no list names (left by a crash) beside it.
  const std::string damaged = "<lyravox_playlist><track path=\"/m/a.mp3\" title=\"";
  WriteFile(dir / "Playlist/user0001.lvx", damaged);
  WriteFile(dir / "Playlist/user0009.lvx", damaged + "x");
  for (const bool background : {false, true}) {
    PlaylistManager m(dir.path());
    if (background) {
      // Read in the background, a file damaged again is set aside beside the first.
      WriteFile(dir / "Playlist/user0001.lvx", damaged + "y");
      m.StartUpInBackground({}, std::chrono::milliseconds(0));
      m.ReleaseLoading();
      m.HandOverLoaded(true);
    } else {
      m.StartUp();
    }
    EXPECT_EQ(m.PlayingList().Count(), 0);
    ASSERT_TRUE(m.SaveAll());
  }
  EXPECT_EQ(ReadFile(dir / "Playlist/user0001.lvx.damaged"), damaged);
  EXPECT_EQ(ReadFile(dir / "Playlist/user0001.lvx.damaged2"), damaged + "y");
  EXPECT_EQ(ReadFile(dir / "Playlist/user0009.lvx.damaged"), damaged + "x");
  EXPECT_FALSE(fs::exists(dir / "Playlist/user0009.lvx"));
  // The next start makes the named list's file again, empty and readable.
  PlaylistManager again(dir.path());
  again.StartUp();
  Playlist reread;
  EXPECT_EQ(ReadNativePlaylist(ListFile(1), reread), -1);
  EXPECT_EQ(again.Count(), 2);
}

TEST_F(Manager, SlotsFollowEditingAndPlaying) {
  PlaylistManager m(dir.path());
  m.StartUp();
  m.NewList(u"B");
  m.NewList(u"C");
  m.SetEditing(1);
  EXPECT_NE(&m.EditingList(), &m.PlayingList());
  PlaylistEntry e;
  e.path = u"/m/b.mp3";
  m.EditingList().Append(e, false);
  EXPECT_FALSE(m.IsPlayingList(1));
  m.SetPlaying(1);  // already loaded: its slot becomes the playing slot
  EXPECT_EQ(&m.PlayingList(), &m.EditingList());
  EXPECT_EQ(m.PlayingList().Count(), 1);
  m.SetEditing(2);  // loaded into the slot that is not playing; nothing is lost
  EXPECT_EQ(m.PlayingList().Count(), 1);
  m.SetEditing(0);  // the slot of C takes the default list
  m.SetEditing(1);
  EXPECT_EQ(m.EditingList().Count(), 1);
}

TEST_F(Manager, DeleteListUnloadsRemovesTheFileAndNeverTheLastList) {
  PlaylistManager m(dir.path());
  m.StartUp();
  EXPECT_FALSE(m.DeleteList(0));  // the only list stays
  EXPECT_EQ(m.Count(), 1);
  m.NewList(u"Other");
  m.SetEditing(1);
  int stopped = 0;
  m.SetPlayingListRemovedHandler([&] { ++stopped; });
  PlaylistEntry e;
  e.path = u"/m/a.mp3";
  m.PlayingList().Append(e, false);
  EXPECT_TRUE(m.DeleteList(0));
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(fs::exists(dir / "Playlist/user0001.lvx"));
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(&m.PlayingList(), &m.EditingList());
  EXPECT_TRUE(m.IsPlayingList(0));
  // The removed list was not saved anywhere.
  m.SaveAll();
  EXPECT_FALSE(fs::exists(dir / "Playlist/user0001.lvx"));

  // DefaultList recreates "[默认]" in the first free file.
  Playlist& def = m.DefaultList();
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Descriptors()[1].title, u"[默认]");
  EXPECT_EQ(m.Descriptors()[1].file, u"user0001.lvx");
  EXPECT_EQ(&def, &m.PlayingList());
  EXPECT_TRUE(m.IsPlayingList(1));
  EXPECT_EQ(m.EditingIndex(), 1);
}

TEST_F(Manager, ListFileNamesStayInsideThePlaylistFolder) {
  // Names that point elsewhere, or at the folder itself, next to a good one.
  const fs::path outside = dir / "outside.lvx";
  WriteFile(outside, "keep me");
  WriteFile(dir / "Playlist/user0001.lvx", "");
  const std::string bad[] = {"../escape.lvx", outside.string(), "", ".", "..", "sub/x.lvx", "sub\\x.lvx"};
  std::string xml = "<lyravox_playlist_manager version=\"1.0\" editing=\"0\">";
  for (const auto& name : bad) xml += "<playlist title=\"t\" path=\"" + name + "\"/>";
  xml += "<playlist title=\"good\" path=\"user0001.lvx\" playing=\"0\"/></lyravox_playlist_manager>";
  WriteFile(dir / "lstuser.xml", xml);

  PlaylistManager m(dir.path());
  m.StartUp();
  ASSERT_EQ(m.Count(), 8);
  // Each unusable name was replaced by a new file of the folder; the good one stays.
  std::set<std::u16string> files;
  for (const auto& d : m.Descriptors()) {
    EXPECT_TRUE(fs::is_regular_file(dir / "Playlist" / PathFromU16(d.file))) << U8(d.file);
    EXPECT_EQ(d.file.find(u'/'), std::u16string::npos);
    files.insert(d.file);
  }
  EXPECT_EQ(files.size(), 8u);
  EXPECT_EQ(m.Descriptors()[7].file, u"user0001.lvx");

  // Editing and saving each list writes only inside the folder.
  PlaylistEntry e;
  e.path = u"/m/a.mp3";
  for (int i = 0; i < 8; ++i) {
    m.SetEditing(i);
    m.EditingList().Append(e, false);
  }
  ASSERT_TRUE(m.SaveAll());
  PlaylistManager again(dir.path());
  again.StartUp();
  again.SetEditing(0);
  EXPECT_EQ(again.EditingList().Count(), 1);  // what was added to a renamed list is kept

  // Deleting every list but one removes only files of the folder.
  while (m.Count() > 1) ASSERT_TRUE(m.DeleteList(0));
  EXPECT_EQ(ReadFile(outside), "keep me");
  EXPECT_FALSE(fs::exists(dir / "escape.lvx"));
  EXPECT_TRUE(fs::is_directory(dir / "Playlist"));
  EXPECT_TRUE(fs::exists(dir / "lstuser.xml"));
}

TEST_F(Manager, MalformedManagerFileGivesTheDefaultList) {
  WriteFile(dir / "lstuser.xml", "<lyravox_playlist_manager><playlist title=");
  PlaylistManager m(dir.path());
  m.StartUp();
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Descriptors()[0].title, u"[默认]");
}

}  // namespace
}  // namespace lyravox
