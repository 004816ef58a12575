/*
 * Chooses and opens the source filter for a file. OpenRoutedSource tries the program's own
 * decoder, then the platform source, which gets an archive member only after it is extracted to a
 * temporary file. DecodeToWav pulls that source's buffers into a WAV file without a graph.
 * Extraction reports progress only while the process-wide flag is on and the calling thread is
 * outside a QuietExtraction.
 */
#include "engine/source_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "io/archive_member.h"
#include "io/media_formats.h"
#include "engine/decoder_source.h"
#include "engine/platform_source.h"
#include "engine/scope_filter.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

std::atomic<bool> g_report_progress{false};
thread_local bool t_quiet = false;  // inside a QuietExtraction

enum class WriteResult { kOk, kExists, kFailed };

// Writes bytes to a file that must not exist yet, in 64 KB blocks.
WriteResult WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // With O_EXCL a taken name fails with EEXIST, which the caller answers with another name instead
  // of overwriting.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? WriteResult::kExists : WriteResult::kFailed;
  ArchiveProgressReporter progress(ExtractProgressReported());
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const size_t n = std::min<size_t>(65536, bytes.size() - done);
    // After a short write the loop writes the rest; zero or an error ends it.
    const ssize_t w = ::write(fd, bytes.data() + done, n);
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
    progress.Report(done, bytes.size());
  }
  if (::close(fd) != 0) ok = false;
  // A file that was not written completely is removed.
  if (!ok) ::unlink(path.c_str());
  return ok ? WriteResult::kOk : WriteResult::kFailed;
}

// The member in a temporary file named by the millisecond tick; empty on failure.
std::u16string ExtractMember(const std::u16string& member, const std::u16string& package, const std::u16string& ext) {
  const auto bytes = ReadArchiveMember(package, member, ExtractProgressReported());
  if (!bytes) return {};
  const std::string folder = TempFolder().string();
  uint64_t tick = static_cast<uint64_t>(RealClock().NowMs());
  // Up to 64 consecutive ticks are tried as names; e.g. tick 0x1A2B3C4D5E keeps its low 32 bits,
  // giving ~LVMUS2B3C4D5E. and the extension.
  for (int attempt = 0; attempt < 64; ++attempt, ++tick) {
    char name[40];
    std::snprintf(name, sizeof name, "~LVMUS%llx.", static_cast<unsigned long long>(tick & 0xFFFFFFFFull));
    const std::string path = folder + "/" + name + Utf16ToUtf8(ext);
    switch (WriteNewFile(path, *bytes)) {
      case WriteResult::kOk: return Utf8ToUtf16(path);
      case WriteResult::kExists: continue;  // another open in the same millisecond
      case WriteResult::kFailed: return {};
    }
  }
  return {};
}

}  // namespace

bool IsOwnDecoderExtension(std::u16string_view ext) {
  const MediaFormat* format = FindMediaFormat(ext);
  return format && format->own_source;
}

void SetExtractProgressReported(bool on) { g_report_progress = on; }
// The thread-local quiet flag overrides the process-wide setting, so a background thread stays
// silent while another reports.
bool ExtractProgressReported() { return !t_quiet && g_report_progress; }

// Keeps the previous state so that nested scopes restore it on exit.
QuietExtraction::QuietExtraction() : was_(t_quiet) { t_quiet = true; }
QuietExtraction::~QuietExtraction() { t_quiet = was_; }

RoutedSource OpenRoutedSource(const std::u16string& path, const std::u16string& package, StreamInfo* info) {
  RoutedSource routed;
  const std::u16string ext = MediaExtension(path);
  if (info) info->SetName(ext);

  // The program's own decoders come first for their extensions; a file they
  // refuse (or that is really ASF) goes on to the platform route.
  if (IsOwnDecoderExtension(ext)) {
    // The own decoder gets path and package as given; a failed result drops it and the file goes
    // on to the platform route.
    HRESULT hr = kEFail;
    auto own = std::make_unique<DecoderSource>(&hr, info, path, package);
    if (Succeeded(hr)) {
      routed.source = std::move(own);
      routed.route = "own";
      return routed;
    }
  }

  std::u16string file = path;
  if (!package.empty()) {
    // The platform source opens a plain file, so a member is extracted first; a failed extraction
    // returns with no source.
    routed.temporary_path = ExtractMember(path, package, ext);
    if (routed.temporary_path.empty()) return routed;
    file = routed.temporary_path;
  }
  HRESULT hr = kEFail;
  routed.source = CreatePlatformSource(&hr, info, file);
  if (!routed.source) {
    // The extracted file goes when the platform source fails, so a temporary path is only returned
    // along with a source.
    if (!routed.temporary_path.empty()) DeleteTemporaryFile(routed.temporary_path);
    routed.temporary_path.clear();
    return routed;
  }
  routed.route = "platform";
  return routed;
}

bool DecodeToWav(const std::u16string& path, const std::u16string& package, const std::string& out,
                 int32_t seek_ms, StreamInfo* info, uint64_t* frames, std::string* route) {
  *frames = 0;
  RoutedSource routed = OpenRoutedSource(path, package, info);
  if (!routed.source) return false;
  SourceFilter& source = *routed.source;
  MediaType type;
  // block_align must be positive because it turns the byte count into frames at the end.
  bool ok = Succeeded(source.GetMediaType(0, &type)) && type.has_format && type.format.block_align > 0;
  if (ok) {
    ScopeFilter(info).SetMediaType(type);  // the format fill-in, as the graph does it
    *route = routed.route;
    // Milliseconds become 100-ns units, so 1500 ms gives 15,000,000; a failed seek leaves the
    // position.
    if (seek_ms > 0) source.ChangeStart(int64_t{seek_ms} * 10000);
  }
  FILE* file = nullptr;
  // Output goes to out.part and is renamed to out only on success, so out never holds a partial
  // file.
  const std::string part = out + ".part";
  if (ok && !out.empty()) {
    file = std::fopen(part.c_str(), "wb");
    ok = file != nullptr;
  }
  const WaveFormat& f = type.format;
  const auto header = [&](uint64_t bytes) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    const auto put = [&](int at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The size is clamped so that the RIFF size 36 + data still fits in 32 bits: 0xFFFFFFD0 + 36 =
    // 0xFFFFFFF4.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFD0u));
    put(4, 36 + data, 4);
    put(20, kWaveFormatPcm, 2);
    put(22, f.channels, 2);
    put(24, f.samples_per_sec, 4);
    put(28, f.samples_per_sec * f.block_align, 4);
    put(32, f.block_align, 2);
    put(34, f.bits_per_sample, 2);
    std::memcpy(h + 36, "data", 4);
    put(40, data, 4);
    return std::fwrite(h, 1, sizeof h, file) == sizeof h;
  };
  // A header with zero sizes reserves the 44 bytes and is rewritten with the real sizes after the
  // loop.
  if (file) ok = header(0);
  MediaSample sample(kSourceBufferSize);
  uint64_t bytes = 0;
  if (ok) source.OnThreadStartPlay();
  while (ok) {
    sample.Reset();
    if (source.FillBuffer(&sample) != kSOk) break;
    const size_t n = static_cast<size_t>(sample.ActualDataLength());
    bytes += n;
    if (file) ok = std::fwrite(sample.Pointer(), 1, n, file) == n;
  }
  // e.g. 1,764,000 bytes at block_align 4 give 441000 frames.
  if (ok) *frames = bytes / f.block_align;
  if (file) {
    ok = ok && std::fseek(file, 0, SEEK_SET) == 0 && header(bytes);
    // fflush and fclose run even after an earlier failure, so the file is always closed.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(part.c_str(), out.c_str()) == 0;
    if (!ok) std::remove(part.c_str());
  }
  // The source is destroyed before its extracted file is deleted.
  routed.source.reset();
  DeleteTemporaryFile(routed.temporary_path);
  return ok;
}

void DeleteTemporaryFile(const std::u16string& path) {
  if (path.empty()) return;
  const std::string file = Utf16ToUtf8(path);
  // A file already gone counts as removed. Otherwise it is made writable and removed once more,
  // and that result is ignored.
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return;
  ::chmod(file.c_str(), 0600);
  ::unlink(file.c_str());
}

}  // namespace lyravox
