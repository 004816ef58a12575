/*
 * Holds up to two pictures and their sources, published through count_: Add fills the slot and
 * then releases the new count, so a reader acquiring Count sees finished slots.
 */
#include "lyrics/picture_set.h"

#include <mutex>

namespace lyravox {
namespace {
std::mutex g_options_mutex;
PictureOptions g_options;
}  // namespace

bool PictureSet::Add(Surface picture, std::u16string source) {
  const int n = Count();
  if (n >= kMaxPictures) return false;
  pictures_[static_cast<size_t>(n)] = std::move(picture);
  sources_[static_cast<size_t>(n)] = std::move(source);
  count_.store(n + 1, std::memory_order_release);
  return true;
}

void PictureSet::Clear() {
  const int n = Count();
  // The count drops to zero before the slots are emptied, so readers stop indexing them first.
  count_.store(0, std::memory_order_release);
  for (int i = 0; i < n; ++i) {
    pictures_[static_cast<size_t>(i)].Release();
    sources_[static_cast<size_t>(i)].clear();
  }
}

void SetPictureOptions(const PictureOptions& options) {
  std::lock_guard lock(g_options_mutex);
  g_options = options;
}

PictureOptions CurrentPictureOptions() {
  std::lock_guard lock(g_options_mutex);
  return g_options;
}

}  // namespace lyravox
