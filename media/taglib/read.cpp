/*
 * Reads a track's tags through TagLib over a TagByteSource, in two forms. ReadTags fills
 * ModuleTags with the length and with the fields each tag kind offers: ID3v2 and RIFF INFO in
 * their own slots, MP4 and Vorbis comment fields as container fields, and the Vorbis comment also
 * as raw lines. As it meets pictures and lyrics, it hands their bytes to an optional sink.
 * ReadRawFields lists every field of every tag the file carries, with its tag kind and key, and
 * either its text or, for binary data, its size and MIME type. Both open the file through OpenFile
 * over a SourceStream and return false when it cannot be opened.
 */
#include "media/taglib/read.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/trueaudiofile.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include "media/taglib/files.h"
#include "media/taglib/source_stream.h"
#include "media/taglib/text.h"

namespace lyravox::taglib {
namespace {

void GivePicture(const TagLib::ByteVector& image, TagContentSink* sink, ModuleTagFields& f) {
  // Picture presence is recorded even with no sink or empty data; only non-empty bytes reach the
  // sink.
  f.picture = true;
  if (sink && !image.isEmpty()) sink->Picture(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

void GiveLyricsText(const TagLib::String& text, TagContentSink* sink, ModuleTagFields& f) {
  // Lyrics count as present whenever a lyrics field is met; a sink, if given, receives the text as
  // UTF-16 code units with their count.
  f.lyrics = true;
  if (!sink) return;
  const std::u16string units = ToU16(text);
  sink->LyricsText(units.data(), units.size());
}

// "n/m" of a track field: n into track, m into total when given.
void TrackPair(const TagLib::String& text, ModuleTagFields& f) {
  // The value is parsed as UTF-8 with atoi: "3/12" gives track 3 and total 12, "3" leaves total as
  // it was, and non-numeric text gives 0.
  const std::string s = text.to8Bit(true);
  f.track = std::atoi(s.c_str());
  if (const size_t slash = s.find('/'); slash != std::string::npos) f.total = std::atoi(s.c_str() + slash + 1);
}

int LeadingYear(const TagLib::String& text) {
  // Only the first four characters count: "2004-05-01" gives 2004, and text not starting with
  // digits gives 0.
  const std::string s = text.to8Bit(true);
  return std::atoi(s.substr(0, 4).c_str());
}

// A text frame's values as written: an ID3v2.4 list joined as ID3v2.3 writes one.
std::u16string FrameText(const TagLib::ID3v2::FrameListMap& frames, const char* id) {
  // Only the first frame with the id is read; a missing id or an empty list gives an empty string.
  if (!frames.contains(id) || frames[id].isEmpty()) return {};
  // A text frame joins all its values, so artists "A" and "B" come back as "A / B"; other frame
  // kinds use TagLib's own string form.
  if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames[id].front()))
    return ToU16(text->fieldList().toString(" / "));
  return ToU16(frames[id].front()->toString());
}

void FromId3v2(const TagLib::ID3v2::Tag& tag, TagContentSink* sink, ModuleTagFields& f) {
  // The tag counts as present when it holds any frame, even one not read into a field.
  f.present = !tag.frameList().isEmpty();
  const TagLib::ID3v2::FrameListMap& frames = tag.frameListMap();
  f.title = FrameText(frames, "TIT2");
  f.artist = FrameText(frames, "TPE1");
  f.album = FrameText(frames, "TALB");
  // Comment and year come from TagLib's generic accessors rather than from frame lookups.
  f.comment = ToU16(tag.comment());
  f.year = static_cast<int>(tag.year());
  // Only the first TRCK frame is parsed, as "n" or "n/m".
  if (frames.contains("TRCK")) TrackPair(frames["TRCK"].front()->toString(), f);
  if (frames.contains("TCON")) {
    // The values as written: numbers stay numbers for the program's table.
    if (auto* tcon = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames["TCON"].front())) {
      // Each genre value is kept as written, so a numeric value such as "17" stays a number
      // instead of becoming TagLib's genre name.
      for (const TagLib::String& value : tcon->fieldList()) f.genres.push_back(ToU16(value));
    }
  }
  // Every frame is scanned, so each picture and each lyrics frame reaches the sink, in frame
  // order.
  for (TagLib::ID3v2::Frame* frame : tag.frameList()) {
    if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      GivePicture(apic->picture(), sink, f);
    } else if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
      GiveLyricsText(uslt->text(), sink, f);
    } else if (auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
      const std::string description = txxx->description().upper().to8Bit(true);
      // A TXXX description that starts with LYRICS in any case, such as "lyrics-eng", counts;
      // field 0 of such a frame is its description and field 1 its value, so two fields are
      // needed.
      if (description.size() > 5 && description.compare(0, 6, "LYRICS") == 0 && txxx->fieldList().size() > 1) {
        f.lyrics = true;
        if (sink) {
          const std::string value = txxx->fieldList()[1].to8Bit(true);
          // This lyrics value reaches the sink as UTF-8 bytes, not as UTF-16 text as USLT lyrics
          // do.
          sink->LyricsBytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
        }
      }
    }
  }
}

void FromInfo(const TagLib::RIFF::Info::Tag& tag, ModuleTagFields& f) {
  // RIFF INFO yields no pictures or lyrics here, so no sink is taken; the genre is added only when
  // non-empty.
  f.present = !tag.isEmpty();
  f.title = ToU16(tag.title());
  f.artist = ToU16(tag.artist());
  f.album = ToU16(tag.album());
  f.comment = ToU16(tag.comment());
  if (!tag.genre().isEmpty()) f.genres.push_back(ToU16(tag.genre()));
  f.year = static_cast<int>(tag.year());
  f.track = static_cast<int>(tag.track());
}

void FromMp4(const TagLib::MP4::Tag& tag, TagContentSink* sink, ModuleTagFields& f) {
  f.present = !tag.itemMap().isEmpty();
  // An item's values are joined with ", "; a missing or invalid item gives an empty string.
  auto text = [&](const char* key) -> std::u16string {
    const TagLib::MP4::Item item = tag.item(key);
    const TagLib::StringList list = item.isValid() ? item.toStringList() : TagLib::StringList();
    return list.isEmpty() ? std::u16string() : ToU16(list.toString(", "));
  };
  f.title = text("\251nam");
  f.artist = text("\251ART");
  // When the track artist is empty, the aART item fills in.
  if (f.artist.empty()) f.artist = text("aART");
  f.album = text("\251alb");
  f.comment = text("\251cmt");
  if (const std::u16string genre = text("\251gen"); !genre.empty()) {
    f.genres.push_back(genre);
    // TagLib names a "gnre" number with its own table: give the number back,
    // so that the program's table names it.
    const int index = TagLib::ID3v1::genreIndex(tag.item("\251gen").toStringList().front());
    if (index >= 0 && index < 255) f.genre_number = index + 1;
  }
  // The year comes from the leading four characters of the day item's joined values.
  if (tag.contains("\251day")) f.year = LeadingYear(tag.item("\251day").toStringList().toString());
  if (tag.contains("trkn")) {
    // The pair sets both fields as TagLib gives them: track 3 of 12 sets track 3 and total 12.
    const TagLib::MP4::Item::IntPair pair = tag.item("trkn").toIntPair();
    f.track = pair.first;
    f.total = pair.second;
  }
  // Several lyrics values are joined with newlines before they reach the sink.
  if (tag.contains("\251lyr")) GiveLyricsText(tag.item("\251lyr").toStringList().toString("\n"), sink, f);
  if (tag.contains("covr")) {
    // Each cover image is passed on separately.
    for (const TagLib::MP4::CoverArt& cover : tag.item("covr").toCoverArtList()) GivePicture(cover.data(), sink, f);
  }
}

void FromXiph(TagLib::Ogg::XiphComment& xiph, TagContentSink* sink, ModuleTags& out) {
  // A Vorbis comment marks ogg_present even when it holds no fields.
  out.ogg_present = true;
  for (const auto& [key, values] : xiph.fieldListMap()) {
    const std::string name = key.to8Bit(true);
    for (const TagLib::String& value : values) {
      // Each value of a LYRICS or UNSYNCEDLYRICS field also goes to the lyrics path, and every
      // value of every field is kept as its own "NAME=value" line.
      if (name == "LYRICS" || name == "UNSYNCEDLYRICS") GiveLyricsText(value, sink, out.container);
      out.ogg_comments.push_back(name + "=" + value.to8Bit(true));
    }
  }
  // Pictures embedded in the comment count as container pictures.
  for (const TagLib::FLAC::Picture* picture : xiph.pictureList()) GivePicture(picture->data(), sink, out.container);
}

int32_t LengthOf(TagLib::File& file) {
  const TagLib::AudioProperties* p = file.audioProperties();
  // Gives -1 when properties were not parsed (read_properties false, or a DSF file) or the length
  // is not positive.
  return p && p->lengthInMilliseconds() > 0 ? p->lengthInMilliseconds() : -1;
}

// --- raw fields ---------------------------------------------------------------

void Add(std::vector<RawTagField>& out, const char16_t* tag, const TagLib::String& key, const TagLib::String& value) {
  // A size of -1 marks a text field; binary fields instead carry an empty value, their byte size
  // and a MIME type.
  out.push_back({tag, ToU16(key), ToU16(value), -1, {}});
}

void AddBinary(std::vector<RawTagField>& out, const char16_t* tag, const TagLib::String& key, size_t size,
               const TagLib::String& mime) {
  out.push_back({tag, ToU16(key), {}, static_cast<int64_t>(size), ToU16(mime)});
}

TagLib::String Number(long long n) { return TagLib::String::number(static_cast<int>(n)); }

void RawId3v2(const TagLib::ID3v2::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
    // The frame id is read as Latin-1 to form the key.
    const TagLib::String id(frame->frameID(), TagLib::String::Latin1);
    if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      // Pictures are listed by byte size and MIME type, not by content.
      AddBinary(out, u"ID3v2", id, apic->picture().size(), apic->mimeType());
    } else if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
      Add(out, u"ID3v2", id, uslt->text());
    } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
      Add(out, u"ID3v2", id, text->toString());
    } else {
      const TagLib::String s = frame->toString();
      // A frame kind with no text form is listed as binary, with its frame size.
      if (s.isEmpty()) AddBinary(out, u"ID3v2", id, frame->size(), TagLib::String());
      else Add(out, u"ID3v2", id, s);
    }
  }
}

void RawId3v1(const TagLib::ID3v1::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  auto add = [&](const char* key, const TagLib::String& value) {
    // Empty values are skipped, so a zero year or track, turned into an empty string below, is
    // skipped too.
    if (!value.isEmpty()) Add(out, u"ID3v1", key, value);
  };
  add("TITLE", tag->title());
  add("ARTIST", tag->artist());
  add("ALBUM", tag->album());
  add("YEAR", tag->year() ? Number(tag->year()) : TagLib::String());
  add("COMMENT", tag->comment());
  add("TRACK", tag->track() ? Number(tag->track()) : TagLib::String());
  add("GENRE", tag->genre());
}

void RawApe(const TagLib::APE::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  for (const auto& [key, item] : tag->itemListMap()) {
    // A text item joins its values with "; "; any other item is listed by the size of its binary
    // data.
    if (item.type() == TagLib::APE::Item::Text) Add(out, u"APEv2", item.key(), item.values().toString("; "));
    else AddBinary(out, u"APEv2", item.key(), item.binaryData().size(), TagLib::String());
  }
}

void RawXiph(TagLib::Ogg::XiphComment* xiph, std::vector<RawTagField>& out) {
  if (!xiph) return;
  for (const auto& [key, values] : xiph->fieldListMap())
    for (const TagLib::String& value : values) Add(out, u"Vorbis", key, value);
  // Pictures held inside the comment are listed under METADATA_BLOCK_PICTURE, apart from native
  // FLAC picture blocks, which RawFlacPictures lists.
  for (const TagLib::FLAC::Picture* picture : xiph->pictureList())
    AddBinary(out, u"Vorbis", "METADATA_BLOCK_PICTURE", picture->data().size(), picture->mimeType());
}

void RawFlacPictures(TagLib::FLAC::File& file, std::vector<RawTagField>& out) {
  for (const TagLib::FLAC::Picture* picture : file.pictureList())
    AddBinary(out, u"FLAC", "PICTURE", picture->data().size(), picture->mimeType());
}

void RawMp4(const TagLib::MP4::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  for (const auto& [key, item] : tag->itemMap()) {
    if (key == "covr") {
      for (const TagLib::MP4::CoverArt& cover : item.toCoverArtList()) {
        // A cover format outside the four named ones gets an empty MIME type.
        const char* mime = cover.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                           : cover.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                           : cover.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                           : cover.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                           : "";
        AddBinary(out, u"MP4", key, cover.data().size(), mime);
      }
    } else if (key == "trkn" || key == "disk") {
      const auto pair = item.toIntPair();
      // A number pair reads as "n/m", with the second part left out when 0: 3 of 12 gives "3/12",
      // and 3 alone gives "3".
      Add(out, u"MP4", key, Number(pair.first) + (pair.second ? "/" + Number(pair.second) : TagLib::String()));
    } else if (const TagLib::StringList list = item.toStringList(); !list.isEmpty()) {
      Add(out, u"MP4", key, list.toString("; "));
    } else if (const TagLib::ByteVectorList data = item.toByteVectorList(); !data.isEmpty()) {
      AddBinary(out, u"MP4", key, data.front().size(), TagLib::String());
    } else {
      Add(out, u"MP4", key, Number(item.toInt()));
    }
  }
}

void RawAsf(const TagLib::ASF::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  // The fixed description fields come first, each only when non-empty, followed by every extended
  // attribute.
  if (!tag->title().isEmpty()) Add(out, u"ASF", "Title", tag->title());
  if (!tag->artist().isEmpty()) Add(out, u"ASF", "Author", tag->artist());
  if (!tag->copyright().isEmpty()) Add(out, u"ASF", "Copyright", tag->copyright());
  if (!tag->comment().isEmpty()) Add(out, u"ASF", "Description", tag->comment());
  if (!tag->rating().isEmpty()) Add(out, u"ASF", "Rating", tag->rating());
  for (const auto& [key, attributes] : tag->attributeListMap()) {
    for (const TagLib::ASF::Attribute& a : attributes) {
      switch (a.type()) {
        case TagLib::ASF::Attribute::UnicodeType: Add(out, u"ASF", key, a.toString()); break;
        case TagLib::ASF::Attribute::BytesType:
          // A picture attribute is sized by the picture bytes, with the picture's MIME type,
          // rather than by the whole attribute.
          if (key == "WM/Picture") {
            const TagLib::ASF::Picture picture = a.toPicture();
            AddBinary(out, u"ASF", key, picture.picture().size(), picture.mimeType());
          } else {
            AddBinary(out, u"ASF", key, a.toByteVector().size(), TagLib::String());
          }
          break;
        case TagLib::ASF::Attribute::BoolType: Add(out, u"ASF", key, a.toBool() ? "true" : "false"); break;
        case TagLib::ASF::Attribute::DWordType: Add(out, u"ASF", key, Number(a.toUInt())); break;
        // 64-bit values use std::to_string, since Number converts through int.
        case TagLib::ASF::Attribute::QWordType: Add(out, u"ASF", key, TagLib::String(std::to_string(a.toULongLong()))); break;
        case TagLib::ASF::Attribute::WordType: Add(out, u"ASF", key, Number(a.toUShort())); break;
        // Other attribute kinds are left out of the list.
        default: break;
      }
    }
  }
}

void RawInfo(const TagLib::RIFF::Info::Tag* tag, std::vector<RawTagField>& out) {
  if (!tag) return;
  // Each INFO chunk id becomes a Latin-1 key.
  for (const auto& [key, value] : tag->fieldListMap()) Add(out, u"RIFF INFO", TagLib::String(key, TagLib::String::Latin1), value);
}

}  // namespace

bool ReadTags(TagByteSource& source, TagFileType type, TagContentSink* sink, ModuleTags& out) {
  // The stream is declared before the file, so the file, which reads through it, is destroyed
  // first.
  SourceStream stream(source);
  std::unique_ptr<TagLib::File> file = OpenFile(&stream, type, /*read_properties=*/true);
  if (!file) return false;
  switch (type) {
    case TagFileType::kMp4:
      // MP4 and Vorbis comment fields go into out.container; ID3v2 and INFO fields go into their
      // own slots.
      if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.get()); mp4 && mp4->tag()) FromMp4(*mp4->tag(), sink, out.container);
      break;
    case TagFileType::kOgg:
      // The comment is looked up without creating one, so an Ogg file without a comment leaves
      // ogg_present false.
      if (TagLib::Ogg::XiphComment* xiph = XiphCommentOf(*file, false)) FromXiph(*xiph, sink, out);
      break;
    case TagFileType::kWav:
      if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.get())) {
        // A WAV file can hold both ID3v2 and INFO tags, and both are read.
        if (wav->hasID3v2Tag()) FromId3v2(*wav->ID3v2Tag(), sink, out.id3v2);
        if (wav->hasInfoTag()) FromInfo(*wav->InfoTag(), out.info);
      }
      break;
    case TagFileType::kAiff:
      // For AIFF, TagLib's tag() is the ID3v2 tag.
      if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file.get()); aiff && aiff->hasID3v2Tag())
        FromId3v2(*aiff->tag(), sink, out.id3v2);
      break;
    case TagFileType::kMpeg:
      if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get()); mpeg && mpeg->hasID3v2Tag())
        FromId3v2(*mpeg->ID3v2Tag(), sink, out.id3v2);
      break;
    case TagFileType::kDsf: {
      int32_t length = -1;
      // DSF returns early because its file object has no audio properties: the length comes from
      // the fmt chunk, and it is stored even when no tag is found.
      if (auto tag = ReadDsfTag(*file, length)) FromId3v2(*tag, sink, out.id3v2);
      out.time = length;
      return true;
    }
    default:
      // Any other type returns false without filling out, even though the file opened.
      return false;
  }
  // The length is stored even when no tag was found.
  out.time = LengthOf(*file);
  return true;
}

bool ReadRawFields(TagByteSource& source, TagFileType type, std::vector<RawTagField>& out) {
  SourceStream stream(source);
  // Listing fields needs no audio properties.
  std::unique_ptr<TagLib::File> file = OpenFile(&stream, type, /*read_properties=*/false);
  if (!file) return false;
  TagLib::File* f = file.get();
  // The order of these tests matters: native FLAC is caught before XiphCommentOf, so its picture
  // blocks and ID3 tags are listed too, while Ogg files of any codec fall to the comment branch.
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f)) {
    // Tags are listed in the order ID3v2, APE, ID3v1.
    RawId3v2(mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr, out);
    RawApe(mpeg->hasAPETag() ? mpeg->APETag() : nullptr, out);
    RawId3v1(mpeg->hasID3v1Tag() ? mpeg->ID3v1Tag() : nullptr, out);
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
    RawXiph(flac->hasXiphComment() ? flac->xiphComment() : nullptr, out);
    RawFlacPictures(*flac, out);
    RawId3v2(flac->hasID3v2Tag() ? flac->ID3v2Tag() : nullptr, out);
    RawId3v1(flac->hasID3v1Tag() ? flac->ID3v1Tag() : nullptr, out);
  } else if (TagLib::Ogg::XiphComment* xiph = XiphCommentOf(*f, false)) {
    RawXiph(xiph, out);
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
    RawMp4(mp4->tag(), out);
  } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(f)) {
    RawApe(ape->hasAPETag() ? ape->APETag() : nullptr, out);
    RawId3v1(ape->hasID3v1Tag() ? ape->ID3v1Tag() : nullptr, out);
  } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(f)) {
    RawApe(wv->hasAPETag() ? wv->APETag() : nullptr, out);
    RawId3v1(wv->hasID3v1Tag() ? wv->ID3v1Tag() : nullptr, out);
  } else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(f)) {
    RawApe(mpc->hasAPETag() ? mpc->APETag() : nullptr, out);
    RawId3v1(mpc->hasID3v1Tag() ? mpc->ID3v1Tag() : nullptr, out);
  } else if (auto* tta = dynamic_cast<TagLib::TrueAudio::File*>(f)) {
    RawId3v2(tta->hasID3v2Tag() ? tta->ID3v2Tag() : nullptr, out);
    RawId3v1(tta->hasID3v1Tag() ? tta->ID3v1Tag() : nullptr, out);
  } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(f)) {
    RawAsf(asf->tag(), out);
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
    RawId3v2(wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr, out);
    RawInfo(wav->hasInfoTag() ? wav->InfoTag() : nullptr, out);
  } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(f)) {
    RawId3v2(aiff->hasID3v2Tag() ? aiff->tag() : nullptr, out);
  } else if (type == TagFileType::kDsf) {
    int32_t length = -1;
    const auto tag = ReadDsfTag(*f, length);
    RawId3v2(tag.get(), out);
  }
  // Returns true once the file opened, even if no field was listed.
  return true;
}

}  // namespace lyravox::taglib
