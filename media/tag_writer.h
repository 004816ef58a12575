#pragma once
// Writing the tag fields a user edited into the track's file, safely: the tags
// are written into a copy beside the file, the copy's sound is compared with
// the original's byte for byte, and only then does the copy replace the file
// (in one rename, keeping its permissions). A file inside an archive, a
// read-only file and a type not written here are refused before anything is
// touched.
//
// Written: ID3v2.4 on MPEG audio (and the ID3v1 and APEv2 tags it already
// has, kept in step); Vorbis comments on FLAC and Ogg (Vorbis, Opus, Speex,
// FLAC); APEv2 on Monkey's Audio, WavPack and Musepack (and an ID3v1 tag it
// has); MP4 atoms on MP4/M4A.
#include <string>

#include "media/taglib_module.h"
#include "media/track.h"

namespace lyravox {

enum class TagWriteStatus {
  kWritten,
  kNothingToWrite,   // the edit changes no field
  kInArchive,        // the track is a member of an archive
  kCueTrack,         // the track is one of those a cue sheet cuts from the file
  kNotAFile,         // missing, or not a regular file
  kReadOnly,         // the file is marked read-only, or we may not write it
  kFolderReadOnly,   // no copy can be made beside the file
  kUnsupportedType,  // a type whose tags are not written here
  kTypeMismatch,     // the content is not what the name says
  kNoTagLib,         // the TagLib module is missing
  kCopyFailed,       // the copy could not be made (disk full, ...)
  kTagLibRefused,    // TagLib could not write the copy
  kAudioUnverified,  // the sound's place in the file could not be found
  kAudioChanged,     // the copy's sound differs: nothing replaced
  kReadBackDiffers,  // the copy's tags do not read back as written: nothing replaced
  kFileChanged,      // something else changed the file meanwhile
  kReplaceFailed,    // the rename over the file failed
};

struct TagWriteResult {
  TagWriteStatus status = TagWriteStatus::kNotAFile;
  std::string detail;   // the failing step's own words (errno, TagLib), may be empty
  TrackTags read_back;  // after a write: the file's tags as the reader now merges them
  bool ok() const { return status == TagWriteStatus::kWritten; }
};

// Whether the editor offers writing for the track: a whole file of its own
// (no archive member, no cue sheet track) whose extension names a type written
// here. Touches no disk.
bool TagWritingOffered(const TrackItem& track);

// The tag kind a write into the track's file goes to, as the editor names it
// ("ID3v2.4", "Vorbis 注释", "MP4", "APEv2"); "不写入" for the others.
std::u16string WrittenTagKind(const TrackItem& track);

// What a write from the editor changes: every field the user changed (wanted
// differs from opened), and every field the file's tags lack that wanted has
// (a title the list made from the file name), so that list and file agree
// afterwards. A field the file already holds as wanted is left out; numbers
// only above 0, as the editor takes them.
TagEdit TagEditFor(const TrackTags& opened, const TrackTags& wanted, const TrackTags& file);

// Writes edit into the file of track (its path; refused with a package or a
// cue sheet cut).
// Blocks on disk: never call it on the window thread.
TagWriteResult WriteTagsToFile(const TrackItem& track, const TagEdit& edit);

// One line for the user (Chinese), and one for the command line (English).
std::u16string TagWriteMessage(const TagWriteResult& result);
std::string TagWriteReason(const TagWriteResult& result);

}  // namespace lyravox
