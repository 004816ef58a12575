#pragma once
// TagEditor: the small dialog in which the user edits what a playlist knows
// about one track (its text fields and its linked lyric file and pictures).
// It works on its own copy of the entry's record; "确认" hands the copy to the
// list, "取消" drops it. "重读标签" reads the file's tags again on a worker
// thread while the dialog shows it is busy. "写回标签" (offered for the file
// types whose tags are written safely, media/tag_writer.h) stays down while
// on: "确认" then first writes the changed fields into the file on a worker,
// and hands the copy to the list only when the file took them; a refusal is
// said in the dialog, which stays open. The "标签" tab lists the file's raw
// tag fields; "图片" and "歌词" show what the info view would show.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/path_box.h"
#include "gui/tab_strip.h"
#include "gui/list_view.h"
#include "gui/text_button.h"
#include "lyrics/worker_threads.h"
#include "media/tag_writer.h"
#include "media/track.h"
#include "views/playlist/tag_editor_content.h"

namespace lyravox {

class Menu;
class Playlist;

// The six tag read orders the "标签读入顺序" drop-down offers.
const std::vector<std::u16string>& TagReadOrderNames();

class TagEditor : public GuiWindow {
 public:
  static constexpr int kWidth = 420, kHeight = 245;
  enum Tab : int { kProperties = 0, kTags = 1, kPictures = 2, kLyrics = 3 };
  // The fields of the "属性" tab.
  enum Field : int {
    kTitle, kArtist, kAlbum, kGenre, kYear, kTrack, kTotal, kBalance, kGain, kComment, kPath, kReadOrder, kWriteType,
    kFieldCount
  };

  TagEditor();
  ~TagEditor() override;

  // Makes the dialog, hidden, centred over owner (or at the screen's corner).
  void Create(GuiObject* owner);
  // Copies entry `index` of list and shows it; false when there is no such
  // entry. list_id: the list's id in the program's playlist manager (0: none,
  // the edit then goes to `list` itself); "确认" reaches that list wherever
  // it is by then, not whatever list sits where it was.
  bool Edit(Playlist& list, int index, int list_id = 0);
  // "确认": the fields the user changed (and what "重读标签" read) go to the
  // entry as it is now, so that what changed it meanwhile (a correction, a
  // downloaded lyric) stays; the dialog closes.
  // With writing on, the file takes them first (on a worker; busy meanwhile).
  void Confirm();
  // "写回标签": writing on or off (only while the button is enabled). The
  // choice stays for the next entries of this run.
  void SetWriting(bool on);
  bool writing() const { return writing_ && write_.enabled; }
  // "取消" (and the close button): nothing changes.
  void Cancel();
  // "重读标签": the file's tags again, read by a worker after 500 ms.
  void Reread();
  bool busy() const { return busy_; }
  // Runs when a confirmed copy reached the list (the playlist window redraws).
  std::function<void()> on_confirmed;

  // --- state for tests and pictures ----------------------------------------------------
  const TrackItem& copy() const { return copy_; }
  EditBox& field(Field f) { return *fields_[static_cast<size_t>(f)]; }
  // Where a field's label text ends (client coordinates).
  static int LabelRight(Field f);
  // A read order chosen in the "标签读入顺序" drop-down: shown at once, the
  // program's order only from "确认" on.
  void ChooseReadOrder(int order);
  int read_order() const { return read_order_; }
  PathBox& picture_box() { return *picture_; }
  PathBox& artist_picture_box() { return *artist_picture_; }
  PathBox& lyrics_box() { return *lyrics_; }
  TextButton& reread_button() { return reread_; }
  TextButton& write_button() { return write_; }
  TextButton& ok_button() { return ok_; }
  TextButton& cancel_button() { return cancel_; }
  int tab() const { return tabs_.selected(); }
  void SelectTab(int tab);
  // The line under the fields: what the last write said (empty: nothing).
  const std::u16string& message() const { return message_; }
  // The tabs' content for the entry, once its worker delivered it.
  const TagEditorContent& content() const { return content_; }
  ListView& fields_list() { return *fields_list_; }

  void OnClose() override { Cancel(); }
  // Escape closes it as "取消" does.
  void OnKeyDown(uint32_t key, uint32_t flags) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintContent(Surface& canvas) override;

 private:
  struct DropDown {
    EditBox* box;
    std::unique_ptr<IconButton> button;
  };
  void FillFields();
  void ShowTab(int tab);
  void OpenGenres();
  void OpenReadOrders();
  void ShowReadOrder();
  // Runs menu under the drop-down's box; the chosen command or -1.
  int ShowDropDown(Menu& menu, const EditBox& box);
  void FinishReread();
  void JoinWorker();
  // The copy takes the fields of the dialog.
  void TakeFields();
  // The copy goes to the list; the dialog closes.
  void Commit();
  void StartWrite();
  void FinishWrite();
  void LoadContent();
  void TakeContent();
  void PaintPictures(Surface& canvas, const ScreenRect& c);
  void PaintLyrics(Surface& canvas, const ScreenRect& c);

  TabStrip tabs_;
  std::vector<std::unique_ptr<EditBox>> fields_;
  std::unique_ptr<PathBox> picture_, artist_picture_, lyrics_;
  std::unique_ptr<IconButton> genre_button_, read_order_button_, balance_button_, write_type_button_;
  TextButton reread_, write_, ok_, cancel_;

  Playlist* list_ = nullptr;
  int list_id_ = 0;
  TrackItem copy_;
  TrackItem shown_;           // the entry's record when the dialog opened
  bool tags_reread_ = false;  // copy_ holds tags read again from the file
  int read_order_ = 0;        // the order the drop-down shows
  bool busy_ = false;
  int busy_frame_ = 0;
  // The re-read: its worker, and the record it found (when it found one).
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  std::mutex result_mutex_;
  std::optional<TrackItem> result_;

  // Writing into the file: the fields as they were when the entry was opened
  // (what the user changed is measured against them), the write's worker and
  // its result.
  bool writing_ = false;
  TrackTags opened_;
  std::thread write_worker_;
  bool write_pending_ = false;
  std::atomic<bool> write_done_{false};
  std::optional<std::pair<TagWriteResult, TagEdit>> write_result_;
  std::u16string message_;

  // The tabs' content, loaded by a worker per opened entry; content_serial_
  // tells a late delivery for an earlier entry from the current one.
  std::unique_ptr<ListView> fields_list_;
  RawFieldRows field_rows_;
  TagEditorContent content_;
  uint64_t content_serial_ = 0;
  std::optional<std::pair<uint64_t, TagEditorContent>> delivered_;  // under result_mutex_
  WorkerThreads content_workers_;
};

}  // namespace lyravox
