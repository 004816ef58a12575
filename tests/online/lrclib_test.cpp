// LRCLIB as a lyric source: reading its answers (and refusing bad ones),
// ranking and choosing candidates, the requests against a loopback server
// (User-Agent, parameters, 404, size cap, redirects, time limits), and the
// automatic download that stores what it chose.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

#include "io/version.h"
#include "lyrics/lrc_parser.h"
#include "lyrics/lyrics.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/reference_stores.h"
#include "online/auto_download.h"
#include "online/lrclib_answer.h"
#include "online/lrclib_client.h"
#include "online/lyric_matching.h"
#include "online/lyric_sources.h"
#include "online/online_settings.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

using test::OnlineSandbox;

constexpr char kSynced[] = "[00:01.00]对这个世界如果你有太多的抱怨\n[00:05.50]跌倒了就不敢继续往前走";

// The fields are spliced in as they are, so callers must pass valid JSON members.
std::string Record(const std::string& fields) { return "{" + fields + "}"; }

// --- reading answers ---------------------------------------------------------------------------

TEST(LrclibAnswer, RecordsAndTheirFields) {
  // The escaped \n becomes a real newline once the JSON is parsed, which is why lyrics_text is
  // compared with a newline.
  const std::string synced_json = "\"[00:01.00]对这个世界\\n[00:05.50]跌倒了\"";
  const auto one = ParseLrclibAnswer(Record(
      "\"id\":3396226,\"trackName\":\"稻香\",\"artistName\":\"周杰伦\",\"albumName\":\"魔杰座\",\"duration\":223.5,"
      "\"instrumental\":false,\"plainLyrics\":\"对这个世界\\n跌倒了\",\"syncedLyrics\":" + synced_json));
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  const SongMatch& m = (*one)[0];
  EXPECT_EQ(m.source, MatchSource::kLrclib);
  EXPECT_EQ(m.lrclib_id, 3396226);
  EXPECT_EQ(m.title, u"稻香");
  EXPECT_EQ(m.artist, u"周杰伦");
  EXPECT_EQ(m.album, u"魔杰座");
  // 223.5 seconds becomes 223500 ms.
  EXPECT_EQ(m.duration_ms, 223500);
  EXPECT_TRUE(m.synced);
  EXPECT_FALSE(m.instrumental);
  EXPECT_EQ(m.lyrics_text, u"[00:01.00]对这个世界\n[00:05.50]跌倒了");

  // One case per record of a search answer: what it becomes, or that it is left out.
  struct Case {
    std::string fields;
    bool kept = false;
    bool synced = false;
    bool instrumental = false;
    // -1 is the parser's value for an unknown length, whether the duration was absent or rejected.
    int32_t duration_ms = -1;
    std::u16string text = u"";
  };
  const std::string names = "\"trackName\":\"t\",\"artistName\":\"a\",";
  // Rules shown by these cases: a record needs a string track name and a non-blank artist, plus
  // usable lyrics or the instrumental flag. Instrumental records carry no text. Durations of 0,
  // below 0 or above 86400 seconds are unknown.
  const Case cases[] = {
      {names + "\"duration\":60,\"plainLyrics\":\"p\",\"syncedLyrics\":null", true, false, false, 60000, u"p"},
      // A synced text without a single time stamp falls back to the plain one.
      {names + "\"plainLyrics\":\"p\",\"syncedLyrics\":\"[xx:yy]no\\n[ar:someone]\"", true, false, false, -1, u"p"},
      {names + "\"syncedLyrics\":\"not lyrics at all\"", false},
      {names + "\"plainLyrics\":\" \\n \"", false},  // blank
      {names + "\"instrumental\":true,\"plainLyrics\":null,\"syncedLyrics\":null", true, false, true, -1, u""},
      {names + "\"instrumental\":true,\"plainLyrics\":\"words\"", true, false, true, -1, u""},
      // Wrong types are absent values.
      {names + "\"instrumental\":\"yes\",\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"duration\":\"223\",\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"syncedLyrics\":5,\"plainLyrics\":[\"p\"]", false},
      {"\"trackName\":7,\"artistName\":\"a\",\"plainLyrics\":\"p\"", false},
      {"\"trackName\":\"t\",\"plainLyrics\":\"p\"", false},
      {"\"trackName\":\"t\",\"artistName\":\"  \",\"plainLyrics\":\"p\"", false},
      // Lengths outside a day, negative or zero are unknown.
      {names + "\"duration\":-5,\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"duration\":0,\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"duration\":1e300,\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"duration\":18446744073709551615,\"plainLyrics\":\"p\"", true, false, false, -1, u"p"},
      {names + "\"duration\":86400,\"plainLyrics\":\"p\"", true, false, false, 86400000, u"p"},
      // NUL characters are dropped.
      {names + "\"plainLyrics\":\"a\\u0000b\"", true, false, false, -1, u"ab"},
  };
  std::string array = "[";
  // The comma is added only once the array holds more than its opening bracket.
  for (const Case& c : cases) array += (array.size() > 1 ? "," : "") + Record(c.fields);
  // The answer as a whole must still parse, so entries that are not objects are skipped instead of
  // failing it.
  array += ",42,\"text\",null,[]]";  // entries that are no record
  const auto all = ParseLrclibAnswer(array);
  ASSERT_TRUE(all);
  // at walks the results in step with the kept cases, so the kept records must come out in the
  // order they were sent.
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    if (!c.kept) continue;
    ASSERT_LT(at, all->size());
    const SongMatch& r = (*all)[at++];
    EXPECT_EQ(r.synced, c.synced);
    EXPECT_EQ(r.instrumental, c.instrumental);
    EXPECT_EQ(r.duration_ms, c.duration_ms);
    EXPECT_EQ(r.lyrics_text, c.text);
  }
  // An extra result would mean a record that should have been dropped was kept.
  EXPECT_EQ(at, all->size());
}

TEST(LrclibAnswer, WhatIsNoAnswer) {
  // Unclosed nesting of 100000 arrays or 50000 objects must be refused without trouble. A record
  // holding just three nested arrays is refused as well, so the accepted nesting depth is small.
  const std::string deep_arrays(100000, '[');
  std::string deep_objects;
  for (int i = 0; i < 50000; ++i) deep_objects += "{\"a\":";
  // kMaxLrclibAnswerBytes spaces plus the two brackets is two bytes over the cap.
  const std::string too_big = "[" + std::string(kMaxLrclibAnswerBytes, ' ') + "]";
  const std::string not_answers[] = {
      "",       "nul",   "42",  "\"text\"", "null", "true", "{\"trackName\":\"t\"", "[{}", "{} {}",
      "\xff\xfe[]",                                    // not UTF-8
      "[{\"trackName\":\"\xc3\x28\",\"artistName\":\"a\"}]",  // a broken UTF-8 sequence in a string
      deep_arrays, deep_objects,
      "[{\"trackName\":\"t\",\"artistName\":\"a\",\"plainLyrics\":\"p\",\"x\":[[[1]]]}]",
      too_big,
  };
  // Only the first 60 characters are printed, so the very large inputs do not flood the failure
  // message.
  for (const std::string& text : not_answers) EXPECT_FALSE(ParseLrclibAnswer(text)) << text.substr(0, 60);
  // Empty answers are answers.
  EXPECT_EQ(ParseLrclibAnswer("[]")->size(), 0u);
  // A lone object without record fields is also an empty answer, and surrounding spaces are
  // allowed.
  EXPECT_EQ(ParseLrclibAnswer(" {} ")->size(), 0u);
}

TEST(LrclibAnswer, TheLyricFileOfACandidate) {
  SongMatch m;
  m.title = u"稻香";
  m.artist = u"周杰[伦]";
  m.album = u"魔杰座\r\n[00:00.00]x";
  m.lyrics_text = u"[00:01.00]一\r\n[00:02.00]二\n";
  // Brackets, CR and LF are removed from tag values so they can neither close the tag nor start a
  // new line. The album above becomes 魔杰座00:00.00x, and CRLF in the lyrics becomes LF.
  EXPECT_EQ(LyricFileText(m), "[ti:稻香]\n[ar:周杰伦]\n[al:魔杰座00:00.00x]\n[00:01.00]一\n[00:02.00]二\n");
  // Only timing tags count; ti or ar tags alone do not.
  EXPECT_TRUE(HasTimeTags(u"[ti:x]\n[00:01.00]a"));
  EXPECT_FALSE(HasTimeTags(u"[ti:x]\nplain words\n[ar:y]"));
}

// --- ranking and choosing --------------------------------------------------------------------

SongMatch Candidate(std::u16string title, std::u16string artist, int32_t duration_ms, bool synced,
                    bool instrumental = false) {
  SongMatch m;
  m.source = MatchSource::kLrclib;
  m.title = std::move(title);
  m.artist = std::move(artist);
  m.duration_ms = duration_ms;
  m.synced = synced;
  m.instrumental = instrumental;
  // Instrumental candidates get no text. Others get one line, with a time tag when synced.
  if (!instrumental) m.lyrics_text = synced ? u"[00:01.00]x" : u"x";
  return m;
}

TEST(LyricMatching, NamesAreFoldedBeforeTheyAreCompared) {
  // Full-width letters and spaces, traditional against simplified characters, a leading track
  // number and a bracketed suffix all fold to the same name.
  EXPECT_EQ(FoldedName(u"ＡＢＣ　ｄｅｆ"), FoldedName(u"abc def"));
  EXPECT_EQ(FoldedName(u"周杰倫"), FoldedName(u"周杰伦"));
  EXPECT_EQ(FoldedName(u"01. 稻香 (Live)"), FoldedName(u"稻香"));
  EXPECT_NE(FoldedName(u"稻香"), FoldedName(u"晴天"));
  // The tolerance is 2000 ms: 223000 against 225000 is inside it and 225001 is not. Unknown
  // lengths never match, not even each other.
  EXPECT_TRUE(SameDuration(223000, 225000));
  EXPECT_FALSE(SameDuration(223000, 225001));
  EXPECT_FALSE(SameDuration(-1, -1));
}

TEST(LyricMatching, TimeTagsThenLengthThenNamesAndInstrumentalIsAMiss) {
  const SongQuery query{u"稻香", u"周杰伦", u""};
  const int32_t length = 223000;
  struct Case {
    const char* what;
    std::vector<SongMatch> candidates;
    int ranked_first;  // index into candidates
    int chosen;        // -1: nothing
  };
  // Ranking puts time-tagged lyrics first, then a length within the tolerance, then matching
  // names. Choosing also refuses another song, refuses another artist unless the length matches,
  // and turns an instrumental top pick into no result.
  const Case cases[] = {
      {"time-tagged before plain, even of another length",
       {Candidate(u"稻香", u"周杰伦", length, false), Candidate(u"稻香", u"周杰伦", 300000, true)}, 1, 1},
      {"the same length first among time-tagged ones",
       {Candidate(u"稻香", u"周杰伦", 300000, true), Candidate(u"稻香", u"周杰伦", length + 1500, true)}, 1, 1},
      {"the same song before another of the same length",
       {Candidate(u"晴天", u"周杰伦", length, true), Candidate(u"稻香", u"周杰倫", length, true)}, 1, 1},
      {"plain lyrics only when nothing is time-tagged",
       {Candidate(u"稻香", u"周杰伦", length, false), Candidate(u"晴天", u"周杰伦", length, true)}, 1, 0},
      {"an instrumental answer stores nothing", {Candidate(u"稻香", u"周杰伦", length, false, true)}, 0, -1},
      {"instrumental beats plain of another length",
       {Candidate(u"稻香", u"周杰伦", 300000, false), Candidate(u"稻香", u"周杰伦", length, false, true)}, 1, -1},
      {"another song is never stored", {Candidate(u"晴天", u"周杰伦", length, true)}, 0, -1},
      {"an artist under another name with the same length",
       {Candidate(u"稻香", u"Jay Chou", length, true)}, 0, 0},
      {"another artist with another length", {Candidate(u"稻香", u"Jay Chou", 300000, true)}, 0, -1},
      {"full-width and letter case", {Candidate(u"ＤＡＯＸＩＡＮＧ", u"周杰伦", -1, true)}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SongMatch> ranked = c.candidates;
    // A copy is ranked in place, so the expected entries can still be found by their index in
    // candidates.
    RankLrclibMatches(ranked, query, length);
    const SongMatch& expected_first = c.candidates[static_cast<size_t>(c.ranked_first)];
    // Candidates have no ids, so title, length and the synced flag stand for identity.
    EXPECT_EQ(ranked[0].title, expected_first.title);
    EXPECT_EQ(ranked[0].duration_ms, expected_first.duration_ms);
    EXPECT_EQ(ranked[0].synced, expected_first.synced);
    const auto chosen = ChooseLrclibMatch(ranked, query, length);
    ASSERT_EQ(chosen.has_value(), c.chosen >= 0);
    if (chosen) {
      const SongMatch& expected = c.candidates[static_cast<size_t>(c.chosen)];
      EXPECT_EQ(chosen->title, expected.title);
      EXPECT_EQ(chosen->duration_ms, expected.duration_ms);
      EXPECT_EQ(chosen->synced, expected.synced);
    }
  }
  // Full-width titles of the same song are the same song.
  const std::vector<SongMatch> wide = {Candidate(u"ＤＡＯＸＩＡＮＧ", u"ＪＡＹ", -1, true)};
  // Folding makes the full-width title and artist equal to the query's lower-case ones. With both
  // lengths unknown, the names alone decide.
  EXPECT_TRUE(ChooseLrclibMatch(wide, {u"daoxiang", u"jay", u""}, -1));
}

// --- requests -----------------------------------------------------------------------------------

// LRCLIB's two requests on loopback: answers per path (status and body), and
// what each request carried.
class LrclibServer : public test::LoopbackServer {
 public:
  struct Seen {
    std::string path;
    std::map<std::string, std::string> params;
    std::string user_agent;
  };
  LrclibServer() {
    // One handler serves the two API paths and the two redirect paths. A path without a scripted
    // answer gets the LRCLIB-style 404 body.
    for (const char* path : {"/api/search", "/api/get", "/moved", "/elsewhere"}) {
      server().Get(path, [this](const httplib::Request& req, httplib::Response& res) {
        std::pair<int, std::string> answer{404, "{\"code\":404,\"message\":\"Failed to find specified track\"}"};
        {
          std::lock_guard lock(mutex_);
          // Recorded before any answer, so a request that is answered with a redirect still
          // counts.
          Seen seen{req.path, {}, req.get_header_value("User-Agent")};
          for (const auto& [k, v] : req.params) seen.params[k] = v;
          seen_.push_back(std::move(seen));
          if (auto it = answers_.find(req.path); it != answers_.end()) answer = it->second;
        }
        // For a 3xx status the stored body is the Location target, and no body is sent.
        if (answer.first >= 300 && answer.first < 400) {
          res.status = answer.first;
          res.set_header("Location", answer.second);
          return;
        }
        res.status = answer.first;
        res.set_content(answer.second, "application/json");
      });
    }
    Start();
  }
  ~LrclibServer() { Stop(); }
  void Answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, std::move(body)};
  }
  std::vector<Seen> Requests() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::string Base() const { return Url(""); }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::vector<Seen> seen_;
};

// std::to_string prints a double with six decimals, so 223.4 becomes 223.400000, which is still a
// valid JSON number.
std::string SyncedRecord(int id, const std::string& title, const std::string& artist, double seconds) {
  return "{\"id\":" + std::to_string(id) + ",\"trackName\":\"" + title + "\",\"artistName\":\"" + artist +
         "\",\"albumName\":\"魔杰座\",\"duration\":" + std::to_string(seconds) +
         ",\"instrumental\":false,\"plainLyrics\":\"p\",\"syncedLyrics\":\"[00:01.00]对这个世界\\n[00:05.50]跌倒了\"}";
}
// Has no syncedLyrics and an empty album, so it can only ever be a plain candidate.
std::string PlainRecord(int id, const std::string& title, const std::string& artist, double seconds) {
  return "{\"id\":" + std::to_string(id) + ",\"trackName\":\"" + title + "\",\"artistName\":\"" + artist +
         "\",\"albumName\":\"\",\"duration\":" + std::to_string(seconds) + ",\"plainLyrics\":\"只有歌词\"}";
}

class LrclibRequestTest : public testing::Test {
 protected:
  void SetUp() override { ResumeOnlineWork(); }
  OnlineSandbox sandbox_;
  LrclibServer server_;
  const SongQuery query_{u"稻香", u"周杰伦", u"魔杰座"};
};

TEST_F(LrclibRequestTest, SearchThenGetWithTheProgramsNameAndTheSongsFields) {
  // The search has only plain lyrics, so the client goes on to the get request to look for a
  // time-tagged one.
  server_.Answer("/api/search", 200, "[" + PlainRecord(1, "稻香", "周杰伦", 223) + "]");
  server_.Answer("/api/get", 200, SyncedRecord(2, "稻香", "周杰伦", 223.4));
  // The length is in ms; the get request is expected to send 223400 as the whole seconds 223.
  const LrclibReply reply = FindLrclibMatches(server_.Base(), query_, 223400);
  ASSERT_EQ(reply.status, LrclibReply::kFound) << reply.error;
  ASSERT_EQ(reply.matches.size(), 2u);
  EXPECT_TRUE(reply.matches[0].synced);  // the get request's, ranked first
  EXPECT_EQ(reply.matches[0].lrclib_id, 2);

  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/api/search");
  EXPECT_EQ(seen[0].params.at("track_name"), "稻香");
  EXPECT_EQ(seen[0].params.at("artist_name"), "周杰伦");
  EXPECT_EQ(seen[1].path, "/api/get");
  EXPECT_EQ(seen[1].params.at("album_name"), "魔杰座");
  EXPECT_EQ(seen[1].params.at("duration"), "223");
  // Both requests must carry the program's name and version.
  const std::string agent = std::string("LyraVox/") + ProgramVersion() + " (https://lyravox.org/)";
  for (const auto& s : seen) EXPECT_EQ(s.user_agent, agent);

  // A time-tagged candidate of the same song in the search, or an unknown
  // length: no second request.
  server_.Answer("/api/search", 200, "[" + SyncedRecord(3, "稻香", "周杰伦", 223) + "]");
  // The search already holds a time-tagged candidate of the same length, so no get follows. In the
  // next call the length is unknown, so no get request is made either. Two calls with one request
  // each raise the total from two to four.
  EXPECT_EQ(FindLrclibMatches(server_.Base(), query_, 223000).status, LrclibReply::kFound);
  EXPECT_EQ(FindLrclibMatches(server_.Base(), {u"晴天", u"周杰伦", u""}, -1).status, LrclibReply::kFound);
  EXPECT_EQ(server_.Requests().size(), 4u);
}

TEST_F(LrclibRequestTest, NotFoundAndFailures) {
  // An empty search and a 404 from the get request: nothing found, no failure.
  server_.Answer("/api/search", 200, "[]");
  // The empty search leads to a get, which falls to the default 404. That counts as not found,
  // with no error text.
  LrclibReply reply = FindLrclibMatches(server_.Base(), query_, 223000);
  EXPECT_EQ(reply.status, LrclibReply::kNotFound);
  EXPECT_TRUE(reply.error.empty());
  // A 404 from the get request on its own is also not found rather than a failure.
  EXPECT_EQ(FetchLrclib(LrclibGetUrl(server_.Base(), query_, 1000)).status, LrclibReply::kNotFound);

  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {"a server error", 500, "oops", "status 500"},
      {"not JSON", 200, "<html>", "not an LRCLIB answer"},
      {"JSON of another shape", 200, "\"text\"", "not an LRCLIB answer"},
      {"an answer over 1 MiB", 200, "[" + std::string(kMaxLrclibAnswerBytes, ' ') + "]", "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Answer("/api/search", c.status, c.body);
    reply = FindLrclibMatches(server_.Base(), query_, 223000);
    EXPECT_EQ(reply.status, LrclibReply::kFailed);
    EXPECT_NE(reply.error.find(c.error), std::string::npos) << reply.error;
    // A failed request must leave no temporary files behind.
    EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
  }
  // Nothing listens.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
  reply = FindLrclibMatches(closed, query_, 223000);
  EXPECT_EQ(reply.status, LrclibReply::kFailed);
  EXPECT_EQ(reply.error, "cannot connect to the server");
  // An empty base URL fails instead of asking anything.
  EXPECT_EQ(FindLrclibMatches("", query_, 223000).status, LrclibReply::kFailed);
}

TEST_F(LrclibRequestTest, RedirectsStayWithTheHost) {
  // A second server on another port, as the off-host target of the redirects below.
  LrclibServer other;
  other.Answer("/api/search", 200, "[" + SyncedRecord(9, "稻香", "周杰伦", 223) + "]");
  server_.Answer("/elsewhere", 200, "[" + SyncedRecord(5, "稻香", "周杰伦", 223) + "]");
  // Same host and port: followed.
  server_.Answer("/moved", 302, server_.Url("/elsewhere"));
  LrclibReply reply = FetchLrclib(server_.Url("/moved"));
  ASSERT_EQ(reply.status, LrclibReply::kFound) << reply.error;
  EXPECT_EQ(reply.matches[0].lrclib_id, 5);
  // A relative target is the same host too.
  server_.Answer("/moved", 301, "/elsewhere");
  EXPECT_EQ(FetchLrclib(server_.Url("/moved")).status, LrclibReply::kFound);
  // Another port, or the same port under another host name: refused, and never asked.
  for (const std::string& target : {other.Url("/api/search"), "http://localhost:" + std::to_string(server_.port()) +
                                                                   "/elsewhere"}) {
    // Both targets are another host as the client sees it: another port, or the same port under
    // another host name.
    SCOPED_TRACE(target);
    const size_t before = server_.Requests().size();
    server_.Answer("/moved", 307, target);
    reply = FetchLrclib(server_.Url("/moved"));
    EXPECT_EQ(reply.status, LrclibReply::kFailed);
    EXPECT_EQ(reply.error, "the server redirected to another host");
    // Only the redirecting request reaches server_, so exactly one more request is seen there.
    EXPECT_EQ(server_.Requests().size(), before + 1);
  }
  // The off-host target was never contacted.
  EXPECT_TRUE(other.Requests().empty());
  // A loop ends.
  server_.Answer("/moved", 302, "/moved");
  // A redirect to itself must end in failure after a bounded number of hops.
  EXPECT_EQ(FetchLrclib(server_.Url("/moved")).status, LrclibReply::kFailed);
}

TEST_F(LrclibRequestTest, ASilentServerRunsIntoTheTimeLimitsAndTheStopFlag) {
  test::SilentServer silent;
  const std::string base = "http://127.0.0.1:" + std::to_string(silent.port());
  LrclibLimits limits;
  // The connection opens but no byte ever arrives, so the 300 ms stall limit ends the request. The
  // 10 second bound only guards against hanging.
  limits.stall_ms = 300;
  auto started = std::chrono::steady_clock::now();
  LrclibReply reply = FindLrclibMatches(base, query_, 223000, limits);
  EXPECT_EQ(reply.status, LrclibReply::kFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  limits.stall_ms = 60000;
  // With the stall limit raised to a minute, only the 300 ms total limit can end the request, and
  // it has its own error text.
  limits.total_ms = 300;
  reply = FetchLrclib(LrclibSearchUrl(base, query_), limits);
  EXPECT_EQ(reply.status, LrclibReply::kFailed);
  EXPECT_EQ(reply.error, "the server did not answer in time");

  // Shutdown ends a request that would wait for a minute.
  limits.total_ms = 60000;
  // The flag is already set when the request starts, so the request must return well before either
  // one-minute limit.
  std::atomic<bool> abort{true};
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(FetchLrclib(LrclibSearchUrl(base, query_), limits, &abort).status, LrclibReply::kFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
}

TEST_F(LrclibRequestTest, TheCommandLineSearchesAndGets) {
  server_.Answer("/api/search", 200,
                 "[" + PlainRecord(1, "稻香", "周杰伦", 223) + "," + SyncedRecord(2, "稻香", "周杰伦", 223.5) + "]");
  const std::string sources = " --service '' --lrclib '" + server_.Base() + "'";
  std::string out;
  ASSERT_EQ(test::RunCli("lyrics-search --title 稻香 --artist 周杰伦 --duration 223" + sources, &out), 0);
  // Record 2 is listed second in the answer but printed first, because ranking puts the
  // time-tagged candidate first.
  EXPECT_EQ(out.find("[{\"source\":\"lrclib\",\"title\":\"稻香\",\"artist\":\"周杰伦\",\"album\":\"魔杰座\","
                     "\"duration\":223.5,\"synced\":true,\"instrumental\":false,"),
            0u)
      << out;
  EXPECT_NE(out.find("},{\"source\":\"lrclib\",\"title\":\"稻香\",\"artist\":\"周杰伦\",\"album\":\"\","
                     "\"duration\":223,\"synced\":false,"),
            std::string::npos)
      << out;

  // The chosen match as a UTF-8 file.
  const fs::path file = sandbox_.root() / "稻香.lrc";
  // The chosen match is the synced one, so the file carries its album and time tags.
  ASSERT_EQ(test::RunCli("lyrics-get --title 稻香 --artist 周杰伦 --duration 223 --out '" + file.string() + "'" + sources,
                         &out),
            0);
  EXPECT_EQ(test::ReadFile(file), "[ti:稻香]\n[ar:周杰伦]\n[al:魔杰座]\n[00:01.00]对这个世界\n[00:05.50]跌倒了\n");
  EXPECT_EQ(out.find("{\"source\":\"lrclib\""), 0u) << out;

  // Not found, a network error, bad usage.
  server_.Answer("/api/search", 200, "[" + SyncedRecord(3, "晴天", "周杰伦", 269) + "]");
  // Only another song is found, which is never chosen, so the exit status is 1 and the message is
  // not found.
  EXPECT_EQ(test::RunCli("lyrics-get --title 稻香 --artist 周杰伦 --out '" + file.string() + "'" + sources + " 2>&1", &out),
            1);
  EXPECT_EQ(out, "not found\n");
  const std::string closed = " --service '' --lrclib http://127.0.0.1:" + std::to_string(test::ClosedPort());
  EXPECT_EQ(test::RunCli("lyrics-get --title 稻香 --artist 周杰伦 --out '" + file.string() + "'" + closed + " 2>&1", &out),
            1);
  EXPECT_EQ(out, "error: cannot connect to the server\n");
  EXPECT_EQ(test::RunCli("lyrics-search --title 稻香 --artist 周杰伦" + closed + " 2>&1", &out), 1);
  EXPECT_EQ(out, "error: cannot connect to the server\n");
  // Usage errors exit with 2: a missing --out, a duration that is not a number, a negative
  // duration, or a missing title.
  for (const char* bad : {"lyrics-get --title t --artist a", "lyrics-search --title t --artist a --duration soon",
                          "lyrics-search --title t --artist a --duration -3", "lyrics-search --artist a"})
    EXPECT_EQ(test::RunCli(std::string(bad) + sources + " 2>/dev/null", &out), 2) << bad;
  // Having no source at all is not a usage error; it exits with 1.
  EXPECT_EQ(test::RunCli("lyrics-search --title t --artist a --service '' --lrclib '' 2>/dev/null", &out), 1);
  // The file of the earlier success is untouched by the failures.
  EXPECT_EQ(test::ReadFile(file).find("[ti:稻香]"), 0u);
}

// --- the automatic download -------------------------------------------------------------------

class LrclibAutoDownloadTest : public LrclibRequestTest {
 protected:
  void SetUp() override {
    LrclibRequestTest::SetUp();
    SetAutoDownloadEnabled(true);
    SetDownloadOptions({true, true, true, false});
    // An empty service base turns the service off, so only the loopback LRCLIB server is asked.
    SetServiceBase("");
    SetLrclibBase(server_.Base());
  }
  void TearDown() override {
    // Workers are waited for before the bases are cleared, so no download still running sees its
    // source change.
    downloader_.WaitForWorkers();
    SetLrclibBase("");
    SetServiceBase("");
  }
  int AddEntry(const char16_t* path) {
    PlaylistEntry e;
    e.path = path;
    e.title = u"稻香";
    e.artist = u"周杰倫";  // the tag in traditional characters
    e.album = u"魔杰座";
    e.time = 223000;
    e.picture = u"/kept/cover.jpg";
    return list_.Append(e, false);
  }
  PlaylistEntry At(int i) { return *list_.CopyAt(i); }
  MatchTargets Targets() {
    MatchTargets t;
    t.playlist = &list_;
    t.stores = &stores_;
    t.notify = true;
    // No delay between attempts, so WaitForWorkers returns quickly.
    t.retry_delay_ms = 0;
    return t;
  }
  // The file is named from the match's artist and title in simplified characters, not from the
  // tag's traditional ones.
  fs::path Stored() const { return sandbox_.data() / "Lyrics" / "周杰伦 - 稻香.LRC"; }

  test::HeardEvents heard_;
  Playlist list_;
  ReferenceStores stores_;
  Lyrics document_;
  // Declared last, so it is built after document_, list_ and stores_, which it uses, and destroyed
  // before them.
  AutoDownloader downloader_{document_, [this] { return Targets(); }};
};

TEST_F(LrclibAutoDownloadTest, TheChosenLyricsAreStoredLikeTheServices) {
  // Record 3 at 224 s is within the tolerance of 223000 ms and is time-tagged, so it wins over
  // synced record 2 at 300 s and plain record 1.
  server_.Answer("/api/search", 200,
                 "[" + PlainRecord(1, "稻香", "周杰伦", 223) + "," + SyncedRecord(2, "稻香", "周杰伦", 300) + "," +
                     SyncedRecord(3, "稻香", "周杰伦", 224) + "]");
  const int i = AddEntry(u"/m/daoxiang.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(i), false));
  downloader_.WaitForWorkers();
  // The time-tagged candidate of the same length, under the match's names.
  EXPECT_EQ(test::ReadFile(Stored()),
            "[ti:稻香]\n[ar:周杰伦]\n[al:魔杰座]\n[00:01.00]对这个世界\n[00:05.50]跌倒了\n");
  EXPECT_EQ(At(i).lyrics, u"周杰伦 - 稻香.LRC");
  EXPECT_EQ(At(i).picture, u"/kept/cover.jpg");  // LRCLIB has no pictures: the link stays
  TrackItem song = At(i);
  song.title = u"稻香";
  song.artist = u"周杰伦";
  // A lookup by the match's names finds the stored file.
  EXPECT_EQ(stores_.FindLyrics(song), U16FromPath(Stored()));
  EXPECT_EQ(heard_.Take(), std::vector<std::string>{"lyrics"});
  EXPECT_EQ(server_.Requests().size(), 1u);  // the search had it: no get request
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));

  // The file reads back as the document's timed lines.
  LyricsContent content;
  ASSERT_TRUE(ReadLrcSource(U16FromPath(Stored()), {}, content));
  EXPECT_EQ(content.stamps.size(), 2u);
  EXPECT_EQ(content.title, u"稻香");
}

TEST_F(LrclibAutoDownloadTest, TheLyricHolderShowsTheTimedLinesAfterTheDownload) {
  server_.Answer("/api/search", 200, "[" + SyncedRecord(3, "稻香", "周杰伦", 223) + "]");
  const int i = AddEntry(u"/m/song.mp3");
  LyricsHolder holder(document_);
  holder.SetMissingLyricsHandler(
      [this](const TrackItem& track, bool found) { downloader_.OnMissingLyrics(track, found); });
  PlaylistEntry track = At(i);
  // Asking the holder with no lyrics triggers the handler, which starts the download. Nothing is
  // stored yet, so there are no stamps.
  EXPECT_EQ(holder.CurrentLyrics(&track).StampCount(), 0);
  downloader_.WaitForWorkers();
  // What the program does when a lyric file was stored: forget the copy, reload.
  holder.ResetTrackCopy();
  track = At(i);
  EXPECT_EQ(holder.CurrentLyrics(&track).StampCount(), 2);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(LrclibAutoDownloadTest, PlainOnlyWhenNothingIsTimeTaggedAndInstrumentalIsAMiss) {
  server_.Answer("/api/search", 200, "[" + PlainRecord(1, "稻香", "周杰伦", 223) + "]");
  const int plain = AddEntry(u"/m/plain.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(plain), false));
  downloader_.WaitForWorkers();
  // The al tag is empty because the plain record's albumName is empty; the playlist's album is not
  // used.
  EXPECT_EQ(test::ReadFile(Stored()), "[ti:稻香]\n[ar:周杰伦]\n[al:]\n只有歌词\n");
  EXPECT_EQ(server_.Requests().size(), 2u);  // the get request was tried for a time-tagged one
  fs::remove(Stored());

  server_.Answer("/api/search", 200, "[]");
  // The search finds nothing and the get answers with an instrumental record, which stores
  // nothing.
  server_.Answer("/api/get", 200,
                 "{\"id\":7,\"trackName\":\"稻香\",\"artistName\":\"周杰伦\",\"duration\":223,\"instrumental\":true,"
                 "\"plainLyrics\":null,\"syncedLyrics\":null}");
  const int instrumental = AddEntry(u"/m/instrumental.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(instrumental), false));
  downloader_.WaitForWorkers();
  EXPECT_FALSE(fs::exists(Stored()));
  EXPECT_TRUE(At(instrumental).lyrics.empty());
  EXPECT_TRUE(At(instrumental).flag & kFlagLyricDownloadTried);  // remembered like a miss
  // Because the entry is marked as tried, a second attempt for it is declined.
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(instrumental), false));
}

TEST_F(LrclibAutoDownloadTest, TheServiceIsAskedFirstAndLrclibWhenItHasNothing) {
  test::ContentServer service;
  // The service answer points to /1.lrc on the same server, and the file's text is stored there.
  service.Set("/api/", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lyravox><music title=\"稻香\" artist=\"周杰伦\" "
                       "album=\"\"><lrc url=\"" + service.Url("/1.lrc") + "\"/></music></lyravox>");
  service.Set("/1.lrc", "[00:01.00]service\n");
  server_.Answer("/api/search", 200, "[" + SyncedRecord(3, "稻香", "周杰伦", 223) + "]");
  SetServiceBase(service.Url(""));
  const int first = AddEntry(u"/m/first.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(first), false));
  downloader_.WaitForWorkers();
  // The service's file is stored as it was sent, with no tags added, under the same name.
  EXPECT_EQ(test::ReadFile(Stored()), "[00:01.00]service\n");
  // The service had lyrics, so LRCLIB is never asked.
  EXPECT_TRUE(server_.Requests().empty());

  // The service knows nothing: LRCLIB has it.
  service.Set("/api/", "<lyravox/>");
  const int second = AddEntry(u"/m/second.mp3");
  ASSERT_TRUE(downloader_.OnMissingLyrics(At(second), false));
  downloader_.WaitForWorkers();
  EXPECT_EQ(test::ReadFile(Stored()).find("[ti:稻香]"), 0u);
  // One search was enough, since it held a time-tagged candidate of the same length.
  EXPECT_EQ(server_.Requests().size(), 1u);

  // Either source alone is enough to try; none is not.
  SetServiceBase("");
  SetLrclibBase("");
  // With both bases empty, there is nothing to try, so the call returns false.
  EXPECT_FALSE(downloader_.OnMissingLyrics(At(AddEntry(u"/m/third.mp3")), false));
}

TEST(LyricSources, FailedOnlyWhenNoSourceAnswered) {
  ResumeOnlineWork();
  OnlineSandbox sandbox;
  LrclibServer lrclib;
  lrclib.Answer("/api/search", 200, "[]");
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::ClosedPort());
  const SongQuery query{u"x", u"y", u""};
  // An empty list of sources gives no source, not a failure.
  EXPECT_EQ(FindLyricMatches(query, -1, {}, true).status, LyricLookup::kNoSource);
  // One source that cannot be reached and one that answers with nothing give not found, because a
  // source did answer.
  EXPECT_EQ(FindLyricMatches(query, -1, {closed, lrclib.Base()}, true).status, LyricLookup::kNotFound);
  // Only when every source fails is the result a failure, with an error text.
  const LyricLookup failed = FindLyricMatches(query, -1, {closed, closed}, true);
  EXPECT_EQ(failed.status, LyricLookup::kFailed);
  EXPECT_FALSE(failed.error.empty());
}

}  // namespace
}  // namespace lyravox
