/*
 * Tests the lyric service layer: query normalisation, percent-encoding and the request key, the
 * machine code, edit and match distances, and the parsing and ranking of XML replies. Parse tests
 * write a reply to a temporary file with WriteReply and pass ParseSongInfo the query that
 * distances are measured against. Other tests check the limits on hostile or oversized replies.
 * The last test fetches from a loopback server and then runs the lyrics-search command-line tool,
 * which takes its service base from --service or from the configuration in the data folder.
 */
#include "online/lyric_service.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <mutex>

#include "config/configuration.h"
#include "online/machine_code.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/online/loopback_server.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;

TEST(LyricService, QueryNormalisation) {
  // Albums lose only punctuation, outer blanks and lower-case ASCII.
  struct Case {
    std::u16string text, album_form;
  } cases[] = {
      {u"01. 夜曲 (Live)", u"01 夜曲 LIVE"},
      {u"Jay Chou", u"JAY CHOU"},
      {u"周杰倫", u"周杰倫"},
      {u"《范特西》 ", u"范特西"},
      {u"  \t a.b,c！ ", u"ABC"},
      {u"3. (Intro", u"3 INTRO"},
      {u"123. ", u"123"},
      {u"【MV】稻香", u"MV稻香"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(NormaliseQueryAlbum(c.text), c.album_form);
  }
  // The text form goes further than the album form. It drops a leading number and bracketed parts,
  // so "《范特西》 " becomes empty, while an unclosed "(" keeps what follows it. It also maps 倫 to 伦.
  EXPECT_EQ(NormaliseQueryText(u"01. 夜曲 (Live)"), u"夜曲");
  EXPECT_EQ(NormaliseQueryText(u"Jay Chou"), u"JAY CHOU");
  EXPECT_EQ(NormaliseQueryText(u"周杰倫"), u"周杰伦");
  EXPECT_EQ(NormaliseQueryText(u"《范特西》 "), u"");
  EXPECT_EQ(NormaliseQueryText(u"  \t a.b,c！ "), u"ABC");
  EXPECT_EQ(NormaliseQueryText(u"3. (Intro"), u"INTRO");
  EXPECT_EQ(NormaliseQueryText(u"【MV】稻香"), u"稻香");
}

TEST(LyricService, RequestEncodingAndKey) {
  // Every UTF-8 byte is encoded in lower-case hex, ASCII letters included, so "夜" alone gives
  // three escapes.
  EXPECT_EQ(PercentEncodeAll(u"AB"), "%41%42");
  EXPECT_EQ(PercentEncodeAll(u"夜 /"), "%e5%a4%9c%20%2f");
  EXPECT_EQ(PercentEncodeAll(u""), "");
  // MD5 of the UTF-8 of "夜曲" "周杰伦" "范特西" followed by the machine code.
  const SongQuery query{u"01. 夜曲 (Live)", u"周杰倫", u"《范特西》"};
  // The title and artist take the text form and the album takes the album form. That is why the
  // album stays "范特西" rather than becoming empty.
  const SongQuery n = NormaliseQuery(query);
  EXPECT_EQ(n.title, u"夜曲");
  EXPECT_EQ(RequestKey(n, "001122334455"), "aa6a79c5abe68d9cfd521ed4d0c187e5");
  // SongInfoUrl normalises the raw query itself, encodes the machine code and the key in full, and
  // ends with fixed ver, lan and log parameters.
  EXPECT_EQ(SongInfoUrl("http://lyrics.example/", query, "001122334455"),
            "http://lyrics.example/api/?ti=%e5%a4%9c%e6%9b%b2&ar=%e5%91%a8%e6%9d%b0%e4%bc%a6&al=%e8%8c%83%e7%89%b9%e8%a5%bf"
            "&mac=%30%30%31%31%32%32%33%33%34%34%35%35&key=" +
                PercentEncodeAll(std::string_view("aa6a79c5abe68d9cfd521ed4d0c187e5")) + "&ver=2&lan=zh-cn&log=");
  // A slash is added after a base that lacks one, and an empty album still yields "al=".
  EXPECT_EQ(UploadPageUrl("http://lyrics.example", u"a", u"b", u""), "http://lyrics.example/userupload/?ti=%61&ar=%62&al=");
}

TEST(LyricService, MachineCodeIsTwelveHexDigits) {
  const std::string& code = MachineCode();
  ASSERT_EQ(code.size(), 12u);
  for (char c : code) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << code;
  // Both calls return the same object, so the code is worked out once and then cached.
  EXPECT_EQ(&code, &MachineCode());  // determined once
  const std::string found = FindHardwareAddress();
  // When no hardware address is found, the code is twelve zeros.
  EXPECT_EQ(code, found.empty() ? std::string(12, '0') : found);
}

TEST(LyricService, EditDistance) {
  struct Case {
    std::u16string a, b;
    int32_t distance;
  } cases[] = {
      {u"", u"abc", 3},       {u"abc", u"", 3},        {u"", u"", 0},
      {u"kitten", u"sitting", 3}, {u"夜曲", u"夜曲", 0}, {u"夜曲", u"夜的曲", 1},
      {u"abcd", u"abdc", 1},  // swapped neighbours from the third character on
      {u"abc", u"acb", 1},    {u"ab", u"ba", 2},       // not at the first two
      {u"abc", u"bac", 2},    {u"Abc", u"abc", 1},     // letter case counts
  };
  // Each pair is checked both ways because the distance must be symmetric.
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.a) + " / " + U8(c.b));
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance);
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
  }
  // The cleaned forms count when they are closer.
  // (The cleaned forms keep the blank before a removed bracket.)
  EXPECT_EQ(MatchDistance(u"夜曲 (Live)", u"夜曲"), 1);
  EXPECT_EQ(MatchDistance(u"02. 稻香", u"稻香[MV]"), 0);
  EXPECT_EQ(MatchDistance(u"稻香", u"稻"), 1);
}

// Wraps the music elements in the XML declaration and the lyravox root element.
void WriteReply(const fs::path& file, const std::string& music) {
  test::WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox>" + music + "</lyravox>");
}

// Each lrc element yields one match. Only the first album_pic is kept, an artist_pic placed after
// the first lrc still applies to both matches, and the entry without an lrc yields nothing.
TEST(LyricService, TwoLyricFilesGiveTwoMatches) {
  TempDir dir;
  WriteReply(dir / "r.xml",
             "<music title=\"夜曲\" artist=\"周杰伦\" album=\"十一月的萧邦\">"
             "<album_pic url=\"http://x/a1.jpg\" length=\"100\"/><album_pic url=\"http://x/a2.jpg\" length=\"200\"/>"
             "<lrc url=\"http://x/1.lrc\" length=\"1234\"/><artist_pic url=\"http://x/p.png\" length=\"300\"/>"
             "<lrc url=\"http://x/2.lrc\" length=\"99999999999\"/></music>"
             "<music title=\"no lyrics\" artist=\"a\" album=\"b\"><album_pic url=\"http://x/n.jpg\"/></music>");
  const auto matches = ParseSongInfo(dir / "r.xml", {u"夜曲", u"周杰伦", u"十一月的萧邦"});
  ASSERT_EQ(matches.size(), 2u);
  for (const auto& m : matches) {
    EXPECT_EQ(m.title, u"夜曲");
    EXPECT_EQ(m.artist, u"周杰伦");
    EXPECT_EQ(m.album, u"十一月的萧邦");
    EXPECT_EQ(m.album_pic, u"http://x/a1.jpg");
    EXPECT_EQ(m.album_pic_length, 100);
    EXPECT_EQ(m.artist_pic, u"http://x/p.png");
    EXPECT_EQ(m.title_distance + m.artist_distance + m.album_distance, 0);
  }
  EXPECT_EQ(matches[0].lrc, u"http://x/1.lrc");
  EXPECT_EQ(matches[0].lrc_length, 1234);
  EXPECT_EQ(matches[1].lrc, u"http://x/2.lrc");
  EXPECT_EQ(matches[1].lrc_length, 0);  // out of range counts as absent
}

TEST(LyricService, RankingOrder) {
  TempDir dir;
  auto music = [](const char* title, const char* artist, const char* album) {
    return std::string("<music title=\"") + title + "\" artist=\"" + artist + "\" album=\"" + album +
           "\"><lrc url=\"u\" length=\"1\"/></music>";
  };
  WriteReply(dir / "r.xml", music("稻香 (Live)", "周杰伦", "魔杰座") +  // 1 + 0 (cleaned "稻香 "), album 0
                                music("稻草", "周杰伦", "魔杰座") +        // 1 + 0, album 0
                                music("稻香", "周杰", "其他专辑") +         // 0 + 1, album 4
                                music("稻香", "周杰伦", "魔杰") +           // 0 + 0, album 1
                                music("完全不同的歌", "某人", "") +         // far
                                music("稻香", "周杰伦", "魔杰座"));         // 0 + 0, album 0
  const auto matches = ParseSongInfo(dir / "r.xml", {u"稻香", u"周杰伦", u"魔杰座"});
  std::vector<std::array<int32_t, 3>> distances;
  for (const auto& m : matches) distances.push_back({m.title_distance, m.artist_distance, m.album_distance});
  // Matches are sorted by title plus artist distance, then by album distance. The two {1,0,0} rows
  // keep their reply order, and {0,1,4} has the same sum but comes after them because its album
  // distance is larger.
  const std::vector<std::array<int32_t, 3>> expected = {
      {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 4}, {6, 3, 3}};
  EXPECT_EQ(distances, expected);
  EXPECT_EQ(matches[0].album, u"魔杰座");
  EXPECT_EQ(matches[1].album, u"魔杰");
  EXPECT_EQ(matches[4].artist, u"周杰");
}

TEST(LyricService, MaliciousRepliesCrashNothing) {
  TempDir dir;
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<music>";
  const std::string cases[] = {
      "",
      "not xml at all \x01\x02\xFF",
      "<lyravox><music title=\"a\"><lrc url=\"u\"",  // cut short
      "<lyravox><music><lrc/><lrc/></music></lyravox>",  // no attributes at all
      "<other><music title=\"a\"><lrc url=\"u\"/></music></other>",
      "<lyravox>" + deep + "</lyravox>",
      "<lyravox><music title=\"" + std::string(200000, 'x') + "\"><lrc url=\"u\" length=\"-5\"/></music></lyravox>",
  };
  for (const auto& bytes : cases) {
    test::WriteFile(dir / "r.xml", bytes);
    const auto matches = ParseSongInfo(dir / "r.xml", {u"x", u"y", u"z"});
    // An lrc of at most one unit means only the "u" in the input, or nothing, was taken as a URL.
    for (const auto& m : matches) EXPECT_EQ(m.lrc.size() <= 1, true);
  }
  // A reply file that does not exist gives no matches.
  EXPECT_TRUE(ParseSongInfo(dir / "missing.xml", {}).empty());
}

TEST(LyricService, OversizedRepliesAreCapped) {
  TempDir dir;
  // One huge title shared by a flood of lyric files: a handful of matches with
  // cut texts come out, not one full copy per file.
  std::string reply = "<lyravox><music title=\"" + std::string(1 << 20, 'x') + "\" artist=\"a\" album=\"b\">";
  // Reserving up front keeps 400000 appends from regrowing a string of over a megabyte.
  reply.reserve(reply.size() + 400000 * 7 + 32);
  for (int i = 0; i < 400000; ++i) reply += "<lrc/>\n";
  reply += "</music></lyravox>";
  test::WriteFile(dir / "flood.xml", reply);
  auto matches = ParseSongInfo(dir / "flood.xml", {u"x", u"a", u"b"});
  // At most 200 matches come out, however many lrc elements follow.
  ASSERT_EQ(matches.size(), 200u);
  for (const auto& m : matches) {
    // Texts are cut to 1024 UTF-16 units.
    EXPECT_EQ(m.title, std::u16string(1024, u'x'));
    EXPECT_EQ(m.artist, u"a");
  }
  // The distance looks at the first 256 units of a text.
  EXPECT_EQ(matches[0].title_distance, 255);

  // Cuts never leave half of a surrogate pair; the cap counts across elements.
  std::string pairs;
  // The title is "y" plus 1200 units. Cutting at 1024 would split a pair, so 1023 units are kept.
  // The lrc is 1200 units, and a cut at 1024 falls between pairs.
  for (int i = 0; i < 600; ++i) pairs += "\xF0\x9F\x8E\xB5";  // U+1F3B5, two units each
  reply = "<lyravox><music title=\"y" + pairs + "\" artist=\"\" album=\"\"><lrc url=\"" + pairs + "\"/></music>";
  // 301 music elements give 301 matches before the cap of 200 is applied to the whole reply.
  for (int i = 0; i < 300; ++i) reply += "<music title=\"t\"><lrc url=\"u\"/></music>";
  reply += "</lyravox>";
  test::WriteFile(dir / "pairs.xml", reply);
  matches = ParseSongInfo(dir / "pairs.xml", {u"t", u"", u""});
  ASSERT_EQ(matches.size(), 200u);
  const SongMatch& first = matches.back();  // the far one ranks last
  EXPECT_EQ(first.title.size(), 1023u);
  EXPECT_EQ(first.title.substr(0, 3), u"y\U0001F3B5");
  EXPECT_EQ(first.lrc.size(), 1024u);
  EXPECT_EQ(first.lrc.substr(1022), u"\U0001F3B5");
}

TEST(LyricService, FetchesFromTheServiceAndTheCliPrintsMatches) {
  // Written by the server's threads; declared first so they outlive them.
  std::mutex seen_mutex;
  std::string seen_key, seen_title, seen_mac;
  test::LoopbackServer server;
  server.server().Get("/api/", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(seen_mutex);
    seen_title = req.get_param_value("ti");
    seen_key = req.get_param_value("key");
    seen_mac = req.get_param_value("mac");
    res.set_content(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lyravox>"
        "<music title=\"夜曲\" artist=\"周杰伦\" album=\"十一月的萧邦\"><lrc url=\"http://x/1.lrc\" length=\"10\"/>"
        "<album_pic url=\"http://x/a.jpg\" length=\"5\"/></music>"
        "<music title=\"夜曲二\" artist=\"周杰伦\" album=\"\"><lrc url=\"http://x/2.lrc\" length=\"20\"/></music>"
        "</lyravox>",
        "text/xml");
  });
  server.server().Get("/big/api/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5 << 20, ' '), "text/xml");  // beyond any real reply
  });
  server.Start();
  const std::string base = server.Url("");
  const SongQuery query{u"01. 夜曲 (Live)", u"周杰伦", u""};

  SetServiceBase("");
  // With no base, nothing is sent and the server handler never runs.
  EXPECT_FALSE(FetchSongInfo(query));  // no base, no request
  std::unique_lock lock(seen_mutex);
  EXPECT_TRUE(seen_title.empty());
  lock.unlock();

  SetServiceBase(base);
  auto reply = FetchSongInfo(query);
  SetServiceBase("");
  ASSERT_TRUE(reply);
  // The reply is saved in a temporary file whose name starts with "~LVINF".
  EXPECT_EQ(reply->filename().string().rfind("~LVINF", 0), 0u);
  lock.lock();
  EXPECT_EQ(seen_title, "夜曲");
  EXPECT_EQ(seen_mac, MachineCode());
  // The key is computed from the normalised query, not from the raw title.
  EXPECT_EQ(seen_key, RequestKey({u"夜曲", u"周杰伦", u""}, MachineCode()));
  lock.unlock();
  const auto matches = ParseSongInfo(*reply, query);
  fs::remove(*reply);
  // Both titles are one unit from the cleaned "夜曲 ", so the sums are 1 and 1. The album distances
  // are 0 and 6, which puts "夜曲二" first.
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].title, u"夜曲二");  // equal sums: the closer album first

  // A body of five mebibytes is refused rather than parsed.
  EXPECT_FALSE(FetchSongInfo(query, base + "/big"));

  std::string out;
  const std::string expected =
      "[{\"source\":\"service\",\"title\":\"夜曲二\",\"artist\":\"周杰伦\",\"album\":\"\",\"duration\":null,"
      "\"synced\":true,\"instrumental\":false,\"lrc\":\"http://x/2.lrc\",\"lrc_length\":20,"
      "\"album_pic\":\"\",\"artist_pic\":\"\",\"distance\":[1,0,0]},"
      "{\"source\":\"service\",\"title\":\"夜曲\",\"artist\":\"周杰伦\",\"album\":\"十一月的萧邦\",\"duration\":null,"
      "\"synced\":true,\"instrumental\":false,\"lrc\":\"http://x/1.lrc\","
      "\"lrc_length\":10,\"album_pic\":\"http://x/a.jpg\",\"artist_pic\":\"\",\"distance\":[1,0,6]}]\n";
  // The tool prints the ranked matches as one JSON array and exits with 0. The empty --lrclib
  // leaves the service as the only source.
  ASSERT_EQ(test::RunCli("lyrics-search --title '01. 夜曲 (Live)' --artist 周杰伦 --lrclib '' --service '" + base + "'",
                         &out),
            0);
  EXPECT_EQ(out, expected);
  // Given only a title, the tool exits with 2.
  EXPECT_EQ(test::RunCli("lyrics-search --title x 2>/dev/null", &out), 2);

  // Without --service, the setting in the configuration of the data folder in
  // force is used.
  TempDir data;
  // The current XDG_DATA_HOME value is saved so the environment can be restored at the end.
  const char* had = std::getenv("XDG_DATA_HOME");
  const std::string saved = had ? had : "";
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // No configuration and LRCLIB turned off: no source.
  EXPECT_EQ(test::RunCli("lyrics-search --title x --artist y --lrclib '' 2>/dev/null", &out), 1);
  Configuration config;
  config.options.lrclib_base.clear();
  // The blanks around the configured base are trimmed before it is used, since the output matches
  // the --service run.
  config.options.service_base = U16(" " + base + " ");
  fs::create_directories(data / "Lyravox");
  ASSERT_TRUE(WriteConfigurationFile(data / "Lyravox" / kConfigurationFileName, config));
  EXPECT_EQ(test::RunCli("lyrics-search --title '01. 夜曲 (Live)' --artist 周杰伦", &out), 0);
  EXPECT_EQ(out, expected);
  config.options.service_base.clear();
  ASSERT_TRUE(WriteConfigurationFile(data / "Lyravox" / kConfigurationFileName, config));
  // A configured empty base means no source, so the tool exits with 1 again.
  EXPECT_EQ(test::RunCli("lyrics-search --title x --artist y 2>/dev/null", &out), 1);  // configured empty
  if (had) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace lyravox
