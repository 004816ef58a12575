/*
 * Keeps one track's pictures in step with the track a caller passes on each display tick.
 * CurrentPictures compares that track with a stored copy under flag_, reruns the local search when
 * it differs, and, when nothing was found and the track carries a tag picture outside a package,
 * starts a worker to read it. A generation counter rises with every change of the copy, so a late
 * worker can see that its track is gone and drop its results. The exported cover file belongs to
 * that generation and is removed whenever the copy changes, the folder is set or the holder goes.
 */
#include "lyrics/picture_holder.h"

#include <mutex>

#include "lyrics/embedded_content.h"
#include "lyrics/picture_search.h"
#include "platform/fs/paths.h"

namespace lyravox {

PictureHolder::PictureHolder(ReferenceStores& stores) : stores_(stores) {}

PictureHolder::~PictureHolder() {
  // Joins the readers first: each captures this and may still store a cover_file_, which would
  // stay on disk if the removal ran before it.
  readers_.WaitAll();
  std::lock_guard lock(flag_);
  RemoveCoverLocked();
}

PictureHolder& PictureHolder::Instance() {
  static PictureHolder holder(ReferenceStores::Instance());
  return holder;
}

const PictureSet& PictureHolder::CurrentPictures(const TrackItem* current) {
  TrackItem track;
  uint64_t generation = 0;
  bool read_tags = false;
  {
    std::lock_guard lock(flag_);
    if (!current) {
      // No track now and none before: nothing changed, so no notification either.
      if (!has_copy_) return set_;
      has_copy_ = false;
      copy_ = TrackItem();
      // Bumping the generation makes any running tag reader discard what it read.
      ++generation_;
      set_.Clear();
      RemoveCoverLocked();
    } else {
      // Same track as last time: the set stays as it is, without a search or a notification.
      if (has_copy_ && SameTrack(copy_, *current)) return set_;
      RemoveCoverLocked();
      copy_ = *current;
      has_copy_ = true;
      // The new generation is kept in a local so the reader can check it later without the flag.
      generation = ++generation_;
      track = copy_;
      set_.Clear();
      const PictureOptions options = CurrentPictureOptions();
      const bool found = LoadPictures(track, set_, options, stores_);
      // Tags are read only as a fallback: no local picture, the option on, the track flagged as
      // having one, and no package.
      read_tags = !found && options.display_embed_picture && (track.flag & kFlagEmbeddedPicture) &&
                  track.package.empty();
    }
  }
  // Reached by both branches that changed the copy; it runs after the flag is released.
  Notify();
  // StartTagReader takes flag_ itself, so it runs only after the block above has released it.
  if (read_tags) StartTagReader(track, generation);
  return set_;
}

PictureHolder::Copies PictureHolder::CurrentPictureCopies(const TrackItem* current) {
  // Refreshes first, then copies under the flag, so a reader adding a picture meanwhile cannot
  // leave pictures and sources out of step.
  CurrentPictures(current);
  Copies copies;
  std::lock_guard lock(flag_);
  for (int i = 0; i < set_.Count(); ++i) {
    copies.pictures.push_back(set_.Picture(i));
    copies.sources.push_back(set_.Source(i));
  }
  return copies;
}

std::vector<std::u16string> PictureHolder::LoadedPictureSources(const TrackItem* current) {
  std::vector<std::u16string> sources;
  std::lock_guard lock(flag_);
  if (!current || !has_copy_ || !SameTrack(copy_, *current)) return sources;
  for (int i = 0; i < set_.Count(); ++i) sources.push_back(set_.Source(i));
  return sources;
}

namespace {

constexpr char kCoverPrefix[] = "lyravox-cover-";

// "lyravox-cover-<digits>.<type>", as written below.
bool IsCoverName(std::string_view name) {
  if (!name.starts_with(kCoverPrefix)) return false;
  // sizeof counts the closing null, hence the minus one.
  name.remove_prefix(sizeof(kCoverPrefix) - 1);
  const size_t dot = name.find('.');
  // A dot at 0 means no digits. For example "lyravox-cover-12.png" leaves "12.png", dot 2,
  // extension ".png": a match; "lyravox-cover-.jpg" fails here.
  if (dot == 0 || dot == std::string_view::npos) return false;
  for (size_t i = 0; i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  const std::string_view ext = name.substr(dot);
  return ext == ".jpg" || ext == ".png" || ext == ".gif" || ext == ".bmp" || ext == ".img";
}

// The file type of picture bytes, for the exported file's name.
const char* PictureExtension(std::string_view bytes) {
  // Anything without a known signature, empty bytes included, gets ".img", which IsCoverName also
  // accepts.
  if (bytes.starts_with("\xFF\xD8")) return ".jpg";
  if (bytes.starts_with("\x89PNG")) return ".png";
  if (bytes.starts_with("GIF8")) return ".gif";
  if (bytes.starts_with("BM")) return ".bmp";
  return ".img";
}

}  // namespace

void PictureHolder::StartTagReader(const TrackItem& track, uint64_t generation) {
  std::optional<std::filesystem::path> folder;
  {
    std::lock_guard lock(flag_);
    // The folder is copied under the flag so the worker uses the one in force when it starts.
    folder = cover_folder_;
  }
  readers_.Start([this, track, generation, folder] {
    Notify();
    std::string image;
    // The raw cover bytes are asked for only when there is a folder to write them to.
    std::vector<Surface> pictures = ReadTagPictures(track, PictureSet::kMaxPictures, folder ? &image : nullptr);
    // Written before taking the flag: the window thread never waits for a disk.
    std::filesystem::path written;
    if (folder && !image.empty()) {
      // Generation 7 with PNG bytes, for example, gives "lyravox-cover-7.png".
      const std::filesystem::path file = *folder / (kCoverPrefix + std::to_string(generation) + PictureExtension(image));
      if (WriteFileAtomically(file, image)) written = file;
    }
    {
      std::lock_guard lock(flag_);
      if (has_copy_ && generation_ == generation) {  // still the track it was started for
        // Add refuses once the set is full, so pictures beyond the free slots are dropped.
        for (auto& picture : pictures) set_.Add(std::move(picture), u"LYRAVOX.PIC");
        RemoveCoverLocked();
        cover_file_ = written;
        // Cleared once stored, so the removal below does not delete the file now owned by
        // cover_file_.
        written.clear();
      }
    }
    std::error_code ec;
    if (!written.empty()) std::filesystem::remove(written, ec);  // the track changed meanwhile
    Notify();
  });
}

void PictureHolder::SetCoverFolder(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(flag_);
  // The old cover lies in the old folder, so it goes before the folder changes.
  RemoveCoverLocked();
  cover_folder_ = std::move(folder);
  if (!cover_folder_) return;
  // Covers a run that ended without its shutdown left behind (one program
  // runs per user; the folder may be the user's whole runtime folder, so only
  // names of ours go).
  std::error_code ec;
  // The error_code form ends the loop on an unreadable folder instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(*cover_folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsCoverName(name) && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
  }
}

std::u16string PictureHolder::ExportedCover(const TrackItem* current) {
  std::lock_guard lock(flag_);
  if (!current || !has_copy_ || !SameTrack(copy_, *current) || cover_file_.empty()) return {};
  return U16FromPath(cover_file_);
}

void PictureHolder::RemoveCoverLocked() {
  if (cover_file_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(cover_file_, ec);
  cover_file_.clear();
}

void PictureHolder::Notify() {
  // Workers post: the window thread may be waiting for this holder's flag, or
  // for the worker itself at shutdown, and the event needs no answer.
  if (notify_) Events<PicturesChanged>().Publish({});
}

void PictureHolder::ResetTrackCopy() {
  std::lock_guard lock(flag_);
  RemoveCoverLocked();
  has_copy_ = false;
  copy_ = TrackItem();
  // set_ is left as it is; the next CurrentPictures call clears and refills it because has_copy_
  // is now false.
  ++generation_;
}


}  // namespace lyravox
