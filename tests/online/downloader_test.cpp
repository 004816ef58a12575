#include "online/downloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/fs/paths.h"
#include "tests/online/loopback_server.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::FileServer;
using test::TempDir;

std::string Body(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 13) % 26);
  return s;
}

struct Call {
  uint64_t received, expected;
};

// A downloader that records its callback and waits only briefly between attempts.
struct Recorder {
  std::vector<Call> calls;
  std::function<bool(const Call&)> answer = [](const Call&) { return true; };
  Downloader downloader{[this](uint32_t user, uint64_t received, uint64_t expected) {
                          EXPECT_EQ(user, 77u);
                          calls.push_back({received, expected});
                          return answer(calls.back());
                        },
                        77};
  Recorder() {
    downloader.SetRetryDelayMs(10);
    downloader.SetTimeouts(5000, 2000);
  }
};

// The first report that knows the size: the one after the response headers.
size_t FirstWithSize(const std::vector<Call>& calls) {
  size_t i = 0;
  while (i < calls.size() && calls[i].expected == 0) ++i;
  return i;
}

std::string SideOf(const fs::path& target) {
  return test::ReadFile(PathFromU16(Downloader::SideFileName(U16FromPath(target))));
}
bool SideExists(const fs::path& target) {
  return fs::exists(PathFromU16(Downloader::SideFileName(U16FromPath(target))));
}

TEST(Downloader, CompleteDownloadDeletesItsSideFile) {
  FileServer server(Body(50000));
  TempDir dir;
  const fs::path target = dir / "song.lrc";
  Recorder r;
  ASSERT_TRUE(r.downloader.Download(server.Url("/file"), U16FromPath(target)));
  EXPECT_EQ(r.downloader.Error(), 0);
  EXPECT_EQ(test::ReadFile(target), server.body());
  EXPECT_FALSE(SideExists(target));
  EXPECT_EQ(r.downloader.Received(), 50000u);
  EXPECT_EQ(r.downloader.Expected(), 50000u);
  EXPECT_FALSE(r.downloader.Resumed());
  EXPECT_EQ(server.Ranges(), std::vector<std::string>{""});
  // The callback: once opened (0, 0), once the size is known, before each block
  // with the bytes so far, and once more for the read that returns nothing (and
  // while waiting, with the counts as they are).
  ASSERT_GE(r.calls.size(), 50000u / Downloader::kBlockSize + 3);
  EXPECT_EQ(r.calls[0].received, 0u);
  EXPECT_EQ(r.calls[0].expected, 0u);
  const size_t sized = FirstWithSize(r.calls);
  ASSERT_LT(sized, r.calls.size());
  EXPECT_EQ(r.calls[sized].received, 0u);
  EXPECT_EQ(r.calls[sized].expected, 50000u);
  EXPECT_EQ(r.calls.back().received, 50000u);
  for (size_t i = 1; i < r.calls.size(); ++i) {
    EXPECT_LE(r.calls[i].received - r.calls[i - 1].received, Downloader::kBlockSize);
    EXPECT_GE(r.calls[i].received, r.calls[i - 1].received);
  }
}

TEST(Downloader, BodyEndingEarlyIsResumedOnTheNextAttempt) {
  FileServer server(Body(50000));
  server.CutNext({20000});
  TempDir dir;
  const fs::path target = dir / "a.jpg";
  Recorder r;
  ASSERT_TRUE(r.downloader.Download(server.Url("/file"), U16FromPath(target)));
  EXPECT_EQ(test::ReadFile(target), server.body());
  EXPECT_TRUE(r.downloader.Resumed());
  EXPECT_EQ(r.downloader.AttemptCount(), 2);
  const auto ranges = server.Ranges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1], "bytes=20000-");
  EXPECT_FALSE(SideExists(target));
}

TEST(Downloader, OneAttemptWithShortBodyFailsAndKeepsThePartForLater) {
  FileServer server(Body(50000));
  server.CutNext({16384});
  TempDir dir;
  const fs::path target = dir / "b.bin";
  Recorder r;
  r.downloader.SetAttempts(1);
  EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(target)));
  EXPECT_EQ(r.downloader.Error(), Downloader::kAttemptsUsedUp);
  EXPECT_EQ(r.downloader.AttemptCount(), 1);
  const uint64_t kept = fs::file_size(target);
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(test::ReadFile(target), server.body().substr(0, kept));
  // The side file: the total, then the Last-Modified text and its 0 byte.
  EXPECT_EQ(SideOf(target), std::string("\x50\xC3\x00\x00", 4) + server.last_modified + std::string(1, '\0'));
  // The final callback call carries the final counts.
  EXPECT_EQ(r.calls.back().received, kept);

  // A later download resumes from the kept part.
  Recorder again;
  ASSERT_TRUE(again.downloader.Download(server.Url("/file"), U16FromPath(target)));
  EXPECT_TRUE(again.downloader.Resumed());
  EXPECT_EQ(server.Ranges().back(), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(test::ReadFile(target), server.body());
  EXPECT_EQ(again.calls[FirstWithSize(again.calls)].received, kept);  // after the resume checks
}

TEST(Downloader, RefusedResumeStartsOver) {
  struct Case {
    const char* what;
    std::function<void(FileServer&)> change;
  } cases[] = {
      {"server ignores Range", [](FileServer& s) { s.ignore_range = true; }},
      {"Last-Modified changed", [](FileServer& s) { s.SetLastModified("Thu, 02 Jan 2020 00:00:00 GMT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileServer server(Body(30000));
    server.CutNext({10000});
    TempDir dir;
    const fs::path target = dir / "c.bin";
    Recorder first;
    first.downloader.SetAttempts(1);
    ASSERT_FALSE(first.downloader.Download(server.Url("/file"), U16FromPath(target)));
    c.change(server);
    Recorder r;
    ASSERT_TRUE(r.downloader.Download(server.Url("/file"), U16FromPath(target)));
    EXPECT_EQ(test::ReadFile(target), server.body());
    EXPECT_FALSE(r.downloader.Resumed());
    EXPECT_EQ(r.downloader.AttemptCount(), 2);
    const auto ranges = server.Ranges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_NE(ranges[1], "");  // the resume that was refused
    EXPECT_EQ(ranges[2], "");  // then the whole file again
    EXPECT_FALSE(SideExists(target));
  }
}

TEST(Downloader, UrlWithoutScheme) {
  FileServer server(Body(1000));
  TempDir dir;
  Recorder r;
  ASSERT_TRUE(r.downloader.Download("127.0.0.1:" + std::to_string(server.port()) + "/file", U16FromPath(dir / "x")));
  EXPECT_EQ(test::ReadFile(dir / "x"), server.body());
}

TEST(Downloader, ErrorCodes) {
  FileServer server(Body(1000));
  TempDir dir;
  struct Case {
    const char* what;
    std::string url;
    fs::path target;
    int32_t error;
  } cases[] = {
      {"no URL", "", dir / "t", Downloader::kBadArguments},
      {"URL of 4096 bytes", server.Url("/file?" + std::string(4096, 'q')), dir / "t", Downloader::kBadArguments},
      {"no target", server.Url("/file"), fs::path(), Downloader::kBadArguments},
      {"nothing listens", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/file", dir / "t",
       Downloader::kConnectFailed},
      {"status 404", server.Url("/missing"), dir / "t", Downloader::kBadStatus},
      {"target folder missing", server.Url("/file"), dir / "no" / "such" / "t", Downloader::kTargetFailed},
      {"target is a folder", server.Url("/file"), dir.path(), Downloader::kTargetFailed},
      {"local file scheme", "file:///etc/passwd", dir / "t", Downloader::kOpenUrlFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    EXPECT_FALSE(r.downloader.Download(c.url, U16FromPath(c.target)));
    EXPECT_EQ(r.downloader.Error(), c.error);
    EXPECT_EQ(r.downloader.AttemptCount(), c.error == Downloader::kBadArguments || c.error == Downloader::kOpenUrlFailed ? 0 : 1);
    ASSERT_FALSE(r.calls.empty());  // the final report
  }
  EXPECT_FALSE(fs::exists(dir / "t"));

  // The final report answering false turns the error into 0.
  Recorder r;
  r.answer = [&r](const Call&) { return r.calls.size() < 2; };
  EXPECT_FALSE(r.downloader.Download(server.Url("/missing"), U16FromPath(dir / "t")));
  EXPECT_EQ(r.downloader.Error(), 0);
}

TEST(Downloader, CancelFromTheCallback) {
  FileServer server(Body(40000));
  TempDir dir;
  {
    // Cancelled mid-body: false, error 0, the part stays.
    Recorder r;
    r.answer = [](const Call& c) { return c.received < 8192; };
    EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "c1")));
    EXPECT_EQ(r.downloader.Error(), 0);
    EXPECT_EQ(r.downloader.AttemptCount(), 1);
    EXPECT_GE(fs::file_size(dir / "c1"), 8192u);
    EXPECT_LT(fs::file_size(dir / "c1"), 40000u);
    EXPECT_TRUE(SideExists(dir / "c1"));
  }
  {
    // Cancelled at the first report: no request is sent.
    Recorder r;
    r.answer = [](const Call&) { return false; };
    const int before = server.Requests();
    EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "c2")));
    EXPECT_EQ(r.downloader.Error(), 0);
    EXPECT_EQ(server.Requests(), before);
    EXPECT_FALSE(fs::exists(dir / "c2"));
  }
}

TEST(Downloader, StalledServersEndWithAnError) {
  TempDir dir;
  {
    // Accepts and never answers.
    test::SilentServer silent;
    Recorder r;
    r.downloader.SetTimeouts(2000, 300);
    EXPECT_FALSE(r.downloader.Download("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", U16FromPath(dir / "s1")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kNoStatus);
  }
  {
    // Sends part of the body and then nothing: a failed read, so the next
    // attempt would resume; with one attempt that is the end.
    // Declared before the server so they outlive its threads.
    const std::string body = Body(20000);
    std::atomic<bool> release{false};
    test::LoopbackServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= 5000) {
                                   while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   return false;
                                 }
                                 sink.write(body.data() + offset, std::min<size_t>(length, 5000 - offset));
                                 return true;
                               });
    });
    server.Start();
    Recorder r;
    r.downloader.SetTimeouts(2000, 300);
    r.downloader.SetAttempts(1);
    EXPECT_FALSE(r.downloader.Download(server.Url("/slow"), U16FromPath(dir / "s2")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kAttemptsUsedUp);
    EXPECT_EQ(r.downloader.Received(), 5000u);
    release = true;
  }
}

TEST(Downloader, AbortFlagEndsAWaitOnASilentServer) {
  // The stall time-out is far away; only the flag can end this download, and
  // it ends as a cancel. The same flag stops the next attempt before it starts.
  test::SilentServer silent;
  TempDir dir;
  std::atomic<bool> stop{false};
  Recorder r;
  r.downloader.SetTimeouts(60000, 600000);
  r.downloader.SetAbortFlag(&stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  EXPECT_FALSE(r.downloader.Download("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", U16FromPath(dir / "a")));
  stopper.join();
  EXPECT_EQ(r.downloader.Error(), Downloader::kNoError);
  FileServer server(Body(10));
  EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "b")));
  EXPECT_EQ(server.Requests(), 0);
}

// Answers /file with its headers and then holds the body back: the first
// `held` requests until the server goes, later ones get the whole body.
class HoldingServer : public test::LoopbackServer {
 public:
  HoldingServer(std::string body, int held) : state_(std::make_shared<State>()) {
    state_->body = std::move(body);
    state_->held = held;
    // The handlers share the state, so that it outlives a request still held
    // while the server shuts down.
    server().Get("/file", [state = state_](const httplib::Request&, httplib::Response& res) {
      const bool hold = ++state->requests <= state->held;
      res.set_content_provider(state->body.size(), "application/octet-stream",
                               [state, hold](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (hold) {
                                   state->holding = true;
                                   std::unique_lock lock(state->mutex);
                                   state->released.wait(lock, [&] { return state->release; });
                                   return false;  // drop the connection
                                 }
                                 sink.write(state->body.data() + offset, length);
                                 return true;
                               });
    });
    Start();
  }
  ~HoldingServer() {
    {
      std::lock_guard lock(state_->mutex);
      state_->release = true;
    }
    state_->released.notify_all();
  }
  bool Holding() const { return state_->holding; }
  const std::string& body() const { return state_->body; }

 private:
  struct State {
    std::string body;
    int held = 0;
    std::atomic<int> requests{0};
    std::atomic<bool> holding{false};
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
  };
  std::shared_ptr<State> state_;
};

TEST(Downloader, HeadersFollowedBySilenceAreABodyCutShort) {
  TempDir dir;
  {
    // The next attempt fetches the file.
    HoldingServer server(Body(30000), 1);
    Recorder r;
    r.downloader.SetTimeouts(5000, 300);
    ASSERT_TRUE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "h1")));
    EXPECT_EQ(r.downloader.AttemptCount(), 2);
    EXPECT_EQ(test::ReadFile(dir / "h1"), server.body());
    EXPECT_FALSE(SideExists(dir / "h1"));
  }
  {
    // With one attempt: used up, as for any short body; the size is known and
    // the side file stays for a later resume.
    HoldingServer server(Body(30000), 1);
    Recorder r;
    r.downloader.SetTimeouts(5000, 300);
    r.downloader.SetAttempts(1);
    EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "h2")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kAttemptsUsedUp);
    EXPECT_EQ(r.downloader.Expected(), 30000u);
    EXPECT_TRUE(SideExists(dir / "h2"));
  }
}

TEST(Downloader, CancelDoesNotWaitForTheServer) {
  // Servers that keep the connection open and say nothing: only the callback,
  // asked while the transfer waits, can end these downloads before the stall
  // time (far beyond the test) runs out.
  TempDir dir;
  {
    test::SilentServer silent;  // no response at all
    Recorder r;
    r.downloader.SetTimeouts(5000, 120000);
    r.answer = [&r](const Call&) { return r.calls.size() < 2; };
    EXPECT_FALSE(r.downloader.Download("http://127.0.0.1:" + std::to_string(silent.port()) + "/x",
                                       U16FromPath(dir / "c1")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kNoError);
    EXPECT_EQ(r.downloader.AttemptCount(), 1);
  }
  {
    HoldingServer server(Body(30000), 1);  // headers, then nothing
    Recorder r;
    r.downloader.SetTimeouts(5000, 120000);
    r.answer = [&server](const Call&) { return !server.Holding(); };
    EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "c2")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kNoError);
    EXPECT_EQ(r.downloader.AttemptCount(), 1);
  }
  {
    // The pause before a retry asks too.
    FileServer server(Body(30000));
    server.CutNext({1000});
    Recorder r;
    r.downloader.SetRetryDelayMs(120000);
    int after_cut = 0;
    r.answer = [&after_cut](const Call& c) { return c.received < 1000 || ++after_cut < 3; };
    EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "c3")));
    EXPECT_EQ(r.downloader.Error(), Downloader::kNoError);
    EXPECT_EQ(r.downloader.AttemptCount(), 1);
    EXPECT_EQ(server.Requests(), 1);
  }
}

TEST(Downloader, MaxBytesRefusesLargeBodies) {
  FileServer server(Body(100000));
  TempDir dir;
  Recorder r;
  r.downloader.SetMaxBytes(65536);
  EXPECT_FALSE(r.downloader.Download(server.Url("/file"), U16FromPath(dir / "big")));
  EXPECT_EQ(r.downloader.Error(), Downloader::kTooLarge);
}

TEST(Downloader, Cli) {
  FileServer server(Body(3000));
  TempDir dir;
  std::string out;
  ASSERT_EQ(test::RunCli("download '" + server.Url("/file") + "' '" + (dir / "cli.bin").string() + "'", &out), 0);
  EXPECT_EQ(out, "{\"ok\":true,\"error\":0,\"received\":3000,\"expected\":3000,\"resumed\":false}\n");
  EXPECT_EQ(test::ReadFile(dir / "cli.bin"), server.body());
  server.CutNext({1000});
  EXPECT_EQ(test::RunCli("download '" + server.Url("/file") + "' '" + (dir / "cli2.bin").string() + "' --attempts 1 2>/dev/null", &out), 1);
  EXPECT_EQ(out, "{\"ok\":false,\"error\":3,\"received\":1000,\"expected\":3000,\"resumed\":false}\n");
  EXPECT_EQ(test::RunCli("download only-one-argument 2>/dev/null", &out), 2);
  // Without the network module the download fails as one that cannot set the
  // library up, said once on stderr.
  std::string err;
  EXPECT_EQ(test::RunCliWithModulesIn(dir / "no-modules",
                                      "download '" + server.Url("/file") + "' '" + (dir / "cli3.bin").string() + "'", &out,
                                      &err),
            1);
  EXPECT_EQ(out, "{\"ok\":false,\"error\":4,\"received\":0,\"expected\":0,\"resumed\":false}\n");
  EXPECT_EQ(err.find("LyraVox: the network (libcurl) is not available (liblyravox_net.so not found)\n"), 0u) << err;
  EXPECT_FALSE(fs::exists(dir / "cli3.bin"));
}

}  // namespace
}  // namespace lyravox
