/*
 * Builds what the tag editor's "标签", "图片" and "歌词" tabs show for one track, and feeds the first
 * tab's rows to a list view. LoadTagEditorContent reads the file's raw tag fields, collects
 * pictures as thumbnails and the first lyric lines, and turns to the tags' own pictures or lyrics
 * only when the searches found nothing. RawFieldRows then serves those fields as three columns,
 * with the value texts made ahead of time in Set.
 */
#include "views/playlist/tag_editor_content.h"

#include <algorithm>

#include "lyrics/embedded_content.h"
#include "lyrics/lrc_parser.h"
#include "lyrics/lyric_file_finder.h"
#include "lyrics/picture_search.h"
#include "lyrics/picture_set.h"
#include "lyrics/reference_stores.h"
#include "media/taglib_tag_reader.h"

namespace lyravox {
namespace {

constexpr size_t kLyricLines = 5;
constexpr char16_t kEmbedded[] = u"文件内嵌";

Surface Thumbnail(const Surface& picture) {
  Surface thumb = picture;
  const int side = TagEditorContent::kThumbnail;
  const int w = picture.Width(), h = picture.Height();
  // The longer side becomes kThumbnail and the other keeps the ratio: 400×200 gives 90×45, and
  // 1000×5 gives 90×max(1, 0) = 90×1. A picture with no size is returned as it is.
  if (w > 0 && h > 0) thumb.Resize(std::max(1, w >= h ? side : w * side / h), std::max(1, h >= w ? side : h * side / w));
  return thumb;
}

// The lines in the order they are sung; a file without stamps in its own order.
std::vector<std::u16string> FirstLines(const LyricsContent& lyrics) {
  std::vector<std::u16string> lines;
  if (!lyrics.stamps.empty()) {
    for (const LyricStamp& s : lyrics.stamps) {
      if (lines.size() == kLyricLines) break;
      // Stamps that point past the end of lines are skipped, so fewer than kLyricLines lines may
      // come back.
      if (s.line >= 0 && static_cast<size_t>(s.line) < lyrics.lines.size()) lines.push_back(lyrics.lines[s.line]);
    }
  } else {
    for (const std::u16string& line : lyrics.lines) {
      if (lines.size() == kLyricLines) break;
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

TagEditorContent LoadTagEditorContent(const TrackItem& track) {
  TagEditorContent c;
  c.loaded = true;
  c.fields_read = ReadRawTagFields(track.path, track.package, c.fields);

  // Pictures: the info view's search, then (when that found none) the tags'.
  PictureSet set;
  const PictureOptions options = CurrentPictureOptions();
  const bool found = LoadPictures(track, set, options, ReferenceStores::Instance());
  for (int i = 0; i < set.Count(); ++i) {
    c.pictures.push_back(Thumbnail(set.Picture(i)));
    c.picture_sources.push_back(set.Source(i));
  }
  // Embedded pictures are read only when the search found none, the option allows them, the entry
  // is flagged, and the track is not inside a package.
  if (!found && options.display_embed_picture && (track.flag & kFlagEmbeddedPicture) && track.package.empty()) {
    for (const Surface& picture : ReadTagPictures(track, PictureSet::kMaxPictures)) {
      c.pictures.push_back(Thumbnail(picture));
      c.picture_sources.push_back(kEmbedded);
    }
  }

  // Lyrics: the lyric file search, then the tags.
  LyricsContent lyrics;
  if (const auto file = FindLyricFile(track); file && ReadLrcSource(file->path, file->archive, lyrics)) {
    // A lyric file inside an archive is shown as "archive|member".
    c.lyric_source = file->archive.empty() ? file->path : file->archive + u"|" + file->path;
  } else if ((track.flag & kFlagEmbeddedLyrics) && track.package.empty() && ReadTagLyrics(track, lyrics)) {
    c.lyric_source = kEmbedded;
  }
  // lyric_lines stays empty unless a source was found.
  if (!c.lyric_source.empty()) c.lyric_lines = FirstLines(lyrics);
  return c;
}

void RawFieldRows::Set(const std::vector<RawTagField>* fields) {
  // Only the pointer is kept, so the vector must stay alive and unchanged while rows are painted;
  // values_ follows its order row for row.
  fields_ = fields;
  values_.clear();
  if (!fields) return;
  for (const RawTagField& f : *fields) {
    if (f.binary_size < 0) {
      // One row each: line breaks (lyrics, comments) shown as spaces.
      std::u16string v = f.value;
      std::replace_if(v.begin(), v.end(), [](char16_t ch) { return ch == u'\r' || ch == u'\n'; }, u' ');
      values_.push_back(std::move(v));
    } else {
      const std::string size = std::to_string(f.binary_size);
      // For example, mime "image/jpeg" and 1234 bytes give "（image/jpeg，1234 字节）".
      std::u16string v = u"（" + (f.mime.empty() ? std::u16string(u"二进制数据") : f.mime) + u"，" +
                         std::u16string(size.begin(), size.end()) + u" 字节）";
      values_.push_back(std::move(v));
    }
  }
}

int RawFieldRows::RowCount() const { return fields_ ? static_cast<int>(fields_->size()) : 0; }

void RawFieldRows::RowCell(int row, int column, ListCell& cell) const {
  // A missing field list or an out-of-range row leaves the cell untouched.
  if (!fields_ || row < 0 || row >= RowCount()) return;
  const RawTagField& f = (*fields_)[static_cast<size_t>(row)];
  cell.text = column == 0 ? std::u16string_view(f.tag) : column == 1 ? std::u16string_view(f.key)
                                                                     : std::u16string_view(values_[static_cast<size_t>(row)]);
}

}  // namespace lyravox
