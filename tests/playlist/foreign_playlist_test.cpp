#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/foreign_playlist.h"
#include "playlist/playlist.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using namespace std::string_literals;

std::u16string P(const fs::path& p) { return U16FromPath(p); }

std::vector<std::string> Paths(Playlist& list) {
  std::vector<std::string> out;
  for (const auto& e : list.Snapshot()) out.push_back(U8(e.path));
  return out;
}

struct FormatCase {
  const char* name;
  std::string content;
  int result;
  std::vector<std::string> paths;  // "@/" stands for the playlist's folder
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ForeignFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ForeignFormats, ReadsThePathsTheFileHolds) {
  const FormatCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "lists" / c.name, c.content);
  fs::create_directories(dir / "lists/folder");
  Playlist list;
  EXPECT_EQ(ReadPlaylistFile(list, P(dir / "lists" / c.name)), c.result);
  std::vector<std::string> expect;
  const std::string base = U8(P(dir / "lists")) + "/";
  for (std::string p : c.paths) {
    if (p.rfind("@/", 0) == 0) p = base + p.substr(2);
    expect.push_back(p);
  }
  EXPECT_EQ(Paths(list), expect);
}

std::string Utf16Le(const std::u16string& text, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFormats,
    ::testing::Values(
        // Extended M3U: every line that is not a "#" line names an entry, with or
        // without an #EXTINF before it (as every other player reads them).
        FormatCase{"a.m3u8",
                   "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Title\r\nmusic\\一.mp3\r\n/abs/stray.mp3\r\n# comment\r\n"
                   "  #extinf:1,x  \r\n\r\n  /abs/b.flac  \r\n",
                   0,
                   {"@/music/一.mp3", "/abs/stray.mp3", "/abs/b.flac"}},
        // Without #EXTM3U the file is a plain list: every line naming a supported file.
        FormatCase{"b.m3u", "x.mp3\r\nnotes.txt\r\n#EXTINF:1,y\r\n/abs/y.ogg\r\n", 0, {"@/x.mp3", "/abs/y.ogg"}},
        // #EXTM3U and plain paths, as many tools write them; a header alone adds nothing.
        FormatCase{"c.m3u", "#EXTM3U\n/abs/1.mp3\n#EXTINF:1,x\n/abs/2.mp3\n/abs/3.mp3\n", 0,
                   {"/abs/1.mp3", "/abs/2.mp3", "/abs/3.mp3"}},
        FormatCase{"c2.m3u", "#EXTM3U\n#EXTINF:1,nothing after it\n", -1, {}},
        FormatCase{"d.pls",
                   "[playlist]\nfile1=/abs/a.mp3\nTitle1=x.mp3\nFILE2=D:\\x.mp3\nLength2=10\nNumberOfEntries=2\n"
                   "File3 = rel.wma\n",
                   0,
                   {"/abs/a.mp3", "D:\\x.mp3", "@/ rel.wma"}},
        FormatCase{"e.asx",
                   "<ASX version=\"3.0\">\n  <Entry>\n    <Ref href=\"song.mp3\" />\n  <REF HREF = "
                   "\"http://host/a.wma\"/>\n <ref/>\n <Ref href=\"only one quote />\n</ASX>\n",
                   0,
                   {"@/song.mp3", "http://host/a.wma"}},
        FormatCase{"f.wpl",
                   "<?wpl version=\"1.0\"?>\n<smil><body><seq><media src=\"a\\b.mp3\"/><media src=\"\"/>"
                   "<media/><media src=\"c.wmv\"/><media src=\"/abs/d.ape\"/></seq></body></smil>",
                   0,
                   {"@/a/b.mp3", "/abs/d.ape"}},
        FormatCase{"g.ttpl",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ttplaylist><items><item file=\"E:\\歌.mp3\"/>"
                   "<item file=\"rel.flac\"/></items></ttplaylist>",
                   0,
                   {"E:\\歌.mp3", "@/rel.flac"}},
        // XML that does not load falls back to the plain list.
        FormatCase{"h.wpl", "/abs/plain.mp3\n<smil>", 0, {"/abs/plain.mp3"}},
        FormatCase{"i.fpl",
                   "\xE1\xA0\x9C\x91junk\0file://C:\\Music\\A.mp3\0meta\0FILE://rel\\b.flac\0x\0file://"s +
                       "unterminated.mp3",
                   0,
                   {"C:\\Music\\A.mp3", "@/rel/b.flac"}},
        // An fpl without "file://" is read again as a plain list, which adds nothing for binary content.
        FormatCase{"j.fpl", "\xE1\xA0\x9C\x91\0\0\0\0binary\x01\x02"s, -1, {}},
        FormatCase{"k.txt", Utf16Le(u"/abs/u16.mp3\r\nfolder\r\n/abs/skip.doc\r\n", true), 0, {"/abs/u16.mp3"}},
        // Players on Linux write "file:" URIs: local paths with percent escapes in UTF-8.
        FormatCase{"l.m3u",
                   "#EXTM3U\n#EXTINF:1,a\nfile:///abs/%E6%AD%8C.mp3\n#EXTINF:1,b\nfile://localhost/abs/a%20b.mp3\n"
                   "#EXTINF:1,c\nfile:///abs/bad%ZZ%.mp3\n#EXTINF:1,d\nhttp://host/%41.mp3\n"
                   "#EXTINF:1,e\nfile://server/x.mp3\n",
                   0,
                   {"/abs/歌.mp3", "/abs/a b.mp3", "/abs/bad%ZZ%.mp3", "http://host/%41.mp3", "file://server/x.mp3"}},
        FormatCase{"m.pls", "[playlist]\nFile1=file:///abs/%E6%AD%8C.flac\nFile2=file:///C:/Music/a%20b.mp3\n", 0,
                   {"/abs/歌.flac", "C:/Music/a b.mp3"}},
        FormatCase{"n.m3u", "file:///abs/plain%20list.ogg\n", 0, {"/abs/plain list.ogg"}},
        // ":" inside a relative name; a drive letter makes a Windows path, kept as written.
        FormatCase{"o.m3u8", "#EXTM3U\n#EXTINF:1,a\nLive: 2001.mp3\n#EXTINF:1,b\nC:\\Live: 2001.mp3\n", 0,
                   {"@/Live: 2001.mp3", "C:\\Live: 2001.mp3"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
      std::string name = info.param.name;
      for (auto& c : name)
        if (c == '.') c = '_';
      return name;
    });

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string TtblPath(const std::u16string& path) { return U32(2 * path.size()) + Utf16Le(path, false); }

TEST(ForeignPlaylist, TtblVersionsThreeAndFour) {
  TempDir dir;
  // Version 3: header, one skipped block, then entries of path, 2 bytes, block, one number.
  std::string v3 = "TTBL" + U32(3) + std::string(8, 'h') + U32(3) + "abc";
  v3 += TtblPath(u"/abs/一.mp3") + "xx" + U32(2) + "mm" + U32(7);
  v3 += TtblPath(u"rel.ape") + "xx" + U32(0) + U32(0);
  v3 += U32(5000);  // a path length that ends the list
  WriteFile(dir / "v3.ttbl", v3);
  Playlist list3;
  EXPECT_EQ(ReadPlaylistFile(list3, P(dir / "v3.ttbl")), 0);
  EXPECT_EQ(Paths(list3), (std::vector<std::string>{"/abs/一.mp3", U8(P(dir.path())) + "/rel.ape"}));

  // Version 4: three skipped blocks; after each path the entry's fields up to its end marker.
  std::string v4 = "TTBL" + U32(4) + std::string(8, 'h') + U32(1) + "a" + U32(0) + U32(2) + "bc";
  v4 += TtblPath(u"/abs/a.mp3") + "xx" + U32(0);
  v4 += U32(3) + "abc";                // a plain field: skip its length
  v4 += U32(0) + U32(5000);            // zero and oversized words: go on
  v4 += std::string("\x02\x00", 2) + U32(4) + "wxyz";  // low word 2, high word 4: back 2, length 4
  v4 += U32(2) + "p";                  // end marker (low 2, high 0), one more byte after such a field
  v4 += TtblPath(u"/abs/b.mp3") + "xx" + U32(1) + "m" + U32(2);  // no such field: the marker alone
  v4 += TtblPath(u"/abs/c.mp3") + "xx" + U32(0) + U32(7);        // cut off inside the fields
  WriteFile(dir / "v4.ttbl", v4);
  Playlist list4;
  EXPECT_EQ(ReadPlaylistFile(list4, P(dir / "v4.ttbl")), 0);
  EXPECT_EQ(Paths(list4), (std::vector<std::string>{"/abs/a.mp3", "/abs/b.mp3", "/abs/c.mp3"}));

  WriteFile(dir / "v5.ttbl", "TTBL" + U32(5) + std::string(40, '\0'));
  Playlist list5;
  EXPECT_EQ(ReadPlaylistFile(list5, P(dir / "v5.ttbl")), -1);  // not a TTBL: plain list of nothing
}

TEST(ForeignPlaylist, OversizedFplAndUnreadableFiles) {
  TempDir dir;
  WriteFile(dir / "big.fpl", "file:///abs/a.mp3" + std::string(1, '\0') + std::string(8388608, 'x'));
  Playlist list;
  EXPECT_EQ(ReadPlaylistFile(list, P(dir / "big.fpl")), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(ReadPlaylistFile(list, P(dir / "missing.m3u")), -2);
  EXPECT_EQ(ReadPlaylistFile(list, u""), -2);
}

TEST(ForeignPlaylist, RealPlaylistsOfOtherPlayers) {
  const fs::path base = DataFile("playlists");
  struct {
    const char* file;
    std::vector<std::string> paths;
  } cases[] = {
      {"foobar2000-0.9.1.fpl",
       {"C:\\Users\\Public\\Music\\Sample Music\\Kalimba.mp3", "C:\\Users\\Public\\Music\\Sample Music\\Maid with the Flaxen Hair.mp3",
        "C:\\Users\\Public\\Music\\Sample Music\\Sleep Away.mp3"}},
      {"foobar2000-1.3.8-missing-meta.fpl", {"@/src/vntools.other/HCA_decoder/hca_quality_samples/sample.wav"}},
      {"wmp11-unc-paths.wpl",  // server paths are kept as written
       {"\\\\server\\vol\\music\\Classical\\Bach\\OrganWorks\\cd03\\track01.mp3",
        "\\\\server\\vol\\music\\Classical\\Bach\\OrganWorks\\cd03\\track02.mp3",
        "\\\\server\\vol\\music\\Classical\\Bach\\OrganWorks\\cd03\\track03.mp3"}},
      {"msdn-example.asx", {"http://www.johnsmith.com/media/Raging_Tango.mp3"}},
      {"simple-demo.asx", {"mms://windowsmediaserver/path/yourfile.asf"}},
  };
  for (const auto& c : cases) {
    Playlist list;
    const int result = ReadPlaylistFile(list, P(base / c.file));
    std::vector<std::string> expect;
    for (std::string p : c.paths) {
      if (p.rfind("@/", 0) == 0) p = U8(P(base)) + p.substr(1);
      expect.push_back(p);
    }
    EXPECT_EQ(result, expect.empty() ? -1 : 0) << c.file;
    EXPECT_EQ(Paths(list), expect) << c.file;
  }
}

TEST(ForeignPlaylist, FileUrisNameTheLocalFileWithItsTags) {
  TempDir dir;
  fs::copy_file(test::Generated("tone440_stereo_44k.mp3"), dir / "歌 1.mp3");
  std::string uri = "file://";
  for (unsigned char c : U8(P(dir / "歌 1.mp3"))) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      uri += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      uri += escape;
    }
  }
  WriteFile(dir / "a.m3u8", "#EXTM3U\n#EXTINF:1,x\n" + uri + "\n");
  WriteFile(dir / "b.pls", "[playlist]\nFile1=" + uri + "\n");
  for (const char* name : {"a.m3u8", "b.pls"}) {
    Playlist list;
    EXPECT_EQ(ReadPlaylistFile(list, P(dir / name)), 0) << name;
    ASSERT_EQ(list.Count(), 1) << name;
    EXPECT_EQ(list.CopyAt(0)->path, P(dir / "歌 1.mp3")) << name;
    EXPECT_EQ(list.CopyAt(0)->title, u"歌 1") << name;
  }
}

TEST(ForeignPlaylist, M3uWriter) {
  TempDir dir;
  Playlist list;
  PlaylistEntry a;
  a.path = u"/m/歌.mp3";
  a.title = u"歌名";
  a.time = 61999;
  list.Append(a, false);
  PlaylistEntry b;
  b.path = u"song.mp3";
  b.package = u"/m/x.zip";
  list.Append(b, false);
  ASSERT_TRUE(WritePlaylistFile(list, P(dir / "l.m3u8")));
  EXPECT_EQ(ReadFile(dir / "l.m3u8"),
            "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,歌名\r\n/m/歌.mp3\r\n#EXTINF:0,noname\r\nsong.mp3\r\n");
  ASSERT_TRUE(WritePlaylistFile(list, P(dir / "l.m3u")));
  EXPECT_EQ(ReadFile(dir / "l.m3u"), "#EXTM3U\r\n#EXTINF:61," + Utf16ToAnsi(u"歌名") + "\r\n" +
                                         Utf16ToAnsi(u"/m/歌.mp3") + "\r\n#EXTINF:0,noname\r\nsong.mp3\r\n");
  ASSERT_TRUE(WritePlaylistFile(list, P(dir / "l.txt")));
  EXPECT_EQ(ReadFile(dir / "l.txt"), "\xEF\xBB\xBF/m/歌.mp3\r\n/m/x.zip\r\n");

  // The m3u8 file reads back to the same paths.
  Playlist back;
  EXPECT_EQ(ReadPlaylistFile(back, P(dir / "l.m3u8")), 0);
  EXPECT_EQ(Paths(back), (std::vector<std::string>{"/m/歌.mp3", U8(P(dir.path())) + "/song.mp3"}));
}

}  // namespace
}  // namespace lyravox
