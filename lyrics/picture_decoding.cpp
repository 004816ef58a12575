/*
 * Decodes pictures from disk files, archive members or byte buffers into Surfaces scaled to a
 * fixed size. A byte buffer is registered as an in-memory file under one process-wide name and
 * decoded the same way as a disk file, so those decodes are serialised by a mutex. A picture that
 * is empty after decoding and normalising counts as a failure.
 */
#include "lyrics/picture_decoding.h"

#include <algorithm>
#include <mutex>

#include "io/archive_member.h"
#include "io/memory_file_registry.h"
#include "gfx/picture_loader.h"

namespace lyravox {
namespace {

constexpr char16_t kPictureName[] = u"LYRAVOX.PIC";

std::optional<Surface> DecodeNamed(std::u16string_view name) {
  Surface picture;
  if (!LoadPictureOfKind(picture, name, SniffPicture(name))) return std::nullopt;
  NormalisePicture(picture);
  if (picture.Empty()) return std::nullopt;
  return picture;
}

}  // namespace

void NormalisePicture(Surface& picture) {
  if (picture.Empty()) return;
  const int64_t w = picture.Width(), h = picture.Height();
  const int64_t longer = std::max(w, h);
  // At least 4 pixels a side, so that two halvings keep a picture.
  const int w1 = static_cast<int>(std::max<int64_t>(4, w * 1024 / longer));
  const int h1 = static_cast<int>(std::max<int64_t>(4, h * 1024 / longer));
  picture.Resize(w1, h1);
  picture.Halve();
  picture.Halve();
}

std::optional<Surface> DecodePictureFile(std::u16string_view path, std::u16string_view archive) {
  if (archive.empty()) return DecodeNamed(path);
  // An archive member is read into memory and decoded through the byte path.
  auto bytes = ReadArchiveMember(archive, path);
  if (!bytes) return std::nullopt;
  return DecodePictureBytes(*bytes);
}

std::optional<Surface> DecodePictureBytes(std::span<const uint8_t> bytes) {
  // One process-wide name: decodes through it must not overlap.
  static std::mutex name_mutex;
  std::lock_guard lock(name_mutex);
  // The registration lasts for this scope, which covers the whole decode.
  ScopedMemoryFile file(kPictureName, bytes.data(), bytes.size());
  return DecodeNamed(kPictureName);
}

}  // namespace lyravox
