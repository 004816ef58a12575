// The PulseAudio renderer against a private server with only a null sink; the
// sound that reached the sink is recorded from its monitor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "engine/audio_graph.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"
#include "wav_util.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

// A pulseaudio daemon of our own on a socket in a temporary folder.
class PrivatePulse {
 public:
  PrivatePulse() {
    home_ = dir_.path() / "home";
    run_ = dir_.path() / "run";
    fs::create_directories(home_);
    fs::create_directories(run_);
    ::chmod(run_.c_str(), 0700);
    socket_ = (dir_.path() / "pa.sock").string();
    const std::string cmd = Env() + " pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit --use-pid-file=yes"
                            " -L 'module-native-protocol-unix auth-anonymous=1 socket=" + socket_ + "'"
                            " -L 'module-null-sink sink_name=nullsink' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    for (int i = 0; i < 300 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running_ = fs::exists(socket_);
  }
  ~PrivatePulse() { Kill(); }
  void Kill() {
    if (running_) std::system((Env() + " pulseaudio --kill >/dev/null 2>&1").c_str());
    running_ = false;
  }
  bool running() const { return running_; }
  std::string server() const { return "unix:" + socket_; }

 private:
  std::string Env() const { return "HOME='" + home_.string() + "' XDG_RUNTIME_DIR='" + run_.string() + "'"; }
  test::TempDir dir_;
  fs::path home_, run_;
  std::string socket_;
  bool running_ = false;
};

// Records the null sink's monitor for seconds into 16-bit stereo samples.
class MonitorRecorder {
 public:
  // Records until Finish (at most `limit` seconds, a guard against a stuck parec).
  MonitorRecorder(const std::string& server, double limit) {
    thread_ = std::thread([this, server, limit] {
      const std::string cmd = "timeout " + std::to_string(limit) + " parec --server=" + server +
                              " --device=nullsink.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw 2>/dev/null";
      FILE* p = popen(cmd.c_str(), "r");
      if (!p) return;
      int16_t buf[4096];
      size_t n;
      while ((n = std::fread(buf, 2, 4096, p)) > 0) {
        samples_.insert(samples_.end(), buf, buf + n);
        received_ += static_cast<int64_t>(n);
        const int64_t stop = stop_at_;
        if (stop >= 0 && received_ >= stop) break;
      }
      pclose(p);  // parec ends on its next write into the closed pipe
    });
  }
  // True once the monitor delivers (silence, before anything plays).
  bool Receiving() const { return received_ > 8820; }
  // Ends the recording half a second of sound after now: what the server
  // still held arrives, however late a loaded machine started the recorder.
  std::vector<int16_t> Finish() {
    stop_at_ = received_ + 44100;
    thread_.join();
    return samples_;
  }

 private:
  std::thread thread_;
  std::vector<int16_t> samples_;
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> stop_at_{-1};
};

bool WaitReal(const std::function<bool()>& pred, int limit_ms) {
  for (int i = 0; i < limit_ms / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// What `pactl list` says of the server's sinks or sink inputs: per object,
// its numbers by label ("Buffer Latency", "Sink Latency", "Volume" as dB,
// "configured" latency of a sink), all in usec or dB.
std::vector<std::map<std::string, double>> ServerObjects(const std::string& server, const std::string& what) {
  std::vector<std::map<std::string, double>> objects;
  FILE* p = popen(("LC_ALL=C pactl --server=" + server + " list " + what + " 2>/dev/null").c_str(), "r");
  if (!p) return objects;
  static const std::regex usec(R"(^\s*(Buffer Latency|Sink Latency):\s*([0-9.]+) usec)");
  static const std::regex configured(R"(^\s*Latency:.*configured ([0-9.]+) usec)");
  static const std::regex volume(R"(^\s*Volume:.*?/\s*(-?[0-9.]+|-inf) dB)");
  char line[1024];
  std::smatch m;
  while (std::fgets(line, sizeof line, p)) {
    const std::string text = line;
    if (text.rfind("Sink", 0) == 0) objects.emplace_back();
    if (objects.empty()) continue;
    if (std::regex_search(text, m, usec)) objects.back()[m[1]] = std::stod(m[2]);
    else if (std::regex_search(text, m, configured)) objects.back()["configured"] = std::stod(m[1]);
    else if (std::regex_search(text, m, volume)) objects.back()["dB"] = m[1] == "-inf" ? -1e9 : std::stod(m[1]);
  }
  pclose(p);
  return objects;
}

bool HavePactl() { return std::system("command -v pactl >/dev/null 2>&1") == 0; }

// The stream keeps half a second on the server, which then plays its sink
// far ahead and wakes seldom; what is heard is still exact: the frames
// written minus what the server says it holds.
TEST(PulseOutput, ADeepBufferStillGivesTheExactPosition) {
  PrivatePulse pulse;
  if (!pulse.running() || !HavePactl()) GTEST_SKIP() << "a private pulseaudio server (with pactl) could not be started here";
  ::setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  std::unique_ptr<AudioSink> sink = CreatePulseSink();
  ASSERT_TRUE(sink->Open({44100, 2, 16}));
  EXPECT_GE(sink->ChunkMs(), 200) << "large, rare writes";
  const test::Pcm pcm = test::Tone(44100, 2, 1.5, 440);
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.samples.data());
  // Two writes: the second waits for room, so the server holds a full buffer after it.
  ASSERT_TRUE(sink->Write(bytes, 22050));
  ASSERT_TRUE(sink->Write(bytes + 22050 * 4, pcm.frames() - 22050));
  const int64_t before = sink->HeardFrames();
  const auto inputs = ServerObjects(pulse.server(), "sink-inputs");
  const int64_t after = sink->HeardFrames();
  const auto sinks = ServerObjects(pulse.server(), "sinks");
  ASSERT_EQ(inputs.size(), 1u);
  ASSERT_EQ(sinks.size(), 1u);
  const double held_us = inputs[0].at("Buffer Latency") + inputs[0].at("Sink Latency");
  EXPECT_GE(held_us, 250000) << "the server holds a deep buffer";
  EXPECT_GE(sinks[0].at("configured"), 200000) << "the server's sink plays far ahead";
  const double expected = static_cast<double>(pcm.frames()) - held_us * 44100 / 1e6;
  const double slack = 0.02 * 44100;  // the server's own timing reports
  EXPECT_GE(expected, static_cast<double>(before) - slack);
  EXPECT_LE(expected, static_cast<double>(after) + slack);
  EXPECT_LT(after, pcm.frames());
  sink->Close();
  ::unsetenv("PULSE_SERVER");
}

// Volume is the server's stream volume: a change applies to what it holds
// already instead of waiting behind half a second of scaled samples; a pause
// (a flush) leaves nothing queued there.
TEST(PulseOutput, VolumeAndPauseReachWhatTheServerHolds) {
  PrivatePulse pulse;
  if (!pulse.running() || !HavePactl()) GTEST_SKIP() << "a private pulseaudio server (with pactl) could not be started here";
  ::setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  test::TempDir dir;
  const std::string file = (dir / "tone.wav").string();
  test::WriteWav(file, test::Tone(44100, 2, 4.0, 440));
  AudioOutput output(RealClock(), CreatePulseSink());
  AudioGraph graph(RealClock(), output);
  ASSERT_TRUE(graph.Open(Utf8ToUtf16(file), u""));
  graph.SetVolume(0);
  graph.Run();
  ASSERT_TRUE(WaitReal([&] { return graph.Position() > 3000000; }, 5000));
  auto input = [&] {
    const auto inputs = ServerObjects(pulse.server(), "sink-inputs");
    return inputs.size() == 1 ? inputs[0] : std::map<std::string, double>{};
  };
  EXPECT_NEAR(input()["dB"], 0.0, 0.01);
  for (const int32_t v : {-1200, -3000, 0}) {
    graph.SetVolume(v);
    EXPECT_TRUE(WaitReal([&] { return std::abs(input()["dB"] - v / 100.0) < 0.05; }, 2000))
        << v << " is not the stream's volume: " << input()["dB"];
  }
  graph.SetVolume(-10000);
  EXPECT_TRUE(WaitReal([&] { return input()["dB"] < -200; }, 2000)) << "muted";
  EXPECT_GT(input()["Buffer Latency"], 50000) << "half a second is queued while playing";
  graph.Stop();  // pause: what the server holds is dropped
  EXPECT_TRUE(WaitReal([&] { return input().count("Buffer Latency") && input()["Buffer Latency"] == 0; }, 2000))
      << input()["Buffer Latency"];
  ::unsetenv("PULSE_SERVER");
}

TEST(PulseOutput, PlaysToAPulseAudioServer) {
  PrivatePulse pulse;
  if (!pulse.running()) GTEST_SKIP() << "a private pulseaudio server could not be started here";
  ::setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  test::TempDir dir;
  const std::string file = (dir / "tone.wav").string();
  test::WriteWav(file, test::Tone(44100, 2, 1.0, 440, 12000));

  MonitorRecorder recorder(pulse.server(), 30.0);
  ASSERT_TRUE(WaitReal([&] { return recorder.Receiving(); }, 3000)) << "parec records nothing";
  {
    AudioOutput output(RealClock(), CreatePulseSink());
    AudioGraph graph(RealClock(), output);
    ASSERT_TRUE(graph.Open(Utf8ToUtf16(file), u""));
    graph.SetVolume(0);
    graph.Run();
    int64_t last = 0;
    bool monotonic = true;
    ASSERT_TRUE(WaitReal([&] {
      const int64_t p = graph.Position();
      monotonic = monotonic && p >= last;
      last = p;
      return graph.IsComplete();
    }, 5000));
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(graph.Position(), 10000000);
    EXPECT_FALSE(graph.DeviceFailed());
    EXPECT_EQ(output.SinkKind(), "pulse");
  }
  const std::vector<int16_t> rec = recorder.Finish();
  // The tone arrived: from its first to its last loud sample it is 440 Hz.
  ASSERT_GT(rec.size(), 44100u) << "nothing recorded";
  int64_t first = -1, last = -1;
  for (size_t i = 0; i < rec.size(); i += 2) {
    if (std::abs(rec[i]) > 3000) {
      if (first < 0) first = static_cast<int64_t>(i / 2);
      last = static_cast<int64_t>(i / 2);
    }
  }
  ASSERT_GE(first, 0) << "silence recorded";
  const double seconds = static_cast<double>(last - first) / 44100;
  EXPECT_GT(first, 0) << "the recording began after the tone";
  EXPECT_GT(seconds, 0.95);
  int64_t crossings = 0;
  for (int64_t f = first + 1; f <= last; ++f) {
    if ((rec[static_cast<size_t>(2 * f)] < 0) != (rec[static_cast<size_t>(2 * f - 2)] < 0)) ++crossings;
  }
  EXPECT_NEAR(crossings / 2.0 / seconds, 440, 10);
  ::unsetenv("PULSE_SERVER");
}

TEST(PulseOutput, AVanishedServerStopsPlaybackAndANewOneServesAgain) {
  test::TempDir dir;
  const std::string file = (dir / "tone.wav").string();
  test::WriteWav(file, test::Tone(44100, 2, 4.0, 330));
  auto pulse = std::make_unique<PrivatePulse>();
  if (!pulse->running()) GTEST_SKIP() << "a private pulseaudio server could not be started here";
  ::setenv("PULSE_SERVER", pulse->server().c_str(), 1);
  AudioOutput output(RealClock(), CreatePulseSink());
  AudioGraph graph(RealClock(), output);
  ASSERT_TRUE(graph.Open(Utf8ToUtf16(file), u""));
  graph.Run();
  ASSERT_TRUE(WaitReal([&] { return graph.Position() > 0; }, 3000));
  pulse->Kill();
  EXPECT_TRUE(WaitReal([&] { return graph.DeviceFailed(); }, 5000));
  graph.Stop();

  pulse = std::make_unique<PrivatePulse>();
  ASSERT_TRUE(pulse->running());
  ::setenv("PULSE_SERVER", pulse->server().c_str(), 1);
  graph.Run();
  const int64_t from = graph.Position();
  EXPECT_TRUE(WaitReal([&] { return graph.Position() > from + 2000000; }, 5000))
      << from << " " << graph.Position() << " " << graph.DeviceFailed() << " " << graph.IsRunning();
  EXPECT_FALSE(graph.DeviceFailed());
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace lyravox
