#include "media/track.h"

#include <atomic>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {
std::atomic<int> g_display_mode{0};

int ClampMode(int mode) { return mode < 0 ? 0 : (mode > 7 ? 7 : mode); }

// Windows paths of entries fold A-Z only (not the wider file-name folding of
// FoldNameCase): two entries whose paths differ in an accented capital stay two.
char16_t FoldPathChar(char16_t c) {
  if (c == u'\\') return u'/';
  return AsciiLower(c);
}

// Tag text folds beyond file names: the Greek, Cyrillic and full-width
// capitals as well, as Windows compares tag text.
char16_t FoldTagCase(char16_t c) {
  if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
    return static_cast<char16_t>(c + 32);
  return FoldNameCase(c);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) { return EqualsFolded(a, b, FoldTagCase); }
}  // namespace

int PlaylistEntry::GlobalDisplayMode() { return g_display_mode.load(std::memory_order_relaxed); }
void PlaylistEntry::SetGlobalDisplayMode(int mode) { g_display_mode.store(ClampMode(mode), std::memory_order_relaxed); }

std::u16string BuildDisplayText(const TrackTags& t, int mode) {
  std::u16string out;
  BuildDisplayTextInto(t, mode, out);
  return out;
}

void BuildDisplayTextInto(const TrackTags& t, int mode, std::u16string& out) {
  const std::u16string* parts[3] = {nullptr, nullptr, nullptr};
  const std::u16string* T = &t.title;
  const std::u16string* R = &t.artist;
  const std::u16string* A = &t.album;
  switch (ClampMode(mode)) {
    case 0: parts[0] = T; break;
    case 1: parts[0] = T; parts[1] = R; break;
    case 2: parts[0] = R; parts[1] = T; break;
    case 3: parts[0] = T; parts[1] = A; break;
    case 4: parts[0] = A; parts[1] = T; break;
    case 5: parts[0] = T; parts[1] = R; parts[2] = A; break;
    case 6: parts[0] = R; parts[1] = A; parts[2] = T; break;
    case 7: parts[0] = A; parts[1] = R; parts[2] = T; break;
  }
  out.clear();
  bool first = true;
  for (const auto* p : parts) {
    if (!p) continue;
    if (p != T && p->empty()) continue;  // empty artist/album left out with its separator
    if (!first) out += u" - ";
    out += *p;
    first = false;
  }
}

bool SameTrack(const TrackItem& a, const TrackItem& b) {
  return a.time_begin == b.time_begin && a.package == b.package && a.path == b.path;
}

bool SamePath(std::u16string_view a, std::u16string_view b) {
  const bool windows = IsWindowsPath(a);
  if (windows != IsWindowsPath(b)) return false;
  return windows ? EqualsFolded(a, b, FoldPathChar) : a == b;
}

// Folding keeps a Windows path a Windows path, so equal keys mean SamePath.
std::u16string SamePathKey(std::u16string_view path) {
  std::u16string key(path);
  if (IsWindowsPath(path))
    for (auto& c : key) c = FoldPathChar(c);
  return key;
}

bool SameSong(const TrackTags& a, const TrackTags& b) {
  return EqualIgnoringCase(a.title, b.title) && EqualIgnoringCase(a.artist, b.artist) &&
         EqualIgnoringCase(a.album, b.album) && EqualIgnoringCase(a.genre, b.genre);
}

}  // namespace lyravox
