#include "media/track.h"

#include <atomic>
#include <filesystem>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {
std::atomic<int> g_display_mode{0};

int ClampMode(int mode) { return mode < 0 ? 0 : (mode > 7 ? 7 : mode); }

// Entry identity folds A-Z only (not the wider file-name folding of
// FoldNameCase): two entries whose paths differ in an accented capital stay two.
char16_t FoldPathChar(char16_t c) {
  if (c == u'\\') return u'/';
  return AsciiLower(c);
}

// Case-insensitive comparison that folds beyond ASCII (Greek, Cyrillic and the
// full-width letters as well), as Windows compares tag text; file names fold less.
bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    auto fold = [](char16_t c) -> char16_t {
      if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
      if (c >= 0x391 && c <= 0x3A9) return static_cast<char16_t>(c + 32);
      if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
      return c;
    };
    if (fold(x) != fold(y)) return false;
  }
  return true;
}
}  // namespace

int PlaylistEntry::GlobalDisplayMode() { return g_display_mode.load(std::memory_order_relaxed); }
void PlaylistEntry::SetGlobalDisplayMode(int mode) { g_display_mode.store(ClampMode(mode), std::memory_order_relaxed); }

void TrackItem::ResolvePath(std::u16string_view base_folder) {
  std::u16string& target = package.empty() ? path : package;
  if (target.empty() || target.find(u':') != std::u16string::npos || target[0] == u'/') return;
  fs::path base = base_folder.empty() ? fs::current_path() : PathFromU16(base_folder);
  std::u16string rel = target;
  for (auto& c : rel)
    if (c == u'\\') c = u'/';
  // A rooted path without a drive ("\music\a.mp3") is taken from the filesystem root.
  fs::path full = (rel[0] == u'/') ? PathFromU16(rel) : (base / PathFromU16(rel));
  std::u16string result = U16FromPath(full.lexically_normal());
  if (result.size() < 4096) target = result;
}

const std::u16string& PlaylistEntry::DisplayText(int mode) {
  mode = ClampMode(mode);
  if (mode != display_mode || display_text.empty()) {
    display_text = BuildDisplayText(*this, mode);
    display_mode = mode;
  }
  return display_text;
}

std::u16string BuildDisplayText(const TrackTags& t, int mode) {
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
  std::u16string out;
  bool first = true;
  for (const auto* p : parts) {
    if (!p) continue;
    if (p != T && p->empty()) continue;  // empty artist/album left out with its separator
    if (!first) out += u" - ";
    out += *p;
    first = false;
  }
  return out;
}

bool SameTrack(const TrackItem& a, const TrackItem& b) {
  return a.time_begin == b.time_begin && a.package == b.package && a.path == b.path;
}

bool SamePath(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldPathChar(a[i]) != FoldPathChar(b[i])) return false;
  return true;
}

bool SameSong(const TrackTags& a, const TrackTags& b) {
  return EqualIgnoringCase(a.title, b.title) && EqualIgnoringCase(a.artist, b.artist) &&
         EqualIgnoringCase(a.album, b.album) && EqualIgnoringCase(a.genre, b.genre);
}

}  // namespace lyravox
