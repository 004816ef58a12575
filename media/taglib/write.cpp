/*
 * Writes a TagEdit into a file on disk through TagLib. WriteTags opens the file read-write and
 * lets OpenFile build the TagLib file object for the type. It then applies the edit to each tag
 * kind the format carries and saves once. ApplyCommon sets the shared fields. Each Apply function
 * treats the track number in its own way, keeping the total after the slash where the tag kind
 * stores one.
 */
#include "media/taglib/write.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/taglib.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/wavpackfile.h>

#include <memory>

#include "media/taglib/files.h"
#include "media/taglib/text.h"

namespace lyravox::taglib {
namespace {

// The total after a slash in a track text ("3/12" gives "12"), or empty.
TagLib::String TotalOf(const TagLib::String& track) {
  const int slash = track.find("/");
  // find gives -1 when there is no slash, and then the total is empty.
  return slash < 0 ? TagLib::String() : track.substr(static_cast<unsigned int>(slash) + 1);
}

TagLib::String TrackText(int track, const TagLib::String& total) {
  // A track of zero or below gives empty text, which the callers take as removing the track field.
  if (track <= 0) return TagLib::String();
  // Track 5 with total "12" gives "5/12"; with no total it gives just "5".
  return total.isEmpty() ? TagLib::String::number(track) : TagLib::String::number(track) + "/" + total;
}

// The fields every kind of tag has, through TagLib's common interface.
void ApplyCommon(TagLib::Tag& tag, const TagEdit& e) {
  if (e.title) tag.setTitle(FromU16(*e.title));
  if (e.artist) tag.setArtist(FromU16(*e.artist));
  if (e.album) tag.setAlbum(FromU16(*e.album));
  if (e.genre) tag.setGenre(FromU16(*e.genre));
  if (e.comment) tag.setComment(FromU16(*e.comment));
  // A negative year is written as 0.
  if (e.year) tag.setYear(static_cast<unsigned int>(std::max(0, *e.year)));
}

void ApplyId3v2(TagLib::ID3v2::Tag& tag, const TagEdit& e) {
  ApplyCommon(tag, e);
  if (!e.track) return;
  // The total the tag had stays ("3/12" becomes "5/12").
  const TagLib::ID3v2::FrameList old = tag.frameList("TRCK");
  const TagLib::String total = old.isEmpty() ? TagLib::String() : TotalOf(old.front()->toString());
  tag.removeFrames("TRCK");
  const TagLib::String text = TrackText(*e.track, total);
  if (text.isEmpty()) return;
  // The tag takes ownership of the frame given to addFrame.
  auto frame = new TagLib::ID3v2::TextIdentificationFrame("TRCK", TagLib::String::UTF8);
  frame->setText(text);
  tag.addFrame(frame);
}

void ApplyId3v1(TagLib::ID3v1::Tag& tag, const TagEdit& e) {
  ApplyCommon(tag, e);
  // ID3v1 keeps the track in one byte, so it is clamped to 0..255, and no total is kept.
  if (e.track) tag.setTrack(static_cast<unsigned int>(std::clamp(*e.track, 0, 255)));
}

void ApplyApe(TagLib::APE::Tag& tag, const TagEdit& e) {
  ApplyCommon(tag, e);
  if (!e.track) return;
  const TagLib::String total = tag.itemListMap().contains("TRACK") ? TotalOf(tag.itemListMap()["TRACK"].toString())
                                                                   : TagLib::String();
  const TagLib::String text = TrackText(*e.track, total);
  // Empty text removes the TRACK item; otherwise the item is replaced with the new text, which
  // keeps the old total.
  if (text.isEmpty()) tag.removeItem("TRACK");
  else tag.addValue("TRACK", text, true);
}

void ApplyXiph(TagLib::Ogg::XiphComment& xiph, const TagEdit& e) {
  TagEdit rest = e;
  // The comment is taken out of the copy so that ApplyCommon does not write it; it is handled
  // below under both names.
  rest.comment.reset();
  ApplyCommon(xiph, rest);
  if (e.comment) {
    // Writers use either name; the program reads both, so one stays.
    xiph.removeFields("DESCRIPTION");
    xiph.removeFields("COMMENT");
    // An empty comment leaves both names removed.
    if (!e.comment->empty()) xiph.addField("COMMENT", FromU16(*e.comment));
  }
  if (!e.track) return;
  const TagLib::StringList old = xiph.fieldListMap().contains("TRACKNUMBER") ? xiph.fieldListMap()["TRACKNUMBER"]
                                                                            : TagLib::StringList();
  // The total comes from the first TRACKNUMBER value only, and then all of them are removed.
  const TagLib::String total = old.isEmpty() ? TagLib::String() : TotalOf(old.front());
  xiph.removeFields("TRACKNUMBER");
  const TagLib::String text = TrackText(*e.track, total);
  if (!text.isEmpty()) xiph.addField("TRACKNUMBER", text, true);
}

void ApplyMp4(TagLib::MP4::Tag& tag, const TagEdit& e) {
  ApplyCommon(tag, e);
  if (!e.track) return;
  // The total stays; TagLib's setTrack would drop it.
  const int total = tag.contains("trkn") ? tag.item("trkn").toIntPair().second : 0;
  // A track of zero or below removes the atom, total included.
  if (*e.track > 0) tag.setItem("trkn", TagLib::MP4::Item(*e.track, total));
  else tag.removeItem("trkn");
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WriteTags(const char* path, TagFileType type, const TagEdit& edit, std::string* error) {
  TagLib::FileStream stream(path, /*openReadOnly=*/false);
  // TagLib's FileStream falls back to read-only when write access fails, so readOnly() catches
  // that case as well.
  if (!stream.isOpen() || stream.readOnly()) return Fail(error, "cannot open the file for writing");
  // Audio properties are not read; only the tags are needed.
  std::unique_ptr<TagLib::File> file = OpenFile(&stream, type, /*read_properties=*/false);
  if (!file) return Fail(error, "TagLib does not take the file as its type");
  bool saved = false;
  using T = TagFileType;
  switch (type) {
    case T::kMpeg: {
      auto* f = static_cast<TagLib::MPEG::File*>(file.get());
      // ID3v2.4 always; the ID3v1 and APE tags the file has are kept in step,
      // so that no tag kind the reader may prefer keeps the old texts.
      int tags = TagLib::MPEG::File::ID3v2;
      // ID3v2Tag(true) creates the tag when the file has none.
      ApplyId3v2(*f->ID3v2Tag(true), edit);
      if (f->hasID3v1Tag()) {
        ApplyId3v1(*f->ID3v1Tag(), edit);
        tags |= TagLib::MPEG::File::ID3v1;
      }
      if (f->hasAPETag()) {
        ApplyApe(*f->APETag(), edit);
        tags |= TagLib::MPEG::File::APE;
      }
      // The mask names only the tag kinds changed here. StripNone keeps every other tag in the
      // file, and DoNotDuplicate stops TagLib from copying the fields into tag kinds the file
      // lacks.
      saved = f->save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
      break;
    }
    case T::kFlac: {
      auto* f = static_cast<TagLib::FLAC::File*>(file.get());
      // The Vorbis comment is created when it is missing. ID3 tags are changed only when the file
      // already has them.
      ApplyXiph(*f->xiphComment(true), edit);
      if (f->hasID3v2Tag()) ApplyId3v2(*f->ID3v2Tag(), edit);
      if (f->hasID3v1Tag()) ApplyId3v1(*f->ID3v1Tag(), edit);
      saved = f->save();
      break;
    }
    case T::kOgg: {
#if TAGLIB_MAJOR_VERSION < 2
      // TagLib 1 drops the last-block mark of an Ogg FLAC comment it rewrites,
      // which strict readers (TagLib itself among them) then refuse.
      if (dynamic_cast<TagLib::Ogg::FLAC::File*>(file.get())) return Fail(error, "TagLib 1 cannot write Ogg FLAC safely");
#endif
      TagLib::Ogg::XiphComment* xiph = XiphCommentOf(*file, true);
      // Without a comment header nothing has been changed, and nothing is saved.
      if (!xiph) return Fail(error, "the Ogg stream has no comment header");
      ApplyXiph(*xiph, edit);
      saved = file->save();
      break;
    }
    case T::kMp4: {
      auto* f = static_cast<TagLib::MP4::File*>(file.get());
      if (!f->tag()) return Fail(error, "the MP4 file has no place for tags");
      ApplyMp4(*f->tag(), edit);
      saved = f->save();
      break;
    }
    case T::kApe:
    case T::kWavPack:
    case T::kMpc: {
      TagLib::APE::Tag* ape = nullptr;
      TagLib::ID3v1::Tag* v1 = nullptr;
      // Only the cast that matches the file's class sets ape and v1. The APE tag is created if
      // needed, and an ID3v1 tag is taken only when the file has one.
      if (auto* f = dynamic_cast<TagLib::APE::File*>(file.get())) ape = f->APETag(true), v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
      if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file.get())) ape = f->APETag(true), v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
      if (auto* f = dynamic_cast<TagLib::MPC::File*>(file.get())) ape = f->APETag(true), v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
      // A file of none of these three classes reaches this with ape still null.
      if (!ape) return Fail(error, "TagLib does not take the file as its type");
      ApplyApe(*ape, edit);
      if (v1) ApplyId3v1(*v1, edit);
      saved = file->save();
      break;
    }
    default:
      return Fail(error, "tags of this file type are not written");
  }
  // Each case that did not return early comes here; only a save that TagLib reports as failed
  // gives this message.
  if (!saved) return Fail(error, "TagLib could not save the tags");
  return true;
}

}  // namespace lyravox::taglib
