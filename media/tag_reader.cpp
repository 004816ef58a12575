/*
 * Reads every kind of tag in one audio file into separate records, then merges them into the
 * track. ReadFile picks the readers from the first four bytes, the extension's format entry and
 * the detected file type. ReadTagRecords adds Lyrics3v2 and merges the records in a fixed order,
 * with the configured APEv2/ID3v2/ID3v1 order placed in the middle, and then trims the texts. The
 * read order is a process-wide atomic. ReadTags wraps ReadTagRecords for callers that want only
 * some of the records.
 */
#include "media/tag_reader.h"

#include <atomic>
#include <cstring>

#include "io/media_formats.h"
#include "io/text_file_reader.h"
#include "media/ape_tag.h"
#include "media/asf_header_reader.h"
#include "media/flac_tag_reader.h"
#include "media/lyrics3v2_reader.h"
#include "media/monkey_audio_info.h"
#include "media/mpeg_tag_reader.h"
#include "media/ogg_tag_reader.h"
#include "media/tag_bytes.h"
#include "media/taglib_tag_reader.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

// Relaxed ordering is enough because only the integer itself is shared; no other data is published
// with it.
std::atomic<int> g_read_order{0};

constexpr uint8_t kAsfStart[4] = {0x30, 0x26, 0xB2, 0x75};

using Records = TagRecords;

void ReadMonkeyAudio(TextFileReader& file, Records& r, TagContentSink* sink) {
  const auto info = ReadMonkeyAudioInfo(file);
  if (!info) return;  // not a Monkey's Audio stream: nothing to open
  // A length beyond what 32-bit milliseconds hold stays unknown.
  int64_t scaled = 0;
  // The multiplication is checked for overflow. For example, rate 44100 and 13,230,000 blocks give
  // 13,230,000,000 / 44100 = 300000 ms.
  if (info->sample_rate > 0 && info->total_blocks >= 0 &&
      !__builtin_mul_overflow(info->total_blocks, int64_t{1000}, &scaled)) {
    const int64_t ms = scaled / info->sample_rate;
    if (ms <= INT32_MAX) r.ape.time = static_cast<int32_t>(ms);
  }
  ReadApeTagBlock(file, r.ape, r.id3v1, sink, /*apev1_reset=*/false);
}

void ReadFile(TextFileReader& file, const std::u16string& path, Records& r, TagContentSink* sink) {
  uint8_t first[4] = {};
  // Files shorter than four bytes leave have_first false, so the byte checks below are skipped for
  // them.
  const bool have_first = file.Seek(0) && file.Read(first, 4) == 4;
  // Rewinds after the probe so that each reader starts from the beginning.
  file.Seek(0);
  const MediaFormat* format = FindMediaFormat(ExtensionOf(path));
  const FormatTags tags = format ? format->tags : FormatTags::kNone;
  // The content wins over the extension: a file whose first bytes match kAsfStart is read as ASF
  // whatever its name.
  if (have_first && std::memcmp(first, kAsfStart, 4) == 0) {
    ReadAsfHeader(file, r.wma, sink);
    ReadApeTagBlock(file, r.ape, r.id3v1, sink);
  } else if (tags == FormatTags::kMonkeyAudio) {
    ReadMonkeyAudio(file, r, sink);
  } else if (tags == FormatTags::kFlac) {
    ReadFlacTags(file, r.flac, sink);
  } else {
    // The tags at the end are looked at first: where they begin is where the
    // audio of an MPEG file ends.
    ApeTag tail;
    tail.Analyze(file);
    const TagFileType type = TagFileTypeOf(path, file);
    if (tags == FormatTags::kAsf) {
      ReadAsfHeader(file, r.wma, sink);
    } else if (type == TagFileType::kOgg) {
      // libvorbisfile for Vorbis; TagLib for the other codecs of Ogg.
      if (!ReadOggTags(file, r.ogg, sink)) ReadTagLibTags(file, type, sink, {.ogg = &r.ogg});
    } else if (tags == FormatTags::kMpeg) {
      // The length is measured only when the extension's format is MPEG. A file that merely starts
      // with "ID3" (see below) gets its tags without a length.
      ReadMpegTags(file, /*with_duration=*/true, tail.TagsStart(), r.id3v2, r.id3v1, sink);
    } else if (have_first && std::memcmp(first, "ID3", 3) == 0) {
      ReadMpegTags(file, /*with_duration=*/false, tail.TagsStart(), r.id3v2, r.id3v1, sink);
    } else if (type == TagFileType::kMp4) {
      ReadTagLibTags(file, type, sink, {.mp4 = &r.mp4});
    } else if (type == TagFileType::kWav || type == TagFileType::kAiff || type == TagFileType::kDsf) {
      ReadTagLibTags(file, type, sink, {.id3v2 = &r.id3v2, .riff = &r.riff});
    }
    // The tail tags found before are mapped after the format's own reader, for every file that
    // takes this branch.
    MapApeTag(tail, r.ape, r.id3v1, sink, /*apev1_reset=*/true);
  }
}

bool AtMostOneChar(const TrackTags& t) {
  return t.title.size() <= 1 && t.artist.size() <= 1 && t.album.size() <= 1;
}

}  // namespace

void SetTagReadOrder(int order) { g_read_order.store(order, std::memory_order_relaxed); }
int TagReadOrder() { return g_read_order.load(std::memory_order_relaxed); }

std::u16string OwnTagKind(std::u16string_view path) {
  switch (TagFileTypeOfName(path)) {
    case TagFileType::kFlac:
    case TagFileType::kOgg: return u"Vorbis 注释";
    case TagFileType::kMp4: return u"MP4";
    case TagFileType::kAsf: return u"ASF";
    default: return {};
  }
}

// Records earlier in the array win each field. The lyrics and picture bits are ORed in from every
// non-null record, even one skipped as nearly empty. For example, a record with title "a" and an
// empty artist and album adds only its bits.
void MergeTags(TrackTags& into, const TrackTags* const* records, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TrackTags* r = records[i];
    if (r == nullptr) continue;
    into.flag |= r->flag & (kFlagEmbeddedLyrics | kFlagEmbeddedPicture);
    if (AtMostOneChar(*r)) continue;
    auto text = [](auto& to, const auto& from) {
      if (to.empty()) to = from;
    };
    text(into.title, r->title);
    text(into.artist, r->artist);
    text(into.album, r->album);
    text(into.genre, r->genre);
    text(into.comment, r->comment);
    if (into.year == 0) into.year = r->year;
    if (into.track_index == 0) into.track_index = r->track_index;
    if (into.track_total == 0) into.track_total = r->track_total;
    // A negative time means the length is not yet known, so the first record that has one supplies
    // it.
    if (into.time < 0) into.time = r->time;
  }
}

void TrimTagTexts(TrackTags& tags) {
  TrimControls(tags.title);
  TrimControls(tags.artist);
  TrimControls(tags.album);
  TrimControls(tags.genre);
  TrimControls(tags.comment);
}

bool ReadTagRecords(bool report_progress, TrackItem& item, TagContentSink* sink, TagRecords& r, int read_order) {
  // Resets the records so that none left over from an earlier call reach the merge.
  r = TagRecords();
  bool opened = false;
  {
    TextFileReader file;
    opened = file.Open(item.path, item.package, report_progress);
    if (opened) {
      ReadFile(file, item.path, r, sink);
      // Lyrics3v2 marks item.flag directly rather than a record.
      ReadLyrics3v2(file, item.flag, sink);
    }
  }
  const TrackTags* a = &r.ape;
  const TrackTags* v2 = &r.id3v2;
  const TrackTags* v1 = &r.id3v1;
  // The six permutations, indexed by read_order, in the order the header lists them.
  const TrackTags* orders[6][3] = {{a, v2, v1}, {a, v1, v2}, {v2, a, v1}, {v2, v1, a}, {v1, a, v2}, {v1, v2, a}};
  // MP4 atoms are the container's own tags, like WMA's. RIFF INFO comes last:
  // an ID3 chunk beside it holds the same fields in Unicode.
  const TrackTags* merge[8] = {&r.wma, &r.ogg, &r.flac, &r.mp4, nullptr, nullptr, nullptr, &r.riff};
  // Any other read order leaves slots 4 to 6 null, and MergeTags skips them. For example, order 2
  // fills the slots with ID3v2, APEv2, ID3v1.
  if (read_order >= 0 && read_order <= 5) std::copy(orders[read_order], orders[read_order] + 3, merge + 4);
  // Merges into item's own tag fields, so values the item already holds are kept.
  TrackTags& tags = item;
  MergeTags(tags, merge, 8);
  // Trimming runs even when the file could not be opened.
  TrimTagTexts(tags);
  return opened;
}

bool ReadTags(bool report_progress, TrackItem& item, TagContentSink* sink, TrackTags* id3v1,
              TrackTags* id3v2, TrackTags* wma, TrackTags* ape, TrackTags* ogg, int read_order) {
  TagRecords r;
  const bool opened = ReadTagRecords(report_progress, item, sink, r, read_order);
  // Only the five records named in the parameters are copied out; the FLAC, MP4 and RIFF records
  // are dropped here.
  if (id3v1) *id3v1 = r.id3v1;
  if (id3v2) *id3v2 = r.id3v2;
  if (wma) *wma = r.wma;
  if (ape) *ape = r.ape;
  if (ogg) *ogg = r.ogg;
  return opened;
}

}  // namespace lyravox
