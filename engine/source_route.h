#pragma once
// Which source filter opens a file: the program's own decoder for its
// extensions, else the platform route (an archive member first extracted to a
// "~LVMUS%x." temporary file). Shared by AudioGraph::Open and the decode tool.
#include <memory>
#include <string>

#include "engine/source_filter.h"
#include "engine/stream_info.h"

namespace lyravox {

struct RoutedSource {
  std::unique_ptr<SourceFilter> source;
  const char* route = "";             // "own" or "platform"
  std::u16string temporary_path;      // an extracted member; delete when done
};

// Extensions that the program's own decoders take first.
bool IsOwnDecoderExtension(std::u16string_view ext_upper);

// Opens path (the member name when package is given). Sets info's name to the
// extension first. Null source when nothing opens the file.
RoutedSource OpenRoutedSource(const std::u16string& path, const std::u16string& package, StreamInfo* info);

// What a graph's source delivers for path, as a WAV file at out (nothing is
// written when out is empty), from seek_ms on when it is positive. info gets
// the format summary with the graph's fill-in, route "own" or "platform".
bool DecodeToWav(const std::u16string& path, const std::u16string& package, const std::string& out,
                 int32_t seek_ms, StreamInfo* info, uint64_t* frames, std::string* route);

// Removes an extracted member (making it writable first if removal fails).
void DeleteTemporaryFile(const std::u16string& path);

// While on, unpacking an archive member for a graph publishes its progress
// (ArchiveProgress), and so does writing the extracted member (bytes
// written, total) after every 64 KB block.
void SetExtractProgressReported(bool on);
// Whether it is, and this thread is not inside a QuietExtraction.
bool ExtractProgressReported();

// For its lifetime, graphs opened on this thread unpack without reporting:
// work in the background (measuring durations) is no unpacking the user waits
// for, and the main window's spinner would stand over it for nothing.
class QuietExtraction {
 public:
  QuietExtraction();
  ~QuietExtraction();
  QuietExtraction(const QuietExtraction&) = delete;
  QuietExtraction& operator=(const QuietExtraction&) = delete;

 private:
  bool was_;
};

}  // namespace lyravox
