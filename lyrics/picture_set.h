#pragma once
// The pictures shown beside the lyrics: the album (or a local) picture first,
// then the artist picture; each 256 pixels on its longer side.
#include <array>
#include <atomic>
#include <string>

#include "gfx/surface.h"

namespace lyravox {

class PictureSet {
 public:
  static constexpr int kMaxPictures = 2;

  // Pictures below Count() never change until Clear, so the window thread can
  // read them while a worker adds the next one.
  int Count() const { return count_.load(std::memory_order_acquire); }
  bool Full() const { return Count() >= kMaxPictures; }
  const Surface& Picture(int i) const { return pictures_[static_cast<size_t>(i)]; }
  // Where picture i came from: a file, "member" of "archive" written as
  // archive + "|" + member, or "LYRAVOX.PIC" for a tag.
  const std::u16string& Source(int i) const { return sources_[static_cast<size_t>(i)]; }

  // False when the set is full.
  bool Add(Surface picture, std::u16string source);
  void Clear();

 private:
  std::array<Surface, kMaxPictures> pictures_;
  std::array<std::u16string, kMaxPictures> sources_;
  std::atomic<int> count_{0};
};

// The display options of the configuration that steer the picture search.
struct PictureOptions {
  bool display_album_picture = true;
  bool display_artist_picture = true;
  bool display_local_picture = true;
  bool display_embed_picture = true;
};
void SetPictureOptions(const PictureOptions& options);
PictureOptions CurrentPictureOptions();

}  // namespace lyravox
