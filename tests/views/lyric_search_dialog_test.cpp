// The lyric search dialog against a loopback service: the fields, the states
// of its buttons while a search runs and after it, selecting and previewing a
// match, Escape. Headless (offscreen Qt).
#include "views/info/lyric_search_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/edit_box.h"
#include "gui/gui_tick.h"
#include "gui/text_button.h"
#include "gui/window_snapshots.h"
#include "online/lrclib_client.h"
#include "online/lyric_service.h"
#include "online/online_settings.h"
#include "platform/clock.h"
#include "platform/ui/ui_loop.h"
#include "tests/gui_ticks.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class LyricSearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ProcessUiEvents();
    SetGuiClock(&clock_);
    ResumeOnlineWork();
    SetServiceBase(server_.Url(""));
    SetLrclibBase("");
    const std::string files = server_.Url("/files/");
    server_.Set("/api/",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lyravox>"
                "<music title=\"稻香\" artist=\"周杰伦\" album=\"魔杰座\"><lrc url=\"" + files + "1.lrc\" length=\"1234\"/>"
                "<album_pic url=\"" + files + "a.jpg\"/></music>"
                "<music title=\"稻香 (Live)\" artist=\"周杰伦\" album=\"\"><lrc url=\"" + files + "2.lrc\" length=\"99\"/></music>"
                "</lyravox>");
    server_.Set("/files/1.lrc", "[00:01.00]对这个世界如果你有太多的抱怨\n[00:05.00]跌倒了就不敢继续往前走\n");
    server_.Set("/files/2.lrc", "[00:01.00]x\n");
    track_.path = u"/m/稻香.mp3";
    track_.title = u"稻香";
    track_.artist = u"周杰伦";
    track_.album = u"魔杰座";
  }
  void TearDown() override {
    SetServiceBase("");
    SetLrclibBase("");
    SetGuiClock(nullptr);
  }
  // Lets the workers finish and the dialog take what they posted.
  void Settle(LyricSearchDialog& d) {
    d.search().WaitForWorkers();
    DispatchMessages();
    d.Refresh();
  }

  test::OnlineSandbox sandbox_;
  test::ContentServer server_;
  SimulatedClock clock_{1'000'000'000};
  TrackItem track_;
};

TEST_F(LyricSearchDialogTest, SearchSelectPreviewAndEscape) {
  LyricSearchDialog dialog;
  dialog.OpenFor(nullptr, track_);
  EXPECT_TRUE(dialog.IsVisible());
  EXPECT_EQ(dialog.screen_rect().w, LyricSearchDialog::kWidth);
  EXPECT_EQ(dialog.screen_rect().h, LyricSearchDialog::kHeight);
  EXPECT_EQ(dialog.title_box().text(), u"稻香");
  EXPECT_EQ(dialog.artist_box().text(), u"周杰伦");
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_FALSE(dialog.download_button().enabled);
  EXPECT_FALSE(dialog.not_found_button().enabled);

  // While the service answers: searching, search and download off, not-found on.
  server_.Hold("/api/");
  dialog.Search();
  EXPECT_EQ(dialog.search().CurrentView().text, kSearchingText);
  EXPECT_FALSE(dialog.search_button().enabled);
  EXPECT_FALSE(dialog.download_button().enabled);
  EXPECT_TRUE(dialog.not_found_button().enabled);
  server_.Release();
  Settle(dialog);
  ASSERT_EQ(dialog.search().CurrentView().matches.size(), 2u);
  EXPECT_TRUE(dialog.search_button().enabled);
  // The query took the typed texts and the track's album.
  EXPECT_NE(server_.LastTarget("/api/").find("al="), std::string::npos);
  // Download waits for a chosen row.
  EXPECT_FALSE(dialog.download_button().enabled);
  dialog.SelectRow(0);
  Settle(dialog);
  EXPECT_EQ(dialog.selected_row(), 0);
  EXPECT_TRUE(dialog.download_button().enabled);
  EXPECT_TRUE(dialog.search().CurrentPreview().done);
  EXPECT_FALSE(dialog.search().CurrentPreview().lyrics.empty());
  test::RunGuiTicks(clock_, 60);  // past the opening
  const char* keep = std::getenv("LYRAVOX_INFO_PICTURES");
  test::TempDir dir;
  EXPECT_TRUE(WriteWindowPicture(dialog, (keep ? std::filesystem::path(keep) : dir.path()) / "lyric_search.png"));

  // Typing other texts and searching finds nothing: the notice replaces the rows.
  server_.Set("/api/", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lyravox></lyravox>");
  dialog.title_box().SetText(u"没有这首歌");
  dialog.Search();
  Settle(dialog);
  EXPECT_EQ(dialog.search().CurrentView().text, kNothingFoundText);
  EXPECT_FALSE(dialog.download_button().enabled);

  dialog.OnKeyDown(27, 0);
  EXPECT_FALSE(dialog.IsVisible());
}

// With LRCLIB alone (the default of a new configuration): its candidates are
// listed, a failure says so and the button works again, and reopening starts
// afresh.
TEST_F(LyricSearchDialogTest, LrclibCandidatesFailuresAndReopening) {
  SetServiceBase("");
  test::ContentServer lrclib;
  lrclib.Set("/api/search",
             "[{\"id\":1,\"trackName\":\"稻香\",\"artistName\":\"周杰伦\",\"albumName\":\"魔杰座\",\"duration\":223,"
             "\"plainLyrics\":\"对这个世界如果你有太多的抱怨\"},"
             "{\"id\":2,\"trackName\":\"稻香\",\"artistName\":\"周杰伦\",\"albumName\":\"魔杰座\",\"duration\":223,"
             "\"syncedLyrics\":\"[00:01.00]对这个世界如果你有太多的抱怨\\n[00:05.00]跌倒了就不敢继续往前走\"}]");
  SetLrclibBase(lrclib.Url(""));
  track_.time = 223000;
  LyricSearchDialog dialog;
  dialog.OpenFor(nullptr, track_);
  dialog.Search();
  Settle(dialog);
  LyricSearch::View view = dialog.search().CurrentView();
  ASSERT_EQ(view.matches.size(), 2u);
  EXPECT_TRUE(view.matches[0].synced);  // time-tagged first
  EXPECT_EQ(view.matches[0].duration_ms, 223000);
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_FALSE(dialog.not_found_button().enabled);  // LRCLIB has no page for reports
  dialog.SelectRow(0);
  Settle(dialog);
  EXPECT_TRUE(dialog.download_button().enabled);
  EXPECT_EQ(dialog.search().CurrentPreview().lyrics_text, view.matches[0].lyrics_text);
  test::RunGuiTicks(clock_, 60);
  const char* keep = std::getenv("LYRAVOX_INFO_PICTURES");
  test::TempDir dir;
  EXPECT_TRUE(WriteWindowPicture(dialog, (keep ? std::filesystem::path(keep) : dir.path()) / "lyric_search_lrclib.png"));

  // Nothing found, then no server: each ends with its notice and the button on.
  lrclib.Set("/api/search", "[]");
  dialog.Search();
  Settle(dialog);
  EXPECT_EQ(dialog.search().CurrentView().text, kNothingFoundText);
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_EQ(dialog.search().CurrentPreview().row, -1);  // the rows' preview went with them
  SetLrclibBase("http://127.0.0.1:" + std::to_string(test::ClosedPort()));
  dialog.Search();
  Settle(dialog);
  EXPECT_EQ(dialog.search().CurrentView().text, kNoConnectionText);
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_FALSE(dialog.download_button().enabled);
  test::RunGuiTicks(clock_, 5);
  EXPECT_TRUE(WriteWindowPicture(dialog, (keep ? std::filesystem::path(keep) : dir.path()) / "lyric_search_offline.png"));

  // Closed while a search waits, and opened again: a fresh dialog.
  SetLrclibBase(lrclib.Url(""));
  lrclib.Hold("/api/search");
  dialog.Search();
  EXPECT_FALSE(dialog.search_button().enabled);
  dialog.Cancel();
  dialog.OpenFor(nullptr, track_);
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_TRUE(dialog.search().CurrentView().text.empty());
  lrclib.Release();
  Settle(dialog);
  EXPECT_TRUE(dialog.search().CurrentView().matches.empty());
  EXPECT_TRUE(dialog.search_button().enabled);
  EXPECT_EQ(dialog.selected_row(), -1);
}

}  // namespace
}  // namespace lyravox
