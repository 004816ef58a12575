// Decoding speed per format: the whole file through DecoderSource (our reader,
// the decoder's PCM block, the 65536-byte buffers) against the bare library
// decoding the same file its own way. Compare the CPU time of BM_Own/<format>
// with BM_Bare/<format>; the aim is no more than 10% over the bare decoder.
// Formats we decode through FFmpeg (Monkey's Audio, TTA, TAK) and MP4 are
// measured against `ffmpeg -benchmark -f null`, its user time of the decoding
// loop (MP4 there with FFmpeg's own AAC decoder).
//
// The inputs are a 30-second stereo piece encoded once into a folder under
// $TMPDIR by the encoders the fixtures use; Monkey's Audio and TAK, which
// nothing here can encode, use the committed samples.
#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>
#include <mpc/mpcdec.h>
#include <mpg123.h>
#include <neaacdec.h>
#include <vorbis/vorbisfile.h>
#include <wavpack/wavpack.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/decoder_source.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

// The static lambda runs once, on the first call: it creates the folder and points the data root
// at its data subfolder before any input is made or decoded.
fs::path Folder() {
  static const fs::path folder = [] {
    fs::path f = TempFolder() / "lyravox-bench-decoders";
    fs::create_directories(f);
    SetDataRoot(f / "data");
    return f;
  }();
  return folder;
}

// The input of a format, made on first use.
fs::path Input(const std::string& ext) {
  // Monkey's Audio and TAK come from the committed samples, so neither the bench folder nor any
  // encoder is touched for them.
  if (ext == "ape") return fs::path(LYRAVOX_TEST_DATA) / "audio/mac399-stereo16-notags.ape";
  if (ext == "tak") return fs::path(LYRAVOX_TEST_DATA) / "audio/silence-44-s.tak";
  fs::path dir = Folder();
  fs::path wav = dir / "piece.wav";
  // Each command's output is discarded, and no call here checks the boolean result, so a failed
  // encode only shows when the file is later opened or decoded.
  auto run = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; };
  // The 30-second source WAV is generated once per temp folder and reused by every encoder below.
  if (!fs::exists(wav))
    run("ffmpeg -nostdin -y -f lavfi -i 'aevalsrc=0.3*sin(2*PI*(200+40*t)*t)+0.05*random(0)|0.3*sin(2*PI*(700-9*t)*t):s=44100:d=30' "
        "-c:a pcm_s16le '" + wav.string() + "'");
  fs::path out = dir / ("piece." + ext);
  // An encoded input already present is returned as is, so it is never rebuilt from a newer WAV.
  if (fs::exists(out)) return out;
  std::string w = "'" + wav.string() + "'", o = "'" + out.string() + "'";
  if (ext == "mp3") run("lame --quiet -b 192 " + w + " " + o);
  if (ext == "ogg") run("oggenc --quiet -q 5 -o " + o + " " + w);
  if (ext == "flac") run("flac --silent -f -o " + o + " " + w);
  if (ext == "wv") run("wavpack -q -y " + w + " -o " + o);
  if (ext == "mpc") run("mpcenc --silent --overwrite " + w + " " + o);
  // aac is a raw ADTS stream for BareAdts, which decodes frame by frame; m4a is the same encode in
  // an MP4 container, which kFormats measures through ffmpeg.
  if (ext == "aac") run("ffmpeg -nostdin -y -i " + w + " -c:a aac -b:a 192k -f adts " + o);
  if (ext == "m4a") run("ffmpeg -nostdin -y -i " + w + " -c:a aac -b:a 192k " + o);
  if (ext == "tta") run("ffmpeg -nostdin -y -i " + w + " -c:a tta " + o);
  return out;
}

// Each iteration opens a fresh DecoderSource and drains it, so opening counts in the time; the
// sample of kSourceBufferSize bytes is allocated once and reused.
void Own(benchmark::State& state, const std::string& ext) {
  fs::path path = Input(ext);
  MediaSample sample(kSourceBufferSize);
  int64_t bytes = 0;
  for (auto _ : state) {
    HRESULT hr = kEFail;
    StreamInfo info;
    // hr starts as kEFail, so it reads as failed unless the constructor sets it otherwise.
    DecoderSource source(&hr, &info, U16FromPath(path));
    if (Failed(hr)) {
      state.SkipWithError("cannot open");
      return;
    }
    while (true) {
      // Reset before every fill so ActualDataLength counts only this block; any result other than
      // kSOk, end or error alike, ends the file.
      sample.Reset();
      if (source.FillBuffer(&sample) != kSOk) break;
      bytes += sample.ActualDataLength();
    }
  }
  // bytes sums over all iterations, so the reported rate is decoded PCM bytes per second of
  // measured time.
  state.SetBytesProcessed(bytes);
}

// ---- The bare libraries ----

int64_t BareMpeg(const fs::path& path) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_open(h, path.c_str());
  std::vector<unsigned char> buf(65536);
  int64_t total = 0;
  size_t done = 0;
  while (true) {
    // MPG123_NEW_FORMAT may come with no data and keeps reading like MPG123_OK; any other code
    // stops the loop, after the bytes of that last call are counted.
    int r = mpg123_read(h, buf.data(), buf.size(), &done);
    total += int64_t(done);
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(h);
  return total;
}

int64_t BareVorbis(const fs::path& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return 0;
  char buf[4096];
  int64_t total = 0;
  int section = 0;
  long n;
  // Asks for little-endian, 16-bit, signed output; 0 means end of file and negative values are
  // skipped, so only positive counts add to the total.
  while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) != 0)
    if (n > 0) total += n;
  ov_clear(&vf);
  return total;
}

struct FlacSink {
  std::vector<int16_t> pcm;
  int64_t total = 0;
};
// Interleaves each frame into 16-bit samples so the bare path does a comparable conversion; the
// total counts 2 bytes per sample per channel, e.g. a 4096-sample stereo block adds 4096 × 2 × 2 =
// 16384.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data) {
  auto* sink = static_cast<FlacSink*>(data);
  unsigned n = frame->header.blocksize, ch = frame->header.channels;
  sink->pcm.resize(size_t(n) * ch);
  for (unsigned i = 0; i < n; ++i)
    for (unsigned c = 0; c < ch; ++c) sink->pcm[i * ch + c] = int16_t(buffer[c][i]);
  sink->total += int64_t(n) * ch * 2;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
// Errors are ignored: decoding goes on and only frames that reach FlacWrite count.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

int64_t BareFlac(const fs::path& path) {
  FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
  FlacSink sink;
  FLAC__stream_decoder_init_file(d, path.c_str(), FlacWrite, nullptr, FlacError, &sink);
  // With no metadata callback, this one call drives every FlacWrite for the file.
  FLAC__stream_decoder_process_until_end_of_stream(d);
  FLAC__stream_decoder_delete(d);
  return sink.total;
}

int64_t BareWavPack(const fs::path& path) {
  char error[80];
  WavpackContext* c = WavpackOpenFileInput(path.c_str(), error, 0, 0);
  if (!c) return 0;
  int ch = WavpackGetNumChannels(c);
  std::vector<int32_t> buf(4096 * size_t(ch));
  std::vector<int16_t> out(buf.size());
  int64_t total = 0;
  uint32_t n;
  // Up to 4096 samples per channel land in 32-bit slots and are narrowed to 16 bits like the FLAC
  // sink; a count of 0 ends the loop.
  while ((n = WavpackUnpackSamples(c, buf.data(), 4096)) > 0) {
    for (size_t i = 0; i < n * size_t(ch); ++i) out[i] = int16_t(buf[i]);
    total += int64_t(n) * ch * 2;
  }
  WavpackCloseFile(c);
  return total;
}

int64_t BareMusepack(const fs::path& path) {
  mpc_reader reader;
  if (mpc_reader_init_stdio(&reader, path.c_str()) != MPC_STATUS_OK) return 0;
  mpc_demux* d = mpc_demux_init(&reader);
  mpc_streaminfo si;
  mpc_demux_get_info(d, &si);
  static MPC_SAMPLE_FORMAT samples[MPC_DECODER_BUFFER_LENGTH];
  std::vector<int16_t> out(MPC_DECODER_BUFFER_LENGTH);
  int64_t total = 0;
  while (true) {
    mpc_frame_info frame;
    frame.buffer = samples;
    // A decode error, or frame.bits of -1, which the library uses for end of stream, ends the
    // loop.
    if (mpc_demux_decode(d, &frame) != MPC_STATUS_OK || frame.bits == -1) break;
    size_t n = size_t(frame.samples) * si.channels;
    // Floats are scaled by 32767 to reach the 16-bit range the other decoders produce.
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(samples[i] * 32767.0f);
    total += int64_t(n) * 2;
  }
  mpc_demux_exit(d);
  mpc_reader_exit_stdio(&reader);
  return total;
}

int64_t BareAdts(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read into memory first, so only decoding is timed frame by frame.
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  NeAACDecHandle h = NeAACDecOpen();
  unsigned long rate;
  unsigned char ch;
  long used = NeAACDecInit(h, data.data(), data.size(), &rate, &ch);
  // NeAACDecInit returns how many bytes precede the first frame, or a negative value on failure,
  // which is taken as 0.
  size_t pos = used > 0 ? size_t(used) : 0;
  int64_t total = 0;
  while (pos < data.size()) {
    NeAACDecFrameInfo fi;
    NeAACDecDecode(h, &fi, data.data() + pos, data.size() - pos);
    // A call that consumes no bytes ends the loop; fi.samples counts over all channels, each
    // sample being 2 bytes of 16-bit output.
    if (fi.bytesconsumed == 0) break;
    pos += fi.bytesconsumed;
    total += int64_t(fi.samples) * 2;
  }
  NeAACDecClose(h);
  return total;
}

// ffmpeg's user time for decoding the file to nothing, in seconds.
double FfmpegUserSeconds(const fs::path& path) {
  // stderr is merged into the pipe because ffmpeg prints its -benchmark line there; the first line
  // matching "bench: utime=" gives the seconds, and -1 means no pipe or no such line.
  std::string cmd = "ffmpeg -nostdin -hide_banner -benchmark -i '" + path.string() + "' -f null - 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 512> line;
  double utime = -1;
  while (fgets(line.data(), int(line.size()), p))
    if (std::sscanf(line.data(), "bench: utime=%lfs", &utime) == 1) break;
  pclose(p);
  return utime;
}

void Bare(benchmark::State& state, const std::string& ext, int64_t (*decode)(const fs::path&)) {
  fs::path path = Input(ext);
  // Without a decode function each iteration runs ffmpeg once and reports its user time as manual
  // time, keeping process start-up out of the figure.
  if (!decode) {
    for (auto _ : state) {
      double seconds = FfmpegUserSeconds(path);
      if (seconds < 0) {
        state.SkipWithError("ffmpeg failed");
        return;
      }
      state.SetIterationTime(seconds);
    }
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) bytes += decode(path);
  // Zero bytes over all iterations means every decode opened nothing or produced nothing.
  if (bytes == 0) state.SkipWithError("nothing decoded");
  state.SetBytesProcessed(bytes);
}

struct Format {
  const char* ext;
  int64_t (*bare)(const fs::path&);
};
// A null decode function: measured through ffmpeg.
const Format kFormats[] = {
    {"mp3", BareMpeg},     {"aac", BareAdts},   {"m4a", nullptr}, {"flac", BareFlac}, {"ape", nullptr},
    {"mpc", BareMusepack}, {"ogg", BareVorbis}, {"tak", nullptr}, {"tta", nullptr},   {"wv", BareWavPack},
};

// Registration runs during static initialization, so every benchmark exists before
// BENCHMARK_MAIN's main lists and runs them.
[[maybe_unused]] const bool kRegistered = [] {
  for (const Format& f : kFormats) {
    std::string ext = f.ext;
    benchmark::RegisterBenchmark(("BM_Own/" + ext).c_str(), [ext](benchmark::State& s) { Own(s, ext); })
        ->Unit(benchmark::kMillisecond);
    // ext and the function pointer are captured by value because the loop variables are gone
    // before any benchmark runs.
    auto bare = f.bare;
    auto* b = benchmark::RegisterBenchmark(("BM_Bare/" + ext).c_str(),
                                           [ext, bare](benchmark::State& s) { Bare(s, ext, bare); });
    b->Unit(benchmark::kMillisecond);
    // ffmpeg-measured formats use manual time and a fixed 10 runs, since each run starts a
    // process.
    if (!bare) b->UseManualTime()->Iterations(10);
  }
  return true;
}();

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
