/*
 * Tests the usage log and the daily update check against a local content server, inside a sandbox
 * that redirects the data folder and TMPDIR. The text helpers (EventUrl, ClickColoringText,
 * IsBuildStampText, TodayText, UpdateFileUrl) are checked directly on fixed inputs. The fixtures
 * point the service base at the server, queue events or start checks, and wait for the background
 * sender or check to finish before reading the server's counts. An empty service base is what
 * keeps both features from reaching the network.
 */
#include "online/usage_log.h"

#include <gtest/gtest.h>

#include "io/version.h"
#include "config/options.h"
#include "online/lyric_service.h"
#include "online/machine_code.h"
#include "online/online_settings.h"
#include "online/update_check.h"
#include "platform/text/encoding.h"
#include "tests/online/loopback_server.h"
#include "tests/online/online_sandbox.h"

namespace lyravox {
namespace {

using test::ContentServer;
using test::OnlineSandbox;

TEST(UsageLog, EventUrlsAndTexts) {
  const std::u16string text = u"夜 曲";
  // The stamp inside "[ver:...]" is percent-encoded byte by byte, digits included: '0' becomes
  // %30, '/' becomes %2f and ':' becomes %3a. A base that already ends in '/' gets no second
  // slash.
  EXPECT_EQ(EventUrl("http://s.example/", "startapp", nullptr, "06/17/2009 02:14:55", "001122334455"),
            "http://s.example/api/log.php?action=startapp&from=lyravox&mac=001122334455&log=[ver:"
            "%30%36%2f%31%37%2f%32%30%30%39%20%30%32%3a%31%34%3a%35%35]");
  // A base without a trailing slash gets one added. The optional text follows the bracket as
  // percent-encoded UTF-8 bytes: 夜 is %e5%a4%9c and the blank is %20.
  EXPECT_EQ(EventUrl("http://s.example", "clickcoloring", &text, "1", "0"),
            "http://s.example/api/log.php?action=clickcoloring&from=lyravox&mac=0&log=[ver:%31]"
            "%e5%a4%9c%20%e6%9b%b2");
  // Blanks before visible characters become "%20", separators and controls
  // go, then the bracketed part and the leading number are cleaned away (the
  // number's blank has become "%20" by then and stays).
  EXPECT_EQ(ClickColoringText(u"01. Blue Moon (Live)", u"A/C\\D \t"), u"%20Blue%20Moon%20/ACD");
  // With empty title and artist only the "/" between them is left.
  EXPECT_EQ(ClickColoringText(u"", u""), u"/");
}

// Members are built in order, so the sandbox has redirected the data folder before the server and
// log exist. SetUp points the base at the server, whose log endpoint answers "ok".
class UsageLogTest : public testing::Test {
 protected:
  void SetUp() override {
    ResumeOnlineWork();
    SetServiceBase(server_.Url(""));
    server_.Set("/api/log.php", "ok");
  }
  void TearDown() override {
    // Waiting first keeps a send in flight from outliving the server, which is destroyed right
    // after. Clearing the base turns the log off for later tests.
    log_.WaitForSender();
    SetServiceBase("");
  }
  OnlineSandbox sandbox_;
  ContentServer server_;
  UsageLog log_;
};

TEST_F(UsageLogTest, OldestFirstOnePerSendNeverRetried) {
  const std::u16string text = u"t";
  log_.LogEvent("startapp");
  log_.LogEvent("clickcoloring", &text);
  // The front entry is the oldest event, built from the current base, build stamp and machine code
  // exactly as EventUrl builds it.
  ASSERT_EQ(log_.Queued().size(), 2u);
  EXPECT_EQ(log_.Queued().front(), EventUrl(server_.Url(""), "startapp", nullptr, BuildStamp(), MachineCode()));

  // Each SendQueued hands exactly one URL to the sender and returns true when it did, so one of
  // the two stays queued.
  ASSERT_TRUE(log_.SendQueued());
  log_.WaitForSender();
  EXPECT_EQ(server_.Count("/api/log.php"), 1);
  EXPECT_NE(server_.LastTarget("/api/log.php").find("action=startapp&from=lyravox&mac=" + MachineCode() + "&log="),
            std::string::npos);
  ASSERT_EQ(log_.Queued().size(), 1u);

  // A failed send is dropped, not repeated.
  server_.Remove("/api/log.php");
  // The endpoint is gone, so this request fails; it still counts as a hit below and is not put
  // back in the queue.
  ASSERT_TRUE(log_.SendQueued());
  log_.WaitForSender();
  EXPECT_TRUE(log_.Queued().empty());
  EXPECT_EQ(server_.Count("/api/log.php"), 2);
  EXPECT_NE(server_.LastTarget("/api/log.php").find("action=clickcoloring"), std::string::npos);
  EXPECT_FALSE(log_.SendQueued());  // nothing left to send
  // The sender leaves no temporary files behind in the sandbox.
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
}

TEST_F(UsageLogTest, MainLoopTurnsCountTimeAndQueueLimits) {
  // However often the loop turns, the first send waits 31 s from the first
  // turn and the next one a second more; the loop is told how long to sleep.
  const int64_t start = 5000;
  // -1 means nothing is due, so the loop may sleep until woken.
  EXPECT_EQ(log_.MsUntilDue(start), -1);  // nothing queued: sleep until woken
  log_.LogEvent("a");
  log_.LogEvent("b");
  EXPECT_EQ(log_.MsUntilDue(start), 0);  // the first turn starts the count
  // Turns 997 ms apart, all before start + kFirstSendMs, send nothing. The count runs from the
  // first turn, not from the last one.
  for (int64_t t = start; t < start + UsageLog::kFirstSendMs; t += 997) ASSERT_FALSE(log_.OnMainLoopTurn(t));
  // Counting from the first turn at 5000, one second later the wait left is kFirstSendMs - 1000.
  EXPECT_EQ(log_.MsUntilDue(start + 1000), UsageLog::kFirstSendMs - 1000);
  EXPECT_TRUE(log_.OnMainLoopTurn(start + UsageLog::kFirstSendMs));
  log_.WaitForSender();
  // The second send is due kSendEveryMs after the first.
  const int64_t second = start + UsageLog::kFirstSendMs + UsageLog::kSendEveryMs;
  EXPECT_EQ(log_.MsUntilDue(second - 10), 10);
  EXPECT_FALSE(log_.OnMainLoopTurn(second - 1));
  EXPECT_TRUE(log_.OnMainLoopTurn(second));
  log_.WaitForSender();
  EXPECT_EQ(server_.Count("/api/log.php"), 2);
  // Both events have been sent, so there is nothing left to wait for.
  EXPECT_EQ(log_.MsUntilDue(second), -1);

  // Logging kMaxQueued + 10 events leaves the queue capped at kMaxQueued.
  for (size_t i = 0; i < UsageLog::kMaxQueued + 10; ++i) log_.LogEvent("x");
  EXPECT_EQ(log_.Queued().size(), UsageLog::kMaxQueued);

  // Without a service base the log is off.
  UsageLog off;
  SetServiceBase("");
  off.LogEvent("startapp");
  EXPECT_TRUE(off.Queued().empty());
  EXPECT_FALSE(off.SendQueued());
}

TEST(UpdateCheck, StampForm) {
  struct Case {
    std::u16string line;
    bool stamp;
  } cases[] = {
      {u"06/17/2009 02:14:55", true}, {u"06/17/2009 02:14:5", true},   {u"06-17-2009 02:14:55", false},
      {u"06/17/2009T02:14:55", false}, {u"06/17/2009 02:14", false},   {u"", false},
      {u"<html>", false},
  };
  // A stamp has the form MM/DD/YYYY HH:MM:SS; a one-digit last field still passes. Dashes, a 'T'
  // separator, missing seconds, empty text and HTML all fail.
  for (const auto& c : cases) EXPECT_EQ(IsBuildStampText(c.line), c.stamp) << U8(c.line);
  EXPECT_TRUE(IsBuildStampText(Utf8ToUtf16(BuildStamp())));
  // Today is the ten-character date part of that form, with slashes at 2 and 5.
  const std::u16string today = TodayText();
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[2], u'/');
  EXPECT_EQ(today[5], u'/');
  EXPECT_EQ(UpdateFileUrl("http://s.example/"), "http://s.example/update.dat");
}

class UpdateCheckTest : public testing::Test {
 protected:
  // Zero delays let a check run at once. Because the stored date differs from today, the check is
  // allowed to start.
  UpdateCheck::Request Request() {
    UpdateCheck::Request r;
    r.base = server_.Url("");
    r.stored_date = u"01/01/2000";
    r.today = u"06/18/2009";
    r.own_stamp = "06/17/2009 02:14:55";
    r.delay_ms = 0;
    r.retry_delay_ms = 0;
    return r;
  }
  // Runs one check against an update file; the date to store, if any.
  std::optional<std::u16string> Check(const std::string& file) {
    server_.Set("/update.dat", file);
    // A refused start returns a text no stored date can equal, so the comparison in the caller
    // fails visibly.
    if (!check_.Start(Request())) return std::u16string(u"not started");
    check_.Wait();
    return check_.TakeNotice();
  }
  OnlineSandbox sandbox_;
  ContentServer server_;
  UpdateCheck check_;
};

TEST_F(UpdateCheckTest, OnlyAnotherStampRaisesTheFlag) {
  EXPECT_EQ(Check("06/17/2009 02:14:55\r\n"), std::nullopt);  // our own build
  // A first line that is not a stamp gives no notice, even when a stamp follows it.
  EXPECT_EQ(Check("not a stamp\n06/18/2009 10:00:00\n"), std::nullopt);
  EXPECT_EQ(Check(""), std::nullopt);
  EXPECT_EQ(Check(std::string("\xFF\xFE", 2)), std::nullopt);
  // Any other stamp on the first line yields the request's today as the date to store.
  EXPECT_EQ(Check("07/01/2009 09:00:00\nnotes"), u"06/18/2009");
  EXPECT_FALSE(check_.UpdateFlag());  // taken
  // All five checks downloaded the file. The stored date stays 01/01/2000, so the once-a-day rule
  // never refused one.
  EXPECT_EQ(server_.Count("/update.dat"), 5);
  EXPECT_TRUE(fs::is_empty(sandbox_.tmp_folder()));
}

TEST_F(UpdateCheckTest, OnceADayAndNeverWithoutBase) {
  UpdateCheck::Request r = Request();
  r.stored_date = r.today;  // today was handled
  EXPECT_FALSE(check_.Start(r));
  r = Request();
  r.base.clear();
  EXPECT_FALSE(check_.Start(r));
  check_.Wait();
  // Neither refused start reached the server.
  EXPECT_EQ(server_.Total(), 0);
  // A missing update file is silent.
  ASSERT_TRUE(check_.Start(Request()));
  check_.Wait();
  EXPECT_FALSE(check_.UpdateFlag());
  EXPECT_EQ(server_.Count("/update.dat"), 1);
}

TEST_F(UpdateCheckTest, TheMainLoopStoresTheDateAndPostsTheNotice) {
  test::HeardEvents heard;
  const std::u16string saved_date = TheOptions().update_date;
  SetServiceBase(server_.Url(""));
  server_.Set("/update.dat", "01/01/1999 00:00:00\n");
  // A stored date older than today lets StartUpdateCheck run.
  TheOptions().update_date = u"01/01/1999";
  ResumeOnlineWork();
  StartUpdateCheck();  // waits a second before it asks
  UpdateCheck::Instance().Wait();
  SetServiceBase("");
  // The first poll reports the notice, stores TodayText in the options and posts NewVersionFound.
  // A second poll finds nothing.
  EXPECT_TRUE(PollUpdateNotice());
  EXPECT_EQ(TheOptions().update_date, TodayText());
  EXPECT_FALSE(PollUpdateNotice());
  EXPECT_EQ(heard.Take(), std::vector<std::string>{"new version"});
  // The options are process-wide, so the saved date is put back.
  TheOptions().update_date = saved_date;
}

}  // namespace
}  // namespace lyravox
