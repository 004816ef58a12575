#pragma once
// The one entry point that reads every kind of tag of an audio file (on disk
// or inside an archive) and merges them into a track record.
#include <cstdint>
#include <string>
#include <string_view>

#include "media/tag_content_sink.h"
#include "media/track.h"

namespace lyravox {

// Which of APEv2, ID3v2 and ID3v1 wins (after WMA, Ogg and FLAC, which always
// come first): 0 APEv2 > ID3v2 > ID3v1, 1 APEv2 > ID3v1 > ID3v2, 2 ID3v2 >
// APEv2 > ID3v1, 3 ID3v2 > ID3v1 > APEv2, 4 ID3v1 > APEv2 > ID3v2, 5 ID3v1 >
// ID3v2 > APEv2; any other value uses WMA, Ogg and FLAC alone.
// The process-wide order is set from the configuration.
void SetTagReadOrder(int order);
int TagReadOrder();
// The tags of a file's own format that come before the APEv2/ID3 read order
// ("Vorbis 注释" for FLAC and Ogg, "MP4", "ASF" for WMA); empty where the read
// order alone decides (MPEG, Monkey's Audio and the other APEv2/ID3 formats).
std::u16string OwnTagKind(std::u16string_view path);

// Reads the tags of item.path (a member of item.package when that is set)
// and fills the fields of item's tags that are still empty, 0 or (time)
// negative. Embedded lyrics, pictures and cue sheets go to the sink when
// given. The optional outputs receive each tag kind as read. While an archive
// member is unpacked, its progress is published when report_progress says so.
// Returns whether the file could be opened (when not, the outputs are empty
// records and only the final trim touches item).
bool ReadTags(bool report_progress, TrackItem& item, TagContentSink* sink, TrackTags* id3v1 = nullptr,
              TrackTags* id3v2 = nullptr, TrackTags* wma = nullptr, TrackTags* ape = nullptr,
              TrackTags* ogg = nullptr, int read_order = TagReadOrder());

// Every tag kind as read, beside the merged result: the five above, and the
// FLAC comments and MP4 atoms (which merge after WMA and Ogg, before the read
// order's three) and RIFF INFO texts (which merge last).
struct TagRecords {
  TrackTags id3v1, id3v2, wma, ape, ogg, flac, mp4, riff;
};
bool ReadTagRecords(bool report_progress, TrackItem& item, TagContentSink* sink, TagRecords& records,
                    int read_order = TagReadOrder());

// The merge step alone: records in the given order (null ones skipped); a
// record whose title, artist and album are each at most one character long
// adds only its lyrics and picture bits.
void MergeTags(TrackTags& into, const TrackTags* const* records, size_t count);
// Removes characters up to U+0020 from both ends of the five texts.
void TrimTagTexts(TrackTags& tags);

}  // namespace lyravox
