#pragma once
// What the tag editor's "标签", "图片" and "歌词" tabs show for a track: the
// raw fields of the file's tags, and the pictures and lyrics the info view
// would show for it (the same search: linked files, reference stores, data
// and track folders, then what the tags carry). Loaded off the window thread.
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "gui/list_view.h"
#include "media/taglib_module.h"
#include "media/track.h"

namespace lyravox {

struct TagEditorContent {
  bool loaded = false;
  bool fields_read = false;  // TagLib took the file (fields may still be none)
  std::vector<RawTagField> fields;
  // At most two, each fitted into a square of kThumbnail pixels.
  static constexpr int kThumbnail = 90;
  std::vector<Surface> pictures;
  std::vector<std::u16string> picture_sources;  // a path, "archive|member", or "文件内嵌"
  std::u16string lyric_source;                  // a path, or "文件内嵌"; empty: none found
  std::vector<std::u16string> lyric_lines;      // the first lines, in time order
};

// Blocks on disk and decoding: never on the window thread.
TagEditorContent LoadTagEditorContent(const TrackItem& track);

// The "标签" tab's rows: tag kind, field, value (binary data as its size).
class RawFieldRows : public ListRows {
 public:
  void Set(const std::vector<RawTagField>* fields);
  int RowCount() const override;
  bool RowSelected(int) const override { return false; }
  void RowCell(int row, int column, ListCell& cell) const override;

 private:
  const std::vector<RawTagField>* fields_ = nullptr;
  std::vector<std::u16string> values_;  // the third column's texts, kept while they paint
};

}  // namespace lyravox
