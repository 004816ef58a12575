/*
 * Tests the lyric search dialog logic against a local content server. The fixture points the
 * service base at that server and serves a two-match reply, one lyric file and one picture. Opened
 * URLs go into a vector instead of a browser. Each test drives LyricSearch through SetTypedTexts
 * and then Search, SelectRow, Download or NotFound, and calls WaitForWorkers before it reads
 * CurrentView or CurrentPreview, because answers arrive from worker threads. Holding a server path
 * and releasing it later lets a test look at the state while a request is still running. The last
 * test checks which URLs IsWebUrl accepts.
 */
#include "online/lyric_search.h"

#include <gtest/gtest.h>

#include "lyrics/reference_stores.h"
#include "platform/text/encoding.h"
#include "platform/ui/url_opener.h"
#include "playlist/playlist.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

using test::ContentServer;
using test::OnlineSandbox;

class LyricSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    ResumeOnlineWork();
    SetServiceBase(server_.Url(""));
    const std::string files = server_.Url("/files/");
    // Both music entries share one lyric URL. Only the first has an album picture the server holds
    // and an artist picture it does not, which the preview test relies on.
    server_.Set("/api/",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lyravox>"
                "<music title=\"稻香\" artist=\"周杰伦\" album=\"魔杰座\"><lrc url=\"" + files + "1.lrc\" length=\"9\"/>"
                "<album_pic url=\"" + files + "a.jpg\"/><artist_pic url=\"" + files + "missing.jpg\"/></music>"
                "<music title=\"稻香 (Live)\" artist=\"周杰伦\" album=\"\"><lrc url=\"" + files + "1.lrc\"/></music>"
                "</lyravox>");
    server_.Set("/files/1.lrc", "[00:01.00]x\n");
    server_.Set("/files/a.jpg", "JPEG");
  }
  // Clears the service base so the next test starts with no source until its own SetUp runs.
  void TearDown() override { SetServiceBase(""); }

  OnlineSandbox sandbox_;
  ContentServer server_;
  PreviewFiles previews_;
  std::vector<std::string> opened_;
  // Members are destroyed in reverse order, so search_ and its workers go before previews_, the
  // server and the sandbox they use. The opener records each URL and reports success.
  LyricSearch search_{{}, [this](const std::string& url) {
                        opened_.push_back(url);
                        return true;
                      },
                      &previews_};
};

TEST_F(LyricSearchTest, SearchFillsTheListAndEnablesTheButtons) {
  LyricSearch::View view = search_.CurrentView();
  EXPECT_TRUE(view.search_enabled);
  EXPECT_FALSE(view.download_enabled);

  search_.SetTypedTexts(u"稻香", u"周杰伦");
  // Holding the reply keeps the request pending, so the searching state stays visible until
  // Release.
  server_.Hold("/api/");
  ASSERT_TRUE(search_.Search(u"魔杰座"));
  view = search_.CurrentView();
  EXPECT_EQ(view.text, kSearchingText);
  EXPECT_FALSE(view.search_enabled);
  EXPECT_FALSE(view.download_enabled);
  EXPECT_TRUE(view.not_found_enabled);
  EXPECT_FALSE(search_.Search(u"魔杰座"));  // the button is disabled meanwhile
  server_.Release();
  // The result is only in the view once the worker has finished.
  search_.WaitForWorkers();

  view = search_.CurrentView();
  ASSERT_EQ(view.matches.size(), 2u);
  EXPECT_EQ(view.matches[0].album, u"魔杰座");
  EXPECT_TRUE(view.text.empty());
  EXPECT_TRUE(view.search_enabled);
  EXPECT_TRUE(view.download_enabled);
  // Search was called twice, but only the first call sent a request.
  EXPECT_EQ(server_.Count("/api/"), 1);
  // The query carried the typed texts and the track's album.
  const std::string target = server_.LastTarget("/api/");
  // Query values are sent as percent-encoded UTF-8, so the test looks for the encoded forms.
  EXPECT_NE(target.find("ti=" + PercentEncodeAll(std::u16string_view(u"稻香"))), std::string::npos) << target;
  EXPECT_NE(target.find("al=" + PercentEncodeAll(std::u16string_view(u"魔杰座"))), std::string::npos) << target;

  // "下载" applies the chosen match.
  Playlist list;
  PlaylistEntry entry;
  entry.path = u"/m/a.mp3";
  list.Append(entry, false);
  ReferenceStores stores;
  MatchTargets targets;
  targets.playlist = &list;
  targets.stores = &stores;
  targets.retry_delay_ms = 0;
  // Row 0 is the exact match. A zero retry delay keeps any retries from slowing the test.
  ASSERT_TRUE(search_.Download(0, entry, {true, false, false, false}, targets));
  search_.WaitForWorkers();
  // The lyric is stored as "artist - title.LRC" in the data folder's Lyrics folder and linked to
  // the playlist entry.
  EXPECT_EQ(list.CopyAt(0)->lyrics, u"周杰伦 - 稻香.LRC");
  EXPECT_TRUE(fs::exists(sandbox_.data() / "Lyrics" / "周杰伦 - 稻香.LRC"));
}

TEST_F(LyricSearchTest, NoMatchesChangedTextsAndFailures) {
  // An empty root element is a valid reply with no matches.
  server_.Set("/api/", "<lyravox/>");
  search_.SetTypedTexts(u"x", u"y");
  ASSERT_TRUE(search_.Search(u""));
  search_.WaitForWorkers();
  LyricSearch::View view = search_.CurrentView();
  EXPECT_EQ(view.text, kNothingFoundText);
  EXPECT_TRUE(view.matches.empty());
  EXPECT_FALSE(view.download_enabled);
  EXPECT_TRUE(view.search_enabled);

  // The user typed on while the request ran: its answer is not shown, and
  // the list says why.
  server_.Hold("/api/");
  ASSERT_TRUE(search_.Search(u""));
  // Changing the typed texts after Search but before the reply makes the answer stale.
  search_.SetTypedTexts(u"x2", u"y");
  server_.Release();
  search_.WaitForWorkers();
  view = search_.CurrentView();
  EXPECT_EQ(view.text, kTextsChangedText);
  EXPECT_TRUE(view.search_enabled);

  // A request that fails ends the search too: the list says so and the
  // button works again.
  SetServiceBase(server_.Url("/nothing-here"));
  ASSERT_TRUE(search_.Search(u""));
  search_.WaitForWorkers();
  view = search_.CurrentView();
  EXPECT_EQ(view.text, kNoConnectionText);
  EXPECT_TRUE(view.search_enabled);
  EXPECT_FALSE(view.download_enabled);
  // Restoring the base shows that a failed search leaves nothing stuck.
  SetServiceBase(server_.Url(""));
  server_.Set("/api/", "<lyravox/>");
  ASSERT_TRUE(search_.Search(u""));
  search_.WaitForWorkers();
  EXPECT_EQ(search_.CurrentView().text, kNothingFoundText);

  // Without any source nothing is asked and the list says so at once.
  SetServiceBase("");
  // The request count before the search proves that no request is made without a base.
  const int asked = server_.Total();
  ASSERT_TRUE(search_.Search(u""));
  view = search_.CurrentView();
  // This text is set at once, before any worker is waited for.
  EXPECT_EQ(view.text, kNoSourceText);
  EXPECT_TRUE(view.search_enabled);
  search_.WaitForWorkers();
  EXPECT_EQ(server_.Total(), asked);
}

TEST_F(LyricSearchTest, ResetDropsWhatARunningSearchFinds) {
  search_.SetTypedTexts(u"稻香", u"周杰伦");
  server_.Hold("/api/");
  ASSERT_TRUE(search_.Search(u""));
  // Reset runs while the reply is still held, so the reply arrives afterwards.
  search_.Reset();  // the dialog opened anew
  LyricSearch::View view = search_.CurrentView();
  EXPECT_TRUE(view.search_enabled);
  EXPECT_TRUE(view.text.empty());
  server_.Release();
  // The late reply must not fill the list or set a text after the reset.
  search_.WaitForWorkers();
  view = search_.CurrentView();
  EXPECT_TRUE(view.matches.empty());
  EXPECT_TRUE(view.text.empty());
  EXPECT_TRUE(view.search_enabled);
}

TEST_F(LyricSearchTest, PreviewFilesAreFetchedOncePerUrl) {
  search_.SetTypedTexts(u"稻香", u"周杰伦");
  ASSERT_TRUE(search_.Search(u""));
  search_.WaitForWorkers();
  // Only rows 0 and 1 exist, so row 2 is refused.
  EXPECT_FALSE(search_.SelectRow(2));
  ASSERT_TRUE(search_.SelectRow(0));
  search_.WaitForWorkers();
  LyricSearch::Preview p = search_.CurrentPreview();
  EXPECT_TRUE(p.done);
  EXPECT_EQ(p.row, 0);
  EXPECT_EQ(test::ReadFile(PathFromU16(p.lyrics)), "[00:01.00]x\n");
  EXPECT_EQ(test::ReadFile(PathFromU16(p.album_picture)), "JPEG");
  // A picture the server answers with 404 leaves an empty path.
  EXPECT_TRUE(p.artist_picture.empty());  // 404
  EXPECT_EQ(PathFromU16(p.lyrics).parent_path(), sandbox_.tmp_folder());
  const std::string lrc_name = PathFromU16(p.lyrics).filename().string();
  // Temporary lyric names have the same length as this pattern and end in an upper-case extension.
  EXPECT_EQ(lrc_name.size(), std::string("~LV000000.LRC").size()) << lrc_name;
  EXPECT_EQ(PathFromU16(p.album_picture).extension(), ".JPG");

  // The second row has the same lyric URL; the first row again fetches nothing.
  ASSERT_TRUE(search_.SelectRow(1));
  search_.WaitForWorkers();
  EXPECT_EQ(search_.CurrentPreview().lyrics, p.lyrics);
  ASSERT_TRUE(search_.SelectRow(0));
  search_.WaitForWorkers();
  EXPECT_EQ(server_.Count("/files/1.lrc"), 1);
  EXPECT_EQ(server_.Count("/files/a.jpg"), 1);
  // The lyric and the album picture are the only two files fetched. Clear must delete them from
  // the temporary folder.
  EXPECT_EQ(previews_.Count(), 2u);
  previews_.Clear();
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
}

TEST_F(LyricSearchTest, NotFoundOpensTheUploadPage) {
  search_.SetTypedTexts(u"稻香", u"周杰伦");
  // Before any search NotFound is refused and opens nothing.
  EXPECT_FALSE(search_.NotFound(u"魔杰座"));  // the button is enabled by a search
  ASSERT_TRUE(search_.Search(u"魔杰座"));
  search_.WaitForWorkers();
  ASSERT_TRUE(search_.NotFound(u"魔杰座"));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], UploadPageUrl(server_.Url(""), u"稻香", u"周杰伦", u"魔杰座"));
  EXPECT_TRUE(IsWebUrl(opened_[0]));
  // Without a service base NotFound is refused again, and no second URL is opened.
  SetServiceBase("");
  EXPECT_FALSE(search_.NotFound(u"魔杰座"));
  EXPECT_EQ(opened_.size(), 1u);
}

TEST(UrlOpener, OnlyWebUrlsAreOpened) {
  struct Case {
    const char* url;
    bool web;
  } cases[] = {
      {"http://lyrics.example/userupload/?ti=%61", true},
      {"https://lyrics.example/", true},
      {"HTTP://lyrics.example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"lyrics.example/userupload", false},
      {"http://", false},
      {"", false},
      {"smb://host/share", false},
  };
  // Only http and https URLs with a host pass, whatever the case of the scheme.
  for (const auto& c : cases) EXPECT_EQ(IsWebUrl(c.url), c.web) << c.url;
  // OpenUrlInBrowser applies the same rule and refuses a non-web URL.
  EXPECT_FALSE(OpenUrlInBrowser("file:///etc/passwd"));
}

}  // namespace
}  // namespace lyravox
