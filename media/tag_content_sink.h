#pragma once
// Where tag readers hand over embedded content they do not interpret: a cue
// sheet, lyrics (as bytes of an undeclared encoding or as UTF-16 text) and
// pictures. Every slot may do nothing.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace lyravox {

class TagContentSink {
 public:
  virtual ~TagContentSink() = default;
  // Slot 0: an APE "CUESHEET" item (is_text: flagged as UTF-8 text) or a FLAC
  // "cuesheet=" comment (is_text false).
  virtual void CueSheet(const uint8_t* bytes, size_t size, bool is_text) { (void)bytes, (void)size, (void)is_text; }
  // Slot 1: APE "Lyrics", Lyrics3v2 "LYR", ID3v2 TXXX "LYRICS...".
  virtual void LyricsBytes(const uint8_t* bytes, size_t size) { (void)bytes, (void)size; }
  // Slot 2: ASF "WM/Lyrics"; count in 16-bit units.
  virtual void LyricsText(const char16_t* text, size_t count) { (void)text, (void)count; }
  // Slot 3: an image file's bytes from ID3v2 APIC or ASF "WM/Picture".
  virtual void Picture(const uint8_t* bytes, size_t size) { (void)bytes, (void)size; }
};

// A sink whose slots are plain callables; empty ones do nothing.
struct TagContentCallbacks : TagContentSink {
  std::function<void(const uint8_t*, size_t, bool)> cue_sheet;
  std::function<void(const uint8_t*, size_t)> lyrics_bytes;
  std::function<void(const char16_t*, size_t)> lyrics_text;
  std::function<void(const uint8_t*, size_t)> picture;

  void CueSheet(const uint8_t* bytes, size_t size, bool is_text) override {
    if (cue_sheet) cue_sheet(bytes, size, is_text);
  }
  void LyricsBytes(const uint8_t* bytes, size_t size) override {
    if (lyrics_bytes) lyrics_bytes(bytes, size);
  }
  void LyricsText(const char16_t* text, size_t count) override {
    if (lyrics_text) lyrics_text(text, count);
  }
  void Picture(const uint8_t* bytes, size_t size) override {
    if (picture) picture(bytes, size);
  }
};

}  // namespace lyravox
